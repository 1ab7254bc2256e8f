#!/bin/sh
# Every program of the suite answers --help with its usage and exit code 0,
# without waiting on the terminal or opening a window (standard input
# closed, 10 s at most each), and writes no file for it.
# usage: check_suite_help.sh <program>...
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
for program in "$@"; do
    name=$(basename "$program")
    out=$(QT_QPA_PLATFORM=offscreen timeout 10 "$program" --help </dev/null 2>&1)
    rc=$?
    if [ $rc -ne 0 ] || ! printf '%s\n' "$out" | grep -qi "usage" || [ -n "$(ls -A)" ]; then
        echo "FAILED: $name --help: exit $rc$([ $rc -eq 124 ] && echo ' (still running after 10 s)'), $(printf '%s' "$out" | grep -v '^QStandardPaths\|propagateSizeHints' | head -2) $(ls -A)"
        rm -rf ./* 2>/dev/null
        failed=$((failed + 1))
    fi
done
echo "$(($# - failed)) passed, $failed failed"
[ $failed -eq 0 ]
