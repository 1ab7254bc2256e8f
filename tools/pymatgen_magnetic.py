"""Helpers of the reference checks against pymatgen's magnetic space groups
(python3-pymatgen): its table, its OG-BNS transformations and a parser of
setting texts in either order ("(a,b,2c;0,0,1/2)" or "(0,0,1/2; a,b,2c)")."""
import glob
import os
import re
import sqlite3
import sys
from fractions import Fraction


def table():
    """The 1651 rows (magtype, BNS1, BNS2, BNS label, OG1, OG2, OG3, OG label) in BNS order, or None."""
    for folder in sys.path + ["/usr/lib/python3/dist-packages"]:
        for p in glob.glob(os.path.join(folder, "pymatgen", "symmetry", "symm_data_magnetic.sqlite")):
            db = sqlite3.connect("file:%s?mode=ro" % p, uri=True)
            return list(db.execute("select magtype, BNS1, BNS2, BNS_label, OG1, OG2, OG3, OG_label"
                                   " from space_groups order by BNS1, BNS2"))
    return None


def setting(text):
    """A setting text -> (the new axes as sums of a, b, c; the origin), in fractions."""
    text = text.strip().strip("()").replace(" ", "")
    axes, origin = text.split(";")
    if re.search("[abc]", origin):
        axes, origin = origin, axes
    m = []
    for term in axes.split(","):
        col = [Fraction(0)] * 3
        for sign, coef, ax in re.findall(r"([+-]?)([0-9/.]*)\*?([abc])", term):
            v = Fraction(coef) if coef else Fraction(1)
            col["abc".index(ax)] += -v if sign == "-" else v
        m.append(tuple(col))
    return tuple(m), tuple(Fraction(x) for x in origin.split(","))


def og_bns_transform(label):
    """pymatgen's OG-BNS transformation text of a type-4 group given by its BNS label."""
    import pymatgen.core  # noqa: F401  (the package must load before its maggroups module)
    from pymatgen.symmetry.maggroups import MagneticSpaceGroup
    return re.search(r"OG-BNS Transform: (\([^)]*\))", MagneticSpaceGroup(label).data_str(True)).group(1)


def magnetic_cif(name, bns, parent, cell, atoms, number=lambda v: "%.4f" % v):
    """A magnetic CIF of the group of BNS number `bns` (two integers) in
    pymatgen's setting, written by gemmi: the group by its operators with
    their time reversal, the parent group (symbol, number), the cell, and
    the atoms (label, scattering type, (x, y, z), Biso, moment along a, b, c
    or None), every real written by `number`."""
    import gemmi
    import pymatgen.core  # noqa: F401  (the package must load before its maggroups module)
    from pymatgen.symmetry.maggroups import MagneticSpaceGroup
    g = MagneticSpaceGroup(list(bns))
    doc = gemmi.cif.Document()
    b = doc.add_new_block(name)
    b.set_pair("_space_group_magn.number_BNS", "%d.%d" % tuple(bns))
    b.set_pair("_space_group_magn.name_BNS", gemmi.cif.quote(g._data["bns_label"]))
    b.set_pair("_parent_space_group.name_H-M_alt", gemmi.cif.quote(parent[0]))
    b.set_pair("_parent_space_group.IT_number", str(parent[1]))
    b.set_pair("_space_group_magn.transform_BNS_Pp_abc", gemmi.cif.quote("a,b,c;0,0,0"))
    b.set_pair("_parent_space_group.child_transform_Pp_abc", gemmi.cif.quote("a,b,c;0,0,0"))
    for item, v in zip(("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"), cell):
        b.set_pair("_cell_" + item, number(v))
    ops = b.init_loop("_space_group_symop_magn_operation.", ["id", "xyz"])
    for i, op in enumerate(g.symmetry_ops, 1):
        ops.add_row([str(i), op.as_xyzt_string().replace(" ", "")])
    cen = b.init_loop("_space_group_symop_magn_centering.", ["id", "xyz"])
    cen.add_row(["1", "x,y,z,+1"])
    sites = b.init_loop("_atom_site_", ["label", "type_symbol", "fract_x", "fract_y", "fract_z", "occupancy",
                                        "B_iso_or_equiv"])
    for label, t, xyz, biso, _ in atoms:
        sites.add_row([label, t] + [number(v) for v in xyz] + ["1.0", number(biso)])
    moments = b.init_loop("_atom_site_moment.", ["label", "crystalaxis_x", "crystalaxis_y", "crystalaxis_z"])
    for label, _, _, _, m in atoms:
        if m:
            moments.add_row([label] + [number(v) for v in m])
    return doc.as_string()
