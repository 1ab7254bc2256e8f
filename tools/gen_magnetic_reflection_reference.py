#!/usr/bin/python3
"""Writes lib/crystal/tests/data/magnetic_reflection_reference.txt: for the
230 space groups, the sets of equivalent reflections that a magnetic
reflection generator must give for the type-I group made from the group's
operators (no time reversal) and for the grey group (each operator also with
time reversal), counted by brute force.

Sources: the operators of python3-cctbx (sgtbx, reference settings: the
setting of the group number) and numpy. For every h in the sphere sin(theta)/lambda <= smax of a
cell compatible with the group:
  * lattice-absent: h . t not integral for some centring vector t;
  * nuclear-absent: the sum of exp(2 pi i h.t) over the operators with
    h R = h vanishes;
  * magnetic-absent (type I): the matrix sum of exp(2 pi i h.t) det(R) R over
    those operators vanishes (the moment of an axial vector); grey groups
    have no magnetic Bragg scattering at all.
Sets of equivalents are the orbits of {h, -h} under the rotations. A line
gives the number of sets and of reflections (the sum of multiplicities)
that are not absent for both kinds, lattice-absent ones excluded.

  gen_magnetic_reflection_reference.py           write the file
  gen_magnetic_reflection_reference.py --check   compare (exit 1 when it
                                                 differs, 77 without cctbx)
"""
import math
import os
import sys

try:
    import numpy as np
    from cctbx import sgtbx
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "lib", "crystal", "tests", "data", "magnetic_reflection_reference.txt")

# Cells per crystal system, lengths and angles as the C++ test reads them.
CELLS = {
    "Triclinic": (5.1, 5.9, 6.7, 81.0, 77.0, 69.0),
    "Monoclinic": (5.1, 5.9, 6.7, 90.0, 103.0, 90.0),
    "Orthorhombic": (5.1, 5.9, 6.7, 90.0, 90.0, 90.0),
    "Tetragonal": (5.3, 5.3, 6.7, 90.0, 90.0, 90.0),
    "Trigonal": (5.3, 5.3, 6.7, 90.0, 90.0, 120.0),
    "Hexagonal": (5.3, 5.3, 6.7, 90.0, 90.0, 120.0),
    "Cubic": (6.1, 6.1, 6.1, 90.0, 90.0, 90.0),
}


def reciprocal_metric(a, b, c, al, be, ga):
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    g = np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])
    return np.linalg.inv(g)


def count(group, cell, smax, grey):
    ops = [(np.array(op.r().as_double()).reshape(3, 3), np.array(op.t().as_double())) for op in group.all_ops()]
    ltr = [t for r, t in ops if (r == np.eye(3)).all()]
    rots = []
    for r, _ in ops:
        if not any((r == q).all() for q in rots):
            rots.append(r)
    gr = reciprocal_metric(*cell)
    lim = [int(math.floor(2.0 * smax * x + 1.0 + 0.5)) for x in cell[:3]]
    grid = np.mgrid[-lim[0]:lim[0] + 1, -lim[1]:lim[1] + 1, -lim[2]:lim[2] + 1].reshape(3, -1).T.astype(float)
    s = 0.5 * np.sqrt(np.einsum("ni,ij,nj->n", grid, gr, grid))
    hkl = grid[(s <= smax) & grid.any(axis=1)]
    for t in ltr:
        ht = hkl @ t
        hkl = hkl[np.abs(ht - np.round(ht)) < 1e-6]
    phase_sum = np.zeros(len(hkl), dtype=complex)
    moment_sum = np.zeros((len(hkl), 3, 3), dtype=complex)
    for r, t in ops:
        fixed = np.all(np.abs(hkl @ r - hkl) < 1e-9, axis=1)
        e = np.where(fixed, np.exp(2j * math.pi * (hkl @ t)), 0.0)
        phase_sum += e
        moment_sum += e[:, None, None] * (np.linalg.det(r) * r)[None, :, :]
    nuclear_absent = np.abs(phase_sum) < 1e-6
    magnetic_absent = np.full(len(hkl), True) if grey else np.abs(moment_sum).max(axis=(1, 2)) < 1e-6
    kept = hkl[~(nuclear_absent & magnetic_absent)].astype(int)
    orbits = set()
    for v in kept:
        orbit = set()
        for r in rots:
            w = tuple(int(round(x)) for x in v @ r)
            orbit.add(w)
            orbit.add(tuple(-x for x in w))
        orbits.add(min(orbit))
    return len(orbits), len(kept)


def clean_limit(cell, smax):
    """smax nudged down until no h lies within 1e-4 of the sphere's surface."""
    gr = reciprocal_metric(*cell)
    lim = [int(2.0 * smax * x + 2) for x in cell[:3]]
    grid = np.mgrid[-lim[0]:lim[0] + 1, -lim[1]:lim[1] + 1, -lim[2]:lim[2] + 1].reshape(3, -1).T.astype(float)
    s = 0.5 * np.sqrt(np.einsum("ni,ij,nj->n", grid, gr, grid))
    while (np.abs(s - smax) < 1e-4).any():
        smax -= 0.0007
    return smax


def lines():
    out = ["# number|hall (reference setting)|a b c alpha beta gamma|smax|sets type I|reflections type I|sets grey|reflections grey"]
    for number in range(1, 231):
        info = sgtbx.space_group_info(number)
        group = info.group()
        system = group.crystal_system()
        cell = CELLS[system]
        smax = clean_limit(cell, 0.45)
        n1, s1 = count(group, cell, smax, False)
        n2, s2 = count(group, cell, smax, True)
        out.append("%d|%s|%s|%.4f|%d|%d|%d|%d" % (number, info.type().hall_symbol().strip(), " ".join("%g" % x for x in cell),
                                               smax, n1, s1, n2, s2))
    return "\n".join(out) + "\n"


def main():
    return write_or_check(OUT, lines(), "the brute-force count")


if __name__ == "__main__":
    sys.exit(main())
