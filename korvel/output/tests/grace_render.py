#!/usr/bin/env python3
"""Renders the golden Grace project files with Debian's gracebat: each must
give a PNG without an error message.
    grace_render.py <folder of the golden files>
Exits 77 (skipped) when gracebat is missing.
"""
import glob
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402


def main():
    gracebat = shutil.which("gracebat")
    if not gracebat:
        return 77
    files = sorted(glob.glob(os.path.join(sys.argv[1], "*.agr")))
    if not files:
        print("no .agr files in", sys.argv[1])
        return 1
    with tempfile.TemporaryDirectory() as folder:
        for f in files:
            # gracebat keeps file names in fixed buffers and aborts on a path
            # of a few hundred characters: it is given a copy by its own name.
            name = os.path.basename(f)
            shutil.copyfile(f, os.path.join(folder, name))
            png = name + ".png"
            run = unattended.run([gracebat, "-hdevice", "PNG", "-printfile", png, name], capture_output=True,
                                 text=True, time_limit=120, cwd=folder)
            said = (run.stdout + run.stderr).strip()
            if run.returncode != 0 or "rror" in said or not os.path.exists(os.path.join(folder, png)):
                print(f, "failed:", run.returncode, said)
                return 1
            with open(os.path.join(folder, png), "rb") as p:
                if p.read(8) != b"\x89PNG\r\n\x1a\n":
                    print(f, "did not give a PNG")
                    return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
