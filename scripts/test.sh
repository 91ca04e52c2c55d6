#!/usr/bin/env bash
# Builds every preset and runs all their tests: the desktop build, the two
# sanitizer builds and the Windows build under Wine.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"
./scripts/setup.sh test
presets=(${ZORNIK_PRESETS:-linux linux-asan linux-tsan windows})
for preset in "${presets[@]}"; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
