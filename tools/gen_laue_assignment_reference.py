#!/usr/bin/env python3
"""500 random symmetry equivalents of P 1 21/c 1 reflections with their
asymmetric-unit indices from cctbx (miller.set.map_to_asu), the data of the
assignment test of korvel's Laue set-up (korvel/single_crystal/laue).

The cell is that of the Laue tests (5.1, 7.3, 9.2, 90, 103.5, 90); each
reflection has 0.06 <= sin(theta)/lambda <= 0.58 and is not a systematic
absence; it is replaced by a random one of its equivalents (Friedel mates
included) and given a random wavelength of the band 0.8..2.0 A.

Output: korvel/single_crystal/laue/tests/data/laue_assignment.txt, one line
"h k l asu_h asu_k asu_l lambda" per observation. With --check the file is
rebuilt in memory and compared with the committed one.
"""
import os
import random
import sys

try:
    from cctbx import crystal, miller
    from cctbx.array_family import flex
except ImportError:
    print("python3-cctbx is not installed", file=sys.stderr)
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from reference_file import write_or_check  # noqa: E402

TARGET = os.path.join(HERE, "..", "korvel", "single_crystal", "laue", "tests", "data", "laue_assignment.txt")


def main():
    cs = crystal.symmetry(unit_cell=(5.1, 7.3, 9.2, 90, 103.5, 90), space_group_symbol="P 1 21/c 1")
    ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2 * 0.58))
    ms = ms.select(ms.d_spacings().data() <= 1.0 / (2 * 0.06))
    ms = ms.select(~ms.sys_absent_flags().data())
    ops = [op for op in cs.space_group()]
    rng = random.Random(127)
    chosen = []
    for _ in range(500):
        h = ms.indices()[rng.randrange(ms.size())]
        r = ops[rng.randrange(len(ops))].r().as_rational().as_float()
        k = tuple(int(round(sum(h[i] * r[3 * i + j] for i in range(3)))) for j in range(3))
        if rng.random() < 0.5:
            k = tuple(-v for v in k)
        chosen.append(k)
    obs = miller.set(cs, flex.miller_index(chosen), anomalous_flag=False)
    asu = obs.map_to_asu().indices()
    lines = ["# made by tools/gen_laue_assignment_reference.py (python3-cctbx); h k l asu_h asu_k asu_l lambda"]
    for k, a in zip(chosen, asu):
        lines.append("%d %d %d %d %d %d %.5f" % (k[0], k[1], k[2], a[0], a[1], a[2], rng.uniform(0.8, 2.0)))
    return write_or_check(TARGET, "\n".join(lines) + "\n", "cctbx's asymmetric-unit indices")


if __name__ == "__main__":
    sys.exit(main())
