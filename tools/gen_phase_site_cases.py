#!/usr/bin/env python3
"""Reference cases of the phase set-up tests.

Sites: for every Wyckoff position of Fm-3m, P6_3/mmc, Pnma and I4_1/amd (the
settings of the Hall table), a special point of the position and a general
point, with cctbx's multiplicity in the conventional cell and the order of the
site point group (group order over multiplicity).

Densities: NaCl, corundum and a spinel with mixed sites, from pymatgen's
Structure.density, rescaled to the amu constant 1.66058 g/cm3 per amu/A^3 that
the listing uses.

    gen_phase_site_cases.py SITES DENSITIES          write both tables
    gen_phase_site_cases.py --check SITES DENSITIES  compare the committed tables
"""
import random
import sys

try:
    from cctbx import sgtbx
    from pymatgen.core import Lattice, Structure
except ImportError:
    sys.exit(77)

GROUPS = [225, 194, 62, 141]


def site_cases():
    rng = random.Random(20261219)
    lines = ["# hall | x y z | multiplicity | stabiliser order (gen_phase_site_cases.py, cctbx)"]
    for number in GROUPS:
        info = sgtbx.space_group_info(number)
        hall = info.type().hall_symbol().strip()
        group = info.group()
        cell = info.any_compatible_unit_cell(volume=1000)
        table = info.wyckoff_table()
        for i in range(table.size()):
            pos = table.position(i)
            while True:
                x0 = [rng.uniform(0.05, 0.95) for _ in range(3)]
                x = [v % 1.0 for v in pos.special_op() * x0]
                site = sgtbx.site_symmetry(cell, group, x, min_distance_sym_equiv=0.5)
                if site.multiplicity() == pos.multiplicity():
                    break
            x = [v % 1.0 for v in site.exact_site()]
            m = site.multiplicity()
            lines.append("%s | %.6f %.6f %.6f | %d | %d" % (hall, x[0], x[1], x[2], m, group.order_z() // m))
    return "\n".join(lines) + "\n"


def density_cases():
    lines = ["# name | density g/cm3 (gen_phase_site_cases.py, pymatgen Structure.density x 1.66058/amu constant)"]
    nacl = Structure.from_spacegroup("Fm-3m", Lattice.cubic(5.64), ["Na", "Cl"], [[0, 0, 0], [0.5, 0.5, 0.5]])
    corundum = Structure.from_spacegroup("R-3c", Lattice.hexagonal(4.759, 12.991), ["Al", "O"],
                                         [[0, 0, 0.352], [0.306, 0, 0.25]])
    spinel = Structure.from_spacegroup(
        "Fd-3m:2", Lattice.cubic(8.08),
        [{"Mg": 0.8, "Al": 0.2}, {"Al": 0.9, "Mg": 0.1}, "O"],
        [[0.125, 0.125, 0.125], [0.5, 0.5, 0.5], [0.2624, 0.2624, 0.2624]])
    # pymatgen's density is mass / (V * N_A) in amu 1.66053907e-24 g.
    from pymatgen.core.units import amu_to_kg
    scale = 1.66058 / (float(amu_to_kg) * 1.0e27)
    for name, s in (("NaCl", nacl), ("corundum", corundum), ("spinel", spinel)):
        lines.append("%s | %.6f" % (name, float(s.density) * scale))
    return "\n".join(lines) + "\n"


def main():
    args = sys.argv[1:]
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    if len(args) != 2:
        print(__doc__)
        return 2
    texts = [site_cases(), density_cases()]
    for path, text in zip(args, texts):
        if check:
            with open(path) as f:
                if f.read() != text:
                    print("the committed table %s differs from its reference" % path)
                    return 1
        else:
            with open(path, "w") as f:
                f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
