#!/usr/bin/env python3
"""The example of Numfetch: four numors of the powder diffractometer VR2
(a 1200-cell detector from 10 degrees 2theta in steps of 0.1, 1.594 A),
repeated measurements of spinel MgAl2O4 at 1.5 K with their own monitor
counts. The counts are Poisson draws (numpy, fixed seed) around Gaussian
peaks at the reflections of examples/phaseport/spinel.cif, of heights in
proportion to m |F|^2 / (sin theta sin 2theta) with cctbx's neutron
scattering lengths, on a flat background; the numors are written in the
block layout of tools/gen_numor_fixtures.py.

--run WORK numfetch: in a fresh copy, `numfetch -ins vr2 -dir . -num
123401 123404 -add -nor 100000 -cod spinel` must write spinel_0001.xys
holding, at 10 + 0.1 (i - 1) degrees, the counts of the four numors summed
cell by cell and normalised to a monitor of 100000 (numpy: sum * 100000 /
sum of monitors, sigma sqrt(sum) * 100000 / sum of monitors).
"""
import math
import os
import sys

try:
    import iotbx.cif
    import numpy as np
    from cctbx import miller
except ImportError:
    print("python3-cctbx and python3-numpy are needed", file=sys.stderr)
    sys.exit(77)

import example_support as ex
import gen_numor_fixtures as g

NAME = "numfetch"
SEED = 20270106
FIRST, STEP, CELLS, LAMBDA = 10.0, 0.1, 1200, 1.594
NUMORS = {123401: 50000.0, 123402: 49870.0, 123403: 50215.0, 123404: 50102.0}   # numor: monitor
NORM = 100000.0
COMMAND = ["-ins", "vr2", "-dir", ".", "-num", "123401", "123404", "-add", "-nor", "%g" % NORM, "-cod", "spinel"]


def profile():
    """The expected counts per cell for a monitor of 50000."""
    cif = os.path.join(ex.ROOT, "examples", "phaseport", "spinel.cif")
    xs = iotbx.cif.reader(file_path=cif).build_crystal_structures()["spinel"]
    xs.scattering_type_registry(table="neutron")
    two_theta = FIRST + STEP * np.arange(CELLS)
    d_min = LAMBDA / (2 * math.sin(math.radians(two_theta[-1] / 2)))
    ms = miller.build_set(xs.crystal_symmetry(), anomalous_flag=False, d_min=d_min)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    y = np.full(CELLS, 200.0)
    peaks = []
    for fc, m, d in zip(f.data(), f.multiplicities().data(), f.d_spacings().data()):
        th = math.asin(LAMBDA / (2 * d))
        peaks.append((math.degrees(2 * th), m * abs(fc) ** 2 / (math.sin(th) * math.sin(2 * th))))
    top = max(p[1] for p in peaks)
    for centre, h in peaks:
        y += 6000.0 * h / top * np.exp(-0.5 * ((two_theta - centre) / 0.18) ** 2)
    return y


def numors():
    """{numor: (file text, counts)}."""
    rng = np.random.default_rng(SEED)
    base = profile()
    out = {}
    for numor, monitor in NUMORS.items():
        counts = rng.poisson(base * monitor / 50000.0)
        n = g.Numor("%06d" % numor)
        n.R(numor)
        n.A(g.a1("VR2", "SPINEL", "05-Jan-27 09:%02d:00" % (numor - 123400)))
        n.A("MgAl2O4 spinel 1.5 K, scan %d" % (numor - 123400))
        n.S()
        ints = [0] * 31
        ints[4], ints[23] = 2, CELLS
        n.I(ints)
        fl = [0.0] * 50
        fl[6], fl[17] = FIRST, LAMBDA
        fl[45] = fl[46] = fl[47] = 1.5
        n.F(fl)
        n.F([600000.0, monitor, float(counts.sum()), 10.0, 0.0])   # time (ms), monitor, total, angles
        n.I([int(c) for c in counts])
        out[numor] = (n.content(), counts)
    return out


def make_files():
    return {"%06d" % k: v[0] for k, v in numors().items()}


def run_checks(work, programs):
    numfetch, = programs
    ex.run([numfetch] + COMMAND + ["--no-wait"], work)
    path = os.path.join(work, "spinel_0001.xys")
    if not os.path.exists(path):
        return ["no spinel_0001.xys: %s" % sorted(os.listdir(work))]
    rows = []
    for line in open(path):
        w = line.split()
        try:
            rows.append([float(v) for v in w[:3]])
        except ValueError:
            continue
    got = np.array([r for r in rows if len(r) == 3])
    total = sum(c for _, c in numors().values())
    f = NORM / sum(NUMORS.values())
    x = FIRST + STEP * np.arange(CELLS)
    if got.shape != (CELLS, 3):
        return ["spinel_0001.xys holds %s points, not %d" % (got.shape, CELLS)]
    faults = []
    for what, k, want, tol in (("2theta", 0, x, 1e-4), ("counts", 1, total * f, 1e-5), ("sigma", 2, np.sqrt(total) * f, 1e-5)):
        bad = np.abs(got[:, k] - want) > tol * np.maximum(1.0, np.abs(want)) + 6e-3
        if bad.any():
            i = int(np.argmax(bad))
            faults.append("%s of point %d: %g, numpy %g (%d points differ)" % (what, i + 1, got[i, k], want[i], bad.sum()))
    return faults


if __name__ == "__main__":
    sys.exit(ex.main(NAME, make_files, run_checks))
