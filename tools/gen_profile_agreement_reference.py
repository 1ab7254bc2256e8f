#!/usr/bin/env python3
"""Reference agreement sums of a synthetic powder pattern, computed with numpy.

Writes korvel/single_crystal/tests/data/profile_agreement_reference.txt: a
2-theta pattern of pseudo-Voigt peaks on a linear background with Poisson
noise, the points with a Bragg contribution marked, two excluded regions,
and the agreement sums (with the correlated-residual factor) for the two
ways of turning the region limits into point positions.

  gen_profile_agreement_reference.py          write the file
  gen_profile_agreement_reference.py --check  compare with the committed file
"""
import math
import os
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "korvel", "single_crystal", "tests", "data", "profile_agreement_reference.txt")
MAX_REFLX = 20000
ITEMS = ["SumYdif", "Residual", "SumYcal", "SumYobs", "SumwYobsSQ", "Rp_conv", "Rp", "Rwp", "Rwp_conv",
         "Deviance", "DevC", "DW_Stat", "SumYnet", "SumwYnetSQ", "Scor",
         "SumYdif_B", "Residual_B", "SumYcal_B", "SumYobs_B", "SumwYobsSQ_B", "Rp_conv_B", "Rp_B", "Rwp_B",
         "Rwp_conv_B", "Deviance_B", "DevC_B", "DW_Stat_B", "SumYnet_B", "SumwYnetSQ_B"]


def pseudo_voigt(x, x0, fwhm, eta):
    g = np.exp(-4 * math.log(2) * ((x - x0) / fwhm) ** 2)
    l = 1 / (1 + 4 * ((x - x0) / fwhm) ** 2)
    return eta * l + (1 - eta) * g


def pattern():
    rng = np.random.default_rng(7)
    x = (10.0 + 0.02 * np.arange(2501)).astype(np.float32)
    bk = (100.0 + 0.5 * x).astype(np.float32)
    peaks = [(15.3, 900), (22.7, 2500), (31.1, 1200), (38.4, 4000), (44.9, 700), (52.2, 1800)]
    obs = bk.astype(np.float64).copy()
    calc = np.zeros_like(obs)
    kr = np.zeros(x.size, dtype=np.int64)
    for n, (x0, h) in enumerate(peaks):
        fwhm = 0.12 + 0.002 * x0
        obs += h * pseudo_voigt(x.astype(np.float64), x0, fwhm, 0.4)
        calc += 0.97 * h * pseudo_voigt(x.astype(np.float64), x0 + 0.003, fwhm * 1.02, 0.35)
        near = np.abs(x - x0) < 3 * fwhm
        kr[near] = (n + 1) + MAX_REFLX * (n + 2)
    # Some points without Bragg contribution carry MaxREFLX instead of 0.
    kr[(kr == 0) & (np.arange(x.size) % 3 == 0)] = MAX_REFLX
    yo = rng.poisson(obs).astype(np.float32)
    yo[100] = 0.0  # a zero count: its deviance term is 0
    var = np.maximum(yo, 1.0).astype(np.float32)
    yc = calc.astype(np.float32)
    return x, yo, var, yc, bk, kr


def positions(x, limit, constant):
    if constant:
        return int(math.trunc((limit - float(x[0])) / (float(x[1]) - float(x[0])) + 1.5))
    xx = x.astype(np.float64)
    lim = float(np.float32(limit))
    if lim <= xx[0]:
        return 1
    if lim >= xx[-1]:
        return len(xx)
    return int(np.searchsorted(xx, lim, side="left"))  # xx(j) < lim <= xx(j+1), from 1


def sums(x, yo, var, yc, bk, kr, regions, constant):
    n = x.size
    keep = np.ones(n, bool)
    idx = np.arange(1, n + 1)
    for lo, hi in regions:
        keep &= ~((idx >= positions(x, lo, constant)) & (idx <= positions(x, hi, constant)))
    yo, var, ycal, b = (a.astype(np.float64) for a in (yo, var, yc, bk))
    ycal = ycal + b
    d = yo - ycal
    bragg = (kr != 0) & (kr != MAX_REFLX)
    with np.errstate(divide="ignore", invalid="ignore"):
        t = np.where((np.abs(ycal) <= 1e-10) | (np.abs(yo) <= 1e-10), 0.0, yo * np.log(np.abs(yo / ycal)) - d)
    c = d / np.sqrt(var)
    out = {}

    def block(mask, suffix):
        s = {}
        s["SumYdif"] = np.sum(np.abs(d[mask]))
        s["Residual"] = np.sum(d[mask] ** 2 / var[mask])
        s["SumYcal"] = np.sum(ycal[mask])
        s["SumYobs"] = np.sum(yo[mask])
        s["SumwYobsSQ"] = np.sum(yo[mask] ** 2 / var[mask])
        s["SumYnet"] = np.sum(yo[mask] - b[mask])
        s["SumwYnetSQ"] = np.sum((yo[mask] - b[mask]) ** 2 / var[mask])
        s["Rp_conv"] = 100 * s["SumYdif"] / s["SumYnet"]
        s["Rp"] = 100 * s["SumYdif"] / s["SumYobs"]
        s["Rwp"] = 100 * math.sqrt(s["Residual"] / s["SumwYobsSQ"])
        s["Rwp_conv"] = 100 * math.sqrt(s["Residual"] / s["SumwYnetSQ"])
        s["Deviance"] = 2 * np.sum(t[mask])
        s["DevC"] = np.sum(1 / ycal[mask]) / 6
        cm = c[mask]
        s["DW_Stat"] = np.sum(np.diff(cm) ** 2) / s["Residual"]
        for k, v in s.items():
            out[k + suffix] = float(v)

    block(keep, "")
    block(keep & bragg, "_B")
    # Correlated residuals over the Bragg points from the second point on.
    a = bsum = 0.0
    rp, vp, in_run = 0.0, 1.0, False
    for i in range(1, n):
        if not (keep[i] and bragg[i]):
            continue
        r = float(yo[i]) - float(b[i]) - float(yc[i])
        v = float(var[i])
        if rp * r > 0:
            if not in_run:
                a += bsum * bsum
                bsum = 0.0
                in_run = True
            q = rp * rp / vp
            s_ = math.sqrt(2 * math.pi * (r * r / v + q))
            rho = s_ / (2 + s_)
            bsum += math.sqrt(q) * rho
            a += q * (1 - rho * rho)
        else:
            a += bsum * bsum
            bsum = abs(rp) / math.sqrt(vp)
            in_run = False
        rp, vp = r, v
    out["Scor"] = math.sqrt((a + bsum * bsum) / out["Residual_B"])
    return out


def text():
    x, yo, var, yc, bk, kr = pattern()
    regions = [(20.0, 21.0), (44.5, 45.23)]
    lines = ["# points max_reflx, then regions, then x yo var yc bk kr, then the two rows (constant step, TXV)",
             f"{x.size} {MAX_REFLX}", f"{len(regions)}"]
    lines += [f"{lo!r} {hi!r}" for lo, hi in regions]
    for i in range(x.size):
        lines.append(f"{float(x[i])!r} {float(yo[i])!r} {float(var[i])!r} {float(yc[i])!r} {float(bk[i])!r} {int(kr[i])}")
    for constant in (True, False):
        row = sums(x, yo, var, yc, bk, kr, regions, constant)
        lines.append(" ".join(f"{row[k]:.9g}" for k in ITEMS))
    return "\n".join(lines) + "\n"


def main():
    new = text()
    if "--check" in sys.argv:
        with open(OUT) as f:
            if f.read() != new:
                print("profile_agreement_reference.txt differs from what numpy gives")
                return 1
        return 0
    with open(OUT, "w") as f:
        f.write(new)
    return 0


if __name__ == "__main__":
    sys.exit(main())
