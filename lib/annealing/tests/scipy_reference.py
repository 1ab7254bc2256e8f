#!/usr/bin/env python3
"""The annealing module against scipy and numpy.

  boltzmann  the chain states of the trial move and Metropolis test on a
             one-parameter quadratic at a fixed temperature follow the
             Boltzmann distribution (chi-square test, scipy.stats)
  corana     the step update over a table of acceptance ratios equals
             Corana's formula written in numpy (c = 2, limits 0.6 and 0.4)
  engines    each engine's best vector on Rosenbrock (2 and 5 parameters),
             Rastrigin (4) and a 50-parameter quadratic bowl lies within 1e-3
             of the minimum that scipy.optimize.dual_annealing and
             scipy.optimize.minimize find
  local      Local_Random_Search on a 10-parameter bowl ends within 1e-3 of
             the minimum scipy.optimize.minimize finds from the same start,
             inside its budget of 10000 evaluations

usage: scipy_reference.py ANNEALING_DUMP CASE   (exit 77: no scipy or numpy)
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "formats", "tests"))
from reference_python import reference_module  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    np = reference_module("numpy")
    stats = reference_module("scipy.stats")
    optimize = reference_module("scipy.optimize")
except SystemExit as missing:
    # A skip on a developer's machine; CI installs the references, so there it fails.
    if missing.code == 77 and os.environ.get("CI") == "true":
        print("scipy or numpy is missing")
        sys.exit(1)
    raise


def dump(case):
    run = unattended.run([sys.argv[1], case], capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def boltzmann():
    d = dump("boltzmann")
    x = np.array(d["x"])
    k, t, low, high = d["k"], d["t"], d["low"], d["high"]
    edges = np.linspace(-2.5, 2.5, 26)
    edges = np.concatenate(([low], edges, [high]))
    counts, _ = np.histogram(x, bins=edges)
    # Boltzmann density exp(-k x^2 / t) on [low, high], integrated per bin.
    s = np.sqrt(t / (2 * k))
    cdf = stats.norm.cdf(edges, scale=s)
    p = np.diff(cdf) / (cdf[-1] - cdf[0])
    expected = p * len(x)
    keep = expected >= 5
    obs, exp = counts[keep], expected[keep]
    if (~keep).any():
        obs = np.append(obs, counts[~keep].sum())
        exp = np.append(exp, expected[~keep].sum())
    chi2, pvalue = stats.chisquare(obs, exp)
    print(f"chi-square {chi2:.2f} over {len(obs) - 1} degrees of freedom, p = {pvalue:.4f}")
    mean_ok = abs(x.mean()) < 5 * s / np.sqrt(len(x) / 5)
    var_ok = abs(x.var() / (s * s) - 1) < 0.05
    if pvalue < 0.001 or not mean_ok or not var_ok:
        print(f"FAIL: mean {x.mean():.5f}, variance {x.var():.5f}, expected {s * s:.5f}")
        return 1
    return 0


def corana():
    rows = dump("corana")
    ratio = np.array([r["ratio"] for r in rows], dtype=np.float32)
    step = np.array([r["step"] for r in rows], dtype=np.float32)
    rng = np.array([r["range"] for r in rows], dtype=np.float32)
    got = np.array([r["new"] for r in rows], dtype=np.float32)
    c = 2.0
    want = np.where(ratio > 0.6, step * (1 + c * (ratio - 0.6) / 0.4),
                    np.where(ratio < 0.4, step / (1 + c * (0.4 - ratio) / 0.4), step))
    want = np.minimum(want, rng)
    bad = ~np.isclose(got, want, rtol=2e-6, atol=0)
    for r, w in zip(np.array(rows)[bad], want[bad]):
        print("FAIL:", r, "numpy", w)
    print(f"{len(rows)} step updates compared")
    return 1 if bad.any() else 0


def rosenbrock(x):
    return float(np.sum(100.0 * (x[1:] - x[:-1] ** 2) ** 2 + (1 - x[:-1]) ** 2))


def rastrigin(x):
    return float(10 * len(x) + np.sum(x * x - 10 * np.cos(2 * np.pi * x)))


def bowl(x):
    i = np.arange(len(x))
    return float(np.sum((1 + i % 5) * (x - (0.1 * i - 2.0)) ** 2))


FUNCTIONS = {"rosenbrock2": (rosenbrock, 2), "rosenbrock5": (rosenbrock, 5),
             "rastrigin4": (rastrigin, 4), "bowl50": (bowl, 50)}


def engines():
    results = dump("engines")
    references = {}
    failures = 0
    for r in results:
        name = r["function"]
        f, n = FUNCTIONS[name]
        bounds = [(r["low"], r["high"])] * n
        if name not in references:
            da = optimize.dual_annealing(f, bounds, seed=20261219, maxiter=2000 if n < 50 else 300)
            lm = optimize.minimize(f, da.x, method="L-BFGS-B", bounds=bounds,
                                   options={"ftol": 1e-15, "gtol": 1e-12, "maxiter": 20000})
            references[name] = (da.x, lm.x)
            print(f"{name}: dual_annealing f = {da.fun:.3g}, minimize f = {lm.fun:.3g}")
        x = np.array(r["x"])
        for label, ref in zip(("dual_annealing", "minimize"), references[name]):
            dev = float(np.max(np.abs(x - ref)))
            ok = dev < 1e-3
            print(f"  {r['engine']:20s} vs {label:14s}: max |dx| = {dev:.2e} {'ok' if ok else 'FAIL'}")
            failures += not ok
    return 1 if failures else 0


def local():
    r = dump("local")
    x = np.array(r["x"])
    ref = optimize.minimize(bowl, np.array(r["start"]), method="BFGS", options={"gtol": 1e-10})
    dev = float(np.max(np.abs(x - ref.x)))
    print(f"Local_Random_Search: {r['evaluations']} evaluations, cost {r['cost']:.3g}; "
          f"minimize cost {ref.fun:.3g}; max |dx| = {dev:.2e}")
    return 0 if dev < 1e-3 and r["evaluations"] <= 10002 else 1


if __name__ == "__main__":
    sys.exit({"boltzmann": boltzmann, "corana": corana, "engines": engines, "local": local}[sys.argv[2]]())
