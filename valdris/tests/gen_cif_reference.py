#!/usr/bin/env python3
"""code_gen.cif of whole Valdris runs (MgO, Li2O, LiFePO4) read by gemmi and
by PyCifRW: both give the cell, the space group and the atom sites of the
LCF input, and the same structure as each other.

usage: gen_cif_reference.py VALDRIS DATA_DIR
"""
import math
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import gemmi
    import CifFile
except ImportError:
    sys.exit(77)

VALDRIS, DATA = sys.argv[1], sys.argv[2]


def lcf_structure(path):
    cell, group, atoms = None, None, []
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "CELL":
            cell = [float(v) for v in w[1:7]]
        elif w[0] == "SPGR":
            group = " ".join(w[1:])
        elif w[0] == "ATOM":
            atoms.append((w[1], [float(v) for v in w[3:6]]))
    return cell, group, atoms


def number(text):
    return float(text.split("(")[0])


failures = 0
with tempfile.TemporaryDirectory() as tmp:
    os.chdir(tmp)
    for code in ("mgo", "li2o", "lifepo4"):
        shutil.copy(os.path.join(DATA, code + ".lcf"), code + ".lcf")
        unattended.run([VALDRIS, code, "--no-wait"], capture_output=True, check=True)
        cell, group, atoms = lcf_structure(code + ".lcf")
        doc = gemmi.cif.read_file(code + "_gen.cif")
        st = gemmi.make_small_structure_from_block(doc.sole_block())
        g_cell = [st.cell.a, st.cell.b, st.cell.c, st.cell.alpha, st.cell.beta, st.cell.gamma]
        g_sites = {s.label: [s.fract.x, s.fract.y, s.fract.z] for s in st.sites}
        g_group = gemmi.find_spacegroup_by_name(group)
        cf = CifFile.ReadCif(code + "_gen.cif")
        block = cf[cf.keys()[0]]
        p_cell = [number(block[k]) for k in ("_cell_length_a", "_cell_length_b", "_cell_length_c",
                                             "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma")]
        p_sites = {l: [number(x), number(y), number(z)] for l, x, y, z in zip(
            block["_atom_site_label"], block["_atom_site_fract_x"], block["_atom_site_fract_y"],
            block["_atom_site_fract_z"])}
        ok = all(abs(a - b) < 1e-3 for a, b in zip(cell, g_cell)) and all(
            abs(a - b) < 1e-3 for a, b in zip(g_cell, p_cell))
        # The group: the CIF's operators generate the group the LCF names.
        ops = gemmi.GroupOps([gemmi.Op(t) for t in block.get("_space_group_symop_operation_xyz",
                                                                 block.get("_symmetry_equiv_pos_as_xyz", []))])
        ok = ok and g_group is not None and gemmi.find_spacegroup_by_ops(ops) == g_group
        for label, x in atoms:
            ok = ok and label in g_sites and label in p_sites and all(
                abs(a - b) < 1e-4 and abs(b - c) < 1e-4 for a, b, c in zip(x, g_sites[label], p_sites[label]))
        print(code, "cell", g_cell, "group", g_group.hm if g_group else None, "sites", len(g_sites),
              "" if ok else "MISMATCH")
        failures += not ok
sys.exit(1 if failures else 0)
