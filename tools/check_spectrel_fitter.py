#!/usr/bin/env python3
"""The constant-wavelength peak sum of the Spectrel fitter against a numpy
pseudo-Voigt with Caglioti widths and the K-alpha2 companion at its Bragg-law
position; the TCH relations against scipy's Voigt profile (FWHM and integral
breadth); Brent's root against scipy.optimize.brentq; the modified Caglioti
width against its formula."""
import math
import sys

import unattended

try:
    import numpy as np
    from scipy.optimize import brentq
    from scipy.special import voigt_profile
except ImportError:
    sys.exit(77)

tool = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(lines):
    out = unattended.run([tool], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    return out.stdout.split("\n")


def pseudo_voigt(x, pos, h, eta):
    d2 = (x - pos) ** 2 / h**2
    lor = (2.0 / (math.pi * h)) / (1.0 + 4.0 * d2)
    gau = (2.0 / h) * math.sqrt(math.log(2.0) / math.pi) * np.exp(-4.0 * math.log(2.0) * d2)
    return eta * lor + (1.0 - eta) * gau


def width(tth, U, V, W, Z, dh):
    th = math.radians(tth / 2.0)
    t = math.tan(th)
    return math.sqrt(U * t * t + V * t + W) + Z / math.cos(th) + dh


# ---- constant-wavelength sum
R, l1, l2 = 0.5, 1.540598, 1.544390
ratio = l2 / l1
U, V, W, Z, eta0, X = 0.02, -0.01, 0.01, 0.004, 0.3, 0.002
b1, b2 = 100.0, 50.0
peaks = [(30.0, 500.0, 0.01, 0.05), (45.0, 800.0, -0.005, 0.02), (62.0, 300.0, 0.0, -0.1)]
x = np.round(np.arange(26.0, 66.0 + 1e-9, 0.005), 4)
request = ["cw", R, ratio, U, V, W, Z, eta0, X, b1, b2, len(peaks)]
for p in peaks:
    request += list(p)
request += [len(x)] + list(x)
got = np.array([float(v) for v in run([" ".join(f"{v:.6f}" if isinstance(v, float) else str(v) for v in request)]) if v])
expected = b1 + (x - x[0]) / (x[-1] - x[0]) * (b2 - b1)
peak_area = 0.0
for pos, inten, dh, deta in peaks:
    i1 = inten / (1.0 + R)
    pos2 = math.degrees(2.0 * math.asin(ratio * math.sin(math.radians(pos / 2.0))))
    for p, i, floor in ((pos, i1, True), (pos2, R * i1, False)):
        h = width(p, U, V, W, Z, dh)
        eta = eta0 + X * p + deta
        if floor:
            eta = max(eta, 1.0e-6)
        window = 2.0 * np.abs(x - p) / h < 80.0
        expected += np.where(window, i * pseudo_voigt(x, p, h, eta), 0.0)
    peak_area += inten
scale = np.max(np.abs(expected))
worst = np.max(np.abs(got - expected))
# Single-precision positions (a few 1e-6 degrees) on slopes of some 1e5
# counts a degree: a few tenths of a count at most.
check(worst < 3.0e-4 * scale, f"cw sum against numpy: worst {worst} of {scale}")
# Unit area: the peaks above the background add up to the intensities (less
# the Lorentzian tails beyond the 80 half-widths of the window).
area = np.trapz(got - (b1 + (x - x[0]) / (x[-1] - x[0]) * (b2 - b1)), x)
check(abs(area / peak_area - 1.0) < 0.01, f"cw area {area} against {peak_area}")
unit = np.trapz(pseudo_voigt(np.linspace(-200, 200, 400001), 0.0, 0.1, 0.5), np.linspace(-200, 200, 400001))
check(abs(unit - 1.0) < 1e-3, f"the numpy pseudo-Voigt has unit area ({unit})")

# ---- TCH relations
check(abs(1.36603 - 0.47719 + 0.11116 - 1.0) < 1e-12, "eta(1) = 1")


def voigt_fwhm(hg, hl):
    sigma = hg / (2.0 * math.sqrt(2.0 * math.log(2.0)))
    gamma = hl / 2.0
    top = voigt_profile(0.0, sigma, gamma)
    return 2.0 * brentq(lambda u: voigt_profile(u, sigma, gamma) - top / 2.0, 0.0, 10.0 * (hg + hl))


pairs = [(0.2, 0.0), (0.1, 0.05), (0.05, 0.1), (0.3, 0.3), (0.02, 0.2), (0.15, 0.01)]
out = run([f"width {g} {l}" for g, l in pairs])
for (g, l), line in zip(pairs, out):
    h, residual = (float(v) for v in line.split())
    check(abs(h / voigt_fwhm(g, l) - 1.0) < 0.01, f"TCH width of ({g}, {l}): {h} against {voigt_fwhm(g, l)}")
    check(abs(residual) < 1e-6, f"fgau at its own width ({g}, {l})")
    if l == 0.0:
        check(abs(h - g) < 1e-6, "HL = 0 gives H = HG")

splits = [(0.1, 0.0), (0.1, 0.3), (0.2, 0.5), (0.15, 0.8), (0.3, 1.0)]
out = run([f"split {h} {e}" for h, e in splits])
for (h, e), line in zip(splits, out):
    hg, hl, ok = line.split()
    hg, hl = float(hg), float(hl)
    check(ok == "1", f"split ({h}, {e}) bracketed")
    if hg > 1e-4:
        check(abs(voigt_fwhm(hg, hl) / h - 1.0) < 0.01, f"split ({h}, {e}) -> ({hg}, {hl}) keeps the width")
    if e == 0.0:
        check(abs(hl) < 1e-5 and abs(hg - h) < 1e-5, "eta = 0: all Gaussian")
    if e == 1.0:
        check(abs(hl - h) < 1e-4 and hg < 1e-3, "eta = 1: all Lorentzian")

# calcul_beta against the breadth 1 / V(0) of a normalised Voigt; the
# approximation it uses is good to about 1 %.
out = run([f"beta {0.5 * g * math.sqrt(math.pi / math.log(2.0))} {math.pi * l / 2.0}" for g, l in pairs])
for (g, l), line in zip(pairs, out):
    sigma = g / (2.0 * math.sqrt(2.0 * math.log(2.0)))
    ref = 1.0 / voigt_profile(0.0, sigma, l / 2.0)
    check(abs(float(line) / ref - 1.0) < 0.015, f"beta of ({g}, {l}): {line} against {ref}")

# ---- Brent's root against brentq
poly = lambda q: 1.36603 * q - 0.47719 * q * q + 0.11116 * q**3
cases = [("eta", e, 0.0, 1.0) for e in (0.0, 0.1, 0.45, 0.9, 1.0)] + [("gau", 0.2, 0.05, 0.2), ("gau", 0.1, 0.09, 0.1)]
out = run([f"root {k} {t} {a} {b}" for k, t, a, b in cases])
for (k, t, a, b), line in zip(cases, out):
    r, ok = line.split()
    if k == "eta":
        ref = brentq(lambda q: t - poly(q), a, b, xtol=1e-10)
    else:
        f = lambda g: t - (g**5 + 2.69269 * g**4 * a + 2.42843 * g**3 * a * a + 4.47163 * g * g * a**3
                           + 0.07842 * g * a**4 + a**5) ** 0.2
        ref = brentq(f, 0.0, b, xtol=1e-10)
    check(ok == "1" and abs(float(r) - ref) < 2e-6, f"root {k} {t}: {r} against {ref}")
r, ok = run(["root eta 1.5 0 1"])[0].split()
check(ok == "0", "no bracket for eta 1.5")

# ---- Caglioti
cag = [(0.02, -0.01, 0.01, 0.0, 40.0), (0.1, -0.2, 0.2, 0.01, 120.0), (0.0, 0.0, 0.002, 0.005, 10.0)]
out = run([f"caglioti {u} {v} {w} {z} {tt}" for u, v, w, z, tt in cag] + ["caglioti 0 0 -1 0 30"])
for (u, v, w, z, tt), line in zip(cag, out):
    th = math.radians(tt / 2.0)
    ref = math.sqrt(u * math.tan(th) ** 2 + v * math.tan(th) + w + z / math.cos(th))
    check(abs(float(line) - ref) < 1e-5 * ref + 1e-7, f"caglioti {tt}: {line} against {ref}")
check(abs(float(out[len(cag)]) + 0.1) < 1e-7, "a negative square gives -0.1")

if failures:
    sys.exit(1)
print("all checks passed")
