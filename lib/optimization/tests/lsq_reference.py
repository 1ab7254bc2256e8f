"""The least-squares kernels and fits against independent references:
scipy.optimize.leastsq (MINPACK lmder/lmdif) for the kernels in double,
numpy for the QR factorisation, the Levenberg-Marquardt step, the
covariances of the fits and the weighted linear fit of the Marquardt driver.

usage: lsq_reference.py <lsq_dump> <data dir>
Exit 77 when scipy or numpy is missing (a skip on a developer's machine,
a failure in CI)."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    from scipy.optimize import leastsq
except ImportError:
    print("numpy/scipy not installed", file=sys.stderr)
    sys.exit(77 if os.environ.get("CI") != "true" else 1)

DUMP, DATA = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(*args):
    return unattended.run([DUMP, *args], check=True, capture_output=True, text=True).stdout.splitlines()


def read_nist(name):
    p = {"name": name, "starts": [], "b": [], "sd": [], "x": [], "y": []}
    data = False
    for line in open(os.path.join(DATA, name + ".txt")):
        w = line.split()
        if not w or w[0].startswith("#"):
            continue
        if data:
            p["x"].append(float(w[0]))
            p["y"].append(float(w[1]))
        elif w[0] == "start":
            p["starts"].append([float(v) for v in w[1:]])
        elif w[0] == "certified":
            p["b"].append(float(w[1]))
            p["sd"].append(float(w[2]))
        elif w[0] == "rss":
            p["rss"] = float(w[1])
        elif w[0] == "data":
            data = True
    p["x"] = np.array(p["x"])
    p["y"] = np.array(p["y"])
    return p


# The C library's exp, as the C++ models call it: numpy's own (AVX-512 on
# some processors) differs in the last bit, enough to move a MINPACK
# termination test by one evaluation.
def libm_exp(v):
    def one(t):
        try:
            return math.exp(t)
        except OverflowError:
            return math.inf
    return np.array([one(t) for t in np.ravel(v)]).reshape(np.shape(v))


# Residuals (model - observation) and Jacobians, written from the problem
# definitions independently of the C++ test code.
def nist_model(name, x, y):
    if name in ("misra1a", "boxbod"):
        def f(b):
            with np.errstate(over="ignore"):
                return b[0] * (1 - libm_exp(-b[1] * x)) - y
        j = lambda b: np.column_stack([1 - libm_exp(-b[1] * x), b[0] * x * libm_exp(-b[1] * x)])
    elif name == "rat42":
        def f(b):
            return b[0] / (1 + libm_exp(b[1] - b[2] * x)) - y

        def j(b):
            e = libm_exp(b[1] - b[2] * x)
            return np.column_stack([1 / (1 + e), -b[0] * e / (1 + e) ** 2, b[0] * x * e / (1 + e) ** 2])
    else:
        def f(b):
            return b[0] * (x * x + x * b[1]) / (x * x + x * b[2] + b[3]) - y

        def j(b):
            num, den = x * x + x * b[1], x * x + x * b[2] + b[3]
            return np.column_stack([num / den, b[0] * x / den, -b[0] * num * x / den ** 2, -b[0] * num / den ** 2])
    return f, j


S5, S10 = math.sqrt(5.0), math.sqrt(10.0)
CLASSICAL = {
    "rosenbrock": (lambda b: np.array([10 * (b[1] - b[0] ** 2), 1 - b[0]]),
                   lambda b: np.array([[-20 * b[0], 10.0], [-1.0, 0.0]]),
                   [[-1.2, 1.0], [-12.0, 10.0]]),
    "powell_singular": (lambda b: np.array([b[0] + 10 * b[1], S5 * (b[2] - b[3]), (b[1] - 2 * b[2]) ** 2,
                                            S10 * (b[0] - b[3]) ** 2]),
                        lambda b: np.array([[1.0, 10.0, 0.0, 0.0], [0.0, 0.0, S5, -S5],
                                            [0.0, 2 * (b[1] - 2 * b[2]), -4 * (b[1] - 2 * b[2]), 0.0],
                                            [2 * S10 * (b[0] - b[3]), 0.0, 0.0, -2 * S10 * (b[0] - b[3])]]),
                        [[3.0, -1.0, 0.0, 1.0], [30.0, -10.0, 0.0, 10.0]]),
    "freudenstein_roth": (lambda b: np.array([-13 + b[0] + ((5 - b[1]) * b[1] - 2) * b[1],
                                              -29 + b[0] + ((b[1] + 1) * b[1] - 14) * b[1]]),
                          lambda b: np.array([[1.0, b[1] * (10 - 3 * b[1]) - 2], [1.0, b[1] * (3 * b[1] + 2) - 14]]),
                          [[0.5, -2.0], [5.0, -20.0]]),
    "brown_badly_scaled": (lambda b: np.array([b[0] - 1e6, b[1] - 2e-6, b[0] * b[1] - 2]),
                           lambda b: np.array([[1.0, 0.0], [0.0, 1.0], [b[1], b[0]]]),
                           [[1.0, 1.0], [10.0, 10.0]]),
}
NIST = ["misra1a", "boxbod", "rat42", "mgh09"]


def problems():
    out = {}
    for name, (f, j, starts) in CLASSICAL.items():
        out[name] = (f, j, starts)
    for name in NIST:
        p = read_nist(name)
        f, j = nist_model(name, p["x"], p["y"])
        out[name] = (f, j, p["starts"])
    return out


def same_x(a, b, rel):
    return all(abs(u - v) <= rel * abs(v) for u, v in zip(a, b))


# Powell's singular function has a singular Jacobian at its solution x = 0:
# the last iterates are decided by rounding, so x is compared with the
# scale of the start, and from the 10x start the two MINPACK builds part
# after a few ulps of difference in one Levenberg-Marquardt step (both end
# at x = 0 with info 8). Every other run must agree in info and counts.
ROUNDING_DECIDED = {("lmder", "powell_singular", 2)}


def kernels():
    probs = problems()
    for line in run("kernels", DATA):
        w = line.split()
        kernel, name, start = w[0], w[1], int(w[2])
        info, nfev, njev = int(w[3]), int(w[4]), int(w[5])
        x = [float(v) for v in w[6:]]
        f, j, starts = probs[name]
        x0 = np.array(starts[start - 1])
        if kernel == "lmder":
            xs, _, d, _, ier = leastsq(f, x0, Dfun=j, full_output=True, ftol=1e-10, xtol=1e-10, gtol=0.0,
                                       maxfev=2000, factor=100)
            ref = (ier, d["nfev"], d["njev"])
            got = (info, nfev, njev)
        else:
            xs, _, d, _, ier = leastsq(f, x0, full_output=True, ftol=1e-10, xtol=1e-10, gtol=0.0, maxfev=2000,
                                       epsfcn=1e-14, factor=100)
            ref = (ier, d["nfev"])
            got = (info, nfev)
        tag = "%s %s start %d" % (kernel, name, start)
        if (kernel, name, start) in ROUNDING_DECIDED:
            check(got[0] == ref[0], "%s: info %d, scipy %d" % (tag, got[0], ref[0]))
        else:
            check(got == ref, "%s: info/nfev/njev %s, scipy %s" % (tag, got, ref))
        if name == "powell_singular":
            scale = max(abs(v) for v in x0)
            check(all(abs(u - v) <= 1e-9 * scale for u, v in zip(x, xs)), "%s: x %s, scipy %s" % (tag, x, list(xs)))
        else:
            check(same_x(x, xs, 1e-9), "%s: x %s, scipy %s" % (tag, x, list(xs)))


def blocks(lines, tag):
    """The J rows, the others keyed, of one precision's block."""
    out, inside = {"J": [], "R": [], "case": []}, False
    for line in lines:
        w = line.split()
        if w[0] in ("double", "float"):
            inside = w[0] == tag
            continue
        if not inside:
            continue
        vals = [float(v) for v in w[1:]]
        if w[0] in out:
            out[w[0]].append(vals)
        else:
            out[w[0]] = vals
    return out


def qrfac():
    lines = run("qrfac")
    for tag, tol in (("double", 1e-12), ("float", 2e-6)):
        b = blocks(lines, tag)
        J, R = np.array(b["J"]), np.array(b["R"])
        p = [int(v) - 1 for v in b["ipvt"]]
        A = (J.T @ J)[np.ix_(p, p)]
        err = np.max(np.abs(A - R.T @ R)) / np.max(np.abs(A))
        check(err <= tol, "Qrfac %s: |P^T J^T J P - R^T R| / |J^T J| = %g" % (tag, err))
        # pivoting: |R(k,k)| does not increase
        d = np.abs(np.diag(R))
        check(all(d[k] >= d[k + 1] * (1 - 1e-6) for k in range(len(d) - 1)), "Qrfac %s: pivot order" % tag)


def lmpar():
    lines = run("lmpar")
    for tag, tol in (("double", 1e-9), ("float", 1e-3)):
        b = blocks(lines, tag)
        J, f, D = np.array(b["J"]), np.array(b["f"]), np.array(b["D"])
        for case in b["case"]:
            delta, par, x = case[0], case[1], np.array(case[2:])
            ref = np.linalg.solve(J.T @ J + par * np.diag(D * D), J.T @ f)
            err = np.max(np.abs(x - ref)) / np.max(np.abs(ref))
            check(err <= tol, "Lmpar %s delta %g: x differs from numpy.linalg.solve by %g" % (tag, delta, err))
            dx = np.linalg.norm(D * x)
            if par > 0:
                check(abs(dx - delta) <= 0.1 * delta, "Lmpar %s delta %g: |D x| = %g" % (tag, delta, dx))
            else:
                check(dx <= 1.1 * delta, "Lmpar %s delta %g: Gauss-Newton step |D x| = %g" % (tag, delta, dx))
        check(any(c[1] > 0 for c in b["case"]) and any(c[1] == 0 for c in b["case"]),
              "Lmpar %s: the cases cover par = 0 and par > 0" % tag)


def sigmas():
    for line_pair in zip(*[iter(run("sigmas", DATA))] * 2):
        w = line_pair[0].split()
        driver, name = w[0], w[1]
        x = np.array([float(v) for v in w[3:]])
        sig = np.array([float(v) for v in line_pair[1].split()[1:]])
        p = read_nist(name)
        _, jac = nist_model(name, p["x"], p["y"])
        J = jac(x)
        C = J.T @ J
        d = np.where(np.diag(C) > 0, np.diag(C), 1.0)
        N = C / np.sqrt(np.outer(d, d))
        np.fill_diagonal(N, 1.00001 if driver == "LM_Der" else 1.0001)
        ref = np.sqrt(np.abs(np.diag(np.linalg.inv(N)) / d))
        err = np.max(np.abs(sig - ref) / ref)
        check(err <= 0.01, "%s %s: sigmas %s, numpy %s" % (driver, name, sig, ref))


def rankdef():
    vals = {}
    for line in run("rankdef"):
        w = line.split()
        vals[w[0]] = w[1:]
    t, y = np.array([float(v) for v in vals["t"]]), np.array([float(v) for v in vals["y"]])
    x = np.array([float(v) for v in vals["x"]])
    sig = np.array([float(v) for v in vals["sigma"]])
    chi2 = float(vals["chi2"][0])
    check(vals["chi2"][2] == "1", "LM_DERV rank-deficient: the error state is set")
    J = np.column_stack([np.ones_like(t), t, np.zeros_like(t)])
    r = x[0] + x[1] * t - y
    ref_chi2 = r @ r / (len(t) - 3)
    check(abs(chi2 - ref_chi2) <= 1e-4 * ref_chi2, "LM_DERV rank-deficient: chi2 %g, numpy %g" % (chi2, ref_chi2))
    C = J.T @ J
    U, w, Vt = np.linalg.svd(C)
    lam = 1e-6 * np.max(w)
    Creg = U @ np.diag(w + lam) @ Vt
    ref = np.sqrt(np.abs(np.diag(np.linalg.inv(Creg))) * max(ref_chi2, 1.0))
    err = np.max(np.abs(sig - ref) / ref)
    check(err <= 1e-3, "LM_DERV rank-deficient: sigmas %s, numpy %s" % (sig, ref))
    text = " ".join(vals["text"])
    check(text.startswith("Tikhonov regularization:"), "LM_DERV rank-deficient: message %r" % text)
    check("Convergence NOT reached: parameter #3 has no effect" in text,
          "LM_DERV rank-deficient: the third column (all zero) not named as without effect: %r" % text)
    got_lam = float(text.split(":")[1].split()[0])
    check(abs(got_lam - lam) <= 1e-3 * lam, "LM_DERV rank-deficient: lambda %g, numpy %g" % (got_lam, lam))


def cubic():
    """Marquardt_Fit_V1 of a cubic with weights 1/y: its final undamped pass
    gives the weighted linear least-squares solution and the unscaled
    standard deviations sqrt(diag((A^T W A)^-1))."""
    vals = {}
    for line in run("cubic"):
        w = line.split()
        vals[w[0]] = [float(v) for v in w[1:]]
    x, y, wt = (np.array(vals[k]) for k in ("x", "y", "w"))
    a, sa = np.array(vals["a"]), np.array(vals["sa"])
    check(vals["reached"] == [1.0], "Marquardt cubic: convergence not reached")
    A = np.column_stack([np.ones_like(x), x, x ** 2, x ** 3])
    s = np.sqrt(wt)
    ref = np.linalg.lstsq(A * s[:, None], y * s, rcond=None)[0]
    err = np.max(np.abs(a - ref) / np.abs(ref))
    check(err <= 1e-5, "Marquardt cubic: coefficients %s, numpy.linalg.lstsq %s (%g)" % (a, ref, err))
    ref_sa = np.sqrt(np.diag(np.linalg.inv(A.T @ (A * wt[:, None]))))
    err = np.max(np.abs(sa - ref_sa) / ref_sa)
    check(err <= 1e-4, "Marquardt cubic: deviations %s, numpy %s (%g)" % (sa, ref_sa, err))


kernels()
qrfac()
lmpar()
sigmas()
rankdef()
cubic()
for f in failures:
    print("FAIL:", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
