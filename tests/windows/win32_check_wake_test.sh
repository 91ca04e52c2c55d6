#!/usr/bin/env bash
# `--check-wake` under Wine, as a user types it at a console (Wine's cmd, in
# a terminal) and as a script takes it (standard output a file, or NUL): its
# report in Russian and in English, the verdict line, and its exit status,
# the verdict's number. zornik-cli.exe, the console companion, gives cmd its
# report and status; zornik.exe, the GUI program, writes to a file. Wine
# reads no wake-timer setting and says its clock wakes only from S1 while the
# program would hibernate: the verdict is "cannot tell" (2). And
# `--test-wake`, which finds that Wine did not sleep; and the options.
# Usage: win32_check_wake_test.sh WINE zornik.exe zornik-cli.exe
set -uo pipefail
wine=$1
winpath() { winepath -w "$1" 2>/dev/null || echo "Z:${1//\//\\}"; }
program=$(winpath "$2")
cli=$(winpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '@echo off\r\n"%s" --check-wake\r\necho status=%%errorlevel%%\r\n' "$cli" >"$work/check.bat"
printf '@echo off\r\n"%s" --check-wake >NUL\r\necho status=%%errorlevel%%\r\n' "$program" >"$work/quiet.bat"
console() { # <LANG> <batch file>: what the console shows
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$1" \
        timeout 120 script -qec "\"$wine\" cmd /c '$(winpath "$2")'" /dev/null </dev/null |
        sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' | tr -d '\r'
}
status=0
while read -r locale verdict; do
    echo "== LANG=$locale, zornik-cli.exe from a console"
    console "$locale" "$work/check.bat" >"$work/console.txt"
    cat "$work/console.txt"
    grep -q "^$verdict" "$work/console.txt" || { echo "FAIL: no verdict line '$verdict'"; status=1; }
    grep -q '^status=2$' "$work/console.txt" || { echo "FAIL: the status is not 2"; status=1; }
    echo "== LANG=$locale, zornik.exe into a file"
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$locale" "$wine" "$2" --check-wake >"$work/out.txt" 2>/dev/null </dev/null
    rc=$?
    [ "$rc" -eq 2 ] || { echo "FAIL: exit status $rc, not 2"; status=1; }
    grep -q "^$verdict" "$work/out.txt" || { echo "FAIL: the file holds no verdict"; status=1; }
    grep -q '^\[[-+?i]\] ' "$work/out.txt" || { echo "FAIL: no check lines in the file"; status=1; }
done <<'TABLE'
ru_RU.UTF-8 Итог: нельзя сказать
en_US.UTF-8 Verdict: cannot tell
TABLE
echo "== zornik.exe --check-wake >NUL: no box, no wait"
console en_US.UTF-8 "$work/quiet.bat" >"$work/quiet.txt"
grep -q '^status=2$' "$work/quiet.txt" || { echo "FAIL: into NUL: $(cat "$work/quiet.txt")"; status=1; }
echo "== options"
LANG=en_US.UTF-8 "$wine" "$3" --help >"$work/help.txt" 2>/dev/null </dev/null
rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: --help: exit status $rc, not 0"; status=1; }
grep -q '^Usage: zornik \[--check-wake | --test-wake \[SECONDS\]\]' "$work/help.txt" || { echo "FAIL: --help printed no usage"; status=1; }
LANG=en_US.UTF-8 "$wine" "$3" --test-wake 86401 >/dev/null 2>"$work/err.txt" </dev/null
rc=$?
[ "$rc" -eq 64 ] || { echo "FAIL: --test-wake 86401: exit status $rc, not 64"; status=1; }
grep -q '30 to 86400' "$work/err.txt" || { echo "FAIL: the refusal does not say both limits"; status=1; }
# --test-wake: Wine's SetSuspendState answers yes without any sleep (it never
# sleeps this machine); the program sees that nothing slept: status 2.
echo "== --test-wake 30 into a file"
LANG=en_US.UTF-8 "$wine" "$2" --test-wake 30 >"$work/test.txt" 2>/dev/null </dev/null
rc=$?
cat "$work/test.txt"
[ "$rc" -eq 2 ] || { echo "FAIL: exit status $rc, not 2"; status=1; }
grep -q "^Putting the computer into hibernation. Alarm set for" "$work/test.txt" || { echo "FAIL: not said before the sleep"; status=1; }
grep -q "The computer did not sleep" "$work/test.txt" || { echo "FAIL: not said that it did not sleep"; status=1; }
exit $status
