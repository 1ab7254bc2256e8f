"""Pairwell's torsion restraints against gemmi: a refinement on restraints
only (the G(r) pattern inactive) of an amide fragment in P 1 21/c 1, one
atom free, its torsion N3-C2-C1-C9 restrained to +60 from a start at -75.
Every torsion the listing reports is recomputed by gemmi from the
fractional coordinates (the fixed atoms from the job file, the free one
from the new job file), images made by gemmi from the operators the
listing prints.

Usage: torsions_gemmi.py PAIRWELL DATA_DIR
Exit 77 when gemmi is missing (a skip on a developer's machine, a failure
in CI)."""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    import gemmi
except ImportError:
    print("gemmi not installed", file=sys.stderr)
    sys.exit(77)

PAIRWELL, DATA = os.path.abspath(sys.argv[1]), sys.argv[2]
FAILS = []


def check(ok, what):
    if not ok:
        FAILS.append(what)


def number(text):
    return float(re.sub(r"\(\d+\)$", "", text))


def read_job(path):
    cell, atoms = None, {}
    for line in open(path):
        w = line.split()
        if w and w[0].lower() == "cell":
            cell = gemmi.UnitCell(*[float(v) for v in w[1:7]])
        elif w and w[0].lower() == "atom":
            atoms[w[1]] = [number(v) for v in w[3:6]]
    return cell, atoms


with tempfile.TemporaryDirectory() as d:
    for f in ("amide.lcf", "amide.rest", "amide_obs.dat"):
        shutil.copy(os.path.join(DATA, f), d)
    run = subprocess.run([PAIRWELL, "amide"], cwd=d, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if run.returncode != 0 or "Pairwell Finished" not in run.stdout:
        print(run.stdout + run.stderr, file=sys.stderr)
        sys.exit(1)
    cell, start = read_job(os.path.join(d, "amide.lcf"))
    _, final = read_job(os.path.join(d, "amide_new.lcf"))
    listing = open(os.path.join(d, "amide_pdf.out")).read()

ops = {int(n): gemmi.Op(t) for n, t in re.findall(r"SYMM\(\s*(\d+)\): (\S+)", listing)}
table = listing[listing.index("Torsion Angle Restraints: Atoms, Angobs"):]
rows = re.findall(r"^\s+\d+\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+\S+\s+\S+$", table, re.M)


def point(atoms, name):
    # A code is "_n" or "_n.ijk": operator n, then the translation ijk - 5.
    label, _, code = name.partition("_")
    x = atoms[label]
    if code:
        n, _, t = code.partition(".")
        x = ops[int(n)].apply_to_xyz(x)
        x = [x[k] + (int(t[k]) - 5 if t else 0) for k in range(3)]
    return cell.orthogonalize(gemmi.Fractional(*x))


def torsion(atoms, names):
    return math.degrees(gemmi.calculate_dihedral(*[point(atoms, n) for n in names]))


free = ("N3", "C2", "C1", "C9")
check(abs(torsion(start, free) + 75.0) < 0.05, "the free atom does not start at -75: %.3f" % torsion(start, free))
check(len(rows) == 7, "%d torsion rows in the listing" % len(rows))
for r in rows:
    names, target, calc = r[:4], float(r[4]), float(r[5])
    if "C9" in names:
        # The new job file holds C9 to three decimals (0.004 A): 0.5 deg.
        ref, tol = torsion({**start, "C9": final["C9"]}, names), 0.5
        check(abs(calc - target) < 0.01, "%s: %.4f, target %.4f" % ("-".join(names), calc, target))
    else:
        ref, tol = torsion(start, names), 0.01
    check(abs(calc - ref) < tol, "%s: pairwell %.4f, gemmi %.4f" % ("-".join(names), calc, ref))

for f in FAILS:
    print("FAIL:", f)
sys.exit(1 if FAILS else 0)
