#!/usr/bin/env python3
"""Writes the golden search-input files of Spectrel's tests from the file
layouts alone (fixed columns written with Python's own formatting), so the
C++ writers are checked against an independent writer.

    spectrel_sat_golden.py OUT_DIR      writes the files
    spectrel_sat_golden.py --check DIR  fails when a committed file differs
"""
import os
import sys

STAMP = "20-12-2026  at 04:05:06"


def f15_5(v):
    t = "%15.5f" % v
    return "*" * 15 if len(t) > 15 else t


def vectrix_3peaks():
    peaks = [(12.5, 1000.0, 50.25), (25.125, 250.5, 40.0), (33.0625, 12.0, 30.5)]
    base = 10.0
    lines = [
        "! Input file for Vectrix",
        "! created by Spectrel: " + STAMP,
        "! PRF data file : mno.prf",
        "TITLE MnO at 2 K",
        "SPGR  F m -3 m",
        "CELL  4.445 4.445 4.445 90 90 90",
        "SHORT-OUTPUT",
        "K_COMMENSURATE",
        "CWTOL 2.4    0.3",
        "K_RANGE 0.0  0.5   0.0  0.5   0.0  0.5",
        "K_DIV   100  100  100",
        "! peak_position  peak_intensity  peak_background",
        "2THETA_LIST  %4d" % len(peaks),
    ]
    for p, i, b in peaks:
        lines.append(f15_5(p) + f15_5(i + base) + f15_5(b + base))
    return "\n".join(lines) + "\n"


FILES = {"vectrix_3peaks.sat": vectrix_3peaks}


def main(argv):
    check = argv[1:2] == ["--check"]
    folder = argv[2] if check else argv[1]
    bad = 0
    for name, make in FILES.items():
        path = os.path.join(folder, name)
        text = make()
        if check:
            with open(path, encoding="utf-8", newline="") as f:
                if f.read() != text:
                    print("differs: " + path)
                    bad = 1
        else:
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text)
    return bad


if __name__ == "__main__":
    sys.exit(main(sys.argv))
