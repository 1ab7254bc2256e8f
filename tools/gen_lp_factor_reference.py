#!/usr/bin/env python3
"""Lorentz-polarisation factors of the reflection set-up, evaluated with numpy.

For every geometry code Ilo, X-rays and neutrons, three angles, with and
without absorption (and the footprint, synchrotron, cylinder, layered-sample,
time-of-flight and energy cases): the factor of the formulas
L = 1/(2 sin^2(theta) cos(theta)) with the geometry, absorption and
polarisation terms, in double precision.

    gen_lp_factor_reference.py OUT           write the table
    gen_lp_factor_reference.py --check OUT   compare the committed table
"""
import os
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

CTHM, RPOLARZ, PSD, TAU = 0.8, 0.3, 15.0, (0.05, 0.1)


def sind(d):
    return np.sin(np.radians(d))


def cylinder(x):
    s = np.sqrt(x)
    a = [1.71133 - 0.0368 * x * x, -0.0927 - 0.375 * x * x, 1.697653,
         (25.99978 - 0.01911 * x ** 0.25) * np.exp(-0.024514 * x) - 26.0456 + 0.109561 * s,
         (0.871081 * x ** 1.5 - 0.2327 * x * x - 0.39499) * x + 1.219077 * x ** 1.5 - 0.02489 - 1.31268 * x * x,
         0.018167 * x + 0.003045 - 0.03305 * x * x,
         (((0.1002088 - 0.0336778 * x) * x - 0.0877629) * x + 0.11075504) * x + 0.01433902,
         (0.013869 - 0.01249 * x) * np.exp(3.27094 * x) + (13.77317 * x + 0.337894) / (1 + 11.53544 * x) ** 1.555039,
         1.163198 - 0.13576 * s + 1.933433 / (1 + 23.12967 * x) ** 1.686715,
         0.00044365 - 0.004259 / (1 + 0.41051 * x) ** 148.4202]
    return a


def model4(a, mu):
    if mu < 3:
        return np.exp(-mu * (a[2] + a[3] * mu + a[4] * mu ** 2 + a[5] * mu ** 3))
    return a[9] + (a[6] - a[9]) / (1 + a[7] * (mu - 3)) ** a[8]


def lp(ilo, job, ins, iabscor, tth, mur, sent0, k):
    th = np.radians(tth / 2)
    s, c = np.sin(th), np.cos(th)
    s2 = s * s
    L = 1 / (2 * s2 * c)
    xray = job in (0, 2)
    Y, g = 1.0, 1.0
    if sent0 > 0 and ilo in (0, 3, -1) and xray and s <= sind(sent0 / 2):
        Y = s / sind(sent0 / 2)
    elif ilo == 1:
        g = 1 + sind(PSD) / sind(tth - PSD)
    absorb = mur >= 1e-6

    def layers():
        if not xray:
            return 1.0
        a = 1.0
        for j in range(1, k):
            a *= np.exp(-2 * TAU[j - 1] / s)
        t = TAU[k - 1]
        return a * ((1 - np.exp(-2 * t / s)) / (2 * t) if t > 1e-5 else 1.0)

    if ilo in (0, 3, -2):
        A = 1.0
        if absorb and iabscor == 2:
            A = np.exp(-(1.7133 - 0.0368 * s2) * mur + (0.0927 + 0.375 * s2) * mur ** 2)
        elif absorb and iabscor == 4:
            A = model4(cylinder(s), mur)
        f = A * L / g
    elif ilo == 1:
        f = L / g
    elif ilo == 2:
        A = np.exp(-mur / c) / c if absorb else 1.0
        f = A * L / (1.0 if xray else g)
    elif ilo == 4:
        A = 1.0
        if absorb:
            sa, sp = sind(tth + PSD), sind(PSD)
            A = (np.exp(-mur / sa) - np.exp(-mur / sp)) / (1 - sp / sa)
        f = A * L
    elif ilo == 5:
        f = layers() * L
    elif ilo == 6:
        f = layers() * L / g
    elif ilo == -1:
        f = 1.0
    else:
        f = L / g
    if job == 0 or (job == 2 and ilo != -1):
        P2 = np.cos(2 * th) ** 2
        if ins == 4:
            f *= 1 - RPOLARZ + RPOLARZ * P2
        elif ilo in (0, 1, 6):
            f *= Y * (1 + CTHM * P2)
        elif ilo in (2, 4):
            r = np.sqrt(CTHM)
            f *= Y * ((1 + CTHM * P2) / (1 + CTHM) * RPOLARZ + (1 + r * P2) / (1 + r) * (1 - RPOLARZ))
        elif ilo in (3, -2):
            f *= 1 - RPOLARZ + RPOLARZ * P2
    if ilo == 6:
        al = np.radians(sent0 / 2)
        ta = np.tan(al)
        f *= 2 * s * ta / (s2 - ta * ta * c * c) / ((1 / np.sin(al + th) + 1 / np.sin(th - al)) * np.sin(al))
    return f


def main():
    lines = ["# ilo job ins iabscor 2theta muR sent0 phase factor (gen_lp_factor_reference.py, numpy)"]
    cases = []
    for ilo in (0, 1, 2, 3, 4, 5, -1, -2):
        for job in (0, 1):
            for tth in (25.0, 80.0, 130.0):
                for mur in (0.0, 0.4):
                    cases.append((ilo, job, 0, 2, tth, mur, 0.0, 1))
    for tth in (25.0, 80.0, 130.0):
        cases.append((0, 0, 4, 2, tth, 0.0, 0.0, 1))    # synchrotron
        cases.append((0, 0, 0, 4, tth, 0.4, 0.0, 1))    # cylinder model 4
        cases.append((0, 0, 0, 2, tth, 0.0, 40.0, 1))   # footprint below and above
        cases.append((5, 0, 0, 2, tth, 0.0, 0.0, 2))    # a covered layer
        cases.append((6, 0, 0, 2, tth, 0.0, 20.0, 2))
    for c in cases:
        lines.append("%d %d %d %d %g %g %g %d %.9e" % (c + (lp(*c),)))
    return write_or_check(sys.argv[-1], "\n".join(lines) + "\n", "numpy")


if __name__ == "__main__":
    sys.exit(main())
