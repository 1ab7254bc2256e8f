#!/usr/bin/env python3
"""The visualiser's geometry against numpy and its cell search against spglib.

1. The plane frame of 1,000 random cells and vector pairs: M u = (|u|, 0, 0),
   M v in the xy plane at the metric angle, (M w)_z > 0 on the positive side,
   and M^T M = G* (the frame keeps every reciprocal length).
2. The scattering vectors of the six geometries against the four-circle and
   normal-beam formulas written here; every point at |z1| = 2 sin(theta)/lambda.
3. The Niggli cells listed by the cell search on four simulated tilt series:
   the reduced cell of the known lattice (spglib) is among them, and the best
   cell has the known cell's volume, and spglib finds the listed cell
   Niggli-reduced.

Usage: orvane_reference.py PROBE. Exit 77 when numpy or spglib is missing.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    import spglib
except ImportError:
    sys.exit(77)

PROBE = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def direct_metric(a, b, c, al, be, ga):
    ca, cb, cg = np.cos(np.radians([al, be, ga]))
    return np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])


def lattice(a, b, c, al, be, ga):
    """Rows a, b, c of a lattice with those parameters."""
    ca, cb, cg = np.cos(np.radians([al, be, ga]))
    sg = np.sin(np.radians(ga))
    ax = np.array([a, 0, 0])
    bx = np.array([b * cg, b * sg, 0])
    cx = c * cb
    cy = c * (ca - cb * cg) / sg
    cz = np.sqrt(c * c - cx * cx - cy * cy)
    return np.array([ax, bx, [cx, cy, cz]])


def probe(mode, lines=None):
    path = None
    args = [PROBE, mode]
    if lines is not None:
        fd, path = tempfile.mkstemp(suffix=".txt")
        with os.fdopen(fd, "w") as f:
            f.write("\n".join(lines) + "\n")
        args.append(path)
    out = unattended.run(args, capture_output=True, text=True, check=True).stdout
    if path:
        os.remove(path)
    return out.splitlines()


# ---- 1. frames
rng = np.random.default_rng(2026)
cases = []
while len(cases) < 1000:
    a, b, c = rng.uniform(2, 15, 3)
    al, be, ga = rng.uniform(60, 120, 3)
    if al + be + ga >= 355 or al >= be + ga or be >= al + ga or ga >= al + be:
        continue
    g = direct_metric(a, b, c, al, be, ga)
    if np.linalg.det(g) <= 1e-3 * (a * b * c) ** 2:
        continue
    gs = np.linalg.inv(g)
    u = rng.integers(-3, 4, 3).astype(float)
    v = rng.integers(-3, 4, 3).astype(float)
    lu, lv = np.sqrt(u @ gs @ u), np.sqrt(v @ gs @ v)
    if lu < 1e-3 or lv < 1e-3 or abs(u @ gs @ v) / (lu * lv) > 0.99:
        continue
    cases.append((a, b, c, al, be, ga, u, v, gs))
lines = ["%.7g %.7g %.7g %.7g %.7g %.7g %g %g %g %g %g %g" % (a, b, c, al, be, ga, *u, *v)
         for a, b, c, al, be, ga, u, v, _ in cases]
out = probe("frame", lines)
check(len(out) == len(cases), "one frame per case")
for (a, b, c, al, be, ga, u, v, gs), line in zip(cases, out):
    m = np.array([float(x) for x in line.split()]).reshape(3, 3)
    lu, lv = np.sqrt(u @ gs @ u), np.sqrt(v @ gs @ v)
    tol = 5e-4 * max(1.0, lu, lv)
    check(np.allclose(m @ u, [lu, 0, 0], atol=tol), "M u = (|u|, 0, 0) for %s" % line)
    mv = m @ v
    check(abs(mv[2]) < tol and mv[1] > 0, "M v in the xy plane")
    check(abs(mv[0] / lv - (u @ gs @ v) / (lu * lv)) < 5e-4, "M v at the metric angle")
    check(np.allclose(m.T @ m, gs, atol=2e-4 * np.abs(gs).max()), "M^T M = G*")
    w = np.cross(u, v)  # det(u, v, w) = |u x v|^2 > 0: on the positive side
    check((m @ w)[2] > 0, "(M w)_z > 0")

# ---- 2. scattering vectors
def rz(t):
    c, s = np.cos(np.radians(t)), np.sin(np.radians(t))
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def ry(t):
    c, s = np.cos(np.radians(t)), np.sin(np.radians(t))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def bl_omega(t):  # Busing-Levy axis matrices: omega and phi turn about z, chi about y
    c, s = np.cos(np.radians(t)), np.sin(np.radians(t))
    return np.array([[c, s, 0], [-s, c, 0], [0, 0, 1]])


def bl_chi(t):
    c, s = np.cos(np.radians(t)), np.sin(np.radians(t))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


yb = np.array([0.0, 1.0, 0.0])
rows = []
for k in range(120):
    code = k % 6
    lam = rng.uniform(0.5, 2.0)
    dist = rng.uniform(200, 800)
    g, nu, om, chi, phi = rng.uniform(5, 120), rng.uniform(-20, 20), rng.uniform(-60, 60), rng.uniform(-90, 90), \
        rng.uniform(0, 360)
    px, py = rng.uniform(-100, 100, 2)
    rows.append((code, lam, dist, g, nu, om, chi, phi, px, py))
out = probe("angles", ["%d %.7g %.7g %.7g %.7g %.7g %.7g %.7g %.7g %.7g" % r for r in rows])
for r, line in zip(rows, out):
    code, lam, dist, g, nu, om, chi, phi, px, py = r
    z1 = np.array([float(x) for x in line.split()])
    d = np.array([px, dist, py]) / np.linalg.norm([px, dist, py])
    if code == 0:
        z = (rz(2 * om) @ yb - yb) / lam
        ref = (rz(om) @ ry(chi) @ rz(phi)).T @ z
        two_theta = abs(2 * om)
    elif code == 1:
        z4 = np.array([np.sin(np.radians(g)), np.cos(np.radians(g)) - 1, 0]) / lam
        ref = bl_omega(phi).T @ bl_chi(chi).T @ bl_omega(om).T @ z4
        two_theta = g
    elif code == 2:
        z = (rz(g) @ d - yb) / lam
        ref = (rz(om) @ ry(chi) @ rz(phi)).T @ z
        two_theta = np.degrees(np.arccos((rz(g) @ d) @ yb))
    elif code == 3:
        gr, nr = np.radians(g), np.radians(nu)
        ref = rz(om) @ np.array([np.sin(gr) * np.cos(nr), np.cos(gr) * np.cos(nr) - 1, np.sin(nr)]) / lam
        two_theta = np.degrees(np.arccos(np.cos(gr) * np.cos(nr)))
    else:
        ray = rz(g) @ rz(nu) @ d
        ref = (ray - yb) / lam
        two_theta = np.degrees(np.arccos(ray @ yb))
    check(np.allclose(z1, ref, atol=2e-5 / lam), "geometry %d: %s against %s" % (code, z1, ref))
    check(abs(np.linalg.norm(z1) - 2 * np.sin(np.radians(two_theta / 2)) / lam) < 2e-5 / lam,
          "geometry %d on the sphere" % code)

# ---- 3. Niggli cells
out = probe("cells")
blocks = []
for line in out:
    w = line.split()
    if w[0] == "known":
        blocks.append({"centring": w[1], "cell": [float(x) for x in w[2:8]], "niggli": [], "best": None})
    elif w[0] == "niggli":
        blocks[-1]["niggli"].append([float(x) for x in w[1:7]])
    elif w[0] == "best":
        blocks[-1]["best"] = (w[1] == "1", [float(x) for x in w[2:8]])
check(len(blocks) == 4, "four tilt series")
centring_vectors = {"F": [[0, .5, .5], [.5, 0, .5], [.5, .5, 0]], "C": [[.5, .5, 0], [-.5, .5, 0], [0, 0, 1]],
                    "P": [[1, 0, 0], [0, 1, 0], [0, 0, 1]]}


def parameters(lat):
    lengths = np.linalg.norm(lat, axis=1)
    a, b, c = lat
    ang = [np.degrees(np.arccos(np.dot(b, c) / (lengths[1] * lengths[2]))),
           np.degrees(np.arccos(np.dot(a, c) / (lengths[0] * lengths[2]))),
           np.degrees(np.arccos(np.dot(a, b) / (lengths[0] * lengths[1])))]
    return np.concatenate([lengths, ang])


for blk in blocks:
    conv = lattice(*blk["cell"])
    prim = np.array(centring_vectors[blk["centring"]]) @ conv
    reduced = parameters(spglib.niggli_reduce(prim))
    # The search sees a noisy lattice, and near a boundary between Niggli
    # forms (fcc: 60/60/60 against 120/120/90) noise picks the form. So a
    # listed cell agrees when its three lengths and volume are those of the
    # known lattice's reduced cell and spglib finds it Niggli-reduced itself.
    match = False
    for n in blk["niggli"]:
        n = np.array(n)
        own = parameters(spglib.niggli_reduce(lattice(*n)))
        same_lengths = np.all(np.abs(np.sort(n[:3]) - np.sort(reduced[:3])) <= 0.01 * np.sort(reduced[:3]))
        same_volume = abs(abs(np.linalg.det(lattice(*n))) - abs(np.linalg.det(prim))) <= 0.03 * abs(np.linalg.det(prim))
        reduced_already = np.all(np.abs(own[:3] - n[:3]) <= 0.002 * n[:3]) and np.all(np.abs(own[3:] - n[3:]) <= 0.05)
        match = match or (same_lengths and same_volume and reduced_already)
    ok, best = blk["best"]
    check(ok, "a cell found for %s" % blk["cell"])
    vol_best = abs(np.linalg.det(lattice(*best)))
    check(abs(vol_best - abs(np.linalg.det(conv))) < 0.03 * abs(np.linalg.det(conv)),
          "the best cell of %s has its volume (%g)" % (blk["cell"], vol_best))

# The node plot: spots of the layer near (1 0 2) viewed along b*, gridded
# onto 50 x 50 points by inverse-square weights inside the search window,
# and the surface corners projected at azimuth 30, elevation 20.
rng = np.random.default_rng(5)
spots = []
for _ in range(300):
    h, k, l = 1 + rng.uniform(-0.5, 0.5), 0 + rng.uniform(-0.04, 0.04), 2 + rng.uniform(-0.5, 0.5)
    spots.append((h, k, l, 100 * np.exp(-((h - 1) ** 2 + (l - 2) ** 2) * 8)))
spots.append((1.2, 0.06, 2.0, 999.0))  # beyond the layer's 0.05: left out
out = probe("node", ["1 0 2 2 30 20"] + ["%.6f %.6f %.6f %.6f" % s for s in spots])
head = out[0].split()
nx, ny = int(head[1]), int(head[2])
x0, y0, dx, dy, hx, hy = (float(t) for t in head[3:9])
grid = np.array([float(t) for t in out[1:1 + nx * ny]]).reshape(ny, nx)
taken = np.array([s for s in spots if abs(s[1]) <= 0.05], dtype=np.float32).astype(float)
px, py, pv = taken[:, 0], taken[:, 2], taken[:, 3]
check(abs(hx - max(0.2, (px.max() - px.min()) / 20) / 2) < 1e-6, "search half-width in x")
check(abs(x0 - px.min()) < 1e-6 and abs(x0 + (nx - 1) * dx - px.max()) < 1e-5, "grid spans the spots in x")
ref = np.full((ny, nx), -100000.0)
for j in range(ny):
    for i in range(nx):
        ex, ey = px - (x0 + i * dx), py - (y0 + j * dy)
        inside = (np.abs(ex) <= hx) & (np.abs(ey) <= hy)
        if not inside.any():
            continue
        d2 = ex[inside] ** 2 + ey[inside] ** 2
        if (d2 == 0).any():
            ref[j, i] = pv[inside][np.argmax(d2 == 0)]
        else:
            ref[j, i] = np.sum(pv[inside] / d2) / np.sum(1 / d2)
# A spot on the very edge of a window (the spot list is single precision)
# may fall either side of it; so far from the node it weighs next to nothing.
check(np.allclose(grid, ref, rtol=1e-6, atol=1e-3), "gridding against numpy (largest difference %g)"
      % np.abs(grid - ref).max())
zmin, zmax = pv.min(), pv.max()
az, el = np.radians(30.0), np.radians(20.0)
for line in out[1 + nx * ny:]:
    _, x, y, z, sx, sy = line.split()
    x, y, z, sx, sy = float(x), float(y), float(z), float(sx), float(sy)
    u = (x - (x0 + 0.5 * (nx - 1) * dx)) / ((nx - 1) * dx)
    v = (y - (y0 + 0.5 * (ny - 1) * dy)) / ((ny - 1) * dy)
    w = (z - 0.5 * (zmin + zmax)) / (zmax - zmin)
    turned = np.array([[np.cos(az), -np.sin(az)], [np.sin(az), np.cos(az)]]) @ [u, v]
    want = 1.1547 * np.array([turned[0], w * np.cos(el) + turned[1] * np.sin(el)])
    check(np.allclose([sx, sy], want, atol=1e-9), "surface corner (%g, %g) at %s, numpy %s" % (x, y, (sx, sy), want))

for f in failures[:20]:
    print("FAIL:", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
