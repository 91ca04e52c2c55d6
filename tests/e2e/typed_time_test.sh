#!/usr/bin/env bash
# Typing a time on the real display, as in Windows' own picker: a click on
# the hours or the minutes selects them, the digits typed replace them, Tab
# goes on; the times file written at the close holds what was typed.
# Usage: typed_time_test.sh <path of the program>

PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib/common.sh"

start_xvfb
H=$SCREEN_H
mkdir "$WORK/data"
printf '07:45:00\r\n08:55:00\r\n' >"$WORK/data/Times.dyx"
start_program "$WORK/data" env LANG=C.UTF-8
wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "no window appeared"
win=$(find_window '^(Зорник|Zornik) - 2008$')
expect_geometry "$win" "0 $((H - 48)) 18 18" "collapsed at start"
xdotool mousemove 9 $((H - 39)) click 1
expect_geometry "$win" "0 $((H - 70)) 214 40" "expanded after a click"

# x of the hours and of the minutes in a time field; y of the wake and the
# sleep rows.
HOURS=62 MINUTES=86 WAKE=$((H - 59)) SLEEP=$((H - 39))
# <x> <y> <keys typed after the click>
cases=(
    "$HOURS $WAKE 0 6 Tab"
    "$MINUTES $WAKE 0 5 Tab"
    "$HOURS $SLEEP 2 2"
    "$MINUTES $SLEEP 3"
    "$MINUTES $SLEEP 3 0 Tab"
)
for c in "${cases[@]}"; do
    read -r x y keys <<<"$c"
    step "a click at $x,$((y - H + 70)) in the window, then: $keys"
    sleep 0.6 # no double click with the last press
    xdotool mousemove "$x" "$y" click 1 sleep 0.3
    for k in $keys; do xdotool key "$k" sleep 0.1; done
done

step "the times file after the close holds the typed times"
terminate_program
lines=$(od -An -c "$WORK/data/Times.dyx" | tr -s ' \n' ' ')
grep -Eq '^ ?0? ?6 : 0 5 : 0 0 \\r \\n 2 2 : 3 0 : 0 0 \\r \\n ?$' <<<"$lines" ||
    fail "times file holds: $lines (expected 06:05:00 and 22:30:00)"
echo "PASS"
