#!/usr/bin/python3
"""A damaged structure file through the program that reads it: valdris on an
MgO file whose Mg z coordinate is 2147483647 (no fraction of a cell) must
stop within a second with a non-zero exit and a message naming the file and
the line of that atom.

usage: damaged_structure_run.py VALDRIS DATA_DIR
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402


def main():
    valdris, data = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(data, "mgo_huge_coordinate.lcf"), os.path.join(work, "mgo.lcf"))
        start = time.monotonic()
        # Past 10 s the run is killed and the script stops, saying so.
        run = unattended.run([valdris, "mgo", "--no-wait"], cwd=work, capture_output=True, text=True, time_limit=10)
        elapsed = time.monotonic() - start
        text = run.stdout + run.stderr
        if run.returncode == 0:
            failures.append("exit status 0")
        if "mgo.lcf, line 4" not in text:
            failures.append("no message naming mgo.lcf and line 4")
        if "Mg1" not in text:
            failures.append("the message does not name the atom")
        if elapsed > 1.0:
            failures.append(f"took {elapsed:.2f} s")
        if os.path.exists(os.path.join(work, "mgo.bvs")):
            failures.append("a listing was written for a structure that was refused")
    if failures:
        print("valdris on a coordinate of 2147483647:", "; ".join(failures))
        print(text)
        return 1
    print("valdris refused the coordinate:", [l for l in text.splitlines() if "line 4" in l][0].strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
