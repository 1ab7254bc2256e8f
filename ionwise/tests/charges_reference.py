#!/usr/bin/env python3
"""Formal charges of Ionwise (the library's SET_IONWISE) against pymatgen's
BVAnalyzer on NaCl, MgO, Al2O3, LiFePO4 and MgAl2O4: the valence of every
element must agree.

usage: charges_reference.py IONWISE DATA_DIR
"""
import os
import shutil
import sys
import tempfile
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    from pymatgen.analysis.bond_valence import BVAnalyzer
    from pymatgen.core import Structure
except ImportError:
    sys.exit(77)

IONWISE, DATA = sys.argv[1], sys.argv[2]
warnings.simplefilter("ignore")


def ionwise_charges(code):
    lines = open(code + ".fch").read().split(" => Formal Charges:")[1].splitlines()
    charges = {}
    for line in lines:
        if ":" in line:
            label, q = line.split(":")
            charges[label.strip()] = float(q)
    return charges


failures = 0
with tempfile.TemporaryDirectory() as tmp:
    os.chdir(tmp)
    for code in ("nacl", "mgo", "al2o3", "lifepo4", "mgal2o4"):
        shutil.copy(os.path.join(DATA, code + ".cif"), code + ".cif")
        unattended.run([IONWISE, code + ".cif", "--no-wait"], capture_output=True, check=True)
        ours = ionwise_charges(code)
        structure = Structure.from_file(code + ".cif")
        valences = BVAnalyzer().get_valences(structure)
        theirs = {}
        for site, v in zip(structure, valences):
            theirs.setdefault(site.specie.symbol, set()).add(v)
        ours_by_element = {}
        for label, q in ours.items():
            element = "".join(c for c in label if c.isalpha())
            ours_by_element.setdefault(element, set()).add(round(q))
        ok = ours_by_element == theirs
        print(code, "Ionwise", ours_by_element, "pymatgen", theirs, "" if ok else "MISMATCH")
        failures += not ok
sys.exit(1 if failures else 0)
