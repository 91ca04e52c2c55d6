#!/usr/bin/env bash
# Builds every preset and runs all their tests: the desktop build, the two
# sanitizer builds and the Windows build under Wine. The 32-bit Windows build
# is only built: this machine's kernel runs no 32-bit programs.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"
./scripts/setup.sh test
presets=(${ZORNIK_PRESETS:-linux linux-asan linux-tsan windows windows-i686})
for preset in "${presets[@]}"; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    case $preset in
    windows-i686) ;;
    # Wine draws windows only on an X display: the window tests get a private one.
    windows) xvfb-run -a ctest --preset "$preset" ;;
    *) ctest --preset "$preset" ;;
    esac
done
# A virtual machine suspended to RAM and woken by the program, a few minutes.
if [[ " ${presets[*]} " == *" linux "* ]]; then ./tests/vm/vm_test.sh build/linux; fi
# The Debian package: built, installed, checked and removed again.
if [[ " ${presets[*]} " == *" linux "* ]]; then ./tests/package/deb_install_test.sh; fi
# The fuzz targets, about a minute each (ZORNIK_FUZZ_SECONDS).
./fuzz/run.sh
# The programs users get: built, checked (system DLLs only, at most 1 MiB) and packed.
./scripts/release.sh
