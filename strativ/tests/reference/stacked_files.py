#!/usr/bin/env python3
"""strativ's binary and scene outputs read by independent readers: the
selected-area image by numpy.fromfile as 256 x 256 big-endian 16-bit pixels
with the point symmetry of a 6/MMM model (the planes h0l, 0kl and h-hl give
the same image, each mirror-symmetric in l and across the row 00l), and the
stacked crystal's CIF file by gemmi (a P 1 cell of every stacked atom)."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    import gemmi
except ImportError:
    print("numpy or gemmi is missing")
    sys.exit(77)

program, data_dir, model = sys.argv[1:4]
text = open(model).read()
env = dict(os.environ, KORVEL=data_dir)
bad = 0


def run(folder, name, content):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(content)
    unattended.run([program, "--no-wait", path], env=env, cwd=folder, check=True,
                   stdin=subprocess.DEVNULL, capture_output=True)
    return os.path.join(folder, name.split(".")[0] + "_1")


with tempfile.TemporaryDirectory() as d:
    images = []
    for plane in (1, 2, 4):
        stem = run(d, "plane%d.stvx" % plane,
                   text.replace("POWDER 5.0 80.0 0.02", "SADP %d 3.0 1 1.0" % plane))
        raw = stem + ".sadp"
        if os.path.getsize(raw) != 131072:
            print(raw, "has", os.path.getsize(raw), "bytes")
            bad += 1
        img = np.fromfile(raw, dtype=">i2").reshape(256, 256)
        images.append(img)
        if img.max() != 32767 or img.min() < 0:
            print("plane", plane, "pixel range", img.min(), img.max())
            bad += 1
        # Column 129 (index 128) is the row 00l; rows 1..255 show l and -l.
        if not np.array_equal(img[:, 129:], img[:, 127:0:-1]):
            print("plane", plane, "is not symmetric across 00l")
            bad += 1
        if not np.array_equal(img[:127], img[254:127:-1]):
            print("plane", plane, "is not symmetric in l")
            bad += 1
    for k in (1, 2):
        if not np.array_equal(images[0], images[k]):
            print("equivalent planes differ:", np.abs(images[0].astype(int) - images[k]).max())
            bad += 1

    stem = run(d, "scene.stvx", text.replace("NLAYERS 2\n", "NLAYERS 2\nKVW_CMD SEQ 5 1 1 2 2 1\n"))
    block = gemmi.cif.read(stem + "_stvx.cif").sole_block()
    st = gemmi.make_small_structure_from_block(block)
    # Five layers of two atoms and their inversion images; the cell
    # (0.25 + 4 + 1.25 + 0.25) c tall.
    if len(st.sites) != 20:
        print("the CIF file holds", len(st.sites), "sites")
        bad += 1
    if abs(st.cell.c - 5.75 * 6.70) > 1e-3 or abs(st.cell.gamma - 120.0) > 1e-3:
        print("tall cell", st.cell)
        bad += 1
    for site in st.sites:
        if not (0.0 <= site.fract.x < 1.0 and 0.0 <= site.fract.y < 1.0 and 0.0 < site.fract.z < 1.0):
            print("site outside the cell", site.label, site.fract)
            bad += 1
print("checked 3 images and", len(st.sites), "sites")
sys.exit(1 if bad else 0)
