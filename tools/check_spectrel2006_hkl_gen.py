#!/usr/bin/env python3
"""The plotter's HKL generation against cctbx.

For four groups and cells, in four x-spaces, the program's unique
reflections inside the window must be, one for one, cctbx's symmetry-unique
reflections (Friedel pairs merged, systematic absences left out) with
sin(theta)/lambda s between the limits, with the same
multiplicities; and each position must be the x of its s:
2theta = 2 asin(lambda s), d = 1/(2 s), Q = 4 pi s, TOF = dtt1 d + dtt2 d^2,
to 1e-5 relative.

Usage: check_spectrel2006_hkl_gen.py HKL_GEN_DUMP_PROGRAM
Exit 77 when cctbx is missing (Debian python3-cctbx)."""
import math
import sys

import unattended

try:
    from cctbx import crystal, miller
    from cctbx.array_family import flex
except ImportError:
    print("cctbx is missing (python3-cctbx)")
    sys.exit(77)

PROGRAM = sys.argv[1]

# group (ours, cctbx), crystal system, cell
GROUPS = [
    ("P b m n", "Pbmn", "Orthorhombic", (5, 5, 5, 90, 90, 90)),
    ("F m -3 m", "Fm-3m", "Cubic", (5.4, 5.4, 5.4, 90, 90, 90)),
    ("P 63/m m c", "P63/mmc", "Hexagonal", (3.2, 3.2, 5.2, 90, 90, 120)),
    ("P 21/c", "P121/c1", "Monoclinic", (5.1, 6.2, 7.3, 90, 101.5, 90)),
]
# x-space, xmin, xmax, dtt1 or wavelength, dtt2
WINDOWS = [
    ("2theta", 10.0, 120.0, 1.5406, 0.0),
    ("d-space", 0.9, 4.0, 1.0, 0.0),
    ("q-space", 1.5, 6.0, 1.0, 0.0),
    ("TOF", 5000.0, 20000.0, 6000.0, -2.0),
]


def s_of_x(xs, x, lam, dtt2):
    if xs == "2theta":
        return math.sin(math.radians(x / 2)) / lam
    if xs == "d-space":
        return 1 / (2 * x)
    if xs == "q-space":
        return x / (4 * math.pi)
    r = math.sqrt(lam * lam + 4 * dtt2 * x)
    d = (r - lam) / (2 * dtt2)
    if d <= 0:
        d = -(r + lam) / (2 * dtt2)
    return 1 / (2 * d)


def x_of_s(xs, s, lam, dtt2):
    if xs == "2theta":
        return 2 * math.degrees(math.asin(lam * s))
    if xs == "d-space":
        return 1 / (2 * s)
    if xs == "q-space":
        return 4 * math.pi * s
    d = 1 / (2 * s)
    return lam * d + dtt2 * d * d


failures = 0
for ours, theirs, system, cell in GROUPS:
    sym = crystal.symmetry(unit_cell=cell, space_group_symbol=theirs)
    for xs, x1, x2, lam, dtt2 in WINDOWS:
        s1, s2 = sorted((s_of_x(xs, x1, lam, dtt2), s_of_x(xs, x2, lam, dtt2)))
        ref = miller.build_set(sym, anomalous_flag=False, d_min=1 / (2 * s2) * 0.999)
        ref = ref.select(~ref.sys_absent_flags().data())
        stol = flex.sqrt(ref.unit_cell().d_star_sq(ref.indices())) / 2
        keep = (stol >= s1) & (stol <= s2)
        ref = ref.select(keep)
        want = dict(zip(ref.indices(), ref.multiplicities().data()))
        out = unattended.run([PROGRAM, ours, system, *map(str, cell), xs, str(x1), str(x2), str(lam), str(dtt2)],
                             check=True, capture_output=True, text=True).stdout.split("\n")
        rows = [line.split() for line in out if line.strip()]
        if rows and rows[0][0] == "error":
            print(f"FAIL {ours} {xs}: {' '.join(rows[0])}")
            failures += 1
            continue
        hkl = flex.miller_index([(int(r[0]), int(r[1]), int(r[2])) for r in rows])
        mapped = miller.set(sym, hkl, anomalous_flag=False).map_to_asu().indices()
        got = {}
        bad = 0
        for r, h in zip(rows, mapped):
            got[h] = int(r[3])
            s = math.sqrt(sym.unit_cell().d_star_sq(h)) / 2
            x = float(r[4])
            if abs(x - x_of_s(xs, s, lam, dtt2)) > 1e-5 * max(1.0, abs(x)):
                print(f"FAIL {ours} {xs} {h}: x {x} against {x_of_s(xs, s, lam, dtt2)}")
                bad += 1
        # Reflections on a limit may fall either side in single precision.
        near = {h for h in set(want) ^ set(got)
                if min(abs(math.sqrt(sym.unit_cell().d_star_sq(h)) / 2 - v) for v in (s1, s2)) < 1e-5}
        missing = set(want) - set(got) - near
        extra = set(got) - set(want) - near
        mult = [h for h in set(want) & set(got) if want[h] != got[h]]
        if missing or extra or mult or len(got) != len(rows):
            print(f"FAIL {ours} {xs}: missing {sorted(missing)[:5]} extra {sorted(extra)[:5]} "
                  f"multiplicities {[(h, want[h], got[h]) for h in mult][:5]} duplicates {len(rows) - len(got)}")
            bad += 1
        print(f"{ours:12s} {xs:8s} {len(rows):4d} reflections (cctbx {len(want)})")
        failures += bad
sys.exit(1 if failures else 0)
