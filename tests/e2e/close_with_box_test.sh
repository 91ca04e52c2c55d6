#!/usr/bin/env bash
# The real program on a machine whose clock cannot wake it, against a mock
# logind: a double click on the clear wake switch toggles it twice and takes
# no box, arming nothing; with the sleep switch armed and the warning box
# open, SIGTERM saves the times and ends the program at once, box and all,
# and no power call follows; the same for the error box of a failed start.
# Usage: close_with_box_test.sh <path of the program>

PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib/common.sh"
. "$(dirname "$0")/lib/mock_logind.sh"

start_xvfb
H=$SCREEN_H
trap 'mock_logind_stop; e2e_cleanup' EXIT
mock_logind_start "$WORK" || fail "the mock logind did not start"
WAKE_FILE=$WAKE_ENTRY
# How long an ended program may take, on a loaded machine; reported as measured.
BOUND_MS=3000

# Sends SIGTERM and waits for the end, at most BOUND_MS; prints the time taken.
terminate_within_bound() {
    local start=$(date +%s%N) waited=0
    kill -TERM "$PROGRAM_PID"
    while ! program_ended && [ $waited -lt $BOUND_MS ]; do
        sleep 0.05
        waited=$((($(date +%s%N) - start) / 1000000))
    done
    program_ended || fail "$1: still running ${BOUND_MS} ms after SIGTERM"
    wait "$PROGRAM_PID"
    local rc=$?
    [ $rc -eq 0 ] || fail "$1: the program ended with status $rc"
    echo "   ended $((($(date +%s%N) - start) / 1000000)) ms after SIGTERM"
}

mkdir -p "$WORK/run" "$WORK/sys"
printf '7:45:00\r\n23:30:00\r\n' >"$WORK/run/Times.dyx"
touch -d '2001-01-01' "$WORK/run/Times.dyx"
# A zone where it is now between 03:00 and 04:00: 07:45 and 23:30 are ahead.
offset=$(((3 - 10#$(date -u +%H) + 24) % 24))
start_program "$WORK/run" TZ="ZZZ-$offset" ZORNIK_SYSFS_ROOT="$WORK/sys" \
    DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS"
wait_until 30 window_shown '^(Зорник|Zornik) - 2008$' || fail "no window appeared"
win=$(find_window '^(Зорник|Zornik) - 2008$')
xdotool mousemove 9 $((H - 39)) click 1
expect_geometry "$win" "0 $((H - 70)) 214 40" "expanded"

step "a double click on the clear wake switch: it ends clear, no box, nothing armed"
sleep 0.6 # no double click with the click before
xdotool mousemove 47 $((H - 61)) click --repeat 2 --delay 60 1
sleep 2
window_shown '^(Зорник|Zornik)$' && fail "a box opened for a switch that ended clear"
[ -e "$WAKE_FILE" ] && fail "a wake moment is published: $(cat "$WAKE_FILE")"

step "the sleep switch armed, the wake switch ticked: the warning box"
xdotool mousemove 47 $((H - 40)) click 1
sleep 0.6
xdotool mousemove 47 $((H - 61)) click 1
wait_until 30 window_shown '^(Зорник|Zornik)$' || fail "no warning box"
[ -f "$WAKE_FILE" ] || fail "the wake switch did not arm"

step "SIGTERM with the box open: the times saved, the program ended"
mock_logind_calls >"$WORK/calls.before"
terminate_within_bound "with the warning box open"
[ -n "$(find "$WORK/run/Times.dyx" -newermt '-1 minute')" ] || fail "the times were not saved"
od -c "$WORK/run/Times.dyx" | grep -q '2   3   :   3   0' || fail "times file: $(od -c "$WORK/run/Times.dyx")"
[ -e "$WAKE_FILE" ] && fail "the wake moment outlived the program"
sleep 1
power=$(mock_logind_calls | grep -E '^(Hibernate|Suspend|PowerOff|Reboot|Terminate)')
[ -z "$power" ] || fail "power calls: $power"

step "SIGTERM with the error box of a failed start open: the program ended"
mkdir "$WORK/early"
start_program "$WORK/early" DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS"
wait_until 30 window_shown '^(Зорник|Zornik)$' || fail "no error box"
terminate_within_bound "with the error box of a failed start open"

echo "PASS"
