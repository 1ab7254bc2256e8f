#!/usr/bin/env python3
"""The time-of-flight pattern of the Lorentzian-floor check of the console
tests (korvel/console/tests/data/nickel_lorentz*), made without any of our
code: the nickel bank of tools/make_example_kv2k.py (cctbx F^2, Poisson
noise, the same seed) with a Lorentzian part in every peak, gamma =
Gam-1 d with Gam-1 = 25 microseconds per Angstrom, mixed with the Gaussian
by Thompson, Cox and Hastings and convolved with the back-to-back
exponentials (korvel/cycle/tests/tof_reference.py, numpy and scipy).

  nickel_lorentz_held.kvc  the example's control file refining Gam-2, Gam-1
      and Gam-0 as well, from 10, -10 and -10: the Lorentzian width is below
      0, held at its floor, at 32 of the 34 reflections of the start, and
      the first whole step, fitted on the two left, takes 30 of the held
      ones beyond half their full width at once (and is right to: the run
      reaches the simulated values).
  nickel_lorentz_zero.kvc  the same refining them from 0, 0 and 0: the
      start a Gaussian-only stage leaves, every Lorentzian width at 0.
  nickel_lorentz_true.txt  the simulated value of every refined parameter.

  make_lorentz_floor_check.py          writes the files
  make_lorentz_floor_check.py --check  rebuilds them in memory and compares
Exit 77 when cctbx or numpy is missing."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "korvel", "cycle", "tests"))

import make_example_kv2k as example  # noqa: E402  (exits 77 without cctbx and numpy)
import make_example_pattern as pattern  # noqa: E402
import numpy as np  # noqa: E402
from tof_reference import back_to_back, tch  # noqa: E402

MADE_BY = "tools/make_lorentz_floor_check.py"
OUT = os.path.join(HERE, "..", "korvel", "console", "tests", "data")
GAM = dict(gam2=0.0, gam1=25.0, gam0=0.0)
STARTS = {"nickel_lorentz_held": ("most held at the floor at the start", dict(gam2=10.0, gam1=-10.0, gam0=-10.0)),
          "nickel_lorentz_zero": ("all Lorentzian terms starting at 0", dict(gam2=0.0, gam1=0.0, gam0=0.0))}


def tof_peaks(x, d, mult, f2, p, scale):
    """The example's peaks with the Lorentzian part: the TCH full width and
    mixing of the Gaussian sqrt(8 ln 2) sigma and gamma."""
    y = np.zeros_like(x)
    sin_bank = math.sin(math.radians(p["bank"] / 2))
    for dk, m, f in zip(d, mult, f2):
        t0 = p["zero"] + p["dtt1"] * dk
        s2 = p["sig1"] * dk ** 2 + p["sig0"]
        gamma = GAM["gam2"] * dk ** 2 + GAM["gam1"] * dk + GAM["gam0"]
        h, eta = tch(math.sqrt(8 * math.log(2) * s2), gamma)
        alpha = p["alph0"] + p["alph1"] / dk
        beta = p["beta0"] + p["beta1"] / dk ** 4
        y += scale * m * f * dk ** 4 * sin_bank * back_to_back(x - t0, alpha, beta, h, eta)
    return y


def files():
    # The example's pattern and control file, its peaks given the Lorentzian part.
    example.tof_peaks = tof_peaks
    made = example.time_of_flight(np.random.default_rng(example.SEED))
    data = made["nickel.dat"].replace("(tools/make_example_kv2k.py, seed", "(%s, seed" % MADE_BY)
    data = data.replace("back-to-back exponentials (x) Gaussian", "back-to-back exponentials (x) TCH pseudo-Voigt")
    base = made["nickel.kvc"].split("\n")
    count = next(k for k, line in enumerate(base) if "!Number of refined parameters" in line)
    codes = int(base[count].split()[0])
    gam = next(k for k, line in enumerate(base) if line.startswith("!    Gam-2"))
    out = {"nickel_lorentz.dat": data}
    for name, (comment, start) in STARTS.items():
        kvc = list(base)
        kvc[0] = "COMM Nickel, time of flight with Lorentzian widths, " + comment
        kvc[1] = "! Files => DAT-file: nickel_lorentz.dat,  KVC-file: " + name
        kvc[count] = "%8d    !Number of refined parameters" % (codes + 3)
        kvc[gam + 1] = "%10.3f%10.3f%10.3f%10.3f%10.3f" % (start["gam2"], start["gam1"], start["gam0"], 0.0, 0.0)
        kvc[gam + 2] = "%10.2f%10.2f%10.2f%10.2f%10.2f" % tuple([10.0 * (codes + j) + 1.0 for j in (1, 2, 3)] +
                                                                [0.0, 0.0])
        out[name + ".kvc"] = "\n".join(kvc)
    true = made["true.txt"].replace("tools/make_example_kv2k.py", MADE_BY).rstrip("\n").split("\n")
    true += ["Gam-2_ph1_pat1 %.6g" % GAM["gam2"], "Gam-1_ph1_pat1 %.6g" % GAM["gam1"],
             "Gam-0_ph1_pat1 %.6g" % GAM["gam0"]]
    out["nickel_lorentz_true.txt"] = "\n".join(true) + "\n"
    return out


def main():
    return pattern.write_or_check(files(), OUT)


if __name__ == "__main__":
    sys.exit(main())
