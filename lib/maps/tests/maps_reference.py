#!/usr/bin/env python3
"""Checks the map routines against fields, interpolations, fits and
statistics computed in numpy and scipy:
    maps_reference.py <maps_probe>
- the mesh of a sphere, two overlapping Gaussians and a periodic cosine field
  in both forms: every point the midpoint of an edge the level crosses, every
  cube with mixed corner flags giving the points of all its crossed edges and
  no other cube any, the sphere's points within half a grid step of it;
- bilinear and trilinear values, sections and extended maps against
  scipy.interpolate.RegularGridInterpolator on the periodically padded grid;
- Refine_Peak_Position against numpy.linalg.lstsq of the 10-term quadratic on
  the 19 logarithms, and off-grid anisotropic Gaussian centres recovered;
- SEARCH_PEAKS on maps of Gaussians at sites of P 1, P 21/c and F m -3 m;
- Map_Statistics against numpy's population mean and standard deviation.
Exits 77 (skipped) when numpy or scipy is missing.
"""
import itertools
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

try:
    import numpy as np
    from scipy.interpolate import RegularGridInterpolator
except ImportError:
    sys.exit(77)

PROBE = None
FOLDER = None
FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print("FAIL:", what)


def run(*args):
    out = unattended.run([PROBE] + [str(a) for a in args], check=True, capture_output=True, text=True).stdout
    return [list(map(float, line.split())) for line in out.splitlines() if line.strip()]


def write_map(rho, name="map.bin"):
    """rho indexed [i, j, k] (0-based); written x fastest."""
    path = os.path.join(FOLDER, name)
    np.asarray(rho).transpose(2, 1, 0).astype(rho.dtype).tofile(path)
    return path


def grid_points(n):
    """Fractional coordinates of the grid, indexed [i, j, k, axis]."""
    axes = [np.arange(m) / m for m in n]
    return np.stack(np.meshgrid(*axes, indexing="ij"), axis=-1)


def metric(a, b, c, alpha, beta, gamma):
    ca, cb, cg = (np.cos(np.radians(v)) for v in (alpha, beta, gamma))
    return np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])


# ---- Mesh --------------------------------------------------------------------

CORNERS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
EDGES = [(1, 2), (2, 3), (3, 4), (4, 1), (5, 6), (6, 7), (7, 8), (8, 5), (1, 5), (2, 6), (4, 8), (3, 7)]


def mesh_check(name, rho, level, mode, sphere=None):
    n = rho.shape
    counts, *points = run("mesh", write_map(rho), n[0], n[1], n[2], mode, level)
    pts = np.array(points).reshape(-1, 4)
    check(int(counts[0]) == len(pts), "%s %s: counter %d for %d points" % (name, mode, counts[0], len(pts)))
    check(len(pts) > 0, "%s %s: no points" % (name, mode))
    flags = rho >= np.float32(level)
    # Each point as twice its grid coordinates (from the 1-based grid index
    # of the cube, so x = (i - 1)/n): one odd component, the edge's axis.
    doubled = pts[:, :3] * np.array(n) * 2
    keys = np.rint(doubled).astype(int)
    check(np.abs(doubled - keys).max() < 1e-3, "%s %s: points off the edge midpoints" % (name, mode))
    odd = keys % 2
    check(bool(np.all(odd.sum(axis=1) == 1)), "%s %s: a point not at an edge midpoint" % (name, mode))
    for key in keys:
        axis = int(np.argmax(key % 2))
        lo = key // 2
        hi = lo.copy()
        hi[axis] += 1
        a = flags[tuple(lo % n)]
        b = flags[tuple(hi % n)]
        if a == b:
            check(False, "%s %s: point %s on an edge the level does not cross" % (name, mode, key / 2))
            break
    # Every mixed cube, in the routine's order (x, then y, then z innermost;
    # cube indices -1 .. n + 1 from 1), gives exactly the midpoints of its
    # crossed edges; the point list is those blocks one after the other.
    ranges = [range(-2, m + 1) for m in n]   # lowest corner 0-based: index - 1
    blocks = []
    for ci, cj, cl in itertools.product(*ranges):
        f = [flags[(ci + dx) % n[0], (cj + dy) % n[1], (cl + dz) % n[2]] for dx, dy, dz in CORNERS]
        if all(f) or not any(f):
            continue
        s = set()
        for p, q in EDGES:
            if f[p - 1] != f[q - 1]:
                a, b = np.array(CORNERS[p - 1]), np.array(CORNERS[q - 1])
                s.add(tuple(2 * np.array((ci, cj, cl)) + a + b))
        blocks.append(s)
    key_list = [tuple(k) for k in keys]
    reachable = {0}
    for s in blocks:
        after = set()
        for start in reachable:
            seen = set()
            e = start
            while e < len(key_list) and key_list[e] in s:
                seen.add(key_list[e])
                e += 1
                if seen == s:
                    after.add(e)
        reachable = after
        if not reachable:
            break
    check(len(key_list) in reachable, "%s %s: points are not the crossed edges of the mixed cubes in order" % (name, mode))
    if sphere is not None:
        centre, radius, a = sphere
        d = pts[:, :3] - centre
        d -= np.round(d)
        r = np.linalg.norm(d * a, axis=1)
        step = a / n[0]
        check(np.abs(r - radius).max() <= 0.5 * step + 1e-5, "%s %s: a point beyond half a step from the sphere (%g)"
              % (name, mode, np.abs(r - radius).max()))
    if mode.startswith("TR"):
        check(bool(np.all(pts[:, 3] == 1)), "%s: triangle form with a type other than 1" % name)
    print("mesh %s %s: %d points, %d mixed cubes" % (name, mode, len(pts), len(blocks)))


def mesh_cases():
    a = 10.0
    n = (20, 20, 20)
    g = grid_points(n)
    centre = np.array([0.5, 0.45, 0.55])
    d = g - centre
    d -= np.round(d)
    sphere = (np.linalg.norm(d * a, axis=-1)).astype(np.float32)
    n2 = (18, 20, 22)
    g2 = grid_points(n2)
    gauss = np.zeros(n2)
    for c, w in (((0.4, 0.5, 0.5), 0.12), ((0.58, 0.52, 0.47), 0.1)):
        d = g2 - np.array(c)
        d -= np.round(d)
        gauss += np.exp(-0.5 * (d ** 2).sum(axis=-1) / w ** 2)
    gauss = gauss.astype(np.float32)
    n3 = (16, 12, 20)
    g3 = grid_points(n3)
    cosine = (np.cos(2 * np.pi * g3[..., 0]) + np.cos(2 * np.pi * g3[..., 1]) +
              0.7 * np.cos(2 * np.pi * g3[..., 2])).astype(np.float32)
    for mode in ("TR", "PO"):
        mesh_check("sphere", sphere, 3.0, mode, sphere=(centre, 3.0, a))
        mesh_check("gaussians", gauss, 0.5, mode)
        mesh_check("cosine", cosine, 0.3, mode)


# ---- Interpolation -------------------------------------------------------------

def periodic_interpolator(rho):
    """RegularGridInterpolator on the grid padded with its first planes."""
    padded = np.pad(rho.astype(np.float64), [(0, 1)] * rho.ndim, mode="wrap")
    axes = [np.arange(m + 1) / m for m in rho.shape]
    return RegularGridInterpolator(axes, padded)


def interpolation_cases(rng):
    # Direct bilinear and trilinear values, fractions also outside 0..1.
    rows = []
    want = []
    for _ in range(50):
        t, u = rng.uniform(-0.5, 1.5, 2).astype(np.float32)
        f = rng.uniform(-2, 2, 4).astype(np.float32)
        rows.append([t, u] + list(f))
        r = RegularGridInterpolator(([0, 1], [0, 1]), f.reshape(2, 2).astype(np.float64), bounds_error=False,
                                    fill_value=None)
        want.append(r([[t, u]])[0])
    path = os.path.join(FOLDER, "bilinear.txt")
    np.savetxt(path, np.array(rows, dtype=np.float64), fmt="%.9g")
    got = np.array(run("bilinear", path)).ravel()
    check(np.abs(got - want).max() < 1e-6, "bilinear differs from RegularGridInterpolator by %g"
          % np.abs(got - want).max())
    rows, want = [], []
    for _ in range(50):
        p = rng.uniform(0, 1, 3).astype(np.float32)
        f = rng.uniform(-1, 1, 8).astype(np.float32)
        rows.append(list(p) + list(f))
        r = RegularGridInterpolator(([0, 1], [0, 1], [0, 1]), f.reshape(2, 2, 2).astype(np.float64))
        want.append(r([p])[0])
    path = os.path.join(FOLDER, "trilinear.txt")
    np.savetxt(path, np.array(rows, dtype=np.float64), fmt="%.9g")
    got = np.array(run("trilinear", path)).ravel()
    check(np.abs(got - want).max() < 1e-6, "trilinear differs from RegularGridInterpolator by %g"
          % np.abs(got - want).max())

    n = (12, 10, 8)
    g = grid_points(n)
    rho = (np.sin(2 * np.pi * g[..., 0]) * np.cos(2 * np.pi * g[..., 1]) + 0.5 * np.cos(2 * np.pi * (g[..., 2] + g[..., 0]))
           + 0.2 * rng.standard_normal(n)).astype(np.float32)
    path = write_map(rho)
    interp = periodic_interpolator(rho)
    f32 = np.float32
    # Extended maps: the closed cell, half a cell, a box folded from -0.5 to
    # 1.5, an arbitrary box and one beyond the next cell.
    for box in ([(0, 1), (0, 1), (0, 1)], [(0, 0.5), (0, 1), (0, 1)], [(-0.5, 1.5), (0, 1), (0, 1)],
                [(0.13, 0.77), (0.9, 0.2), (-0.31, 0.4)], [(2.2, 3.1), (-3.0, -2.5), (0.0, 1.0)]):
        got = np.array(run("extended", path, *n, *[v for lim in box for v in lim])).ravel()
        got = got.reshape(n[2] + 1, n[1] + 1, n[0] + 1).transpose(2, 1, 0)
        coords = []
        for a, (lo, hi) in enumerate(box):
            step = f32(abs(f32(hi) - f32(lo))) / f32(n[a])
            x = (f32(lo) + np.arange(n[a] + 1, dtype=np.float32) * step).astype(np.float64)
            x -= np.floor(x)
            # A point within 1e-5 of a grid step above a node is read at the node.
            t = x * n[a]
            k = np.clip(np.ceil(t), 1, n[a])
            x = np.where(np.abs(t - (k - 1)) <= 1e-5, (k - 1) / n[a], x)
            coords.append(x)
        mesh = np.stack(np.meshgrid(*coords, indexing="ij"), axis=-1)
        want = interp(mesh.reshape(-1, 3)).reshape(got.shape)
        check(np.abs(got - want).max() < 1e-6, "extended map %s differs by %g" % (box, np.abs(got - want).max()))
    # Sections of each code against the 2-D interpolator of their plane.
    for code, plane, window, points in ((1, 3, ((0.1, 0.9), (0.0, 1.0)), (17, 9)), (2, 5, ((-0.3, 0.6), (0.25, 1.2)), (8, 13)),
                                        (3, 11, ((0.5, 0.5), (0.0, 0.7)), (1, 6))):
        got = np.array(run("section", path, *n, code, plane, window[0][0], window[0][1], window[1][0], window[1][1],
                           *points)).ravel().reshape(points[1], points[0]).T
        if code == 1:
            sheet = rho[:, :, (plane % (n[2] + 1) or 1) - 1]
        elif code == 2:
            sheet = rho[(plane % (n[0] + 1) or 1) - 1, :, :]
        else:
            sheet = rho[:, (plane % (n[1] + 1) or 1) - 1, :].T   # u = z, v = x
        r2 = periodic_interpolator(sheet)

        def along(lo, hi, count):
            i = np.arange(count, dtype=np.float32)
            x = f32(lo) + (f32(hi) - f32(lo)) * i / f32(max(count - 1, 1)) if count > 1 else np.array([f32(lo)])
            x = x.astype(np.float64)
            return x - np.floor(x)
        u = along(*window[0], points[0])
        v = along(*window[1], points[1])
        mesh = np.stack(np.meshgrid(u, v, indexing="ij"), axis=-1)
        want = r2(mesh.reshape(-1, 2)).reshape(got.shape)
        check(np.abs(got - want).max() < 1e-6, "section code %d differs by %g" % (code, np.abs(got - want).max()))
    print("interpolation: bilinear, trilinear, 5 extended boxes, 3 sections")


# ---- Refinement of a maximum ------------------------------------------------------

STENCIL = [(0, 0, 0)] + [tuple(s * e) for e in np.eye(3, dtype=int) for s in (1, -1)] + \
          [tuple(v) for a, b in ((0, 1), (0, 2), (1, 2)) for s in (1, -1) for t in (1, -1)
           for v in [np.where(np.arange(3) == a, s, 0) + np.where(np.arange(3) == b, t, 0)]]


def lstsq_shift(imap, ijk):
    n = imap.shape
    L, rows = [], []
    for d in STENCIL:
        idx = tuple((ijk[a] + d[a]) % n[a] for a in range(3))
        L.append(np.log(max(imap[idx], 1)))
        x, y, z = d
        rows.append([1, x, y, z, x * x, y * y, z * z, x * y, x * z, y * z])
    c, *_ = np.linalg.lstsq(np.array(rows, float), np.array(L), rcond=None)
    H = np.array([[2 * c[4], c[7], c[8]], [c[7], 2 * c[5], c[9]], [c[8], c[9], 2 * c[6]]])
    s = np.linalg.solve(H, -c[1:4])
    return s if np.all(np.abs(s) <= 1) else np.zeros(3)


def refine_cases(rng):
    n = (24, 20, 28)
    g = np.stack(np.meshgrid(*[np.arange(m) for m in n], indexing="ij"), axis=-1).astype(float)
    worst_fit = worst_centre = 0.0
    for trial in range(12):
        ijk = np.array([rng.integers(0, m) for m in n])
        offset = rng.uniform(-0.45, 0.45, 3)
        centre = ijk + offset
        # An anisotropic Gaussian with correlated axes (grid-step units).
        q = np.linalg.qr(rng.standard_normal((3, 3)))[0]
        widths = rng.uniform(1.3, 2.5, 3)
        inv = q @ np.diag(1 / widths ** 2) @ q.T
        d = g - centre
        d -= np.round(d / np.array(n)) * np.array(n)
        field = 1000 * np.exp(-0.5 * np.einsum("...i,ij,...j->...", d, inv, d))
        if trial % 3 == 2:
            field += rng.uniform(0, 30, n)     # a fit that is no longer exact
        imap = np.rint(field).astype(np.int32)
        path = os.path.join(FOLDER, "imap.bin")
        imap.transpose(2, 1, 0).tofile(path)
        got = np.array(run("refine", path, *n, *(ijk + 1))[0])
        s = lstsq_shift(imap, ijk)
        want = (ijk + s) / np.array(n)
        want -= np.floor(want)
        want[(want < 0.001) | (want > 0.999)] = 0.0
        diff = np.abs(got - want)
        diff = np.minimum(diff, 1 - diff)
        worst_fit = max(worst_fit, diff.max())
        if trial % 3 != 2:
            e = got * np.array(n) - centre
            e -= np.round(e / np.array(n)) * np.array(n)
            worst_centre = max(worst_centre, np.abs(e).max())
    check(worst_fit < 2e-6, "Refine_Peak_Position differs from lstsq by %g" % worst_fit)
    check(worst_centre < 0.02, "Gaussian centre missed by %g grid steps" % worst_centre)
    print("refine: lstsq within %.2g, centres within %.3g grid steps" % (worst_fit, worst_centre))


# ---- Peak search --------------------------------------------------------------------

def fm3m_operators():
    ops = []
    for perm in itertools.permutations(range(3)):
        for signs in itertools.product((1, -1), repeat=3):
            r = np.zeros((3, 3))
            for i in range(3):
                r[i, perm[i]] = signs[i]
            for t in ((0, 0, 0), (0, 0.5, 0.5), (0.5, 0, 0.5), (0.5, 0.5, 0)):
                ops.append((r, np.array(t)))
    return ops


GROUPS = {
    "P 1": [(np.eye(3), np.zeros(3))],
    "P 21/c": [(np.eye(3), np.zeros(3)), (np.diag([-1, 1, -1]), np.array([0, 0.5, 0.5])),
               (-np.eye(3), np.zeros(3)), (np.diag([1, -1, 1]), np.array([0, 0.5, 0.5]))],
    "F m -3 m": fm3m_operators(),
}


def orbit(site, ops):
    pts = []
    for r, t in ops:
        p = (r @ site + t) % 1.0
        if not any(np.abs((p - q + 0.5) % 1.0 - 0.5).max() < 1e-6 for q in pts):
            pts.append(p)
    return pts


def peak_map(n, G, sites, ops, sigma):
    g = grid_points(n)
    rho = np.zeros(n)
    for site, height in sites:
        for p in orbit(np.array(site, float), ops):
            d = g - p
            d -= np.round(d)
            r2 = np.einsum("...i,ij,...j->...", d, G, d)
            rho += height * np.exp(-0.5 * r2 / sigma ** 2)
    return rho.astype(np.float32)


def site_distance(p, site, ops, G):
    best = 1e9
    for q in orbit(np.array(site, float), ops):
        d = p - q
        d -= np.round(d)
        best = min(best, float(np.sqrt(d @ G @ d)))
    return best


def peak_cases():
    cases = [
        ("P 1", (6.0, 7.0, 8.0, 80.0, 95.0, 100.0), (36, 42, 48), 0.5,
         [((0.2, 0.3, 0.4), 10.0), ((0.0, 0.6, 0.5), 7.0), ((0.7, 0.998, 0.1), 5.0), ((0.55, 0.5, 0.93), 3.5)]),
        ("P 21/c", (7.0, 6.0, 8.0, 90.0, 104.0, 90.0), (42, 36, 48), 0.45,
         [((0.0, 0.0, 0.0), 10.0), ((0.5, 0.0, 0.5), 8.0), ((0.23, 0.13, 0.31), 6.0), ((0.37, 0.002, 0.8), 4.0)]),
        ("F m -3 m", (8.0, 8.0, 8.0, 90.0, 90.0, 90.0), (48, 48, 48), 0.4,
         [((0.0, 0.0, 0.0), 10.0), ((0.5, 0.5, 0.5), 8.0), ((0.25, 0.25, 0.25), 6.0), ((0.22, 0.0, 0.0), 4.0),
          ((0.38, 0.38, 0.38), 3.0)]),
    ]
    for symbol, cell, n, sigma, sites in cases:
        G = metric(*cell)
        ops = GROUPS[symbol]
        rho = peak_map(n, G, sites, ops, sigma)
        got = run("peaks", write_map(rho), *n, symbol, *cell, len(sites), 0)
        check(len(got) == len(sites), "%s: %d peaks for %d sites" % (symbol, len(got), len(sites)))
        worst = 0.0
        for (site, height), peak in zip(sites, got):
            dist = site_distance(np.array(peak[:3]), site, ops, G)
            worst = max(worst, dist)
            check(dist <= 0.01, "%s: site %s listed at %s (%.3g A), or out of height order"
                  % (symbol, site, peak[:3], dist))
            check(all(0.0 <= v < 1.0 for v in peak[:3]), "%s: peak %s outside the cell" % (symbol, peak[:3]))
        print("peaks %s: %d sites found once each, in height order, within %.3g A" % (symbol, len(sites), worst))
    # A deep hole beside a peak: found first with absolute values, negative.
    G = metric(6.0, 6.0, 6.0, 90.0, 90.0, 90.0)
    n = (30, 30, 30)
    rho = peak_map(n, G, [((0.3, 0.3, 0.3), 5.0)], GROUPS["P 1"], 0.5) - peak_map(n, G, [((0.7, 0.6, 0.2), 9.0)], GROUPS["P 1"], 0.5)
    got = run("peaks", write_map(rho), *n, "P 1", 6, 6, 6, 90, 90, 90, 2, 1)
    check(len(got) == 2 and got[0][3] < 0 and got[1][3] > 0, "absolute values: hole not first: %s" % got)
    if len(got) == 2:
        check(site_distance(np.array(got[0][:3]), (0.7, 0.6, 0.2), GROUPS["P 1"], G) <= 0.01, "hole misplaced")
        check(abs(got[0][3] - rho.min()) < 1e-6 * 9, "hole value %g, map minimum %g" % (got[0][3], rho.min()))
    got = run("peaks", write_map(rho), *n, "P 1", 6, 6, 6, 90, 90, 90, 2, 0)
    check(len(got) == 1 and got[0][3] > 0, "without absolute values the hole is no peak: %s" % got)
    print("peaks: the hole found with absolute values only")


def statistics_cases(rng):
    for n, loc, scale in (((30, 40, 50), 5.0, 2.0), ((17, 1, 23), -300.0, 0.5), ((64, 64, 64), 1000.0, 1.0)):
        rho = (loc + scale * rng.standard_normal(n)).astype(np.float32)
        got = run("stats", write_map(rho), *n)[0]
        data = rho.astype(np.float64)
        check(np.float32(got[0]) == rho.max() and np.float32(got[1]) == rho.min(), "statistics: extremes")
        check(abs(got[2] - data.mean()) <= 1e-6 * abs(data.mean()) + 1e-7, "statistics: mean %g vs %g" % (got[2], data.mean()))
        check(abs(got[3] - data.std()) <= 1e-5 * data.std(), "statistics: sd %g vs %g" % (got[3], data.std()))
    print("statistics: 3 maps")


def main():
    global PROBE, FOLDER
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    PROBE = sys.argv[1]
    rng = np.random.default_rng(20261219)
    with tempfile.TemporaryDirectory() as folder:
        FOLDER = folder
        mesh_cases()
        interpolation_cases(rng)
        refine_cases(rng)
        peak_cases()
        statistics_cases(rng)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
