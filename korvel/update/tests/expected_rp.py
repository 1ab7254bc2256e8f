#!/usr/bin/env python3
"""The expected Rp of the analysis of a refinement against the Poisson
expectation: for a 5000-point pattern with VAR = Y (Y from 5 to 5000),
100 sum E|K - Y| / sum Y with E from scipy.stats.poisson; the simulated
value of the analysis must lie within 3 % of it. Runs the
Analysis_Reference tests of the update test program on the case:
    expected_rp.py <korvel_update_tests>
Exits 77 (skipped) when numpy or scipy is missing.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cycle", "tests"))
from case_file import put, run_on_cases  # noqa: E402

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

try:
    import numpy as np
    from scipy.stats import poisson
except ImportError:
    sys.exit(77)


def mean_abs_deviation(y):
    """E|K - y| for K ~ Poisson(y), summed over a window of +-12 sigma."""
    s = np.sqrt(y)
    k = np.arange(max(0, int(y - 12 * s - 10)), int(y + 12 * s + 10) + 1)
    return float(np.sum(poisson.pmf(k, y) * np.abs(k - y)))


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    y = np.linspace(5.0, 5000.0, 5000).astype(np.float32).astype(float)
    expected = 100.0 * sum(mean_abs_deviation(v) for v in y) / y.sum()
    # Large means: E|K - y| tends to sqrt(2 y / pi), a check of the window.
    assert abs(mean_abs_deviation(5000.0) / np.sqrt(2 * 5000.0 / np.pi) - 1) < 1e-3

    def write(folder):
        with open(os.path.join(folder, "poisson_ramp.txt"), "w") as out:
            put(out, "y", y)
            put(out, "exp_rp", [expected])

    return run_on_cases(sys.argv[1], "KORVEL_ANALYSIS_CASES", "Analysis_Reference.ExpectedRpAgainstPoisson", write)


if __name__ == "__main__":
    sys.exit(main())
