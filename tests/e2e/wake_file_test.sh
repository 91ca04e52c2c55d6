#!/usr/bin/env bash
# The real program hands the moment its wake-up timer is armed for to the
# package's wake service, for the sleep hook: ticking the wake switch gives
# the service this user's entry, clearing the switch removes it, and so does
# the end of the program, by SIGTERM or SIGKILL.
# Usage: wake_file_test.sh <path of the program>

PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib/common.sh"

start_xvfb
H=$SCREEN_H
WAKE_FILE=$WAKE_ENTRY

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
[ -z "$(ls -A "$WORK/runtime")" ] || fail "written in the runtime directory: $(ls -A "$WORK/runtime")"
answer_box

step "clearing it removes the file"
click_wake_switch
wait_until 30 eval '[ ! -e "$WAKE_FILE" ]' || fail "the wake file stayed after the switch was cleared"

step "the end of the program removes it too"
click_wake_switch
wait_until 30 published || fail "the wake moment was not published again"
answer_box
terminate_program
wait_until 10 eval '[ ! -e "$WAKE_FILE" ]' || fail "the moment stayed after the program ended"

step "a program killed takes its moment with it"
start_program "$WORK/home" TZ="$TZ"
wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "no window appeared"
sleep 0.6
xdotool mousemove 9 $((H - 39)) click 1
click_wake_switch
wait_until 30 published || fail "the wake moment was not handed over"
answer_box
kill -KILL "$PROGRAM_PID"
wait_until 10 eval '[ ! -e "$WAKE_FILE" ]' || fail "the moment stayed after the program was killed"
[ -z "$(ls -A "$WAKE_DIR")" ] || fail "left in the service's directory: $(ls -A "$WAKE_DIR")"
