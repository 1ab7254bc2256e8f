#!/usr/bin/env python3
"""Refinements that go wrong, made as the bundled example is
(tools/make_example_pattern.py): patterns simulated with cctbx structure
factors and numpy profiles, none of our code, and control files that start
kv2k where a careless least-squares cycle fails.

  lafeo3.dat  LaFeO3 (P n m a), Cu Kalpha1+2, every peak shifted by a zero
      offset and a sample displacement (SyCos cos theta), which the least
      squares can hardly tell apart once the cell is refined too: their
      correlation is -0.9999, a long valley of nearly equal Chi2. This noise
      realisation puts the minimum 1.5 sigma from the simulated values along
      the valley.
  lafeo3_valley.kvc  zero, displacement, the three cell lengths, scale and
      two background terms refined from a start on the floor of the valley,
      where Chi2 is 1.20 (the zero a degree off the minimum).
  lafeo3_truth.kvc   the same job started at the simulated values.
  lafeo3_relaxed.kvc the same job from the simulated values with the
      zero and the displacement relaxed six times over (R_gl 6): every cycle
      overshoots the minimum further along the valley, a divergence.
  lafeo3_worse.kvc   the same relaxed job for two cycles only: it ends worse
      than it started, though not far.
  lafeo3_two_zeros.kvc  the zero refined twice, as the pattern's and as the
      phase's (Ph_Shift): two parameters with the same derivatives.
  lafeo3_overflow.kvc  the truth but for a B of -300 on La (a slip for 0.30):
      exp(-B s^2) overflows single precision from about 67 degrees on.
  ti3sic2.dat  Ti3SiC2 (P 63/m m c), Cu Kalpha1+2.
  ti3sic2_ends.kvc  the cell, zero, scale and a six-term background refined
      from the two ends of the pattern (50 to 130 degrees excluded) with the
      weights of maximum likelihood (Iwg 1) and the background centred far
      off the data (Bkpos 200): a background polynomial that the least
      squares can only just resolve.
  ti3sic2_flat.kvc  the same without the exclusion, Bkpos 80, the background
      started at 0: the first calculated pattern is 0 between the peaks,
      where Iwg 1 gives a weight of 1/0.

The minimum of the valley job is found here by Gauss-Newton on the same
model in double precision (numeric derivatives), and written to
lafeo3_minimum.txt with the standard deviation of each parameter (the
inverse normal matrix times Chi2) under the names kv2k gives them;
ti3sic2_true.txt holds the values the Ti3SiC2 pattern was made with.

Writes korvel/console/tests/data/. With --check everything is rebuilt in
memory and compared with the committed files.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_example_pattern as example  # noqa: E402  (exits 77 without cctbx and numpy)
import numpy as np  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "korvel", "console", "tests", "data")
SEED = 2
MADE_BY = "tools/make_divergence_check.py"

CU_KA1, CU_KA2, KA2_RATIO, CTHM = example.CU_KA1, example.CU_KA2, example.KA2_RATIO, example.CTHM
WDT = example.WDT

LAFEO3 = dict(
    name="LaFeO3 perovskite", cell=(5.5570, 7.8550, 5.5630), gamma=90.0, symbol="P n m a", general=8, atz=971.0,
    atoms=[  # label, element, x, y, z, Biso, multiplicity of the site
        ("La", "La", 0.03050, 0.25, 0.99350, 0.50, 4),
        ("Fe", "Fe", 0.0, 0.0, 0.5, 0.40, 4),
        ("O1", "O", 0.48650, 0.25, 0.07250, 0.70, 4),
        ("O2", "O", 0.28400, 0.03900, 0.71600, 0.70, 8),
    ],
    pattern=dict(job=0, lam1=CU_KA1, lam2=CU_KA2, ratio=KA2_RATIO, cthm=CTHM, thmin=20.0, step=0.02, thmax=120.0,
                 bkpos=55.0, zero=0.030, sycos=-0.060, counts=20000.0,
                 U=0.0400, V=-0.0200, W=0.0200, X=0.0, Y=0.0400,
                 bkg=(300.0, -50.0, 30.0, 0.0, 0.0, 0.0)))

TI3SIC2 = dict(
    name="Ti3SiC2 MAX phase", cell=(3.0665, 3.0665, 17.6710), gamma=120.0, symbol="P 63/m m c", general=24,
    atz=391.8,
    atoms=[
        ("Ti1", "Ti", 0.0, 0.0, 0.0, 0.40, 2),
        ("Ti2", "Ti", 1 / 3, 2 / 3, 0.13500, 0.40, 4),
        ("Si", "Si", 0.0, 0.0, 0.25, 0.60, 2),
        ("C", "C", 1 / 3, 2 / 3, 0.57250, 0.50, 4),
    ],
    pattern=dict(job=0, lam1=CU_KA1, lam2=CU_KA2, ratio=KA2_RATIO, cthm=CTHM, thmin=10.0, step=0.02, thmax=150.0,
                 bkpos=80.0, zero=0.010, sycos=0.0, counts=8000.0,
                 U=0.0300, V=-0.0150, W=0.0150, X=0.0, Y=0.0350,
                 bkg=(150.0, -30.0, 20.0, 0.0, 0.0, 0.0)))


def positions(t2, p):
    """The observed peak position of a reflection whose Bragg angle 2theta is
    t2 (degrees): zero offset and sample displacement."""
    return t2 + p["zero"] + p["sycos"] * np.cos(np.radians(t2 / 2))


def profile(x, lam_pairs, d, mult, f2, p):
    """Bragg intensity at the points x: the example's TCH pseudo-Voigt
    peaks, centred by positions()."""
    return example.profile(x, lam_pairs, d, mult, f2, p, example.tch_widths, positions)


class Model:
    """The pattern as a function of the refined parameters (name -> value,
    the others at the simulated values)."""

    def __init__(self, phase, p):
        self.phase, self.p = phase, dict(p)
        n = int(round((p["thmax"] - p["thmin"]) / p["step"])) + 1
        self.x = p["thmin"] + p["step"] * np.arange(n)
        self.lam_pairs = [(p["lam1"], 1.0)] + ([(p["lam2"], p["ratio"])] if p["ratio"] > 0 else [])
        # Reflections a little beyond the last point, whose tails reach it.
        self.hkl, _, self.mult, self.f2 = example.structure_factors(
            max(p["lam1"], p["lam2"]), p["thmax"] + 5.0, "xray" if p["job"] == 0 else "neutron", atoms=phase["atoms"],
            unit_cell=tuple(phase["cell"]) + (90, phase.get("beta", 90.0), phase["gamma"]), symbol=phase["symbol"],
            scat=example.suite_scattering(sorted({a[1] for a in phase["atoms"]})))
        self.h, self.k, self.l = (np.array([v[i] for v in self.hkl], dtype=float) for i in range(3))

    def d_spacings(self, a, b, c, beta=90.0):
        if self.phase["gamma"] == 120.0:
            return 1.0 / np.sqrt(4.0 / 3.0 * (self.h ** 2 + self.h * self.k + self.k ** 2) / a ** 2 + (self.l / c) ** 2)
        if beta != 90.0:
            # Monoclinic, unique axis b.
            sb, cb = math.sin(math.radians(beta)), math.cos(math.radians(beta))
            return 1.0 / np.sqrt(((self.h / a) ** 2 + (self.l / c) ** 2 - 2.0 * self.h * self.l * cb / (a * c)) / sb ** 2
                                 + (self.k / b) ** 2)
        return 1.0 / np.sqrt((self.h / a) ** 2 + (self.k / b) ** 2 + (self.l / c) ** 2)

    def parameters(self, values):
        p = dict(self.p)
        p.update({k: v for k, v in values.items() if k in p})
        p["bkg"] = [values.get("b%d" % j, v) for j, v in enumerate(p["bkg"])]
        cell = [values.get(k, v) for k, v in zip(("a", "b", "c"), self.phase["cell"])]
        return p, self.d_spacings(*cell, values.get("beta", self.phase.get("beta", 90.0)))

    def __call__(self, values):
        p, d = self.parameters(values)
        return profile(self.x, self.lam_pairs, d, self.mult, self.f2, p) + example.background(self.x, p)


def simulate(phase, rng):
    p = dict(phase["pattern"])
    p["scale"] = 1.0
    model = Model(phase, p)
    unit = profile(model.x, model.lam_pairs, model.d_spacings(*phase["cell"], phase.get("beta", 90.0)), model.mult, model.f2, p)
    p["scale"] = float("%.4g" % (p["counts"] / unit.max()))
    model.p["scale"] = p["scale"]
    counts = rng.poisson(model({})).astype(float)
    return p, model, counts, np.sqrt(np.maximum(counts, 1.0))


# The refined parameters of the LaFeO3 jobs, their kv2k names and the steps
# of the numeric derivatives (relative for the scale).
REFINED = ["zero", "sycos", "a", "b", "c", "scale", "b0", "b1"]
NAMES = dict(zero="Zero_pat1", sycos="SyCos_pat1", a="Cell_A_ph1_pat1", b="Cell_B_ph1_pat1", c="Cell_C_ph1_pat1",
             scale="Scale_ph1_pat1", b0="Bck_0_pat1", b1="Bck_1_pat1")
STEPS = dict(zero=1e-4, sycos=1e-4, a=1e-5, b=1e-5, c=1e-5, scale=None, b0=1e-2, b1=1e-2)
CODES = {k: 10.0 * (n + 1) + 1.0 for n, k in enumerate(REFINED)}


def chi2(model, y, s, values):
    r = (y - model(values)) / s
    return float(r @ r) / (len(y) - len(REFINED))


def jacobian(model, values):
    cols = []
    for k in REFINED:
        h = STEPS[k] or abs(values[k]) * 1e-5
        up, down = dict(values), dict(values)
        up[k] += h
        down[k] -= h
        cols.append((model(up) - model(down)) / (2 * h))
    return np.array(cols).T


def gauss_newton(model, y, s, start, cycles=30):
    """The least-squares minimum from start, in double precision: the
    values, their standard deviations (inverse normal matrix times Chi2)
    and the normal matrix."""
    values = dict(start)
    w = 1.0 / (s * s)
    for _ in range(cycles):
        J = jacobian(model, values)
        M = J.T @ (J * w[:, None])
        step = np.linalg.solve(M, J.T @ (w * (y - model(values))))
        for k, v in zip(REFINED, step):
            values[k] += v
        if np.max(np.abs(step) / np.sqrt(np.diag(np.linalg.inv(M)))) < 1e-4:
            break
    J = jacobian(model, values)
    M = J.T @ (J * w[:, None])
    sig = np.sqrt(np.diag(np.linalg.inv(M)) * max(1.0, chi2(model, y, s, values)))
    return values, dict(zip(REFINED, sig)), M


def valley_start(model, y, s, minimum, M, target):
    """The point along the softest direction of the normal matrix (scaled
    to unit diagonal) from the minimum where Chi2 reaches target."""
    d = np.sqrt(np.diag(M))
    eigen, vectors = np.linalg.eigh(M / np.outer(d, d))
    v = vectors[:, 0] / d
    v *= np.sign(v[REFINED.index("zero")])
    at = lambda t: {k: minimum[k] + t * dv for k, dv in zip(REFINED, v)}  # noqa: E731
    lo, hi = 0.0, math.sqrt((target - 1.0) * (len(y) - len(REFINED)) / eigen[0])
    while chi2(model, y, s, at(hi)) < target:
        hi *= 2
    for _ in range(40):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if chi2(model, y, s, at(mid)) < target else (lo, mid)
    return at(0.5 * (lo + hi))


def control_file(phase, p, start, title, data, codes=CODES, ncy=20, r_gl=1.0, bkpos=None, iwg=0, regions=(),
                 biso=None, atom_codes=None, occ=None):
    """A single-pattern control file refining `codes` from `start` (the
    other values at the simulated ones); a code "phzero" refines the phase's
    own zero as well, "U", "V", "W" the widths, `biso` and `occ` replace the
    B and the occupancy of atoms by label, `atom_codes` gives an atom's codes
    of B and occupancy by label ((B, occ)) or of x, y, z, B and occupancy
    ((x, y, z, B, occ))."""
    c = dict.fromkeys(["zero", "sycos", "a", "b", "c", "beta", "scale", "phzero", "U", "V", "W"] +
                      ["b%d" % j for j in range(6)], 0.0)
    c.update(codes)
    v = dict(zero=p["zero"], sycos=p["sycos"], a=phase["cell"][0], b=phase["cell"][1], c=phase["cell"][2],
             beta=phase.get("beta", 90.0), scale=p["scale"], U=p["U"], V=p["V"], W=p["W"], **{"b%d" % j: p["bkg"][j] for j in range(6)})
    v.update(start)
    atom_codes = atom_codes or {}
    numbers = {int(abs(k)) // 10 for k in list(c.values()) + [k for a in atom_codes.values() for k in a] if k}
    name = data[:-4]
    lines = ["COMM " + title,
             "! Current global Chi2 (Bragg contrib.) =  0.1000E+07",
             "! Files => DAT-file: %s,  KVC-file: %s" % (data, name),
             "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
             "%4d   7   1   0%4d   0   0   0%4d   0   0   0   0   0   0   0   0   0   0" % (p["job"], len(regions), iwg),
             "!",
             "!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
             "   0   0   1   0   1   0   0   0   0   3  10   0   0   0   0   0   0",
             "!",
             "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 1",
             " %8.6f %8.6f %8.5f %8.3f %7.4f %7.4f %7.4f %7.2f  %8.4f %7.4f" %
             (p["lam1"], p["lam2"], p["ratio"], bkpos or p["bkpos"], WDT, p["cthm"], 0.0, 0.0, 0.0, 0.0),
             "!",
             "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
             "%3d  0.10  1.00  1.00  1.00 %5.2f %11.4f%11.6f%11.4f   0.000   0.000" %
             (ncy, r_gl, p["thmin"], p["step"], p["thmax"])]
    if regions:
        lines += ["!  Excluded regions (LowT  HighT) for Pattern#  1"] + ["%10.2f%10.2f" % r for r in regions]
    lines += ["!", "%8d    !Number of refined parameters" % len(numbers),
              "!",
              "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1",
              "%9.5f%7.1f%9.5f%7.1f%9.5f%7.1f%9.6f%8.2f%4d" %
              (v["zero"], c["zero"], v["sycos"], c["sycos"], 0, 0, p["lam1"], 0, 0),
              "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)",
              # Five significant digits: what Tabrell's background grid shows.
              "".join("%12.3f" % float("%.5g" % v["b%d" % j]) for j in range(6)),
              "".join("%12.2f" % c["b%d" % j] for j in range(6)),
              "!-------------------------------------------------------------------------------",
              "!  Data for PHASE number:   1",
              "!-------------------------------------------------------------------------------",
              phase["name"],
              "!",
              "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
              "%4d   0   0 0.0 0.0 1.0   0   0   0   0   0   %12.3f   0   7   1" % (len(phase["atoms"]), phase["atz"]),
              "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains",
              "   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0 %6d      0" % (1 if c["phzero"] else 0),
              "%-21s<--Space group symbol" % phase["symbol"],
              "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes"]
    for atom in phase["atoms"]:
        label, element, x, y, z, b, mult = atom[:7]
        site = (occ or {}).get(label, atom[7] if len(atom) > 7 else 1.0)
        codes5 = tuple(atom_codes.get(label, (0, 0)))
        codes5 = codes5 if len(codes5) == 5 else (0, 0, 0) + codes5
        lines += ["%-6s %-6s %8.5f %8.5f %8.5f %8.5f  %8.5f   0   0   0    0" %
                  (label, element.upper(), x, y, z, (biso or {}).get(label, b), site * mult / phase["general"]),
                  "               %8.2f %8.2f %8.2f %8.2f  %8.2f" % codes5]
    lines += ["!-------> Profile Parameters for Pattern #  1",
              "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model",
              "  %10.4E  0.00000   0.00000   0.00000   0.00000   0.00000       0" % v["scale"],
              "  %10.5f     0.000     0.000     0.000     0.000     0.000" % c["scale"],
              "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model",
              " %10.6f %10.6f %10.6f %10.6f %10.6f   0.000000   0.000000    0" % (v["U"], v["V"], v["W"], p["X"], p["Y"]),
              " %10.3f %10.3f %10.3f      0.000      0.000      0.000      0.000" % (c["U"], c["V"], c["W"]),
              "!     a          b         c        alpha      beta       gamma      #Cell Info",
              " %10.6f %10.6f %10.6f  90.000000 %10.6f %10.6f" % (v["a"], v["b"], v["c"], v["beta"], phase["gamma"]),
              " %10.5f %10.5f %10.5f    0.00000 %10.5f    0.00000" % (c["a"], c["b"], c["c"], c["beta"]),
              "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L",
              "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
              "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00"]
    if c["phzero"]:
        lines += ["!      Zero_ph      SyCos_ph      SySin_ph ",
                  "%14.6f%14.6f%14.6f" % (0, 0, 0), "%14.6f%14.6f%14.6f" % (c["phzero"], 0, 0)]
    lines += ["!  2Th1/TOF1    2Th2/TOF2  Pattern to plot", "%12.3f%12.3f%8d" % (p["thmin"], p["thmax"], 1)]
    return "\n".join(lines) + "\n"


def lafeo3_files(rng):
    p, model, y, s = simulate(LAFEO3, rng)
    truth = dict(zero=p["zero"], sycos=p["sycos"], a=LAFEO3["cell"][0], b=LAFEO3["cell"][1], c=LAFEO3["cell"][2],
                 scale=p["scale"], b0=p["bkg"][0], b1=p["bkg"][1])
    values, sig, M = gauss_newton(model, y, s, truth)
    start = valley_start(model, y, s, values, M, 1.20)
    data = "lafeo3.dat"
    minimum = ["# made by %s: the least-squares minimum of lafeo3_valley.kvc and lafeo3_truth.kvc (Gauss-Newton in "
               "double precision): name, value, standard deviation" % MADE_BY]
    minimum += ["%s %.8g %.4g" % (NAMES[k], values[k], sig[k]) for k in REFINED]
    return {data: example.data_file("lafeo3", p, model.x, y, s, "LaFeO3 perovskite", MADE_BY, SEED),
            "lafeo3_valley.kvc": control_file(LAFEO3, p, start, "LaFeO3, zero and displacement from the valley", data),
            "lafeo3_truth.kvc": control_file(LAFEO3, p, truth, "LaFeO3, zero and displacement from the truth", data),
            "lafeo3_relaxed.kvc": control_file(LAFEO3, p, truth, "LaFeO3, zero and displacement relaxed six times",
                                               data, r_gl=6.0),
            "lafeo3_worse.kvc": control_file(LAFEO3, p, truth, "LaFeO3, two cycles relaxed six times", data, ncy=2,
                                             r_gl=6.0),
            "lafeo3_two_zeros.kvc": control_file(LAFEO3, p, truth, "LaFeO3, the zero of the pattern and of the phase",
                                                 data, codes=dict(CODES, phzero=91.0)),
            "lafeo3_overflow.kvc": control_file(LAFEO3, p, truth, "LaFeO3, a B of -300 for La", data,
                                                biso={"La": -300.0}),
            "lafeo3_minimum.txt": "\n".join(minimum) + "\n"}


def ti3sic2_files(rng):
    p, model, y, s = simulate(TI3SIC2, rng)
    a, c = TI3SIC2["cell"][0], TI3SIC2["cell"][2]
    start = dict(a=a * 1.002, b=a * 1.002, c=c * 0.998)
    codes = dict(zero=11.0, a=21.0, b=21.0, c=31.0, scale=41.0, **{"b%d" % j: 10.0 * (5 + j) + 1.0 for j in range(6)})
    data = "ti3sic2.dat"
    truth = ["# made by %s: the simulated value of the refined structure and pattern parameters" % MADE_BY,
             "Cell_A_ph1_pat1 %.6g" % a, "Cell_C_ph1_pat1 %.6g" % c, "Zero_pat1 %.6g" % p["zero"],
             "Scale_ph1_pat1 %.6g" % p["scale"]]
    return {data: example.data_file("ti3sic2", p, model.x, y, s, "Ti3SiC2 MAX phase", MADE_BY, SEED),
            "ti3sic2_ends.kvc": control_file(TI3SIC2, p, start, "Ti3SiC2, the two ends of the pattern, Iwg 1", data,
                                             codes=codes, bkpos=200.0, iwg=1, regions=[(50.0, 130.0)]),
            "ti3sic2_flat.kvc": control_file(TI3SIC2, p, dict(start, b0=0.0, b1=0.0, b2=0.0),
                                             "Ti3SiC2, the background started at 0, Iwg 1", data, codes=codes, iwg=1),
            "ti3sic2_true.txt": "\n".join(truth) + "\n"}


def main():
    rng = np.random.default_rng(SEED)
    files = lafeo3_files(rng)
    files.update(ti3sic2_files(rng))
    return example.write_or_check(files, OUT)


if __name__ == "__main__":
    sys.exit(main())
