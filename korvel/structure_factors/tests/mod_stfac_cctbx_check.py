#!/usr/bin/python3
"""The modulated structure factor against cctbx's direct sum.

The structure-factor test program writes a P 1 structure with displacive
waves of q = (1/3, 0, 0) and its F at main reflections and satellites (test
ModStfac.ReferenceTable). Here the threefold supercell is built explicitly:
every atom in cells l = 0, 1, 2 along a, displaced by
R cos 2 pi (l/3 + phase) + I sin 2 pi (l/3 + phase) (angstrom along the
axes), with the neutron lengths as constant gaussians. F per nuclear cell
is cctbx's F(3h + s, k, l) of the supercell over 3.

    mod_stfac_cctbx_check.py <korvel_structure_factors_tests>
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_table import table_rows  # noqa: E402

try:
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import xray_scattering
except ImportError:
    print("python3-cctbx is not installed")
    sys.exit(77)


def main(program):
    rows = table_rows(program, "ModStfac.ReferenceTable", "KORVEL_MOD_TABLE")
    if rows is None:
        return 1
    cell = [float(v) for v in rows[0][1:7]]
    atoms, waves = [], {}
    for r in rows:
        if r[0] == "atom":
            atoms.append((r[1], float(r[2]), [float(v) for v in r[3:6]], float(r[6]), float(r[7])))
        elif r[0] == "wave":
            waves[r[1]] = [float(v) for v in r[2:9]]
    refl = [r for r in rows if r[0] == "refl"]
    super_cell = (3 * cell[0], cell[1], cell[2], cell[3], cell[4], cell[5])
    cs = crystal.symmetry(unit_cell=super_cell, space_group_symbol="P 1")
    scatterers = flex.xray_scatterer()
    registry = {}
    for label, b, x, biso, occ in atoms:
        registry[label] = xray_scattering.gaussian(b)
        for l in range(3):
            pos = list(x)
            if label in waves:
                w = waves[label]
                arg = 2 * math.pi * (l / 3.0 + w[6])
                for c in range(3):
                    pos[c] += (w[c] * math.cos(arg) + w[3 + c] * math.sin(arg)) / cell[c]
            site = ((pos[0] + l) / 3.0, pos[1], pos[2])
            scatterers.append(xray.scatterer(label="%s_%d" % (label, l), site=site, u=biso / (8 * math.pi ** 2),
                                             occupancy=occ, scattering_type=label))
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
    xs.scattering_type_registry(custom_dict=registry)
    indices = flex.miller_index()
    for r in refl:
        indices.append((int(r[1].split("/")[0]), int(r[2]), int(r[3])))
    ms = miller.set(cs, indices, anomalous_flag=True)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    bad = 0
    for r, fc in zip(refl, f):
        ours = complex(float(r[4]), float(r[5]))
        ref = fc / 3.0
        if abs(ours - ref) > 2e-5 * max(1.0, abs(ref)):
            print("%s %s %s: ours %s, cctbx %s" % (r[1], r[2], r[3], ours, ref))
            bad += 1
    print("%d structure factors compared, %d differ" % (len(refl), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
