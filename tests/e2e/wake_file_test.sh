#!/usr/bin/env bash
# The real program publishes the moment its wake-up timer is armed for, for
# the sleep hook: ticking the wake switch writes it to
# $XDG_RUNTIME_DIR/zornik/wake, clearing the switch removes it, and so does
# the end of the program.
# Usage: wake_file_test.sh <path of the program>

PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib/common.sh"

start_xvfb
H=$SCREEN_H
WAKE_FILE="$WORK/runtime/zornik/wake"

# A zone in which it is about noon now, so that an hour on is still today.
hour=$((10#$(date -u +%H)))
ahead=$(((12 - hour + 24) % 24))
[ $ahead -gt 12 ] && ahead=$((ahead - 24))
# POSIX zones count west of Greenwich: "ZRN-3" is three hours ahead of UTC.
export TZ="ZRN$((-ahead))"
wake=$(date -d '+1 hour' +%H:%M:00)
expected=$(date -d "$wake" +%s)

mkdir "$WORK/home"
printf '%s\r\n23:30:00\r\n' "$wake" >"$WORK/home/Times.dyx"
start_program "$WORK/home" TZ="$TZ"
wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "no window appeared"
win=$(find_window '^(Зорник|Zornik) - 2008$')

xdotool mousemove 9 $((H - 39)) click 1
expect_geometry "$win" "0 $((H - 70)) 214 40" "expanded after a click"

# A box that tells something about the alarm (this machine cannot be woken)
# is answered, whatever it says; none is fine too.
answer_box() {
    wait_until 5 window_shown '^(Зорник|Zornik)$' || return 0
    xdotool windowfocus --sync "$(find_window '^(Зорник|Zornik)$')" key Return
    wait_until 30 eval '! window_shown "^(Зорник|Zornik)\$"' || fail "the box did not close"
}

published() { [ -f "$WAKE_FILE" ] && [ "$(cat "$WAKE_FILE")" = "$expected" ]; }
click_wake_switch() {
    sleep 0.6 # no double click with the click before
    xdotool mousemove 47 $((H - 61)) click 1
}

step "ticking the wake switch publishes the wake moment $wake ($expected)"
click_wake_switch
wait_until 30 published || fail "wake file holds '$(cat "$WAKE_FILE" 2>/dev/null)', expected $expected"
[ "$(stat -c %a "$WORK/runtime/zornik")" = 700 ] || fail "the wake file's directory is open to others"
answer_box

step "clearing it removes the file"
click_wake_switch
wait_until 30 eval '[ ! -e "$WAKE_FILE" ]' || fail "the wake file stayed after the switch was cleared"

step "the end of the program removes it too"
click_wake_switch
wait_until 30 published || fail "the wake moment was not published again"
answer_box
terminate_program
[ ! -e "$WAKE_FILE" ] || fail "the wake file stayed after the program ended"
[ -z "$(ls -A "$WORK/runtime/zornik")" ] || fail "left in the directory: $(ls -A "$WORK/runtime/zornik")"
