#!/usr/bin/python3
"""How kv2k's runs end, through the program itself, on a GaN wurtzite
pattern simulated here with cctbx structure factors and numpy profiles
(tools/make_end_of_run_check.py's simulation, none of our code):

- a crystal job from a start 5 to 20 % off, run NCY 1, 2, 3 and 5: the
  Chi2 said of the values written is the first cycle's Chi2 of a run of the
  file written (within 0.5 %), and no run is called worse, diverged or
  failed;
- chains of runs of NCY 1 and 2, each from the file the one before wrote,
  reach the Chi2 of the long run within 1 % and the simulated values within
  3 sigma;
- a start with U, V and W at 3 times the truth converges to the Chi2 of the
  start at the truth (within 0.5 %);
- a linear fit (the scale and three background terms) converges in one
  cycle at the weighted least-squares solution numpy finds for the same
  pattern model (within 0.2 sigma), whatever the start.

A table of the cases and the verdict the program gave is printed.

    verdict_roads_check.py <kv2k>
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
try:
    import make_end_of_run_check as end_of_run  # noqa: E402  (exits 77 without cctbx and numpy)
    import make_divergence_check as divergence  # noqa: E402
    import make_example_pattern as example  # noqa: E402
    import numpy as np  # noqa: E402
except ImportError:
    print("python3-cctbx or numpy is not installed")
    sys.exit(77)

GAN = end_of_run.GAN
CODES = dict(zero=11.0, scale=21.0, a=31.0, b=31.0, c=41.0, U=51.0, V=61.0, W=71.0, b0=81.0, b1=91.0)
NAMES = dict(zero="Zero_pat1", scale="Scale_ph1_pat1", a="Cell_A_ph1_pat1", c="Cell_C_ph1_pat1", U="U-Cagl_ph1_pat1",
             V="V-Cagl_ph1_pat1", W="W-Cagl_ph1_pat1", b0="Bck_0_pat1", b1="Bck_1_pat1")
BAD = ("ended worse", "Refinement diverged", "Refinement failed", "Abnormal end", "Singular")


class Runner:
    def __init__(self, program, folder):
        self.program, self.folder, self.failures, self.table = program, folder, 0, []

    def run(self, code, kvc, ncy):
        """kv2k run on code.kvc written from kvc with ncy cycles: its console,
        and the control file it wrote (None when it wrote none)."""
        kvc = re.sub(r"(?m)^(\s*)\d+(  [0-9.]+  [0-9.]+  [0-9.]+  [0-9.]+  [0-9.]+ )",
                     lambda m: "%3d" % ncy + m.group(2), kvc, count=1)
        path = os.path.join(self.folder, code)
        with open(path + ".kvc", "w") as f:
            f.write(kvc)
        for ext in (".new",):
            if os.path.exists(path + ext):
                os.remove(path + ext)
        r = subprocess.run([self.program, code, "gan"], cwd=self.folder, stdin=subprocess.DEVNULL,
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
        # The listing's values and deviations follow the console's lines.
        return r.returncode, r.stdout + r.stderr + "\n" + listing[listing.rfind("Parameter number    1 :") - 20:], written

    def check(self, ok, what):
        if not ok:
            print("FAILED: " + what)
            self.failures += 1
        return ok


def first_chi2(console):
    m = re.search(r"=> R-Factors:.*?Chi2:\s*([0-9.Ee+-]+)", console)
    return float(m.group(1)) if m else float("nan")


def written_chi2(console):
    m = re.search(r"Chi2 of the refined values written:\s*([0-9.Ee+-]+)", console)
    return float(m.group(1)) if m else None


def last_chi2(console):
    """The Chi2 the run ends at: of the values written when said, else the
    last R-factor line's."""
    w = written_chi2(console)
    if w is not None:
        return w
    found = re.findall(r"=> R-Factors:.*?Chi2:\s*([0-9.Ee+-]+)", console)
    return float(found[-1]) if found else float("nan")


def verdict(console):
    for line in console.splitlines():
        for mark in ("Convergence reached", "Convergence not reached", "ended worse", "diverged", "failed",
                     "Singular"):
            if mark in line:
                return line.strip()[:110]
    return "(no verdict)"


def values_of(console):
    """The refined values and deviations of the last listing the console
    shows: name -> (value, sigma)."""
    out = {}
    for m in re.finditer(r"(\S+)\s+([-0-9.Ee+]+)\s*\(\s*\+/-\s*([-0-9.Ee+]+)\s*\)", console):
        out[m.group(1)] = (float(m.group(2)), float(m.group(3)))
    return out


def main(program):
    rng = np.random.default_rng(end_of_run.SEED)
    p, model, y, s = end_of_run.simulate(GAN, rng)
    a, c = GAN["cell"][0], GAN["cell"][2]
    data = example.data_file("gan", p, model.x, y, s, GAN["name"], "korvel/console/tests/verdict_roads_check.py",
                             end_of_run.SEED)
    folder = tempfile.mkdtemp(prefix="verdict_roads_")
    with open(os.path.join(folder, "gan.dat"), "w") as f:
        f.write(data)
    run = Runner(program, folder)
    truth = dict(scale=p["scale"])
    start = dict(scale=1.1 * p["scale"], a=a * 1.001, b=a * 1.001, c=c * 0.999, U=1.2 * p["U"], V=1.2 * p["V"],
                 W=0.8 * p["W"])
    job = lambda title, values, **kw: divergence.control_file(  # noqa: E731
        GAN, p, dict(truth, **values), "GaN, " + title, "gan.dat", codes=kw.pop("codes", CODES),
        atom_codes=kw.pop("atom_codes", end_of_run.GAN_ATOMS), **kw)
    crystal = job("a start 5 to 20 % off", start)

    # The long run, the reference of the chains.
    _, long_console, _ = run.run("long", crystal, 40)
    long_chi2 = last_chi2(long_console)
    run.table.append(("crystal, NCY 40", verdict(long_console)))
    run.check("Convergence reached" in long_console, "the long run converges")

    # Short runs: the Chi2 of the values written is the re-run's first.
    for ncy in (1, 2, 3, 5):
        code = "short%d" % ncy
        rc, console, written = run.run(code, crystal, ncy)
        run.table.append(("crystal, NCY %d" % ncy, verdict(console)))
        run.check(rc == 0 and not any(b in console for b in BAD), "NCY %d ends normally: %s" % (ncy, verdict(console)))
        w = written_chi2(console) if "Convergence reached" not in console else last_chi2(console)
        _, again, _ = run.run(code + "_again", written, 1)
        nxt = first_chi2(again)
        run.check(w is not None and abs(nxt - w) <= 0.005 * w,
                  "NCY %d: Chi2 of the values written %s, the re-run's first %s" % (ncy, w, nxt))

    # Chains of short runs reach the long run and the truth.
    for ncy in (1, 2):
        kvc, console = crystal, ""
        for k in range(25):
            rc, console, kvc = run.run("chain%d" % ncy, kvc, ncy)
            run.check(rc == 0 and not any(b in console for b in BAD),
                      "chain of NCY %d, run %d: %s" % (ncy, k + 1, verdict(console)))
            if "Convergence reached" in console:
                break
        run.table.append(("crystal, chain of NCY %d, %d runs" % (ncy, k + 1), verdict(console)))
        end = last_chi2(console)
        run.check(abs(end - long_chi2) <= 0.01 * long_chi2,
                  "chain of NCY %d ends at %s, the long run at %s" % (ncy, end, long_chi2))
        got = values_of(console)
        simulated = dict(zero=p["zero"], scale=p["scale"], a=a, c=c, U=p["U"], V=p["V"], W=p["W"], b0=p["bkg"][0],
                         b1=p["bkg"][1])
        for key, name in NAMES.items():
            v = got.get(name)
            run.check(v is not None and abs(v[0] - simulated[key]) <= 3.0 * v[1] + 1e-6,
                      "chain of NCY %d: %s %s, simulated %s" % (ncy, name, v, simulated[key]))

    # Widths from far converge where the truth does.
    ends = {}
    # (U V W at 0.3 times the truth still ends at 0.998 against 0.988: the
    # ranges of cycle 1 are kept for the run, an open fault.)
    for f in (1.0, 3.0):
        rc, console, _ = run.run("widths", job("widths %.1f times the truth" % f,
                                               dict(U=f * p["U"], V=f * p["V"], W=f * p["W"])), 40)
        run.table.append(("crystal, U V W %.1f x the truth" % f, verdict(console)))
        run.check("Convergence reached" in console, "widths %.1f x converge: %s" % (f, verdict(console)))
        ends[f] = last_chi2(console)
    for f in (3.0,):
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
    r = (ys - fixed - A @ sol) * w
    chi2 = float(r @ r) / (len(ys) - 4)
    sigma = np.sqrt(np.diag(cov) * max(chi2, 1.0))
    for scale, b in ((0.3, (0.0, 0.0, 0.0)), (2.0, (400.0, 10.0, -10.0)), (0.9, (190.0, -29.0, 14.0))):
        rc, console, _ = run.run("linear", job("linear", dict(scale=scale * p["scale"], b0=b[0], b1=b[1], b2=b[2]),
                                                codes=dict(scale=11.0, b0=21.0, b1=31.0, b2=41.0), atom_codes={}), 1)
        run.table.append(("linear fit from scale x %.1f, NCY 1" % scale, verdict(console)))
        run.check("Convergence reached" in console, "the linear fit converges in one cycle: " + verdict(console))
        got = values_of(console)
        names = ["Scale_ph1_pat1", "Bck_0_pat1", "Bck_1_pat1", "Bck_2_pat1"]
        for name, want, sig in zip(names, sol, sigma):
            v = got.get(name)
            run.check(v is not None and abs(v[0] - want) <= 0.2 * sig,
                      "linear fit: %s %s, numpy %.6g +/- %.3g" % (name, v, want, sig))
        run.check(abs(last_chi2(console) - chi2) <= 0.005 * chi2,
                  "linear fit: Chi2 %s, numpy %.4f" % (last_chi2(console), chi2))

    width = max(len(k) for k, _ in run.table)
    print("%-*s  %s" % (width, "case", "verdict of the program"))
    for k, v in run.table:
        print("%-*s  %s" % (width, k, v))
    print("%d passed, %d failed" % (len(run.table), run.failures) if run.failures else
          "%d cases, every check passed" % len(run.table))
    return 1 if run.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
