#!/usr/bin/env bash
# Developer tool, not part of CI: builds the whole suite with Clang,
# AddressSanitizer and UndefinedBehaviorSanitizer (any undefined behaviour
# stops the program), runs every test in that build, then runs each fuzz
# target of fuzz/ for a while.
#
#   tools/sanitize_and_fuzz.sh [seconds per target, default 60] [jobs, default 4]
#
# The build goes to build-fuzz/. Each target starts from its committed
# corpus (fuzz/corpus/<name>/) and keeps what it finds in
# build-fuzz/fuzz-runs/<name>/corpus; an input that fails is saved there as
# crash-*, leak-*, timeout-* or oom-*. To keep a failure as a regression
# seed, fix the fault and copy the file into fuzz/corpus/<name>/; the
# replay tests of the normal build then check it for good.
# Prints one line per target (executions, executions per second, failures)
# and exits non-zero when a test or a target failed.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-4}
build=build-fuzz

# The standard library's code is left out of the coverage (fuzz/coverage_ignorelist.txt):
# libFuzzer sorts through every feature after every run, and those of the
# library's own branches took the korvel_* targets half their time.
CXX=${CXX:-clang++} cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_FUZZ=ON \
    -DKORVEL_BUILD_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS="-fsanitize-coverage-ignorelist=$PWD/fuzz/coverage_ignorelist.txt" \
    >/dev/null || exit 1
cmake --build "$build" -j"$jobs" || exit 1

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan_suppressions.txt
status=0
ctest --test-dir "$build" -j"$jobs" --output-on-failure || status=1

runs="$build/fuzz-runs"
mkdir -p "$runs"
run_one() {
    local target=$1 seconds=$2 runs=$3
    local name
    name=$(basename "$target" _fuzz)
    mkdir -p "$runs/$name/corpus"
    # The format's keywords, where the target has a dictionary.
    local dict=()
    [ -f "$root/fuzz/dictionaries/$name.dict" ] && dict=(-dict="$root/fuzz/dictionaries/$name.dict")
    # Each target runs in its own folder: what a reader writes beside its
    # input (the control file's debug listing) stays out of the tree.
    (cd "$runs/$name" && "$root/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "${dict[@]}" -artifact_prefix="$root/$runs/$name/" corpus "$root/fuzz/corpus/$name" >log 2>&1)
    local executions rate failures
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$runs/$name/log" | tail -1)
    rate=$(sed -n 's/^#[0-9]*[[:space:]]*DONE.*exec\/s: *\([0-9]*\).*/\1/p' "$runs/$name/log" | tail -1)
    failures=$(find "$runs/$name" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'leak-*' \
        -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 -name 'oom-*' | wc -l)
    printf '%-32s executions %12s  per second %8s  failures %s\n' "$name" "${executions:-?}" "${rate:-?}" "$failures"
}
root=$PWD
export root
export -f run_one
ls "$build"/fuzz/*_fuzz | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$runs" | sort |
    tee "$runs/summary.txt"
if grep -qv 'failures 0$' "$runs/summary.txt"; then status=1; fi
exit $status
