#!/usr/bin/env bash
# `zornik --check-wake` as a script and as the desktop start it: into a file
# its report and verdict, no window; into /dev/null nothing shown and no wait
# (a script never hangs on a box); with standard output closed, as some
# desktops start programs, the same report in a box, and the exit status once
# the box is closed. No RTC under the sysfs root it is given, no system bus:
# the verdict is "no" (1). And the options: --help, and a wrong one refused
# with status 64.
# Usage: check_wake_test.sh <path of the program>

PROGRAM=$(realpath "$1")
. "$(dirname "$0")/lib/common.sh"

start_xvfb
mkdir -p "$WORK/sys" "$WORK/runtime" && chmod 700 "$WORK/runtime"
run() { # <stdout, or - for none> [VAR=value...]
    local out=$1
    shift
    (cd "$WORK" && { [ "$out" = - ] && exec >&- || exec >"$out"; } &&
        exec env -i PATH="$PATH" DISPLAY="$DISPLAY" LANG=C.UTF-8 \
        XDG_RUNTIME_DIR="$WORK/runtime" ZORNIK_SYSFS_ROOT="$WORK/sys" \
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-system-bus" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-session-bus" \
        "$@" "$PROGRAM" --check-wake 2>"$WORK/stderr") &
    PROGRAM_PID=$!
    E2E_PIDS+=($PROGRAM_PID)
}

step "into a file"
run "$WORK/report.txt"
wait "$PROGRAM_PID"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
grep -q '^\[-\] No real-time clock found' "$WORK/report.txt" || fail "no clock line: $(cat "$WORK/report.txt")"
[ "$(tail -n2 "$WORK/report.txt" | head -n1 | cut -c1-12)" = "Verdict: no," ] || fail "no verdict at the end"
tail -n1 "$WORK/report.txt" | grep -q '^First: .*sudo modprobe rtc_cmos$' || fail "the first fix is not repeated under the verdict"

step "into /dev/null: no box, no wait"
run /dev/null
wait_until 60 program_ended || fail "the program waits with its output in /dev/null"
wait "$PROGRAM_PID"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status into /dev/null, not 1"

step "from the desktop, no standard output: a box"
run -
wait_until 60 window_shown '^(Зорник|Zornik)$' || fail "no box appeared: $(cat "$WORK/stderr")"
box=$(find_window '^(Зорник|Zornik)$')
program_ended && fail "the program did not wait for the box"
xdotool windowfocus --sync "$box" key Return
wait_until 30 program_ended || fail "the box did not close on Return"
wait "$PROGRAM_PID"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status after the box, not 1"

step "options"
"$PROGRAM" --help >"$WORK/help.txt" 2>&1 </dev/null
status=$?
[ "$status" -eq 0 ] || fail "--help: exit status $status, not 0"
grep -q '^Usage: zornik \[--check-wake | --test-wake \[SECONDS\]\]$' "$WORK/help.txt" ||
    fail "--help printed no usage: $(cat "$WORK/help.txt")"
for wrong in "--test-wake -5" "--test-wake 86401" "--test-wake --check-wake" "--bogus"; do
    # shellcheck disable=SC2086 # the words are the arguments
    LANG=C.UTF-8 "$PROGRAM" $wrong >"$WORK/out.txt" 2>"$WORK/err.txt" </dev/null
    status=$?
    [ "$status" -eq 64 ] || fail "$wrong: exit status $status, not 64"
    grep -q '30 to 86400' "$WORK/err.txt" || fail "$wrong: the usage with both limits is not said"
done

step "--test-wake=30 without a system bus: said before, then no test"
# The bus address leads nowhere: no request can reach this machine's logind.
env -i PATH="$PATH" LANG=C.UTF-8 XDG_RUNTIME_DIR="$WORK/runtime" ZORNIK_SYSFS_ROOT="$WORK/sys" \
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-system-bus" \
    "$PROGRAM" --test-wake=30 >"$WORK/test.txt" 2>&1 </dev/null
status=$?
[ "$status" -eq 2 ] || fail "--test-wake=30: exit status $status, not 2: $(cat "$WORK/test.txt")"
grep -q '^Putting the computer into hibernation\. Alarm set for .* (in 30 s)\.' "$WORK/test.txt" ||
    fail "not said before the sleep: $(cat "$WORK/test.txt")"
grep -q '^No test: the computer could not be put to sleep — there is no system bus' "$WORK/test.txt" ||
    fail "the missing bus is not said: $(cat "$WORK/test.txt")"
grep -q 'CAP_WAKE_ALARM' "$WORK/test.txt" && fail "an untranslated note about CAP_WAKE_ALARM"
echo PASS
