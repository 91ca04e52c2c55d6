#!/usr/bin/env bash
# Builds what users get: zornik.exe for 64-bit and 32-bit Windows, optimized
# for size and stripped, each packed with the README into
# build/release/zornik-<version>-<arch>.zip, and the Linux package beside them
# (made by scripts/package.sh). Fails when a program imports a DLL that
# Windows does not ship or is larger than 1 MiB, or when the 64-bit one fails
# the whole-program tests of the windows preset's build.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"
./scripts/setup.sh test
out=$src/build/release
mkdir -p "$out"
# Windows' own DLLs that the program may import (lower case).
allowed=" advapi32.dll comctl32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll powrprof.dll shell32.dll user32.dll "
max_bytes=$((1024 * 1024))

check() {
    local exe=$1 objdump=$2 ok=0 dll size
    size=$(stat -c %s "$exe")
    if [ "$size" -gt "$max_bytes" ]; then
        echo "$exe: $size bytes, more than $max_bytes" >&2
        ok=1
    fi
    while read -r dll; do
        dll=${dll,,}
        if [[ "$allowed" != *" $dll "* ]]; then
            echo "$exe: imports $dll, which is not one of Windows' own DLLs" >&2
            ok=1
        fi
    done < <("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
    if "$objdump" -h "$exe" | grep -q '\.debug_'; then
        echo "$exe: not stripped" >&2
        ok=1
    fi
    echo "$exe: $size bytes; imports: $("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')"
    return $ok
}

status=0
for arch in x86_64 i686; do
    preset=windows-release
    [ "$arch" = i686 ] && preset=windows-i686-release
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    build=$src/build/$preset
    version=$(<"$build/version.txt")
    exe=$build/app/zornik.exe
    check "$exe" "$arch-w64-mingw32-objdump" || status=1
    # The whole-program tests of the Windows build, on the program users get.
    if [ "$arch" = x86_64 ] && [ -f build/windows/tests/win32_program_test.exe ]; then
        ZORNIK_PROGRAM=$exe xvfb-run -a ctest --preset windows -R '^win32_program_test$' ||
            status=1
    elif [ "$arch" = x86_64 ]; then
        echo "No windows build: $exe was not started (build the windows preset first)" >&2
    fi
    zip=$out/zornik-$version-$arch.zip
    rm -f "$zip"
    zip -q -j -X "$zip" "$exe" README.md
    echo "$zip: $(stat -c %s "$zip") bytes"
done

# The Debian package (stripped by CPack), which scripts/package.sh names on
# its last line.
# Its output goes on to the caller's log through the inherited descriptor:
# reopening /dev/stderr would truncate a log file that holds it.
deb=$(./scripts/package.sh | tee >(cat >&2) | tail -n 1)
rm -f "$out"/zornik_*.deb
cp "$deb" "$out/"
echo "$out/$(basename "$deb"): $(stat -c %s "$deb") bytes"
exit $status
