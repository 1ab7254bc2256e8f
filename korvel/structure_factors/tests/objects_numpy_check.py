#!/usr/bin/python3
"""Object form factors against numpy and scipy.

The structure-factor test program writes boxes and a hollow cylinder at a
table of scattering vectors, along, across and oblique to their axes (test
FormfObjects.ReferenceTable). A box of half edges a, b, c must be
8abc sinc(x1) sinc(x2) sinc(x3) (numpy's sinc); the hollow cylinder of radii
Rint, Rext and height parameter H the half of the volume integral over
|z| <= H, Rint <= r <= Rext of cos(q_axial z) J0(q_across r), by
scipy.integrate's quadrature.

    objects_numpy_check.py <korvel_structure_factors_tests>
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_table import table_rows  # noqa: E402

try:
    import numpy as np
    from scipy import integrate, special
except ImportError:
    print("python3-scipy is not installed")
    sys.exit(77)


def box(Q, a, b, c, theta, phi):
    x = Q * np.array([a * math.sin(theta) * math.cos(phi), b * math.sin(theta) * math.sin(phi), c * math.cos(theta)])
    return 8 * a * b * c * float(np.prod(np.sinc(x / math.pi)))


def cylinder(r_int, r_ext, H, q_axial, q_across):
    # The integrand in (z, r): dblquad integrates its first argument innermost.
    value, _ = integrate.dblquad(lambda z, r: 2 * math.pi * r * special.j0(q_across * r) * math.cos(q_axial * z),
                                 r_int, r_ext, -H, H, epsabs=1e-12, epsrel=1e-12)
    return value / 2


def main(program):
    rows = table_rows(program, "FormfObjects.ReferenceTable", "KORVEL_OBJECTS_TABLE")
    if rows is None:
        return 1
    bad = compared = 0
    for r in rows:
        v = [float(t) for t in r[1:]]
        if r[0] == "box":
            ref, ours, scale = box(*v[:6]), v[6], 8 * v[1] * v[2] * v[3]
        elif r[0] == "cylinder":
            ref, ours, scale = cylinder(*v[:5]), v[5], math.pi * v[2] * v[1] ** 2
        else:
            continue
        compared += 1
        if abs(ours - ref) > 1e-9 * scale:
            print("%s: ours %.12g, reference %.12g" % (" ".join(r[:-1]), ours, ref))
            bad += 1
    print("%d object form factors compared, %d differ" % (compared, bad))
    return 1 if bad or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
