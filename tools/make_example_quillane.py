#!/usr/bin/env python3
"""The example of Quillane: a single-crystal data set of spinel MgAl2O4
(the structure of examples/phaseport/spinel.cif: F d -3 m, a = 8.083 A) at
Mo Kalpha, simulated with cctbx: every reflection to d = 0.75 A measured
two to four times at random symmetry-equivalent indices (Friedel mates
among them), F^2 with 3 % noise and sigma = sqrt(F^2) + 0.02 F^2, plus
weak measurements of systematically absent reflections, in the ShelX
layout (h k l F^2 sigma, 3i4 2f8.2) with the control file spinel.red.

--run WORK quillane: in a fresh copy `quillane spinel` must reject
exactly the measurements that cctbx flags as systematic absences and
write the merged intensities that cctbx's merge_equivalents (weighted by
1/sigma^2) gives, one line per independent reflection, with the
R-internal of the listing numpy's sum over the groups of two or more.
"""
import os
import sys

try:
    import iotbx.cif
    import numpy as np
    from cctbx import miller
    from cctbx.array_family import flex
except ImportError:
    print("python3-cctbx and python3-numpy are needed", file=sys.stderr)
    sys.exit(77)

import example_support as ex

NAME = "quillane"
SEED = 20270105
MO_KA = 0.71073
D_MIN = 0.75

# The first three lines are quillane's title, input and output lines, with
# the labels GQuillane reads them by: both programs take the same file.
CONTROL = """TITLE Spinel MgAl2O4, Mo Kalpha single-crystal intensities simulated with cctbx
INPFIL spinel.hkl
OUTFIL spinel
! the group, for the absences and the equivalents
SPGR F d -3 m
CELL 8.083 8.083 8.083 90 90 90
WAVE %.5f
! the layout of spinel.hkl: 0 = ShelX-like (3i4,2f8.2)
HKL_T 0
""" % MO_KA


def structure():
    cif = os.path.join(ex.ROOT, "examples", "phaseport", "spinel.cif")
    return iotbx.cif.reader(file_path=cif).build_crystal_structures()["spinel"]


def measurements():
    """[(h, k, l, F^2, sigma)] as written, in measuring order."""
    xs = structure()
    rng = np.random.default_rng(SEED)
    sg = xs.space_group()
    unique = miller.build_set(xs.crystal_symmetry(), anomalous_flag=False, d_min=D_MIN)
    f2 = unique.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().intensities()
    scale = 20000.0 / flex.max(f2.data())
    rows = []
    ops = [op.r().as_rational().as_float() for op in sg.all_ops()]
    for h, i0 in zip(f2.indices(), f2.data()):
        for _ in range(rng.integers(2, 5)):
            r = ops[rng.integers(len(ops))]
            k = [int(round(sum(h[j] * r[3 * j + c] for j in range(3)))) for c in range(3)]
            if rng.random() < 0.5:
                k = [-v for v in k]
            i = max(scale * i0 * (1 + 0.03 * rng.standard_normal()), 0.5)
            rows.append((*k, i, i ** 0.5 + 0.02 * i))
    box = range(-4, 5)
    for h in ((a, b, c) for a in box for b in box for c in box):
        if h != (0, 0, 0) and sg.is_sys_absent(h) and rng.random() < 0.1:
            rows.append((*h, rng.uniform(0.5, 3.0), 1.5))
    order = rng.permutation(len(rows))
    return [(*rows[i][:3], round(rows[i][3], 2), round(rows[i][4], 2)) for i in order]


def make_files():
    hkl = "".join("%4d%4d%4d%8.2f%8.2f\n" % r for r in measurements())
    return {"spinel.red": CONTROL, "spinel.hkl": hkl}


def cctbx_reference():
    """The merged array (asymmetric unit), the absent indices and the R-internal by numpy."""
    xs = structure()
    rows = measurements()
    idx = flex.miller_index([r[:3] for r in rows])
    ma = miller.array(miller.set(xs.crystal_symmetry(), idx, anomalous_flag=False),
                      data=flex.double([r[3] for r in rows]), sigmas=flex.double([r[4] for r in rows]))
    absent = ma.sys_absent_flags().data()
    present = ma.select(~absent)
    merged = present.merge_equivalents(algorithm="gaussian").array()
    asu = present.map_to_asu()
    groups = {}
    for h, i, s in zip(asu.indices(), asu.data(), asu.sigmas()):
        groups.setdefault(tuple(h), []).append((i, s))
    num = den = 0.0
    for members in groups.values():
        if len(members) >= 2:
            i, s = np.array(members).T
            mean = np.sum(i / s ** 2) / np.sum(1 / s ** 2)
            num += np.sum(np.abs(mean - i))
            den += np.sum(i)
    return merged, sorted(set(tuple(h) for h, f in zip(idx, absent) if f)), 100 * num / den


def run_checks(work, programs):
    quillane, = programs
    return check_results(work, ex.run([quillane, "spinel"], work))


def check_results(work, screen):
    """What a run of quillane left in work and on its screen, against cctbx
    and numpy; the faults."""
    faults = []
    merged, absent, r_int = cctbx_reference()
    xs = structure()
    rows = open(os.path.join(work, "spinel.int")).read().splitlines()[3:]
    got_set = miller.set(xs.crystal_symmetry(), flex.miller_index(
        [(int(r[0:4]), int(r[4:8]), int(r[8:12])) for r in rows]), anomalous_flag=False).map_to_asu()
    got = {}
    for h, r in zip(got_set.indices(), rows):
        if tuple(h) in got:
            faults.append("%s written twice in spinel.int" % (tuple(h),))
        got[tuple(h)] = float(r[12:26])
    want = {tuple(h): v for h, v in zip(merged.map_to_asu().indices(), merged.data())}
    if set(got) != set(want):
        faults.append("spinel.int: %d reflections, cctbx merges %d" % (len(got), len(want)))
    for h in set(got) & set(want):
        if abs(got[h] - want[h]) > 1e-4 * want[h] + 6e-5:
            faults.append("%s: <F^2> %.4f, cctbx %.4f" % (h, got[h], want[h]))
    rej = sorted(set((int(r[0:4]), int(r[4:8]), int(r[8:12]))
                     for r in open(os.path.join(work, "spinel.rej")).read().splitlines() if r.strip()))
    if rej != absent:
        faults.append("spinel.rej: %d absences, cctbx flags %d" % (len(rej), len(absent)))
    line = next((l for l in screen.splitlines() if "R-internal" in l), "")
    if not line or abs(float(line.split(":")[1]) - r_int) > 0.006:
        faults.append("R-internal %r, numpy %.3f" % (line, r_int))
    return faults


if __name__ == "__main__":
    sys.exit(ex.main(NAME, make_files, run_checks))
