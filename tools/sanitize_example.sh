#!/bin/sh
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer:
# builds build-asan/ (GCC) with everything its tests need, runs every CTest
# test there (the fuzz_replay_* tests among them feed every seed of
# fuzz/corpus/ to its reader, the example.<name>.damaged tests run every
# worked example with each number damaged and each file removed, a report
# in any of those runs failing its case), then the README's first run, and
# prints the size of the build.
#   tools/sanitize_example.sh [jobs] [ctest -R regex]    (default 4 jobs, every test)
#   tools/sanitize_example.sh 4 '\.damaged$'              (the damaged examples only)
#
# Any report stops the program it is in, so a test with a report fails:
# undefined behaviour (-fno-sanitize-recover), a memory error, or a leak at
# the end (exit code of the leak checker). Undefined behaviour includes a
# real converted to an integer beyond its range (float-cast-overflow, which
# -fsanitize=undefined leaves out). Leaks inside the system's font
# libraries, which the Qt backend loads, are suppressed
# (tools/lsan_suppressions.txt); nothing of ours is.
#
# The build fits a developer's disk: the libraries are shared, so the
# instrumented code of each exists once and not in every one of the ~300
# programs and test programs that link it, the debug information is line
# tables only (-g1, enough for the reports' stacks) and no benchmark is
# built. The tests are discovered when CTest runs them, under the same
# options, not by running each test program at the end of its build.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-4}
regex=${2:-}
build=$root/build-asan
sanitize="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DKORVEL_BUILD_BENCHMARKS=OFF -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
    -DCMAKE_CXX_FLAGS="-g1 -fno-omit-frame-pointer $sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan_suppressions.txt:print_suppressions=0
status=0
if [ -n "$regex" ]; then
    ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 1500 -R "$regex" || status=1
else
    ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 1500 || status=1
    OMP_NUM_THREADS=2 sh "$root/tools/run_example.sh" "$build" || status=1
fi
echo " => Size of $build: $(du -sh "$build" | cut -f1)"
exit $status
