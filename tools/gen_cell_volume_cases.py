#!/usr/bin/env python3
"""Cell volumes of triclinic and other cells, from gemmi.

Writes korvel/setup/tests/data/cell_volume_cases.txt: one line per cell,
a b c alpha beta gamma (degrees) and gemmi's UnitCell.volume, which the
profile block's volume of a phase in a pattern is checked against.

  gen_cell_volume_cases.py          write the file
  gen_cell_volume_cases.py --check  compare with the committed file
"""
import os
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "korvel", "setup", "tests", "data", "cell_volume_cases.txt")

# Cells given to four decimals, as the control file holds them; the
# triclinic ones with acute and obtuse angles, and a flat one near the
# limit where the square root's argument is small.
CELLS = [
    (5.1000, 6.3000, 7.7000, 81.0000, 97.5000, 103.2500),
    (7.1234, 8.0456, 9.8765, 102.4000, 95.2000, 81.7000),
    (3.9870, 4.0120, 12.3450, 88.8800, 91.1100, 119.9000),
    (10.2500, 10.2500, 10.2500, 60.0000, 60.0000, 60.0000),
    (6.0000, 6.0000, 6.0000, 119.0000, 119.0000, 119.0000),
    (5.4300, 7.1200, 9.8700, 90.0000, 104.3000, 90.0000),
    (4.9130, 4.9130, 5.4050, 90.0000, 90.0000, 120.0000),
]


def main():
    lines = ["# made by tools/gen_cell_volume_cases.py (gemmi UnitCell.volume)"]
    for cell in CELLS:
        v = gemmi.UnitCell(*cell).volume
        lines.append(" ".join("%.4f" % x for x in cell) + " %.8e" % v)
    return write_or_check(OUT, "\n".join(lines) + "\n", "the gemmi cell volumes")


if __name__ == "__main__":
    sys.exit(main())
