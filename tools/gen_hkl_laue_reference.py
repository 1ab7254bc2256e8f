#!/usr/bin/env python3
"""Powder reflection lists of one setting of each of the 230 space groups, from cctbx.

For each group: its Hall symbol, a cell of its crystal system near 9 A, and
the reflections of 2theta 5 to 60 degrees at 1.5406 A (miller.build_set
without anomalous pairs, systematic absences removed), each as the largest
index triple of its orbit under the group and the inversion, with its
multiplicity.

    gen_hkl_laue_reference.py OUT           write the table
    gen_hkl_laue_reference.py --check OUT   compare the committed table
"""
import math
import os
import sys

try:
    from cctbx import crystal, miller, sgtbx, uctbx
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

LAMBDA, TTH_MIN, TTH_MAX = 1.5406, 5.0, 60.0
SHIFTED_HALL = {151: "P 31 2c (0 0 1)", 153: "P 32 2c (0 0 -1)", 178: "P 61 2 (0 0 -1)",
                179: "P 65 2 (0 0 1)", 180: "P 62 2c (0 0 1)", 181: "P 64 2c (0 0 -1)"}


def cell_of(number):
    if number <= 2:
        return (8.7, 9.1, 9.4, 84.0, 97.0, 101.0)
    if number <= 15:
        return (8.7, 9.1, 9.4, 90.0, 101.0, 90.0)
    if number <= 74:
        return (8.7, 9.1, 9.4, 90.0, 90.0, 90.0)
    if number <= 142:
        return (9.1, 9.1, 9.4, 90.0, 90.0, 90.0)
    if number <= 194:
        return (9.1, 9.1, 9.4, 90.0, 90.0, 120.0)
    return (9.1, 9.1, 9.1, 90.0, 90.0, 90.0)


def key(group, h):
    best = None
    for op in group.all_ops():
        m = op.r().num()
        g = tuple(sum(h[i] * m[3 * i + j] for i in range(3)) for j in range(3))
        for c in (g, tuple(-v for v in g)):
            if best is None or c > best:
                best = c
    return best


def main():
    lines = ["# hall | a b c alpha beta gamma | h k l mult; ... (gen_hkl_laue_reference.py, cctbx)"]
    d_min = LAMBDA / (2.0 * math.sin(math.radians(TTH_MAX / 2.0)))
    d_max = LAMBDA / (2.0 * math.sin(math.radians(TTH_MIN / 2.0)))
    for number in range(1, 231):
        info = sgtbx.space_group_info(number=number)
        hall = SHIFTED_HALL.get(number, info.type().hall_symbol().strip())
        group = sgtbx.space_group(hall)
        cell = cell_of(number)
        symm = crystal.symmetry(unit_cell=uctbx.unit_cell(cell), space_group=group)
        ms = miller.build_set(symm, anomalous_flag=False, d_min=d_min)
        ms = ms.resolution_filter(d_max=d_max)
        mult = ms.multiplicities().data()
        rows = sorted((key(group, h), int(m)) for h, m in zip(ms.indices(), mult))
        text = "; ".join("%d %d %d %d" % (k[0], k[1], k[2], m) for k, m in rows)
        lines.append("%s | %s | %s" % (hall, " ".join("%g" % v for v in cell), text))
    return write_or_check(sys.argv[-1], "\n".join(lines) + "\n", "cctbx")


if __name__ == "__main__":
    sys.exit(main())
