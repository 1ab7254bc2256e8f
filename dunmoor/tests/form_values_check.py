#!/usr/bin/env python3
"""Structures whose file values have more decimals than the form shows
(atoms to 4), calculated the user's way: File > Open, Pattern Calculation,
through Dunmoor's window code on the recording kit. Every |F|^2 of the
report's reflection list must be cctbx's for the values of the file, not for
their rounding: fluorite CaF2 with occupancies 4/192 and 8/192 to 5 decimals
(the Ca-only reflections would come out 0.3 % low from 0.0208), and rutile
TiO2 with O at x = 0.30478. cctbx is given the suite's neutron lengths, so
the comparison is of the structure factors alone.
Argument: the driver (File > Open, Pattern Calculation, Exit)."""
import math
import os
import subprocess
import sys
import tempfile

try:
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import xray_scattering
except ImportError:
    print("python3-cctbx is needed", file=sys.stderr)
    sys.exit(77)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from make_example_pattern import suite_scattering  # noqa: E402

# name, cell, group, general multiplicity, atoms (label, element, position,
# Biso, occupancy as the file gives it, site multiplicity)
CASES = [
    ("CaF2", (5.46295, 5.46295, 5.46295, 90, 90, 90), "F m -3 m", 192,
     [("Ca", "Ca", (0.0, 0.0, 0.0), 0.47213, 0.02083, 4),
      ("F", "F", (0.25, 0.25, 0.25), 0.68417, 0.04167, 8)]),
    ("TiO2", (4.59373, 4.59373, 2.95871, 90, 90, 90), "P 42/m n m", 16,
     [("Ti", "Ti", (0.0, 0.0, 0.0), 0.41234, 0.125, 2),
      ("O", "O", (0.30478, 0.30478, 0.0), 0.61234, 0.25, 4)]),
]
FAILURES = []


def check(ok, text):
    if not ok:
        FAILURES.append(text)


def lcf(name, cell, group, atoms):
    lines = ["Title  %s with more decimals than the form shows" % name, "Jobtype   Neutrons",
             "Lambda       1.59400", "UVWX          0.02000       -0.02000        0.01000        0.00000",
             "Pattern         10.00        0.05      150.00", "Size_LG    99999.00  99999.00", "Reflist",
             "Cell  %.5f %.5f %.5f %.2f %.2f %.2f" % cell, "Spgr  " + group]
    for label, el, x, b, occ, _ in atoms:
        lines.append("Atom  %-4s %-2s %.5f %.5f %.5f %.5f %.5f" % (label, el, *x, b, occ))
    return "\n".join(lines) + "\n"


def report_list(path):
    """(h, k, l) -> |Fc| of the report's reflection list."""
    out = {}
    with open(path) as f:
        for line in f:
            w = line.split()
            if len(w) == 12 and all(t.lstrip("-").isdigit() for t in w[:4]):
                out[tuple(int(t) for t in w[:3])] = float(w[6])
    return out


def cctbx_f2(cell, group, general, atoms, indices):
    """|F|^2 of the file's structure: cctbx's occupancy is that of the site,
    the file's that of the site over the general multiplicity."""
    scat = suite_scattering(tuple(sorted({a[1] for a in atoms})))
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    sps = cs.special_position_settings(min_distance_sym_equiv=0.5)
    scatterers = flex.xray_scatterer()
    for label, el, x, b, occ, m in atoms:
        scatterers.append(xray.scatterer(label=label, site=x, u=b / (8 * math.pi ** 2),
                                         occupancy=occ * general / m, scattering_type=el))
    xs = xray.structure(special_position_settings=sps, scatterers=scatterers)
    xs.scattering_type_registry(custom_dict={el: xray_scattering.gaussian(scat[el]["fermi"]) for el in scat})
    ms = miller.set(cs, flex.miller_index(indices), anomalous_flag=False)
    return [abs(f) ** 2 for f in ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()]


def main():
    driver = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        for name, cell, group, general, atoms in CASES:
            path = os.path.join(work, name + ".lcf")
            with open(path, "w") as f:
                f.write(lcf(name, cell, group, atoms))
            run = subprocess.run([driver, path, "true"], cwd=work, capture_output=True, text=True, timeout=60,
                                 stdin=subprocess.DEVNULL)
            if run.returncode != 0:
                check(False, "%s: the driver failed: %s" % (name, run.stdout + run.stderr))
                continue
            listed = report_list(os.path.join(work, name + ".powder"))
            check(len(listed) >= 15, "%s: only %d reflections listed" % (name, len(listed)))
            if not listed:
                continue
            indices = list(listed)
            for h, want in zip(indices, cctbx_f2(cell, group, general, atoms, indices)):
                got = listed[h] ** 2  # |Fc| has 5 decimals, |Fc|^2 only 3
                check(abs(got - want) <= 1e-4 * want + 2e-5, "%s %s: |F|^2 %.6f, cctbx %.6f" % (name, h, got, want))
    if FAILURES:
        print("\n".join(FAILURES[:30]))
        return 1
    print("every |F|^2 is cctbx's for the file's values")
    return 0


if __name__ == "__main__":
    sys.exit(main())
