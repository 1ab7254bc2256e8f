#!/usr/bin/python3
"""The starting F^2 of a profile-matching phase that lists its atoms against
cctbx.

The console test program runs kv2k on MnF2 (P 42/m n m) as a profile-matching
phase (Jbt 2) with its two atoms and a scale of 2.5, on a constant-wavelength
and on a time-of-flight pattern (test
StructureRoutes.ProfileMatchingPhaseStartsFromTheF2OfItsAtoms), and writes
each generated reflection's F^2 as the set-up left it. cctbx computes |F|^2 of
the same atoms by direct summation with the suite's neutron lengths; the
start must be |F|^2 itself, whatever the phase's scale (the cycles multiply
by it).

    matching_start_cctbx_check.py <korvel_console_tests>
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "structure_factors", "tests"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
sys.path.insert(0, HERE)
from reference_table import table_rows  # noqa: E402

try:
    from routes_reference_check import nuclear_f2
except SystemExit:
    print("python3-cctbx is not installed")
    sys.exit(77)

# The atoms of korvel/console/tests/data/routes/matching.txt.
CELL = (4.873, 4.873, 3.310, 90, 90, 90)
ATOMS = [("Mn", "Mn", (0.0, 0.0, 0.0), 0.60), ("F", "F", (0.305, 0.305, 0.0), 0.75)]


def main(program):
    rows = table_rows(program, "StructureRoutes.ProfileMatchingPhaseStartsFromTheF2OfItsAtoms",
                      "KORVEL_MATCHING_TABLE")
    if rows is None:
        return 1
    f2 = nuclear_f2(CELL, "P 42/m n m", ATOMS, [(int(r[1]), int(r[2]), int(r[3])) for r in rows])
    top = max(f2)
    bad = 0
    for r, ref in zip(rows, f2):
        ours = float(r[4])
        if abs(ours - ref) > 1e-4 * max(ref, 1e-3 * top):
            print("data kind %s, %s %s %s: start %s at scale %s, cctbx |F|^2 %s" % (r[0], r[1], r[2], r[3], r[4],
                                                                                     r[5], ref))
            bad += 1
    print("%d starting F^2 compared, %d differ" % (len(rows), bad))
    return 1 if bad or not rows else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
