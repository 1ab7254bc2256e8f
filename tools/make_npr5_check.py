#!/usr/bin/env python3
"""A second two-pattern refinement check of kv2k, made as the bundled example
is (tools/make_example_pattern.py) but with another structure and profile:
rutile (TiO2, P 42/m n m) seen by Cu Kalpha1+2 X-rays and by neutrons,
pseudo-Voigt peaks of Npr 5 (one FWHM, H^2 = U tan^2 theta + V tan theta + W,
mixing eta = Shape1 + X 2theta), refined together from shifted start values.

Structure factors come from cctbx with the suite's own scattering data as
custom values; the X-ray pattern takes for Ti a user species of the control
file ("Ti", built-in coefficients, own f' and f'', given in capitals for atoms
typed "TI"), so the run must use the user's f' and f'' for the fit to hold.
Everything else is numpy, as in the example: Laue multiplicities,
(1 + Cthm cos^2 2theta) / (2 sin^2 theta cos theta), each peak within Wdt
FWHM of its centre, Kalpha2 at half the intensity, a polynomial background in
(2theta / Bkpos - 1) and Poisson noise from a fixed seed.

Writes korvel/console/tests/data/: rutile_xray.dat, rutile_neutron.dat
(XYDATA), rutile_both.kvc and rutile_true.txt (the simulated value of every
refined parameter, by the names kv2k gives them). With --check everything is
rebuilt in memory and compared with the committed files.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_example_pattern as example  # noqa: E402  (exits 77 without cctbx and numpy)
import numpy as np  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "korvel", "console", "tests", "data")
SEED = 20261220

CU_KA1, CU_KA2, KA2_RATIO, CTHM = example.CU_KA1, example.CU_KA2, example.KA2_RATIO, example.CTHM
NEUTRON_LAMBDA, WDT = example.NEUTRON_LAMBDA, example.WDT

CELL = (4.5937, 2.9587)
ATOMS = [  # label, element, x, y, z, Biso, multiplicity of the site
    ("Ti", "Ti", 0.0, 0.0, 0.0, 0.35, 2),
    ("O", "O", 0.30479, 0.30479, 0.0, 0.50, 4),
]
GENERAL_MULT = 16
# The user species of the X-ray pattern: Ti with f', f'' of its own (the
# built-in table gives 0.189 and 1.807 at Cu Kalpha1).
USER_TI_FP, USER_TI_FDP = 0.30, 0.50

# Backgrounds of a thousand counts and more: weights 1/counts bias a fitted
# level by about one count low, a bias that stays well inside its sigma here.
PATTERNS = {
    "xray": dict(job=0, lam1=CU_KA1, lam2=CU_KA2, ratio=KA2_RATIO, cthm=CTHM, thmin=15.0, step=0.02,
                 thmax=125.0, bkpos=70.0, zero=0.015, counts=30000.0,
                 U=0.1200, V=-0.0600, W=0.0500, eta0=0.3500, X=0.0020,
                 bkg=(1000.0, -200.0, 120.0, 0.0, 0.0, 0.0)),
    "neutron": dict(job=1, lam1=NEUTRON_LAMBDA, lam2=NEUTRON_LAMBDA, ratio=0.0, cthm=0.0, thmin=10.0, step=0.05,
                    thmax=150.0, bkpos=80.0, zero=-0.030, counts=15000.0,
                    U=0.3500, V=-0.3500, W=0.2000, eta0=0.1000, X=0.0,
                    bkg=(1500.0, -250.0, 150.0, 0.0, 0.0, 0.0)),
}


def scattering():
    """The suite's tables for Ti and O, with the user's f' and f'' for Ti."""
    scat = example.suite_scattering(("Ti", "O"))
    scat["Ti"]["fp"], scat["Ti"]["fdp"] = USER_TI_FP, USER_TI_FDP
    return scat


def pseudo_voigt_widths(theta, tn, cs, t2, p):
    """One FWHM for both components and a mixing linear in 2theta."""
    return np.sqrt(p["U"] * tn * tn + p["V"] * tn + p["W"]), p["eta0"] + p["X"] * t2


def simulate(name, rng):
    p = dict(PATTERNS[name])
    radiation = "xray" if p["job"] == 0 else "neutron"
    n = int(round((p["thmax"] - p["thmin"]) / p["step"])) + 1
    x = p["thmin"] + p["step"] * np.arange(n)
    lam_pairs = [(p["lam1"], 1.0)] + ([(p["lam2"], p["ratio"])] if p["ratio"] > 0 else [])
    # Reflections beyond the last point whose tails reach it (Wdt FWHM of
    # up to a degree), as the refinement has them.
    _, d, mult, f2 = example.structure_factors(max(p["lam1"], p["lam2"]), p["thmax"] + 10.0, radiation, atoms=ATOMS,
                                               unit_cell=(CELL[0], CELL[0], CELL[1], 90, 90, 90),
                                               symbol="P 42/m n m", scat=scattering())
    p["scale"] = 1.0
    unit = example.profile(x, lam_pairs, d, mult, f2, p, pseudo_voigt_widths)
    p["scale"] = float("%.4g" % (p["counts"] / unit.max()))
    counts = rng.poisson(p["scale"] * unit + example.background(x, p)).astype(float)
    return p, x, counts, np.sqrt(np.maximum(counts, 1.0))


def start_values(p):
    return dict(zero=0.0, scale=p["scale"] * 1.15, U=p["U"] * 1.3, V=p["V"] * 0.7, W=p["W"] * 1.25,
                eta0=p["eta0"] + 0.10, X=0.0, bkg=[p["bkg"][0] * 1.1, 0.0, 0.0, 0.0, 0.0, 0.0])


# Refinement codes (10 * number + 1): a, c, x(O) = y(O), B(Ti), B(O); then per
# pattern zero, three background terms, scale, U, V, W, Shape1 and (X-rays
# only) the eta slope X.
def numbering(names):
    codes = {"a": 11.0, "c": 21.0, "x": 31.0, "B_Ti": 41.0, "B_O": 51.0, "patterns": []}
    k = 5
    for name in names:
        c = {}
        keys = ["zero", "b0", "b1", "b2", "scale", "U", "V", "W", "eta0"] + (["X"] if name == "xray" else [])
        for key in keys:
            k += 1
            c[key] = 10.0 * k + 1.0
        c.setdefault("X", 0.0)
        codes["patterns"].append(c)
    codes["count"] = k
    return codes


def control_file(patterns, names):
    codes = numbering(names)
    lines = ["COMM Rutile TiO2, X-rays and neutrons together, pseudo-Voigt (simulated)",
             "NPATT %3d" % len(names) + "".join("%3d" % 1 for _ in names),
             "W_PAT " + " ".join("1.0" for _ in names),
             "!Nph Dum Ias Nre Cry Opt Aut",
             "   1   0   0   0   0   0   0",
             "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int"]
    for n, p in enumerate(patterns, 1):
        nsc = 1 if p["job"] == 0 else 0
        lines.append("%4d   5   0   0%4d   0   0   0   0   0   0   0   0   0  !-> Patt#: %d" % (p["job"], nsc, n))
    lines += ["!", "!File names of data(patterns) files"] + ["rutile_%s.dat" % name for name in names]
    lines += ["!", "!Mat Kvc NLI Rpa Sym Sho", "   0   1   0   0   0   0",
              "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana"]
    lines += ["   0   0   1   0   0   0   3  10   0   0   0  !-> Patt#: %d" % n for n in range(1, len(names) + 1)]
    lines.append("!")
    for n, p in enumerate(patterns, 1):
        lines += ["! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# %d" % n,
                  " %8.6f %8.6f %8.5f %8.3f %7.4f %7.4f %7.4f %7.2f  %8.4f %7.4f" %
                  (p["lam1"], p["lam2"], p["ratio"], p["bkpos"], WDT, p["cthm"], 0.0, 0.0, 0.0, 0.0), "!"]
    lines += ["!NCY  Eps  R_at  R_an  R_pr  R_gl", " 20  0.10  1.00  1.00  0.70  1.00"]
    for n, p in enumerate(patterns, 1):
        lines += ["!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#: %d" % n,
                  "%11.4f%11.6f%11.4f   0.000   0.000" % (p["thmin"], p["step"], p["thmax"])]
    # The user species: built-in coefficients (type 2), own f' and f''.
    lines += ["!", "! Scattering factor of the user species for Pattern#  1 (label, f', f'', type)",
              "Ti  %9.5f %9.5f   2" % (USER_TI_FP, USER_TI_FDP)]
    lines += ["!", "%8d    !Number of refined parameters" % codes["count"]]
    for n, p in enumerate(patterns, 1):
        s, c = start_values(p), codes["patterns"][n - 1]
        lines += ["!",
                  "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# %d" % n,
                  "%9.5f%7.1f%9.5f%7.1f%9.5f%7.1f%9.6f%8.2f%4d" % (s["zero"], c["zero"], 0, 0, 0, 0, p["lam1"], 0, 0),
                  "!   Background coefficients/codes  for Pattern#%3d  (Polynomial of 6th degree)" % n,
                  "".join("%12.3f" % v for v in s["bkg"]),
                  "".join("%12.2f" % v for v in (c["b0"], c["b1"], c["b2"], 0, 0, 0))]
    ti, o = ATOMS
    lines += ["!-------------------------------------------------------------------------------",
              "!  Data for PHASE number:   1",
              "!-------------------------------------------------------------------------------",
              "Rutile TiO2", "!"]
    lines += example.multi_pattern_phase_lines(patterns, 2, 159.732, 5)
    lines += ["P 42/m n m           <--Space group symbol",
              "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
              "Ti     TI       %8.5f %8.5f %8.5f %8.5f  %8.5f   0   0   0    0" %
              (0.0, 0.0, 0.0, 0.60, ti[6] / GENERAL_MULT),
              "               %8.2f %8.2f %8.2f %8.2f  %8.2f" % (0, 0, 0, codes["B_Ti"], 0),
              "O      O        %8.5f %8.5f %8.5f %8.5f  %8.5f   0   0   0    0" %
              (0.3000, 0.3000, 0.0, 0.80, o[6] / GENERAL_MULT),
              "               %8.2f %8.2f %8.2f %8.2f  %8.2f" % (codes["x"], codes["x"], 0, codes["B_O"], 0)]
    a0, c0 = CELL[0] * 1.002, CELL[1] * 0.998
    for n, p in enumerate(patterns, 1):
        s, c = start_values(p), codes["patterns"][n - 1]
        lines += ["!-------> Profile Parameters for Pattern #  %d" % n,
                  "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model",
                  "  %10.4E %8.5f   0.00000   0.00000   0.00000   0.00000       0" % (s["scale"], s["eta0"]),
                  "  %10.5f %10.3f     0.000     0.000     0.000     0.000" % (c["scale"], c["eta0"]),
                  "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model",
                  " %10.6f %10.6f %10.6f %10.6f %10.6f   0.000000   0.000000    0" %
                  (s["U"], s["V"], s["W"], s["X"], 0.0),
                  " %10.3f %10.3f %10.3f %10.3f      0.000      0.000      0.000" % (c["U"], c["V"], c["W"], c["X"]),
                  "!     a          b         c        alpha      beta       gamma      #Cell Info",
                  " %10.6f %10.6f %10.6f  90.000000  90.000000  90.000000" % (a0, a0, c0),
                  " %10.5f %10.5f %10.5f    0.00000    0.00000    0.00000" % (codes["a"], codes["a"], codes["c"]),
                  "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L",
                  "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
                  "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00"]
    lines += ["!  2Th1/TOF1    2Th2/TOF2  Pattern to plot",
              "%12.3f%12.3f%8d" % (patterns[0]["thmin"], patterns[0]["thmax"], 1)]
    return "\n".join(lines) + "\n"


def true_values(patterns, names):
    ti, o = ATOMS
    lines = ["# made by tools/make_npr5_check.py: the simulated value of every refined parameter",
             "Cell_A_ph1_pat1 %.6g" % CELL[0], "Cell_C_ph1_pat1 %.6g" % CELL[1],
             "X_O_ph1 %.6g" % o[2], "Biso_Ti_ph1 %.6g" % ti[5], "Biso_O_ph1 %.6g" % o[5]]
    for n, (p, name) in enumerate(zip(patterns, names), 1):
        lines += ["Zero_pat%d %.6g" % (n, p["zero"]), "Scale_ph1_pat%d %.6g" % (n, p["scale"])]
        lines += ["%s-Cagl_ph1_pat%d %.6g" % (key, n, p[key]) for key in ("U", "V", "W")]
        lines += ["Bck_%d_pat%d %.6g" % (j, n, p["bkg"][j]) for j in range(3)]
        lines.append("EtaPV_ph1_pat%d %.6g" % (n, p["eta0"]))
        if name == "xray":
            lines.append("X-tan_ph1_pat%d %.6g" % (n, p["X"]))
    return "\n".join(lines) + "\n"


def main():
    rng = np.random.default_rng(SEED)
    names = ["xray", "neutron"]
    files, patterns = {}, []
    for name in names:
        p, x, y, s = simulate(name, rng)
        patterns.append(p)
        files["rutile_%s.dat" % name] = example.data_file(name, p, x, y, s, "rutile TiO2", "tools/make_npr5_check.py",
                                                           SEED, "pseudo-Voigt")
    files["rutile_both.kvc"] = control_file(patterns, names)
    files["rutile_true.txt"] = true_values(patterns, names)
    return example.write_or_check(files, OUT)


if __name__ == "__main__":
    sys.exit(main())
