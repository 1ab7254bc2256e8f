#!/usr/bin/env python3
"""Merging of equivalent reflections by cctbx, for the C++ tests.

Writes korvel/single_crystal/tests/data/merge_reference.txt: the space groups
whose settings carry a second origin choice (sgtbx symbols "N:2"), and for
P 1 21/c 1 and F m -3 m, Friedel's law on and off, 300 observations of
symmetry-equivalent reflections with random sigmas, each with its
sin(theta)/lambda and the number of its cctbx group, then per group the
1/sigma^2-weighted mean, and cctbx's R-internal of the set.

  gen_merge_reference.py          write the file
  gen_merge_reference.py --check  compare with the committed file
"""
import os
import random
import sys

try:
    from cctbx import crystal, miller
    from cctbx import sgtbx
    from cctbx.array_family import flex
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "korvel", "single_crystal", "tests", "data", "merge_reference.txt")


def origin_choice_2():
    groups = []
    for n in range(1, 231):
        try:
            sgtbx.space_group_info("%d:2" % n)
            groups.append(n)
        except RuntimeError:
            pass
    return groups


def one_set(rng, symbol, cell, friedel, lines):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    g = cs.space_group()
    uniques = []
    while len(uniques) < 90:
        h = tuple(rng.randint(-6, 6) for _ in range(3))
        if h != (0, 0, 0) and not g.is_sys_absent(h):
            uniques.append(h)
    # Each unique reflection's true value, the same for all its equivalents.
    truth = {}
    obs = []
    for _ in range(300):
        u = rng.choice(uniques)
        key = tuple(miller.set(cs, flex.miller_index([u])).map_to_asu().indices()[0])
        truth.setdefault(key, rng.uniform(10.0, 100.0))
        r = g(rng.randrange(g.order_z())).r().as_double()
        h = tuple(int(round(sum(u[j] * r[3 * j + i] for j in range(3)))) for i in range(3))
        if rng.random() < 0.3:
            h = tuple(-x for x in h)
        sig = rng.uniform(0.2, 3.0)
        obs.append((h, truth[key] + rng.gauss(0.0, sig), sig))
    idx = flex.miller_index([o[0] for o in obs])
    data = flex.double([o[1] for o in obs])
    sigmas = flex.double([o[2] for o in obs])
    ms = miller.set(cs, idx, anomalous_flag=not friedel)
    arr = miller.array(ms, data=data, sigmas=sigmas)
    asu = arr.map_to_asu()
    merged = asu.merge_equivalents()
    m = merged.array()
    where = {tuple(h): i for i, h in enumerate(m.indices())}
    s = ms.d_star_sq().data()
    lines.append("set %s %d %d %d" % (symbol.replace(" ", ""), 1 if friedel else 0, len(obs), m.size()))
    lines.append("cell %s" % " ".join("%.4f" % c for c in cell))
    for i, (h, f, sig) in enumerate(obs):
        lines.append("obs %4d %4d %4d %12.4f %10.4f %10.6f %4d" % (h[0], h[1], h[2], f, sig, s[i] ** 0.5 / 2,
                                                                   where[tuple(asu.indices()[i])]))
    for i in range(m.size()):
        lines.append("group %4d %12.4f" % (i, m.data()[i]))
    lines.append("rint %.6f" % merged.r_int())


def main():
    rng = random.Random(83)
    lines = ["org2 " + " ".join(str(n) for n in origin_choice_2())]
    for symbol, cell in (("P 1 21/c 1", (7.123, 9.348, 10.477, 90, 105.2, 90)),
                         ("F m -3 m", (5.64, 5.64, 5.64, 90, 90, 90))):
        for friedel in (True, False):
            one_set(rng, symbol, cell, friedel, lines)
    return write_or_check(OUT, "\n".join(lines) + "\n", "cctbx's merge")


if __name__ == "__main__":
    sys.exit(main())
