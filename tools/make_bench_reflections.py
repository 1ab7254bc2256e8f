#!/usr/bin/env python3
"""The reflection file the reading benchmarks time (bench/data/reflections.hkl):
the unique reflections to 0.6 A of a random 60-atom organic-like structure
in P 2_1/c (a = 12.3, b = 15.1, c = 18.7 A, beta = 104.2 deg), intensities
|F|^2 from cctbx's structure factors scaled to at most 9999 (so that a
blank stands between any two fields and the lines read as free format
too), with a counting sigma, written by cctbx's SHELX HKLF exporter (3i4,2f8.2) and a batch
number in a last I4 column (1 to 12, by the reflection's place in the
file), the layout (3i4,2f8.2,i4) that Quillane reads.

    /usr/bin/python3 tools/make_bench_reflections.py bench/data/reflections.hkl
"""
import io
import math
import random
import sys

from cctbx import crystal, miller, xray
from cctbx.array_family import flex


def structure():
    rng = random.Random(183)
    symmetry = crystal.symmetry(unit_cell=(12.3, 15.1, 18.7, 90, 104.2, 90), space_group_symbol="P 1 21/c 1")
    scatterers = flex.xray_scatterer()
    for k in range(60):
        element = "C" if k % 3 else ("N" if k % 2 else "O")
        scatterers.append(xray.scatterer(label="%s%d" % (element, k + 1),
                                         site=(rng.random(), rng.random(), rng.random()),
                                         u=rng.uniform(0.01, 0.04), scattering_type=element))
    return xray.structure(crystal_symmetry=symmetry, scatterers=scatterers)


def main(path):
    xs = structure()
    ms = miller.build_set(xs, anomalous_flag=False, d_min=0.6)
    f = xs.structure_factors(d_min=0.6, algorithm="direct").f_calc()
    i = flex.norm(f.data())
    i = i * (9999.0 / flex.max(i))
    sigma = flex.double([math.sqrt(x + 4.0) * 0.8 + 0.01 * x for x in i])
    data = miller.array(ms, data=i, sigmas=sigma).set_observation_type_xray_intensity()
    text = io.StringIO()
    data.export_as_shelx_hklf(text)
    lines = text.getvalue().splitlines()
    with open(path, "w") as out:
        for k, line in enumerate(lines):
            batch = 0 if line.startswith("   0   0   0") else 1 + 12 * k // len(lines)
            out.write("%s%4d\n" % (line, batch))


if __name__ == "__main__":
    main(sys.argv[1])
