#!/usr/bin/python3
"""Magnetic moments refined by kv2k on a time-of-flight bank reach the
values patterns simulated without any of kv2k's code were made with.

Two samples on a back-scattering bank (2theta 150 degrees, t = Dtt1 d):
MnF2 below its Neel point (the nuclear F^2 of P 42/m n m from cctbx, the
two Mn moments (1.5, 0.5, 4.0) and opposite, k = 0), and a CsCl-type MnO
cell of 4.445 A whose Mn moment (2, -1, 3) is modulated by
k = (1/2 1/2 1/2), its satellites at the d of h + k; the magnetic |F_perp|^2
from the numpy model of routes_reference_check.py. Every reflection's area
is scale x multiplicity x F^2 x d^4 x sin(theta), spread by the
back-to-back exponentials convolved with a Gaussian of tof_reference.py
(rise alph1/d, decay beta0 + beta1/d^4, variance Sig-1 d^2); a flat
background and Poisson noise of a fixed seed, the deviations those of the
counts expected. A third sample carries a Mn helix whose k is not
equivalent to -k (Nvk -1, the atom's Vek -1), its satellites h + k and
h - k from the same numpy model with the helix's complex Fourier
component. kv2k refines the scale and the moment (the c component, or the
helix amplitude) from a scale 15 % low and a moment 20 % low; the moment
must come within 3 of its sigmas of the value the pattern was made with,
the scale within 4 (the bound of the worked examples).

    tof_moment_check.py <kv2k>
"""
import math
import os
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

MNF2 = (4.873, 4.873, 3.310, 90.0, 90.0, 90.0)
MNO = (4.445, 4.445, 4.445, 90.0, 90.0, 90.0)
BANK = dict(two_theta=150.0, dtt1=10000.0, sig1=210.0, alph1=0.2, beta0=0.03, beta1=0.005,
            tmin=8000.0, step=4.0, tmax=52000.0, background=100.0, counts=5000.0)


def p1_magnetic(cell, moments, kvec, d_min):
    """(d, 2, |F_perp|^2) of the magnetic reflections h + k of a P 1 cell,
    one of each pair g, -g (P 1 merges them)."""
    out = []
    top = [int(cell[i] / d_min) + 2 for i in range(3)]
    for h in range(-top[0], top[0] + 1):
        for k in range(-top[1], top[1] + 1):
            for l in range(-top[2], top[2] + 1):
                g = np.array([h, k, l], dtype=float) + np.array(kvec)
                if tuple(g) <= tuple(-g):
                    continue
                d = 1.0 / np.linalg.norm(g / np.array(cell[:3]))
                if d >= d_min:
                    out.append((d, 2.0, ref.magnetic_f2(cell, moments, g)))
    return out


def mnf2(d_min):
    scat = make_example_kv2k.corundum.suite_scattering(("Mn", "F"))
    atoms = [("Mn", "Mn", 0.0, 0.0, 0.0, 0.60), ("F", "F", 0.305, 0.305, 0.0, 0.75)]
    _, d, mult, f2, _, _ = make_example_kv2k.neutron_f2(MNF2, "P 42/m n m", atoms, d_min, scat)
    moment = (1.5, 0.5, 4.0)
    moments = [((0, 0, 0), 0.6, moment), ((0.5, 0.5, 0.5), 0.6, tuple(-m for m in moment))]
    return list(zip(d, mult, f2)) + p1_magnetic(MNF2, moments, (0, 0, 0), d_min)


def mno(d_min):
    scat = make_example_kv2k.corundum.suite_scattering(("Mn", "O"))
    atoms = [("Mn", "Mn", 0.0, 0.0, 0.0, 0.60), ("O", "O", 0.5, 0.5, 0.5, 0.50)]
    _, d, mult, f2, _, _ = make_example_kv2k.neutron_f2(MNO, "P 1", atoms, d_min, scat)
    return list(zip(d, mult, f2)) + p1_magnetic(MNO, [((0, 0, 0), 0.6, (2.0, -1.0, 3.0))], (0.5, 0.5, 0.5), d_min)


def pattern(reflections):
    b = BANK
    x = b["tmin"] + b["step"] * np.arange(int(round((b["tmax"] - b["tmin"]) / b["step"])) + 1)
    sin_theta = math.sin(math.radians(b["two_theta"] / 2))
    y = np.zeros_like(x)
    for d, m, f2 in reflections((b["tmin"] - 300.0) / b["dtt1"]):
        sigma2 = b["sig1"] * d * d
        y += m * f2 * d ** 4 * sin_theta * back_to_back(x - b["dtt1"] * d, b["alph1"] / d, b["beta0"] + b["beta1"] / d ** 4,
                                                       math.sqrt(8 * math.log(2) * sigma2), 0.0)
    scale = float("%.5g" % (b["counts"] / y.max()))
    expected = scale * y + b["background"]
    # The deviations of the counts expected: weights from the counts drawn
    # would pull the intensities low by about one count a point.
    return x, np.random.default_rng(20261231).poisson(expected).astype(float), np.sqrt(expected), scale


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
 {cell}
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
!      Pref1      Pref2        alph0       beta0       alph1       beta1
    0.000000    0.000000    0.000000    0.030000    0.200000    0.005000
        0.00        0.00        0.00        0.00        0.00        0.00
!Absorption correction parameters
   0.00000    0.00   0.00000    0.00            ABS: ABSCOR1  ABSCOR2
"""

HEAD = """COMM {title}
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
  -1   9{nph:4d}   0   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0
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
"""

PHASE = """!-------------------------------------------------------------------------------
!  Data for PHASE number:   {number}
!-------------------------------------------------------------------------------
{name}
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
{codes}
!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains
   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0
{body}{profile}{tail}"""

MAGNETIC_ATOM = """{label:<6} MMN2  1 {vek:2d}  {x:7.5f} {x:7.5f} {x:7.5f} 0.60000  1.00000  {mx:6.3f}  {my:6.3f}  {mz:6.3f}
                     0.00    0.00    0.00    0.00     0.00    0.00    0.00 {code:7.2f}
     0.000   0.000   0.000   0.000   0.000   0.000  0.00000
     0.00    0.00    0.00    0.00    0.00    0.00     0.00
"""

# MnF2: a nuclear phase and a magnetic one of one scale (code 11), the
# moment's c component (code 21, opposite on Mn2).
MNF2_PHASES = [
    ("MnF2 nuclear", "   2   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   9   1",
     "P 42/m n m           <--Space group symbol\n"
     "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
     "Mn     MN     0.00000  0.00000  0.00000  0.60000   0.12500   0   0   0    0\n"
     "                    0.00     0.00     0.00     0.00     0.00\n"
     "F      F      0.30500  0.30500  0.00000  0.75000   0.25000   0   0   0    0\n"
     "                    0.00     0.00     0.00     0.00     0.00\n", ""),
    ("MnF2 magnetic", "   2   0   0 0.0 0.0 1.0   1   0   0   0   0          0.000   0   9   1",
     "P 1                  <--Space group symbol for hkl generation\n"
     "!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Rx      Ry      Rz\n"
     "!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh\n" +
     MAGNETIC_ATOM.format(label="Mn1", vek=0, x=0.0, mx=1.5, my=0.5, mz=3.2, code=21.0) +
     MAGNETIC_ATOM.format(label="Mn2", vek=0, x=0.5, mx=-1.5, my=-0.5, mz=-3.2, code=-21.0), ""),
]

# MnO: one nuclear and magnetic phase, its satellites of k = (1/2 1/2 1/2).
MNO_PHASES = [
    ("MnO nuclear and magnetic", "   2   0   0 0.0 0.0 1.0  10   0  -1   0   0          0.000   1   9   1",
     "P 1                  <--Space group symbol\n"
     "!Nsym   Cen  Laue MagMat\n     1     1     1     1\nSYMM x,y,z\nMSYM u,v,w, 0.0\n"
     "!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type  Spc\n"
     "Mn1    MMN2      1  1    0.00000   0.00000   0.00000   0.60000   1.00000    1    0\n"
     "                          0.00      0.00      0.00      0.00      0.00\n"
     "   2.00000  -1.00000   2.40000   0.00000   0.00000   0.00000   0.00000 <-MagPar\n"
     "      0.00      0.00     21.00      0.00      0.00      0.00      0.00\n"
     "O1     O         0  0    0.50000   0.50000   0.50000   0.50000   1.00000    0    0\n"
     "                          0.00      0.00      0.00      0.00      0.00\n",
     "! Propagation vectors:\n   0.5000000   0.5000000   0.5000000          Propagation Vector  1\n"
     "    0.000000    0.000000    0.000000\n"),
]

# A helix in the b-c plane propagating along a, k = (0.3 0 0), which is not
# equivalent to -k: Nvk -1 gives the vectors k and -k, and the atom's Vek -1
# puts its moment into the satellites of both. The moment of amplitude A
# turns as A (cos 2 pi k.L, sin 2 pi k.L) along (b, c): its Fourier
# component A (0, 1, i) / 2 gives each satellite h + k and h - k.
HELIX_K = (0.3, 0.0, 0.0)
HELIX_A = 4.0


def helix(d_min):
    scat = make_example_kv2k.corundum.suite_scattering(("Mn", "O"))
    atoms = [("Mn", "Mn", 0.0, 0.0, 0.0, 0.60), ("O", "O", 0.5, 0.5, 0.5, 0.50)]
    _, d, mult, f2, _, _ = make_example_kv2k.neutron_f2(MNO, "P 1", atoms, d_min, scat)
    moments = [((0, 0, 0), 0.6, (0.0, HELIX_A / 2, 0.5j * HELIX_A))]
    minus = tuple(-v for v in HELIX_K)
    return list(zip(d, mult, f2)) + p1_magnetic(MNO, moments, HELIX_K, d_min) + p1_magnetic(MNO, moments, minus, d_min)


HELIX_ATOM = """Mn1    MMN2  1 -1  0.00000 0.00000 0.00000 0.60000  1.00000   0.000   3.200   0.000
                     0.00    0.00    0.00    0.00     0.00    0.00   21.00    0.00
     0.000   0.000   3.200   0.000   0.000   0.000  0.00000
     0.00    0.00   21.00    0.00    0.00    0.00     0.00
"""

HELIX_PHASES = [
    ("MnO nuclear", "   2   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   9   1",
     "P 1                  <--Space group symbol\n"
     "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
     "Mn     MN     0.00000  0.00000  0.00000  0.60000   1.00000   0   0   0    0\n"
     "                    0.00     0.00     0.00     0.00     0.00\n"
     "O      O      0.50000  0.50000  0.50000  0.50000   1.00000   0   0   0    0\n"
     "                    0.00     0.00     0.00     0.00     0.00\n", ""),
    ("Mn helix", "   1   0   0 0.0 0.0 1.0   1   0   0   0   0          0.000  -1   9   1",
     "P 1                  <--Space group symbol for hkl generation\n"
     "!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Rx      Ry      Rz\n"
     "!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh\n" + HELIX_ATOM,
     "! Propagation vectors:\n   0.3000000   0.0000000   0.0000000          Propagation Vector  1\n"
     "    0.000000    0.000000    0.000000\n"),
]

JOBS = [
    ("mnf2_tof", "MnF2 nuclear and magnetic on a time-of-flight bank", MNF2, MNF2_PHASES, mnf2,
     (("Scale_ph1_pat1", None, 4), ("Rz_Mn1_ph2", 4.0, 3))),
    ("mno_tof", "MnO with k = (1/2 1/2 1/2) on a time-of-flight bank", MNO, MNO_PHASES, mno,
     (("Scale_ph1_pat1", None, 4), ("Rz_Mn1_ph1", 3.0, 3))),
    ("helix_tof", "MnO with a Mn helix of k = (0.3 0 0) on a time-of-flight bank", MNO, HELIX_PHASES, helix,
     (("Scale_ph1_pat1", None, 4), ("Ry_Mn1_ph2", HELIX_A, 3))),
]


def control(title, cell, phases, scale):
    text = HEAD.format(title=title, nph=len(phases))
    profile = PROFILE.format(scale=scale, cell="".join("%11.6f" % v for v in cell))
    for number, (name, codes, body, tail) in enumerate(phases, 1):
        text += PHASE.format(number=number, name=name, codes=codes, body=body, profile=profile, tail=tail)
    return text + "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n    8000.000   52000.000       1\n"


def main(kv2k):
    bad = 0
    for code, title, cell, phases, reflections, truths in JOBS:
        x, counts, sigma, scale = pattern(reflections)
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, code + ".dat"), "w") as f:
                f.write("XYDATA\n%s, simulated\n\n\n!\n!\n" % title)
                for t, c, e in zip(x, counts, sigma):
                    f.write("%10.2f %10.1f %8.3f\n" % (t, c, e))
            with open(os.path.join(folder, code + ".kvc"), "w") as f:
                f.write(control(title, cell, phases, 0.85 * scale))
            run = unattended.run([os.path.abspath(kv2k), code, code + ".dat"], cwd=folder, capture_output=True,
                                 text=True, env=dict(os.environ, OMP_NUM_THREADS="2"), time_limit=120)
            if run.returncode != 0:
                print("%s: kv2k ended with %d\n%s%s" % (code, run.returncode, run.stdout[-3000:], run.stderr))
                bad += 1
                continue
            listing = open(os.path.join(folder, code + ".out"), errors="replace").read()
        got = make_example_kv2k.refined_parameters(listing)
        for name, truth, sigmas in truths:
            truth = scale if truth is None else truth
            if name not in got:
                print("%s: %s is not among the refined parameters" % (code, name))
                bad += 1
                continue
            value, sigma = got[name]
            ok = abs(value - truth) <= sigmas * sigma
            print("%s: %s refined to %.6g +- %.2g, made with %.6g%s" % (code, name, value, sigma, truth,
                                                                          "" if ok else ": FAILED"))
            bad += not ok
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
