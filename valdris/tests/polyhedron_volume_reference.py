#!/usr/bin/env python3
"""The polyhedron volumes of Valdris's VDIST against scipy's convex hull.

SrTiO3 (a = 3.905 A) written in P 1, every atom moved from its ideal site,
by less than 0.001 A and by up to 0.03 A, is run through valdris with VDIST.
Each central atom's polyhedron is found in numpy, independently of the
program: the six nearest O around Ti, the twelve nearest O around Sr, the
two Ti and four Sr nearest to each O, over the images of the P 1 cell. The
listing must give each atom's coordination number and, to its three
decimals, the volume of scipy.spatial.ConvexHull of those vertices (the
ideal cell: Ti 4/3 (a/2)^3 = 9.925 A^3, Sr 5/6 a^3 = 49.621 A^3).

usage: polyhedron_volume_reference.py VALDRIS   (exit 77: no numpy or scipy)
"""
import itertools
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib", "formats", "tests"))
from reference_python import reference_module  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

np = reference_module("numpy")
reference_module("scipy")
from scipy.spatial import ConvexHull  # noqa: E402

VALDRIS = sys.argv[1]
A = 3.905
IDEAL = [("Sr1", "Sr2+", (0.0, 0.0, 0.0)), ("Ti1", "Ti4+", (0.5, 0.5, 0.5)), ("O1", "O2-", (0.5, 0.5, 0.0)),
         ("O2", "O2-", (0.5, 0.0, 0.5)), ("O3", "O2-", (0.0, 0.5, 0.5))]
# Nearest counter-ions of each kind: (kind of the neighbours, how many).
SHELLS = {"Sr": [("O", 12)], "Ti": [("O", 6)], "O": [("Ti", 2), ("Sr", 4)]}
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def moved(move, seed):
    rng = np.random.default_rng(seed)
    return [(label, sp, tuple(np.array(x) + rng.uniform(-move, move, 3) / A)) for label, sp, x in IDEAL]


def polyhedra(atoms):
    """Vertices (Cartesian, A) of every atom's polyhedron."""
    images = [np.array(t) for t in itertools.product((-1, 0, 1), repeat=3)]
    out = {}
    for label, _, x in atoms:
        kind = re.match(r"[A-Z][a-z]?", label).group(0)
        vertices = []
        for other, want in SHELLS[kind]:
            cands = [A * (np.array(y) + t) for lab, _, y in atoms if lab.startswith(other) for t in images]
            cands.sort(key=lambda p: np.linalg.norm(p - A * np.array(x)))
            vertices += cands[:want]
        out[label] = np.array(vertices)
    return out


def listing_polyhedra(text):
    """Coordination number and volume of each central atom of the listing."""
    out = {}
    for block in text.split(" Central Atom (Fract. & Cartesian Coord.): ")[1:]:
        label = block.split()[0]
        n = re.search(r" Coordination number:\s*(\d+)", block)
        v = re.search(r" Polyhedron volume:\s*(\S+)", block)
        out[label] = (int(n.group(1)) if n else None, float(v.group(1)) if v else None)
    return out


with tempfile.TemporaryDirectory() as tmp:
    for move, seed in ((0.0, 0), (0.0009, 1), (0.0009, 2), (0.03, 3)):
        atoms = moved(move, seed)
        lines = ["TITLE SrTiO3 in P 1, atoms moved by up to %g A" % move, "CELL %g %g %g 90 90 90" % (A, A, A),
                 "SPGR P 1"]
        lines += ["ATOM %s %s %.6f %.6f %.6f 0.5 1.0" % (label, sp, *x) for label, sp, x in atoms]
        lines += ["VDIST"]
        code = "srtio3_%d" % seed
        with open(os.path.join(tmp, code + ".lcf"), "w") as f:
            f.write("\n".join(lines) + "\n")
        r = unattended.run([VALDRIS, code, "--no-wait"], cwd=tmp, capture_output=True, text=True)
        check(r.returncode == 0, "%s: exit %d\n%s" % (code, r.returncode, r.stdout[-2000:]))
        found = listing_polyhedra(open(os.path.join(tmp, code + ".bvs")).read())
        # The positions as the input file gives them (6 decimals).
        for label, vertices in polyhedra([(lab, sp, tuple(float("%.6f" % c) for c in x))
                                          for lab, sp, x in atoms]).items():
            ref = ConvexHull(vertices).volume
            n, v = found.get(label, (None, None))
            print("%s %-3s n %s volume %s scipy %.4f" % (code, label, n, v, ref))
            check(n == len(vertices), "%s %s: coordination %s, numpy %d" % (code, label, n, len(vertices)))
            check(v is not None and abs(v - ref) <= 1.5e-3, "%s %s: volume %s, scipy %.4f" % (code, label, v, ref))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
