#!/usr/bin/env python3
"""The example of Ferrisk: a session of its window: the magnetic group of
MnF2, P4_2'/mnm' (BNS 136.499), looked up by its BNS symbol, with its
operators, the orbits of a Mn moment of 4.6 muB along c at the origin and
of a moment on the F site (x, x, 0), and its full description.

--run WORK example_kit_session: the session is run through Ferrisk's own
main routine on the recording kit and what its window shows must be the
group that spglib numbers 136.499, pymatgen's BNS and OG symbols and
order, pymatgen's operators with their time reversal, and the orbits that
numpy makes with those operators (x' = W x + t, m' = theta det(W) W m):
the Mn moment reversed on (1/2, 1/2, 1/2), the antiferromagnet of MnF2.
"""
import os
import re
import sys

try:
    import numpy as np
    import pymatgen.core  # noqa: F401  (the package must load before its maggroups module)
    import spglib
    from pymatgen.symmetry.maggroups import MagneticSpaceGroup
except ImportError:
    print("python3-numpy, python3-pymatgen and python3-spglib are needed", file=sys.stderr)
    sys.exit(77)

import example_support as ex
from example_support import op_key, sections, triplet

NAME = "ferrisk"
BNS = (136, 499)
SYMBOL = "P4_2'/mnm'"
ATOMS = [((0.0, 0.0, 0.0), (0.0, 0.0, 4.6)), ((0.305, 0.305, 0.0), (0.0, 0.0, 1.0))]
FIELDS = ["Number", "BNS_Symbol", "OG_Symbol", "Trf_To_Standard", "Crystal_System", "Point_Group", "Lattice",
          "Multiplicity", "Centrosymmetry"]

SESSION = """# A session of Ferrisk's window: "Field = text" is what you type into a
# field, "press Button" the button you press, "show Field" what to read.
#
# The magnetic group of MnF2 by its BNS symbol
Symbol = %s
press Go
%s
# its operators, with time reversal
press Symbol_Operators
show Text_Pane
""" % (SYMBOL, "\n".join("show " + f for f in FIELDS))
for x, m in ATOMS:
    SESSION += "# the orbit of a moment (x y z mx my mz)\nAtom = %s\npress Orbit\nshow Text_Pane\n" % \
        " ".join("%g" % v for v in x + m)
SESSION += "# the full description, with the Wyckoff positions\npress Full_Info\nshow Text_Pane\n"


def make_files():
    return {"session.txt": SESSION}


def pymatgen_operators():
    """[(W, t, theta)] of the group in its standard setting."""
    out = []
    for op in MagneticSpaceGroup(list(BNS)).symmetry_ops:
        out.append((np.array(op.rotation_matrix), np.array(op.translation_vector), int(op.time_reversal)))
    return out


def orbit(x, m):
    """{rounded position: moment} of numpy's images of (x, m)."""
    out = {}
    for w, t, theta in pymatgen_operators():
        p = tuple(np.round(np.mod(w @ x + t, 1.0), 4) % 1.0)
        out.setdefault(p, theta * round(np.linalg.det(w)) * (w @ m))
    return out


def run_checks(work, programs):
    session, = programs
    # As a newcomer runs it: no KORVEL, the database found beside the program.
    shown = sections(ex.run([session, "ferrisk", "session.txt"], work, env={"KORVEL": None}))
    names = [n for n, _ in shown]
    if names != FIELDS + ["Text_Pane"] * (2 + len(ATOMS)):
        return ["the window showed %s" % names]
    info = dict(zip(FIELDS, (b.strip() for _, b in shown)))
    faults = []
    g = MagneticSpaceGroup(list(BNS))
    ops = pymatgen_operators()
    uni = int(info["Number"])
    if spglib.get_magnetic_spacegroup_type(uni)["bns_number"] != "%d.%d" % BNS:
        faults.append("group %d shown, which spglib numbers %s" % (uni, spglib.get_magnetic_spacegroup_type(uni)["bns_number"]))
    want = {"BNS_Symbol": g._data["bns_label"], "OG_Symbol": g._data["og_label"], "Multiplicity": str(len(ops)),
            "Lattice": "P", "Crystal_System": "Tetragonal"}
    for field, value in want.items():
        if info[field] != value:
            faults.append("%s: %r, pymatgen %r" % (field, info[field], value))
    listed = {op_key(*triplet(xyz)) + (int(tr),)
              for xyz, tr in re.findall(r"SymmOp\s+\d+:\s+(\S+?),\s*(-?1)\s+Symbol:", shown[len(FIELDS)][1])}
    if listed != {op_key(w, t) + (theta,) for w, t, theta in ops}:
        faults.append("the operators listed are not pymatgen's (%d listed)" % len(listed))
    for (x, m), (_, pane) in zip(ATOMS, shown[len(FIELDS) + 1:]):
        got = {}
        for line in pane.splitlines():
            v = re.match(r"\s*\d+:\s+(\S+)\s+(\S+)\s+(\S+)\s+M=\s+(\S+)\s+(\S+)\s+(\S+)", line)
            if v:
                f = [float(s) for s in v.groups()]
                got[tuple(np.round(np.mod(f[:3], 1.0), 4) % 1.0)] = np.array(f[3:])
        ref = orbit(np.array(x), np.array(m))
        if set(got) != set(ref) or any(not np.allclose(got[p], ref[p], atol=2e-6) for p in ref):
            faults.append("orbit of %s with %s: %s, numpy %s" % (x, m, got, ref))
    if "Magnetic Group Symbols: BNS:%d.%d" % BNS not in shown[-1][1]:
        faults.append("the full description does not name %d.%d" % BNS)
    return faults


if __name__ == "__main__":
    sys.exit(ex.main(NAME, make_files, run_checks))
