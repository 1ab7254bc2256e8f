#!/usr/bin/env python3
"""ABC stacking of one close-packed carbon layer with probability 1 is fcc:
strativ's unbroadened pattern has its peaks at the fcc angles, with
integrated intensities proportional to m |F|^2 (1 + cos^2 2theta) /
(sin^2 theta cos theta), F from cctbx (Fm-3m, a = 4 A, it1992)."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    from cctbx import crystal, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import xray_scattering
except ImportError:
    print("cctbx is missing")
    sys.exit(77)

g = xray_scattering.it1992("C").fetch()
coeff = []
for a, b in zip(g.array_of_a(), g.array_of_b()):
    coeff += [a, b]
coeff.append(g.c())
out = unattended.run([sys.argv[1]] + ["%.9g" % c for c in coeff], capture_output=True, text=True,
                     check=True).stdout.split()
start, step, n = float(out[0]), float(out[1]), int(out[2])
raw = [float(v) for v in out[3:3 + n]]

cs = crystal.symmetry(unit_cell=(4, 4, 4, 90, 90, 90), space_group_symbol="F m -3 m")
site = xray.scatterer("C1", site=(0, 0, 0), u=0.0)
site.scattering_type = "C"
structure = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer([site]))
structure.scattering_type_registry(table="it1992")
f = structure.structure_factors(d_min=1.1, algorithm="direct").f_calc()
ratios, bad = [], 0
total = sum(raw)
found = 0.0
for h, value, m in zip(f.indices(), f.data(), f.multiplicities().data()):
    theta = math.asin(1.5406 / (2 * f.unit_cell().d(h)))
    at = int(round((2 * math.degrees(theta) - start) / step))
    window = raw[at - 40:at + 41]
    top = at - 40 + max(range(len(window)), key=window.__getitem__)
    if abs(top - at) > 2:
        print(h, "peak at point", top, "not", at)
        bad += 1
    area = sum(window)
    found += area
    lp = (1 + math.cos(2 * theta) ** 2) / (math.sin(theta) ** 2 * math.cos(theta))
    ratios.append(area / (m * abs(value) ** 2 * lp))
for r in ratios:
    if abs(r / ratios[0] - 1) > 0.01:
        print("intensity ratios differ:", [x / ratios[0] for x in ratios])
        bad += 1
        break
if found < 0.98 * total:
    print("intensity outside the fcc reflections:", 1 - found / total)
    bad += 1
print("reflections", len(ratios), "ratios", [round(x / ratios[0], 5) for x in ratios])
sys.exit(1 if bad else 0)
