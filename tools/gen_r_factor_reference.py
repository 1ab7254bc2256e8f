#!/usr/bin/env python3
"""Reliability factors of a random powder pattern, computed with numpy.

Writes korvel/setup/tests/data/r_factors_reference.txt: random observed,
calculated and background intensities with their variances, the points with
a Bragg contribution marked, the number of refined parameters and patterns,
and for the two point sets (all points; Bragg points) Rp, Rwp, Rexp, Chi2,
the net Rp, Rwp, Rexp and Chi2, the deviance, Dev*, Durbin-Watson, its
expected value and the N-sigma of the goodness of fit.

  gen_r_factor_reference.py          write the file
  gen_r_factor_reference.py --check  compare with the committed file
"""
import math
import sys

from gen_table_support import finish, require

(np,) = require("numpy")

TARGET = "korvel/setup/tests/data/r_factors_reference.txt"
MAX_REFLX = 100
N_PARAMS, N_PATT = 23, 2
ITEMS = ["Rp", "Rwp", "Rexp", "Chi2", "Rp_net", "Rwp_net", "Re_net", "Chi2_net", "D", "DevStar", "DW", "DWexp",
         "NSigma", "nu"]


def pattern():
    rng = np.random.default_rng(40)
    n = 600
    bk = rng.uniform(50.0, 150.0, n).astype(np.float32)
    yc = (rng.uniform(0.0, 1.0, n) ** 4 * 3000.0).astype(np.float32)
    yo = rng.poisson(bk.astype(np.float64) + yc).astype(np.float32)
    var = np.maximum(yo, 1.0).astype(np.float32)
    kr = np.where(yc > 5.0, 1 + (np.arange(n) % 7), 0).astype(np.int64)
    return yo, var, yc, bk, kr


def indices(yo, var, yc, bk, mask):
    yo, var, b = (a.astype(np.float64)[mask] for a in (yo, var, bk))
    ycal = yc.astype(np.float64)[mask] + b
    w = 1.0 / var
    d = yo - ycal
    net = yo - b
    s = {}
    n = int(mask.sum())
    nu = abs(n - N_PARAMS // N_PATT)
    s["Rp"] = 100 * np.sum(np.abs(d)) / np.sum(yo)
    s["Rwp"] = 100 * math.sqrt(np.sum(w * d * d) / np.sum(w * yo * yo))
    s["Rexp"] = 100 * math.sqrt(nu / np.sum(w * yo * yo))
    s["Chi2"] = (s["Rwp"] / s["Rexp"]) ** 2
    s["Rp_net"] = 100 * np.sum(np.abs(d)) / np.sum(net)
    s["Rwp_net"] = 100 * math.sqrt(np.sum(w * d * d) / np.sum(w * net * net))
    s["Re_net"] = 100 * math.sqrt(nu / np.sum(w * net * net))
    s["Chi2_net"] = (s["Rwp_net"] / s["Re_net"]) ** 2
    ok = (np.abs(yo) > 1e-10) & (np.abs(ycal) > 1e-10)
    s["D"] = 2 * np.sum(yo[ok] * np.log(yo[ok] / ycal[ok]) - d[ok])
    s["DevStar"] = s["D"] / (np.sum(1 / ycal) / 6 + nu)
    r = d / np.sqrt(var)
    s["DW"] = np.sum(np.diff(r) ** 2) / np.sum(r * r)
    s["DWexp"] = 2 * ((n - 1) / nu - 3.0902 / math.sqrt(n + 2))
    s["NSigma"] = (s["Chi2"] - 1) * math.sqrt(nu / 2)
    s["nu"] = nu
    return n, s


def text():
    yo, var, yc, bk, kr = pattern()
    lines = ["# points max_reflx params patterns, then yo var yc bk kr, then per set (all, Bragg) N and the indices",
             f"{yo.size} {MAX_REFLX} {N_PARAMS} {N_PATT}"]
    for i in range(yo.size):
        lines.append(f"{float(yo[i])!r} {float(var[i])!r} {float(yc[i])!r} {float(bk[i])!r} {int(kr[i])}")
    for mask in (np.ones(yo.size, bool), kr != 0):
        n, s = indices(yo, var, yc, bk, mask)
        lines.append(f"{n} " + " ".join(f"{float(s[k]):.9g}" for k in ITEMS))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    sys.exit(finish(TARGET, text(), sys.argv, []))
