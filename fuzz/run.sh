#!/usr/bin/env bash
# Builds the fuzz targets and runs each one for a bounded time from its seed
# corpus (fuzz/corpus/<target>), ZORNIK_FUZZ_SECONDS each (60 by default;
# 0 only runs the inputs already in the corpora).
# What a run learns is kept in build/fuzz/corpus; an input that fails is saved
# in build/fuzz/artifacts and ends the script with failure.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"
seconds=${ZORNIK_FUZZ_SECONDS:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
out=$src/build/fuzz
# The targets' scratch files: what a failed input leaves stays here.
export TMPDIR=$out/tmp
# A smaller quarantine of freed memory: several engineers share this machine.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}
mkdir -p "$out/artifacts" "$TMPDIR"
status=0
for seeds in fuzz/corpus/*/; do
    name=$(basename "$seeds")
    target=$out/fuzz/${name}_fuzzer
    mkdir -p "$out/corpus/$name"
    log=$out/$name.log
    echo "== fuzz $name (${seconds} s)"
    limit=(-max_total_time="$seconds")
    [ "$seconds" = 0 ] && limit=(-runs=0)
    if nice "$target" "${limit[@]}" -timeout=30 \
        -print_final_stats=1 -artifact_prefix="$out/artifacts/$name-" \
        "$out/corpus/$name" "$seeds" >"$log" 2>&1; then
        grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)' "$log" | tail -n 1 || true
    else
        status=1
        tail -n 40 "$log"
        echo "fuzz $name FAILED (log $log)"
    fi
done
exit $status
