#!/usr/bin/python3
"""Flipping ratios against numpy.

The form-factor test program writes structures with every site of the
cell (position, scattering length b' + i b'', <j0> weight W0, Biso, Occ,
betas), the beam polarisations and its flipping ratios at reflections
(test Flipping_Ratio.ReferenceTable). numpy forms s2 from the cell, <j0>
of the 3d ion the test uses, FN = sum b T Occ D exp(2 pi i h.x) and
FM = 0.269542 sum W0 <j0> T Occ D exp(2 pi i h.x), and
R = (|FN|^2 + q2^2 |FM|^2 + 2 P+ q2 X + SF) / (|FN|^2 + q2^2 |FM|^2 - 2 P- q2 X + SF)
with X = Re(FN conj(FM)) and the spin-flip part SF = q2 (1 - q2) |FM|^2.

    flipr_numpy_check.py <korvel_single_crystal_form_factors_tests>
"""
import math
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
except ImportError:
    print("python3-numpy is not installed")
    sys.exit(77)

J0 = (0.3972, 13.2442, 0.6295, 4.9034, -0.0314, 0.3496, 0.0044)
MAG = 0.26954200863838196


def reciprocal_metric(cell):
    a, b, c = cell[:3]
    al, be, ga = (math.radians(v) for v in cell[3:])
    G = np.array([[a * a, a * b * math.cos(ga), a * c * math.cos(be)],
                  [a * b * math.cos(ga), b * b, b * c * math.cos(al)],
                  [a * c * math.cos(be), b * c * math.cos(al), c * c]])
    return np.linalg.inv(G)


def ratio(cell, polar, sites, h, q2):
    h = np.array(h)
    s2 = float(h @ reciprocal_metric(cell) @ h) / 4
    j0 = J0[0] * math.exp(-J0[1] * s2) + J0[2] * math.exp(-J0[3] * s2) + J0[4] * math.exp(-J0[5] * s2) + J0[6]
    FN = FM = 0j
    for x, br, bi, W0, B, occ, beta in sites:
        m = np.array([h[0] ** 2, h[1] ** 2, h[2] ** 2, 2 * h[0] * h[1], 2 * h[0] * h[2], 2 * h[1] * h[2]])
        e = occ * np.exp(-B * s2 - float(np.dot(beta, m))) * np.exp(2j * math.pi * float(np.dot(h, x)))
        FN += complex(br, bi) * e
        FM += MAG * W0 * j0 * e
    X = (FN * np.conj(FM)).real
    Q = abs(FN) ** 2 + q2 * q2 * abs(FM) ** 2
    SF = q2 * (1 - q2) * abs(FM) ** 2
    return (Q + 2 * polar[0] * q2 * X + SF) / (Q - 2 * polar[1] * q2 * X + SF)


def main(program):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "table.txt")
        env = dict(os.environ, KORVEL_FLIPR_TABLE=path)
        run = unattended.run([os.path.abspath(program), "--gtest_filter=Flipping_Ratio.ReferenceTable"], env=env,
                             cwd=folder, capture_output=True, text=True)
        if run.returncode != 0 or not os.path.exists(path):
            print(run.stdout, run.stderr)
            return 1
        rows = [line.split() for line in open(path, encoding="utf-8")]
    bad = compared = 0
    cell, polar, sites = None, None, []
    for r in rows:
        if r[0] == "structure":
            sites = []
        elif r[0] == "cell":
            cell = [float(v) for v in r[1:7]]
        elif r[0] == "polar":
            polar = [float(v) for v in r[1:3]]
        elif r[0] == "site":
            v = [float(t) for t in r[1:]]
            sites.append((np.array(v[0:3]), v[3], v[4], v[5], v[6], v[7], np.array(v[8:14])))
        elif r[0] == "refl":
            h, q2, ours = [float(t) for t in r[1:4]], float(r[4]), float(r[5])
            ref = ratio(cell, polar, sites, h, q2)
            compared += 1
            if abs(ours - ref) > 2e-5 * abs(ref):
                print("%s q2 %s: ours %.8g, numpy %.8g" % (" ".join(r[1:4]), r[4], ours, ref))
                bad += 1
    print("%d flipping ratios compared, %d differ" % (compared, bad))
    return 1 if bad or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
