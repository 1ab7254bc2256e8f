#!/bin/sh
# Every window program started where DISPLAY names a display that does not
# answer (a shell over ssh without X forwarding) ends at once with exit
# code 1 and a line that names the display and QT_QPA_PLATFORM=offscreen,
# never with Qt's abort (exit 134 and a core file); so also when
# QT_QPA_PLATFORM=xcb names that display's platform, never with Qt's advice
# to reinstall the application.
# usage: check_dead_display.sh <program>...
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# A display number no X server of this machine serves.
n=97
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
failed=0
runs=0
for program in "$@"; do
    name=$(basename "$program")
    for platform in "" xcb; do
        runs=$((runs + 1))
        if [ -n "$platform" ]; then
            out=$(env -u WAYLAND_DISPLAY QT_QPA_PLATFORM="$platform" DISPLAY=":$n" timeout 10 "$program" </dev/null 2>&1)
        else
            out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$n" timeout 10 "$program" </dev/null 2>&1)
        fi
        rc=$?
        if [ $rc -ne 1 ] || ! printf '%s\n' "$out" | grep -q "the display :$n cannot be opened" ||
            ! printf '%s\n' "$out" | grep -q "QT_QPA_PLATFORM=offscreen"; then
            echo "FAILED: $name on the dead display :$n${platform:+ (QT_QPA_PLATFORM=$platform)}: exit $rc, $(printf '%s' "$out" | tail -2)"
            failed=$((failed + 1))
        fi
        rm -rf ./* 2>/dev/null
    done
done
echo "$((runs - failed)) passed, $failed failed"
[ $failed -eq 0 ]
