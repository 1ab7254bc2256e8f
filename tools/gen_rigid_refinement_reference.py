#!/usr/bin/env python3
"""F^2 from cctbx of a planar six-atom ring in P 1 21/c 1, the data of the
rigid-body refinement test (korvel/exports).

The ring: six C atoms 1.39 A from its centre in the body-frame xy plane at
azimuths 0, 60, ..., 300 degrees, turned by E = Rz(phi) Ry(theta) Rz(chi)
and placed at the fractional centre: x = centre + O^-1 E u. cctbx is given
the International Tables gaussian of C as a custom table, no anomalous
terms, Uiso = B / (8 pi^2). Every reflection with sin(theta)/lambda <= 0.6
gets F^2 = |F|^2 (direct sum) and sigma = 2 % of it, at least 1; no noise.

Output: korvel/exports/tests/data/rigid_refinement.txt (the structure-factor
reference format with "ring centre phi theta chi" and "obs h k l F2 sigma").
With --check the file is rebuilt in memory and compared with the committed one.
"""
import math
import os
import sys

try:
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import xray_scattering
except ImportError:
    print("python3-cctbx is not installed", file=sys.stderr)
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "..", "korvel", "exports", "tests", "data", "rigid_refinement.txt")
STOL_MAX = 0.6
CELL = (7.1230, 9.3480, 10.4770, 90.0, 105.20, 90.0)
CENTRE = (0.2310, 0.3140, 0.1720)
PHI, THETA, CHI = 40.0, 65.0, 25.0   # degrees
R, BISO = 1.39, 0.6


def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def rz(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return [[c, -s, 0], [s, c, 0], [0, 0, 1]]


def ry(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return [[c, 0, s], [0, 1, 0], [-s, 0, c]]


def main():
    cs = crystal.symmetry(unit_cell=CELL, space_group_symbol="P 1 21/c 1")
    frac = cs.unit_cell().fractionalization_matrix()   # row-major 3 x 3
    F = [list(frac[0:3]), list(frac[3:6]), list(frac[6:9])]
    E = mat_mul(mat_mul(rz(PHI), ry(THETA)), rz(CHI))
    lines = ["# made by tools/gen_rigid_refinement_reference.py (python3-cctbx); obs h k l F2 sigma",
             "structure ring xray", "group P 1 21/c 1", "cell " + " ".join("%.6f" % v for v in CELL),
             "ring %.6f %.6f %.6f %.4f %.4f %.4f %.4f %.4f" % (CENTRE + (PHI, THETA, CHI, R, BISO))]
    g = xray_scattering.it1992("C").fetch()
    coeff = []
    for a, b in zip(g.array_of_a(), g.array_of_b()):
        coeff += [a, b]
    coeff.append(g.c())
    lines.append("species C " + " ".join("%.8g" % v for v in coeff + [0.0, 0.0]))
    registry = {"C": xray_scattering.gaussian(coeff[0:8:2], coeff[1:8:2], coeff[8])}
    sc = flex.xray_scatterer()
    for j in range(6):
        a = math.radians(60.0 * j)
        u = (R * math.cos(a), R * math.sin(a), 0.0)
        c = [sum(E[i][k] * u[k] for k in range(3)) for i in range(3)]
        x = [CENTRE[i] + sum(F[i][k] * c[k] for k in range(3)) for i in range(3)]
        sc.append(xray.scatterer(label="C%d" % (j + 1), site=tuple(x), u=BISO / (8 * math.pi ** 2), occupancy=1.0,
                                 scattering_type="C"))
        lines.append("atom C%d C %.6f %.6f %.6f %.6f 1" % (j + 1, x[0], x[1], x[2], BISO))
    xs = xray.structure(special_position_settings=cs.special_position_settings(min_distance_sym_equiv=0.0),
                        scatterers=sc)
    xs.scattering_type_registry(custom_dict=registry)
    ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2 * STOL_MAX))
    f2 = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().intensities().data()
    for h, i in zip(ms.indices(), f2):
        lines.append("obs %d %d %d %.8e %.8e" % (h[0], h[1], h[2], i, max(0.02 * i, 1.0)))
    lines.append("end")
    return write_or_check(TARGET, "\n".join(lines) + "\n", "cctbx's intensities")


if __name__ == "__main__":
    sys.exit(main())
