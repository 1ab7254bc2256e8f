#!/usr/bin/env python3
"""The reciprocal-space map of Spectrel-2006's 2D window against numpy, and
its cross sections against scipy.

1. A simulated omega scan (41 frames of a flat 32 x 32 detector, a known
   inverse UB matrix): the hkl of every pixel from the Busing-Levy angles
   in numpy (float64), the box from the eight corners, the steps from the
   centre pixel and its three neighbours, the cube-root scaling; then the
   truncated values binned by numpy.histogramdd on the program's grid,
   averaged, and the empty interior cells filled from their six
   neighbours. Every cell equals the program's to 1e-4, except the few
   cells touched by a pixel within 1e-4 step of a cell edge (float32
   against float64 rounding), which must stay under 3 %. The grid holds
   about as many cells as pixel values (41,984, within 10 %). Three pixels
   of 10.7, 20.2 and 30.9 alone in one cell give 20.
2. Cross sections: 50 points along a line over a 12 x 9 image, the values
   of scipy.ndimage.map_coordinates (order 1) to 1e-4.
3. The mouse read-out of the 2D window over the four corner pixels of a
   frame: the hkl in the status bar equal the numpy hkl of those pixels
   (from the same angles and UB matrix) to 1e-5.

Usage: check_spectrel2006_hkl_map.py HKL_MAP_DUMP_PROGRAM
Exit 77 when numpy or scipy is missing (Debian python3-numpy, python3-scipy)."""
import sys
import tempfile
import pathlib

import unattended

try:
    import numpy as np
    from scipy import ndimage
except ImportError:
    print("numpy or scipy missing", file=sys.stderr)
    sys.exit(77)

NC, NR, NF = 32, 32, 41
DIST, PIX = 200.0, 2.0
LAM = 1.2
PHI, CHI, GAMMA = 10.0, 25.0, 40.0
OMEGAS = 20.0 + 0.25 * np.arange(NF)
UB = np.array([[0.180, 0.030, -0.020], [-0.025, 0.190, 0.015], [0.010, -0.012, 0.170]])
UBINV = np.linalg.inv(UB)


def rot_omega(a):
    c, s = np.cos(np.radians(a)), np.sin(np.radians(a))
    return np.array([[c, s, 0], [-s, c, 0], [0, 0, 1]])


def rot_chi(a):
    c, s = np.cos(np.radians(a)), np.sin(np.radians(a))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def pixel_hkl(col, row, frame):
    """hkl of pixels (0-based column and row arrays) in frame (1-based)."""
    omega = OMEGAS[frame - 1] if 1 <= frame <= NF else 0.0
    c0, r0 = 0.5 * (NC - 1), 0.5 * (NR - 1)
    X = (c0 - col) * PIX
    Y = np.full_like(X, DIST)
    Z = (row - r0) * PIX
    g = np.radians(GAMMA) + np.arctan2(X, Y)
    nu = np.arctan2(Z, np.hypot(X, Y))
    z4 = np.stack([np.sin(g) * np.cos(nu), np.cos(g) * np.cos(nu) - 1.0, np.sin(nu)]) / LAM
    gonio = rot_omega(omega) @ rot_chi(CHI) @ rot_omega(PHI)
    z1 = gonio.T @ z4.reshape(3, -1)
    return (UBINV @ z1).reshape(z4.shape)


def nint(x):
    return np.sign(x) * np.floor(np.abs(x) + 0.5)


def run(prog, text, *extra):
    with tempfile.TemporaryDirectory() as tmp:
        p = pathlib.Path(tmp) / "case.txt"
        p.write_text(text)
        r = unattended.run([prog, *extra, str(p)], capture_output=True, text=True)
    if r.returncode != 0:
        print(r.stderr, file=sys.stderr)
        sys.exit(1)
    return r.stdout.split("\n")


def map_input(counts):
    lines = [f"{NC} {NR} {NF} 2 {DIST} {PIX} {PIX} 0 0 0", f"{LAM}",
             " ".join(f"{v:.12g}" for v in UBINV.ravel()), f"{PHI} {CHI} 0 {GAMMA}",
             " ".join(f"{v:.9g}" for v in OMEGAS)]
    lines += [" ".join(f"{v:.9g}" for v in counts[f]) for f in range(NF)]
    return "\n".join(lines) + "\n"


def parse_map(out):
    head = {}
    k = 0
    while out[k] != "map":
        w = out[k].split()
        head[w[0]] = [float(x) for x in w[1:]]
        k += 1
    n = [int(x) for x in head["n"]]
    vals = np.array([float(x) for x in out[k + 1:k + 1 + n[0] * n[1] * n[2]]])
    return head, n, vals.reshape(n[2], n[1], n[0]).transpose(2, 1, 0)


def main():
    prog = sys.argv[1]
    failures = []
    rng = np.random.default_rng(155)
    counts = np.round(rng.uniform(0, 50, size=(NF, NR * NC)), 1)
    col = np.tile(np.arange(NC), NR).astype(float)
    row = np.repeat(np.arange(NR), NC).astype(float)
    hkl = np.stack([pixel_hkl(col, row, f) for f in range(1, NF + 1)])  # NF x 3 x npix

    # grid of the reference
    lo = np.full(3, np.inf)
    hi = np.full(3, -np.inf)
    for c in (0, NC - 1):
        for r in (0, NR - 1):
            for f in (1, NF):
                h = pixel_hkl(np.array([float(c)]), np.array([float(r)]), f)[:, 0]
                lo, hi = np.minimum(lo, h), np.maximum(hi, h)
    C, R, F = NC // 2 - 1, NR // 2 - 1, NF // 2
    h0 = pixel_hkl(np.array([float(C)]), np.array([float(R)]), F)[:, 0]
    nb = [pixel_hkl(np.array([float(C + 1)]), np.array([float(R)]), F)[:, 0],
          pixel_hkl(np.array([float(C)]), np.array([float(R + 1)]), F)[:, 0],
          pixel_hkl(np.array([float(C)]), np.array([float(R)]), F + 1)[:, 0]]
    step = np.max(np.abs(np.stack(nb) - h0), axis=0)
    rng3 = hi - lo
    n0 = nint(rng3 / step)
    s = np.cbrt(np.prod(n0) / (NF * NC * NR))
    step = step * s
    n_ref = nint(rng3 / step).astype(int)

    head, n, prog_map = parse_map(run(prog, map_input(counts)))
    if not np.allclose(head["min"], lo, rtol=0, atol=1e-4) or not np.allclose(head["max"], hi, rtol=0, atol=1e-4):
        failures.append(f"box {head['min']} {head['max']} against {lo} {hi}")
    if not np.allclose(head["step"], step, rtol=1e-4):
        failures.append(f"steps {head['step']} against {step}")
    if list(n) != list(n_ref):
        failures.append(f"divisions {n} against {n_ref}")
    cells = n[0] * n[1] * n[2]
    if abs(cells - NF * NC * NR) > 0.1 * NF * NC * NR:
        failures.append(f"{cells} cells for {NF * NC * NR} pixel values")

    # binning on the program's grid
    bmin, pstep = np.array(head["min"]), np.array(head["step"])
    pts = hkl.transpose(0, 2, 1).reshape(-1, 3)
    vals = np.trunc(counts.reshape(-1))
    edges = [bmin[a] + (np.arange(n[a] + 1) - 0.5) * pstep[a] for a in range(3)]
    sums, _ = np.histogramdd(pts, bins=edges, weights=vals)
    cnt, _ = np.histogramdd(pts, bins=edges)
    ref = np.where(cnt > 0, sums / np.maximum(cnt, 1), 0.0)
    copy = ref.copy()
    inner = copy[1:-1, 1:-1, 1:-1]
    nbmean = (copy[:-2, 1:-1, 1:-1] + copy[2:, 1:-1, 1:-1] + copy[1:-1, :-2, 1:-1] + copy[1:-1, 2:, 1:-1] +
              copy[1:-1, 1:-1, :-2] + copy[1:-1, 1:-1, 2:]) / 6.0
    ref[1:-1, 1:-1, 1:-1] = np.where(inner < 0.001, nbmean, inner)

    # cells a pixel near an edge may reach, and their neighbours
    q = (pts - bmin) / pstep + 0.5
    frac = q - np.floor(q)
    near = np.any((frac < 1e-4) | (frac > 1 - 1e-4), axis=1)
    doubt = np.zeros(ref.shape, bool)
    for p in np.floor(q[near]).astype(int):
        for a in range(3):
            for d in (-1, 0):
                i = p.copy()
                i[a] += d
                lo_i, hi_i = np.maximum(i - 1, 0), np.minimum(i + 2, n)
                doubt[lo_i[0]:hi_i[0], lo_i[1]:hi_i[1], lo_i[2]:hi_i[2]] = True
    diff = np.abs(prog_map - ref) > 1e-4 * np.maximum(1.0, np.abs(ref))
    bad = diff & ~doubt
    if bad.any():
        i = np.argwhere(bad)[0]
        failures.append(f"{bad.sum()} cells differ, first {i}: {prog_map[tuple(i)]} against {ref[tuple(i)]}")
    if doubt.sum() > 0.03 * cells:
        failures.append(f"{doubt.sum()} doubtful cells")
    if cnt.sum() < 0.9 * NF * NC * NR:
        failures.append(f"only {cnt.sum()} pixels binned")

    # three pixels of one cell with 10.7, 20.2 and 30.9
    idx = np.floor(q).astype(int)
    flat = idx[:, 0] + n[0] * (idx[:, 1] + n[1] * idx[:, 2])
    inside = np.all((idx >= 0) & (idx < n), axis=1) & ~near
    uniq, first, num = np.unique(flat[inside], return_index=True, return_counts=True)
    threes = [u for u, k in zip(uniq, num) if k == 3]
    chosen = None
    for u in threes:
        c = np.unravel_index(u, (n[2], n[1], n[0]))[::-1]
        if not doubt[c] and all(0 < c[a] < n[a] - 1 for a in range(3)):
            chosen = (u, c)
            break
    if chosen is None:
        failures.append("no cell holds three pixels")
    else:
        members = np.nonzero(inside)[0][flat[inside] == chosen[0]]
        c2 = counts.reshape(-1).copy()
        c2[members] = [10.7, 20.2, 30.9]
        _, _, m2 = parse_map(run(prog, map_input(c2.reshape(NF, -1))))
        if abs(m2[chosen[1]] - 20.0) > 1e-6:
            failures.append(f"three pixels give {m2[chosen[1]]}, not 20")

    # cross sections
    nx, ny = 12, 9
    img = rng.uniform(0, 100, size=(ny, nx))
    t = np.linspace(0, 1, 50)
    xs, ys = 1.3 + t * (10.6 - 1.3), 2.0 + t * (8.4 - 2.0)
    xs[7], ys[7] = 4.0, 5.0  # on grid values
    text = [f"{nx} {ny}", " ".join(str(v) for v in range(1, nx + 1)), " ".join(str(v) for v in range(1, ny + 1))]
    text += [" ".join(f"{v:.9g}" for v in img[r]) for r in range(ny)]
    text += [f"{x:.9g} {y:.9g}" for x, y in zip(xs, ys)]
    got = np.array([float(v) for v in run(prog, "\n".join(text) + "\n", "profile")[:50]])
    want = ndimage.map_coordinates(img, [ys - 1, xs - 1], order=1)
    if not np.allclose(got, want, rtol=0, atol=1e-4 * 100):
        failures.append(f"cross section {np.max(np.abs(got - want))} off")

    # the read-out at the corners of frames 1, 7 and the last
    for frame in (1, 7, NF):
        out = [w for w in run(prog, map_input(counts), "readout", str(frame)) if w.startswith("corner")]
        if len(out) != 4:
            failures.append(f"frame {frame}: {len(out)} corners read out")
        for line in out:
            w = line.split()
            c, r = int(w[1]), int(w[2])
            got = np.array([float(v) for v in w[3:6]])
            want = pixel_hkl(np.array([c - 1.0]), np.array([r - 1.0]), frame)[:, 0]
            if not np.allclose(got, want, rtol=0, atol=1e-5):
                failures.append(f"frame {frame} corner {c} {r}: {got} against {want}")
            text = line.split(None, 6)[6] if len(w) > 6 else ""
            head = " Last (h,k,l)-real :"
            shown = line[line.find(head.strip()) + len(head.strip()):].split() if head.strip() in line else []
            if len(shown) != 3 or not np.allclose([float(v) for v in shown], want, rtol=1e-6, atol=1e-6):
                failures.append(f"frame {frame} corner {c} {r}: status shows {text!r}")

    for f in failures:
        print("FAIL:", f)
    print(f"map {n} ({cells} cells), {doubt.sum()} doubtful; cross section and corner read-outs checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
