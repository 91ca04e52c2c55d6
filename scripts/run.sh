#!/usr/bin/env bash
# Builds the Linux desktop program and starts it as the menu starts it:
# through its launcher, in the user's data directory for it
# (${XDG_DATA_HOME:-~/.local/share}/zornik), which the first start fills with
# the times file and a playlist that rings the desktop's alarm sound.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
"$src/scripts/setup.sh" run
cmake -S "$src" --preset linux >/dev/null
cmake --build "$src/build/linux" --target zornik
exec "$src/build/linux/packaging/run/zornik-desktop" "$@"
