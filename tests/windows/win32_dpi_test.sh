#!/usr/bin/env bash
# The window tests given as arguments, again with Wine's LogPixels at 144 and
# 192 (150 % and 200 %); the ordinary run has them at 96. The value is set in
# the private prefix that WINEPREFIX names (made on first use, kept for later
# runs), so that neither the other tests nor other builds see it.
# Usage: win32_dpi_test.sh WINE TEST.exe...
set -euo pipefail
wine=$1
shift
: "${WINEPREFIX:?the private Wine prefix}"
# The tests whose pixels depend on the DPI; the others send their input
# straight to the controls, or place no window.
filter=(Win32Program.StartsDocked\* Win32Program.FailedStart\* Win32Program.ADoubleClick\*
        Win32FormViewTest.Docked\* Win32FormViewTest.Presentations\*
        Win32FormViewTest.Controls\* Win32FormViewTest.Follows\* Win32FormViewTest.Pickers\*)
GTEST_FILTER=$(IFS=:; echo "${filter[*]}")
export GTEST_FILTER
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
for dpi in 144 192; do
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
    for test in "$@"; do
        echo "== $(basename "$test") at $dpi dpi"
        ZORNIK_TEST_DPI=$dpi "$wine" "$test" >"$log" 2>&1 || status=1
        cat "$log"
        # A filter that matches no test must not pass.
        grep -q '^\[  PASSED  \] [1-9]' "$log" || status=1
    done
done
exit $status
