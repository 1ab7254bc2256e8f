#!/usr/bin/python3
"""A magnetic moment refined by kv2k on a time-of-flight bank reaches the
value a pattern simulated without any of kv2k's code was made with.

MnF2 below its Neel point on a back-scattering bank (2theta 150 degrees,
t = Dtt1 d): the nuclear F^2 of P 42/m n m from cctbx, the magnetic
|F_perp|^2 of the two Mn moments (1.5, 0.5, 4.0) and opposite from the numpy
model of routes_reference_check.py; every reflection's area is
scale x multiplicity x F^2 x d^4 x sin(theta), spread by the back-to-back
exponentials convolved with a Gaussian of tof_reference.py (rise
alph1/d, decay beta0 + beta1/d^4, variance Sig-1 d^2); a flat background
and Poisson noise of a fixed seed. kv2k refines the one scale of both phases
and the moment's c component from 3.2 muB and a scale 15 % low; both must
come within 3 sigma of the values the pattern was made with.

    tof_moment_check.py <kv2k>
"""
import math
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "cycle", "tests"))
# Each exits 77 (skipped) without cctbx, numpy or scipy; the first puts
# tools/ on the path.
import routes_reference_check as ref  # noqa: E402
import make_example_kv2k  # noqa: E402
import numpy as np  # noqa: E402
import unattended  # noqa: E402
from tof_reference import back_to_back  # noqa: E402

CELL = (4.873, 4.873, 3.310, 90.0, 90.0, 90.0)
MOMENT = (1.5, 0.5, 4.0)
BANK = dict(two_theta=150.0, dtt1=10000.0, sig1=210.0, alph1=0.2, beta0=0.03, beta1=0.005,
            tmin=8000.0, step=4.0, tmax=52000.0, background=100.0, counts=5000.0)


def reflections(d_min):
    """(d, multiplicity, F^2) of the nuclear and of the magnetic phase."""
    scat = make_example_kv2k.corundum.suite_scattering(("Mn", "F"))
    atoms = [("Mn", "Mn", 0.0, 0.0, 0.0, 0.60), ("F", "F", 0.305, 0.305, 0.0, 0.75)]
    _, d, mult, f2, _, _ = make_example_kv2k.neutron_f2(CELL, "P 42/m n m", atoms, d_min, scat)
    nuclear = list(zip(d, mult, f2))
    moments = [((0, 0, 0), 0.6, MOMENT), ((0.5, 0.5, 0.5), 0.6, tuple(-m for m in MOMENT))]
    magnetic = []
    top = [int(CELL[i] / d_min) + 1 for i in range(3)]
    for h in range(-top[0], top[0] + 1):
        for k in range(-top[1], top[1] + 1):
            for l in range(-top[2], top[2] + 1):
                # One of each Friedel pair (P 1 merges them: multiplicity 2).
                if (h, k, l) <= (0, 0, 0):
                    continue
                g = np.array([h, k, l], dtype=float)
                d = 1.0 / np.linalg.norm(g / np.array(CELL[:3]))
                if d >= d_min:
                    magnetic.append((d, 2.0, ref.magnetic_f2(CELL, moments, g)))
    return nuclear, magnetic


def pattern():
    b = BANK
    x = b["tmin"] + b["step"] * np.arange(int(round((b["tmax"] - b["tmin"]) / b["step"])) + 1)
    sin_theta = math.sin(math.radians(b["two_theta"] / 2))
    y = np.zeros_like(x)
    for d, m, f2 in sum(reflections((b["tmin"] - 300.0) / b["dtt1"]), []):
        sigma2 = b["sig1"] * d * d
        y += m * f2 * d ** 4 * sin_theta * back_to_back(x - b["dtt1"] * d, b["alph1"] / d, b["beta0"] + b["beta1"] / d ** 4,
                                                       math.sqrt(8 * math.log(2) * sigma2), 0.0)
    scale = float("%.5g" % (b["counts"] / y.max()))
    counts = np.random.default_rng(20261231).poisson(scale * y + b["background"]).astype(float)
    return x, counts, scale


PROFILE = """!-------> Profile Parameters for Pattern #  1
!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
  {scale:10.4E}  0.00000   0.00000   0.00000   0.00000   0.00000       0
    11.00000      0.000     0.000     0.000     0.000     0.000
!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model
       0.000    210.000      0.000      0.000      0.000      0.000      0.000   0
        0.00       0.00       0.00       0.00       0.00       0.00       0.00
!    Gam-2     Gam-1     Gam-0     LStr       LSiz
     0.000     0.000     0.000     0.000     0.000
      0.00      0.00      0.00      0.00      0.00
!     a          b         c        alpha      beta       gamma
    4.873000   4.873000   3.310000  90.000000  90.000000  90.000000
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
!      Pref1      Pref2        alph0       beta0       alph1       beta1
    0.000000    0.000000    0.000000    0.030000    0.200000    0.005000
        0.00        0.00        0.00        0.00        0.00        0.00
!Absorption correction parameters
   0.00000    0.00   0.00000    0.00            ABS: ABSCOR1  ABSCOR2
"""

CONTROL = """COMM MnF2 nuclear and magnetic on a time-of-flight bank
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
  -1   9   2   0   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0
!
!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   1   0   0   0   0   3  10   0   0   0   0   0   0
!
!  Bkpos        Wdt    Iabscor
   12000.000   10.00     0
!
!NCY  Eps  R_at  R_an  R_pr  R_gl        min      <Step>         max
 15  0.01  1.00  1.00  1.00  1.00   8000.0000     4.0000  52000.0000
!
       2    !Number of refined parameters
!
!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank    Code MORE
     0.000    0.00 10000.000    0.00     0.000    0.00   150.000    0.00   0
!   Background
     100.000       0.000       0.000       0.000       0.000       0.000
        0.00        0.00        0.00        0.00        0.00        0.00
!-------------------------------------------------------------------------------
!  Data for PHASE number:   1
!-------------------------------------------------------------------------------
MnF2 nuclear
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   2   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   9   1
!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains
   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0
P 42/m n m           <--Space group symbol
!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
Mn     MN     0.00000  0.00000  0.00000  0.60000   0.12500   0   0   0    0
                    0.00     0.00     0.00     0.00     0.00
F      F      0.30500  0.30500  0.00000  0.75000   0.25000   0   0   0    0
                    0.00     0.00     0.00     0.00     0.00
{profile}!-------------------------------------------------------------------------------
!  Data for PHASE number:   2
!-------------------------------------------------------------------------------
MnF2 magnetic
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   2   0   0 0.0 0.0 1.0   1   0   0   0   0          0.000   0   9   1
!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains
   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0
P 1                  <--Space group symbol for hkl generation
!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Rx      Ry      Rz
!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh
Mn1    MMN2  1  0  0.00000 0.00000 0.00000 0.60000  1.00000   1.500   0.500   3.200
                     0.00    0.00    0.00    0.00     0.00    0.00    0.00   21.00
     0.000   0.000   0.000   0.000   0.000   0.000  0.00000
     0.00    0.00    0.00    0.00    0.00    0.00     0.00
Mn2    MMN2  1  0  0.50000 0.50000 0.50000 0.60000  1.00000  -1.500  -0.500  -3.200
                     0.00    0.00    0.00    0.00     0.00    0.00    0.00  -21.00
     0.000   0.000   0.000   0.000   0.000   0.000  0.00000
     0.00    0.00    0.00    0.00    0.00    0.00     0.00
{profile}!  2Th1/TOF1    2Th2/TOF2  Pattern to plot
    8000.000   52000.000       1
"""


def main(kv2k):
    x, counts, scale = pattern()
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "mnf2_tof.dat"), "w") as f:
            f.write("XYDATA\nMnF2 on a time-of-flight bank, simulated\n\n\n!\n!\n")
            for t, c in zip(x, counts):
                f.write("%10.2f %10.1f %8.3f\n" % (t, c, math.sqrt(max(c, 1.0))))
        with open(os.path.join(folder, "mnf2_tof.kvc"), "w") as f:
            f.write(CONTROL.format(profile=PROFILE.format(scale=0.85 * scale)))
        run = unattended.run([os.path.abspath(kv2k), "mnf2_tof", "mnf2_tof.dat"], cwd=folder, capture_output=True,
                             text=True, env=dict(os.environ, OMP_NUM_THREADS="2"), time_limit=120)
        if run.returncode != 0:
            print(run.stdout[-3000:], run.stderr)
            return 1
        listing = open(os.path.join(folder, "mnf2_tof.out"), errors="replace").read()
    got = make_example_kv2k.refined_parameters(listing)
    bad = 0
    for name, truth in (("Scale_ph1_pat1", scale), ("Rz_Mn1_ph2", MOMENT[2])):
        if name not in got:
            print("%s is not among the refined parameters" % name)
            bad += 1
            continue
        value, sigma = got[name]
        ok = abs(value - truth) <= 3 * sigma
        print("%s refined to %.6g +- %.2g, made with %.6g%s" % (name, value, sigma, truth, "" if ok else ": FAILED"))
        bad += not ok
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
