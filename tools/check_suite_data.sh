#!/bin/sh
# A newcomer's first run of a program that reads the suite's data: no KORVEL
# set, started from a folder of their own, the program finds the magnetic
# database in the build's data folder and answers its menu; copied out of
# the build alone, it says where it looked.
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
# The same program copied out of the build alone finds no data folder: its
# message names where it looked (its own folder, data/ and share/korvel/),
# in this system's notation.
mkdir alone && cp "$1" alone/ || exit 1
out=$(printf '1\n0\n' | env -u KORVEL timeout 20 ./alone/"$(basename "$1")" --no-wait 2>&1)
rc=$?
if [ $rc -eq 0 ] || printf '%s\n' "$out" | grep -q "%KORVEL%" || ! printf '%s\n' "$out" | grep -q "$work/alone" ||
    ! printf '%s\n' "$out" | grep -q "share/korvel/"; then
    printf '%s\n' "$out" | tail -4
    echo "FAILED: copied alone, the program does not say where it looked for its data (exit $rc)"
    exit 1
fi
echo "2 passed, 0 failed"
