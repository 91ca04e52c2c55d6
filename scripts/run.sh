#!/usr/bin/env bash
# Builds the Linux desktop program and runs it in the current directory,
# where it keeps its times file.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
"$src/scripts/setup.sh" run
cmake -S "$src" --preset linux >/dev/null
cmake --build "$src/build/linux" --target zornik
exec "$src/build/linux/app/zornik"
