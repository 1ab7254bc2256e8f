#!/usr/bin/env python3
"""Checks the plotter's step-scan, GSAS, multi-detector, TZA and XYY readers
on the files of gen_spectrel_scan_files.py: for each file a row of point
count, first and last X, one Y, one sigma and the slot's flags (INSTRM code,
sigma from the file, time of flight) against what the generator computed
from its own arrays; and the INSTRM 0 files (the generated one and the
round-robin layout of the tree) against xylib's xyconv (-t riet7), every
point.

Usage: check_spectrel_scan_files.py <spectrel_xy_dump program>
Exit 0 when all agree, 1 when one does not, 77 when xyconv or numpy is
missing."""
import os
import shutil
import sys
import tempfile

import unattended

try:
    import numpy  # noqa: F401  (the generator needs it)
except ImportError:
    print("numpy is not installed (Debian package python3-numpy)")
    sys.exit(77)
if shutil.which("xyconv") is None:
    print("xyconv is not installed (Debian package libxy-bin)")
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_spectrel_scan_files as gen  # noqa: E402


def dump(program, fmt, path):
    out = unattended.run([program, "-s", "-f", str(fmt), path], capture_output=True, text=True, check=True).stdout
    slots, flags, status, tof, current = {}, {}, None, 0, None
    for line in out.splitlines():
        w = line.split()
        if w[0] == "file":
            status = w[-1]  # the path before it may hold blanks
        elif w[0] == "tof":
            tof = int(w[1])
        elif w[0] == "slot":
            current = int(w[1])
            slots[current] = []
        elif w[0] == "flags":
            flags[int(w[1])] = [int(v) for v in w[2:]]
        else:
            slots[current].append([float(v) for v in w])
    return status, tof, slots, flags


def close(a, b, tol=2e-4):
    return abs(a - b) <= tol * max(1.0, abs(b))


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = sys.argv[1]
    bad = 0
    with tempfile.TemporaryDirectory() as folder:
        table = gen.generate(folder)
        print("%4s %-20s %4s %6s %10s %10s %12s %10s %3s %3s %3s" %
              ("fmt", "file", "slot", "n", "x first", "x last", "y", "sigma", "kv", "raw", "tof"))
        for fmt, name, expected in table:
            status, tof, slots, flags = dump(program, fmt, os.path.join(folder, name))
            if status != "read":
                print("%s: refused" % name)
                bad += 1
                continue
            for k, e in enumerate(expected):
                p = e.get("slot", k + 1)
                pts = slots.get(p, [])
                got = {"n": len(pts)}
                if pts:
                    got.update(x0=pts[0][0], xn=pts[-1][0], y=pts[e["i"]][1], e=pts[e["i"]][2])
                fl = flags.get(p, [0, 0, 0])
                got.update(kv=fl[0], raw=fl[1], tof=tof)
                # Files without an INSTRM code leave the slot's code alone.
                checks = ["n", "x0", "xn", "y", "raw", "tof"] + ([] if fmt in (51, 57, -2) else ["kv"])
                if fmt != 51 and e["e"] != 0:
                    checks.append("e")
                wrong = [c for c in checks if c not in got or not close(got[c], e[c])]
                print("%4d %-20s %4d %6d %10.4f %10.4f %12.4f %10.4f %3d %3d %3d %s" %
                      (fmt, name, p, e["n"], e["x0"], e["xn"], e["y"], e["e"], e["kv"], e["raw"], e["tof"],
                       "ok" if not wrong else "WRONG " + ", ".join("%s %s != %s" % (c, got.get(c), e[c]) for c in wrong)))
                bad += bool(wrong)
        # INSTRM 0 against xylib, every point: the generated file and the
        # round-robin layout kept in the tree (a title with commas after
        # the three numbers of line 1).
        kept = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "spectrel", "tests", "data",
                            "round_robin", "pbso4_d1a_layout.dat")
        for path in (os.path.join(folder, "instrm0.dat"), kept):
            out = unattended.run(["xyconv", "-t", "riet7", path, "-"], capture_output=True, text=True,
                                 check=True).stdout
            ref = [[float(v) for v in line.split()] for line in out.splitlines()
                   if line.strip() and not line.startswith("#")]
            status, _, slots, _ = dump(program, 2, path)
            mine = slots.get(1, []) if status == "read" else []
            name = os.path.basename(path)
            if len(mine) != len(ref):
                print("INSTRM 0 %s: %d points, xyconv %d" % (name, len(mine), len(ref)))
                bad += 1
            else:
                off = [i for i, (a, b) in enumerate(zip(mine, ref))
                       if not (close(a[0], b[0], 1e-6) and close(a[1], b[1], 1e-6))]
                print("INSTRM 0 %s against xyconv -t riet7: %d points, %d differ" % (name, len(ref), len(off)))
                bad += bool(off)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
