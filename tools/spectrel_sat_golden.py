#!/usr/bin/env python3
"""Writes the golden search-input files of Spectrel's tests from the file
layouts alone (fixed columns written with Python's own formatting), so the
C++ writers are checked against an independent writer.

    spectrel_sat_golden.py OUT_DIR      writes the files
    spectrel_sat_golden.py --check DIR  fails when a committed file differs
"""
import math
import os
import sys

STAMP = "20-12-2026  at 04:05:06"


def f15_5(v):
    t = "%15.5f" % v
    return "*" * 15 if len(t) > 15 else t


def vectrix_3peaks(output="SHORT-OUTPUT", special=True):
    peaks = [(12.5, 1000.0, 50.25), (25.125, 250.5, 40.0), (33.0625, 12.0, 30.5)]
    base = 10.0
    lines = [
        "! Input file for Vectrix",
        "! created by Spectrel: " + STAMP,
        "! PRF data file : mno.prf",
        "TITLE MnO at 2 K",
        "SPGR  F m -3 m",
        "CELL  4.445 4.445 4.445 90 90 90",
        output,
    ] + (["K_COMMENSURATE"] if special else []) + [
        "CWTOL 2.4    0.3",
        "K_RANGE 0.0  0.5   0.0  0.5   0.0  0.5",
        "K_DIV   100  100  100",
        "! peak_position  peak_intensity  peak_background",
        "2THETA_LIST  %4d" % len(peaks),
    ]
    for p, i, b in peaks:
        lines.append(f15_5(p) + f15_5(i + base) + f15_5(b + base))
    return "\n".join(lines) + "\n"


def supercell(kvt, icond, idat):
    lam = 2.4
    two_theta = [20.0, 35.5, 41.25]
    if idat == 1:
        pos = two_theta
    else:
        pos = [2 * math.sin(math.radians(t / 2)) / lam for t in two_theta]
    out = ["MnO at 2 K",
           "! Nobser  TOL  Nsol  Idat(=1 2th,=2 1/d)  Ind(1=tri,2=mon,3=orth)   K_VT",
           " %4d %7.3f %3d%s%1d%s%1d%s%1d" % (3, 0.5, 5, " " * 7, idat, " " * 22, 2, " " * 21, kvt),
           "!    a          b         c         alpha       beta      gamma   Wavelength",
           " %9.5f" % 4.445 + "".join("  %9.5f" % v for v in (4.445, 4.445, 90, 90, 90)) + "  %8.5f" % lam,
           "! 2*theta (deg.)" if idat == 1 else "! 1/d (A-1)"]
    out += ["%9.5f" % x for x in pos]
    r_admis = 0.0
    if kvt == 0:
        out += ["!     IAmax   IBmax   ICmax",
                "     %3d     %3d     %3d" % (5, 5, 5),
                "!     NTRIALS  CSYSTEM",
                "     %4d     %4d" % (1, 6),
                "! delta_A  delta_B  delta_C  delta_ALFA  delta_BETA  delta_GAMMA",
                "".join("  %7.4f" % v for v in (0.05, 0, 0)) + "".join("     %7.4f" % v for v in (0, 0, 0))]
    else:
        # lattice 3, harmonic 2, axis 2, Kx = 0 and Kz = 0 ticked
        out += ["!     Lattice_Type   Harmonics",
                "          %2d          %2d" % (3, 2),
                "!  axe,x=y,z=0,y=z,x=0,x=z,y=0, Conditions",
                "  " + "".join("%2d" % v for v in (2, 0, 1, 0, 1, 0, 0, icond))]
        if icond:
            out += ["! Kx_min  Kx_max      Ky_min  Ky_max      Kz_min  Kz_max",
                    "%8.2f%8.2f    %8.2f%8.2f    %8.2f%8.2f" % (0, 0.5, 0, 1, 0.25, 1),
                    "!    ndiv_a  ndiv_b  ndiv_c",
                    "    %4d    %4d    %4d" % (50, 1, 1)]
        r_admis = 1.0
    out += ["! R_admis (max. value)", "  %6.3f" % r_admis]
    return "\n".join(out) + "\n"


FILES = {"vectrix_3peaks.sat": vectrix_3peaks,
         "vectrix_long.sat": lambda: vectrix_3peaks("LONG-OUTPUT", False),
         "vectrix_none.sat": lambda: vectrix_3peaks("NO-OUTPUT", True),
         "supercell_kvt0.sat": lambda: supercell(0, 0, 1),
         "supercell_kvt1.sat": lambda: supercell(1, 0, 2),
         "supercell_kvt1_ranges.sat": lambda: supercell(1, 1, 1)}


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
