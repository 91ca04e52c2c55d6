#!/usr/bin/env bash
# `zornik.exe --check-wake` under Wine, as a user types it at a console
# (Wine's cmd, in a terminal) and as a script takes it (standard output a
# file): its report, ending with the verdict line, in Russian and in English,
# and its exit status, the verdict's number. Wine shows no wake-timer setting
# and a clock that wakes only from light sleep: the verdict is "no" (1).
# And `--test-wake`, which finds that Wine did not sleep.
# Usage: win32_check_wake_test.sh WINE zornik.exe
set -uo pipefail
wine=$1
program=$(winepath -w "$2" 2>/dev/null) || program="Z:${2//\//\\}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '@echo off\r\n"%s" --check-wake\r\necho status=%%errorlevel%%\r\n' "$program" >"$work/check.bat"
status=0
while read -r locale verdict; do
    echo "== LANG=$locale, from a console"
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$locale" \
        script -qec "\"$wine\" cmd /c '$(winepath -w "$work/check.bat" 2>/dev/null || echo "Z:${work//\//\\}\\check.bat")'" /dev/null </dev/null |
        sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' | tr -d '\r' >"$work/console.txt"
    cat "$work/console.txt"
    grep -q "^$verdict" "$work/console.txt" || { echo "FAIL: no verdict line '$verdict'"; status=1; }
    grep -q '^status=1$' "$work/console.txt" || { echo "FAIL: the status is not 1"; status=1; }
    echo "== LANG=$locale, into a file"
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$locale" "$wine" "$2" --check-wake >"$work/out.txt" 2>/dev/null </dev/null
    rc=$?
    [ "$rc" -eq 1 ] || { echo "FAIL: exit status $rc, not 1"; status=1; }
    tail -n1 "$work/out.txt" | grep -q "^$verdict" || { echo "FAIL: the file does not end with the verdict"; status=1; }
    grep -q '^\[[-+?i]\] ' "$work/out.txt" || { echo "FAIL: no check lines in the file"; status=1; }
done <<'TABLE'
ru_RU.UTF-8 Итог: нет
en_US.UTF-8 Verdict: no
TABLE
# --test-wake: Wine's SetSuspendState answers yes without any sleep (it never
# sleeps this machine); the program sees that nothing slept: status 2.
echo "== --test-wake 30 into a file"
LANG=en_US.UTF-8 "$wine" "$2" --test-wake 30 >"$work/test.txt" 2>/dev/null </dev/null
rc=$?
cat "$work/test.txt"
[ "$rc" -eq 2 ] || { echo "FAIL: exit status $rc, not 2"; status=1; }
grep -q "The computer did not sleep" "$work/test.txt" || { echo "FAIL: not said that it did not sleep"; status=1; }
exit $status
