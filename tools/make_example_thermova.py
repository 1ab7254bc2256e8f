#!/usr/bin/env python3
"""The worked example of thermova: the perovskite CaTiO3 (P n m a,
a = 5.4423, b = 7.6401, c = 5.3796 A; Sasaki, Prewitt, Bass and Bloss's
orthorhombic structure: Ca and O1 on 4c, Ti on 4b, O2 on 8d) found by
simulated annealing from the ideal cubic positions, against neutron
|F|^2 computed by cctbx to d = 1.0 A with 1 % noise from a fixed seed.

Writes examples/thermova/CaTiO3.lcf and CaTiO3.hkl (h k l F^2 sigma).
--check rebuilds both and compares; --run WORK THERMOVA anneals a copy in
WORK and checks that the solution CaTiO3_sol.lcf puts every atom within
0.03 A of its true site, up to the operations that map the description of
a P n m a structure onto an equivalent one (origin shifts by half cell
edges, sign changes of the axes), and that the final F2obs-F2cal cost lies
at the level of the noise.
"""
import itertools
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import example_support as ex  # noqa: E402

CELL = (5.4423, 7.6401, 5.3796, 90.0, 90.0, 90.0)
GROUP = "P n m a"
GENERAL = 8
# label, element, true position, start (ideal perovskite), Biso, multiplicity,
# and the coordinates annealed with their search boxes
ATOMS = [
    ("Ca1", "Ca", (0.0349, 0.25, 0.9934), (0.0, 0.25, 0.0), 0.50, 4, [("x", -0.1, 0.1), ("z", -0.1, 0.1)]),
    ("Ti1", "Ti", (0.0, 0.0, 0.5), (0.0, 0.0, 0.5), 0.30, 4, []),
    ("O1", "O", (0.4825, 0.25, 0.0714), (0.5, 0.25, 0.0), 0.50, 4, [("x", 0.4, 0.6), ("z", -0.1, 0.1)]),
    ("O2", "O", (0.2889, 0.0371, 0.7108), (0.25, 0.0, 0.75), 0.50, 8,
     [("x", 0.15, 0.35), ("y", -0.1, 0.1), ("z", 0.65, 0.85)]),
]
D_MIN = 1.0
NOISE = 0.01
SEED = 20261230


def structure(sites):
    from cctbx import crystal, xray
    from cctbx.array_family import flex
    cs = crystal.symmetry(unit_cell=CELL, space_group_symbol=GROUP)
    sc = flex.xray_scatterer([xray.scatterer(a[0], site=x, b=a[4], scattering_type=a[1])
                              for a, x in zip(ATOMS, sites)])
    xs = xray.structure(crystal_symmetry=cs, scatterers=sc)
    xs.scattering_type_registry(table="neutron")
    return xs


def files():
    import numpy as np
    xs = structure([a[2] for a in ATOMS])
    f = xs.structure_factors(d_min=D_MIN, algorithm="direct").f_calc()
    rng = np.random.default_rng(SEED)
    hkl = []  # the reader takes no comment lines: h k l F^2 sigma from the first line on
    for h, v in zip(f.indices(), f.data()):
        f2 = abs(v) ** 2
        obs = f2 * (1.0 + NOISE * rng.standard_normal())
        hkl.append("%4d%4d%4d %14.4f %10.4f" % (h[0], h[1], h[2], obs, NOISE * f2 + 0.01))
    lcf = ["Title  CaTiO3 perovskite found from its neutron F^2",
           "Cell  %.4f %.4f %.4f %.1f %.1f %.1f" % CELL, "Spgr  " + GROUP,
           "! label species x y z Biso occupancy (site multiplicity / 8): start at the ideal cubic perovskite"]
    for label, el, _, start, b, mult, _ in ATOMS:
        lcf.append("Atom  %-4s %-3s %8.4f %8.4f %8.4f %5.2f %5.2f" % (label, el.upper(), *start, b, mult / GENERAL))
    lcf += ["! the cost: |F2obs - F2cal| summed over the reflections of CaTiO3.hkl (neutrons unless radi x-ray)",
            "opti f2obs-f2cal", "HKL-OBS CaTiO3.hkl",
            "! the annealed coordinates: vary <coordinate>_<label> low high step"]
    for label, _, _, _, _, _, moves in ATOMS:
        lcf += ["vary %s_%s %.2f %.2f 0.02" % (c, label, lo, hi) for c, lo, hi in moves]
    lcf += ["! a scene for the viewer: TiO6 octahedra", "KVW_CMD CONN TI O 0 2.3;POLY TI",
            "! T0 = 20, T x 0.92 at each of at most 80 temperatures; 200 cycles a temperature, one configuration",
            "SIM_ANN", "TEMPARM 20.0 0.92 80", "ALGOR_T 0 1 200 5 0.01", "SEEDVAL 3"]
    return {"CaTiO3.lcf": "\n".join(lcf) + "\n", "CaTiO3.hkl": "\n".join(hkl) + "\n"}


def solution_sites(text):
    sites = {}
    for line in text.splitlines():
        w = line.split()
        if w and w[0].lower() == "atom":
            sites[w[1]] = tuple(float(v.split("(")[0]) for v in w[3:6])
    return sites


def largest_miss(found):
    """The largest distance of an atom from its true site, for the best of
    the equivalent descriptions of the true structure."""
    xs = structure([a[2] for a in ATOMS])
    uc = xs.unit_cell()
    ops = xs.space_group().all_ops()
    best = 1e9
    for shift in itertools.product((0.0, 0.5), repeat=3):
        for signs in itertools.product((1.0, -1.0), repeat=3):
            worst = 0.0
            for label, _, true, _, _, _, _ in ATOMS:
                t = [s * v + o for s, v, o in zip(signs, true, shift)]
                near = 1e9
                for op in ops:
                    z = op * found[label]
                    d = [((a - b) + 0.5) % 1.0 - 0.5 for a, b in zip(z, t)]
                    near = min(near, uc.length(d))
                worst = max(worst, near)
            best = min(best, worst)
    return best


def run(work, programs):
    (thermova,) = programs
    checks, screen = ex.start_run(work, [thermova, "--no-wait", "CaTiO3"])
    if screen is None:
        return checks.failures
    checks.check("Normal End of: PROGRAM FOR OPTIMIZING X-TAL STRUCTURES" in screen, "no normal end on the screen")
    ex.expect_files(work, ("CaTiO3.out", "CaTiO3_gen.cif", "CaTiO3.vesta", "CaTiO3.kvw"), checks)
    sol = ex.read_text(os.path.join(work, "CaTiO3_sol.lcf"), checks)
    if sol is None:
        return checks.failures
    found = solution_sites(sol)
    if checks.check(sorted(found) == sorted(a[0] for a in ATOMS), "the atoms of CaTiO3_sol.lcf: %s" % sorted(found)):
        miss = largest_miss(found)
        checks.check(miss < 0.03, "an atom of the solution lies %.3f A from its true site" % miss)
    listing = open(os.path.join(work, "CaTiO3.out")).read()
    m = re.search(r"Cost\(F2obs-F2cal\).*Final Cost:\s*([-0-9.]+)", listing)
    if checks.check(m is not None, "no final cost in CaTiO3.out"):
        checks.check(float(m.group(1)) < 2.0, "final F2obs-F2cal cost %s %%, above twice the noise" % m.group(1))
    return checks.failures


def main():
    return ex.main("thermova", files, run, ("cctbx", "numpy"), ("cctbx", "numpy"))


if __name__ == "__main__":
    sys.exit(main())
