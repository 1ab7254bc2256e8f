#!/usr/bin/env python3
"""The way tests start programs: tools/unattended.py and, with
--behind-launcher (as CTest runs it), tools/no_terminal.sh around the test.

  - a started program reads end-of-file at once, or the text it is given;
  - it sees gnuplot's and matplotlib's drawing switched off;
  - one that does not end within its time limit is killed with what it
    started, and the script stops with a message naming the command;
  - what a program leaves running when it ends is killed with it;
  - behind the launcher the test itself has its input closed and plotting off.

Usage: unattended_check.py [--behind-launcher]"""
import os
import select
import sys
import tempfile
import time

import unattended

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def alive(pid):
    """Whether pid is a process that still runs (a zombie does not)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def main():
    r = unattended.run(["sh", "-c", 'read x; echo "[$x] $?"; echo "$GNUTERM $MPLBACKEND"'],
                       capture_output=True, text=True, time_limit=20)
    check(r.stdout == "[] 1\nunknown Agg\n", "input not closed or plotting not off: %r" % r.stdout)
    r = unattended.run(["cat"], input="given text\n", capture_output=True, text=True, time_limit=20)
    check(r.stdout == "given text\n", "the given input was not read: %r" % r.stdout)
    check(unattended.call(["sh", "-c", "exit 3"], time_limit=20) == 3, "call does not return the exit code")

    with tempfile.TemporaryDirectory() as work:
        pid_file = os.path.join(work, "pid")
        start = time.monotonic()
        try:
            unattended.run(["sh", "-c", "sleep 60 & echo $! > pid; echo waiting; sleep 60"], cwd=work,
                           capture_output=True, text=True, time_limit=1)
            check(False, "a program past its time limit was not stopped")
        except SystemExit as e:
            message = str(e)
            check("did not end within 1 s" in message and "sleep 60 & echo" in message and "| waiting" in message,
                  "the message does not name the limit, the command and its output: %r" % message)
        check(time.monotonic() - start < 15, "the time limit was not kept")
        time.sleep(0.2)
        check(not alive(int(open(pid_file).read())), "what the stopped program started still runs")

        unattended.run(["sh", "-c", "sleep 60 > /dev/null 2>&1 & echo $! > pid"], cwd=work, time_limit=20)
        time.sleep(0.2)
        check(not alive(int(open(pid_file).read())), "what an ended program left running was not stopped")

    if "--behind-launcher" in sys.argv[1:]:
        ready, _, _ = select.select([sys.stdin], [], [], 5)
        check(bool(ready) and sys.stdin.read() == "", "the test's own input is not closed")
        check(os.environ.get("GNUTERM") == "unknown" and os.environ.get("MPLBACKEND") == "Agg",
              "the test runs with plotting on")

    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
