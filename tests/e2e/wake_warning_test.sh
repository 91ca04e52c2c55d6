#!/usr/bin/env bash
# The real program on a machine whose clock cannot wake it (no RTC under the
# sysfs root it is given): a double click on the wake switch, also one whose
# second press is held, leaves it clear and shows no box; ticking it shows
# the warning box once; clearing and ticking it again in the same run shows
# none. And on one that can be woken, with the sleep hook installed, where no
# wake service answers (started without the package, or no systemd): the box
# too, saying so.
# Usage: wake_warning_test.sh <path of the program>

PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib/common.sh"

start_xvfb
H=$SCREEN_H

mkdir -p "$WORK/run" "$WORK/sys"
printf '7:45:00\r\n23:30:00\r\n' >"$WORK/run/Times.dyx"
# A zone where it is now between 03:00 and 04:00, so 07:45 today is ahead.
offset=$(((3 - 10#$(date -u +%H) + 24) % 24))
start_program "$WORK/run" TZ="ZZZ-$offset" ZORNIK_SYSFS_ROOT="$WORK/sys"
wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "no window appeared"
win=$(find_window '^(Зорник|Zornik) - 2008$')
xdotool mousemove 9 $((H - 39)) click 1
expect_geometry "$win" "0 $((H - 70)) 214 40" "expanded"

click_wake_switch() {
    sleep 0.6 # no double click with the previous press
    xdotool mousemove 47 $((H - 61)) click 1
}

# A double click on the switch with presses and releases at the given
# milliseconds (press, release, press, release), in one xdotool run so that
# the timing holds on a busy machine. The first click ticks the switch (its
# moment is published meanwhile), the second clears it, also when its press
# is held past the double-click time: the box must not open over the held
# press and take its release. Before any box has been shown in this run.
double_click_held() {
    local t=("$@") chain=(mousemove 47 $((H - 61)) mousedown 1)
    chain+=(sleep "0.$(printf %03d $((t[1] - t[0])))" mouseup 1)
    chain+=(sleep "0.$(printf %03d $((t[2] - t[1])))" mousedown 1)
    chain+=(sleep "0.$(printf %03d $((t[3] - t[2])))" mouseup 1)
    sleep 0.6
    rm -f "$WORK/published"
    # Watches for the moment's file while the switch is ticked.
    (while :; do
        [ -e "$WAKE_ENTRY" ] && : >"$WORK/published"
        sleep 0.02
    done) &
    local watcher=$!
    xdotool "${chain[@]}"
    sleep 2
    kill "$watcher"
    wait "$watcher" 2>/dev/null
    [ -e "$WORK/published" ] || fail "$*: the first click did not tick the switch"
    [ -e "$WAKE_ENTRY" ] && fail "$*: the switch stayed ticked"
    window_shown '^(Зорник|Zornik)$' && fail "$*: a warning box appeared"
    program_ended && fail "$*: the program ended"
}

step "a double click whose second press is held past the double-click time: clear, no box"
double_click_held 0 80 330 700
step "a double click released within it: clear, no box"
double_click_held 0 80 330 420

step "ticking the wake switch: the warning box"
click_wake_switch
wait_until 30 window_shown '^(Зорник|Zornik)$' || fail "no warning box"
box=$(find_window '^(Зорник|Zornik)$')
xdotool windowfocus --sync "$box" key Return
wait_until 30 eval '! window_shown "^(Зорник|Zornik)\$"' || fail "the warning box did not close"

step "cleared and ticked again: no second box"
click_wake_switch
click_wake_switch
sleep 3
window_shown '^(Зорник|Zornik)$' && fail "a second warning box"
program_ended && fail "the program ended"

terminate_program

step "the hook installed and no wake service answering: the box too"
mkdir -p "$WORK/sys2/class/rtc/rtc0/device/power"
: >"$WORK/sys2/class/rtc/rtc0/wakealarm"
echo enabled >"$WORK/sys2/class/rtc/rtc0/device/power/wakeup"
printf '#!/bin/sh\n' >"$WORK/hook"
chmod 755 "$WORK/hook"
start_program "$WORK/run" TZ="ZZZ-$offset" ZORNIK_SYSFS_ROOT="$WORK/sys2" \
    ZORNIK_SLEEP_HOOK_PATH="$WORK/hook" ZORNIK_WAKE_SOCKET="$WORK/no-wake.socket"
wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "no window appeared"
win=$(find_window '^(Зорник|Zornik) - 2008$')
sleep 0.6
xdotool mousemove 9 $((H - 39)) click 1
expect_geometry "$win" "0 $((H - 70)) 214 40" "expanded"
click_wake_switch
wait_until 30 window_shown '^(Зорник|Zornik)$' || fail "no warning box without the wake service"
box=$(find_window '^(Зорник|Zornik)$')
xdotool windowfocus --sync "$box" key Return
wait_until 30 eval '! window_shown "^(Зорник|Zornik)\$"' || fail "the warning box did not close"
terminate_program
echo "PASS"
