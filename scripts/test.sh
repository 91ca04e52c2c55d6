#!/usr/bin/env bash
# Builds every preset and runs all their tests: the desktop build, the two
# sanitizer builds, the Windows build under Wine, the virtual machine, the
# Debian package, the fuzz targets and the programs users get. The 32-bit
# Windows program is built once, by the release step: this machine's kernel
# runs no 32-bit programs. Stages that mostly wait run in the background
# beside the builds; each stage's wall time is printed at the end, also when
# a stage fails.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"
logs=$src/build/stages
mkdir -p "$logs"
rm -f "$logs"/*
timings=()
declare -A background=()
begin=$SECONDS

record() { # record NAME SECONDS STATUS
    local mark=""
    [ "$3" -eq 0 ] || mark="  FAILED (status $3)"
    timings+=("$(printf '%-26s %6d s%s' "$1" "$2" "$mark")")
}
end_tree() {
    local child
    for child in $(pgrep -P "$1"); do end_tree "$child"; done
    kill "$1" 2>/dev/null || true
}
report() {
    local status=$? line
    # A stage left running in the background after a failure is ended.
    local pid
    for pid in "${background[@]}"; do end_tree "$pid"; done
    echo "== stage times (wall clock)"
    for line in "${timings[@]}"; do echo "$line"; done
    printf '%-26s %6d s\n' total $((SECONDS - begin))
    exit $status
}
trap report EXIT

# stage NAME COMMAND...: runs it in the foreground and keeps its time.
stage() {
    local name=$1 start=$SECONDS status=0
    shift
    echo "== $name"
    "$@" || status=$?
    record "$name" $((SECONDS - start)) $status
    return $status
}

# A stage that needs about one core runs beside another one: its output goes
# to a log that is shown when it is joined.
stage_in_background() {
    local name=$1
    shift
    echo "== $name (in the background, log $logs/$name.log)"
    (
        start=$SECONDS status=0
        "$@" >"$logs/$name.log" 2>&1 </dev/null || status=$?
        echo "$((SECONDS - start)) $status" >"$logs/$name.status"
    ) &
    background[$name]=$!
}
join_stage() {
    local name=$1 seconds status
    wait "${background[$name]}" || true
    unset "background[$name]"
    echo "== $name (joined)"
    cat "$logs/$name.log"
    read -r seconds status <"$logs/$name.status"
    record "$name" "$seconds" "$status"
    return "$status"
}

# The desktop build needs only what builds the program; the rest (the cross
# compilers, Wine, the window managers, the virtual machine) is downloaded
# and installed beside it, and is there before any test runs.
stage setup ./scripts/setup.sh run
stage_in_background "setup tests" ./scripts/setup.sh test

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
}
# What waits runs beside what computes: the compilers keep both cores busy
# while the whole-program tests sit through their real wake-ups, the Wine
# tests through their windows and the virtual machine through its sleeps.
# Each stage still prints its own time, and a failed one fails the run.
presets=(${ZORNIK_PRESETS:-linux windows linux-asan linux-tsan})
has_preset() { [[ " ${presets[*]} " == *" $1 "* ]]; }
join_setup() {
    if [ -n "${background[setup tests]:-}" ]; then join_stage "setup tests"; fi
}
for preset in "${presets[@]}"; do
    [ "$preset" = linux ] || join_setup
    stage "build $preset" build "$preset"
    join_setup
    case $preset in
    windows-i686 | *-release) ;;
    # Mostly waiting on real timers and other processes: several at a time.
    linux) stage_in_background "test linux" ctest --preset linux --parallel 4 ;;
    # Wine draws windows only on an X display: the window tests get a private
    # one, and take their turns on it (they find windows by their titles).
    windows) stage_in_background "test windows" xvfb-run -a ctest --preset windows ;;
    *) stage "test $preset" ctest --preset "$preset" --parallel 2 ;;
    esac
done

if has_preset linux; then
    # The Debian package is built once, for the virtual machine and the
    # package test both.
    stage "debian package build" ./scripts/package.sh
    # A virtual machine suspended to RAM and woken by the program, a few
    # minutes, mostly asleep; the fuzz targets (a minute each,
    # ZORNIK_FUZZ_SECONDS) take a core beside it.
    stage_in_background "virtual machine" ./tests/vm/vm_test.sh build/linux
fi
stage fuzz ./fuzz/run.sh
has_preset linux && join_stage "test linux"
if has_preset linux; then
    # The Debian package: installed, checked and removed again.
    stage "debian package" ./tests/package/deb_install_test.sh
fi
has_preset windows && join_stage "test windows"
# The programs users get: built, checked (system DLLs only, at most 1 MiB) and packed.
stage release ./scripts/release.sh
has_preset linux && join_stage "virtual machine"
