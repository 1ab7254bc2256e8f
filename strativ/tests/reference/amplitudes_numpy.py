#!/usr/bin/env python3
"""strativ's amplitude solvers against numpy: GET_S solves (T - I) X = -F,
GET_S2 gives (T - I)^-1 [((T - I)^-1 (T^M - I) F - (N + 1) F) / N] with
M = N + 1 (numpy.linalg.solve and numpy.linalg.matrix_power)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
except ImportError:
    print("numpy is missing")
    sys.exit(77)

out = unattended.run([sys.argv[1]], capture_output=True, text=True, check=True).stdout.split("\n")
n, M = map(int, out[0].split())
N = M - 1
bad = 0
for line in out[1:]:
    if not line.strip():
        continue
    v = np.array([float(x) for x in line.split()])
    z = v[0::2] + 1j * v[1::2]
    T = z[: n * n].reshape(n, n)
    F = z[n * n: n * n + n]
    S = z[n * n + n: n * n + 2 * n]
    S2 = z[n * n + 2 * n: n * n + 3 * n]
    A = T - np.eye(n)
    X = np.linalg.solve(A, -F)
    X1 = np.linalg.solve(A, (np.linalg.matrix_power(T, M) - np.eye(n)) @ F)
    X2 = np.linalg.solve(A, (X1 - (N + 1) * F) / N)
    for got, want, name in ((S, X, "GET_S"), (S2, X2, "GET_S2")):
        err = np.max(np.abs(got - want)) / max(np.max(np.abs(want)), 1e-300)
        if err > 1e-12:
            print(name, "differs by", err)
            bad += 1
print("checked", len(out) - 2, "points")
sys.exit(1 if bad else 0)
