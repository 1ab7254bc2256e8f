#!/usr/bin/python3
"""Writes lib/math/tests/polyhedron_volume_reference.inc: coordination
polyhedra from the tetrahedron to the cuboctahedron, of circumradius 2,
turned and moved to a place in a cell, exact and with every vertex moved
by up to 1e-6 to 0.05 (uniformly in each coordinate), with the volumes of
their convex hulls by scipy.spatial.ConvexHull (Qhull), for the
polyhedron-volume tests.

The vertices are rounded to single precision (what the routine under test
takes) before the hull is taken. The moves come from a fixed linear
congruential generator and the turn is a rational rotation, so the file is
the same on every machine.

  gen_polyhedron_volume_reference.py           write the file
  gen_polyhedron_volume_reference.py --check   compare (exit 1 when it differs,
                                               77 without numpy or scipy)
"""
import math
import os
import sys

try:
    import numpy as np
    from scipy.spatial import ConvexHull
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "lib", "math", "tests", "polyhedron_volume_reference.inc")

S2, S3, S5 = math.sqrt(2.0), math.sqrt(3.0), math.sqrt(5.0)
C72, S72 = (S5 - 1.0) / 4.0, math.sqrt(10.0 + 2.0 * S5) / 4.0  # cos and sin of 72 degrees
C144, S144 = -(S5 + 1.0) / 4.0, math.sqrt(10.0 - 2.0 * S5) / 4.0
PENTAGON = [(1.0, 0.0), (C72, S72), (C144, S144), (C144, -S144), (C72, -S72)]
TRIANGLE = [(1.0, 0.0), (-0.5, S3 / 2), (-0.5, -S3 / 2)]
HEXAGON = [(1.0, 0.0), (0.5, S3 / 2), (-0.5, S3 / 2), (-1.0, 0.0), (-0.5, -S3 / 2), (0.5, -S3 / 2)]
SQUARE = [(1.0, 0.0), (0.0, 1.0), (-1.0, 0.0), (0.0, -1.0)]
SQUARE_45 = [(S2 / 2, S2 / 2), (-S2 / 2, S2 / 2), (-S2 / 2, -S2 / 2), (S2 / 2, -S2 / 2)]
PHI = (1.0 + S5) / 2.0


def ring(polygon, rho, z):
    return [(rho * x, rho * y, z) for x, y in polygon]


def shapes():
    """Vertices of unit circumradius (up to the prisms' choice of height)."""
    t = 1.0 / S3
    ico = []
    for a in (-1.0, 1.0):
        for b in (-PHI, PHI):
            ico += [(0.0, a, b), (a, b, 0.0), (b, 0.0, a)]
    ico_r = math.sqrt(1.0 + PHI * PHI)
    return [
        ("tetrahedron", [(t, t, t), (t, -t, -t), (-t, t, -t), (-t, -t, t)]),
        ("trigonal bipyramid", [(0.0, 0.0, 1.0), (0.0, 0.0, -1.0)] + ring(TRIANGLE, 1.0, 0.0)),
        ("square pyramid", [(0.0, 0.0, 1.0)] + ring(SQUARE, 0.96, -0.28)),
        ("octahedron", [(1.0, 0, 0), (-1.0, 0, 0), (0, 1.0, 0), (0, -1.0, 0), (0, 0, 1.0), (0, 0, -1.0)]),
        ("trigonal prism", ring(TRIANGLE, 0.8, 0.6) + ring(TRIANGLE, 0.8, -0.6)),
        ("pentagonal bipyramid", [(0.0, 0.0, 1.0), (0.0, 0.0, -1.0)] + ring(PENTAGON, 1.0, 0.0)),
        ("cube", [(x * t, y * t, z * t) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]),
        ("square antiprism", ring(SQUARE, 0.8, 0.6) + ring(SQUARE_45, 0.8, -0.6)),
        ("tricapped trigonal prism", ring(TRIANGLE, 0.8, 0.6) + ring(TRIANGLE, 0.8, -0.6)
         + ring([(-x, -y) for x, y in TRIANGLE], 1.0, 0.0)),
        ("icosahedron", [(x / ico_r, y / ico_r, z / ico_r) for x, y, z in ico]),
        ("hexagonal prism", ring(HEXAGON, 0.8, 0.6) + ring(HEXAGON, 0.8, -0.6)),
        ("cuboctahedron", [(a / S2, b / S2, 0.0) for a in (-1, 1) for b in (-1, 1)]
         + [(a / S2, 0.0, b / S2) for a in (-1, 1) for b in (-1, 1)]
         + [(0.0, a / S2, b / S2) for a in (-1, 1) for b in (-1, 1)]),
    ]


def rotation(a, b, c, d):
    """The rotation of the quaternion (a, b, c, d), integers: rational entries."""
    n = a * a + b * b + c * c + d * d
    return np.array([
        [a * a + b * b - c * c - d * d, 2 * (b * c - a * d), 2 * (b * d + a * c)],
        [2 * (b * c + a * d), a * a - b * b + c * c - d * d, 2 * (c * d - a * b)],
        [2 * (b * d - a * c), 2 * (c * d + a * b), a * a - b * b - c * c + d * d],
    ], dtype=float) / n


class Lcg:
    """Knuth's MMIX generator: the same numbers everywhere."""

    def __init__(self, seed):
        self.x = seed

    def uniform(self):
        self.x = (6364136223846793005 * self.x + 1442695040888963407) % (1 << 64)
        return (self.x >> 11) / float(1 << 53) * 2.0 - 1.0


MOVES = [0.0, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 0.05]
RADIUS = 2.0
PLACE = np.array([5.375, -2.125, 8.625])


def cases():
    gen = Lcg(180)
    turn = rotation(3, 1, -2, 1)
    out = []
    for name, unit in shapes():
        base = np.array(unit) * RADIUS
        for move in MOVES:
            moved = base + np.array([[gen.uniform() * move for _ in range(3)] for _ in base])
            v = (moved @ turn.T + PLACE).astype(np.float32)
            volume = ConvexHull(v.astype(float)).volume
            out.append((name, move, v, volume))
    return out


def f32(x):
    """A float literal of C++ that reads back as the same single."""
    t = "%.9g" % float(x)
    return t + (".0f" if "." not in t and "e" not in t else "f")


def text():
    rows, vertices = [], []
    for name, move, v, volume in cases():
        rows.append('    {"%s", %s, %d, %d, {%s}, %.10g},' % (
            name, f32(move), len(v), len(vertices), ", ".join(f32(c) for c in PLACE), volume))
        vertices += [v_i for v_i in v]
    lines = ["// Generated by tools/gen_polyhedron_volume_reference.py; do not edit.",
             "// Polyhedra of circumradius 2 around `centre`, their vertices moved by up to `move`",
             "// in each coordinate, and the volume of their convex hull by scipy's ConvexHull.",
             "struct Polyhedron_Reference {",
             "    const char* name;",
             "    float move;",
             "    int n, first;  // vertices[first .. first + n)",
             "    float centre[3];",
             "    double volume;",
             "};",
             "constexpr Polyhedron_Reference polyhedron_references[%d] = {" % len(rows)]
    lines += rows
    lines += ["};", "constexpr float polyhedron_vertices[%d][3] = {" % len(vertices)]
    lines += ["    {%s}," % ", ".join(f32(c) for c in v) for v in vertices]
    lines += ["};"]
    return "\n".join(lines) + "\n"


def main():
    return write_or_check(OUT, text(), "scipy's convex hulls")


if __name__ == "__main__":
    sys.exit(main())
