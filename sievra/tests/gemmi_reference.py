#!/usr/bin/env python3
"""Sievra's ranking on synthetic single-crystal data: structure factors of
a random structure in P 1 21/c 1 computed with gemmi's operators of the
group (absent reflections set to noise) must rank P 1 21/c 1 first among
the monoclinic groups."""
import cmath
import math
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import gemmi
except ImportError:
    sys.exit(77)


def main():
    run = os.path.abspath(sys.argv[1])
    sg = gemmi.find_spacegroup_by_name("P 1 21/c 1")
    ops = list(sg.operations())
    gops = sg.operations()
    rng = random.Random(11)
    atoms = [(rng.random(), rng.random(), rng.random(), rng.choice([6.0, 8.0, 26.0])) for _ in range(7)]
    lines = []
    for h in range(-6, 7):
        for k in range(0, 7):
            for l in range(-6, 7):
                if (h, k, l) == (0, 0, 0):
                    continue
                if gops.is_systematically_absent([h, k, l]):
                    lines.append("%d %d %d %.4f %.4f" % (h, k, l, rng.uniform(0.0, 0.5), 1.0))
                    continue
                f = 0j
                for x, y, z, zf in atoms:
                    for op in ops:
                        p = op.apply_to_xyz([x, y, z])
                        f += zf * cmath.exp(2j * math.pi * (h * p[0] + k * p[1] + l * p[2]))
                i = abs(f) ** 2
                lines.append("%d %d %d %.4f %.4f" % (h, k, l, i, math.sqrt(i) + 1.0))
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "p21c.hkl"), "w") as out:
            out.write("\n".join(lines) + "\n")
        unattended.run([run, "p21c.hkl", "M", "p21c"], check=True, cwd=tmp)
        report = open(os.path.join(tmp, "p21c.spg")).read().splitlines()
    head = next(i for i, l in enumerate(report) if "Absences" in l)
    first = report[head + 2]
    print(first)
    if first[:10].strip() != "14":
        print("the first group is not P 1 21/c 1")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
