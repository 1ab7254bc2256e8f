#!/usr/bin/env python3
"""Opens each generated data file in Spectrel-2006 (through its data-file
loader, by a helper program on a scripted kit) and compares the loaded
points with xyconv's (Debian libxy-bin) conversion of the same file, to
1e-6 relative; the scattering variable, the title and the wavelengths with
what the generator wrote.

Usage: check_spectrel2006_data.py <spectrel2006_data_dump> <data folder>
Exit 0 when all agree, 1 when one does not, 77 when xyconv is missing."""
import pathlib
import shutil
import sys
import tempfile

import unattended

TITLE = "Simulated pattern seed 7"
L1, L2 = 1.540560, 1.544390
# file, xylib format, format button of dialog 104 (None: the extension
# decides), title, wavelengths as written (None: the layout has none)
CASES = [
    ("sim.xy", "text", None, TITLE, None),
    ("sim.xye", "text", None, TITLE, None),
    ("sim.xys", "text", None, TITLE, None),
    ("sim.uxd", "uxd", None, None, (L1, L2)),
    ("sim.xrdml", "xrdml", None, None, (L1, L2)),
    ("sim.cif", "pdcif", None, None, None),
    ("sim.dmc", "riet7", "1008", TITLE, None),
]


def xyconv_points(path, fmt):
    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(tmp) / "out.txt"
        unattended.run(["xyconv", "-t", fmt, str(path), str(out)], check=True, capture_output=True)
        pts = []
        for line in out.read_text().splitlines():
            w = line.split()
            if not w or line.startswith("#"):
                continue
            pts.append((float(w[0]), float(w[1])))
        return pts


def close(a, b):
    return abs(a - b) <= 1e-6 * max(abs(a), abs(b), 1e-30)


def main():
    if shutil.which("xyconv") is None:
        print("xyconv is not installed (Debian package libxy-bin)")
        return 77
    dump, folder = sys.argv[1], pathlib.Path(sys.argv[2])
    bad = 0
    for name, fmt, button, title, lam in CASES:
        path = folder / name
        args = [dump, str(path)] + ([button] if button else [])
        r = unattended.run(args, capture_output=True, text=True)
        lines = r.stdout.splitlines()
        meta = {l.split(" ", 1)[0]: (l.split(" ", 1) + [""])[1] for l in lines if not l[:1].isdigit()}
        pts = [tuple(map(float, l.split())) for l in lines if l[:1].isdigit()]
        want = xyconv_points(path, fmt)
        problems = []
        if r.returncode != 0:
            problems.append(f"not loaded: {r.stdout.strip()}")
        if len(pts) != len(want):
            problems.append(f"{len(pts)} points, xyconv {len(want)}")
        else:
            for i, ((x, y), (wx, wy)) in enumerate(zip(pts, want)):
                if not (close(x, wx) and close(y, wy)):
                    problems.append(f"point {i + 1}: {x} {y}, xyconv {wx} {wy}")
                    break
        if meta.get("scat_var") != "2theta":
            problems.append(f"scat_var {meta.get('scat_var')!r}")
        if title is not None and meta.get("title", "").strip() != title:
            problems.append(f"title {meta.get('title')!r}")
        if lam is not None:
            got = [float(v) for v in meta.get("lambda", "0 0").split()]
            if not all(abs(g - w) < 5e-6 for g, w in zip(got, lam)):
                problems.append(f"wavelengths {got}, written {lam}")
        bad += bool(problems)
        print(f"{name}: {'ok' if not problems else '; '.join(problems)}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
