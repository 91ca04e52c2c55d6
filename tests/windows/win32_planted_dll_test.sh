#!/usr/bin/env bash
# A portable copy unzipped beside somebody else's winmm.dll and powrprof.dll
# (each leaves a mark when loaded): Wine, told to search the program's folder
# first for these two as Windows does for DLLs off its KnownDLLs list, never
# loads them into zornik.exe, neither at start (--check-wake, the window) nor
# when the program loads them itself. The probe's plain LoadLibraryW does
# load them: the control that the folder is searched.
# Usage: win32_planted_dll_test.sh WINE zornik.exe planted.dll probe.exe
set -uo pipefail
wine=$1 program=$2 planted=$3 probe=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="winmm,powrprof=n,b"
status=0
fail() { echo "FAIL: $*"; status=1; }
dir=$work/Downloads
mkdir -p "$dir"
cp "$program" "$dir/zornik.exe"
cp "$probe" "$dir/probe.exe"
# plant: fresh planted DLLs, no marks.
plant() {
    rm -f "$dir"/*.loaded
    cp "$planted" "$dir/winmm.dll"
    cp "$planted" "$dir/powrprof.dll"
}
marks() { (cd "$dir" && ls ./*.loaded 2>/dev/null | sed 's|^\./||' | tr '\n' ' '); }

echo "== the control: a plain LoadLibraryW"
plant
(cd "$dir" && "$wine" probe.exe plain </dev/null >/dev/null 2>&1)
[ -e "$dir/winmm.dll.loaded" ] && [ -e "$dir/powrprof.dll.loaded" ] ||
    fail "a plain LoadLibraryW loaded no planted DLL (marks: $(marks)): the test shows nothing here"

echo "== the program's own loading"
plant
(cd "$dir" && "$wine" probe.exe </dev/null >/dev/null 2>&1)
rc=$?
[ -z "$(marks)" ] || fail "loaded from the program's folder: $(marks)"
[ $rc -eq 0 ] || fail "Wine's own winmm.dll or powrprof.dll did not load ($rc missing)"

echo "== zornik.exe --check-wake"
plant
(cd "$dir" && LANG=en_US.UTF-8 "$wine" zornik.exe --check-wake </dev/null >"$work/check.txt" 2>/dev/null)
grep -q '^Verdict' "$work/check.txt" || fail "--check-wake gave no verdict: $(cat "$work/check.txt")"
[ -z "$(marks)" ] || fail "--check-wake loaded $(marks)"

echo "== zornik.exe with its window, a few seconds"
plant
printf '07:00:00\r\n23:30:00\r\n' >"$dir/Times.dyx"
(cd "$dir" && exec "$wine" zornik.exe </dev/null >/dev/null 2>&1) &
pid=$!
sleep 8
[ -z "$(marks)" ] || fail "the program loaded $(marks)"
kill "$pid" 2>/dev/null
"$(dirname "$wine")/wineserver" -k 2>/dev/null
wait "$pid" 2>/dev/null
exit $status
