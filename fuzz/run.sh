#!/usr/bin/env bash
# Builds the fuzz targets and runs each one for a bounded time from its seed
# corpus (fuzz/corpus/<target>), ZORNIK_FUZZ_SECONDS each (60 by default;
# 0 only runs the inputs already in the corpora), as many at a time as there
# are cores.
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
# fuzz_one <seed folder>: one target's run; what it prints comes at its end,
# whole, since the targets run side by side, one a core.
fuzz_one() {
    local seeds=$1 name target log limit report status=0
    name=$(basename "$seeds")
    target=$out/fuzz/${name}_fuzzer
    mkdir -p "$out/corpus/$name"
    log=$out/$name.log
    report="== fuzz $name (${seconds} s)"$'\n'
    limit=(-max_total_time="$seconds")
    [ "$seconds" = 0 ] && limit=(-runs=0)
    if nice "$target" "${limit[@]}" -timeout=30 \
        -print_final_stats=1 -artifact_prefix="$out/artifacts/$name-" \
        "$out/corpus/$name" "$seeds" >"$log" 2>&1; then
        report+=$(grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)' "$log" | tail -n 1)
    else
        status=1
        report+="$(tail -n 40 "$log")"$'\n'"fuzz $name FAILED (log $log)"
    fi
    echo "$report"
    return $status
}
export -f fuzz_one
export out seconds
printf '%s\0' fuzz/corpus/*/ | xargs -0 -n 1 -P "$(nproc)" bash -c 'fuzz_one "$1"' _
