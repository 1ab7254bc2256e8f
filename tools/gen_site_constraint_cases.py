#!/usr/bin/env python3
"""Site-symmetry cases of the refinement program's constraint tests, from cctbx.

For every Wyckoff position of one setting of each of the 230 space groups: the
Hall symbol, a random point of the position (its special operator applied to a
random point), and the numbers of free coordinates and free anisotropic
displacement parameters that cctbx's site symmetry gives there.

    gen_site_constraint_cases.py OUT     write the table
    gen_site_constraint_cases.py --check OUT   compare the committed table
"""
import random
import sys

try:
    from cctbx import sgtbx
except ImportError:
    sys.exit(77)


# The six groups whose Hall symbol cctbx writes with a change of basis
# "(x,y,z+1/3)": the same groups with the origin shift of the Hall table.
SHIFTED_HALL = {151: "P 31 2c (0 0 1)", 153: "P 32 2c (0 0 -1)", 178: "P 61 2 (0 0 -1)",
                179: "P 65 2 (0 0 1)", 180: "P 62 2c (0 0 1)", 181: "P 64 2c (0 0 -1)"}


def exact_point(info, pos, rng):
    """A point of the Wyckoff position, exact, with the position's multiplicity."""
    cell = info.any_compatible_unit_cell(volume=1000)
    while True:
        x0 = [rng.uniform(0.05, 0.95) for _ in range(3)]
        x = [v % 1.0 for v in pos.special_op() * x0]
        site = sgtbx.site_symmetry(cell, info.group(), x, min_distance_sym_equiv=0.5)
        if site.multiplicity() == pos.multiplicity():
            return [v % 1.0 for v in site.exact_site()], site


def cases():
    rng = random.Random(20261219)
    lines = ["# hall | x y z | free coordinates | free betas (gen_site_constraint_cases.py, cctbx)"]
    for number in range(1, 231):
        info = sgtbx.space_group_info(number)
        hall = info.type().hall_symbol().strip()
        group = info.group()
        if "(" in hall:
            hall = SHIFTED_HALL[number]
            assert sgtbx.space_group(hall) == group, hall
        table = info.wyckoff_table()
        for i in range(table.size()):
            pos = table.position(i)
            x, site = exact_point(info, pos, rng)
            npos = site.site_constraints().n_independent_params()
            nadp = site.adp_constraints().n_independent_params()
            lines.append("%s | %.6f %.6f %.6f | %d | %d" % (hall, x[0], x[1], x[2], npos, nadp))
    return "\n".join(lines) + "\n"


def main():
    args = sys.argv[1:]
    check = args and args[0] == "--check"
    if check:
        args = args[1:]
    if len(args) != 1:
        print(__doc__)
        return 2
    text = cases()
    if check:
        with open(args[0]) as f:
            if f.read() != text:
                print("the committed table differs from cctbx")
                return 1
        return 0
    with open(args[0], "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
