#!/usr/bin/env bash
# The Windows program's language under a table of Unix locales, which Wine
# turns into the user's UI language (GetUserDefaultUILanguage): Russian under
# a Russian one, English under every other.
# Usage: win32_language_test.sh WINE win32_program_test.exe
set -uo pipefail
wine=$1
test=$2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
while read -r locale language; do
    echo "== LANG=$locale: $language"
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$locale" ZORNIK_EXPECT_LANGUAGE="$language" \
        GTEST_FILTER='Win32Program.NamesItsControlsInTheUserLanguage' "$wine" "$test" >"$log" 2>&1 ||
        status=1
    grep -E '^\[  (PASSED|FAILED)  \]|Failure|^ *(Which is|Expected)' "$log"
    grep -q '^\[  PASSED  \] 1 test' "$log" || status=1
done <<'TABLE'
ru_RU.UTF-8 ru
en_US.UTF-8 en
de_DE.UTF-8 en
C en
TABLE
exit $status
