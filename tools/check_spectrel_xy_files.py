#!/usr/bin/env python3
"""Checks the plotter's free X-Y reader against xylib's xyconv: small files
of 1, 2, 3 and 5 columns (xyconv -t text) and a .chi file (xyconv -t
chiplot), a file with a repeated X (dropped by the plotter) and one whose
first X is above 180 (time of flight). The files are written here with
fixed formats, independently of both readers.

Usage: check_spectrel_xy_files.py <spectrel_xy_dump program>
Exit 0 when all agree, 1 when one does not, 77 when xyconv is missing."""
import os
import shutil
import sys
import tempfile

import unattended

if shutil.which("xyconv") is None:
    print("xyconv is not installed (Debian package libxy-bin)")
    sys.exit(77)


def xyconv(kind, path):
    out = unattended.run(["xyconv", "-t", kind, path, "-"], capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        if line.startswith("#") or not line.strip():
            continue
        rows.append([float(v) for v in line.split()])
    return rows


def dump(program, *paths):
    out = unattended.run([program, *paths], capture_output=True, text=True, check=True).stdout
    slots, tof, current, status = {}, 0, None, []
    for line in out.splitlines():
        w = line.split()
        if w[0] == "file":
            status.append(w[2])
        elif w[0] == "tof":
            tof = int(w[1])
        elif w[0] == "slot":
            current = int(w[1])
            slots[current] = []
        else:
            slots[current].append((float(w[0]), float(w[1])))
    return status, tof, slots


def close(a, b):
    return abs(a - b) <= 1e-4 * max(1.0, abs(b))


def main():
    program = sys.argv[1]
    bad = 0
    with tempfile.TemporaryDirectory() as d:
        def write(name, rows, header=""):
            path = os.path.join(d, name)
            with open(path, "w") as f:
                f.write(header)
                for r in rows:
                    f.write(" ".join("%10.4f" % v for v in r) + "\n")
            return path

        cases = {
            "one.xy": [[100.0 + 3 * i] for i in range(7)],
            "two.xy": [[10 + 0.02 * i, 50 + i * i] for i in range(40)],
            "three.xy": [[20 + 0.05 * i, 80 + i, 0.5 + 0.01 * i] for i in range(25)],
            "five.xy": [[5 + 0.1 * i, i, 2 * i, 3 * i + 1, 4 * i + 2] for i in range(12)],
        }
        for name, rows in cases.items():
            path = write(name, rows)
            ref = xyconv("text", path)
            status, _, slots = dump(program, path)
            ncol = len(rows[0])
            if ncol == 1:
                want = {1: [(i + 1.0, r[0]) for i, r in enumerate(ref)]}
            elif ncol <= 3:
                want = {1: [(r[0], r[1]) for r in ref]}
            else:
                want = {j: [(r[0], r[j]) for r in ref] for j in range(1, ncol)}
            ok = status == ["read"] and slots.keys() == want.keys() and all(
                len(slots[k]) == len(want[k]) and all(close(a[0], b[0]) and close(a[1], b[1])
                                                      for a, b in zip(slots[k], want[k])) for k in want)
            bad += not ok
            print(f"{name}: {'ok' if ok else 'DIFFERS'}")

        chi = os.path.join(d, "p.chi")
        with open(chi, "w") as f:
            f.write("a chi title\n2-Theta Angle (Degrees)\nIntensity\n       6\n")
            for i in range(6):
                f.write("%14.6e %14.6e\n" % (3 + 0.25 * i, 1000 - 7 * i))
        ref = xyconv("chiplot", chi)
        status, _, slots = dump(program, chi)
        ok = status == ["read"] and len(slots[1]) == len(ref) and all(
            close(a[0], b[0]) and close(a[1], b[1]) for a, b in zip(slots[1], ref))
        bad += not ok
        print(f"p.chi: {'ok' if ok else 'DIFFERS'}")

        # A repeated X: xylib keeps both lines, the plotter the first only.
        rep = write("rep.xy", [[10, 1], [10, 5], [11, 2]])
        ref = xyconv("text", rep)
        status, _, slots = dump(program, rep)
        ok = len(ref) == 3 and slots[1] == [(ref[0][0], ref[0][1]), (ref[2][0], ref[2][1])]
        bad += not ok
        print(f"rep.xy: {'ok' if ok else 'DIFFERS'}")

        # A first X above 180 is time of flight.
        tof = write("tof.xy", [[2000 + 10 * i, 5 + i] for i in range(5)])
        status, flag, slots = dump(program, tof)
        ok = status == ["read"] and flag == 1 and len(slots[1]) == len(xyconv("text", tof))
        bad += not ok
        print(f"tof.xy: {'ok' if ok else 'DIFFERS'}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
