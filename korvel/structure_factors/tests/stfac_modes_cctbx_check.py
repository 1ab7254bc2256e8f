#!/usr/bin/python3
"""The symmetry-mode kernel against cctbx's direct sum.

The structure-factor test program writes, for a distorted perovskite in
P 21 and in P 21/c, the structure its mode amplitudes make, written out,
and the modes kernel's F at a set of reflections (test
StfacModes.ReferenceTable), once with displacive amplitudes alone and once
as a nuclear-and-magnetic mode phase with an occupational amplitude too
(the occupancies it makes written out); cctbx computes F of the
written-out structure in the same group, with the neutron lengths as
constant gaussians.

    stfac_modes_cctbx_check.py <korvel_structure_factors_tests>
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


def compare(group, cell, atoms, refl):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    scatterers = flex.xray_scatterer()
    registry = {}
    for label, b, x, biso, occ in atoms:
        registry[label] = xray_scattering.gaussian(b)
        scatterers.append(xray.scatterer(label=label, site=x, u=biso / (8 * math.pi ** 2), occupancy=occ,
                                         scattering_type=label))
    # Atoms near a centre (Ti1 is 0.34 A from its image) stay where they are:
    # cctbx would move them onto the special position.
    sps = cs.special_position_settings(min_distance_sym_equiv=0.0)
    xs = xray.structure(special_position_settings=sps, scatterers=scatterers)
    xs.scattering_type_registry(custom_dict=registry)
    indices = flex.miller_index([tuple(int(v) for v in r[1:4]) for r in refl])
    ms = miller.set(cs, indices, anomalous_flag=True)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    bad = 0
    for r, ref in zip(refl, f):
        ours = complex(float(r[4]), float(r[5]))
        if abs(ours - ref) > 2e-5 * max(1.0, abs(ref)):
            print("%s %s %s %s: ours %s, cctbx %s" % (group, r[1], r[2], r[3], ours, ref))
            bad += 1
    return bad


def main(program):
    rows = table_rows(program, "StfacModes.ReferenceTable", "KORVEL_MODES_TABLE")
    if rows is None:
        return 1
    bad = compared = 0
    group, cell, atoms, refl = None, None, [], []
    for r in rows:
        if r[0] == "group":
            group, atoms, refl = " ".join(r[1:]), [], []
        elif r[0] == "cell":
            cell = [float(v) for v in r[1:7]]
        elif r[0] == "atom":
            atoms.append((r[1], float(r[2]), [float(v) for v in r[3:6]], float(r[6]), float(r[7])))
        elif r[0] == "refl":
            refl.append(r)
        elif r[0] == "end":
            bad += compare(group, cell, atoms, refl)
            compared += len(refl)
    print("%d structure factors compared, %d differ" % (compared, bad))
    return 1 if bad or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
