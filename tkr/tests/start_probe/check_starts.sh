#!/bin/sh
# A newcomer's path: no PATH, no KORVEL, a fresh home. The probe, run from
# the build's folder of every program, presses the toolbar's "Run Korvel"
# and Spectrel's "Run Tabrell"; each must start the build's own program.
# usage: check_starts.sh <build folder>
build=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
status=0
for case in "tkr wkv2k" "spectrel tabrell"; do
    set -- $case
    out=$(cd "$home" && env -i HOME="$home" QT_QPA_PLATFORM=offscreen "$build/bin/suite_start_probe" "$1" </dev/null 2>&1)
    echo "$out"
    # The started program as a file under the build: a build reached
    # through a link is named by its real path too.
    started=$(printf '%s\n' "$out" | sed -n "s/^started $2 //p" | head -n 1)
    real_build=$(cd "$build" && pwd -P)
    real_started=$([ -n "$started" ] && cd "$(dirname "$started")" 2>/dev/null && pwd -P)
    case "${real_started:-none}/" in
        "$real_build"/*) ;;
        *)
            echo "FAILED: $1 did not start the build's $2"
            status=1
            ;;
    esac
done
exit $status
