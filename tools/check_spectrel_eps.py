#!/usr/bin/env python3
"""The plot's PostScript file read by Ghostscript: no error, the bounding
box inside the letter page, and the rendered page shows the curve's red
where the plot has it."""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    tool = sys.argv[1]
    gs = shutil.which("gs")
    if gs is None:
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        data = os.path.join(folder, "example.dat")
        with open(data, "w") as f:
            for i in range(200):
                x = 10 + 0.1 * i
                f.write(f"{x:.3f} {100 + 80 * ((i % 40) / 40.0):.3f}\n")
        subprocess.run([tool, data], check=True)
        eps = os.path.join(folder, "example.EPS")
        r = subprocess.run([gs, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", eps],
                           capture_output=True, text=True)
        if r.returncode != 0 or "Error" in r.stderr:
            failures.append(f"gs bbox: {r.returncode} {r.stderr[:300]}")
        box = [l for l in r.stderr.splitlines() if l.startswith("%%BoundingBox:")]
        if not box:
            failures.append("no bounding box from gs")
        else:
            x0, y0, x1, y1 = (int(v) for v in box[0].split()[1:5])
            if x0 < 0 or y0 < 0 or x1 > 612 or y1 > 792:
                failures.append(f"box {x0} {y0} {x1} {y1} outside the page")
        png = os.path.join(folder, "example.png")
        r = subprocess.run([gs, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r72",
                            "-sOutputFile=" + png, eps], capture_output=True, text=True)
        if r.returncode != 0:
            failures.append(f"gs png16m: {r.stderr[:300]}")
        else:
            try:
                from PIL import Image
            except ImportError:
                return 77
            im = Image.open(png).convert("RGB")
            reds = sum(1 for p in im.getdata() if p[0] > 200 and p[1] < 60 and p[2] < 60)
            if reds < 50:
                failures.append(f"only {reds} red pixels where the curve is drawn")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
