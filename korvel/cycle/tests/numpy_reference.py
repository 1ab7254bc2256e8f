#!/usr/bin/env python3
"""Checks the cycle's inversion and linear least-squares steps against numpy.

Writes cases (inputs and numpy's answers) to a scratch folder and runs the
NumpyReference tests of the cycle test program on them:
    numpy_reference.py <korvel_cycle_tests>
Exits 77 (skipped) when numpy is missing.
"""
import os
import sys

from case_file import put, run_on_cases

# One BLAS thread: the cases are small, and the machine runs other tests.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
os.environ.setdefault("OMP_NUM_THREADS", "1")

try:
    import numpy as np
    from numpy.polynomial import chebyshev
except ImportError:
    sys.exit(77)


def f32(a):
    return np.asarray(a, dtype=np.float32).astype(np.float64)


def inversion_cases(folder, rng):
    k = 0
    for n, scaled in [(2, False), (3, True), (10, False), (50, True), (100, False), (200, True), (500, False),
                      (500, True)]:
        b = rng.standard_normal((n, n))
        a = b @ b.T + n * np.eye(n)
        if scaled:
            d = 10.0 ** rng.uniform(-3, 3, n)
            a = d[:, None] * a * d[None, :]
        a = f32(a)
        v = f32(rng.standard_normal(n))
        with open(os.path.join(folder, "invert_%d.txt" % k), "w") as out:
            out.write("n %d\n" % n)
            put(out, "a", a.T)   # column by column
            put(out, "v", v)
            put(out, "inverse", np.linalg.inv(a).T)
            put(out, "solution", np.linalg.solve(a, v))
        k += 1


def lsq_cases(folder, rng):
    x = np.arange(10.0, 150.0, 0.2)
    x = f32(x)
    npts = len(x)
    thmin, thmax = x[0], x[-1]
    lam = 1.54056
    refl = (45.0, 0.8, 400.0)   # position, FWHM, height of the fixed reflection
    peak = refl[2] * np.exp(-2.7725887 * ((x - refl[0]) / refl[1]) ** 2)
    t_cheb = np.clip((x - 0.5 * (thmin + thmax)) * 2.0 / (thmax - thmin), -1, 1)
    q = 4 * np.pi * np.sin(x / 114.59156) / lam
    prof1 = np.exp(-((x - 30.0) / 15.0) ** 2)
    prof2 = 1.0 / (1.0 + ((x - 60.0) / 8.0) ** 2)
    bkpos = 40.0
    tp = x / bkpos - 1.0
    radii = [2.0, 3.5, 5.0]
    # Background points joined by straight lines (Nba 8), the last below the
    # end of the pattern (an extension point at THMAX takes its height):
    # each height's column is its hat function, flat beyond the ends.
    bkgpos = [12.0, 30.0, 50.0, 70.0, 90.0, 110.0, 125.0, 140.0]
    hats = [np.interp(x, bkgpos, np.eye(len(bkgpos))[k]) for k in range(len(bkgpos))]
    # A background read from a file (Nba +1), its scale and offset refined.
    bkfile = f32(80.0 + 40.0 * np.exp(-((x - 70.0) / 30.0) ** 2))
    # model: (name, Nba, sign, MORE, refined globals, columns, true values,
    # start); a model whose columns are None is not linear in its refined
    # terms (a Debye distance, the shift of a file's background).
    models = [
        ("polynomial", 0, 1, 0, [14, 15, 16], [tp ** 0, tp, tp ** 2], [120.0, -30.0, 15.0], None),
        ("chebyshev", 5, -1, 0, [14, 15, 16, 17, 18, 19],
         [np.cos(n * np.arccos(t_cheb)) for n in range(6)], [150.0, -20.0, 10.0, 5.0, -3.0, 2.0], None),
        ("cosine", 4, -1, 0, [14, 15, 16, 17], [np.cos(np.radians(n * x)) for n in range(4)], [200.0, 30.0, -20.0, 10.0],
         None),
        ("debye", 1, -1, 0, [14, 26, 27, 28], [tp ** 0] + [np.sin(q * r) / (q * r) for r in radii],
         [100.0, 80.0, -60.0, 40.0], None),
        ("profiles", 0, 1, 2, [14, 391, 392], [tp ** 0, prof1, prof2], [100.0, 300.0, 150.0], None),
        ("points", 8, 1, 0, list(range(14, 22)), hats, [150.0, 120.0, 100.0, 95.0, 90.0, 85.0, 80.0, 70.0], None),
        ("file", 1, 1, 0, [14, 15], [bkfile, tp ** 0], [1.3, 20.0], [1.0, 0.0]),
        ("nonlinear_debye", 1, -1, 0, [14, 26, 32], None, None, [0.0, 50.0, 2.0]),
        ("nonlinear_file", 1, 1, 0, [14, 15, 17], None, None, [1.0, 0.0, 0.0]),
    ]
    for name, nba, sign, more, refined, columns, true, start in models:
        start = np.zeros(len(refined)) if start is None else np.array(start)
        if columns is None:
            y = f32(200.0 + peak + rng.normal(0, 3.0, npts))
            sol = np.zeros(len(refined))
        else:
            J = np.stack([f32(c) for c in columns], axis=1)
            bkg = J @ np.array(true)
            y = f32(bkg + peak + rng.normal(0, 3.0, npts))
            w = 1.0 / f32(np.maximum(y, 1.0))
            sw = np.sqrt(w)
            # Linear: the first shift from the start is the solution less it.
            sol, *_ = np.linalg.lstsq(J * sw[:, None], (y - peak) * sw, rcond=None)
        var = f32(np.maximum(y, 1.0))
        with open(os.path.join(folder, "lsq_%s.txt" % name), "w") as out:
            out.write("nba %d %d %d\n" % (nba, sign, more))
            put(out, "start", start)
            put(out, "bkgpos", bkgpos)
            put(out, "bkfile", bkfile)
            if columns is None:
                out.write("nonlinear 1\n")
            put(out, "x", x)
            put(out, "y", y)
            put(out, "var", var)
            put(out, "refl", refl)
            put(out, "radii", radii)
            put(out, "prof1", f32(prof1))
            put(out, "prof2", f32(prof2))
            out.write("refined " + " ".join(str(g) for g in refined) + "\n")
            put(out, "solution", sol)
    # Chebyshev values of all 24 coefficients against chebval.
    c = rng.uniform(-5, 5, 24)
    with open(os.path.join(folder, "chebyshev_values.txt"), "w") as out:
        put(out, "x", x)
        put(out, "coef", f32(c))
        put(out, "values", chebyshev.chebval(t_cheb, f32(c)))


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    rng = np.random.default_rng(20261219)

    def write_cases(folder):
        inversion_cases(folder, rng)
        lsq_cases(folder, rng)

    # Two threads: the parallel paths run, and the test stays light beside others.
    return run_on_cases(sys.argv[1], "KORVEL_CYCLE_CASES", "NumpyReference.*", write_cases,
                        env={"OMP_NUM_THREADS": "2"})


if __name__ == "__main__":
    sys.exit(main())
