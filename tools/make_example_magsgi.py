#!/usr/bin/env python3
"""The example of Magsgi: the answers a user types to look up the
magnetic group of MnF2, P4_2'/mnm' (BNS 136.499), by its BNS symbol, see
it again on the axes b, c, a (the fourfold axis along the new b), and list the
magnetic groups of the family of P 42/m n m (136).

--run WORK magsgi: in a fresh copy `magsgi --no-wait < answers.txt` must
report the group that spglib numbers 136.499, with pymatgen's BNS and OG
labels, symbols and type, its general position equal to spglib's
operators, in the standard setting and in the new one (transformed by
numpy), and list the 12 groups that pymatgen's table gives the family 136
in BNS order, with their labels and types.
"""
import os
import re
import sys

try:
    import numpy as np
    import spglib  # noqa: F401  (through the helpers of Magsgi's reference check)
except ImportError:
    print("python3-numpy and python3-spglib are needed", file=sys.stderr)
    sys.exit(77)

import example_support as ex
import pymatgen_magnetic

sys.path.insert(0, os.path.join(ex.ROOT, "magsgi", "tests"))
from spglib_reference import key, parse_triplet, reference_set, transformation  # noqa: E402

NAME = "magsgi"
SYMBOL, LABEL, SETTING, FAMILY = "P4_2'/mnm'", "136.499", "b,c,a;0,0,0", 136
ANSWERS = """1
4
%s
%s
d
7
%d

0
""" % (SYMBOL, SETTING, FAMILY)


def make_files():
    return {"answers.txt": ANSWERS}


def general_position(block):
    """The operators (W, t, moment part) of Wyckoff site 1 of a report."""
    out, inside = set(), False
    for line in block.splitlines():
        if re.match(r"\s+Wyckoff site #\s*1:", line):
            inside = True
        elif inside:
            m = re.match(r"\s+#\s*\d+: \((.*);(.*)\)\s*$", line)
            if not m:
                break
            w, t = parse_triplet(m.group(1), "xyz")
            u, _ = parse_triplet(m.group(2), "uvw")
            out.add(key(w, t, u))
    return out


def closed(ops, reference):
    """ops completed by the pure lattice translations of the reference set."""
    lattice = [k[1] for k in reference if k[0] == (1, 0, 0, 0, 1, 0, 0, 0, 1) and k[2] == k[0]]
    return {key(np.array(w).reshape(3, 3), np.array(t) + np.array(c), np.array(u).reshape(3, 3))
            for w, t, u in ops for c in lattice}


def run_checks(work, programs):
    magsgi, = programs
    # As a newcomer runs it: no KORVEL, the database found beside the program.
    screen = ex.run([magsgi, "--no-wait"], work, answers=open(os.path.join(work, "answers.txt")).read(),
                    env={"KORVEL": None})
    results = open(os.path.join(work, "magsgi_results.txt")).read()
    faults = []
    table = pymatgen_magnetic.table()
    if table is None:
        return ["pymatgen's table of the magnetic space groups is not found"]
    row = next(r for r in table if "%d.%d" % r[1:3] == LABEL)
    uni = int(re.search(r"Group Ordering Number \(BNS\):\s*(\d+)", results).group(1))
    if spglib.get_magnetic_spacegroup_type(uni)["bns_number"] != LABEL:
        faults.append("group %d reported, which spglib numbers %s" % (uni, spglib.get_magnetic_spacegroup_type(uni)["bns_number"]))
    symbols = re.search(r"Magnetic Group Symbols: BNS:(\S+)\s+(\S+)\s+OG:(\S+)\s+(\S+)", results)
    mtype = int(re.search(r"Magnetic Group type:\s*(\d)", results).group(1))
    want = (LABEL, row[3], "%d.%d.%d" % row[4:7], row[7])
    if not symbols or symbols.groups() != want or row[3] != SYMBOL or mtype != row[0]:
        faults.append("reported %s, type %d; pymatgen %s, type %d" %
                      (symbols.groups() if symbols else None, mtype, want, row[0]))
    at = results.find("in non-standard setting")
    if at < 0:
        return faults + ["no report in the new setting"]
    for name, block, (P, p) in (("standard setting", results[:at], (np.eye(3), np.zeros(3))),
                                ("setting " + SETTING, results[at:], transformation(SETTING))):
        want = reference_set(uni, P, p)
        got = general_position(block)
        if not got or not got <= want or closed(got, want) != want:
            faults.append("%s: %d positions listed, %d not spglib's (%d operators)" % (name, len(got), len(got - want), len(want)))
    listed = re.findall(r"Group Number:\s*\d+ BNS:\s*(\S+)\s+(\S+)\s+OG:\s*(\S+)\s+(\S+)\s+Magnetic Group type:(\d)",
                        screen)
    family = [("%d.%d" % r[1:3], r[3], "%d.%d.%d" % r[4:7], r[7], str(r[0])) for r in table if r[1] == FAMILY]
    if listed != family:
        faults.append("family %d: listed %s, pymatgen %s" % (FAMILY, listed, family))
    return faults


if __name__ == "__main__":
    sys.exit(ex.main(NAME, make_files, run_checks))
