#!/usr/bin/env python3
"""The little-group calculation against gemmi's space-group operators:
  - the number of coset representatives is the point-group order, for all
    230 groups;
  - the order of G_k is the number of point operations R with k R - k in the
    reciprocal lattice of the centred cell, counted with numpy, for random
    rational k, in the 230 reference settings and every other setting of
    gemmi's table;
  - at k = 0 the number of irreps is the number of conjugacy classes of the
    point group, found with numpy.
    gemmi_reference.py <irvenna_probe>
Exits 77 (skipped) when gemmi or numpy is missing.
"""
import os
import sys
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    import gemmi
except ImportError:
    sys.exit(77)


def point_operations(sg):
    """The distinct rotations of the group and its centring vectors."""
    ops = sg.operations()
    rots = {}
    for op in ops:
        r = np.array(op.rot, dtype=int) // gemmi.Op.DEN
        rots[r.tobytes()] = r
    cens = [np.array(c, dtype=float) / gemmi.Op.DEN for c in ops.cen_ops]
    return list(rots.values()), cens


def order_of_gk(rots, cens, k):
    n = 0
    for r in rots:
        d = k @ r - k  # k as a row vector
        if np.all(np.abs(d - np.round(d)) < 1e-9):
            h = np.round(d)
            if all(abs(h @ c - round(h @ c)) < 1e-9 for c in cens):
                n += 1
    return n


def conjugacy_classes(rots):
    keys = [r.tobytes() for r in rots]
    seen, classes = set(), 0
    for r in rots:
        if r.tobytes() in seen:
            continue
        classes += 1
        for s in rots:
            c = s @ r @ np.round(np.linalg.inv(s)).astype(int)
            seen.add(c.tobytes())
        assert all(x in keys for x in seen)
    return classes


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    rng = np.random.default_rng(70)
    fractions = [Fraction(0), Fraction(1, 2), Fraction(1, 3), Fraction(2, 3), Fraction(1, 4), Fraction(3, 4),
                 Fraction(1, 6), Fraction(1, 8), Fraction(3, 7), Fraction(1)]
    cases = []  # (symbol, k, what to compare)
    for number in range(1, 231):
        sg = gemmi.find_spacegroup_by_number(number)
        rots, cens = point_operations(sg)
        symbol = sg.xhm()
        cases.append((symbol, [Fraction(0)] * 3, {"n_c": len(rots), "n_k": len(rots),
                                                   "irreps": conjugacy_classes(rots)}))
        for _ in range(3):
            # Coinciding and opposite components make special lines and planes.
            a, b = (fractions[i] for i in rng.integers(0, len(fractions), 2))
            shape = rng.integers(0, 5)
            k = [[a, b, Fraction(0)], [a, a, b], [a, -a, b], [a, a, a], [b, a, Fraction(1, 2)]][shape]
            kf = np.array([float(x) for x in k])
            cases.append((symbol, k, {"n_c": len(rots), "n_k": order_of_gk(rots, cens, kf)}))

    # Every other setting of gemmi's table, by its Hall symbol (the names of
    # non-standard settings differ between tables), with one random rational
    # k: the order of G_k depends on the setting. A Hall symbol the symmetry
    # library does not read is listed, not counted as a failure.
    first = {gemmi.find_spacegroup_by_number(n).xhm() for n in range(1, 231)}
    for sg in gemmi.spacegroup_table():
        if sg.xhm() in first:
            continue
        rots, cens = point_operations(sg)
        a, b = (fractions[i] for i in rng.integers(0, len(fractions), 2))
        k = [a, b, Fraction(1, 2)] if rng.integers(0, 2) else [a, a, b]
        cases.append((sg.hall, k, {"n_c": len(rots), "n_k": order_of_gk(rots, cens, np.array([float(x) for x in k])),
                                    "unknown_ok": True}))

    lines = "".join("%s|%s\n" % (s, " ".join("%.9f" % float(x) for x in k)) for s, k, _ in cases)
    out = unattended.run([sys.argv[1]], input=lines, capture_output=True, text=True, check=True).stdout.splitlines()
    if len(out) != len(cases):
        print("probe gave %d lines for %d cases" % (len(out), len(cases)))
        return 1
    failures = unknown = 0
    for (symbol, k, want), got in zip(cases, out):
        if got.startswith("ERROR") and want.get("unknown_ok") and "was not built" in got:
            print("setting not known to the library: %s" % symbol)
            unknown += 1
            continue
        if got.startswith("ERROR"):
            print("%s k=%s: %s" % (symbol, [str(x) for x in k], got))
            failures += 1
            continue
        n_c, n_k, n_irr = (int(x) for x in got.split())
        have = {"n_c": n_c, "n_k": n_k, "irreps": n_irr}
        for key, value in want.items():
            if key in have and have[key] != value:
                print("%s k=%s: %s %d, reference %d" % (symbol, [str(x) for x in k], key, have[key], value))
                failures += 1
    print("%d cases, %d settings unknown, %d failures" % (len(cases), unknown, failures))
    return 1 if failures or unknown > 20 else 0


if __name__ == "__main__":
    sys.exit(main())
