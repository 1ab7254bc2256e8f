#!/usr/bin/env python3
"""Profile matching in time of flight in any unit of the intensities.

A P n m a cell whose a and c lie close (5.4403 and 5.3785 A, b 7.6417 A: the
perovskite CaTiO3), on the time-of-flight bank of kv2k's worked nickel
example, is simulated with numpy and scipy: each reflection allowed by the
group (0kl: k + l even, hk0: h even) gets a fixed-seed intensity, its peak
the back-to-back exponentials of Jorgensen and Von Dreele convolved with a
Gaussian (the profile of korvel/cycle/tests/tof_reference.py), of area
scale x multiplicity x intensity x d^4 x sin(theta_bank), on a straight
background, with Poisson noise. kv2k matches it (Jbt 2, no atoms,
Iwg 0) from the values it was made with, refining the cell, Sig-1 and the
background.

The run at factor 1 must find the cell the pattern was made with (within
1E-4 of each length, a and c not exchanged); the counts and sigmas
multiplied by 1E-6 and 1E9 (the starting scale and background with them)
must end as it does: the same cell and width within a small part of their
standard deviations, the same agreement factors within their printed
digits, the background times the factor; the control file each run writes
back runs again to the same values (tools/scale_examples.py compares).

    check_tof_matching_units.py WORK KV2K

Exit status 0 when every run agrees, 1 otherwise, 77 when numpy or scipy is
missing (a failure when CI=true).
"""
import math
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "korvel", "cycle", "tests"))

try:
    import numpy as np
    from tof_reference import back_to_back
except ImportError:
    print("numpy and scipy are needed", file=sys.stderr)
    sys.exit(1 if os.environ.get("CI") == "true" else 77)

import scale_examples as se  # noqa: E402  (the runs and their comparisons)

SEED = 20270101
CELL = (5.4403, 7.6417, 5.3785)
P = dict(bank=150.0, dtt1=10000.0, zero=5.0, sig1=150.0, alph0=0.0, alph1=0.2, beta0=0.03, beta1=0.005,
         tmin=6000.0, tmax=30000.0, step=5.0, bkpos=18000.0, bkg=(300.0, -50.0), counts=6000.0)
FACTORS = (1e-6, 1e9)


def reflections():
    """(d, multiplicity, (h, k, l)) of the reflections of P n m a in the range,
    h k l >= 0."""
    d_min = (P["tmin"] - 300.0) / P["dtt1"]
    d_max = (P["tmax"] + 300.0) / P["dtt1"]
    out = []
    top = [int(c / d_min) + 1 for c in CELL]
    for h in range(top[0] + 1):
        for k in range(top[1] + 1):
            for l in range(top[2] + 1):
                if h == k == l == 0:
                    continue
                if h == 0 and (k + l) % 2:
                    continue
                if l == 0 and h % 2:
                    continue
                if k == l == 0 and h % 2 or h == l == 0 and k % 2 or h == k == 0 and l % 2:
                    continue
                d = 1.0 / math.sqrt((h / CELL[0]) ** 2 + (k / CELL[1]) ** 2 + (l / CELL[2]) ** 2)
                if d_min <= d <= d_max:
                    out.append((d, 2 ** sum(1 for i in (h, k, l) if i != 0), (h, k, l)))
    return out


def pattern(f2_of=None):
    """The data file and the scale the pattern was made with; `f2_of`, a
    function of the indices, gives each reflection's F^2 in place of the
    fixed-seed values (a structure's)."""
    rng = np.random.default_rng(SEED)
    refl = reflections()
    f2 = 10.0 + 90.0 * rng.random(len(refl))
    if f2_of:
        f2 = np.array([f2_of(hkl) for _, _, hkl in refl])
    n = int(round((P["tmax"] - P["tmin"]) / P["step"])) + 1
    x = P["tmin"] + P["step"] * np.arange(n)
    sin_bank = math.sin(math.radians(P["bank"] / 2))
    unit = np.zeros_like(x)
    for (d, m, _), f in zip(refl, f2):
        t0 = P["zero"] + P["dtt1"] * d
        alpha = P["alph0"] + P["alph1"] / d
        beta = P["beta0"] + P["beta1"] / d ** 4
        h = math.sqrt(8.0 * math.log(2.0) * P["sig1"] * d * d)
        unit += m * f * d ** 4 * sin_bank * back_to_back(x - t0, alpha, beta, h, 0.0)
    scale = float("%.4g" % (P["counts"] / unit.max()))
    background = P["bkg"][0] + P["bkg"][1] * (x / P["bkpos"] - 1.0)
    counts = rng.poisson(scale * unit + background).astype(float)
    sigma = np.sqrt(np.maximum(counts, 1.0))
    lines = ["XYDATA", "Sample: orthorhombic P n m a cell, simulated (tools/check_tof_matching_units.py)",
             "Radiation: neutrons, time of flight, bank at 2theta = %.1f degrees" % P["bank"],
             "Columns: time of flight (microseconds), counts, sigma", "!", "!"]
    lines += ["%10.2f %12.1f %10.3f" % v for v in zip(x, counts, sigma)]
    return "\n".join(lines) + "\n", scale


def control_file(scale):
    a, b, c = CELL
    kvc = ["COMM Orthorhombic cell, profile matching in time of flight (simulated)",
           "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
           "  -1   9   1   0   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0",
           "!",
           "!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
           "   0   0   1   0   1   0   0   0   0   0  10   0   0   0   0   0   0",
           "!",
           "!  Bkpos        Wdt    Iabscor for Pattern#  1",
           "%12.3f%8.2f%6d" % (P["bkpos"], 10.0, 0),
           "!",
           "!NCY  Eps  R_at  R_an  R_pr  R_gl    TOF-min      <Step>       TOF-max",
           " 90  0.01  1.00  1.00  1.00  1.00%12.4f%12.4f%12.4f" % (P["tmin"], P["step"], P["tmax"]),
           "!",
           "       6    !Number of refined parameters",
           "!",
           "!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank    Code MORE  -> Patt# 1",
           "%10.3f%8.2f%10.3f%8.2f%10.3f%8.2f%10.3f%8.2f%4d" % (P["zero"], 0, P["dtt1"], 0, 0.0, 0, P["bank"], 0, 0),
           "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)",
           "%12.3f%12.3f%12.3f%12.3f%12.3f%12.3f" % (P["bkg"][0], P["bkg"][1], 0, 0, 0, 0),
           "%12.2f%12.2f%12.2f%12.2f%12.2f%12.2f" % (51.0, 61.0, 0, 0, 0, 0),
           "!-------------------------------------------------------------------------------",
           "!  Data for PHASE number:   1",
           "!-------------------------------------------------------------------------------",
           "Orthorhombic cell",
           "!",
           "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
           "   0   0   0 0.0 0.0 1.0   2   0   0   0   0          0.000   0   9   1",
           "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains",
           "   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000   -1      0      0      0",
           "P n m a              <--Space group symbol",
           "!-------> Profile Parameters for Pattern #  1",
           "!  Scale       Extinc      Bov     Str1     Str2     Str3    Strain-Model",
           "  %10.4E   0.0000   0.0000   0.0000   0.0000   0.0000       0" % scale,
           "     0.00000     0.00     0.00     0.00     0.00     0.00",
           "!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model",
           "  %10.3f %10.3f %10.3f      0.000      0.000      0.000      0.000   0" % (0.0, P["sig1"], 0.0),
           "  %10.2f %10.2f %10.2f       0.00       0.00       0.00       0.00" % (0, 41.0, 0),
           "!    Gam-2     Gam-1     Gam-0     LStr       LSiz",
           "     0.000     0.000     0.000     0.000     0.000",
           "      0.00      0.00      0.00      0.00      0.00",
           "!     a          b         c        alpha      beta       gamma      #Cell Info",
           " %10.6f %10.6f %10.6f  90.000000  90.000000  90.000000" % (a, b, c),
           " %10.5f %10.5f %10.5f    0.00000    0.00000    0.00000" % (11.0, 21.0, 31.0),
           "!      Pref1      Pref2        alph0       beta0       alph1       beta1",
           "  %10.6f  %10.6f  %10.6f  %10.6f  %10.6f  %10.6f" % (0, 0, P["alph0"], P["beta0"], P["alph1"], P["beta1"]),
           "        0.00        0.00        0.00        0.00        0.00        0.00",
           "!Absorption correction parameters",
           "   0.00000    0.00   0.00000    0.00            ABS: ABSCOR1  ABSCOR2",
           "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot",
           "%12.3f%12.3f%8d" % (P["tmin"], P["tmax"], 1)]
    return "\n".join(kvc) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    work = os.path.abspath(sys.argv[1])
    kv2k = os.path.abspath(sys.argv[2])
    if os.path.exists(work):
        shutil.rmtree(work)
    source = os.path.join(work, "source")
    os.makedirs(source)
    data, scale = pattern()
    with open(os.path.join(source, "ortho.dat"), "w") as f:
        f.write(data)
    with open(os.path.join(source, "ortho.kvc"), "w") as f:
        f.write(control_file(scale))
    job = ("ortho_tof_matching", source, "ortho", "ortho.dat", (1, 2), 3)
    reference = se.kv2k_job(kv2k, "", work, *job, 1.0, None, None, 1.0)
    if reference is not None:
        params = reference["parameters"]
        # The cell within 1E-4 of its length (a and c lie 0.062 A apart),
        # the width within 2 %: the deviations the least squares give leave
        # out the intensities, which the matching iterates beside them.
        for name, want, rel in (("Cell_A_ph1_pat1", CELL[0], 1e-4), ("Cell_B_ph1_pat1", CELL[1], 1e-4),
                                ("Cell_C_ph1_pat1", CELL[2], 1e-4), ("Sig-1_ph1_pat1", P["sig1"], 0.02)):
            if name not in params:
                se.fail("%s is not refined at factor 1" % name)
            elif not abs(params[name][0] - want) <= rel * want:
                se.fail("at factor 1 %s is %.6g (%.2g) where the pattern was made with %.6g" %
                        ((name,) + params[name] + (want,)))
        for factor in FACTORS:
            se.kv2k_job(kv2k, "", work, *job, factor, reference, None, 1.0, 0.02)
    for f in se.failures:
        print("FAILED: " + f, file=sys.stderr)
    if not se.failures:
        print("the orthorhombic cell matches alike in every unit")
    return 1 if se.failures else 0


if __name__ == "__main__":
    sys.exit(main())
