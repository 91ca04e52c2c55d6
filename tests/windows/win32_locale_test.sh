#!/usr/bin/env bash
# The Windows program's hints and date pickers under the user's regional
# settings, which Wine takes from LANG: 24-hour and 12-hour clocks, and short
# dates in several orders.
# Usage: win32_locale_test.sh WINE win32_form_view_test.exe
set -uo pipefail
wine=$1
test=$2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
for locale in ru_RU.UTF-8 en_US.UTF-8 en_GB.UTF-8 de_DE.UTF-8 ja_JP.UTF-8; do
    echo "== LANG=$locale"
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LC_TIME LANG="$locale" ZORNIK_LOCALE="$locale" \
        GTEST_FILTER='Win32FormViewTest.HintsAndDatePickersFollowTheUserLocale' \
        "$wine" "$test" >"$log" 2>&1 || status=1
    grep -E '^\[  (PASSED|FAILED)  \]|Failure|^ *(Which is|Expected|  Actual)|is not in' "$log"
    grep -q '^\[  PASSED  \] 1 test' "$log" || status=1
done
exit $status
