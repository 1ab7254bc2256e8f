#!/usr/bin/env python3
"""The files of our structure writers read by independent readers: every CIF
parses in gemmi and PyCifRW; the structure files give back, through
gemmi.read_small_structure, the cell, positions, site occupancies and U that
were written, and an anisotropic atom's U_iso_or_equiv is one third of the
trace of its Cartesian tensor (numpy); the SHELX templates give iotbx.shelx
the cell and the operators of the group.

usage: writer_reference.py WRITER_DUMP   (exit 77: no gemmi, PyCifRW or cctbx)
"""
import glob
import json
import math
import os
import sys
import tempfile

from reference_python import reference_module

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

gemmi = reference_module("gemmi")
CifFile = reference_module("CifFile")
np = reference_module("numpy")
reference_module("iotbx.shelx")
from iotbx.shelx import crystal_symmetry_from_ins  # noqa: E402
from cctbx import sgtbx  # noqa: E402

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def u_cart_trace(cell, angles, u):
    a, b, c = cell
    al, be, ga = (math.radians(x) for x in angles)
    ca, cb, cg, sg = math.cos(al), math.cos(be), math.cos(ga), math.sin(ga)
    v = a * b * c * math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)
    orth = np.array([[a, b * cg, c * cb], [0, b * sg, c * (ca - cb * cg) / sg], [0, 0, v / (a * b * sg)]])
    recip = np.linalg.inv(orth)  # rows: a*, b*, c* in Cartesian
    n = np.diag([np.linalg.norm(recip[k]) for k in range(3)])
    u11, u22, u33, u12, u13, u23 = u
    ucif = np.array([[u11, u12, u13], [u12, u22, u23], [u13, u23, u33]])
    ucart = orth @ n @ ucif @ n @ orth.T
    return np.trace(ucart) / 3.0


def main():
    dump = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        run = unattended.run([dump, d], capture_output=True, text=True)
        if run.returncode != 0:
            print("writer_dump failed:", run.stderr)
            return 1
        meta = json.load(open(os.path.join(d, "structures.json")))
        cifs = sorted(glob.glob(os.path.join(d, "*.cif")))
        check(len(cifs) >= 14, f"only {len(cifs)} CIF files written")
        for path in cifs:
            name = os.path.basename(path)
            try:
                doc = gemmi.cif.read(path)
                check(len(doc) >= 1, f"{name}: no block for gemmi")
            except Exception as e:  # noqa: BLE001
                failures.append(f"{name}: gemmi: {e}")
            try:
                cf = CifFile.ReadCif(path)
                check(len(cf.keys()) >= 1, f"{name}: no block for PyCifRW")
            except Exception as e:  # noqa: BLE001
                failures.append(f"{name}: PyCifRW: {e}")
        for s in meta["structures"]:
            name = s["name"]
            geom = gemmi.cif.read(os.path.join(d, f"geom_{name}.cif")).sole_block()
            check(len(geom.find_loop("_geom_bond_distance")) > 0, f"geom_{name}: no bonds")
            for path in [f"{name}.cif", f"{name}_k0.cif", f"{name}_k1.cif"]:
                full = os.path.join(d, path)
                if not os.path.exists(full):
                    continue
                doc = gemmi.cif.read(full)
                block = doc.find_block(name)
                check(block is not None, f"{path}: no block data_{name}")
                if block is None:
                    continue
                st = gemmi.make_small_structure_from_block(block)
                p = st.cell.parameters
                for k in range(3):
                    check(abs(p[k] - s["cell"][k]) < 2e-4, f"{path}: cell {k} {p[k]} != {s['cell'][k]}")
                    check(abs(p[k + 3] - s["angles"][k]) < 2e-3, f"{path}: angle {k}")
                check(len(st.sites) == len(s["sites"]), f"{path}: {len(st.sites)} sites")
                for site, ref in zip(st.sites, s["sites"]):
                    where = f"{path} {ref['label']}"
                    check(site.label == ref["label"], f"{where}: label {site.label}")
                    for k in range(3):
                        check(abs(site.fract[k] - ref["x"][k]) < 1.5e-4, f"{where}: x{k} {site.fract[k]}")
                    check(abs(site.occ - ref["occ"]) < 1e-4, f"{where}: occupancy {site.occ} != {ref['occ']}")
                    if ref["aniso"]:
                        got = [site.aniso.u11, site.aniso.u22, site.aniso.u33,
                               site.aniso.u12, site.aniso.u13, site.aniso.u23]
                        # Printed with at least four decimals.
                        for k in range(6):
                            check(abs(got[k] - ref["u"][k]) < 5.01e-5, f"{where}: U{k} {got[k]} != {ref['u'][k]}")
                        ueq = u_cart_trace(s["cell"], s["angles"], got)
                        check(abs(site.u_iso - ueq) < 6e-5, f"{where}: U_eq {site.u_iso} != trace/3 {ueq}")
                    else:
                        check(abs(site.u_iso - ref["uiso"]) < 6e-5, f"{where}: Uiso {site.u_iso} != {ref['uiso']}")
        # The settings: gemmi reads the group of the file from its names (the
        # listed operators aside) and expands the atoms with it. Textbook
        # counts: diamond 8, corundum 12 Al + 18 O, P 4/n m m 2a 2.
        textbook = {"setting_diamond.cif": 8, "setting_diamond_o1.cif": 8, "setting_corundum.cif": 30,
                    "setting_nmm.cif": 2}
        for t in meta["settings"]:
            path = os.path.join(d, t["file"])
            st = gemmi.read_small_structure(path)
            sg = st.find_spacegroup()
            check(sg is not None, f"{t['file']}: gemmi finds no group")
            if sg is None:
                continue
            theirs = {op.triplet() for op in sg.operations()}
            ours = {gemmi.Op(o).wrap().triplet() for o in t["ops"]}
            check(theirs == ours, f"{t['file']}: gemmi reads {sg.xhm()}, {len(theirs ^ ours)} operators differ")
            n = len(st.get_all_unit_cell_sites())
            check(n == t["in_cell"] == textbook[t["file"]],
                  f"{t['file']}: {n} atoms in the cell for gemmi, {t['in_cell']} ours, {textbook[t['file']]} expected")
        for t in meta["shelx"]:
            path = os.path.join(d, t["file"])
            cs = crystal_symmetry_from_ins.extract_from(path)
            p = cs.unit_cell().parameters()
            for k in range(3):
                check(abs(p[k] - t["cell"][k]) < 1e-3, f"{t['group']}: cell {k} {p[k]}")
                check(abs(p[k + 3] - t["angles"][k]) < 1e-3, f"{t['group']}: angle {k} {p[k + 3]}")
            ours = sgtbx.space_group()
            for op in t["ops"]:
                ours.expand_smx(sgtbx.rt_mx(op))
            theirs = cs.space_group()
            check(ours.order_z() == theirs.order_z(), f"{t['group']}: order {theirs.order_z()} != {ours.order_z()}")
            check(ours == theirs, f"{t['group']}: operators differ ({theirs.type().lookup_symbol()})")
    for f in failures:
        print("FAIL", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


sys.exit(main())
