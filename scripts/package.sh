#!/usr/bin/env bash
# Builds the Debian package of the desktop program: the linux-package
# preset's program and sleep hook (installed under /usr, built without the
# test builds' overrides), packed by CPack. Leaves
# build/package/zornik_<version>_amd64.deb and prints its path; the version
# is the one in CMakeLists.txt.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"
./scripts/setup.sh package
cmake --preset linux-package >/dev/null
cmake --build --preset linux-package
out="$src/build/package"
mkdir -p "$out"
# Packed aside and moved into place in one rename: a test that is unpacking
# the package made by an earlier call reads it whole.
pack=$(mktemp -d "$out/pack.XXXXXX")
trap 'rm -rf "$pack"' EXIT
(cd build/linux-package && cpack -G DEB -B "$pack" >/dev/null)
made=$(ls "$pack"/zornik_*_amd64.deb)
deb=$out/$(basename "$made")
mv -f "$made" "$deb"
for old in "$out"/zornik_*_amd64.deb; do
    [ "$old" = "$deb" ] || rm -f "$old"
done
echo "$deb"
