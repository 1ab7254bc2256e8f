#!/bin/sh
# The README's first run: a fresh working copy of examples/ under the build
# folder (examples/ stays as committed), kv2k on the bundled example there,
# then the agreement factors of the last cycle and the files the run wrote.
# The copy holds every program's worked example as well, in <program>/, for
# the commands of the READMEs to run on.
#   tools/run_example.sh [build folder] [job] [working copy]
#   (defaults: build, corundum_xray, <build folder>/example)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
job=${2:-corundum_xray}
kv2k=$build/korvel/kv2k
[ -x "$kv2k" ] || { echo "run_example: $kv2k is not built" >&2; exit 2; }
dir=${3:-$build/example}
rm -rf "$dir"
mkdir -p "$dir"
# The example files and folders of examples/, not the build's own files there.
for f in "$root"/examples/*; do
    case $f in *.cmake | *.cpp) continue ;; esac
    cp -R "$f" "$dir"/
done
dir=$(cd "$dir" && pwd)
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
echo " => The programs' worked examples, to run there: $dir/<program>/"
