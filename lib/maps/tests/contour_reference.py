#!/usr/bin/env python3
"""Checks Contour_Lines on a field whose level sets are circles:
    contour_reference.py <maps_probe>
every segment end lies on a cell edge or a cell diagonal (corner to centre)
at the point where the linear interpolation along it meets the level, and the
total length of each level's segments agrees with
skimage.measure.find_contours within 1 %.
Exits 77 (skipped) when numpy or scikit-image is missing.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    from skimage import measure
except ImportError:
    sys.exit(77)


def on_side(p, a, b, ha, hb, level):
    """True when p lies on the segment a-b where the linear value is the level."""
    ab = b - a
    t = np.dot(p - a, ab) / np.dot(ab, ab)
    if t < -1e-6 or t > 1 + 1e-6:
        return False
    if np.linalg.norm(a + t * ab - p) > 1e-4:
        return False
    return abs((1 - t) * ha + t * hb - level) <= 1e-4


def end_is_sound(p, d, level):
    ni, nj = d.shape
    i0, j0 = int(np.floor(p[0])), int(np.floor(p[1]))
    for i in (i0 - 1, i0):
        for j in (j0 - 1, j0):
            if i < 0 or j < 0 or i + 1 >= ni or j + 1 >= nj:
                continue
            corners = [np.array(c, float) for c in ((i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1))]
            values = [d[i, j], d[i + 1, j], d[i + 1, j + 1], d[i, j + 1]]
            centre = np.array((i + 0.5, j + 0.5))
            hc = 0.25 * sum(values)
            for m in range(4):
                q = (m + 1) % 4
                if on_side(p, corners[m], corners[q], values[m], values[q], level):
                    return True
                if on_side(p, corners[m], centre, values[m], hc, level):
                    return True
    return False


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    probe = sys.argv[1]
    ni, nj = 64, 80
    cx, cy = 31.3, 40.7
    i, j = np.meshgrid(np.arange(ni), np.arange(nj), indexing="ij")
    d = np.sqrt((i - cx) ** 2 + (j - cy) ** 2).astype(np.float32)
    levels = [12.0, 20.5]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "grid.bin")
        d.T.tofile(path)   # first index fastest
        out = unattended.run([probe, "contour", path, str(ni), str(nj)] + [str(v) for v in levels], check=True,
                             capture_output=True, text=True).stdout
    seg = np.array([list(map(float, line.split())) for line in out.splitlines()])
    d64 = d.astype(np.float64)
    for k, level in enumerate(levels, start=1):
        s = seg[seg[:, 4] == k]
        bad = sum(not end_is_sound(np.array(e), d64, level) for row in s for e in (row[0:2], row[2:4]))
        length = np.linalg.norm(s[:, 2:4] - s[:, 0:2], axis=1).sum()
        ref = sum(np.linalg.norm(np.diff(c, axis=0), axis=1).sum() for c in measure.find_contours(d64, level))
        print("level %g: %d segments, %d ends off their side; length %.4f, find_contours %.4f, circle %.4f"
              % (level, len(s), bad, length, ref, 2 * np.pi * level))
        if bad or len(s) == 0 or abs(length - ref) > 0.01 * ref:
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
