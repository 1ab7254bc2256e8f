#!/usr/bin/env python3
"""The cost of a trial configuration of the global search, the reference of
korvel's CALC_COST (korvel/search).

A crystal of six atoms in P 21 21 21 and 30 reflections: cctbx gives F2 of
each (direct sum, the species as the custom gaussians of the International
Tables fit); numpy forms the clusters (a negative observed value joins the
next reflection of the scan), the R-factor 100 sum |Fo - Fc| / sum Fo, the
reduced chi-square of each weighting scheme (Iwg 0 sigma^2, 1 the mean
variance, 2 sigma^2 + 0.01 P^2 with P = (Fo + 2 Fc) / 3, 3 the WGHT scheme
sigma^2 + (a P)^2 + b P + d + e s with P = f Fo + (1 - f) Fc and the factor
exp(c s^2)), and the closed-form scale sum Fo / sum S F2. The calculated
value of a reflection is S F2 (no correction), S the phase's scale.

Output: korvel/search/tests/data/search_cost_reference.txt. With --check the
file is rebuilt in memory and compared with the committed one.
"""
import os
import sys

try:
    import numpy as np
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
except ImportError:
    print("numpy or python3-cctbx is not installed", file=sys.stderr)
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from gen_structure_factor_reference import gaussian_of, species_data  # noqa: E402
from reference_file import write_or_check  # noqa: E402

TARGET = os.path.join(HERE, "..", "korvel", "search", "tests", "data", "search_cost_reference.txt")
CELL = (7.123, 9.348, 10.477, 90, 90, 90)
ATOMS = [("Fe1", "Fe", 0.1213, 0.3318, 0.2104, 0.45), ("Si1", "Si", 0.6427, 0.0841, 0.3712, 0.52),
         ("O1", "O", 0.3105, 0.6623, 0.0517, 0.70), ("O2", "O", 0.8132, 0.4174, 0.1329, 0.38),
         ("Si2", "Si", 0.4561, 0.1937, 0.6284, 0.41), ("O3", "O", 0.3822, 0.1411, 0.4307, 0.80)]
SCALE = 0.5
MEAN_VAR = 7.5
NRE = 3
WGHT = (0.1, 0.2, 0.3, 0.4, 0.5, 0.25)   # a, b, c, d, e, f
MEMBERS = (3, 4, 10, 20, 21, 22)        # rows (1-based) with a negative observed value
UNCODED = 15                            # a row outside the cost


def main():
    cs = crystal.symmetry(unit_cell=CELL, space_group_symbol="P 21 21 21")
    lines = ["# made by tools/gen_search_cost_reference.py (python3-cctbx, numpy)",
             "structure search xray", "group P 21 21 21", "cell " + " ".join("%.6f" % v for v in CELL)]
    scatterers = flex.xray_scatterer()
    registry = {}
    for label, element, x, y, z, biso in ATOMS:
        coeff, fp, fdp = species_data(element, "xray", False)
        if element not in registry:
            registry[element] = gaussian_of(coeff, "xray", fp)
            lines.append("species %s " % element + " ".join("%.8g" % v for v in coeff + [fp, fdp]))
        scatterers.append(xray.scatterer(label=label, site=(x, y, z), u=biso / (8 * np.pi ** 2), occupancy=1.0,
                                         scattering_type=element))
    for label, element, x, y, z, biso in ATOMS:
        lines.append("atom %s %s %.6f %.6f %.6f %.6f 1" % (label, element, x, y, z, biso))
    xs = xray.structure(special_position_settings=cs.special_position_settings(min_distance_sym_equiv=0.5),
                        scatterers=scatterers)
    xs.scattering_type_registry(custom_dict=registry)
    indices = flex.miller_index()
    for h in range(4):
        for k in range(4):
            for l in range(4):
                if len(indices) < 30 and h + k + l > 0:
                    indices.append((h, k, l))
    ms = miller.set(cs, indices, anomalous_flag=False)
    f2 = np.array([abs(f) ** 2 for f in ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()])
    stol = np.sqrt(np.array(ms.sin_theta_over_lambda_sq().data()))
    n = len(f2)
    rows = np.arange(1, n + 1)
    fobs = SCALE * f2 * np.where(rows % 4 == 0, 2.5, 1.1) + 3.0
    sigma = 1.0 + 0.05 * fobs
    fobs[np.isin(rows, MEMBERS)] = -1.0
    icod = np.where(rows == UNCODED, 0, 1)
    for i in range(n):
        h = indices[i]
        lines.append("row %d %d %d %d %.8e %.8e %.8e" % (h[0], h[1], h[2], icod[i], fobs[i], sigma[i], f2[i]))
    # Clusters in the order of the scan.
    fo, fc, sg, ss = [], [], [], []
    acc = 0.0
    for i in range(n):
        if icod[i] == 0:
            continue
        acc += SCALE * f2[i]
        if fobs[i] >= 0:
            fo.append(fobs[i]), fc.append(acc), sg.append(sigma[i]), ss.append(stol[i])
            acc = 0.0
    fo, fc, sg, ss = map(np.array, (fo, fc, sg, ss))
    sum_obs = fobs[fobs > 0].sum()
    results = {"sum_obs": sum_obs, "R": 100 * np.abs(fo - fc).sum() / sum_obs}
    a, b, c, d, e, f = WGHT
    free = len(fo) - NRE
    p2 = (fo + 2 * fc) / 3
    p3 = f * fo + (1 - f) * fc
    weights = {0: (sg ** 2, 1.0), 1: (np.full(len(fo), MEAN_VAR), 1.0), 2: (sg ** 2 + 0.01 * p2 ** 2, 1.0),
               3: (sg ** 2 + (a * p3) ** 2 + b * p3 + d + e * ss, np.exp(c * ss ** 2))}
    for iwg, (v, q) in weights.items():
        results["chi2_iwg%d" % iwg] = (q * (fo - fc) ** 2 / v).sum() / free
    coded = icod != 0
    results["scale_ratio"] = sum_obs / (SCALE * f2[coded]).sum()
    lines.append("scale %.6f mean_var %.6f nre %d clusters %d" % (SCALE, MEAN_VAR, NRE, len(fo)))
    lines.append("wght " + " ".join("%.6f" % w for w in WGHT))
    for key, value in results.items():
        lines.append("result %s %.10e" % (key, value))
    lines.append("end")
    return write_or_check(TARGET, "\n".join(lines) + "\n", "cctbx's F2 and numpy's costs")


if __name__ == "__main__":
    sys.exit(main())
