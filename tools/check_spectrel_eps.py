#!/usr/bin/env python3
"""The plot's PostScript file read by Ghostscript: no error, the bounding
box inside the letter page, and the rendered page shows the curve's red
where the plot has it; an observed and a calculated curve show their red
and blue at the points' places on the page."""
import os
import shutil
import sys
import tempfile

import unattended


def profile_colours(tool, folder, failures):
    """Observed red circles and a calculated blue line: each colour where
    the page's frame puts the points (portrait, frame 129 456 to 558 732 in
    points, 72 dpi: one pixel a point, rows counted from the top of
    Ghostscript's page)."""
    from PIL import Image
    xs = [20 + 0.5 * i for i in range(41)]
    obs = [200 + 150 * ((i * 7) % 11) / 11.0 for i in range(41)]
    obs[0] = obs[-1] = 50  # the window's foot, below the calculated line
    calc = [120 + 0.0 * i for i in range(41)]
    data = os.path.join(folder, "profile.dat")
    with open(data, "w") as f:
        for a, b, c in zip(xs, obs, calc):
            f.write(f"{a:.3f} {b:.3f} {c:.3f}\n")
    unattended.run([tool, data], check=True)
    png = os.path.join(folder, "profile.png")
    r = unattended.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r72",
                        "-sOutputFile=" + png, os.path.join(folder, "profile.EPS")], capture_output=True, text=True)
    if r.returncode != 0:
        failures.append(f"gs png16m of the profile: {r.stderr[:300]}")
        return
    im = Image.open(png).convert("RGB")
    ylo, yhi = min(obs + calc), max(obs + calc)

    def pixel(x, y):
        return 129 + (x - xs[0]) * 429 / (xs[-1] - xs[0]), 456 + (y - ylo) * 277 / (yhi - ylo)

    def near(px, py, test):
        for dx in range(-3, 4):
            for dy in range(-3, 4):
                p = im.getpixel((int(round(px)) + dx, im.size[1] - int(round(py)) + dy))
                if test(p):
                    return True
        return False

    red = lambda p: p[0] > 180 and p[1] < 90 and p[2] < 90
    blue = lambda p: p[2] > 180 and p[0] < 90 and p[1] < 90
    for i in range(3, 38, 5):
        if abs(obs[i] - calc[i]) < 10:
            continue
        if not near(*pixel(xs[i], obs[i]), red):
            failures.append(f"no observed red at point {i} ({xs[i]}, {obs[i]})")
        if near(*pixel(xs[i], obs[i]), blue):
            failures.append(f"calculated blue at the observed point {i}")
        if not near(*pixel(xs[i], calc[i]), blue):
            failures.append(f"no calculated blue at point {i} ({xs[i]}, {calc[i]})")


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
        unattended.run([tool, data], check=True)
        eps = os.path.join(folder, "example.EPS")
        r = unattended.run([gs, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", eps],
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
        r = unattended.run([gs, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r72",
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
        profile_colours(tool, folder, failures)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
