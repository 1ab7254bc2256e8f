#!/usr/bin/python3
"""The 20-peak fit of BM_LM_Der (bench/optimization_bench.cpp) by
scipy.optimize.least_squares(method='lm'), MINPACK's lmder in double, with
the same analytic Jacobian, start and tolerances (gtol 1e-15: scipy refuses
0 for this method; numpy vectorised model).
Prints the median of 7 runs.

    bench/peers_scipy_lm.py
"""
import statistics
import sys
import time

try:
    import numpy as np
    from scipy.optimize import least_squares
except ImportError:
    print("numpy or scipy not installed")
    sys.exit(77)

COUNT, POINTS = 20, 10000
k = np.arange(COUNT)
truth = np.empty(3 * COUNT)
truth[0::3] = 100.0 + 10.0 * k
truth[1::3] = 2.5 + 5.0 * k
truth[2::3] = 0.6 + 0.02 * k
x = 0.01 * np.arange(POINTS)


def peaks(p):
    d = (x[:, None] - p[1::3]) / p[2::3]
    return d, np.exp(-0.5 * d * d)


y = (truth[0::3] * peaks(truth)[1]).sum(axis=1)
start = truth.copy()
start[0::3] *= 1.05
start[1::3] += 0.25
start[2::3] *= 1.05


def residuals(p):
    return (p[0::3] * peaks(p)[1]).sum(axis=1) - y


def jacobian(p):
    d, e = peaks(p)
    j = np.empty((POINTS, 3 * COUNT))
    h, w = p[0::3], p[2::3]
    j[:, 0::3] = e
    j[:, 1::3] = h * e * d / w
    j[:, 2::3] = h * e * d * d / w
    return j


times = []
for _ in range(7):
    t0 = time.perf_counter()
    r = least_squares(residuals, start, jac=jacobian, method="lm", ftol=1e-5, xtol=1e-5, gtol=1e-15, max_nfev=1000)
    times.append(time.perf_counter() - t0)
print("scipy least_squares(method='lm'): %.1f ms, nfev %d, njev %d, status %d, max |p - truth| %.2e" %
      (1e3 * statistics.median(times), r.nfev, r.njev, r.status, np.max(np.abs(r.x - truth))))
