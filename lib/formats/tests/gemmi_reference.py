#!/usr/bin/env python3
"""The CIF fixtures read by our reader and by gemmi: the same cell and
standard deviations, the same sites (positions, sigmas, occupancies, U),
the same symmetry operators as sets; values below a float's range read as
0, as gemmi's doubles are to a float.

usage: gemmi_reference.py STRUCTURE_DUMP DATA_DIR   (exit 77: no gemmi)
"""
import json
import os
import re
import shutil
import sys
import tempfile

from reference_python import reference_module

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

gemmi = reference_module("gemmi")

FIXTURES = [("nacl.cif", 1), ("corundum_h.cif", 1), ("corundum_colon_h.cif", 1), ("rutile_aniso.cif", 1),
            ("glycine.cif", 1), ("multiblock.cif", 1), ("multiblock.cif", 2), ("srtio3_unquoted.cif", 1),
            ("p21c_operators.cif", 1), ("si_origin1.cif", 1), ("anatase_origin1.cif", 1), ("long_rows.cif", 1),
            ("magnesite_h.cif", 1), ("magnesite_r.cif", 1), ("ilmenite_h.cif", 1), ("ilmenite_r.cif", 1),
            ("tiny_values.cif", 1)]
# The textbook counts: diamond-type Si 8, anatase TiO2 4 Ti + 8 O; R-centred
# magnesite MgCO3 and ilmenite FeTiO3 hold Z = 6 on hexagonal axes, 2 on
# rhombohedral ones.
EXPECTED_IN_CELL = {"si_origin1.cif": 8, "anatase_origin1.cif": 12, "magnesite_h.cif": 30, "magnesite_r.cif": 10,
                    "ilmenite_h.cif": 30, "ilmenite_r.cif": 10}

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def value_sigma(text):
    """5.4307(12) -> (5.4307, 0.0012): the sigma counts units of the last digit."""
    m = re.fullmatch(r"([-+]?\d*\.?\d*)(?:[eE]([-+]?\d+))?(?:\((\d+)\))?", text)
    value = float(m.group(1) + ("e" + m.group(2) if m.group(2) else ""))
    if not m.group(3):
        return value, 0.0
    decimals = len(m.group(1).split(".")[1]) if "." in m.group(1) else 0
    exponent = int(m.group(2) or 0)
    return value, int(m.group(3)) * 10.0 ** (exponent - decimals)


def close(a, b, tol):
    return abs(a - b) <= tol * max(1.0, abs(a), abs(b))


def op_key(op):
    return (tuple(tuple(r) for r in op.rot), tuple(t % gemmi.Op.DEN for t in op.tran))


def closure(ops):
    group = {op_key(o): o for o in ops}
    grew = True
    while grew:
        grew = False
        for a in list(group.values()):
            for b in list(group.values()):
                c = (a * b).wrap()
                if op_key(c) not in group:
                    group[op_key(c)] = c
                    grew = True
    return set(group)


def reference_ops(block, st):
    # Listed operators are what the coordinates refer to, whatever the name
    # says (Si and anatase files name the group, list origin choice 1).
    for name in ("_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz"):
        ops = [gemmi.Op(gemmi.cif.as_string(v)) for v in block.find_values(name)]
        if ops:
            check(gemmi.find_spacegroup_by_ops(gemmi.GroupOps(ops)) is not None,
                  f"{block.name}: gemmi finds no group of the listed operators")
            return closure(ops)
    hm = st.spacegroup_hm.strip()
    for name in ("_symmetry_space_group_name_H-M", "_space_group_name_H-M_alt"):
        if hm:
            break
        hm = gemmi.cif.as_string(block.find_value(name) or "").strip()
    if hm:
        hm = re.sub(r"\s*:?\s*H$", ":H", hm) if hm.startswith("R") else hm
        # An R symbol without its axes: gemmi takes them from the cell.
        sg = gemmi.find_spacegroup_by_name(hm, alpha=st.cell.alpha, gamma=st.cell.gamma)
        if sg:
            return {op_key(o) for o in sg.operations()}
    for name in ("_symmetry_space_group_name_Hall", "_space_group_name_Hall"):
        hall = gemmi.cif.as_string(block.find_value(name) or "").strip()
        if hall:
            return {op_key(o) for o in gemmi.symops_from_hall(hall)}
    return set()


def read_ours(dump, path, number, where):
    """What our reader makes of a block of the file, or None (failure noted)."""
    run = unattended.run([dump, path, str(number)], capture_output=True, text=True)
    if run.returncode != 0:
        failures.append(f"{where}: our reader failed: {run.stderr.strip()}")
        return None
    return json.loads(run.stdout)


def program_lcf(program, written, dump, path, where):
    """What our reader makes of the LCF file `written` that a program writes
    from the CIF (a copy named job.cif, the program started as
    "program job --no-wait"), or None (failure noted)."""
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(path, os.path.join(work, "job.cif"))
        run = unattended.run([program, "job", "--no-wait"], cwd=work, capture_output=True, text=True, time_limit=60)
        lcf = os.path.join(work, written)
        if run.returncode != 0 or not os.path.exists(lcf):
            failures.append(f"{where}: exit {run.returncode}, no {written}")
            return None
        return read_ours(dump, lcf, 1, where)


def position_sigmas(block):
    """label -> the sigmas of x, y, z as the file gives them."""
    table = block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z"])
    return {row[0]: [value_sigma(row[k])[1] for k in (1, 2, 3)] for row in table}


def check_cell(where, block, st, ours):
    """Our cell and its standard deviations against gemmi's and the file's."""
    cell = st.cell
    ref = [cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma]
    mine = ours["cell"] + ours["angles"]
    sig = ours["cell_sigma"] + ours["angle_sigma"]
    for k, name in enumerate(["_cell_length_a", "_cell_length_b", "_cell_length_c",
                              "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"]):
        check(close(mine[k], ref[k], 1e-6), f"{where}: {name} {mine[k]} != {ref[k]}")
        text = block.find_value(name)
        ref_sigma = value_sigma(text)[1] if text else 0.0
        check(close(sig[k], ref_sigma, 1e-5), f"{where}: sigma of {name} {sig[k]} != {ref_sigma}")


def check_site(where, site, atom, sigma, multip):
    """One atom against gemmi's site: label, position and its sigmas (those of
    the file), occupancy, U or U_ij."""
    label = site.label
    check(atom["label"] == label, f"{where}: label {atom['label']} != {label}")
    for k in range(3):
        check(close(atom["x"][k], site.fract[k], 1e-6), f"{where}: {label} x{k} {atom['x'][k]} != {site.fract[k]}")
        check(close(atom["x_sigma"][k], sigma[k], 1e-5), f"{where}: {label} sigma x{k}")
    # Our occupancy is the site occupancy x Mult / Multip.
    occ = atom["occ"] * multip / atom["mult"]
    check(close(occ, site.occ, 1e-5), f"{where}: {label} occupancy {occ} != {site.occ}")
    if atom["aniso"]:
        a = site.aniso
        ref_u = [a.u11, a.u22, a.u33, a.u12, a.u13, a.u23]
        for k in range(6):
            check(abs(atom["u"][k] - ref_u[k]) < 1e-7, f"{where}: {label} U{k} {atom['u'][k]} != {ref_u[k]}")
    elif site.u_iso:
        check(close(atom["uiso"], site.u_iso, 1e-5), f"{where}: {label} Uiso {atom['uiso']} != {site.u_iso}")


def compare(dump, path, number):
    where = f"{os.path.basename(path)} block {number}"
    ours = read_ours(dump, path, number, where)
    if ours is None:
        return
    doc = gemmi.cif.read(path)
    blocks = [b for b in doc if b.name.lower() != "global"]
    block = blocks[number - 1]
    st = gemmi.make_small_structure_from_block(block)
    check_cell(where, block, st, ours)
    sites = st.sites
    check(len(sites) == len(ours["atoms"]), f"{where}: {len(ours['atoms'])} atoms, gemmi {len(sites)}")
    sigmas = position_sigmas(block)
    multip = ours["multip"]
    for site, atom in zip(sites, ours["atoms"]):
        check_site(where, site, atom, sigmas[site.label], multip)
    ref_ops = reference_ops(block, st)
    my_ops = {op_key(gemmi.Op(t).wrap()) for t in ours["ops"]}
    check(len(ref_ops) > 0 and my_ops == ref_ops,
          f"{where}: {len(my_ops)} operators, gemmi {len(ref_ops)}, {len(my_ops ^ ref_ops)} differ")
    # The atoms in the cell: each site's distinct images under gemmi's
    # operators, against our multiplicity.
    for site, atom in zip(sites, ours["atoms"]):
        images = set()
        for rot, tran in ref_ops:
            op = gemmi.Op()
            op.rot, op.tran = [list(r) for r in rot], list(tran)
            x = op.apply_to_xyz(list(site.fract.tolist()))
            images.add(tuple(round((v % 1.0) % 1.0, 4) % 1.0 for v in x))
        check(atom["mult"] == len(images), f"{where}: {site.label} {atom['mult']} in the cell, gemmi {len(images)}")
    if EXPECTED_IN_CELL.get(os.path.basename(path)):
        total = sum(a["mult"] for a in ours["atoms"])
        check(total == EXPECTED_IN_CELL[os.path.basename(path)],
              f"{where}: {total} atoms in the cell, {EXPECTED_IN_CELL[os.path.basename(path)]} expected")


def main():
    dump, data = sys.argv[1], sys.argv[2]
    for name, number in FIXTURES:
        compare(dump, os.path.join(data, name), number)
    for f in failures:
        print("FAIL", f)
    print(f"{len(FIXTURES)} fixtures compared with gemmi {gemmi.__version__}: {len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
