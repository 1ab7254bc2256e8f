#!/usr/bin/env python3
"""The embedded time-of-flight peak fit against numpy and scipy.

The model: back-to-back exponentials (rise alpha, decay beta) convolved with
a Gaussian of variance s2, in the published closed form

    N = alpha beta / (2 (alpha + beta))
    u = alpha (alpha s2 + 2 dt) / 2,  v = beta (beta s2 - 2 dt) / 2
    y = (alpha s2 + dt) / sqrt(2 s2), z = (beta s2 - dt) / sqrt(2 s2)
    G(dt) = N (exp(u) erfc(y) + exp(v) erfc(z))

and its Lorentzian counterpart of the same FWHM H,

    p = alpha dt + i alpha H / 2,  q = -beta dt + i beta H / 2
    L(dt) = -(2 N / pi) Im(exp(p) E1(p) + exp(q) E1(q))

(E1 the exponential integral, scipy.special.exp1), mixed as
(1 - eta) G + eta L; with s2 = Sig-2 d^4 + Sig-1 d^2 + Sig-0 (d = position / dtt1) plus the
peak's own shift, alpha and beta the globals plus the peak's shifts, and a
straight-line background between the background points. The fit sums a
peak only within 15 (FWHM + ln 4 / alpha or beta) of its centre, so the
reference does the same.

1. The model of the program at start values (every shift non-zero, a
   Lorentzian share) against numpy: within 1e-5 of the largest peak height.
2. A simulated pattern (three peaks with a Lorentzian share of 0.2, fixed
   seed, counting noise) fitted by
   the program and by scipy.optimize.least_squares from the same start on
   the same model and weights: every refined parameter within one standard
   deviation of scipy's, chi2 equal to 1e-4 relative.

Usage: check_quentor_scipy.py QUENTOR_FIT_PROGRAM
Exit 77 when numpy or scipy is missing (Debian python3-numpy, python3-scipy)."""
import math
import pathlib
import sys
import tempfile

import unattended

try:
    import numpy as np
    from scipy.optimize import least_squares
    from scipy.special import erfc, erfcx, exp1
except ImportError:
    print("numpy or scipy missing")
    sys.exit(77)

DTT1 = 5000.0
LN4 = math.log(4.0)
FWHM_FROM_SIGMA = 2.35482


def b2b_gauss(dt, a, b, s2):
    n = a * b / (2.0 * (a + b))
    r = np.sqrt(2.0 * s2)
    u = 0.5 * a * (a * s2 + 2.0 * dt)
    v = 0.5 * b * (b * s2 - 2.0 * dt)
    y = (a * s2 + dt) / r
    z = (b * s2 - dt) / r

    def term(e, w):
        # exp(e) erfc(w); for large w as exp(e - w^2) erfcx(w), which is
        # the same number without the overflow of exp(e).
        big = w > 20.0
        safe = np.where(big, 0.0, w)
        return np.where(big, np.exp(e - w * w) * erfcx(np.where(big, w, 0.0)), np.exp(np.minimum(e, 700.0)) * erfc(safe))

    return n * (term(u, y) + term(v, z))


def b2b_lorentz(dt, a, b, h):
    n = a * b / (2.0 * (a + b))
    p = a * dt + 1j * a * h / 2.0
    q = -b * dt + 1j * b * h / 2.0
    return -(2.0 * n / math.pi) * np.imag(np.exp(p) * exp1(p) + np.exp(q) * exp1(q))


def model(x, glob, bkg, peaks):
    x = np.asarray(x, dtype=float)
    bx = np.array([p[0] for p in bkg])
    by = np.array([p[1] for p in bkg])
    out = np.interp(x, bx, by)
    A, B, S2, S1, S0, ETA = glob
    for pos, inten, ds2, da, db, deta in peaks:
        d = pos / DTT1
        s2 = abs(S2 * d ** 4 + S1 * d ** 2 + S0 + ds2)
        # The FWHM the program carries, and back to the variance: the
        # identity H^2 / (8 ln 2) = sigma^2.
        h = FWHM_FROM_SIGMA * math.sqrt(s2)
        var = h * h / (8.0 * math.log(2.0))
        a, b = A + da, B + db
        dt = x - pos
        reach = 15.0 * (h + LN4 / np.where(dt <= 0.0, a, b))
        eta = ETA + deta
        val = b2b_gauss(dt, a, b, var)
        if eta != 0.0:
            val = (1.0 - eta) * val + eta * b2b_lorentz(dt, a, b, h)
        out = out + np.where(np.abs(dt) > reach, 0.0, inten * val)
    return out


def write_start(path, glob, gcodes, rng, bkg, peaks, pcodes):
    lines = ["globals " + " ".join(f"{v:.9g}" for v in glob) + " " + " ".join(map(str, gcodes)),
             f"dtt1 {DTT1}", f"range {rng[0]} {rng[1]}", "cycles 500"]
    lines += [f"bkg {x:.9g} {y:.9g} {c}" for x, y, c in bkg]
    lines += ["peak " + " ".join(f"{v:.9g}" for v in p) + " " + " ".join(map(str, pcodes)) for p in peaks]
    pathlib.Path(path).write_text("\n".join(lines) + "\n")


def write_pattern(path, x, y, sg):
    with open(path, "w") as f:
        f.write("simulated time-of-flight pattern\n")
        for a, b, c in zip(x, y, sg):
            f.write(f"{a:.6f} {b:.6f} {c:.6f}\n")


def run(prog, *args):
    out = unattended.run([prog, *map(str, args)], capture_output=True, text=True, check=True).stdout
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    prog = sys.argv[1]
    failures = []
    # The constants of the program's shape, as identities.
    if abs(0.18033688 - 1.0 / (8.0 * math.log(2.0))) > 1e-8:
        failures.append("0.18033688 is not 1 / (8 ln 2)")
    if abs(1.3862944 - math.log(4.0)) > 1e-7:
        failures.append("1.3862944 is not ln 4")
    if abs(FWHM_FROM_SIGMA ** 2 * 0.18033688 - 1.0) > 1e-5:
        failures.append("2.35482^2 / (8 ln 2) is not 1")

    lo, hi = 9000.0, 11400.0
    x = np.arange(lo - 10.0, hi + 10.0, 2.0)
    true_glob = [0.06, 0.03, 0.0, 30.0, 5.0, 0.2]
    true_bkg = [(lo, 100.0), (hi, 140.0)]
    true_peaks = [(9600.0, 50000.0, 0.0, 0.0, 0.0, 0.0), (10150.0, 30000.0, 0.0, 0.0, 0.0, 0.0),
                  (10800.0, 80000.0, 0.0, 0.0, 0.0, 0.0)]

    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        # 1. The model with every term at work.
        glob1 = [0.05, 0.025, 2.0, 25.0, 8.0, 0.3]
        peaks1 = [(9600.0, 50000.0, 12.0, 0.01, -0.005, 0.05), (10150.0, 30000.0, -20.0, -0.01, 0.004, -0.1),
                  (10800.0, 80000.0, 5.0, 0.02, 0.01, 0.0)]
        write_pattern(tmp / "grid.dat", x, np.ones_like(x), np.ones_like(x))
        write_start(tmp / "m.start", glob1, [0] * 6, (lo, hi), [(a, b, 0) for a, b in true_bkg], peaks1, [0] * 6)
        got = np.array([[float(t) for t in l.split()] for l in run(prog, "model", tmp / "grid.dat", tmp / "m.start").split("\n") if l])
        ref = model(got[:, 0], glob1, true_bkg, peaks1)
        height = float(np.max(ref - np.interp(got[:, 0], [lo, hi], [100.0, 140.0])))
        inside = (got[:, 0] >= lo) & (got[:, 0] <= hi)
        err = float(np.max(np.abs(got[inside, 1] - ref[inside])))
        print(f"model: largest difference {err:.3g} of peak height {height:.6g}")
        if not err <= 1e-5 * height:
            failures.append(f"model differs by {err} (> 1e-5 of {height})")

        # 2. The simulated pattern and the two fits.
        rng = np.random.default_rng(20261220)
        mu = model(x, true_glob, true_bkg, true_peaks)
        y = rng.normal(mu, np.sqrt(mu))
        sg = np.sqrt(np.maximum(y, 1.0))
        write_pattern(tmp / "sim.dat", x, y, sg)
        # Back from the file, as the program reads it.
        data = np.loadtxt(tmp / "sim.dat", skiprows=1)
        x, y, sg = data[:, 0], data[:, 1], data[:, 2]
        sg = np.float32(sg).astype(float)
        start_glob = [0.05, 0.035, 0.0, 26.0, 5.0, 0.2]
        gcodes = [1, 1, 0, 1, 0, 0]
        start_bkg = [(lo, 90.0, 1), (hi, 150.0, 1)]
        start_peaks = [(9598.0, 45000.0, 0, 0, 0, 0), (10153.0, 33000.0, 0, 0, 0, 0), (10797.0, 75000.0, 0, 0, 0, 0)]
        pcodes = [1, 1, 0, 0, 0, 0]
        write_start(tmp / "f.start", start_glob, gcodes, (lo, hi), start_bkg, start_peaks, pcodes)
        out = run(prog, tmp / "sim.dat", tmp / "f.start")
        prog_chi2 = None
        params = []
        for line in out.splitlines():
            t = line.split()
            if t[0] == "chi2":
                prog_chi2 = float(t[1])
            elif t[0] == "param":
                params.append((t[1], float(t[2]), float(t[3])))

    sel = (x > lo) & (x < hi)
    xs, ys, ss = x[sel], y[sel], sg[sel]

    def unpack(p):
        g = [p[0], p[1], 0.0, p[2], 5.0, 0.2]
        b = [(lo, p[3]), (hi, p[4])]
        pk = [(p[5 + 2 * j], p[6 + 2 * j], 0.0, 0.0, 0.0, 0.0) for j in range(3)]
        return g, b, pk

    def resid(p):
        g, b, pk = unpack(p)
        return (ys - model(xs, g, b, pk)) / ss

    p0 = [start_glob[0], start_glob[1], start_glob[3], 90.0, 150.0]
    for pos, inten, *_ in start_peaks:
        p0 += [pos, inten]
    fit = least_squares(resid, p0, x_scale="jac", xtol=1e-14, ftol=1e-14, gtol=1e-14, max_nfev=20000)
    m, n = len(xs), len(p0)
    chi2 = float(np.sum(fit.fun ** 2) / (m - n))
    cov = np.linalg.inv(fit.jac.T @ fit.jac)
    sd = np.sqrt(np.diag(cov) * chi2)
    print(f"chi2 program {prog_chi2:.8g} scipy {chi2:.8g}; {m} points, {n} parameters")
    if prog_chi2 is None or abs(prog_chi2 - chi2) > 1e-4 * chi2:
        failures.append(f"chi2 {prog_chi2} against scipy {chi2}")
    if len(params) != n:
        failures.append(f"{len(params)} refined parameters, scipy has {n}")
    else:
        for (name, v, _), ref, s in zip(params, fit.x, sd):
            print(f"  {name:16s} {v:14.6f} scipy {ref:14.6f} +- {s:.4g}")
            if not abs(v - ref) <= s:
                failures.append(f"{name}: {v} against scipy {ref} +- {s}")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
