#!/usr/bin/env python3
"""numpy references for numfetch's binary files and the VR3 integration.

Counts of Debye-Scherrer cones at known 2theta are drawn with numpy in the
detector's geometry (a cell at height z on a tube at 2theta sees the cone
of angle t, cos t = cos(gamma) cos(2theta), tan(gamma) = z / 1500); the
integrated pattern must peak at those angles within one step, and every
row of the image vr3.bin where its own cone crosses it. calib_vr3.bin and
the Z_hkl volume are read back with numpy.fromfile.

    numfetch_reference.py PROBE CALFILE
"""
import os
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
except ImportError:
    print("numpy (python3-numpy) not found", file=sys.stderr)
    sys.exit(77)

PEAKS = [40.0, 75.0, 110.0]


def cone_counts(frames, step, theta0):
    k = np.arange(1, 129)
    z = (k - 1) * 300.0 / 127.0 - 150.0
    cg = np.cos(np.arctan(z / 1500.0))
    counts = np.zeros((frames, 128, 128), dtype=np.float32)  # frame, tube, cell in file order
    angles = theta0 + step * np.arange(frames)
    for f in range(frames):
        for c in range(1, 129):
            tt = angles[f] - 1.25 * (128 - c)
            t = np.degrees(np.arccos(np.clip(cg * np.cos(np.radians(tt)), -1, 1)))
            y = 10 + sum(1000 * np.exp(-0.5 * ((t - p) / 0.25) ** 2) for p in PEAKS)
            counts[f, c - 1] = y if c % 2 == 1 else y[::-1]  # even tubes store their cells reversed
    return counts, angles.astype(np.float32)


def main():
    probe, calfile = sys.argv[1], sys.argv[2]
    bad = []
    with tempfile.TemporaryDirectory() as d:
        d = Path(d)
        counts, angles = cone_counts(25, 0.05, 160.0)
        counts.tofile(d / "vr3_counts.f32")
        angles.tofile(d / "vr3_angles.f32")
        if unattended.run([probe, "vr3", str(d)], capture_output=True).returncode != 0:
            print("probe vr3 failed", file=sys.stderr)
            return 1
        image = np.fromfile(d / "vr3.bin", dtype="<i4")
        rows, m = image[0], image[1]
        if rows != 128 or m != 3200 or image.size != 2 + 128 * 3200:
            bad.append("vr3.bin header or size %s %s %s" % (rows, m, image.size))
        img = image[2:].reshape(m, 128)  # point after point, rows fastest
        step = np.round(1000 * (160.0 + 24 * 0.05) / (m - 1)) * 0.001
        x = 0.05 + step * np.arange(m)
        for k in (1, 40, 64, 128):
            z = (k - 1) * 300.0 / 127.0 - 150.0
            cg = np.cos(np.arctan(z / 1500.0))
            for p in PEAKS:
                want = np.degrees(np.arccos(np.cos(np.radians(p)) / cg))
                near = np.abs(x - want) < 2
                got = x[near][np.argmax(img[near, k - 1])]
                if abs(got - want) > 2 * step:
                    bad.append("image row %d: cone %.1f at %.3f, expected %.3f" % (k, p, got, want))
        data = [l.split() for l in (d / "vr3_0001.xys").read_text().splitlines()]
        pts = np.array([[float(v) for v in r[:2]] for r in data if len(r) >= 2 and _numbers(r[:2])])
        for p in PEAKS:
            near = np.abs(pts[:, 0] - p) < 2
            got = pts[near, 0][np.argmax(pts[near, 1])]
            if abs(got - p) > step + 1e-6:
                bad.append("pattern peak %.1f at %.3f" % (p, got))
        if unattended.run([probe, "cal", str(d), calfile], capture_output=True).returncode != 0:
            bad.append("probe cal failed")
        else:
            raw = (d / "calib_vr3.bin").read_bytes()
            table = np.fromfile(d / "calib_vr3.bin", dtype="<i4")
            if len(raw) != 65544 or table[0] != 128 or table[1] != 128 or (table[2:] < 0).any():
                bad.append("calib_vr3.bin")
        if unattended.run([probe, "zhkl", str(d)], capture_output=True).returncode != 0:
            bad.append("probe zhkl failed")
        else:
            f = d / "Z_hkl_000601_000601.bin"
            raw = f.read_bytes()
            head = raw[:80].decode()
            rc = np.frombuffer(raw[80:100], dtype="<f4")
            div = np.frombuffer(raw[100:112], dtype="<i4")
            vol = np.fromfile(f, dtype="<f4", offset=112)
            if head.rstrip() != "Z_HKL Binary File" or list(div) != [4, 3, 2] or vol.size != 24:
                bad.append("Z_hkl header %r %s %s" % (head.rstrip(), div, vol.size))
            if not np.allclose(rc, [20, 20, 20, 90, 90], atol=1e-3):
                bad.append("Z_hkl reciprocal cell %s" % rc)
            # every reached voxel holds the constant count 100, holes filled from it or 0
            if not ((np.isclose(vol, 100) | (vol <= 100)).all() and np.isclose(vol, 100).any()):
                bad.append("Z_hkl values %s" % vol)
    if bad:
        print("\n".join(bad), file=sys.stderr)
        return 1
    return 0


def _numbers(words):
    try:
        [float(w) for w in words]
        return True
    except ValueError:
        return False


if __name__ == "__main__":
    sys.exit(main())
