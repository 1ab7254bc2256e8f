#!/usr/bin/python3
"""Writes lib/magnetic/tests/data/magdb_report_pymatgen.txt: for a table of
magnetic space groups of every type and crystal system, the content of their
BNS and OG descriptions as an independent formatter prints it.

Source: python3-pymatgen, MagneticSpaceGroup([BNS1, BNS2]).data_str() (an
integer argument would name the OG serial, not the BNS order). The text is
parsed into one item per line:
  group BNS-NUMBER TYPE
  transform          the OG-BNS transformation of a type-4 group, basis;origin
  bns_op / og_op     (label|t1,t2,t3) with a prime for time inversion
  bns_lat / og_lat   a lattice translation t1,t2,t3 (the BNS list without
                     the three unit translations, which data_str leaves out;
                     the OG list whole)
  bns_site / og_site multiplicity and letter, "4e"
  bns_pos / og_pos   one position, (x,y,z;mx,my,mz)

  gen_magdb_report_reference.py           write the file
  gen_magdb_report_reference.py --check   compare with the committed file
                                          (exit 1 when it differs, 77 when
                                          pymatgen cannot be imported)
"""
import os
import re
import sys

try:
    import pymatgen.core  # noqa: F401  (the magnetic module needs the core loaded first)
    from pymatgen.symmetry.maggroups import MagneticSpaceGroup
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "lib", "magnetic", "tests", "data", "magdb_report_pymatgen.txt")

# Types 1 to 4 in every crystal system; 18.20 and 29.104 are type-4 groups
# whose OG coordinate and moment matrices differ from the BNS ones.
GROUPS = [
    (1, 1), (1, 2), (1, 3), (2, 6), (2, 7),
    (3, 4), (3, 6), (5, 13), (10, 46), (14, 80),
    (18, 20), (29, 104), (62, 446), (63, 466),
    (123, 345), (129, 421), (139, 537),
    (148, 17), (161, 72), (167, 103),
    (176, 148), (194, 268), (194, 272),
    (221, 97), (225, 116), (227, 128),
]


def items(text):
    out = []
    section = None
    for line in text.splitlines():
        m = re.match(r"BNS: (\S+) \S+\t\tOG:", line)
        if m:
            continue
        m = re.match(r"OG-BNS Transform: \((.*)\)$", line)
        if m:
            out.append("transform " + m.group(1))
            continue
        m = re.match(r"(Operators|Wyckoff Positions)( \((BNS|OG)\))?:(.*)", line)
        if m:
            desc = (m.group(3) or "BNS").lower()
            section = ("op" if m.group(1) == "Operators" else "pos", desc)
            rest = m.group(4)
            if section[0] == "pos":
                for lat in re.findall(r"\(([^)]*)\)\+", rest):
                    out.append("%s_lat %s" % (desc, lat))
                continue
            line = rest
        if section is None:
            continue
        kind, desc = section
        if kind == "op":
            for tok in line.split():
                out.append("%s_op %s" % (desc, tok))
        else:
            m = re.match(r"(\d+[a-zA-Z]+)\s+(.*)", line)
            if m:
                out.append("%s_site %s" % (desc, m.group(1)))
                line = m.group(2)
            for pos in re.findall(r"\([^)]*\)", line):
                out.append("%s_pos %s" % (desc, pos))
    return out


def main():
    lines = ["# magnetic groups as pymatgen's data_str() describes them; written by",
             "# tools/gen_magdb_report_reference.py"]
    for bns in GROUPS:
        g = MagneticSpaceGroup(list(bns))
        lines.append("group %d.%d %d" % (bns[0], bns[1], g._data["magtype"]))
        lines += items(g.data_str())
    return write_or_check(OUT, "\n".join(lines) + "\n", "pymatgen's descriptions")


if __name__ == "__main__":
    sys.exit(main())
