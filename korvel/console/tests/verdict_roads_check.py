#!/usr/bin/python3
"""How kv2k's runs end, through the program itself, on patterns simulated
here without our code: GaN wurtzite (cctbx structure factors and numpy
profiles, tools/make_end_of_run_check.py's simulation), a two-phase mixture
(korvel/output/tests/weight_fractions_check.py's) and an orthorhombic cell
in time of flight (tools/check_tof_matching_units.py's, its intensities
those cctbx gives a CaTiO3 structure for the jobs with atoms):

- a crystal job from a start 5 to 20 % off, profile matching (Jbt 2) with
  and without atoms in constant wavelength and in time of flight, and the
  mixture with every group refined and V far below its value (Gaussian
  widths squared below 0 on the way), run NCY 1, 2, 3 and 5: the Chi2 said of
  the values written is the first cycle's Chi2 of the next run of the file
  written (within 0.5 %: the run under the same name, which reads the
  intensities a profile-matching phase wrote), and no run is called worse,
  diverged or failed;
- chains of runs of NCY 1 and 2, each from the file the one before wrote,
  reach the Chi2 of the long run within 1 % and, the crystal and
  profile-matching jobs of GaN, the simulated values within 3 sigma;
- starts with U, V and W at 0.3 and 3 times the truth converge to the Chi2
  of the start at the truth (within 0.5 %);
- a linear fit (the scale and three background terms) converges in one
  cycle at the weighted least-squares solution numpy finds for the same
  pattern model (within 0.2 sigma), whatever the start;
- GaN with a strong texture along c (the exponential model, and
  March-Dollase), the preferred orientation refined from a weak start with
  U, V and W off so that the Gaussian widths squared are below 0 at high
  angle: chains of NCY 1 and 2 from the file written, each run's Chi2 of
  the values written the next run's first (within the written figures);
- the scale and every kind of background refined on a KMgF3 pattern
  (cctbx and numpy, Poisson noise): cosine series of 3, 6 (16 to 100
  degrees, the six terms at a multiple correlation of 0.99999, Bck_0 near 0
  and below its deviation) and 12 terms (10 to 150 degrees), a polynomial
  with its 1/x and 1/x^2 terms, Chebyshev terms, interpolated points and a
  background file with its scale and offset: each converges at numpy's
  weighted least-squares solution (within 0.3 sigma) and shows numpy's Chi2
  (within 0.5 %), the file's at its refined scale and offset; six
  polynomial terms with 1/x and 1/x^2, beyond what single precision
  resolves, end saying by name that their values are not determined.

A table of the cases and the verdict the program gave is printed.

    verdict_roads_check.py <kv2k>
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "..", "tools")
sys.path.insert(0, TOOLS)
sys.path.insert(0, os.path.join(HERE, "..", "..", "output", "tests"))
try:
    import make_end_of_run_check as end_of_run  # noqa: E402  (exits 77 without cctbx and numpy)
    import make_divergence_check as divergence  # noqa: E402
    import make_example_pattern as example  # noqa: E402
    import numpy as np  # noqa: E402
    import check_tof_matching_units as tof  # noqa: E402  (numpy and scipy)
    import weight_fractions_check as fractions  # noqa: E402
except (ImportError, SystemExit):
    print("python3-cctbx, numpy or scipy is not installed")
    sys.exit(77)

GAN = end_of_run.GAN
CODES = dict(zero=11.0, scale=21.0, a=31.0, b=31.0, c=41.0, U=51.0, V=61.0, W=71.0, b0=81.0, b1=91.0)
# Profile matching: the scale fixed (Jbt 2), the rest as the crystal job.
MATCHING_CODES = dict(zero=11.0, a=21.0, b=21.0, c=31.0, U=41.0, V=51.0, W=61.0, b0=71.0, b1=81.0)
NAMES = dict(zero="Zero_pat1", scale="Scale_ph1_pat1", a="Cell_A_ph1_pat1", c="Cell_C_ph1_pat1", U="U-Cagl_ph1_pat1",
             V="V-Cagl_ph1_pat1", W="W-Cagl_ph1_pat1", b0="Bck_0_pat1", b1="Bck_1_pat1")
BAD = ("ended worse", "Refinement diverged", "Refinement failed", "Abnormal end", "Singular")
# CaTiO3 (P n m a) in the cell of the time-of-flight pattern: label, element,
# x, y, z, Biso, site multiplicity.
CATIO3 = [("Ca", "Ca", 0.0065, 0.25, 0.9935, 0.50, 4), ("Ti", "Ti", 0.0, 0.0, 0.5, 0.40, 4),
          ("O1", "O", 0.5713, 0.25, 0.0829, 0.60, 4), ("O2", "O", 0.2892, 0.0371, 0.7105, 0.60, 8)]


class Run:
    def __init__(self, rc, console, written, listing):
        self.rc, self.console, self.written, self.listing = rc, console, written, listing

    def ok(self):
        return self.rc == 0 and not any(b in self.console for b in BAD) and not self.converged_on_negative_widths()

    def converged_on_negative_widths(self):
        """Convergence said of a cycle whose widths were not real."""
        last = self.console[self.console.rfind("CYCLE:"):]
        return self.converged() and ("negative GAUSSIAN FWHM" in last or "negative LORENTZIAN FWHM" in last)

    def converged(self):
        return "Convergence reached" in self.console

    def verdict(self):
        for line in self.console.splitlines():
            for mark in ("Convergence reached", "Convergence not reached", "ended worse", "diverged", "failed",
                         "Singular"):
                if mark in line:
                    return line.strip()[:110]
        return "(no verdict)"

    def written_chi2(self):
        m = re.search(r"Chi2 of the refined values written:\s*([0-9.Ee+-]+)", self.console)
        return float(m.group(1)) if m else None

    def cycle_chi2(self):
        """The Chi2 of all points of every cycle, to four figures: the
        listing's conventional Rietveld lines, each cycle's first (the
        second is of the points with Bragg contributions)."""
        return [float(v) for v in re.findall(
            r"Conventional Rietveld Rp,Rwp,Re and Chi2:\s*\S+\s+\S+\s+\S+\s+([0-9.Ee+-]+)", self.listing)][0::2]

    def first_chi2(self):
        found = self.cycle_chi2()
        return found[0] if found else float("nan")

    def last_chi2(self):
        """The Chi2 the run ends at: of the values written when said, else
        the last cycle's."""
        w = self.written_chi2()
        if w is not None:
            return w
        found = self.cycle_chi2()
        return found[-1] if found else float("nan")

    def values(self):
        """The refined values and deviations of the last listing of the
        console: name -> (value, sigma)."""
        text = self.console + self.listing[self.listing.rfind("Parameter number    1 :") - 20:]
        return {m.group(1): (float(m.group(2)), float(m.group(3))) for m in
                re.finditer(r"(\S+)\s+([-0-9.Ee+]+)\s*\(\s*\+/-\s*([-0-9.Ee+]+)\s*\)", text)}


def with_ncy(kvc, ncy):
    return re.sub(r"(?m)^(\s*)\d+(  [0-9.]+  [0-9.]+  [0-9.]+  [0-9.]+  [0-9.]+ )",
                  lambda m: "%3d" % ncy + m.group(2), kvc, count=1)


class Runner:
    def __init__(self, program, folder):
        self.program, self.folder, self.failures, self.table = program, folder, 0, []

    def run(self, code, kvc, ncy, data):
        """kv2k run on code.kvc written from kvc with ncy cycles (the files of
        an earlier run of the code kept, as a user's folder keeps them)."""
        path = os.path.join(self.folder, code)
        with open(path + ".kvc", "w") as f:
            f.write(with_ncy(kvc, ncy))
        if os.path.exists(path + ".new"):
            os.remove(path + ".new")
        r = subprocess.run([self.program, code, data], cwd=self.folder, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=120)
        written = None
        for ext in (".new", ".kvc"):
            if os.path.exists(path + ext):
                with open(path + ext) as f:
                    written = f.read()
                break
        listing = ""
        if os.path.exists(path + ".out"):
            with open(path + ".out", errors="replace") as f:
                listing = f.read()
        return Run(r.returncode, r.stdout + r.stderr, written, listing)

    def check(self, ok, what):
        if not ok:
            print("FAILED: " + what)
            self.failures += 1
        return ok

    def short_runs(self, label, kvc, data, cycles=(1, 2, 3, 5)):
        """NCY 1, 2, 3, 5: the Chi2 of the values written is the next run's
        first."""
        for ncy in cycles:
            r = self.run("short", kvc, ncy, data)
            self.table.append(("%s, NCY %d" % (label, ncy), r.verdict()))
            self.check(r.ok(), "%s, NCY %d ends normally: %s" % (label, ncy, r.verdict()))
            w = r.last_chi2()
            nxt = self.run("short", r.written, 1, data).first_chi2() if r.written else float("nan")
            self.check(abs(nxt - w) <= 0.005 * w,
                       "%s, NCY %d: Chi2 of the values written %s, the next run's first %s" % (label, ncy, w, nxt))

    def chains(self, label, kvc, data, target, truth=None):
        """Chains of NCY 1 and 2 reach the long run's Chi2 (and the truth).
        A run is said converged only at the minimum (profile matching's
        intensities settle slowly: the time-of-flight job without atoms
        takes 90 cycles), so a chain runs until it says so."""
        for ncy in (1, 2):
            text, r = kvc, None
            for k in range(200):
                r = self.run("chain", text, ncy, data)
                self.check(r.ok(), "%s, chain of NCY %d, run %d: %s" % (label, ncy, k + 1, r.verdict()))
                text = r.written
                if r.converged() or not r.ok():
                    break
            self.table.append(("%s, chain of NCY %d, %d runs" % (label, ncy, k + 1), r.verdict()))
            end = r.last_chi2()
            self.check(abs(end - target) <= 0.01 * target,
                       "%s, chain of NCY %d ends at %s, the long run at %s" % (label, ncy, end, target))
            got = r.values()
            for name, want in (truth or {}).items():
                v = got.get(name)
                self.check(v is not None and abs(v[0] - want) <= 3.0 * v[1] + 1e-6,
                           "%s, chain of NCY %d: %s %s, simulated %s" % (label, ncy, name, v, want))

    def long_run(self, label, kvc, data, ncy=40):
        r = self.run("long", kvc, ncy, data)
        self.table.append(("%s, NCY %d" % (label, ncy), r.verdict()))
        self.check(r.converged(), "%s: the long run converges: %s" % (label, r.verdict()))
        return r.last_chi2()


def matching(kvc, atoms):
    """The crystal job as profile matching (Jbt 2), without its atoms when
    `atoms` is false."""
    kvc = re.sub(r"(?m)^(\s*\d+   0   0 0.0 0.0 1.0)   0", r"\1   2", kvc, count=1)
    if not atoms:
        lines = kvc.split("\n")
        first = next(i for i, line in enumerate(lines) if line.startswith("!Atom"))
        end = next(i for i in range(first + 1, len(lines)) if lines[i].startswith("!"))
        del lines[first:end]
        kvc = re.sub(r"(?m)^ *\d+(   0   0 0.0 0.0 1.0   2)", r"   0\1", "\n".join(lines), count=1)
    return kvc


def tof_files(atoms):
    """The time-of-flight pattern and its profile-matching job from a start
    off the values it was made with (the cell 0.05 %, Sig-1 20 %); with
    atoms, the intensities those of CaTiO3 (cctbx) and the atoms listed."""
    f2_of = None
    if atoms:
        hkl, _, _, f2 = example.structure_factors(2.0 * 0.56, 179.0, "neutron", atoms=CATIO3,
                                                  unit_cell=tuple(tof.CELL) + (90, 90, 90), symbol="P n m a",
                                                  scat=example.suite_scattering(("Ca", "Ti", "O")))
        by_index = {tuple(abs(i) for i in h): v for h, v in zip(hkl, f2)}
        f2_of = lambda h: by_index[tuple(h)]  # noqa: E731
    data, scale = tof.pattern(f2_of)
    kvc = tof.control_file(scale)
    a, b, c = tof.CELL
    kvc = kvc.replace(" %10.6f %10.6f %10.6f  90.000000" % (a, b, c),
                      " %10.6f %10.6f %10.6f  90.000000" % (a * 1.0005, b * 0.9995, c * 1.0005))
    sig1 = tof.P["sig1"]
    kvc = kvc.replace("%10.3f %10.3f %10.3f      0.000" % (0.0, sig1, 0.0),
                      "%10.3f %10.3f %10.3f      0.000" % (0.0, 1.2 * sig1, 0.0))
    if atoms:
        lines = ["!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes"]
        for label, element, x, y, z, biso, m in CATIO3:
            lines += ["%-6s %-6s %8.5f %8.5f %8.5f %8.5f  %8.5f   0   0   0    0" % (label, element.upper(), x, y, z,
                                                                                    biso, m / 8.0),
                      "                   0.00     0.00     0.00     0.00      0.00"]
        kvc = kvc.replace("   0   0   0 0.0 0.0 1.0   2   0   0   0   0          0.000",
                          "%4d   0   0 0.0 0.0 1.0   2   0   0   0   0        200.000" % len(CATIO3))
        kvc = kvc.replace("<--Space group symbol\n", "<--Space group symbol\n" + "\n".join(lines) + "\n")
    return data, kvc


def mixture_files():
    """The corundum and rutile mixture (65/35) with every group refined: the
    zero, three background terms and per phase the scale, cell, a B and U,
    V, W, V from -0.05 (the truth -0.01): the Gaussian widths squared of a
    range of reflections start below 0."""
    m = fractions.Mixture("corundum 65 %, rutile 35 %", [("corundum", 65.0), ("rutile", 35.0)])
    data = m.data(np.random.default_rng(fractions.SEED))
    kvc = fractions.control_file("corundum and rutile, every group refined", m.mixture, m.scales, [0.0, 0.0], "mix")
    n = int(re.search(r"(\d+)    !Number of refined", kvc).group(1))
    lines = kvc.split("\n")
    for i, line in enumerate(lines):
        if line.startswith("      0.000      0.000      0.000      0.000"):
            lines[i] = " %10.3f %10.3f %10.3f      0.000      0.000      0.000      0.000" % tuple(
                10.0 * (n + j) + 1.0 for j in (1, 2, 3))
            n += 3
        elif re.match(r"^ +0\.020000 +-0\.010000 +0\.015000", line):
            lines[i] = line.replace("-0.010000", "-0.050000")
    return data, re.sub(r"(?m)^ *\d+(    !Number of refined)", "%8d\\1" % n, "\n".join(lines))


def texture_factor(model, cell, kind, g1):
    """The preferred-orientation factor of each reflection of the hexagonal
    model for the axis c*: exp(G1 alpha^2) (exponential) or March-Dollase
    (G1^2 cos^2 alpha + sin^2 alpha / G1)^(-3/2), alpha the angle between
    h and c* (every equivalent of h makes the same angle with c*)."""
    d = model.d_spacings(cell[0], cell[1], cell[2])
    c2 = np.clip((model.l * d / cell[2]) ** 2, 0.0, 1.0)
    if kind == "exponential":
        return np.exp(g1 * np.arccos(np.sqrt(c2)) ** 2)
    return (g1 * g1 * c2 + (1.0 - c2) / g1) ** -1.5


def texture_files(kind, g1, start_g1, seed):
    """GaN with its intensities times the texture factor, Poisson noise, and
    the crystal job (Nor 0 or 1, the axis 0 0 1) refining zero, scale,
    cell, U V W, background and G1 from U 0, V -0.03, W 0.025 (the Gaussian
    widths squared below 0 above 2theta of about 90 degrees)."""
    p = dict(GAN["pattern"], scale=1.0)
    model = divergence.Model(GAN, p)
    model.f2 = model.f2 * texture_factor(model, GAN["cell"], kind, g1)
    unit = divergence.profile(model.x, model.lam_pairs, model.d_spacings(*GAN["cell"]), model.mult, model.f2, p)
    p["scale"] = float("%.4g" % (p["counts"] / unit.max()))
    model.p["scale"] = p["scale"]
    counts = np.random.default_rng(seed).poisson(model({})).astype(float)
    data = example.data_file("gan_texture", p, model.x, counts, np.sqrt(np.maximum(model({}), 1.0)),
                             "GaN, texture along c", "korvel/console/tests/verdict_roads_check.py", seed)
    a, c = GAN["cell"][0], GAN["cell"][2]
    start = dict(scale=1.1 * p["scale"], a=a * 1.001, b=a * 1.001, c=c * 0.999, U=0.0, V=-0.03, W=0.025)
    kvc = divergence.control_file(GAN, p, start, "GaN, texture along c (%s)" % kind, "gan_texture.dat", codes=CODES,
                                  atom_codes={})
    n = int(re.search(r"(\d+)    !Number of refined", kvc).group(1)) + 1
    kvc = re.sub(r"(?m)^ *\d+(    !Number of refined)", "%8d\\1" % n, kvc, count=1)
    kvc = kvc.replace("   0   7   1   0   0   0   0   0", "   0   7   1   0   0   0%4d   0" % (kind != "exponential"), 1)
    kvc = kvc.replace("  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n     0.00     0.00",
                      "%9.5f  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n%9.2f     0.00" %
                      (start_g1, 10.0 * n + 1.0), 1)
    return data, kvc


def texture_roads(run, folder):
    """Chains of NCY 1 and 2 on the textured patterns: each run's Chi2 of
    the values written is the first Chi2 of the run of its file."""
    for kind, g1, start_g1 in (("exponential", -0.8, -0.2), ("March-Dollase", 0.6, 1.0)):
        data, kvc = texture_files(kind, g1, start_g1, 7)
        with open(os.path.join(folder, "gan_texture.dat"), "w") as f:
            f.write(data)
        for ncy in (1, 2):
            text, said, negative, k = kvc, None, 0, 0
            for k in range(8):
                r = run.run("texture", text, ncy, "gan_texture")
                negative += "negative GAUSSIAN FWHM" in r.console
                if said is not None:
                    # The written Chi2 has four figures, the next run's too.
                    run.check(abs(r.first_chi2() - said) <= 0.002 * said,
                              "%s texture, chain of NCY %d, run %d: Chi2 of the values written %s, the next run's "
                              "first %s" % (kind, ncy, k + 1, said, r.first_chi2()))
                run.check(r.ok(), "%s texture, chain of NCY %d, run %d: %s" % (kind, ncy, k + 1, r.verdict()))
                said = r.written_chi2()
                if r.converged() or not r.ok() or said is None:
                    break
                text = r.written
            run.check(negative > 0, "%s texture, chain of NCY %d: no run met a negative Gaussian width" % (kind, ncy))
            run.table.append(("%s texture, chain of NCY %d, %d runs (%d with H^2 < 0)" % (kind, ncy, k + 1, negative),
                              r.verdict()))


KMGF3 = dict(
    name="KMgF3 perovskite", cell=(3.9890, 3.9890, 3.9890), gamma=90.0, symbol="P m -3 m", general=48, atz=120.4,
    atoms=[("K", "K", 0.0, 0.0, 0.0, 0.90, 1), ("Mg", "Mg", 0.5, 0.5, 0.5, 0.50, 1), ("F", "F", 0.5, 0.5, 0.0, 0.80, 3)],
    pattern=dict(job=0, lam1=example.CU_KA1, lam2=example.CU_KA2, ratio=example.KA2_RATIO, cthm=example.CTHM,
                 thmin=16.0, step=0.02, thmax=100.0, bkpos=58.0, zero=0.010, sycos=0.0, counts=15000.0,
                 U=0.0300, V=-0.0200, W=0.0200, X=0.0, Y=0.0300, bkg=(0.0,) * 6))
BACKGROUND_SEED = 5
POINTS = (16.0, 30.0, 44.0, 58.0, 72.0, 86.0, 100.0)


def background_basis(kind, terms, x, p, file_bk=None):
    """The functions kv2k's background of the kind is linear in, as numpy
    columns (Nba -4 cosines of j x in degrees, -3 the polynomial in
    x / Bkpos - 1 with 1/x and 1/x^2, -5 Chebyshev terms on the range,
    linear points, a file's background and its offset)."""
    if kind == "cosine":
        return [np.ones_like(x)] + [np.cos(np.radians(j * x)) for j in range(1, terms)]
    if kind == "chebyshev":
        t = np.clip(2.0 * (x - 0.5 * (p["thmin"] + p["thmax"])) / (p["thmax"] - p["thmin"]), -1.0, 1.0)
        return [np.ones_like(x)] + [np.cos(j * np.arccos(t)) for j in range(1, terms)]
    if kind == "inverse":
        t = x / p["bkpos"] - 1.0
        return [t ** j for j in range(terms)] + [1.0 / x, 1.0 / x ** 2]
    if kind == "points":
        return [np.interp(x, POINTS, np.eye(len(POINTS))[j]) for j in range(len(POINTS))]
    return [file_bk, np.ones_like(x)]


def background_job(kind, terms, p, start, name):
    """The control file refining the scale and the background terms from
    `start` (the background's level): Nba, its lines and the names numpy's
    columns take."""
    kvc = divergence.control_file(KMGF3, dict(p, bkpos=p["bkpos"]), dict(scale=0.8 * p["scale"]), "KMgF3, " + name,
                                  name + ".dat", codes=dict(scale=11.0), ncy=3, atom_codes={})
    nba = dict(cosine=-4, chebyshev=-5, inverse=-3, points=len(POINTS), file=1)[kind]
    code = lambda k: "%.2f" % (10.0 * (k + 2) + 1.0)  # noqa: E731  (the scale is parameter 1)
    rows, names = [], ["Bck_%d_pat1" % j for j in range(terms)]
    if kind in ("cosine", "chebyshev"):
        values = [start] + [0.0] * 23
        codes = [code(j) if j < terms else "0.00" for j in range(24)]
        rows = [(values[6 * r:6 * r + 6], codes[6 * r:6 * r + 6]) for r in range(3 if kind == "cosine" else 4)]
    elif kind == "inverse":
        codes = [code(j) if j < terms else "0.00" for j in range(9)] + [code(terms), code(terms + 1), "0.00"]
        rows = [([start] + [0.0] * 5, codes[:6]), ([0.0] * 6, codes[6:])]
        names += ["Bck_9_pat1", "Bck_10_pat1"]
    elif kind == "file":
        rows = [([1.0, 0.0, 0.0, 0.0], [code(0), code(1), "0.00", "0.00"])]
        names = ["Bck_0_pat1", "Bck_1_pat1"]
    lines = kvc.split("\n")
    k = next(i for i, line in enumerate(lines) if line.startswith("!   Background"))
    lines[k + 1:k + 3] = ["".join("%12.3f" % v for v in values) + "\n" + "".join("%12s" % c for c in codes)
                          for values, codes in rows]
    if kind == "points":
        del lines[k:k + 1]
        names = ["Bck_%d_pat1" % j for j in range(len(POINTS))]
        at = next(i for i, line in enumerate(lines) if line.startswith("!NCY")) + 2
        lines[at:at] = ["%10.3f %12.3f %8s" % (x, start, code(j)) for j, x in enumerate(POINTS)]
    kvc = "\n".join(lines)
    kvc = re.sub(r"(?m)^(\s*0\s+7\s+1\s+)0", lambda m: m.group(1) + "%d" % nba, kvc, count=1)
    kvc = re.sub(r"(?m)^ *\d+(    !Number of refined)", "%8d\\1" % (len(names) + 1), kvc)
    return kvc, names


def background_roads(run, folder):
    """Each kind of background refined with the scale against numpy's
    weighted least squares of the same linear model."""
    rng = np.random.default_rng(BACKGROUND_SEED)
    cases = [("cosine", 3, (16.0, 100.0), True), ("cosine", 6, (16.0, 100.0), True),
             ("cosine", 12, (10.0, 150.0), True), ("inverse", 3, (16.0, 100.0), True),
             ("inverse", 6, (16.0, 100.0), False), ("chebyshev", 12, (16.0, 100.0), True),
             ("points", len(POINTS), (16.0, 100.0), True), ("file", 2, (16.0, 100.0), True)]
    for kind, terms, (lo, hi), determined in cases:
        phase = dict(KMGF3, pattern=dict(KMGF3["pattern"], thmin=lo, thmax=hi, bkpos=0.5 * (lo + hi)))
        p = dict(phase["pattern"], scale=1.0)
        model = divergence.Model(phase, p)
        unit = model({})
        p["scale"] = float("%.4g" % (p["counts"] / unit.max()))
        model.p["scale"] = p["scale"]
        x = model.x
        # A background whose cosine coefficient of order 0 is near 0 (20
        # against a deviation near 100), or a falling one with a hump.
        truth = (20.0 + 300.0 * np.cos(np.radians(x)) - 250.0 * np.cos(np.radians(2 * x)) if kind == "cosine" and lo > 10
                 else 180.0 + 400.0 * np.exp(-x / 25.0) + 60.0 * np.exp(-((x - 30.0) / 10.0) ** 2))
        file_bk = None
        name = "%s%d" % (kind, terms)
        if kind == "file":
            # The file's background a little off the truth in level and scale.
            file_bk = np.round((truth - 25.0) / 1.1, 3)
            with open(os.path.join(folder, name + ".bac"), "w") as f:
                f.write("background of %s, made by verdict_roads_check.py\n" % name)
                f.write("".join("%10.3f %12.3f\n" % v for v in zip(x, file_bk)))
        y = rng.poisson(model({}) + truth).astype(float)
        s = np.sqrt(np.maximum(y, 1.0))
        with open(os.path.join(folder, name + ".dat"), "w") as f:
            f.write(example.data_file(name, p, x, y, s, phase["name"], "korvel/console/tests/verdict_roads_check.py",
                                      BACKGROUND_SEED))
        A = np.column_stack([unit] + background_basis(kind, terms, x, p, file_bk))
        w = 1.0 / s
        sol, *_ = np.linalg.lstsq(A * w[:, None], y * w, rcond=None)
        cov = np.linalg.inv((A * w[:, None]).T @ (A * w[:, None]))
        res = (y - A @ sol) * w
        chi2 = float(res @ res) / (len(y) - A.shape[1])
        sigma = np.sqrt(np.diag(cov) * max(chi2, 1.0))
        kvc, names = background_job(kind, terms, p, float(np.median(y)), name)
        r = run.run(name, kvc, 3, name)
        label = "background: %s of %d terms, %g to %g degrees" % (kind, terms, lo, hi)
        run.table.append((label, r.verdict()))
        if not determined:
            said = [line for line in r.console.splitlines() if "cannot be told apart" in line]
            run.check(r.ok() and said and "Bck_10_pat1" in said[0] and "not determined" in said[0],
                      "%s, beyond single precision, ends saying its terms are not determined: %s" % (label, said))
            continue
        run.check(r.converged() and r.ok(), "%s converges: %s" % (label, r.verdict()))
        got = r.values()
        for n, want, sig in zip(["Scale_ph1_pat1"] + names, sol, sigma):
            v = got.get(n)
            run.check(v is not None and abs(v[0] - want) <= 0.3 * sig,
                      "%s: %s %s, numpy %.6g +/- %.3g" % (label, n, v, want, sig))
        # The Chi2 the run shows: its cycles' lines and the summary's (its
        # first, of all points not excluded).
        shown = r.last_chi2()
        run.check(abs(shown - chi2) <= 0.005 * chi2, "%s: Chi2 %s, numpy %.4f" % (label, shown, chi2))
        with open(os.path.join(folder, name + ".sum"), errors="replace") as f:
            summary = [float(v) for v in re.findall(r"Chi2:\s*([0-9.Ee+-]+)", f.read())]
        run.check(bool(summary) and abs(summary[0] - chi2) <= 0.005 * chi2 + 0.001,
                  "%s: the summary's Chi2 %s, numpy %.4f" % (label, summary[:1], chi2))


def main(program):
    rng = np.random.default_rng(end_of_run.SEED)
    p, model, y, s = end_of_run.simulate(GAN, rng)
    a, c = GAN["cell"][0], GAN["cell"][2]
    folder = tempfile.mkdtemp(prefix="verdict_roads_")
    files = {"gan.dat": example.data_file("gan", p, model.x, y, s, GAN["name"],
                                          "korvel/console/tests/verdict_roads_check.py", end_of_run.SEED)}
    files["ortho.dat"], tof_job = tof_files(False)
    files["catio3.dat"], tof_atoms_job = tof_files(True)
    files["mix.dat"], mixture_job = mixture_files()
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    run = Runner(program, folder)
    truth = dict(scale=p["scale"])
    start = dict(scale=1.1 * p["scale"], a=a * 1.001, b=a * 1.001, c=c * 0.999, U=1.2 * p["U"], V=1.2 * p["V"],
                 W=0.8 * p["W"])
    job = lambda title, values, **kw: divergence.control_file(  # noqa: E731
        GAN, p, dict(truth, **values), "GaN, " + title, "gan.dat", codes=kw.pop("codes", CODES),
        atom_codes=kw.pop("atom_codes", end_of_run.GAN_ATOMS), **kw)
    simulated = dict(zero=p["zero"], scale=p["scale"], a=a, c=c, U=p["U"], V=p["V"], W=p["W"], b0=p["bkg"][0],
                     b1=p["bkg"][1])

    # The crystal job: short runs, chains against the long run and the truth.
    crystal = job("a start 5 to 20 % off", start)
    target = run.long_run("crystal", crystal, "gan")
    run.short_runs("crystal", crystal, "gan")
    run.chains("crystal", crystal, "gan", target, {name: simulated[key] for key, name in NAMES.items()})

    # Profile matching, with and without atoms, in constant wavelength and
    # in time of flight. Without atoms no reflection beyond the last point
    # is made (its tail in the pattern), so GaN's fit is no measure of the
    # truth there (Chi2 1.05 against 0.994 with atoms).
    matching_truth = {NAMES[k]: simulated[k] for k in ("zero", "a", "c", "U", "V", "W", "b0", "b1")}
    for atoms in (True, False):
        label = "GaN profile matching, %s atoms" % ("with" if atoms else "without")
        kvc = matching(job("a start 5 to 20 % off", dict(start, scale=p["scale"]), codes=MATCHING_CODES,
                           atom_codes={}), atoms)
        target = run.long_run(label, kvc, "gan")
        run.short_runs(label, kvc, "gan")
        run.chains(label, kvc, "gan", target, matching_truth if atoms else None)
    for label, data, kvc in (("TOF profile matching, without atoms", "ortho", tof_job),
                             ("TOF profile matching, with atoms", "catio3", tof_atoms_job)):
        target = run.long_run(label, kvc, data, 90)
        run.short_runs(label, kvc, data)
        run.chains(label, kvc, data, target)

    # Two phases, every group refined, Gaussian widths squared below 0.
    r = run.run("short", mixture_job, 1, "mix")
    run.check("negative GAUSSIAN FWHM" in r.console, "the mixture's start holds a negative Gaussian width")
    # NCY 9 and 16 end as widths leave or reach their floor: ranges ordered
    # from the last cycle's widths said 24.37 and 4.618 of the values
    # written, where the next run starts at 23.89 and 4.659.
    run.short_runs("two phases, V far below", mixture_job, "mix", (1, 2, 3, 5, 9, 16))

    # Widths from far converge where the truth does.
    ends = {}
    for f in (1.0, 0.3, 3.0):
        ends[f] = run.long_run("crystal, U V W %.1f x the truth" % f,
                               job("widths %.1f times the truth" % f, dict(U=f * p["U"], V=f * p["V"], W=f * p["W"])),
                               "gan")
    for f in (0.3, 3.0):
        run.check(abs(ends[f] - ends[1.0]) <= 0.005 * ends[1.0],
                  "widths %.1f x end at %s, the truth's start at %s" % (f, ends[f], ends[1.0]))

    # The linear fit against numpy's weighted least squares of the same model.
    xs, ys, ss = np.loadtxt(os.path.join(folder, "gan.dat"), skiprows=6, comments="!", unpack=True)
    unit = model(dict(scale=1.0, **{"b%d" % j: 0.0 for j in range(6)}))
    fixed = example.background(xs, dict(p, bkg=[0.0, 0.0, 0.0] + list(p["bkg"][3:])))
    t = xs / p["bkpos"] - 1.0
    A = np.column_stack([unit, np.ones_like(t), t, t * t])
    w = 1.0 / ss
    sol, *_ = np.linalg.lstsq(A * w[:, None], (ys - fixed) * w, rcond=None)
    cov = np.linalg.inv((A * w[:, None]).T @ (A * w[:, None]))
    res = (ys - fixed - A @ sol) * w
    chi2 = float(res @ res) / (len(ys) - 4)
    sigma = np.sqrt(np.diag(cov) * max(chi2, 1.0))
    for scale, b in ((0.3, (0.0, 0.0, 0.0)), (2.0, (400.0, 10.0, -10.0)), (0.9, (190.0, -29.0, 14.0))):
        r = run.run("linear", job("linear", dict(scale=scale * p["scale"], b0=b[0], b1=b[1], b2=b[2]),
                                  codes=dict(scale=11.0, b0=21.0, b1=31.0, b2=41.0), atom_codes={}), 1, "gan")
        run.table.append(("linear fit from scale x %.1f, NCY 1" % scale, r.verdict()))
        run.check(r.converged(), "the linear fit converges in one cycle: " + r.verdict())
        got = r.values()
        names = ["Scale_ph1_pat1", "Bck_0_pat1", "Bck_1_pat1", "Bck_2_pat1"]
        for name, want, sig in zip(names, sol, sigma):
            v = got.get(name)
            run.check(v is not None and abs(v[0] - want) <= 0.2 * sig,
                      "linear fit: %s %s, numpy %.6g +/- %.3g" % (name, v, want, sig))
        run.check(abs(r.last_chi2() - chi2) <= 0.005 * chi2, "linear fit: Chi2 %s, numpy %.4f" % (r.last_chi2(), chi2))

    background_roads(run, folder)
    texture_roads(run, folder)

    width = max(len(k) for k, _ in run.table)
    print("%-*s  %s" % (width, "case", "verdict of the program"))
    for k, v in run.table:
        print("%-*s  %s" % (width, k, v))
    print("%d cases, %d checks failed" % (len(run.table), run.failures) if run.failures else
          "%d cases, every check passed" % len(run.table))
    return 1 if run.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
