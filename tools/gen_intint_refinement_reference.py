#!/usr/bin/env python3
"""Observed F^2 of a P 1 21/c 1 crystal of 12 atoms from cctbx, the data of
the refinement test of korvel's integrated-intensity cycle
(korvel/single_crystal).

cctbx is given the numbers the kernel receives (as
tools/gen_structure_factor_reference.py does): each species as the custom
gaussian of the International Tables fit that cctbx carries, no anomalous
terms, Uiso = B / (8 pi^2); all atoms on general positions. Every reflection
of the asymmetric unit with sin(theta)/lambda <= 0.7 gets F^2 =
|F|^2 from structure_factors(algorithm="direct"), sigma = 2 % of it, at
least 1 (the weakest reflections are counted, not exact: a sigma of 2 % of
an F^2 of 1e-4 would give weights 1e17 times those of the strongest), and a
fixed-seed normal noise of that sigma.

Output: korvel/single_crystal/tests/data/intint_refinement.txt in the format
of the structure-factor reference (structure, group, cell, species, atom,
end) with one line "obs h k l F2obs sigma F2" per reflection. With --check
the file is rebuilt in memory and compared with the committed one.
"""
import math
import os
import random
import sys

try:
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import xray_scattering
except ImportError:
    print("python3-cctbx is not installed", file=sys.stderr)
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "..", "korvel", "single_crystal", "tests", "data", "intint_refinement.txt")
STOL_MAX = 0.7
CELL = (7.1230, 9.3480, 10.4770, 90.0, 105.20, 90.0)
ATOMS = [
    ("Fe1", "Fe", 0.1213, 0.3318, 0.2104, 0.45),
    ("Fe2", "Fe", 0.6427, 0.0841, 0.3712, 0.52),
    ("Ca1", "Ca", 0.3105, 0.6623, 0.0517, 0.70),
    ("Si1", "Si", 0.8132, 0.4174, 0.1329, 0.38),
    ("Si2", "Si", 0.4561, 0.1937, 0.6284, 0.41),
    ("O1", "O", 0.3822, 0.1411, 0.4307, 0.80),
    ("O2", "O", 0.7251, 0.6034, 0.0817, 0.85),
    ("O3", "O", 0.0613, 0.4902, 0.3655, 0.77),
    ("O4", "O", 0.9044, 0.2516, 0.0412, 0.92),
    ("O5", "O", 0.2378, 0.8127, 0.2871, 0.88),
    ("O6", "O", 0.5719, 0.3683, 0.1904, 0.95),
    ("O7", "O", 0.1486, 0.0765, 0.8143, 0.83),
]


def structure(kind):
    """The crystal symmetry, cctbx's structure and the reference lines of the
    structure (kind: the word after "structure")."""
    cs = crystal.symmetry(unit_cell=CELL, space_group_symbol="P 1 21/c 1")
    sps = cs.special_position_settings(min_distance_sym_equiv=0.5)
    lines = ["structure %s xray" % kind, "group P 1 21/c 1", "cell " + " ".join("%.6f" % v for v in CELL)]
    scatterers = flex.xray_scatterer()
    registry = {}
    for label, element, x, y, z, biso in ATOMS:
        if element not in registry:
            g = xray_scattering.it1992(element).fetch()
            coeff = []
            for a, b in zip(g.array_of_a(), g.array_of_b()):
                coeff += [a, b]
            coeff.append(g.c())
            registry[element] = xray_scattering.gaussian(coeff[0:8:2], coeff[1:8:2], coeff[8])
            lines.append("species %s " % element + " ".join("%.8g" % v for v in coeff + [0.0, 0.0]))
        scatterers.append(xray.scatterer(label=label, site=(x, y, z), u=biso / (8 * math.pi ** 2), occupancy=1.0,
                                         scattering_type=element))
    xs = xray.structure(special_position_settings=sps, scatterers=scatterers)
    xs.scattering_type_registry(custom_dict=registry)
    for k, (label, element, x, y, z, biso) in enumerate(ATOMS):
        assert xs.site_symmetry_table().get(k).multiplicity() == 4, label
        lines.append("atom %s %s %.6f %.6f %.6f %.6f 1" % (label, element, x, y, z, biso))
    return cs, xs, lines


def main():
    cs, xs, lines = structure("refinement")
    lines.insert(0, "# made by tools/gen_intint_refinement_reference.py (python3-cctbx); obs h k l F2obs sigma F2")
    ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2 * STOL_MAX))
    f2 = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().intensities().data()
    rng = random.Random(75)
    for h, i in zip(ms.indices(), f2):
        sigma = max(0.02 * i, 1.0)
        lines.append("obs %d %d %d %.8e %.8e %.8e" % (h[0], h[1], h[2], i + rng.gauss(0.0, 1.0) * sigma, sigma, i))
    lines.append("end")
    return write_or_check(TARGET, "\n".join(lines) + "\n", "cctbx's intensities")


if __name__ == "__main__":
    sys.exit(main())
