#!/usr/bin/env python3
"""The example of Glyptor: a session of its window (what a user types and
presses): the group of spinel, F d -3 m, with its operators, the orbit of
the oxygen position (x, x, x), x = 0.2624, and its special Wyckoff
positions; then group 14 in the setting a+c, b, -a (P 1 21/n 1) with the
metrics of a monoclinic cell in that setting.

--run WORK example_kit_session: the session is run through Glyptor's own
main routine on the recording kit, and what its window shows must be:
gemmi's IT number, Hall symbol, order and operators of F d -3 m (origin
choice 2), gemmi's orbit of the point, cctbx's Wyckoff letters and
multiplicities (each first representative a point of cctbx's special
position); the operators of P 1 21/c 1 transformed by numpy, which are
gemmi's P 1 21/n 1; and the transformed cell by numpy (G' = P^T G P) with
gemmi's volume and reciprocal cell.
"""
import math
import re
import sys

try:
    import gemmi
    import numpy as np
    from cctbx import sgtbx
except ImportError:
    print("python3-gemmi, python3-cctbx and python3-numpy are needed", file=sys.stderr)
    sys.exit(77)

import example_support as ex
from example_support import number, op_key, sections, triplet

NAME = "glyptor"
POINT = (0.2624, 0.2624, 0.2624)
SETTING = "a+c,b,-a;0,0,0"
CELL = (5.512, 7.031, 9.224, 90.0, 104.3, 90.0)

SESSION = """# A session of Glyptor's window: "Field = text" is what you type into a
# field, "press Button" the button you press, "show Field" what to read.
#
# The group of spinel: type its symbol, press Go!
Symbol = F d -3 m
press Go
show IT_Number
show HM
show Hall
show Multiplicity
# its operators with their symmetry elements
press Symbol_Operators
show Text_Pane
# the orbit of the oxygen position
Point = %s
press Orbit
show Text_Pane
# the special positions
press Wyckoff
show Text_Pane
# group 14 in another setting: P 1 21/c 1 becomes P 1 21/n 1
Symbol = 14
Setting = %s
press Go
show HM
show Hall
press Symbol_Operators
show Text_Pane
# a cell given in the standard setting, shown in the new one
Cell_Axes = %g %g %g
Cell_Angles = %g %g %g
press Metrics
show Text_Pane
""" % (" ".join("%g" % v for v in POINT), SETTING, *CELL)


def make_files():
    return {"session.txt": SESSION}


def listed_operators(pane):
    return {op_key(*triplet(m)) for m in re.findall(r"SymmOp\s+\d+:\s+(\S+)", pane)}


def gemmi_operators(symbol):
    return {op_key(np.array(op.rot) / op.DEN, np.array(op.tran) / op.DEN)
            for op in gemmi.find_spacegroup_by_name(symbol).operations()}


def run_checks(work, programs):
    session, = programs
    shown = sections(ex.run([session, "glyptor", "session.txt"], work))
    faults = []
    if [n for n, _ in shown] != ["IT_Number", "HM", "Hall", "Multiplicity", "Text_Pane", "Text_Pane", "Text_Pane",
                                  "HM", "Hall", "Text_Pane", "Text_Pane"]:
        return ["the window showed %s" % [n for n, _ in shown]]
    body = [b.strip() for _, b in shown]
    fd3m = gemmi.find_spacegroup_by_name("F d -3 m:2")
    if body[:4] != [str(fd3m.number), "F d -3 m", fd3m.hall, str(len(fd3m.operations()))]:
        faults.append("F d -3 m: %s, gemmi %s" % (body[:4], [fd3m.number, fd3m.hall, len(fd3m.operations())]))
    if listed_operators(shown[4][1]) != gemmi_operators("F d -3 m:2"):
        faults.append("the operators of F d -3 m are not gemmi's")
    orbit = {tuple(np.round(np.array([float(v) for v in l.split()[1:4]]) % 1.0, 4) % 1.0)
             for l in shown[5][1].splitlines() if re.match(r"\s*\d+:", l)}
    want = {tuple(np.round(np.mod(np.array(op.rot) / op.DEN @ POINT + np.array(op.tran) / op.DEN, 1.0), 4) % 1.0)
            for op in fd3m.operations()}
    if orbit != want:
        faults.append("orbit of %s: %d positions, gemmi %d" % (POINT, len(orbit), len(want)))
    faults += wyckoff_faults(shown[6][1])
    if "P 1 21/c 1" not in shown[7][1] or "-P 2ybc" not in shown[8][1]:
        faults.append("group 14 shown as %r, %r" % (body[7], body[8]))
    P, p = setting_matrix(SETTING)
    q = np.linalg.inv(P)
    moved = {op_key(q @ (np.array(op.rot) / op.DEN) @ P,
                    q @ (np.array(op.tran) / op.DEN + (np.array(op.rot) / op.DEN - np.eye(3)) @ p))
             for op in gemmi.find_spacegroup_by_name("P 1 21/c 1").operations()}
    listed = listed_operators(shown[9][1])
    if listed != moved or moved != gemmi_operators("P 1 21/n 1"):
        faults.append("group 14 in %s: %d operators, %d of them numpy's" % (SETTING, len(listed), len(listed & moved)))
    faults += metrics_faults(shown[10][1], P)
    return faults


def setting_matrix(text):
    axes, origin = text.split(";")
    cols = []
    for term in axes.split(","):
        col = np.zeros(3)
        for sign, ax in re.findall(r"([+-]?)([abc])", term):
            col["abc".index(ax)] += -1 if sign == "-" else 1
        cols.append(col)
    return np.column_stack(cols), np.array([number(v) for v in origin.split(",")])


def wyckoff_faults(pane):
    table = sgtbx.wyckoff_table(sgtbx.space_group_info("F d -3 m :2").type())
    ref = {table.position(i).letter(): table.position(i) for i in range(table.size())}
    rows = re.findall(r"^\s+(\d+)\s+([a-z])\s+(\S+)", pane, re.M)
    faults = []
    if sorted(l for _, l, _ in rows) != sorted(l for l in ref if ref[l].multiplicity() < 192):
        return ["Wyckoff letters %s, cctbx %s" % ([l for _, l, _ in rows], sorted(ref))]
    for mult, letter, first in rows:
        pos = ref[letter]
        w, t = triplet(first)
        point = list(w @ (0.11, 0.23, 0.37) + t)
        fixed = pos.special_op() * point
        if int(mult) != pos.multiplicity() or not np.allclose((np.array(fixed) - point + 0.5) % 1.0 - 0.5, 0, atol=1e-6):
            faults.append("Wyckoff %s: multiplicity %s, first position %s; cctbx %d, %s" %
                          (letter, mult, first, pos.multiplicity(), pos.special_op()))
    return faults


def metrics_faults(pane, P):
    a, b, c, al, be, ga = CELL
    cell = gemmi.UnitCell(a, b, c, al, be, ga)
    G = np.array(cell.metric_tensor().as_mat33().tolist())
    G2 = P.T @ G @ P
    lengths = np.sqrt(np.diag(G2))
    angles = [math.degrees(math.acos(G2[j, k] / lengths[j] / lengths[k])) for j, k in ((1, 2), (0, 2), (0, 1))]
    new = gemmi.UnitCell(*lengths, *angles)
    rec = new.reciprocal()
    want = {"a": lengths[0], "b": lengths[1], "c": lengths[2], "alpha": angles[0], "beta": angles[1],
            "gamma": angles[2], "Direct Cell Volume": cell.volume, "a*": rec.a, "b*": rec.b, "c*": rec.c,
            "beta*": rec.beta}
    faults = []
    for key, value in want.items():
        m = re.search(r"(?<![\w*])%s\s*=\s*(-?[\d.]+)" % re.escape(key), pane)
        tol = 6e-6 if key in ("a*", "b*", "c*") else 6e-4 + 2e-5 * abs(value)   # the decimals of the report
        if not m or abs(float(m.group(1)) - value) > tol:
            faults.append("metrics: %s = %s, numpy and gemmi %.6f" % (key, m.group(1) if m else None, value))
    return faults


if __name__ == "__main__":
    sys.exit(ex.main(NAME, make_files, run_checks))
