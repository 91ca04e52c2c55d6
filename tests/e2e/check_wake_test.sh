#!/usr/bin/env bash
# `zornik --check-wake` as a script and as the desktop start it: into a file
# its report and verdict, no window; with no terminal and nowhere readable to
# write (standard output /dev/null), the same report in a box, and the exit
# status once the box is closed. No RTC under the sysfs root it is given, no
# system bus: the verdict is "no" (1).
# Usage: check_wake_test.sh <path of the program>

PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib/common.sh"

start_xvfb
mkdir -p "$WORK/sys" "$WORK/runtime" && chmod 700 "$WORK/runtime"
run() { # <stdout> [VAR=value...]
    local out=$1
    shift
    (cd "$WORK" && exec env -i PATH="$PATH" DISPLAY="$DISPLAY" LANG=C.UTF-8 \
        XDG_RUNTIME_DIR="$WORK/runtime" ZORNIK_SYSFS_ROOT="$WORK/sys" \
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-system-bus" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-session-bus" \
        "$@" "$PROGRAM" --check-wake >"$out" 2>"$WORK/stderr") &
    PROGRAM_PID=$!
    E2E_PIDS+=($PROGRAM_PID)
}

step "into a file"
run "$WORK/report.txt"
wait "$PROGRAM_PID"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
grep -q '^\[-\] No real-time clock found' "$WORK/report.txt" || fail "no clock line: $(cat "$WORK/report.txt")"
[ "$(tail -n1 "$WORK/report.txt" | cut -c1-12)" = "Verdict: no," ] || fail "no verdict at the end"

step "from the desktop: a box"
run /dev/null
wait_until 60 window_shown '^(Зорник|Zornik)$' || fail "no box appeared: $(cat "$WORK/stderr")"
box=$(find_window '^(Зорник|Zornik)$')
program_ended && fail "the program did not wait for the box"
xdotool windowfocus --sync "$box" key Return
wait_until 30 program_ended || fail "the box did not close on Return"
wait "$PROGRAM_PID"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status after the box, not 1"
echo PASS
