#!/usr/bin/env python3
"""Simulates constant-wavelength patterns of a profile-matching silicon phase
with numpy (Caglioti widths, the TCH combination, the pseudo-Voigt, peak
positions from gemmi.UnitCell, the Lorentz-polarisation factor) and runs the
CwSimulation tests of the cycle test program on them:
    cw_simulation.py <korvel_cycle_tests>
Exits 77 (skipped) when numpy or gemmi is missing.
"""
import os
import sys

from case_file import put, run_on_cases

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

try:
    import numpy as np
    import gemmi
except ImportError:
    sys.exit(77)

A_SI = 5.431
WDT = 20.0
# (h, k, l, multiplicity, F^2) of the silicon reflections below 80 degrees.
REFLECTIONS = [(1, 1, 1, 8, 1800.0), (2, 2, 0, 12, 1500.0), (3, 1, 1, 24, 900.0),
               (4, 0, 0, 6, 1100.0), (3, 3, 1, 24, 700.0)]


def tch(hg, hl):
    h = (hg**5 + 2.69269 * hg**4 * hl + 2.42843 * hg**3 * hl**2 + 4.47163 * hg**2 * hl**3
         + 0.07842 * hg * hl**4 + hl**5) ** 0.2
    q = hl / h
    return h, max(1.36603 * q - 0.47719 * q * q + 0.11116 * q**3, 1.0e-6)


def pseudo_voigt(delta, h, eta):
    # The profile reaches WDT full widths on each side of the peak.
    t = np.where(np.abs(delta) <= WDT * h, (delta / h) ** 2, np.inf)
    g = 2.0 / h * np.sqrt(np.log(2.0) / np.pi) * np.exp(-4.0 * np.log(2.0) * t)
    l = 2.0 / (np.pi * h) / (1.0 + 4.0 * t)
    return (1.0 - eta) * g + eta * l


def simulate(code, lambdas, ratio, p, x):
    cell = gemmi.UnitCell(A_SI, A_SI, A_SI, 90, 90, 90)
    y = np.zeros_like(x)
    for w, lam in enumerate(lambdas):
        for h, k, l, mult, f2 in REFLECTIONS:
            d = cell.calculate_d([h, k, l])
            th = np.arcsin(lam / (2.0 * d))
            t = np.degrees(2.0 * th)
            tn = np.tan(th)
            hg = np.sqrt(p["U"] * tn * tn + p["V"] * tn + p["W"])
            if code == 7:
                hl = p["X"] * tn + p["Y"] / np.cos(th)
                hw, eta = tch(hg, hl)
            else:
                hw, eta = hg, p["Shape1"] + p["X"] * t
            lp = (1.0 + np.cos(2.0 * th) ** 2) / (2.0 * np.sin(th) ** 2 * np.cos(th))
            share = 1.0 if w == 0 else ratio
            y += p["Scale"] * share * mult * lp * f2 * pseudo_voigt(x - t, hw, eta)
    return y


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    x = 20.0 + 0.01 * np.arange(6001)
    params = {"Scale": 0.8, "U": 0.012, "V": -0.006, "W": 0.004, "X": 0.004, "Y": 0.02, "Shape1": 0.3}

    def write_cases(folder):
        for code in (5, 7):
            for lambdas in ((1.54056,), (1.54056, 1.54439)):
                p = dict(params)
                if code == 5:
                    p["X"] = 0.002
                y = simulate(code, lambdas, 0.5, p, x)
                name = "cw_sim_%d_%d.txt" % (code, len(lambdas))
                with open(os.path.join(folder, name), "w") as out:
                    put(out, "code", [code])
                    put(out, "lambda", list(lambdas) + [0.0] * (2 - len(lambdas)))
                    put(out, "ratio", [0.5])
                    put(out, "wdt", [WDT])
                    put(out, "cell", [A_SI])
                    put(out, "params", [p[k] for k in ("Scale", "U", "V", "W", "X", "Y", "Shape1")])
                    put(out, "x", x)
                    put(out, "hkl", [v for r in REFLECTIONS for v in r])
                    put(out, "yc", y)

    return run_on_cases(sys.argv[1], "KORVEL_CW_CASES", "CwSimulation.*", write_cases)


if __name__ == "__main__":
    sys.exit(main())
