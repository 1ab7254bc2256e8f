#!/usr/bin/env bash
# One benchmark of the tree beside the same benchmark of an earlier commit,
# run after run in turn, so that both see the machine of the same moment
# (the speed of one processor drifts with the load of the others).
#
#   tools/bench_beside.sh COMMIT [TARGET [FILTER [ROUNDS]]]
#
# TARGET defaults to korvel's run_job_bench and FILTER to the refinement
# cycle on one and eight threads. The earlier commit is built in a detached
# work tree under build/beside/, the tree's own benchmark in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
commit="${1:?usage: tools/bench_beside.sh COMMIT [TARGET [FILTER [ROUNDS]]]}"
target="${2:-run_job_bench}"
filter="${3:-BM_Run_Job_Cycle/(1|8)/}"
rounds="${4:-4}"
here="$(pwd -P)"
short="$(git rev-parse --short "$commit")"
other="$here/build/beside/$short"
if [ ! -d "$other" ]; then
  mkdir -p "$here/build/beside"
  git worktree add --detach "$other" "$commit" > /dev/null
fi
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
[ -f "$other/build/build.ninja" ] || cmake --preset release -S "$other" "${launcher[@]}" > /dev/null
cmake --build "$other/build" --target "$target" > /dev/null
[ -f build/build.ninja ] || cmake --preset release "${launcher[@]}" > /dev/null
cmake --build build --target "$target" > /dev/null
find_bench() { find "$1/build" -name "$target" -type f -perm -u+x | head -n 1; }
mine="$(find_bench "$here")"
theirs="$(find_bench "$other")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for round in $(seq "$rounds"); do
  for side in "$short:$theirs" "tree:$mine"; do
    name="${side%%:*}"
    bench="${side#*:}"
    (cd "$work" && "$bench" --benchmark_filter="$filter" --benchmark_repetitions=3 \
      --benchmark_report_aggregates_only=true 2> /dev/null) |
      awk -v name="$name" -v round="$round" '/_median/ {
        line = name " round " round ": " $1; n = split($0, f, " ")
        for (i = 1; i <= n; ++i) if (f[i] ~ /_ms=/) line = line " " f[i]
        print line }'
  done
done
