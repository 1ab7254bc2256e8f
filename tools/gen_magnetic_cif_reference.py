#!/usr/bin/python3
"""Writes lib/magnetic/tests/data/mcif_pymatgen.txt: the magnetic cell
contents that python3-pymatgen's CifParser builds from the magnetic CIF
fixtures of lib/magnetic/tests/data, and the number of magnetic symmetry
operations that python3-spglib finds in them: the reference of the
magnetic CIF reader tests.

For each fixture: "file NAME", "operations N" (spglib), one line
"site ELEMENT x y z mx my mz" per atom of the cell (fractions in [0,1),
moments along the crystal axes, in Bohr magnetons), then "end".

  /usr/bin/python3 tools/gen_magnetic_cif_reference.py            writes the file
  /usr/bin/python3 tools/gen_magnetic_cif_reference.py --check    regenerates and compares
"""

import argparse
import os
import sys
import warnings

FIXTURES = ["lamno3_new_tags.mcif", "mnf2.mcif", "cr_type4.mcif",
            # Written by the Bilbao server and by ISOCIF (the README beside them).
            "pymatgen/magnetic.example.NiO.mcif", "pymatgen/magnetic.ncl.example.GdB4.mcif",
            "pymatgen/LaMnO3_magnetic.mcif", "pymatgen/Mn3Ge_IR2.mcif"]

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "lib", "magnetic", "tests", "data")
TARGET = os.path.join(DATA, "mcif_pymatgen.txt")


def text():
    warnings.simplefilter("ignore")
    from pymatgen.io.cif import CifParser
    import numpy as np
    import spglib

    out = []
    for name in FIXTURES:
        parser = CifParser(os.path.join(DATA, name))
        if hasattr(parser, "parse_structures"):
            s = parser.parse_structures(primitive=False)[0]
        else:
            s = parser.get_structures(primitive=False)[0]
        lattice = s.lattice.matrix
        positions = [site.frac_coords % 1.0 for site in s]
        numbers = [site.specie.Z for site in s]
        cart = [np.array(site.properties["magmom"].global_moment) for site in s]
        data = spglib.get_magnetic_symmetry_dataset((lattice, positions, numbers, np.array(cart)))
        out.append("file %s" % name)
        out.append("operations %d" % len(data.rotations if hasattr(data, "rotations") else data["rotations"]))
        for site, x in zip(s, positions):
            m = site.properties["magmom"].get_moment_relative_to_crystal_axes(s.lattice)
            x = [0.0 if abs(v - 1.0) < 1e-6 else v for v in x]
            out.append("site %s %.6f %.6f %.6f %.4f %.4f %.4f" % ((site.specie.symbol,) + tuple(x) + tuple(m)))
        out.append("end")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    try:
        import pymatgen.io.cif  # noqa: F401
        import spglib  # noqa: F401
    except ImportError:
        print("pymatgen or spglib not available")
        return 77
    new = text()
    if args.check:
        with open(TARGET) as f:
            if f.read() != new:
                print("mcif_pymatgen.txt differs from what pymatgen gives today")
                return 1
        return 0
    with open(TARGET, "w") as f:
        f.write(new)
    return 0


if __name__ == "__main__":
    sys.exit(main())
