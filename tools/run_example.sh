#!/bin/sh
# The README's first run: kv2k on the bundled example, in a fresh copy under
# the build folder (examples/ stays as committed), then the agreement
# factors of the last cycle and the files the run wrote.
#   tools/run_example.sh [build folder] [job]     (defaults: build, corundum_xray)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
job=${2:-corundum_xray}
kv2k=$build/korvel/kv2k
[ -x "$kv2k" ] || { echo "run_example: $kv2k is not built" >&2; exit 2; }
dir=$build/example
rm -rf "$dir"
mkdir -p "$dir"
# The files of examples/ (its folders are the other programs' examples).
for f in "$root"/examples/*; do [ -f "$f" ] && cp "$f" "$dir"/; done
cd "$dir"
if ! "$kv2k" "$job" </dev/null >"$job.log" 2>&1; then
    tail -n 15 "$job.log"
    echo "run_example: kv2k failed, its screen is in $dir/$job.log" >&2
    exit 1
fi
grep "Convergence reached" "$job.log" | tail -n 1
grep -E "R-Factors|Rp:|Global user" "$job.log" | tail -n 3
echo " => Files written in $dir:"
for f in "$job.out" "$job.sum" "$job"*.prf "$job.kvc" "$job.kvc.old"; do
    [ -f "$f" ] || { echo "run_example: $f was not written" >&2; exit 1; }
    echo "      $f"
done
for f in "$job"*.kvw; do [ -f "$f" ] && echo "      $f (the structure for a viewer)"; done
echo "      ($job.kvc holds the refined values; $job.kvc.old is the control file it started from)"
