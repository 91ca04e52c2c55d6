#!/usr/bin/env bash
# The real program on a private X display: where its window docks, the
# presentations on clicks, the window's state for the window manager, the
# times file written on SIGTERM, and the error box when the file is missing.
# Usage: window_test.sh <path of the program>

PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib/common.sh"

step "a Wayland session without X: one line on standard error and status 1, no abort"
for wayland in wayland-0 ""; do
    env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$wayland" "$PROGRAM" >"$WORK/nox.out" 2>"$WORK/nox.err"
    rc=$?
    [ $rc -eq 1 ] || fail "without DISPLAY (WAYLAND_DISPLAY='$wayland') the program ended with $rc"
    [ ! -s "$WORK/nox.out" ] && [ "$(wc -l <"$WORK/nox.err")" -eq 1 ] ||
        fail "without DISPLAY: not one line on standard error: $(cat "$WORK/nox.out" "$WORK/nox.err")"
    want="X server"
    [ -n "$wayland" ] && want=Xwayland
    grep -q "$want" "$WORK/nox.err" || fail "without DISPLAY the line names no $want: $(cat "$WORK/nox.err")"
done

start_xvfb
H=$SCREEN_H
[ "$H" = 768 ] || fail "screen height $H"

step "a valid times file: docked collapsed at the bottom left"
mkdir "$WORK/valid"
printf '7:45:00\r\n23:30:00\r\n' >"$WORK/valid/Times.dyx"
start_program "$WORK/valid"
wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "no window appeared"
win=$(find_window '^(Зорник|Zornik) - 2008$')
expect_geometry "$win" "0 $((H - 48)) 18 18" "collapsed at start"

state=$(xprop -id "$win" _NET_WM_STATE)
for s in _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER _NET_WM_STATE_ABOVE; do
    grep -q "$s" <<<"$state" || fail "window state lacks $s: $state"
done
# 150 of 255, as the window manager's 32-bit opacity.
xprop -id "$win" _NET_WM_WINDOW_OPACITY | grep -q "= 2526451350$" ||
    fail "collapsed window not at alpha 150: $(xprop -id "$win" _NET_WM_WINDOW_OPACITY)"
xprop -id "$win" WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_UTILITY ||
    fail "not a tool window"

step "a click expands the window up and to the right, opaque"
xdotool mousemove 9 $((H - 39)) click 1
expect_geometry "$win" "0 $((H - 70)) 214 40" "expanded after a click"
opaque() { ! xprop -id "$win" _NET_WM_WINDOW_OPACITY | grep -q "= 2526451350$"; }
wait_until 10 opaque || fail "the expanded window is still translucent"

step "the Up key on the wake time's hours, typed on the real display"
sleep 0.6 # no double click with the next press
xdotool mousemove 62 $((H - 60)) click 1 sleep 0.3 key Up

step "a right click hides it lower; a movement over it brings it back expanded"
xdotool mousemove 9 $((H - 62)) click 3
expect_geometry "$win" "0 $((H - 32)) 18 18" "hidden after a right click"
xdotool mousemove 8 $((H - 25)) sleep 0.2 mousemove 10 $((H - 24))
expect_geometry "$win" "0 $((H - 70)) 214 40" "expanded after hovering"

step "a close that cannot write the times file is refused with the error box"
rm "$WORK/valid/Times.dyx"
mkdir "$WORK/valid/Times.dyx" # not writable as a file, even for root
kill -TERM "$PROGRAM_PID"
wait_until 30 window_shown '^(Зорник|Zornik)$' || fail "no error box for the failed save"
sleep 0.5
program_ended && fail "the program ended although the times were not saved"
xdotool windowfocus --sync "$(find_window '^(Зорник|Zornik)$')" key Return
wait_until 30 eval '! window_shown "^(Зорник|Zornik)\$"' || fail "the error box did not close"
rmdir "$WORK/valid/Times.dyx"

step "SIGTERM saves the times (the edited wake time) and ends the program"
terminate_program
[ -f "$WORK/valid/Times.dyx" ] || fail "no times file written on SIGTERM"
lines=$(od -An -c "$WORK/valid/Times.dyx" | tr -s ' \n' ' ')
grep -Eq '^ ?0? ?8 : 4 5 : 0 0 \\r \\n 2 3 : 3 0 : 0 0 \\r \\n ?$' <<<"$lines" ||
    fail "times file holds: $lines"

step "no times file: the error box first, then the window undocked"
mkdir "$WORK/empty"
start_program "$WORK/empty"
wait_until 30 window_shown '^(Зорник|Zornik)$' || fail "no error box captioned Зорник"
box=$(find_window '^(Зорник|Zornik)$')
xprop -id "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "the error box has a taskbar button"
[ -z "$(find_window '^(Зорник|Zornik) - 2008$')" ] || fail "the window showed before the error box closed"
xdotool windowfocus --sync "$box" key Return
wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "no window after the error box"
win=$(find_window '^(Зорник|Zornik) - 2008$')
expect_geometry "$win" "0 0 215 38" "window after a failed start"
[ -z "$(find_window '^(Зорник|Zornik)$')" ] || fail "the error box is still open"
# The first close creates the file with the stored times.
terminate_program
grep -q '8:55:00' "$WORK/empty/Times.dyx" || fail "close after a failed start wrote no times"

step "SIGTERM while the error box of a failed start is open ends the program"
mkdir "$WORK/early"
start_program "$WORK/early"
wait_until 30 window_shown '^(Зорник|Zornik)$' || fail "no error box captioned Зорник"
terminate_program
[ ! -e "$WORK/early/Times.dyx" ] || fail "times written although none were loaded"

echo "PASS"
