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
