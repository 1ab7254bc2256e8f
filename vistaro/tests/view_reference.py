#!/usr/bin/env python3
"""The viewer against independent references.

Composed mouse rotations (drags of several moves) against
scipy.spatial.transform.Rotation: each move's trackball chord gives an angle
of 112.5 degrees per unit about old x new, applied after the orientation so
far. One sphere drawn by the program's view and rasteriser at random
orientations, zooms, pans and window shapes against numpy: it covers pi r^2
pixels within 2 % and its pixels' centroid lies within half a pixel of where
its centre projects through the rotation, the box centre, zoom, pan and the
orthographic box. The moment list of a k = (1/2, 0, 0) structure and a
two-term helix against numpy's Fourier sum m = Re[S exp(-2 pi i (k.T + phase))]
for every translation that keeps the site in the box.

usage: view_reference.py PROBE   (exit 77: no numpy or scipy)
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib", "formats", "tests"))
from reference_python import reference_module  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

np = reference_module("numpy")
Rotation = reference_module("scipy.spatial.transform").Rotation

PROBE = sys.argv[1]
failures = []


def run(lines):
    out = unattended.run([PROBE], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    return out.stdout


def trackball(x, y, w, h):
    xp = -1.0 if x < 0 else 1.0 if x > w else (2 * x - w) / w
    yp = 1.0 if y < 0 else -1.0 if y > h else (h - 2 * y) / h
    r = math.hypot(xp, yp)
    return np.array([xp / r, yp / r, 0.0]) if r > 1 else np.array([xp, yp, math.sqrt(1 - r * r)])


def check(cond, what):
    if not cond:
        failures.append(what)


rng = np.random.default_rng(109)

# ---- composed mouse rotations
drags = []
for _ in range(40):
    w, h = int(rng.integers(300, 1200)), int(rng.integers(300, 900))
    pts = [(float(rng.uniform(-50, w + 50)), float(rng.uniform(-50, h + 50))) for _ in range(int(rng.integers(2, 9)))]
    drags.append((w, h, pts))
out = run(["drag %d %d " % (w, h) + " ".join("%.6f %.6f" % p for p in pts) for w, h, pts in drags]).split("\n")
for (w, h, pts), line in zip(drags, out):
    v = [float(t) for t in line.split()]
    q, m = v[:4], np.array(v[4:20]).reshape(4, 4).T  # column order
    R = Rotation.identity()
    prev = trackball(*pts[0], w, h)
    for p in pts[1:]:
        new = trackball(*p, w, h)
        c = np.linalg.norm(prev - new)
        axis = np.cross(prev, new)
        if c > 1e-8 and np.linalg.norm(axis) > 0:
            R = Rotation.from_rotvec(axis / np.linalg.norm(axis) * math.radians(112.5 * c)) * R
        prev = new
    ref = R.as_matrix()
    check(np.allclose(m[:3, :3], ref, atol=2e-6), "drag %s: matrix %s against %s" % (pts, m[:3, :3], ref))
    got = Rotation.from_quat([q[1], q[2], q[3], q[0]])
    check((got.inv() * R).magnitude() < 2e-6, "drag %s: quaternion %s" % (pts, q))

# ---- one sphere through the view
cases = []
for _ in range(30):
    w, h = int(rng.integers(300, 900)), int(rng.integers(300, 900))
    zoom = float(rng.uniform(0.6, 1.6))
    pan = (int(rng.integers(-60, 60)), int(rng.integers(-60, 60)))
    q = Rotation.random(random_state=int(rng.integers(1 << 30))).as_quat()  # x, y, z, w
    f = rng.uniform(0.3, 0.7, 3)
    radius = float(rng.uniform(1.5, 4))
    cases.append((w, h, zoom, pan, q, f, radius))
checked = 0
lines = ["sphere %d %d %.9g %d %d %.12g %.12g %.12g %.12g %.9g %.9g %.9g %.9g"
         % (w, h, zoom, pan[0], pan[1], q[3], q[0], q[1], q[2], f[0], f[1], f[2], radius)
         for w, h, zoom, pan, q, f, radius in cases]
for case, line in zip(cases, run(lines).split("\n")):
    w, h, zoom, pan, q, f, radius = case
    cx, cy, cz, size, r, n, gx, gy = (float(t) for t in line.split())
    centre = np.array([cx, cy, cz])
    # The box 0..1 of a 10 A cube: its centre and size, independently.
    check(np.allclose(centre, 5, atol=1e-5) and abs(size - 10) < 1e-5, "box %s %s" % (centre, size))
    eye = Rotation.from_quat(q).as_matrix() @ (np.asarray(f, dtype=np.float32).astype(float) * 10 - centre)
    big, small = max(w, h), min(w, h)
    vx, vy = pan[0], int((small - big) / 2) + pan[1]
    L = zoom * size
    px = vx + (eye[0] + L) / (2 * L) * big
    py = h - (vy + (eye[1] + L) / (2 * L) * big)
    r_px = r * big / (2 * L)
    area = math.pi * r_px ** 2
    inside = r_px < px < w - r_px and r_px < py < h - r_px
    if inside:
        checked += 1
        check(abs(n - area) <= 0.02 * area, "sphere %s: %d pixels against %.1f" % (case, n, area))
        check(math.hypot(gx - px, gy - py) <= 0.5, "sphere %s: centroid %.2f %.2f against %.2f %.2f"
              % (case, gx, gy, px, py))

check(checked >= 20, "only %d spheres inside their windows" % checked)

# ---- the moment list
text = run(["moments"]).split("\n")
cell = 5.0
k = [np.array([0.5, 0, 0]), np.array([0, 0, 0.25])]
atoms = {
    "Fe1": ([0.1, 0.2, 0.3], [(1, np.array([0, 0, 2.0]), 0.0)]),
    "Mn1": ([0.5, 0.5, 0.0], [(2, np.array([1.5, 0, 0]), 0.125), (2, np.array([0, 1.5j, 0]), 0.125)]),
}
current = None
rows = []  # (atom, translation, term moments, sum, mtot)
i = 0
while i < len(text):
    line = text[i]
    if line.startswith("Atom : "):
        current = line[7:17].strip()
    elif current and line.startswith(" " * 30 + "(") and line.rstrip().endswith(")"):
        T = [int(t) for t in line.strip()[1:-1].split(",")]
        terms = []
        i += 1
        while not text[i].startswith(" " * 56 + "-"):
            terms.append([float(text[i][56 + 9 * j:65 + 9 * j]) for j in range(3)])
            i += 1
        i += 1
        s = text[i]
        rows.append((current, T, terms, [float(s[56 + 9 * j:65 + 9 * j]) for j in range(4)]))
    i += 1
box = (-0.15, 1.15)
expected_sites = 0
for name, (xyz, terms) in atoms.items():
    for T in np.ndindex(4, 4, 4):
        T = np.array(T) - 1
        pos = np.array(xyz) + T
        if all(box[0] <= c <= box[1] for c in pos):
            expected_sites += 1
check(len(rows) == expected_sites, "moment list: %d sites against %d" % (len(rows), expected_sites))
for name, T, got_terms, got_sum in rows:
    xyz, terms = atoms[name]
    ms = [np.real(S * np.exp(-2j * math.pi * (k[kk - 1] @ np.array(T) + ph))) for kk, S, ph in terms]
    total = np.sum(ms, axis=0)
    check(np.allclose(np.array(got_terms), ms, atol=6e-4), "%s %s: terms %s against %s" % (name, T, got_terms, ms))
    check(np.allclose(got_sum[:3], total, atol=6e-4), "%s %s: sum %s against %s" % (name, T, got_sum, total))
    check(abs(got_sum[3] - np.linalg.norm(total * 1.0)) < 6e-4, "%s %s: Mtot %s" % (name, T, got_sum[3]))
# k = (1/2, 0, 0): neighbours along a point opposite ways.
fe = {tuple(T): s for name, T, _, s in rows if name == "Fe1"}
for (a, b, c), s in fe.items():
    if (a + 1, b, c) in fe:
        check(abs(s[2] + fe[(a + 1, b, c)][2]) < 1e-6, "Fe1 %s: no sign change along a" % ((a, b, c),))

if failures:
    print("\n".join(failures[:20]))
    print("%d failures" % len(failures))
    sys.exit(1)
print("viewer reference: %d drags, %d spheres, %d moment sites agree" % (len(drags), checked, len(rows)))
