#!/usr/bin/env python3
"""The observations of the annealing's known structure (korvel/search tests).

P 1 21/c 1, one Fe and four O at general positions chosen once; cctbx gives
F2 of every unique reflection (k >= 0, l >= 0, h >= 0 when l = 0) to
sin(theta)/lambda 0.5 (direct sum, the International Tables 1992 gaussians,
no anomalous part); numpy adds 2 % Gaussian noise (seed 7). Written as an
integrated-intensity file: h, k, l, F2, sigma = 0.02 F2 + 0.1, code 1.

Output: korvel/search/tests/data/known_structure.int. With --check the file
is rebuilt in memory and compared with the committed one.
"""
import math
import os
import sys

try:
    import numpy as np
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import xray_scattering
except ImportError:
    print("numpy or python3-cctbx is not installed", file=sys.stderr)
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from reference_file import write_or_check  # noqa: E402

TARGET = os.path.join(HERE, "..", "korvel", "search", "tests", "data", "known_structure.int")
CELL = (5.52, 6.21, 7.14, 90.0, 104.5, 90.0)
ATOMS = [("Fe1", "Fe", 0.2134, 0.0871, 0.3382, 0.5), ("O1", "O", 0.4627, 0.3316, 0.1293, 0.8),
         ("O2", "O", 0.0871, 0.4102, 0.0684, 0.8), ("O3", "O", 0.3755, 0.7598, 0.4471, 0.8),
         ("O4", "O", 0.8412, 0.1826, 0.2897, 0.8)]
SMAX = 0.5


def main():
    cs = crystal.symmetry(unit_cell=CELL, space_group_symbol="P 1 21/c 1")
    uc = cs.unit_cell()
    scatterers = flex.xray_scatterer()
    for label, element, x, y, z, biso in ATOMS:
        scatterers.append(xray.scatterer(label=label, site=(x, y, z), u=biso / (8 * math.pi ** 2), occupancy=1.0,
                                         scattering_type=element))
    structure = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
    structure.scattering_type_registry(table="it1992")
    indices = []
    for h in range(-12, 13):
        for k in range(0, 13):
            for l in range(0, 13):
                if (h, k, l) == (0, 0, 0) or (l == 0 and h < 0):
                    continue
                if math.sqrt(uc.stol_sq((h, k, l))) > SMAX:
                    continue
                indices.append((h, k, l))
    ms = miller.set(crystal_symmetry=cs, indices=flex.miller_index(indices), anomalous_flag=False)
    f = ms.structure_factors_from_scatterers(xray_structure=structure, algorithm="direct").f_calc()
    f2 = flex.norm(f.data())
    noise = np.random.RandomState(7).normal(0.0, 0.02, len(indices))
    lines = ["Known P 1 21/c 1 structure: cctbx F2 with 2 % noise (tools/gen_known_search_int.py)",
             "(3i4,2f14.4,i3)", "!  Lambda  Itypdata  iPow", "  0.7107  0  0"]
    for (h, k, l), v, e in zip(indices, f2, noise):
        fo = max(v * (1.0 + e), 0.01)
        lines.append("%4d%4d%4d%14.4f%14.4f%3d" % (h, k, l, fo, 0.02 * fo + 0.1, 1))
    return write_or_check(TARGET, "\n".join(lines) + "\n", "cctbx's F2 of the known structure")


if __name__ == "__main__":
    sys.exit(main())
