#!/usr/bin/python3
"""Writes lib/magnetic/tests/data/magnetic_settings_pymatgen.txt: magnetic
space groups in other settings as pymatgen's MagneticSpaceGroup gives them
(python3-pymatgen), the reference of the setting-change tests.

For each case: a line "case <BNS symbol> <setting>", the operators of the
group in that setting as pymatgen lists them ("op x,y,z,+1", translations
reduced into [0,1)), then "end". pymatgen lists the operators without the
centrings that a larger cell brings; the test closes them with its own.

  /usr/bin/python3 tools/gen_magnetic_setting_cases.py            writes the file
  /usr/bin/python3 tools/gen_magnetic_setting_cases.py --check    regenerates and compares
"""

import argparse
import os
import sys
from fractions import Fraction

CASES = [
    ("Pnma'", "a,b,2c;0,0,0"),
    ("P2'/m'", "a,b,c;1/4,0,1/4"),
    ("P4_2'/mnm'", "a-b,a+b,c;0,0,0"),
    ("P6_3/mm'c'", "2a,2b,c;0,0,1/4"),
    ("R-3'c'", "a,b,c;0,0,1/4"),
    ("P_S-1", "a+b,a-b,-c;0,0,0"),
    ("C2'/m'", "a/2-b/2,a/2+b/2,c;0,0,0"),
    ("Ia'-3'd'", "a,b,c;1/8,1/8,1/8"),
    ("P2_1/c1'", "c,a,b;0,1/4,0"),
]

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "..", "lib", "magnetic", "tests", "data", "magnetic_settings_pymatgen.txt")


def frac_text(x):
    f = Fraction(x).limit_denominator(48) % 1
    return "" if f == 0 else "+%s" % f


def op_text(op):
    rows = []
    for i in range(3):
        terms = ""
        for j, letter in enumerate("xyz"):
            c = int(round(op.rotation_matrix[i][j]))
            if c == 0:
                continue
            sign = "-" if c < 0 else ("+" if terms else "")
            terms += sign + ("" if abs(c) == 1 else str(abs(c))) + letter
        rows.append(terms + frac_text(op.translation_vector[i]))
    return ",".join(rows) + ",%+d" % int(op.time_reversal)


def build():
    import pymatgen.core  # noqa: F401  (the magnetic groups need the core first)
    from pymatgen.symmetry.maggroups import MagneticSpaceGroup

    out = [
        "# Written by tools/gen_magnetic_setting_cases.py from python3-pymatgen's MagneticSpaceGroup.",
    ]
    for symbol, setting in CASES:
        group = MagneticSpaceGroup(symbol, setting_transformation=setting)
        out.append("case %s %s" % (symbol, setting))
        out.extend("op " + op_text(op) for op in group.symmetry_ops)
        out.append("end")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="compare with the committed file")
    args = parser.parse_args()
    try:
        text = build()
    except ImportError as exc:
        print("pymatgen is not available: %s" % exc)
        return 77
    if args.check:
        with open(TARGET) as f:
            if f.read() != text:
                print("%s differs from what pymatgen gives" % TARGET)
                return 1
        return 0
    with open(TARGET, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
