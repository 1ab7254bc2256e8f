#!/usr/bin/env python3
"""The radial transforms of the form-factor models, a^(N+3) I(N, l, a, b) taken as
I(N, l, 1, b / a) / a^(N+3), against scipy's quadrature of r^(N+2) exp(-a r) j_l(b r)
for N up to 10 and l up to 6. The test program writes its values to the file named
by KORVEL_RADIAL_CASES."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    from scipy.integrate import quad
    from scipy.special import spherical_jn
except ImportError:
    print("numpy/scipy missing", file=sys.stderr)
    sys.exit(77)


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "cases.txt")
        env = dict(os.environ, KORVEL_RADIAL_CASES=path)
        unattended.run([program, "--gtest_filter=Radial_Integrals.WritesTransformCases"], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        rows = [list(map(float, line.split())) for line in open(path)]
    bad = 0
    for N, l, a, b, v in rows:
        N, l = int(N), int(l)
        ref, _ = quad(lambda r: r ** (N + 2) * np.exp(-a * r) * spherical_jn(l, b * r), 0, np.inf, limit=400,
                      epsabs=0, epsrel=1e-11)
        scale = quad(lambda r: r ** (N + 2) * np.exp(-a * r), 0, np.inf)[0]
        if abs(v - ref) > 2e-5 * scale + 1e-5 * abs(ref):
            print("N %d l %d a %g b %g: %.8g, scipy %.8g" % (N, l, a, b, v, ref))
            bad += 1
    print("%d cases, %d differ" % (len(rows), bad))
    return 1 if bad or not rows else 0


if __name__ == "__main__":
    sys.exit(main())
