#!/usr/bin/python3
"""Writes lib/refinement_codes/tests/data/magnetic_frame_cases.txt: moments
along the axes and in random directions, each as its spherical components
(modulus, phi, theta in degrees, theta from +z) and numpy's Cartesian
components of them. The refinement-codes tests put either form back through
the refined values and compare the other with these.

  gen_magnetic_frame_cases.py           write the file
  gen_magnetic_frame_cases.py --check   compare with the committed file
                                        (exit 1 when it differs, 77 when
                                        numpy is missing)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

try:
    import numpy as np
except ImportError:
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "lib", "refinement_codes", "tests", "data", "magnetic_frame_cases.txt")


def cases():
    # (modulus, phi, theta): +x, +y, -x, -y, +z, -z (no azimuth: phi 0), and
    # random directions off the poles.
    rows = [(2.0, 0.0, 90.0), (1.5, 90.0, 90.0), (3.0, 180.0, 90.0), (2.5, -90.0, 90.0), (1.25, 0.0, 0.0),
            (4.0, 0.0, 180.0)]
    rng = np.random.default_rng(138)
    for _ in range(12):
        rows.append((float(np.round(rng.uniform(0.5, 5.0), 4)), float(np.round(rng.uniform(-179.0, 179.0), 3)),
                     float(np.round(rng.uniform(5.0, 175.0), 3))))
    lines = ["# modulus phi theta (degrees)   x y z (numpy)"]
    for m, phi, theta in rows:
        p, t = np.radians(phi), np.radians(theta)
        v = m * np.array([np.sin(t) * np.cos(p), np.sin(t) * np.sin(p), np.cos(t)])
        lines.append("%.4f %.3f %.3f   %.7f %.7f %.7f" % (m, phi, theta, v[0], v[1], v[2]))
    return "\n".join(lines) + "\n"


def main():
    return write_or_check(OUT, cases(), "numpy's spherical to Cartesian conversion")


if __name__ == "__main__":
    sys.exit(main())
