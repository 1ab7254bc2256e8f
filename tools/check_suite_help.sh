#!/bin/sh
# Every program of the suite answers --help with its usage and --version
# with a line, both with exit code 0, and refuses an option it does not
# take with its usage and exit code 2 rather than opening it as a file:
# without waiting on the terminal or opening a window (standard input
# closed, 10 s at most each), and writing no file for any of them; and
# that none aborts or hangs when started without a display.
# usage: check_suite_help.sh <program>...
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
# One run of a program: fails with a line naming it unless it ends with
# `want` and (when `text` is given) says it.
check() {
    want=$1 text=$2
    shift 2
    out=$(QT_QPA_PLATFORM=offscreen timeout 10 "$@" </dev/null 2>&1)
    rc=$?
    if [ $rc -ne "$want" ] || [ -z "$(printf '%s' "$out" | grep -v '^QStandardPaths')" ] ||
        { [ -n "$text" ] && ! printf '%s\n' "$out" | grep -qi "$text"; } || [ -n "$(ls -A)" ]; then
        echo "FAILED: $name $2: exit $rc$([ $rc -eq 124 ] && echo ' (still running after 10 s)'), $(printf '%s' "$out" | grep -v '^QStandardPaths\|propagateSizeHints' | head -2) $(ls -A)"
        rm -rf ./* 2>/dev/null
        return 1
    fi
}
# Started on a machine without a display (no DISPLAY, no platform named),
# a program ends with a status of its own: a desktop program says it has no
# display, where Qt alone would abort the process.
no_display() {
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$1" </dev/null 2>&1)
    rc=$?
    rm -rf ./* 2>/dev/null
    if [ $rc -ge 124 ]; then
        echo "FAILED: $name without a display: exit $rc, $(printf '%s' "$out" | tail -2)"
        return 1
    fi
    if printf '%s' "$out" | grep -q "Qt platform plugin" && ! printf '%s' "$out" | grep -q "no display to open a window on"; then
        echo "FAILED: $name without a display: Qt's own failure"
        return 1
    fi
}
for program in "$@"; do
    name=$(basename "$program")
    check 0 usage "$program" --help &&
        check 0 "" "$program" --version &&
        check 2 usage "$program" --no-such-option job &&
        no_display "$program" ||
        failed=$((failed + 1))
done
echo "$(($# - failed)) passed, $failed failed"
[ $failed -eq 0 ]
