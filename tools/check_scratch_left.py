#!/usr/bin/env python3
"""Runs test, fuzz-replay and benchmark programs, each with a temporary
folder of its own (TMPDIR), and fails when one leaves anything there: their
scratch folders are made new for the process and removed when it ends.

usage: check_scratch_left.py 'PROGRAM|ARG|ARG...' ...
"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    failures = []
    with tempfile.TemporaryDirectory(prefix="scratch_left_") as work:
        for n, spec in enumerate(sys.argv[1:]):
            argv = spec.split("|")
            name = os.path.basename(argv[0])
            tmp = os.path.join(work, str(n))
            os.mkdir(tmp)
            env = dict(os.environ, TMPDIR=tmp)
            r = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, errors="replace", timeout=600)
            # A run that fails says nothing about its scratch.
            if r.returncode != 0:
                failures.append(f"{name}: exit code {r.returncode}\n{r.stdout[-2000:]}")
                continue
            left = []
            for root, dirs, files in os.walk(tmp):
                left += [os.path.relpath(os.path.join(root, f), tmp) for f in dirs + files]
            if left:
                failures.append(f"{name} {' '.join(argv[1:])}: left {len(left)} in its temporary folder: "
                                + ", ".join(sorted(left)[:8]))
            else:
                print(f"{name}: nothing left")
            shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
