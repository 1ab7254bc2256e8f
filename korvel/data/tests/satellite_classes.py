#!/usr/bin/env python3
"""Brute-force satellite classes for the single-crystal lists: for a
centrosymmetric and an acentric group (operators from cctbx) with a
propagation vector, every vector G, G + q, G - q (G an allowed node) within
the sin(theta)/lambda range, reduced to one key per class under the group's
rotations and -1 (numpy). Runs the Drange.SatelliteClasses tests of the data
test program on them:
    satellite_classes.py <korvel_data_tests>
Exits 77 (skipped) when numpy or cctbx is missing.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cycle", "tests"))
from case_file import put, run_on_cases  # noqa: E402

try:
    import numpy as np
    from cctbx import sgtbx, uctbx
except ImportError:
    sys.exit(77)

LAMBDA = 1.0
THMIN, THMAX = 5.0, 60.0
CASES = [("I 4/m m m", (4.2, 4.2, 6.1, 90, 90, 90), (0.0, 0.0, 0.5)),
         ("P 4 21 2", (4.6, 4.6, 5.3, 90, 90, 90), (0.0, 0.0, 0.5))]


def key(v, rots):
    """The largest of the quadrupled, rounded vectors v.R and -v.R."""
    m = np.rint(4.0 * np.einsum("j,rjk->rk", v, rots)).astype(int)
    m = np.concatenate([m, -m])
    return tuple(max(map(tuple, m)))


def classes(symbol, cell_par, q):
    info = sgtbx.space_group_info(symbol)
    group = info.group()
    rots = np.array([np.array(op.r().as_double()).reshape(3, 3) for op in group.smx()])
    cell = uctbx.unit_cell(cell_par)
    smin = max(np.sin(np.radians(THMIN / 2)) / LAMBDA, 0.001)
    smax = np.sin(np.radians(THMAX / 2)) / LAMBDA
    g = np.array(cell.reciprocal_metrical_matrix())  # a*^2 b*^2 c*^2 a*b* a*c* b*c*
    G = np.array([[g[0], g[3], g[4]], [g[3], g[1], g[5]], [g[4], g[5], g[2]]])
    hmax = [int(np.ceil(2 * smax * cell_par[i])) + 1 for i in range(3)]
    keys = set()
    q = np.array(q)
    for h in range(-hmax[0], hmax[0] + 1):
        for k in range(-hmax[1], hmax[1] + 1):
            for l in range(-hmax[2], hmax[2] + 1):
                node = np.array([h, k, l], float)
                if (h, k, l) != (0, 0, 0) and group.is_sys_absent((h, k, l)):
                    continue
                for v in ([node] if (h, k, l) != (0, 0, 0) else []) + [node + q, node - q]:
                    s = 0.5 * np.sqrt(v @ G @ v)
                    if smin <= s <= smax:
                        keys.add(key(v, rots))
    return info.type().hall_symbol(), rots, sorted(keys)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2

    def write_cases(folder):
        for i, (symbol, cell, q) in enumerate(CASES):
            hall, rots, keys = classes(symbol, cell, q)
            with open(os.path.join(folder, "satellites_%d.txt" % i), "w") as out:
                out.write("hall " + hall.strip() + "\n")
                put(out, "cell", cell)
                put(out, "q", q)
                put(out, "range", [LAMBDA, THMIN, THMAX])
                put(out, "rotations", rots)
                put(out, "keys", np.array(keys))

    return run_on_cases(sys.argv[1], "KORVEL_SATELLITE_CASES", "Drange.SatelliteClasses*", write_cases)


if __name__ == "__main__":
    sys.exit(main())
