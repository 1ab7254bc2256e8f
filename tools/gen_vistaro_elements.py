#!/usr/bin/env python3
"""Writes vistaro/element_defaults_data.cpp: the viewer's default colour and
radius of the elements H to Rn. The fifteen rows below are the viewer's own
values and are kept as they stand; every other colour is the Jmol colour of
pymatgen's ElementColorSchemes.yaml and every other radius the covalent
radius of the suite's element table (lib/formats), each to two decimals.

Usage:  /usr/bin/python3 tools/gen_vistaro_elements.py [--check]
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "vistaro", "element_defaults_data.cpp")
ELEMENTS = os.path.join(ROOT, "lib", "formats", "element_tables_elements_data.cpp")

SYMBOLS = ("H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge As Se Br Kr "
           "Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm "
           "Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn").split()

FIXED = {  # symbol: red, green, blue, radius
    "H": (0.8, 0.8, 0.8, 0.37), "C": (0.6, 0.6, 0.6, 0.77), "N": (0.2, 0.7, 0.2, 0.75),
    "O": (0.8, 0.1, 0.1, 1.26), "F": (0.23, 0.23, 0.89, 1.18), "Si": (0.5, 0.5, 0.24, 1.11),
    "S": (0.9, 0.9, 0.05, 1.84), "Mn": (0.68, 0.07, 0.68, 0.81), "Fe": (0.62, 0.31, 0.01, 0.75),
    "Co": (0.78, 0.18, 0.28, 0.78), "Ni": (0.28, 0.68, 0.81, 0.7), "Cu": (0.05, 0.05, 0.59, 0.7),
    "Rb": (0.55, 0.05, 0.59, 1.7), "Te": (0.15, 0.45, 0.39, 2.21), "Rn": (0.35, 0.35, 0.59, 1.2),
}


def covalent_radii():
    radii = {}
    with open(ELEMENTS) as f:
        for m in re.finditer(r'\{"([A-Z]+)", "[^"]*", (\d+), [-0-9.e]+f?, ([-0-9.e]+)f?', f.read()):
            radii.setdefault(int(m.group(2)), float(m.group(3)))
    return radii


def lit(v):
    text = f"{v:g}"
    return (text if "." in text else text + ".0") + "f"


def build():
    try:
        import yaml
        import pymatgen.vis
    except ImportError:
        sys.exit(77)
    path = os.path.join(os.path.dirname(pymatgen.vis.__file__), "ElementColorSchemes.yaml")
    with open(path) as f:
        jmol = yaml.safe_load(f)["Jmol"]
    radii = covalent_radii()
    lines = ["// Written by tools/gen_vistaro_elements.py; do not edit.",
             '#include "vistaro/element_defaults.hpp"', "", "namespace Vistaro::Data {", "",
             "const Element_Default Element_Defaults[86] = {"]
    for z, sym in enumerate(SYMBOLS, start=1):
        if sym in FIXED:
            r, g, b, rad = FIXED[sym]
        else:
            r, g, b = (round(v / 255.0, 2) for v in jmol[sym])
            rad = round(radii[z], 2)
        lines.append(f'    {{"{sym}", {lit(r)}, {lit(g)}, {lit(b)}, {lit(rad)}}},')
    lines += ["};", "", "}  // namespace Vistaro::Data", ""]
    return "\n".join(lines)


def main():
    text = build()
    if "--check" in sys.argv:
        with open(OUT) as f:
            if f.read() != text:
                print("vistaro/element_defaults_data.cpp differs from its generator")
                return 1
        return 0
    with open(OUT, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
