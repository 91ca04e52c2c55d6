#!/usr/bin/env bash
# Builds what users get: zornik.exe and its console companion zornik-cli.exe
# (--check-wake and --test-wake for cmd and PowerShell) for 64-bit and 32-bit
# Windows, optimized for size and stripped (the 64-bit ones are the windows
# preset's, the very programs its tests ran, stripped here); for each an
# installer, build/release/zornik-<version>-<arch>-setup.exe (NSIS), and a
# portable zip, build/release/zornik-<version>-<arch>.zip, that holds the
# program, the users' README (README.txt, in both languages), the licence
# and a first Times.dyx and PlayList.m3u; and the Linux package beside them
# (made by scripts/package.sh). Fails when a program imports at start a DLL that
# could load from its own folder, is larger than 1 MiB or lacks a resource
# that Windows shows of it (manifest, icon, version, copyright), or when the
# 64-bit one fails the whole-program tests of the windows preset's build or
# its installer and zip fail tests/windows/installer_test.sh.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"
./scripts/setup.sh test
out=$src/build/release
mkdir -p "$out"
# The DLLs the program may import, loaded as it starts (lower case): those on
# Windows' KnownDLLs list, which load from the system folder whatever lies
# beside the program, and comctl32.dll, which the manifest binds to the
# system's side-by-side copy. Any other system DLL (winmm, powrprof) is
# loaded at run time from the system folder only: one of the same name in
# the folder of a portable copy (Downloads) would be loaded in its place.
allowed=" advapi32.dll comctl32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll shell32.dll user32.dll "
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
            echo "$exe: imports $dll, which is not a DLL Windows loads only from its own folder" >&2
            ok=1
        fi
    done < <("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
    if "$objdump" -h "$exe" | grep -q '\.debug_'; then
        echo "$exe: not stripped" >&2
        ok=1
    fi
    echo "$exe: $size bytes; imported at start: $("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')"
    return $ok
}

# The resources, read back from the program's resource section by windres:
# the manifest (common controls 6, per-monitor DPI awareness, Windows 7 to 11,
# no elevation), the icon from 16 to 256 pixels, and this version.
resources() {
    local exe=$1 windres=$2 version=$3 ok=0 rc manifest want parts
    rc=$("$windres" -i "$exe" -O rc)
    manifest=$(sed -n '/^1 24 \/\* RT_MANIFEST \*\//,/^END/p' <<<"$rc")
    for want in 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""' \
        '>PerMonitorV2, PerMonitor<' '>true/pm<' 'level=""asInvoker""' \
        35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
        1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
        if ! grep -qF -- "$want" <<<"$manifest"; then
            echo "$exe: the manifest lacks $want" >&2
            ok=1
        fi
    done
    # Group icon entries start with their width and height; 256 is written 0.
    for want in '"\020\020\000\000"' '"\000\000\000\000"'; do
        if ! sed -n '/RT_GROUP_ICON/,/^END/p' <<<"$rc" | grep -qF -- "$want"; then
            echo "$exe: the icon lacks the size $want" >&2
            ok=1
        fi
    done
    IFS=. read -r -a parts <<<"$version.0.0.0"
    for want in "FILEVERSION ${parts[0]}, ${parts[1]}, ${parts[2]}, ${parts[3]}" \
        "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
        "MIT License"; do
        if ! grep -qF -- "$want" <<<"$rc"; then
            echo "$exe: the version resource lacks $want" >&2
            ok=1
        fi
    done
    [ $ok -eq 0 ] && echo "$exe: manifest, icon and version $version"
    return $ok
}

# installer <arch> <folder> <version> <setup.exe>: the NSIS installer of the
# programs in the folder, for the current user without elevation.
installer() {
    local parts
    IFS=. read -r -a parts <<<"$3.0.0.0"
    makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$3" \
        -DVERSION4="${parts[0]}.${parts[1]}.${parts[2]}.${parts[3]}" -DARCH="$1" \
        -DEXE="$2/zornik.exe" -DCLI="$2/zornik-cli.exe" -DICON="$2/zornik.ico" -DSOURCE="$src" -DOUTFILE="$4" \
        packaging/windows/zornik.nsi
    echo "$4: $(stat -c %s "$4") bytes"
}

# What the portable zip holds beside the program, so that it starts without
# an error box and its first wake-up rings: the times of day the window is
# designed with, in the 24-hour form that every locale reads back, and a
# playlist of Windows' alarm sound (from Windows 8 on), then tada.wav, which
# Windows 7 has too. The installer picks the one sound this Windows has.
portable=$(mktemp -d)
trap 'rm -rf "$portable"' EXIT
printf '07:45:00\r\n08:55:00\r\n' >"$portable/Times.dyx"
printf 'C:\\Windows\\Media\\Alarm01.wav\r\nC:\\Windows\\Media\\tada.wav\r\n' >"$portable/PlayList.m3u"
cp LICENSE "$portable/LICENSE.txt"

status=0
for arch in x86_64 i686; do
    preset=windows
    [ "$arch" = i686 ] && preset=windows-i686-release
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    targets=(zornik zornik-cli)
    [ "$arch" = x86_64 ] && targets+=(win32_program_test)
    cmake --build --preset "$preset" --target "${targets[@]}"
    build=$src/build/$preset
    version=$(<"$build/version.txt")
    # What is packed: the programs stripped, beside the icon the installer shows.
    stage=$out/$arch
    mkdir -p "$stage"
    for program in zornik zornik-cli; do
        "$arch-w64-mingw32-strip" -o "$stage/$program.exe" "$build/app/$program.exe"
    done
    cp "$build/app/zornik.ico" "$stage/"
    exe=$stage/zornik.exe
    cli=$stage/zornik-cli.exe
    for program in "$exe" "$cli"; do
        check "$program" "$arch-w64-mingw32-objdump" || status=1
        resources "$program" "$arch-w64-mingw32-windres" "$version" || status=1
    done
    # The whole-program tests of the Windows build, on the program users get;
    # mostly waiting on Wine, so beside the 32-bit build.
    if [ "$arch" = x86_64 ]; then
        ZORNIK_PROGRAM=$exe xvfb-run -a ctest --preset windows -R '^win32_program_test$' \
            >"$out/program_test.log" 2>&1 </dev/null &
        program_test=$!
    fi
    zip=$out/zornik-$version-$arch.zip
    rm -f "$zip"
    zip -q -j -X "$zip" "$exe" "$cli" packaging/windows/README.txt "$portable/LICENSE.txt" "$portable/Times.dyx" \
        "$portable/PlayList.m3u"
    echo "$zip: $(stat -c %s "$zip") bytes"
    installer "$arch" "$stage" "$version" "$out/zornik-$version-$arch-setup.exe" || status=1
done

wait "$program_test" || status=1
cat "$out/program_test.log"

# The 64-bit installer and zip under Wine, in a fresh prefix (32-bit programs
# do not run on this machine); the upgrade is tried with a newer version of
# the same installer.
version=$(<build/windows/version.txt)
installer x86_64 "$out/x86_64" "$version.1" "$portable/newer-setup.exe" >/dev/null &&
    tests/windows/installer_test.sh "$out/zornik-$version-x86_64-setup.exe" \
        "$out/zornik-$version-x86_64.zip" "$portable/newer-setup.exe" || status=1

# The Debian package (stripped by CPack), which scripts/package.sh names on
# its last line.
# Its output goes on to the caller's log through the inherited descriptor:
# reopening /dev/stderr would truncate a log file that holds it.
deb=$(./scripts/package.sh | tee >(cat >&2) | tail -n 1)
rm -f "$out"/zornik_*.deb
cp "$deb" "$out/"
echo "$out/$(basename "$deb"): $(stat -c %s "$deb") bytes"
exit $status
