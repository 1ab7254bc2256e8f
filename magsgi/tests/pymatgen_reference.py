#!/usr/bin/python3
"""Magsgi's family lists and type-4 list against pymatgen's magnetic
space-group table (symm_data_magnetic.sqlite of python3-pymatgen).

usage: pymatgen_reference.py MAGSGI KORVEL_DATA
Exit 77 when the table is not installed."""
import glob
import os
import re
import sqlite3
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from pymatgen_magnetic import og_bns_transform, setting  # noqa: E402
import unattended  # noqa: E402


def table():
    for folder in sys.path + ["/usr/lib/python3/dist-packages"]:
        for p in glob.glob(os.path.join(folder, "pymatgen", "symmetry", "symm_data_magnetic.sqlite")):
            return p
    return None


def main():
    path = table()
    if not path:
        print("pymatgen's magnetic table is not installed", file=sys.stderr)
        return 77
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    rows = list(db.execute("select magtype, BNS1, BNS2, BNS_label, OG1, OG2, OG3, OG_label from space_groups"
                           " order by BNS1, BNS2"))
    if len(rows) != 1651:
        print("pymatgen lists %d groups" % len(rows))
        return 1
    answers = ["14", "P2_1/c", "Fd-3m"]
    script = "1\n7\n" + "\n".join(answers) + "\n\n6\n" + "\n".join(answers) + "\n\n8\n"
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, KORVEL=sys.argv[2])
        out = unattended.run([sys.argv[1], "--no-wait"], input=script, capture_output=True, text=True,
                             cwd=work, env=env, check=True).stdout
    line = re.compile(r"  #\s*(\d+) -> Group Number:\s*(\d+) BNS: (\S+)\s+(\S+)\s+OG: (\S+)\s+(\S+)\s+"
                      r"Magnetic Group type:(\d)")
    listed = [m.groups() for m in map(line.search, out.splitlines()) if m]

    def family(v, og):
        return [(str(k), str(i), "%d.%d" % (r[1], r[2]), r[3], "%d.%d.%d" % (r[4], r[5], r[6]), r[7], str(r[0]))
                for k, (i, r) in enumerate([(i, r) for i, r in enumerate(rows, 1) if (r[4] if og else r[1]) == v], 1)]

    def number(a):
        return int(a) if a.isdigit() else next(r[1] for r in rows if r[3] == a)

    expected = [x for a in answers for x in family(number(a), False)]
    expected += [x for a in answers for x in family(number(a), True)]
    bad = 0
    if listed != expected:
        print("family lists differ: %d lines listed, %d expected" % (len(listed), len(expected)))
        for a, b in zip(listed, expected):
            if a != b:
                print(" got", a, "\n want", b)
                break
        bad = 1
    type4 = re.compile(r"(\d+)  BNS:(\S+)\s+(\S+)\s+OG:(\S+)\s+(\S+)\s+(\(.*\))")
    listed4 = [m.groups() for m in map(type4.search, out.splitlines()) if m]
    got4 = [g[:5] for g in listed4]
    want4 = [(str(i), "%d.%d" % (r[1], r[2]), r[3], "%d.%d.%d" % (r[4], r[5], r[6]), r[7])
             for i, r in enumerate(rows, 1) if r[0] == 4]
    if got4 != want4:
        print("type-4 list differs: %d lines listed, %d expected" % (len(got4), len(want4)))
        bad = 1
    # Each transformation as pymatgen gives it (the same axes and origin).
    wrong = [g for g in listed4 if setting(g[5]) != setting(og_bns_transform(g[2]))]
    if wrong:
        print("%d type-4 transformations differ, the first %s: %s, pymatgen %s" %
              (len(wrong), wrong[0][2], wrong[0][5], og_bns_transform(wrong[0][2])))
        bad = 1
    if not bad:
        print("%d family lines and %d type-4 groups with their transformations agree" % (len(listed), len(got4)))
    return bad


if __name__ == "__main__":
    sys.exit(main())
