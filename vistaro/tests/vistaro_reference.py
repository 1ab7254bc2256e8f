#!/usr/bin/env python3
"""The scene model against independent references.

Quaternions (product, axis-angle, column-order matrix) against
scipy.spatial.transform.Rotation on 1,000 random rotations. Orbits of a
point on every Wyckoff position of P 21/c, F d -3 m (origin 2) and P 63/m m c
against the operators of gemmi. Bonds of BOND and CONN rules in rutile,
corundum, a triclinic cell and a 2.5 A cell with dmax 4 A against an
exhaustive search over gemmi's symmetry images in gemmi's cell metric (the
neighbour search of the installed gemmi reports one image per site, which a
2.5 A cell with a 4 A reach defeats); the set of bonds, each with its start
in the home cell, and with a bond of an atom to itself counted in both
directions, must agree within 1e-4 A. Hulls of random point sets against
scipy.spatial.ConvexHull (triangles, area and volume to 1e-5). The flattened
atom list of a P 21/c scene in an oblique cell: every orbit point and
translation inside the box at its Cartesian place (numpy), radius 0.3, a
hidden atom left out.

usage: vistaro_reference.py PROBE   (exit 77: no numpy, scipy or gemmi)
"""
import itertools
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib", "formats", "tests"))
from reference_python import reference_module  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

np = reference_module("numpy")
scipy = reference_module("scipy")
gemmi = reference_module("gemmi")
from scipy.spatial.transform import Rotation  # noqa: E402

PROBE = sys.argv[1]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def run(lines):
    out = unattended.run([PROBE], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    return out.stdout.splitlines()


# ---------------------------------------------------------------- quaternions

def quaternions():
    rng = np.random.default_rng(80)
    ps = Rotation.random(1000, random_state=rng)
    qs = Rotation.random(1000, random_state=rng)
    angles = rng.uniform(-360, 360, 1000)
    axes = rng.normal(size=(1000, 3))
    lines = []
    for p, q, a, ax in zip(ps, qs, angles, axes):
        pw = np.roll(p.as_quat(), 1)  # scipy keeps (x, y, z, w)
        qw = np.roll(q.as_quat(), 1)
        lines.append("quat " + " ".join(f"{v:.17g}" for v in [*pw, *qw, a, *ax]))
    lines.append("quat 1 0 0 0 1 0 0 0 45 0 0 0")
    out = run(lines)
    for k, (p, q, a, ax) in enumerate(zip(ps, qs, angles, axes)):
        v = np.array(out[k].split(), dtype=float)
        prod = Rotation.from_quat(np.roll(v[0:4], -1))
        check(np.allclose(prod.as_matrix(), (p * q).as_matrix(), atol=1e-10), f"product {k}")
        f = Rotation.from_quat(np.roll(v[4:8], -1))
        ref = Rotation.from_rotvec(math.radians(a) * ax / np.linalg.norm(ax))
        check(np.allclose(f.as_matrix(), ref.as_matrix(), atol=1e-10), f"from axis {k}")
        back = Rotation.from_rotvec(math.radians(v[8]) * v[9:12] / np.linalg.norm(v[9:12]))
        check(np.allclose(back.as_matrix(), p.as_matrix(), atol=1e-8), f"to axis {k}")
        m = v[12:28].reshape(4, 4).T  # column order
        check(np.allclose(m[:3, :3], p.as_matrix(), atol=1e-10) and np.allclose(m[3], [0, 0, 0, 1]), f"matrix {k}")
    v = np.array(out[-1].split(), dtype=float)
    check(np.allclose(v[4:8], [1, 0, 0, 0]), "zero axis gives the identity")


# ---------------------------------------------------------------- orbits

WYCKOFF = {
    ("14", "P 1 21/c 1"): [(0, 0, 0), (0.5, 0, 0), (0, 0, 0.5), (0.5, 0, 0.5), (0.1, 0.2, 0.3)],
    ("227:2", "F d -3 m:2"): [(0.125, 0.125, 0.125), (0.375, 0.375, 0.375), (0, 0, 0), (0.5, 0.5, 0.5),
                             (0.3, 0.3, 0.3), (0.3, 0.125, 0.125), (0.2, 0.2, 0.4), (0, 0.3, -0.3),
                             (0.1, 0.2, 0.35)],
    ("194", "P 63/m m c"): [(0, 0, 0), (0, 0, 0.25), (1 / 3, 2 / 3, 0.25), (1 / 3, 2 / 3, 0.75), (0, 0, 0.1),
                           (1 / 3, 2 / 3, 0.1), (0.5, 0, 0), (0.2, 0.4, 0.25), (0.3, 0, 0), (0.2, 0.4, 0.25),
                           (0.2, 0.1, 0.25), (0.2, 0.4, 0.1), (0.1, 0.2, 0.35)],
}


def gemmi_orbit(sg, xyz):
    pts = []
    for op in sg.operations():
        p = np.mod(np.array(op.apply_to_xyz(list(xyz))), 1.0)
        if not any(np.max(np.abs((p - q + 0.5) % 1.0 - 0.5)) < 1e-4 for q in pts):
            pts.append(p)
    return pts


def snapped(p):
    # The viewer nudges a zero coordinate to 1e-4; compare modulo that.
    return np.where(np.abs(p - np.round(p)) <= 1.5e-4, np.round(p), p)


def orbits():
    for (symbol, hm), points in WYCKOFF.items():
        sg = gemmi.SpaceGroup(hm)
        lines = [f"group {symbol}"] + [f"atom A{k} X {x:.9f} {y:.9f} {z:.9f}" for k, (x, y, z) in enumerate(points)]
        out = [l.split() for l in run(lines + ["orbits"]) if l.startswith("orbit")]
        for k, xyz in enumerate(points):
            mine = [snapped(np.array(o[2:5], dtype=float)) for o in out if o[1] == f"A{k}"]
            ref = gemmi_orbit(sg, xyz)
            ok = len(mine) == len(ref) and all(
                any(np.max(np.abs((p - q + 0.5) % 1.0 - 0.5)) < 2e-5 for q in ref) for p in mine)
            check(ok, f"orbit of {xyz} in {hm}: {len(mine)} points, gemmi {len(ref)}")


# ---------------------------------------------------------------- bonds

STRUCTURES = [
    ("rutile", "136", "P 42/m n m", (4.594, 4.594, 2.959, 90, 90, 90),
     [("Ti1", "Ti", (0, 0, 0)), ("O1", "O", (0.3053, 0.3053, 0))],
     [("conn", "Ti", "O", 0.0, 2.2), ("bond", "O1", "O1", 2.0, 3.0)]),
    ("corundum", "R -3 c", "R -3 c:H", (4.759, 4.759, 12.991, 90, 90, 120),
     [("Al1", "Al", (0, 0, 0.3523)), ("O1", "O", (0.3064, 0, 0.25))],
     [("conn", "Al", "O", 1.7, 2.1), ("bond", "O1", "O1", 2.4, 2.9), ("bond", "Al1", "Al1", 2.5, 3.3)]),
    ("triclinic", "P -1", "P -1", (5.1, 6.2, 7.3, 75, 80, 100),
     [("X1", "C", (0.1, 0.2, 0.3)), ("X2", "N", (0.4, 0.7, 0.9)), ("X3", "N", (0.8, 0.15, 0.55))],
     [("conn", "C", "N", 1.0, 4.5), ("bond", "X1", "X1", 0.0, 5.0), ("conn", "N", "N", 2.0, 6.5)]),
    ("small cell", "P 1", "P 1", (2.5, 2.5, 2.5, 90, 90, 90),
     [("A", "Cu", (0, 0, 0)), ("B", "Zn", (0.9, 0.1, 0.2))],
     [("bond", "A", "B", 2.0, 4.0), ("bond", "A", "A", 0.0, 4.0)]),
]


def reference_bonds(cell, sg, atoms, rule):
    kind, f, t, dmin, dmax = rule
    field = 1 if kind == "conn" else 0
    firsts = [a for a in atoms if a[field] == f]
    seconds = [a for a in atoms if a[field] == t]
    frac_to_cart = np.array(cell.orthogonalization_matrix.tolist())
    rc = cell.reciprocal()
    reach = [int(math.ceil(dmax * r)) + 2 for r in (rc.a, rc.b, rc.c)]
    ts = np.array(list(itertools.product(*[range(-n, n + 1) for n in reach])), dtype=float)
    bonds = []
    for a in firsts:
        for b in seconds:
            for p in gemmi_orbit(sg, a[2]):
                for q in gemmi_orbit(sg, b[2]):
                    ends = q + ts
                    d = np.linalg.norm((p - ends) @ frac_to_cart.T, axis=1)
                    for e in ends[(d >= dmin) & (d <= dmax) & (d > 0.01)]:
                        bonds.append((p, e))
    return bonds


def closure(bonds):
    # Each bond and its reverse, the start brought into the home cell.
    out = []
    for p, e in bonds:
        out.append(np.concatenate([p, e]))
        shift = np.floor(e + 1e-6)
        out.append(np.concatenate([e - shift, p - shift]))
    return np.array(out)


def same_sets(a, b, frac_to_cart):
    if len(a) == 0 or len(b) == 0:
        return len(a) == len(b)

    def cart(x):
        return np.concatenate([x[:, :3] @ frac_to_cart.T, x[:, 3:] @ frac_to_cart.T], axis=1)

    ca, cb = cart(a), cart(b)
    for x, y in ((ca, cb), (cb, ca)):
        for row in x:
            if np.min(np.max(np.abs(y - row), axis=1)) > 1e-4:
                return False
    return True


def bonds():
    for name, symbol, hm, cellp, atoms, rules in STRUCTURES:
        cell = gemmi.UnitCell(*cellp)
        sg = gemmi.SpaceGroup(hm)
        lines = ["cell " + " ".join(map(str, cellp)), f"group {symbol}"]
        lines += [f"atom {l} {s} {x} {y} {z}" for l, s, (x, y, z) in atoms]
        lines += [f"{k} {f} {t} {dmin} {dmax}" for k, f, t, dmin, dmax in rules] + ["bonds"]
        out = [l.split() for l in run(lines)]
        check(not any(o[0] == "rule" for o in out), f"{name}: a rule was not added")
        f2c = np.array(cell.orthogonalization_matrix.tolist())
        for r, rule in enumerate(rules, start=1):
            mine = [snapped(np.array(o[2:8], dtype=float)) for o in out if o[0] == "bond" and o[1] == str(r)]
            mine = [m for m in mine if np.any(m != 0)]
            ref = reference_bonds(cell, sg, atoms, rule)
            check(len(ref) > 0, f"{name} rule {r}: the reference finds bonds")
            ok = same_sets(closure([(m[:3], m[3:]) for m in mine]), closure(ref), f2c)
            check(ok, f"{name} rule {r} {rule}: {len(mine)} bonds, reference {len(ref)}")
        if name == "rutile":
            ti = [o for o in out if o[0] == "bond" and o[1] == "1"]
            starts = {tuple(np.round(snapped(np.array(o[2:5], dtype=float)), 4)) for o in ti}
            check(len(ti) == 12 and len(starts) == 2, f"rutile: six O around each of two Ti ({len(ti)})")


# ---------------------------------------------------------------- hulls

def hulls():
    from scipy.spatial import ConvexHull
    rng = np.random.default_rng(108)
    sets = [rng.normal(size=(n, 3)) * 2 for n in (4, 6, 12, 30, 100)]
    sets.append(rng.uniform(-1, 1, size=(40, 3)))
    octa = np.array([[1, 0, 0], [-1, 0, 0], [0, 1, 0], [0, -1, 0], [0, 0, 1], [0, 0, -1]], dtype=float) * 1.96
    sets.append(octa + [0.1, -0.2, 0.3])
    lines = ["hull " + " ".join(f"{v:.7g}" for v in pts.ravel()) for pts in sets]
    for pts, line in zip(sets, run(lines)):
        f = line.split()
        ref = ConvexHull(pts.astype(np.float32).astype(float))
        check(f[0] == "hull" and f[1] != "error", f"hull of {len(pts)} points drawn")
        if f[1] == "error":
            continue
        check(int(f[1]) == len(ref.simplices), f"hull of {len(pts)}: {f[1]} triangles, scipy {len(ref.simplices)}")
        check(abs(float(f[2]) - ref.area) <= 1e-5 * max(1, ref.area), f"area {f[2]} scipy {ref.area}")
        check(abs(float(f[3]) - ref.volume) <= 1e-5 * max(1, ref.volume), f"volume {f[3]} scipy {ref.volume}")


# ---------------------------------------------------------------- flattened atom lists

def spheres():
    cellp = (5.1, 6.2, 7.3, 75, 80, 100)
    cell = gemmi.UnitCell(*cellp)
    sg = gemmi.SpaceGroup("P 1 21/c 1")
    atoms = [("A", "Fe", (0.1, 0.2, 0.3)), ("B", "O", (0.5, 0.5, 0.5)), ("C", "Cu", (0.7, 0.05, 0.9))]
    # No edge on a point of the orbits (zero coordinates are raised by 1e-4).
    box = (-0.2, 1.7, -0.05, 1.05, -0.5, 1.35)
    lines = ["cell " + " ".join(map(str, cellp)), "group 14"]
    lines += [f"atom {l} {s} {x} {y} {z}" for l, s, (x, y, z) in atoms]
    lines += ["box " + " ".join(map(str, box)), "hide 3", "spheres"]
    mine = np.array([l.split()[1:] for l in run(lines) if l.startswith("sphere")], dtype=float)
    f2c = np.array(cell.orthogonalization_matrix.tolist())
    ref = []
    for _, _, xyz in atoms[:2]:  # the third is hidden
        for p in gemmi_orbit(sg, xyz):
            for t in itertools.product(range(-3, 4), repeat=3):
                q = p + t
                if all(box[2 * k] - 1e-6 <= q[k] <= box[2 * k + 1] + 1e-6 for k in range(3)):
                    ref.append([*(f2c @ q), 0.3])  # the probe adds atoms of radius 1
    ref = np.array(ref)
    # 2e-3 A: a raised zero coordinate moves a centre by 1e-4 of a cell edge.
    ok = len(mine) == len(ref) and all(np.min(np.max(np.abs(ref - m), axis=1)) < 2e-3 for m in mine)
    check(ok, f"flattened spheres: {len(mine)}, numpy {len(ref)}")


quaternions()
orbits()
hulls()
spheres()
bonds()
for f in failures:
    print("FAIL:", f)
print("vistaro reference:", "failed" if failures else "passed")
sys.exit(1 if failures else 0)
