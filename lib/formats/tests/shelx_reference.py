#!/usr/bin/env python3
"""The SHELX fixtures read by our reader and by iotbx.shelx (cctbx):
positions, decoded occupancies and U (riding atoms included).

usage: shelx_reference.py STRUCTURE_DUMP DATA_DIR   (exit 77: no cctbx)
"""
import json
import os
import sys

from reference_python import reference_module

reference_module("iotbx.shelx")
import iotbx.shelx  # noqa: E402  (available once reference_module returned)
from cctbx import adptbx  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

FIXTURES = ["glycine.res"]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def compare(dump, path):
    where = os.path.basename(path)
    run = unattended.run([dump, path], capture_output=True, text=True)
    if run.returncode != 0:
        failures.append(f"{where}: our reader failed: {run.stderr.strip()}")
        return
    ours = json.loads(run.stdout)
    # Not strictly SHELXL: the .res keeps its difference peaks among the atoms.
    xs = iotbx.shelx._cctbx_xray_structure_from(filename=path, strictly_shelxl=False)
    uc = xs.unit_cell()
    ref_cell = uc.parameters()
    mine = ours["cell"] + ours["angles"]
    for k in range(6):
        check(abs(mine[k] - ref_cell[k]) < 1e-4, f"{where}: cell parameter {k} {mine[k]} != {ref_cell[k]}")
    check(ours["multip"] == xs.space_group().order_z(), f"{where}: group order")
    scatterers = xs.scatterers()
    check(len(scatterers) == len(ours["atoms"]), f"{where}: {len(ours['atoms'])} atoms, iotbx {len(scatterers)}")
    for sc, atom in zip(scatterers, ours["atoms"]):
        label = sc.label
        check(atom["label"] == label, f"{where}: label {atom['label']} != {label}")
        for k in range(3):
            check(abs(atom["x"][k] - sc.site[k]) < 1e-6, f"{where}: {label} x{k} {atom['x'][k]} != {sc.site[k]}")
        # Our occupancy is the site occupancy x Mult / Multip, as a SHELX sof.
        occ = atom["occ"] * ours["multip"] / atom["mult"]
        check(abs(occ - sc.occupancy) < 1e-6, f"{where}: {label} occupancy {occ} != {sc.occupancy}")
        if sc.flags.use_u_aniso():
            ref_u = adptbx.u_star_as_u_cif(uc, sc.u_star)
            ref = [ref_u[0], ref_u[1], ref_u[2], ref_u[3], ref_u[4], ref_u[5]]
            for k in range(6):
                check(abs(atom["u"][k] - ref[k]) < 1e-7, f"{where}: {label} U{k} {atom['u'][k]} != {ref[k]}")
        check(abs(atom["uiso"] - sc.u_iso_or_equiv(uc)) < 1e-6,
              f"{where}: {label} U_eq {atom['uiso']} != {sc.u_iso_or_equiv(uc)}")


def main():
    dump, data = sys.argv[1], sys.argv[2]
    for name in FIXTURES:
        compare(dump, os.path.join(data, name))
    for f in failures:
        print("FAIL", f)
    print(f"{len(FIXTURES)} SHELX fixtures compared with iotbx.shelx: {len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
