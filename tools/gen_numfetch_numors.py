#!/usr/bin/env python3
"""Numors for numfetch's tests: VR2 numors (the layout of
tools/gen_numor_fixtures.py) with chosen numbers, sample temperatures and
counts, written to numfetch/tests/data, and a compressed copy made by
ncompress. With --check the committed files are compared instead.

    numors.tsv: numor, sample temperature, then the 40 counts
"""
import random
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import gen_numor_fixtures as g  # noqa: E402
import unattended

DATA = Path(__file__).resolve().parent.parent / "numfetch" / "tests" / "data"
NPIX = 40

# numor -> sample temperature (K); 100 to 110 for the blocks, the groups and
# the skip rule, 200 to 203 for the temperature windows, 210/211 on an edge.
TEMPERATURES = {n: 300.0 + (n - 100) for n in range(100, 111)}
TEMPERATURES.update({200: 10.0, 201: 10.4, 202: 11.9, 203: 14.1, 210: 10.0, 211: 11.0, 7: 1.5})


def vr2_numor(rng, numor, temperature):
    n = g.Numor("%06d" % numor)
    n.R(numor)
    n.A(g.a1("VR2", "NUMFETCH", "19-Dec-26 10:00:00"))
    n.A("Test sample %d" % numor)
    n.S()
    ints = [0] * 31
    ints[4], ints[23] = 2, NPIX
    n.I(ints)
    fl = [0.0] * 50
    fl[6] = 10.0        # first 2theta
    fl[17] = 1.594      # wavelength
    fl[45], fl[46], fl[47] = temperature, temperature, temperature
    n.F(fl)
    counts = [rng.randint(100, 5000) for _ in range(NPIX)]
    n.F([120000.0, 5000.0, float(sum(counts)), 10.0, 0.0])
    n.I(counts)
    return n, counts


def build():
    rng = random.Random(81)
    files, rows = {}, []
    for numor, t in sorted(TEMPERATURES.items()):
        n, counts = vr2_numor(rng, numor, t)
        files[n.name] = n.content()
        rows.append("\t".join([str(numor), repr(t)] + [str(c) for c in counts]))
    files["numors.tsv"] = "\n".join(rows) + "\n"
    return files


def main():
    check = "--check" in sys.argv
    files = build()
    bad = []
    for name, text in files.items():
        path = DATA / name
        if check:
            if not path.exists() or path.read_text() != text:
                bad.append(name)
        else:
            DATA.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
    # 000123 is kept only compressed: the tests read it through the decoder.
    source = vr2_numor(random.Random(123), 123, 295.0)[0].content()
    zpath = DATA / "compressed" / "000123.Z"
    if check:
        if not shutil.which("gzip"):
            return 77
        r = unattended.run(["gzip", "-dc"], input=zpath.read_bytes(), capture_output=True)
        if r.returncode != 0 or r.stdout != source.encode():
            bad.append("000123.Z")
    else:
        if not shutil.which("compress"):
            print("compress (ncompress) not found", file=sys.stderr)
            return 77
        r = unattended.run(["compress", "-c"], input=source.encode(), capture_output=True, check=True)
        zpath.parent.mkdir(parents=True, exist_ok=True)
        zpath.write_bytes(r.stdout)
    if bad:
        print("differ from the generator:", ", ".join(bad), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
