#!/usr/bin/env python3
"""R-centred structures whose symbol leaves the axes open (magnesite R -3 c,
ilmenite R -3, each on hexagonal and on rhombohedral axes, no operator loop):
the group, cell and atoms our CIF reader makes give, through cctbx's direct
summation, the F^2 that cctbx gives from its own reading of the same file.
The two settings of one mineral agree too: F^2 of the hexagonal cell at H is
9 F^2 of the rhombohedral one at h = P^T H (three times the atoms).

usage: r_axes_reference.py STRUCTURE_DUMP DATA_DIR   (exit 77: no cctbx)
"""
import json
import os
import sys

from reference_python import reference_module

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

reference_module("cctbx")
import iotbx.cif  # noqa: E402
from cctbx import crystal, miller, sgtbx, xray  # noqa: E402
from cctbx.array_family import flex  # noqa: E402

MINERALS = ["magnesite", "ilmenite"]
# Rhombohedral axes in hexagonal fractions (obverse): h_rh = P^T h_hex.
P_T = ((2, 1, 1), (-1, 1, 1), (-1, -2, 1))

failures = []


def theirs(path):
    return list(iotbx.cif.reader(file_path=path).build_crystal_structures().values())[0]


def ours(dump, path):
    run = unattended.run([dump, path], capture_output=True, text=True)
    if run.returncode != 0:
        failures.append(f"{os.path.basename(path)}: our reader failed: {run.stderr.strip()}")
        return None
    d = json.loads(run.stdout)
    group = sgtbx.space_group()
    for op in d["ops"]:
        group.expand_smx(sgtbx.rt_mx(op))
    try:
        cs = crystal.symmetry(unit_cell=d["cell"] + d["angles"], space_group=group)
    except AssertionError:
        failures.append(f"{os.path.basename(path)}: our group of {d['multip']} operators does not fit our cell")
        return None
    scatterers = flex.xray_scatterer()
    for a in d["atoms"]:
        # Our occupancy is the site's times Mult / Multip.
        scatterers.append(xray.scatterer(label=a["label"], site=tuple(a["x"]), u=a["uiso"],
                                         occupancy=a["occ"] * d["multip"] / a["mult"],
                                         scattering_type=a["chem"]))
    return xray.structure(special_position_settings=cs.special_position_settings(), scatterers=scatterers), d


def f2(structure, indices):
    ms = miller.set(structure.crystal_symmetry(), flex.miller_index(indices), anomalous_flag=False)
    return [abs(f) ** 2 for f in ms.structure_factors_from_scatterers(structure, algorithm="direct").f_calc().data()]


def main():
    dump, data = sys.argv[1], sys.argv[2]
    compared = 0
    for mineral in MINERALS:
        by_axes = {}
        for axes in ("h", "r"):
            path = os.path.join(data, f"{mineral}_{axes}.cif")
            ref = theirs(path)
            mine = ours(dump, path)
            if mine is None:
                continue
            mine, d = mine
            where = os.path.basename(path)
            if d["multip"] != ref.space_group().order_z():
                failures.append(f"{where}: {d['multip']} operators, cctbx {ref.space_group().order_z()}")
            indices = list(miller.build_set(ref.crystal_symmetry(), False, d_min=1.2).indices())
            for h, a, b in zip(indices, f2(mine, indices), f2(ref, indices)):
                compared += 1
                if abs(a - b) > 1e-4 * max(1.0, b):
                    failures.append(f"{where} {h}: F^2 {a:.4f}, cctbx {b:.4f}")
            by_axes[axes] = ref
        if len(by_axes) == 2:
            hexagonal = list(miller.build_set(by_axes["h"].crystal_symmetry(), False, d_min=1.5).indices())
            rh = [tuple(sum(P_T[i][j] * h[j] for j in range(3)) // 3 for i in range(3)) for h in hexagonal]
            for h, r, a, b in zip(hexagonal, rh, f2(by_axes["h"], hexagonal), f2(by_axes["r"], rh)):
                if abs(a - 9 * b) > 2e-3 * max(1.0, a):
                    failures.append(f"{mineral}: hexagonal {h} F^2 {a:.3f}, 9 x rhombohedral {r} {9 * b:.3f}")
    for f in failures:
        print("FAIL", f)
    print(f"{compared} reflections of {2 * len(MINERALS)} files compared with cctbx: {len(failures)} differences")
    return 1 if failures or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
