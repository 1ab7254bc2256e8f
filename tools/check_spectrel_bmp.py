#!/usr/bin/env python3
"""The plotter's bitmap export read by Pillow: a Windows bitmap whose
width is int(screen width x main window width / main window height) and
whose height is int(screen height), with the red of the plotted curve in it.

Usage: check_spectrel_bmp.py <spectrel_bmp_export program>
Exit 0 when it agrees, 1 when not, 77 when Pillow is missing."""
import os
import sys
import tempfile

import unattended

try:
    from PIL import Image
except ImportError:
    print("Pillow is not installed (Debian package python3-pil)")
    sys.exit(77)


def main():
    tool = sys.argv[1]
    failures = []
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as d:
        data = os.path.join(d, "example.dat")
        with open(data, "w") as f:
            for i in range(201):
                f.write("%.3f %.3f\n" % (10 + 0.1 * i, 100 + (i * 7) % 50))
        for sw, sh, ww, wh in ((1024, 768, 0.8, 0.6), (640, 480, 0.5, 0.9)):
            unattended.run([tool, data, str(sw), str(sh), str(ww), str(wh)], check=True, env=env, time_limit=120)
            with Image.open(os.path.join(d, "example.BMP")) as im:
                want = (int(sw * ww / wh), int(sh))
                if im.format != "BMP" or im.size != want:
                    failures.append(f"{sw}x{sh} {ww}/{wh}: {im.format} {im.size}, not BMP {want}")
                    continue
                rgb = im.convert("RGB")
                red = sum(1 for r, g, b in rgb.getdata() if r > 200 and g < 80 and b < 80)
                if red < 20:
                    failures.append(f"{sw}x{sh}: only {red} red pixels of the curve")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
