#!/bin/sh
# A running program is known by its own name: started without
# OMP_WAIT_POLICY (as a user starts it), a program sets the wait policy and
# starts itself once more, and `pgrep -x <name>` (as ps, top and killall)
# must still find it under its name, not as "exe". Each program is started
# without arguments, so that it waits for its first answer on a pipe the
# test holds open; once it has started itself again (the policy is in the
# environment of its process), its process must carry its name.
# usage: check_process_names.sh <program>...
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failed=0
for program in "$@"; do
    name=$(basename "$program")
    rm -f "$work/in" && mkfifo "$work/in" || exit 1
    env -u OMP_WAIT_POLICY "$program" <"$work/in" >"$work/out" 2>&1 &
    pid=$!
    exec 3>"$work/in"  # the program's input, open until the check is done
    tries=0
    until tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "OMP_WAIT_POLICY=passive"; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
        sleep 0.1
    done
    if ! pgrep -x "$name" | grep -qx "$pid"; then
        echo "FAILED: $name (process $pid) is not found by pgrep -x $name; the system calls it \"$(cat "/proc/$pid/comm" 2>/dev/null)\""
        failed=$((failed + 1))
    fi
    kill "$pid" 2>/dev/null
    exec 3>&-
    wait "$pid" 2>/dev/null
    pid=
done
echo "$(($# - failed)) passed, $failed failed"
[ $failed -eq 0 ]
