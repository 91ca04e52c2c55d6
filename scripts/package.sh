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
rm -f "$out"/zornik_*.deb
(cd build/linux-package && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
deb=$(ls "$out"/zornik_*_amd64.deb)
echo "$deb"
