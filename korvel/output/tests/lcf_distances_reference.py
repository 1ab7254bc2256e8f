#!/usr/bin/env python3
"""Checks the distance report of the LCF export against gemmi.

Runs the LcfDistancesReference test of the output test program, which
writes rutile and corundum (LCF, .dis, _dis.cif) into a scratch folder; then
every distance of the report around each atom must match those of the
images that gemmi's operators and cell give, to 1e-4 A, and the geometry CIF must
parse with gemmi and PyCifRW.
    lcf_distances_reference.py <korvel_output_tests>
Exits 77 (skipped) when a module is missing.
"""
import math
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import gemmi
    import CifFile
except ImportError:
    sys.exit(77)

CASES = {
    "rutile_1": ("P 42/m n m", (4.5937, 4.5937, 2.9587, 90, 90, 90), 3.0,
                 [("Ti", "Ti", (0, 0, 0)), ("O", "O", (0.30478, 0.30478, 0))]),
    "corundum_1": ("R -3 c", (4.7589, 4.7589, 12.991, 90, 90, 120), 3.2,
                   [("Al", "Al", (0, 0, 0.35216)), ("O", "O", (0.30624, 0, 0.25))]),
}

HEAD = re.compile(r"Distances less than\s+[0-9.]+\s+to atom:\s+(\S+)")
PAIR = re.compile(r"\(\s*(\S+)\s*\)-\(\s*(\S+)\s*\):\s*([0-9.]+)")


def report_distances(path):
    """Per centre atom the sorted distances listed under its heading."""
    out, centre = {}, None
    for line in open(path):
        m = HEAD.search(line)
        if m:
            centre = m.group(1)
            out[centre] = []
            continue
        if "Angles around atom" in line:
            centre = None
        m = PAIR.search(line)
        if centre and m and m.group(1) == centre:
            out[centre].append(float(m.group(3)))
    return {k: sorted(v) for k, v in out.items()}


def gemmi_distances(symbol, cell, dmax, atoms):
    """Per atom the distances to every distinct image within dmax: gemmi's
    operators of the group (centrings included) and its cell metric, over
    the neighbouring lattice translations."""
    uc = gemmi.UnitCell(*cell)
    ops = list(gemmi.find_spacegroup_by_name(symbol).operations())
    shifts = [(i, j, k) for i in range(-2, 3) for j in range(-2, 3) for k in range(-2, 3)]
    images = []
    for _, _, x in atoms:
        seen = []
        for op in ops:
            f = op.apply_to_xyz(list(x))
            f = [v - math.floor(v + 1e-6) for v in f]
            if any(sum(abs(a - b) for a, b in zip(f, g)) < 1e-4 for g in seen):
                continue
            seen.append(f)
        images.append(seen)
    out = {}
    for label, _, x in atoms:
        centre = uc.orthogonalize(gemmi.Fractional(*x))
        found = []
        for seen in images:
            for f in seen:
                for t in shifts:
                    p = uc.orthogonalize(gemmi.Fractional(f[0] + t[0], f[1] + t[1], f[2] + t[2]))
                    d = p.dist(centre)
                    if 0.1 < d <= dmax:
                        found.append(d)
        out[label] = sorted(found)
    return out


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, KORVEL_DIS_OUT=folder)
        rc = unattended.call([program, "--gtest_filter=LcfDistancesReference.*"], env=env)
        if rc != 0:
            return rc
        for root, (symbol, cell, dmax, atoms) in CASES.items():
            got = report_distances(os.path.join(folder, root + ".dis"))
            want = gemmi_distances(symbol, cell, dmax, atoms)
            for label in want:
                g, w = got.get(label, []), want[label]
                if not w or len(g) != len(w) or any(abs(a - b) > 1e-4 for a, b in zip(g, w)):
                    failures.append("%s %s: report %s, gemmi %s" % (root, label, g, w))
            cif = os.path.join(folder, root + "_dis.cif")
            block = gemmi.cif.read_file(cif).sole_block()
            bonds = [gemmi.cif.as_number(v) for v in block.find_loop("_geom_bond_distance")]
            if not bonds:
                failures.append("%s: no bonds in the geometry CIF" % root)
            cf = CifFile.ReadCif(cif)
            pb = cf[cf.keys()[0]]
            if len(pb["_geom_bond_distance"]) != len(bonds):
                failures.append("%s: PyCifRW and gemmi disagree" % root)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
