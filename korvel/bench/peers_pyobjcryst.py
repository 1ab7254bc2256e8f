#!/usr/bin/python3
"""The calculated powder pattern against pyobjcryst's.

The job of BM_Run_Job_Cycle_Wdt (korvel/bench/run_job_bench.cpp): corundum
in R -3 c, neutrons of 0.6 A, 10,000 points from 10 to 149.986 degrees in
steps of 0.014, about 1,100 reflections. pyobjcryst is given the same
structure, radiation and points and a pseudo-Voigt with the job's
Caglioti U, V, W (its Gaussian widths; eta 0.2 stands for the job's
Lorentzian part, about a fifth of the width at mid range); one timing is a
change of the cell edge a (so that every reflection's position, width,
structure factor and profile are formed again) and GetPowderPatternCalc,
on one thread. A change of an atom coordinate alone is timed too (its
stored profiles are then reused).

Ours: one refinement cycle of the job (its profile and derivatives of 40
parameters with the normal matrix, the solution and the update), the peaks
summed over +-2, 4 and 8 FWHM, on 1 and 8 threads, as the benchmark reports
them. The two sides alternate, RUNS times each, and the medians are printed
with the machine's load before and after.

    korvel/bench/peers_pyobjcryst.py [path/to/run_job_bench]
"""
import json
import math
import os
import statistics
import subprocess
import sys
import time

try:
    import numpy as np
    from pyobjcryst.atom import Atom
    from pyobjcryst.crystal import Crystal
    from pyobjcryst.powderpattern import PowderPattern, ReflectionProfileType
    from pyobjcryst.radiation import RadiationType
    from pyobjcryst.scatteringpower import ScatteringPowerAtom
except ImportError:
    print("python3-pyobjcryst is not installed")
    sys.exit(77)

RUNS = 5
PEER_REPS = 7
THMIN, STEP, NPTS = 10.0, 0.014, 10000
U, V, W = 0.30, -0.25, 0.10   # deg^2, the job's Gaussian widths
ETA = 0.2


def peer_pattern():
    c = Crystal(4.759, 4.759, 12.991, 90, 90, 120, "R -3 c")
    al = ScatteringPowerAtom("Al", "Al", 0.3)
    o = ScatteringPowerAtom("O", "O", 0.35)
    c.AddScatteringPower(al)
    c.AddScatteringPower(o)
    c.AddScatterer(Atom(0.0, 0.0, 0.3523, "Al1", al))
    c.AddScatterer(Atom(0.3064, 0.0, 0.25, "O1", o))
    p = PowderPattern()
    p.SetRadiationType(RadiationType.RAD_NEUTRON)
    p.SetWavelength(0.6)
    p.SetPowderPatternX(np.radians(THMIN + STEP * np.arange(NPTS)))
    p.SetPowderPatternObs(np.ones(NPTS))
    d = p.AddPowderPatternDiffraction(c)
    r2 = math.radians(1.0) ** 2
    d.SetReflectionProfilePar(ReflectionProfileType.PROFILE_PSEUDO_VOIGT, W * r2, U * r2, V * r2, ETA, 0.0)
    p.GetPowderPatternCalc()
    return c, p, d


def peer_time(par, value, pattern):
    """Median of PEER_REPS recalculations, each after a change of par."""
    times = []
    for k in range(PEER_REPS):
        par.SetValue(value * (1.0 + 1.0e-4 * (k % 2 + 1)))
        t0 = time.perf_counter()
        pattern.GetPowderPatternCalc()
        times.append(time.perf_counter() - t0)
    par.SetValue(value)
    return statistics.median(times)


def ours(bench):
    """The cycle (ms) of each row of BM_Run_Job_Cycle_Wdt, by name."""
    out = subprocess.run([bench, "--benchmark_filter=BM_Run_Job_Cycle_Wdt", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True,
                         env=dict(os.environ, OPENBLAS_NUM_THREADS="1")).stdout
    return {b["name"].replace("/real_time", ""): b["cycle_ms"] for b in json.loads(out)["benchmarks"]}


def load():
    with open("/proc/loadavg") as f:
        return f.read().strip()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "build", "korvel", "run_job_bench")
    crystal, pattern, diffraction = peer_pattern()
    print("reflections: pyobjcryst %d" % diffraction.GetNbRefl())
    print("load before: " + load())
    our, cell, atom = {}, [], []
    for _ in range(RUNS):
        for name, ms in ours(bench).items():
            our.setdefault(name, []).append(ms)
        cell.append(peer_time(crystal.GetPar("a"), 4.759, pattern))
        atom.append(peer_time(crystal.GetScatt("O1").GetPar("x"), 0.3064, pattern))
    print("load after:  " + load())
    peer = 1e3 * statistics.median(cell)
    print("pyobjcryst GetPowderPatternCalc after a change of a, one thread: %8.2f ms" % peer)
    print("pyobjcryst GetPowderPatternCalc after a change of O x:           %8.2f ms" % (1e3 * statistics.median(atom)))
    print("%-48s %10s %10s" % ("ours (one refinement cycle)", "cycle ms", "/ peer"))
    for name, values in our.items():
        ms = statistics.median(values)
        print("%-48s %10.2f %10.2f" % (name, ms, ms / peer))


if __name__ == "__main__":
    main()
