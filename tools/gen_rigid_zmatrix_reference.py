#!/usr/bin/env python3
"""Z-matrix and body-frame references of the rigid-body molecule tests
(korvel/exports), built with numpy.

chain: a 12-atom chain, atom i (1-based) at distance 1.2 + 0.05 (i - 1) from
atom i - 1, bond angle 100 + 3 (i - 1) degrees at atom i - 1 with atom i - 2,
torsion -170 + 29 (i - 1) about the bond (i - 1)-(i - 2) from atom i - 3.
Placed by the natural extension reference frame (NeRF): atom 1 at the
origin, atom 2 on +x, atom 3 in the xy plane (y > 0) on the far side of
atom 2; each later atom from its three references, the torsion of the
record being the negative of the IUPAC dihedral i, i-1, i-2, i-3.

frac: a body-frame point u of a molecule in the triclinic cell
6.3 7.7 8.9 81 97 112 turned by E = Rz(phi) Ry(theta) Rz(chi) (radians
0.7, 1.1, -0.4) and placed at the fractional centre: x = centre + O^-1 E u,
O the orthogonalisation with x along a and y in the ab plane.

Output: korvel/exports/tests/data/rigid_zmatrix.txt; with --check the file
is rebuilt in memory and compared with the committed one.
"""
import math
import os
import sys

try:
    import numpy as np
except ImportError:
    print("python3-numpy is not installed", file=sys.stderr)
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "..", "korvel", "exports", "tests", "data", "rigid_zmatrix.txt")
N = 12
CELL = (6.3, 7.7, 8.9, 81.0, 97.0, 112.0)
PHI, THETA, CHI = 0.7, 1.1, -0.4
CENTRE = (0.2, 0.3, 0.4)
BODY = (0.4, -1.2, 0.9)


def nerf(a, b, c, r, angle, dihedral):
    """D with |CD| = r, angle BCD and dihedral ABCD (degrees)."""
    bc = (c - b) / np.linalg.norm(c - b)
    n = np.cross(b - a, bc)
    n /= np.linalg.norm(n)
    m = np.column_stack([bc, np.cross(n, bc), n])
    t, p = math.radians(angle), math.radians(dihedral)
    d2 = np.array([-r * math.cos(t), r * math.sin(t) * math.cos(p), r * math.sin(t) * math.sin(p)])
    return c + m @ d2


def chain():
    z = [(1.2 + 0.05 * i, 100.0 + 3.0 * i, -170.0 + 29.0 * i) for i in range(N)]
    x = [np.zeros(3), np.array([z[1][0], 0.0, 0.0])]
    r2, (r3, a3, _) = z[1][0], z[2]
    x.append(np.array([r2 - r3 * math.cos(math.radians(a3)), r3 * math.sin(math.radians(a3)), 0.0]))
    for i in range(3, N):
        r, a, t = z[i]
        x.append(nerf(x[i - 3], x[i - 2], x[i - 1], r, a, -t))
    return x


def frac_point():
    a, b, c = CELL[:3]
    al, be, ga = (math.radians(v) for v in CELL[3:])
    v = a * b * c * math.sqrt(1 - math.cos(al) ** 2 - math.cos(be) ** 2 - math.cos(ga) ** 2 +
                              2 * math.cos(al) * math.cos(be) * math.cos(ga))
    o = np.array([[a, b * math.cos(ga), c * math.cos(be)],
                  [0, b * math.sin(ga), c * (math.cos(al) - math.cos(be) * math.cos(ga)) / math.sin(ga)],
                  [0, 0, v / (a * b * math.sin(ga))]])

    def rz(t):
        return np.array([[math.cos(t), -math.sin(t), 0], [math.sin(t), math.cos(t), 0], [0, 0, 1]])

    def ry(t):
        return np.array([[math.cos(t), 0, math.sin(t)], [0, 1, 0], [-math.sin(t), 0, math.cos(t)]])

    e = rz(PHI) @ ry(THETA) @ rz(CHI)
    return np.array(CENTRE) + np.linalg.solve(o, e @ np.array(BODY))


def main():
    lines = ["# made by tools/gen_rigid_zmatrix_reference.py (python3-numpy)"]
    for i, p in enumerate(chain()):
        lines.append("chain %d %.6f %.6f %.6f" % (i + 1, p[0], p[1], p[2]))
    f = frac_point()
    lines.append("frac %.7f %.7f %.7f" % (f[0], f[1], f[2]))
    return write_or_check(TARGET, "\n".join(lines) + "\n", "numpy's Z-matrix and body-frame positions")


if __name__ == "__main__":
    sys.exit(main())
