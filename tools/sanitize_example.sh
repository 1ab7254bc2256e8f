#!/bin/sh
# The whole refinement of the bundled example under AddressSanitizer and
# UndefinedBehaviorSanitizer: builds build-asan/ (GCC, only what the
# end-to-end tests need) and runs them there, then the README's first run.
#   tools/sanitize_example.sh [jobs]    (default 4)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-4}
build=$root/build-asan
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build" -j "$jobs" --target kv2k korvel_console_tests
# Threads of the OpenMP runtime live to the end of the process: not leaks.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 OMP_NUM_THREADS=2
"$build/korvel/korvel_console_tests" --gtest_filter='Whole_Refinement.*'
sh "$root/tools/run_example.sh" "$build"
