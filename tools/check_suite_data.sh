#!/bin/sh
# A newcomer's first run of a program that reads the suite's data: no KORVEL
# set, started from a folder of their own, the program finds the magnetic
# database in the build's data folder and answers its menu.
# usage: check_suite_data.sh <magsgi program>
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
out=$(printf '1\n0\n\n\n' | env -u KORVEL timeout 20 "$1" --no-wait 2>&1)
rc=$?
printf '%s\n' "$out" | head -3
if printf '%s\n' "$out" | grep -q "not defined\|Error reading the database" || ! printf '%s\n' "$out" | grep -q "MAGNETIC SPACE GROUPS INFORMATION"; then
    echo "FAILED: the database was not found without KORVEL (exit $rc)"
    exit 1
fi
echo "1 passed, 0 failed"
