#!/usr/bin/env python3
"""The example of Magport: the antiferromagnet MnF2 (rutile structure,
a = 4.8734 A, c = 3.3099 A, F on 4f at x = 0.3050) with the moments of
Mn2+ (4.6 muB) along c, +m on (0,0,0) and -m on (1/2,1/2,1/2): magnetic
space group P4_2'/mnm' (BNS 136.499). The magnetic CIF is written with
gemmi's CIF writer; its operators (with time reversal) come from
pymatgen's table of the magnetic space groups.

--run WORK magport kv2k: in a fresh copy `magport mnf2` must write a
control file for the instrument of inst_kvc.inf with the cell, the BNS number and symbol, the parent group,
operators that generate pymatgen's group (time reversal included), the
atoms and the Mn moment of the file, and the Mn2+ magnetic form factor;
kv2k must then compute the neutron pattern of that file, with the magnetic
(1 0 0) strong, absent from the nuclear structure of P 42/m n m, and
(0 0 1) without intensity, the moments lying along c.
"""
import os
import sys

try:
    import gemmi
    import numpy as np
    import pymatgen.core  # noqa: F401  (the package must load before its maggroups module)
    from pymatgen.symmetry.maggroups import MagneticSpaceGroup
except ImportError:
    print("python3-gemmi, python3-numpy and python3-pymatgen are needed", file=sys.stderr)
    sys.exit(77)

import example_support as ex

sys.path.insert(0, os.path.join(ex.ROOT, "magport", "tests"))
from magport_reference import closure, parse_op, read_template  # noqa: E402
from pymatgen_magnetic import magnetic_cif  # noqa: E402

NAME = "magport"
BNS = [136, 499]
PARENT = ("P 42/m n m", 136)
CELL = (4.8734, 4.8734, 3.3099, 90.0, 90.0, 90.0)
# label, scattering type, x, y, z, Biso, moment along a, b, c (muB)
ATOMS = [("Mn1", "Mn2+", 0.0, 0.0, 0.0, 0.30, (0.0, 0.0, 4.6)),
         ("F1", "F", 0.3050, 0.3050, 0.0, 0.45, None)]


def group():
    return MagneticSpaceGroup(BNS)


def fmt(v):
    return "%.4f" % v if isinstance(v, float) else str(v)


def mnf2_mcif():
    atoms = [(label, t, (x, y, z), biso, m) for label, t, x, y, z, biso, m in ATOMS]
    return magnetic_cif("MnF2", BNS, PARENT, CELL, atoms, fmt)


# The instrument of the pattern the template is made for (without this file:
# 1.56 A, 2 to 130 degrees).
LAMBDA, THRANGE = 2.4193, (5.0, 0.05, 125.0)
INSTRUMENT = """! The instrument values Magport writes into every template made in this folder
lambda   %.4f
! first 2theta, step, last 2theta
thrange  %.2f %.2f %.2f
""" % ((LAMBDA,) + THRANGE)


def make_files():
    return {"mnf2.mcif": mnf2_mcif(), "inst_kvc.inf": INSTRUMENT}


def kv2k_reflections(path):
    """{(h, k, l): (Icalc, Imag)} of the reflections of the .out listing."""
    out = {}
    for line in open(path):
        w = line.split()
        if len(w) == 17 and w[0].isdigit():
            out.setdefault(tuple(int(v) for v in w[2:5]), (float(w[8]), float(w[9])))
    return out


def run_checks(work, programs):
    magport, kv2k = programs
    faults = []
    ex.run([magport, "mnf2"], work)
    t = read_template(os.path.join(work, "mnf2.kvc"))
    text = open(os.path.join(work, "mnf2.kvc")).read()
    g = group()
    if not np.allclose(t["cell"], CELL, atol=2e-5):
        faults.append("cell %s / %s" % (t["cell"], CELL))
    symbol = "%s  number:%d.%d" % (g._data["bns_label"], *BNS)
    if symbol not in text:
        faults.append("no line naming the group as %r" % symbol)
    if "Parent Space Group: P42/mnm     IT_number:  136" not in text:
        faults.append("the parent group P 42/m n m (136) is not named")
    ops = list(t["ops"])
    if t["cen"] == 2:
        ops += [(-r, -s, tr) for r, s, tr in t["ops"]]
    translations = [(np.zeros(3), 1)] + [(v, 1) for v in t["centring"]] + [(v, -1) for v in t["anti"]]
    reference = closure([parse_op(op.as_xyzt_string().replace(" ", "")) for op in g.symmetry_ops],
                        [(np.zeros(3), 1)])
    if closure(ops, translations) != reference:
        faults.append("the template's operators do not generate pymatgen's %s" % g._data["bns_label"])
    labels = [a["label"] for a in t["atoms"]]
    if labels != [a[0] for a in ATOMS]:
        return faults + ["atoms %s / %s" % (labels, [a[0] for a in ATOMS])]
    for atom, (label, _, x, y, z, _, m) in zip(t["atoms"], ATOMS):
        if not np.allclose(atom["x"], (x, y, z), atol=6e-6) or not np.allclose(atom["moment"], m or (0, 0, 0)):
            faults.append("%s: position %s, moment %s" % (label, atom["x"], atom["moment"]))
    lines = text.splitlines()
    lam = lines[lines.index(next(l for l in lines if l.startswith("! Lambda1"))) + 1].split()[:2]
    rng = lines[lines.index(next(l for l in lines if l.startswith("!NCY"))) + 1].split()[6:9]
    if [float(v) for v in lam] != [LAMBDA, LAMBDA] or [float(v) for v in rng] != list(THRANGE):
        faults.append("wavelengths %s and range %s, not those of inst_kvc.inf" % (lam, rng))
    mn_line = next((l for l in text.splitlines() if l.startswith("Mn1 ")), "")
    if mn_line.split()[1:2] != ["MMN2"]:
        faults.append("Mn1 is not given the Mn2+ magnetic form factor MMN2: %r" % mn_line)
    if faults:
        return faults

    screen = ex.run([kv2k, "mnf2"], work)
    if "Normal end" not in screen:
        return ["kv2k did not end normally on the template"]
    refl = kv2k_reflections(os.path.join(work, "mnf2.out"))
    nuclear = gemmi.find_spacegroup_by_name(PARENT[0]).operations()
    strongest = max((i for i, _ in refl.values()), default=0.0)
    i100 = max(refl.get(hkl, (0.0, 0.0)) for hkl in ((1, 0, 0), (0, 1, 0), (-1, 0, 0), (0, -1, 0)))
    if not nuclear.is_systematically_absent([1, 0, 0]) or i100[1] < 0.2 * strongest or i100[0] != i100[1]:
        faults.append("the magnetic (1 0 0): I = %s, Imag = %s, of the strongest %s" % (*i100, strongest))
    i001 = refl.get((0, 0, 1), refl.get((0, 0, -1)))
    if i001 is None or i001[0] > 1e-3 * strongest:
        faults.append("(0 0 1): I = %s, the moments along c give none" % (i001,))
    return faults


if __name__ == "__main__":
    sys.exit(ex.main(NAME, make_files, run_checks))
