#!/usr/bin/python3
"""Rigidor's Z-matrices against OpenBabel's (python3-openbabel).

A chain of five atoms, given once in Cartesian coordinates and once as the
Z-matrix OpenBabel measures on it: the Z-matrix Rigidor reports for the
Cartesian molecule holds OpenBabel's distances, angles and torsions of the
same atoms, and the positions it writes for the Z-matrix molecule have
OpenBabel's torsions again (not their mirror image).

usage: openbabel_reference.py RIGIDOR
Exit 77 when OpenBabel or numpy is not installed."""
import os
import re
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from openbabel import openbabel as ob
except ImportError as e:
    print("reference module missing:", e, file=sys.stderr)
    sys.exit(77)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rigidor_reference import orthogonal  # noqa: E402  (the cell's Cartesian frame)

CELL = (9.0, 10.0, 11.0, 90.0, 100.0, 90.0)
CHAIN = [("C1", (1.000, 2.000, 3.000)), ("C2", (2.520, 2.000, 3.000)), ("C3", (3.030, 3.430, 3.000)),
         ("C4", (4.300, 3.600, 3.900)), ("C5", (4.500, 5.000, 4.600))]
FRAME = "XYZ_Frame 0.3 0.3 0.3  0.4 0.3 0.3  0.35 0.35 0.3\n"


def molecule(points):
    m = ob.OBMol()
    for p in points:
        a = m.NewAtom()
        a.SetAtomicNum(6)
        a.SetVector(*map(float, p))
    return m


def internal(m, i, n1, n2, n3):
    """OpenBabel's distance, angle and torsion of atom i against n1, n2, n3 (from 1)."""
    at = m.GetAtom
    d = at(i).GetDistance(at(n1))
    ang = m.GetAngle(at(i), at(n1), at(n2)) if n2 else 0.0
    tor = m.GetTorsion(i, n1, n2, n3) if n3 else 0.0
    return d, ang, tor


def zmatrix_block(text):
    """Label, fractional position, connectivity and internal values of each atom of the Z-matrix block
    (the refinement program's torsion sign)."""
    block = text[text.index(" => Z-matrix type"):].splitlines()[4:]
    atoms = []
    for k, line in enumerate(block):
        m = re.match(r"^(\S+)\s+\S+\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+\S+\s+\S+\s+(.*)$", line)
        if not m or k + 2 >= len(block):
            continue
        rest = m.group(5).split()
        whole = len(rest) == 4 and all(re.fullmatch(r"-?\d+", r) for r in rest)
        conn = tuple(map(int, rest[:3])) if whole else (0, 0, 0)
        values = tuple(map(float, block[k + 2].split()[:3]))
        atoms.append((m.group(1), np.array(list(map(float, m.group(2, 3, 4)))), conn, values))
    return atoms


def zmatrix_report(text):
    """Label, connectivity and internal values of each atom of the last Z-matrix report."""
    text = text[text.rindex("Type of Molecular description: Z-MATRIX"):]
    lines = text[text.index("Torsion-Ang"):].splitlines()
    atoms = []
    for line in lines[1:]:
        f = line.split()
        if len(f) != 10:
            break
        atoms.append((f[0], tuple(map(int, f[5:8])), tuple(map(float, f[2:5]))))
    return atoms


def run(rigidor, work, name, text):
    with open(os.path.join(work, name + ".lcf"), "w") as f:
        f.write(text)
    subprocess.run([rigidor, name, "--no-wait"], cwd=work, check=True, capture_output=True, text=True)
    with open(os.path.join(work, name + ".tkvc")) as f:
        return f.read()


def differs(a, b):
    return abs((a - b + 180.0) % 360.0 - 180.0)


def main():
    rigidor = sys.argv[1]
    bad = 0
    head = "TITLE chain\nCELL %s\nSPGR P 1\n" % " ".join(map(str, CELL))
    source = molecule([p for _, p in CHAIN])
    index = {label: k + 1 for k, (label, _) in enumerate(CHAIN)}
    with tempfile.TemporaryDirectory() as work:
        # Cartesian in: the block's values are OpenBabel's on the input atoms.
        lines = "".join("%-4s C   %.3f  %.3f  %.3f  0 0 0  1.0 1.0\n" % (label, *p) for label, p in CHAIN)
        out = run(rigidor, work, "cart", head + "MOLEX 5 chain C\n  0.0 0.0 0.0  0.0 0.0 0.0  P  NON\n"
                  "  0 0 0 0 0 0\n" + lines + FRAME)
        report = zmatrix_report(out)
        labels = [b[0] for b in report]
        checked = 0
        for label, conn, values in report:
            if conn[2] == 0:
                continue
            refs = [index[labels[c - 1]] for c in conn]
            want = internal(source, index[label], *refs)
            if abs(values[0] - want[0]) > 2e-4 or differs(values[1], want[1]) > 2e-3 or differs(values[2], want[2]) > 2e-3:
                print("Cartesian %s: Rigidor %s, OpenBabel %s" % (label, values, want))
                bad = 1
            checked += 1
        if checked < 2:
            print("Cartesian: %d torsions in the Z-matrix block" % checked)
            bad = 1

        # Z-matrix in: OpenBabel's values, each atom on the three before it.
        rows = []
        for i in range(1, len(CHAIN) + 1):
            refs = [i - 1 if i > 1 else 0, i - 2 if i > 2 else 0, i - 3 if i > 3 else 0]
            d, ang, tor = internal(source, i, *refs) if i > 1 else (0.0, 0.0, 0.0)
            rows.append((CHAIN[i - 1][0], d, ang, tor, refs))
        lines = "".join("%-4s C   %.5f  %.4f  %.4f  %d %d %d  1.0 1.0\n" % (l, d, a, t, *r) for l, d, a, t, r in rows)
        out = run(rigidor, work, "zmat", head + "MOLEX 5 chain Z\n  0.0 0.0 0.0  0.0 0.0 0.0  P  NON\n"
                  "  0 0 0 0 0 0\n" + lines + FRAME)
        block = zmatrix_block(out)
        o = orthogonal(*CELL)
        placed = molecule([o @ x for _, x, _, _ in block])
        for i in range(4, len(CHAIN) + 1):
            got = placed.GetTorsion(i, i - 1, i - 2, i - 3)
            want = rows[i - 1][3]
            if differs(got, want) > 5e-3:
                print("Z-matrix %s: torsion %.3f of the written positions, %.3f given (OpenBabel)" %
                      (rows[i - 1][0], got, want))
                bad = 1
    if not bad:
        print("Z-matrices of the Cartesian chain and positions of its Z-matrix agree with OpenBabel")
    return bad


if __name__ == "__main__":
    sys.exit(main())
