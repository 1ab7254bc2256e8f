#!/usr/bin/python3
"""Writes lib/symmetry/tests/data/hexagonal_elements_reference.txt: every
operator of the trigonal and hexagonal space groups (143 to 194, the
rhombohedral ones on hexagonal and on rhombohedral axes, centring
translations included) with the geometric description of its symmetry
element.

Source: python3-cctbx (sgtbx.rot_mx_info and sgtbx.translation_part_info),
an independent implementation of the geometric interpretation of symmetry
operations: the element's type (1, 2, 3, 4, 6, -1, -2, -3, -4, -6), the
sense of its rotation (+1, -1, 0 for none), the direction of its axis (for
a plane, the axis of minus the rotation), the intrinsic (screw or glide)
part and a point on the element. Each point is checked here to be fixed by
the operator without its intrinsic part.

One line an operator, fields separated by " | ":
  setting | operator | type | sense | axis u v w | intrinsic part | point

  gen_hexagonal_elements_reference.py           write the file
  gen_hexagonal_elements_reference.py --check   compare with the committed file
                                                (exit 1 when it differs, 77
                                                when cctbx cannot be imported)
"""
import os
import sys
from fractions import Fraction

try:
    from cctbx import sgtbx
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "lib", "symmetry", "tests", "data", "hexagonal_elements_reference.txt")
RHOMBOHEDRAL = (146, 148, 155, 160, 161, 166, 167)


def fractions(v):
    """A cctbx rational vector as exact fractions."""
    return [Fraction(x.numerator(), x.denominator()) for x in v.as_rational()]


def text(v):
    return ",".join(str(x) for x in v)


def main():
    lines = []
    settings = [str(n) for n in range(143, 195)] + ["%d:R" % n for n in RHOMBOHEDRAL]
    for setting in settings:
        group = sgtbx.space_group_info(setting).group()
        for op in group.all_ops():
            info = op.r().info()
            part = sgtbx.translation_part_info(op)
            g = fractions(part.intrinsic_part())
            p = fractions(part.origin_shift())
            w = fractions(op.t())
            r = op.r().num()
            # The point is on the element: (W, w - g) leaves it where it is.
            image = [sum(r[3 * i + j] * p[j] for j in range(3)) + w[i] - g[i] for i in range(3)]
            if image != p:
                sys.exit("%s %s: the point %s is not on the element" % (setting, op.as_xyz(), text(p)))
            lines.append(" | ".join([setting, op.as_xyz(), str(info.type()), str(info.sense()),
                                     " ".join(str(x) for x in info.ev()), text(g), text(p)]))
    return write_or_check(OUT, "\n".join(lines) + "\n", "cctbx's symmetry elements")


if __name__ == "__main__":
    sys.exit(main())
