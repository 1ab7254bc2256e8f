#!/usr/bin/env python3
"""kv2k's quantitative phase analysis on mixtures simulated without any of our
code, run as a user runs it: a control file and a data file in a folder.

The patterns are those of tools/make_example_pattern.py (cctbx structure
factors with the suite's scattering tables, numpy Thompson-Cox-Hastings
pseudo-Voigt peaks, Cu Kalpha1+2, Poisson noise from a fixed seed). The
scale of phase i is made from its weight fraction by the relation of Hill and
Howard, S_i = K W_i / (Z M V)_i, with the cell masses from the IUPAC atomic
weights.

Checked:
  - rutile with Ti at 0.95 of its site listed first (so that the program's
    own cell content, which takes the first site as full, is wrong), 30 % by
    weight with corundum, ATZ given in the control file as the true cell
    mass: the refined fraction is the truth within 3 sigma, the Bragg block
    lists the given ATZ and the rewritten control file keeps it; a second run
    with twice that ATZ gives the fraction that follows from the first;
  - 95/5 corundum/rutile and a three-phase mixture with 2 % of periclase: the
    sigmas of the fractions equal those that numpy propagates through
    W_i = S_i Z_i M_i V_i / sum_j S_j Z_j M_j V_j from the run's own listing
    (the refined values and sigmas of the scales and cells, their correlations
    from the printed inverse of the normal matrix); in two phases both are
    equal (W_1 = 1 - W_2); every fraction is the truth within 3 sigma;
  - the 95/5 mixture over ten noise realisations: the spread of the refined
    fractions is that of the sigmas;
  - a computed ATZ written back stays computed: a run with Ti full and
    fixed, then its control file with Ti's occupancy freed, gives the
    fraction that file gives with ATZ 0, and ATZ follows the occupancy.

    weight_fractions_check.py KV2K WORK
Exit 77 when cctbx or numpy is missing."""
import math
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "tools"))
sys.path.insert(0, TOOLS)

try:
    import numpy as np
    import make_example_pattern as sim
except (ImportError, SystemExit):
    print("python3-cctbx and numpy are needed", file=sys.stderr)
    sys.exit(77)

import unattended  # noqa: E402

SEED = 20270185
# IUPAC standard atomic weights.
WEIGHT = {"Ti": 47.867, "O": 15.999, "Al": 26.9815, "Mg": 24.305}

# Per phase: space group, cell, lattice kind for the volume, atoms (label,
# element, x, y, z, Biso, site multiplicity, occupancy) with the general
# multiplicity of the group, and the atom whose Biso is refined.
PHASES = {
    "corundum": dict(symbol="R -3 c", cctbx="R -3 c :H", kind="hexagonal", a=4.7590, c=12.9910, general=36,
                     atoms=[("Al", "Al", 0.0, 0.0, 0.35230, 0.30, 12, 1.0),
                            ("O", "O", 0.30640, 0.0, 0.25, 0.35, 18, 1.0)]),
    "rutile": dict(symbol="P 42/m n m", cctbx="P 42/m n m", kind="tetragonal", a=4.5937, c=2.9587, general=16,
                   atoms=[("Ti", "Ti", 0.0, 0.0, 0.0, 0.45, 2, 1.0),
                          ("O", "O", 0.30480, 0.30480, 0.0, 0.60, 4, 1.0)]),
    "periclase": dict(symbol="F m -3 m", cctbx="F m -3 m", kind="cubic", a=4.2112, c=4.2112, general=192,
                      atoms=[("Mg", "Mg", 0.0, 0.0, 0.0, 0.30, 4, 1.0),
                             ("O", "O", 0.5, 0.5, 0.5, 0.35, 4, 1.0)]),
}

PATTERN = dict(job=0, lam1=sim.CU_KA1, lam2=sim.CU_KA2, ratio=sim.KA2_RATIO, cthm=sim.CTHM, thmin=15.0,
               step=0.025, thmax=105.0, bkpos=60.0, zero=0.015, counts=40000.0,
               U=0.0200, V=-0.0100, W=0.0150, X=0.0, Y=0.0400, bkg=(150.0, -30.0, 20.0, 0.0, 0.0, 0.0))


def cell_mass(phase):
    return sum(m * occ * WEIGHT[el] for _, el, _, _, _, _, m, occ in phase["atoms"])


def cell_volume(phase):
    a, c = phase["a"], phase["c"]
    return {"hexagonal": math.sqrt(3) / 2 * a * a * c, "tetragonal": a * a * c, "cubic": a ** 3}[phase["kind"]]


def unit_profiles(mixture, x):
    """Each phase's pattern for a scale of 1 (no background)."""
    lam_pairs = [(PATTERN["lam1"], 1.0), (PATTERN["lam2"], PATTERN["ratio"])]
    scat = sim.suite_scattering(("Ti", "O", "Al", "Mg"))
    out = []
    for phase, _ in mixture:
        cell = (phase["a"], phase["a"], phase["c"], 90, 90, 120 if phase["kind"] == "hexagonal" else 90)
        _, d, mult, f2 = sim.structure_factors(PATTERN["lam2"], PATTERN["thmax"] + 2.0, "xray",
                                               atoms=phase["atoms"], unit_cell=cell, symbol=phase["cctbx"],
                                               scat=scat)
        out.append(sim.profile(x, lam_pairs, d, mult, f2, dict(PATTERN, scale=1.0)))
    return out


def true_scales(mixture, units):
    """S_i = K W_i / (Z M V)_i, K giving the strongest point the counts asked."""
    rel = [w / (cell_mass(ph) * cell_volume(ph)) for ph, w in mixture]
    total = sum(r * u for r, u in zip(rel, units))
    k = PATTERN["counts"] / total.max()
    return [k * r for r in rel]


def atom_lines(atom, general, b_code, occ_code, start_b, start_occ):
    label, el, x, y, z, biso, m, occ = atom
    return ["%-6s %-4s %9.5f%9.5f%9.5f%9.5f%10.5f   0   0   0    0" %
            (label, el.upper(), x, y, z, start_b, m * occ * start_occ / general),
            "               %9.2f%9.2f%9.2f%9.2f%9.2f" % (0, 0, 0, b_code, occ_code)]


def control_file(title, mixture, scales, atz, data_name, refine_occ=(), kvc=1):
    """The single-pattern control file: zero, three background terms and per
    phase the scale, the cell and Biso of the first atom refined (and its
    occupancy for the phases numbered in refine_occ), from start values off
    the truth. kvc 0: the control file is not written back (the codes stay
    split at the end of the run)."""
    n = [0]

    def code():
        n[0] += 1
        return 10.0 * n[0] + 1.0

    p = PATTERN
    zero_code, b_codes = code(), [code() for _ in range(3)]
    phases = []
    for k, ((phase, _), scale) in enumerate(zip(mixture, scales), 1):
        c_scale, c_b, c_a = code(), code(), code()
        c_occ = code() if k in refine_occ else 0.0
        c_c = c_a if phase["kind"] == "cubic" else code()
        a0, c0 = phase["a"] * 1.0005, phase["c"] * (1.0005 if phase["kind"] == "cubic" else 0.9995)
        gamma = 120.0 if phase["kind"] == "hexagonal" else 90.0
        lines = ["!-------------------------------------------------------------------------------",
                 "!  Data for PHASE number: %3d" % k,
                 "!-------------------------------------------------------------------------------",
                 phase["name"],
                 "!",
                 "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
                 "%4d   0   0 0.0 0.0 1.0   0   0   0   0   0 %14.3f   0   7   1" % (len(phase["atoms"]), atz[k - 1]),
                 "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains",
                 "   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0",
                 "%-20s <--Space group symbol" % phase["symbol"],
                 "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes"]
        for j, atom in enumerate(phase["atoms"]):
            first = j == 0
            lines += atom_lines(atom, phase["general"], c_b if first else 0.0, c_occ if first else 0.0,
                                atom[5] + (0.2 if first else 0.0), 0.97 if first and c_occ else 1.0)
        lines += ["!-------> Profile Parameters for Pattern #  1",
                  "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model",
                  "  %10.4E  0.00000   0.00000   0.00000   0.00000   0.00000       0" % (scale * 1.1),
                  "  %10.5f      0.000     0.000     0.000     0.000     0.000" % c_scale,
                  "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model",
                  " %10.6f %10.6f %10.6f %10.6f %10.6f   0.000000   0.000000    0" % (p["U"], p["V"], p["W"], p["X"], p["Y"]),
                  "      0.000      0.000      0.000      0.000      0.000      0.000      0.000",
                  "!     a          b         c        alpha      beta       gamma      #Cell Info",
                  " %10.6f %10.6f %10.6f  90.000000  90.000000 %10.6f" % (a0, a0, c0, gamma),
                  " %10.5f %10.5f %10.5f    0.00000    0.00000    0.00000" % (c_a, c_a, c_c),
                  "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L",
                  "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
                  "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00"]
        phases += lines
    start_b = [p["bkg"][0] * 1.1, 0.0, 0.0, 0.0, 0.0, 0.0]
    # Mat 3: the inverse of the normal matrix in the listing; Rpa -3: the
    # values and sigmas in full in the .seq summary.
    head = ["COMM " + title,
            "! Files => DAT-file: %s.dat,  KVC-file: %s" % (data_name, data_name),
            "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
            "   0   7%4d   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0" % len(mixture),
            "!",
            "!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
            "   0   0   0   3%4d   0   0   0   0   0  10  -3   0   0   0   0   0" % kvc,
            "!",
            "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 1",
            " %8.6f %8.6f %8.5f %8.3f %7.4f %7.4f %7.4f %7.2f  %8.4f %7.4f" %
            (p["lam1"], p["lam2"], p["ratio"], p["bkpos"], sim.WDT, p["cthm"], 0.0, 0.0, 0.0, 0.0),
            "!",
            "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
            " 20  0.10  1.00  1.00  1.00  1.00 %11.4f%11.6f%11.4f   0.000   0.000" % (p["thmin"], p["step"], p["thmax"]),
            "!",
            "%8d    !Number of refined parameters" % n[0],
            "!",
            "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1",
            "%9.5f%7.1f%9.5f%7.1f%9.5f%7.1f%9.6f%8.2f%4d" % (0.0, zero_code, 0, 0, 0, 0, p["lam1"], 0, 0),
            "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)",
            "".join("%12.3f" % v for v in start_b),
            "".join("%12.2f" % v for v in b_codes + [0, 0, 0])]
    tail = ["!  2Th1/TOF1    2Th2/TOF2  Pattern to plot", "%12.3f%12.3f%8d" % (p["thmin"], p["thmax"], 1)]
    return "\n".join(head + phases + tail) + "\n"


class Mixture:
    """A simulated mixture: the phases with their true weight fractions (%)."""

    def __init__(self, name, parts, occupancy=None):
        self.name = name
        self.mixture = []
        for key, w in parts:
            phase = dict(PHASES[key], name=key)
            if occupancy and key in occupancy:
                atoms = list(phase["atoms"])
                atoms[0] = atoms[0][:7] + (occupancy[key],)
                phase["atoms"] = atoms
            self.mixture.append((phase, w))
        n = int(round((PATTERN["thmax"] - PATTERN["thmin"]) / PATTERN["step"])) + 1
        self.x = PATTERN["thmin"] + PATTERN["step"] * np.arange(n)
        self.units = unit_profiles(self.mixture, self.x)
        self.scales = true_scales(self.mixture, self.units)
        self.ycalc = sum(s * u for s, u in zip(self.scales, self.units)) + sim.background(self.x, PATTERN)

    def data(self, rng):
        counts = rng.poisson(self.ycalc).astype(float)
        sigma = np.sqrt(np.maximum(counts, 1.0))
        p = dict(PATTERN, scale=1.0)
        return sim.data_file("mixture", p, self.x, counts, sigma, sample=self.name,
                             made_by="korvel/output/tests/weight_fractions_check.py", seed=SEED)


def run_job(kv2k, place, code, kvc, dat):
    if os.path.isdir(place):
        shutil.rmtree(place)
    os.makedirs(place)
    for name, text in ((code + ".kvc", kvc), (code + ".dat", dat)):
        with open(os.path.join(place, name), "w") as f:
            f.write(text)
    env = dict(os.environ, OMP_NUM_THREADS=os.environ.get("OMP_NUM_THREADS", "2"))
    r = unattended.run([kv2k, code], cwd=place, capture_output=True, text=True, env=env, time_limit=120)
    if r.returncode != 0:
        raise SystemExit("%s: kv2k ended with %d:\n%s" % (place, r.returncode, (r.stdout + r.stderr)[-2000:]))
    if "Convergence reached" not in r.stdout:
        raise SystemExit("%s: kv2k did not converge in its cycles:\n%s" % (place, r.stdout[-2000:]))
    return Listing(place, code)


class Listing:
    """What a run printed: the listing, its .seq summary, the control file."""

    def __init__(self, place, code):
        self.place, self.code = place, code
        self.out = open(os.path.join(place, code + ".out"), errors="replace").read()
        seq = open(os.path.join(place, code + ".seq"), errors="replace").read()
        # The fractions in full: "     k    Weight_Fraction:   W   sigma".
        self.fractions = [(float(w), float(s)) for w, s in
                          re.findall(r"^ +\d+ +Weight_Fraction: +(\S+) +(\S+)", seq, re.M)]
        self.printed = [(float(w), float(s)) for w, s in
                        re.findall(r"Fract\(%\): +([-0-9.]+)\( *([-0-9.]+)\)", self.out)]
        self.atz = [float(v) for v in re.findall(r"ATZ: +([-0-9.]+)", self.out)]
        self.params = {}
        self.order = []
        for m in re.finditer(r"->  Parameter number +(\d+) : +(\S+) +(\S+) *\( \+/- +(\S+) *\)", self.out):
            self.params[m.group(2)] = (int(m.group(1)), float(m.group(3)), float(m.group(4)))
        self.matrix = self.inverse_matrix(len(self.params))

    def inverse_matrix(self, n):
        """The printed inverse of the normal matrix (rows: I4, n G11.3, G14.3)."""
        at = self.out.rindex("Inverse of the LSQ matrix")
        lines = self.out[at:].splitlines()
        rows = [ln for ln in lines[1:] if re.match(r"^ {0,3}\d+ ", ln) and len(ln) >= 4 + 11 * n][:n]
        m = np.array([[float(r[4 + 11 * j:15 + 11 * j]) for j in range(n)] for r in rows])
        if m.shape != (n, n):
            raise SystemExit("%s: the inverse matrix of %d parameters was not found" % (self.place, n))
        return m

    def written(self):
        """The control file the run wrote back."""
        return open(os.path.join(self.place, self.code + ".kvc")).read()

    def kvc_atz(self):
        """ATZ of every phase line of the rewritten control file."""
        text = open(os.path.join(self.place, self.code + ".kvc")).read().splitlines()
        return [float(text[i + 1].split()[11]) for i, ln in enumerate(text) if ln.startswith("!Nat Dis Ang Pr1")]


def free_first_occupancy(kvc, label):
    """The control file with the occupancy of atom `label` refined as a new parameter."""
    lines = kvc.splitlines()
    i = next(i for i, ln in enumerate(lines) if ln.endswith("!Number of refined parameters"))
    n = int(lines[i].split()[0]) + 1
    lines[i] = "%8d    !Number of refined parameters" % n
    a = next(i for i, ln in enumerate(lines) if ln.split()[:1] == [label])
    codes = lines[a + 1].rsplit(None, 1)[0]
    lines[a + 1] = codes + "%11.2f" % (10.0 * n + 1.0)
    return "\n".join(lines) + "\n"


def set_first_atz(kvc, atz):
    """The control file with the ATZ of its first phase line replaced."""
    lines = kvc.splitlines()
    i = next(i for i, ln in enumerate(lines) if ln.startswith("!Nat Dis Ang Pr1")) + 1
    values = lines[i].split()
    lines[i] = lines[i].replace(" " + values[11] + " ", " %*.3f " % (len(values[11]), atz), 1)
    return "\n".join(lines) + "\n"


def atz_first_site_full(phase, occ):
    """ATZ by the rule the listing states: the given occupancies o (in units
    of m/M) are those of a content whose first site is full times a factor
    f = o_1 M / m_1; ATZ is f^2 times the mass of that content."""
    M = phase["general"]
    f = occ[0] * M / phase["atoms"][0][6]
    return f * f * sum(o * M / f * WEIGHT[atom[1]] for atom, o in zip(phase["atoms"], occ))


def occupancy_term(listing, phase, k):
    """d ln ATZ / d ln o of the first atom, its occupancy as refined."""
    o1 = listing.params["Occ_%s_ph%d" % (phase["atoms"][0][0], k)][1]
    occ = [o1] + [a[6] * a[7] / phase["general"] for a in phase["atoms"][1:]]
    h = 1e-6
    up, down = atz_first_site_full(phase, [o1 * (1 + h)] + occ[1:]), atz_first_site_full(phase, [o1 * (1 - h)] + occ[1:])
    return (math.log(up) - math.log(down)) / (2 * h)


def numpy_sigmas(listing, mixture, atz, refine_occ=()):
    """sigma(W_i) (%) propagated by numpy from the run's refined values and
    sigmas of the scales, cells and occupancies and the correlations of the
    printed inverse matrix. The cell is refined through its reciprocal form,
    a decreasing function of each length: a length's correlations are those
    of its coefficient with the sign turned."""
    names, grads = [], []
    nph = len(mixture)
    # ln x_i = ln S_i + ln V_i + ln ATZ_i; ln V = 2 ln a + ln c, or 3 ln a.
    for k, (phase, _) in enumerate(mixture, 1):
        terms = [("Scale_ph%d_pat1" % k, 1.0, 1)]
        if phase["kind"] == "cubic":
            terms.append(("Cell_A_ph%d_pat1" % k, 3.0, -1))
        else:
            terms += [("Cell_A_ph%d_pat1" % k, 2.0, -1), ("Cell_C_ph%d_pat1" % k, 1.0, -1)]
        if k in refine_occ:
            terms.append(("Occ_%s_ph%d" % (phase["atoms"][0][0], k), occupancy_term(listing, phase, k), 1))
        for name, factor, sign in terms:
            names.append((name, sign))
            g = np.zeros(nph)
            g[k - 1] = factor
            grads.append(g)
    idx = [listing.params[n][0] - 1 for n, _ in names]
    sign = np.array([s for _, s in names])
    m = listing.matrix[np.ix_(idx, idx)]
    corr = m / np.sqrt(np.outer(np.diag(m), np.diag(m))) * np.outer(sign, sign)
    rel = np.array([listing.params[n][2] / listing.params[n][1] for n, _ in names])   # sigma of ln value
    cov = corr * np.outer(rel, rel)
    G = np.array(grads).T          # d ln x_i / d u
    x = np.array([listing.params["Scale_ph%d_pat1" % k][1] * atz[k - 1] *
                  volume_of(listing, phase, k) for k, (phase, _) in enumerate(mixture, 1)])
    w = x / x.sum()
    J = (G - w @ G) * w[:, None]   # d W_i / d u
    return 100.0 * w, 100.0 * np.sqrt(np.diag(J @ cov @ J.T))


def volume_of(listing, phase, k):
    a = listing.params["Cell_A_ph%d_pat1" % k][1]
    c = a if phase["kind"] == "cubic" else listing.params["Cell_C_ph%d_pat1" % k][1]
    return cell_volume(dict(phase, a=a, c=c))


FAILURES = []


def check(ok, text):
    if not ok:
        FAILURES.append(text)


def check_fractions_and_sigmas(case, listing, mixture, atz, refine_occ=(), tolerance=0.01):
    w_np, s_np = numpy_sigmas(listing, mixture, atz, refine_occ)
    got = listing.fractions
    for k, ((phase, truth), (w, s)) in enumerate(zip(mixture, got), 1):
        print("%-13s phase %d %-9s made %6.2f %%  refined %9.5f(%.5f) %%  numpy sigma %.5f %%" %
              (case, k, phase["name"], truth, w, s, s_np[k - 1]))
    check(len(got) == len(mixture), "%s: %d fractions in the summary, %d phases" % (case, len(got), len(mixture)))
    for k, ((phase, truth), (w, s)) in enumerate(zip(mixture, got), 1):
        check(abs(w - truth) <= 3 * s, "%s: phase %d (%s) %.4f(%.4f) %%, made with %.2f %%" %
              (case, k, phase["name"], w, s, truth))
        check(abs(w - w_np[k - 1]) <= 2e-4 * w, "%s: phase %d fraction %.5f, S Z M V over its sum %.5f" %
              (case, k, w, w_np[k - 1]))
        check(abs(s - s_np[k - 1]) <= tolerance * s_np[k - 1],
              "%s: phase %d sigma %.5f %%, numpy's propagation of the covariance %.5f %%" % (case, k, s, s_np[k - 1]))
        pw, ps = listing.printed[k - 1]
        check(abs(pw - w) <= 0.0051 and abs(ps - s) <= 0.0051,
              "%s: phase %d listing prints %.2f(%.2f), the summary %.4f(%.4f)" % (case, k, pw, ps, w, s))
    return got


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    kv2k, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rng = np.random.default_rng(SEED)

    # 1. A given ATZ: rutile with Ti at 0.95 first, 30 % with corundum.
    mix = Mixture("rutile (Ti 0.95) 30 % and corundum 70 % by weight", [("rutile", 30.0), ("corundum", 70.0)],
                  occupancy={"rutile": 0.95})
    true_atz = [cell_mass(ph) for ph, _ in mix.mixture]
    dat = mix.data(rng)
    given = [round(true_atz[0], 3), 0.0]
    ls = run_job(kv2k, os.path.join(work, "given_atz"), "mix", control_file(mix.name, mix.mixture, mix.scales,
                                                                              given, "mix"), dat)
    (w1, s1), (w2, s2) = ls.fractions
    check(abs(w1 - 30.0) <= 3 * s1, "given ATZ: rutile %.3f(%.3f) %%, made with 30 %%" % (w1, s1))
    check(abs(ls.atz[0] - given[0]) < 0.002, "given ATZ: the Bragg block lists ATZ %.3f, given %.3f" %
          (ls.atz[0], given[0]))
    kept = ls.kvc_atz()
    check(abs(kept[0] - given[0]) < 0.002, "given ATZ: the rewritten control file holds %.3f, given %.3f" %
          (kept[0], given[0]))
    # Corundum's ATZ (not given) is its cell mass.
    check(abs(kept[1] - true_atz[1]) < 0.01, "given ATZ: corundum's ATZ written %.3f, cell mass %.3f" %
          (kept[1], true_atz[1]))
    check_fractions_and_sigmas("given ATZ", ls, mix.mixture, [given[0], ls.atz[1]])
    # Twice the ATZ doubles x_1: W' = 2 W / (2 W + 100 - W).
    double = [2 * given[0], 0.0]
    ls2 = run_job(kv2k, os.path.join(work, "double_atz"), "mix", control_file(mix.name, mix.mixture, mix.scales,
                                                                               double, "mix"), dat)
    expect = 100.0 * 2 * w1 / (2 * w1 + 100.0 - w1)
    check(abs(ls2.fractions[0][0] - expect) <= 1e-3 * expect, "twice the ATZ: rutile %.4f %%, %.4f %% follows" %
          (ls2.fractions[0][0], expect))

    # 2. 95/5: numpy's propagation, equal sigmas, then the spread over noise.
    mix = Mixture("corundum 95 % and rutile 5 % by weight", [("corundum", 95.0), ("rutile", 5.0)])
    kvc = control_file(mix.name, mix.mixture, mix.scales, [0.0, 0.0], "mix")
    runs = []
    for r in range(10):
        ls = run_job(kv2k, os.path.join(work, "95_5_%d" % r), "mix", kvc, mix.data(rng))
        if r == 0:
            (_, s1), (_, s2) = check_fractions_and_sigmas("95/5", ls, mix.mixture, ls.atz)
            check(abs(s1 - s2) <= 1e-3 * s2, "95/5: sigmas %.5f and %.5f, W1 = 1 - W2" % (s1, s2))
        runs.append(ls.fractions[0])
    w = np.array([f[0] for f in runs])
    s = np.mean([f[1] for f in runs])
    # Ten realisations: their spread is sigma within a factor 0.5 to 1.6
    # (chi-square of 9 degrees of freedom: outside it with odds near 2 %).
    spread = w.std(ddof=1)
    print("95/5          corundum over ten noise realisations: spread %.5f %%, mean sigma %.5f %%" % (spread, s))
    check(0.5 * s <= spread <= 1.6 * s, "95/5: corundum over ten noise realisations %s, spread %.4f, sigma %.4f" %
          (np.round(w, 4), spread, s))

    # 3. Three phases, one of them 2 %, the occupancy of Ti refined: the
    # program's ATZ of rutile follows it, and so does the fraction; the
    # control file is not written back.
    mix = Mixture("corundum 70 %, rutile 28 % and periclase 2 % by weight",
                  [("corundum", 70.0), ("rutile", 28.0), ("periclase", 2.0)])
    kvc = control_file(mix.name, mix.mixture, mix.scales, [0.0, 0.0, 0.0], "mix", refine_occ=(2,), kvc=0)
    ls = run_job(kv2k, os.path.join(work, "three"), "mix", kvc, mix.data(rng))
    check_fractions_and_sigmas("three phases", ls, mix.mixture, ls.atz, refine_occ=(2,))

    # 4. What a run writes back for the next: rutile with Ti at 0.95 of its
    # site, 28 % with corundum, refined first with Ti full and fixed and ATZ
    # 0. Ti's occupancy freed in the control file that run wrote, the next
    # run computes ATZ from the atoms again (it is the one the first run
    # computed, not a given one): its fraction is the one the same file gives
    # with ATZ 0, and so is that of a third run from the file it wrote.
    mix = Mixture("rutile (Ti 0.95) 28 % and corundum 72 % by weight", [("rutile", 28.0), ("corundum", 72.0)],
                  occupancy={"rutile": 0.95})
    full = [(dict(ph, atoms=[a[:7] + (1.0,) for a in ph["atoms"]]), w) for ph, w in mix.mixture]
    dat = mix.data(rng)
    first = run_job(kv2k, os.path.join(work, "freed_1"), "mix", control_file(mix.name, full, mix.scales, [0.0, 0.0],
                                                                              "mix"), dat)
    freed = free_first_occupancy(first.written(), "Ti")
    second = run_job(kv2k, os.path.join(work, "freed_2"), "mix", freed, dat)
    from_zero = run_job(kv2k, os.path.join(work, "freed_from_atz_0"), "mix", set_first_atz(freed, 0.0), dat)
    third = run_job(kv2k, os.path.join(work, "freed_3"), "mix", second.written(), dat)
    (w0, s0), (w2, s2), (w3, s3) = from_zero.fractions[0], second.fractions[0], third.fractions[0]
    print("occupancy freed: rutile %.5f(%.5f) %%, from ATZ 0 %.5f(%.5f) %%, third run %.5f(%.5f) %%" %
          (w2, s2, w0, s0, w3, s3))
    for case, ls in (("second run", second), ("third run", third)):
        check("The given value of ATZ" not in ls.out, "occupancy freed: the %s took a written-back ATZ as given" % case)
        o1 = ls.params["Occ_Ti_ph1"][1]
        rutile = mix.mixture[0][0]
        expect = atz_first_site_full(rutile, [o1] + [a[6] * a[7] / rutile["general"] for a in rutile["atoms"][1:]])
        check(abs(ls.atz[0] - expect) <= 2e-5 * expect, "occupancy freed: the %s lists ATZ %.3f, its Ti occupancy "
              "%.6f gives %.3f" % (case, ls.atz[0], o1, expect))
    check(abs(w2 - w0) <= 1e-4 * w0 and abs(s2 - s0) <= 1e-3 * s0,
          "occupancy freed: rutile %.5f(%.5f) %%, the same file from ATZ 0 %.5f(%.5f) %%" % (w2, s2, w0, s0))
    check(abs(w3 - w0) <= 3 * s0, "occupancy freed: the third run's rutile %.5f %%, %.5f(%.5f) before" % (w3, w0, s0))

    for f in FAILURES:
        print("FAILED: " + f, file=sys.stderr)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
