#!/usr/bin/env python3
"""Valdris's bond-valence sums and bond-valence-sum map against numpy.

Cs2AgBiBr6 (F m -3 m) with "DMAX 4.3": the Cs-Br bonds (3.98 A) lie beyond
the default cut-off of 3.2 A, so every site's coordination and sum in the
summary file must be those of numpy over all counter-ions within 4.3 A
(the d0 and B0 the listing names for each pair: Cs-Br from the table,
Ag-Br and Bi-Br from BVPAR lines; the images made by gemmi from the group's
operators).

BiAgSeO (P 4/n m m, origin 2) with "MAP 10 10 20 Ag1+ 4.0": no table holds
Ag-Se, so the map is refused (exit 1) with the pair named, as the sums
would be; with the missing pairs on BVPAR lines the map runs, and the
valence at each favourable position it lists is numpy's sum over the O and
Se within 4.0 A of that point with those parameters.

usage: bond_valence_sums_reference.py VALDRIS   (exit 77: no numpy or gemmi)
"""
import itertools
import math
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib", "formats", "tests"))
from reference_python import reference_module  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

np = reference_module("numpy")
gemmi = reference_module("gemmi")

VALDRIS = sys.argv[1]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def run(folder, code, lines):
    with open(os.path.join(folder, code + ".lcf"), "w") as f:
        f.write("\n".join(lines) + "\n")
    r = unattended.run([VALDRIS, code, "--no-wait"], cwd=folder, capture_output=True, text=True)
    return r.returncode, r.stdout, open(os.path.join(folder, code + ".bvs")).read()


def expanded(cell, group, atoms):
    """Every atom of the cell: (label, charge sign, fractional position)."""
    ops = gemmi.SpaceGroup(group).operations()
    out = []
    for label, species, x in atoms:
        sign = -1 if species.endswith("-") else 1
        seen = []
        for op in ops:
            y = np.mod(np.array(op.apply_to_xyz(list(x))), 1.0)
            if all(np.max(np.abs((y - z + 0.5) % 1.0 - 0.5)) > 1e-6 for z in seen):
                seen.append(y)
        out += [(label, sign, y) for y in seen]
    return out


def neighbours(cell, sites, point, sign, dmax):
    """(label, distance) of the sites of the other sign within dmax of point."""
    f2c = np.array(cell.orthogonalization_matrix.tolist())
    out = []
    for label, s, y in sites:
        if s == sign:
            continue
        for t in itertools.product(range(-2, 3), repeat=3):
            d = float(np.linalg.norm(f2c @ (y + t - point)))
            if 1e-4 < d <= dmax:
                out.append((label, d))
    return out


def pair_parameters(listing):
    """(cation, anion) -> (d0, B0) from the listing's parameter lines."""
    return {(c, a): (float(d0), float(b0)) for c, a, d0, b0 in re.findall(
        r"Type\s+\d+: (\S+)\s+with type\s+\d+: (\S+)\s+d0=\s*(\S+)\s+B0=\s*(\S+)", listing)}


def double_perovskite(tmp):
    a, xbr = 11.2711, 0.2508
    cell, group = gemmi.UnitCell(a, a, a, 90, 90, 90), "F m -3 m"
    atoms = [("Cs1", "Cs1+", (0.25, 0.25, 0.25)), ("Ag1", "Ag1+", (0.5, 0.5, 0.5)),
             ("Bi1", "Bi3+", (0.0, 0.0, 0.0)), ("Br1", "Br1-", (xbr, 0.0, 0.0))]
    occ = {"Cs1": 8 / 192, "Ag1": 4 / 192, "Bi1": 4 / 192, "Br1": 24 / 192}
    lines = ["TITLE Cs2AgBiBr6", "CELL %g %g %g 90 90 90" % (a, a, a), "SPGR F m -3 m"]
    lines += ["ATOM %s %s %.4f %.4f %.4f 1.0 %.6f" % (l, s, *x, occ[l]) for l, s, x in atoms]
    # Ag-Br and Bi-Br are in no table: Brese and O'Keeffe's values.
    lines += ["DMAX 4.3", "BVPAR Ag+1 Br-1 2.22 0.37", "BVPAR Bi+3 Br-1 2.62 0.37"]
    rc, console, listing = run(tmp, "cs2agbibr6", lines)
    check(rc == 0, "Cs2AgBiBr6: exit %d\n%s" % (rc, console[-2000:]))
    check("non-coordinated" not in listing, "Cs2AgBiBr6: a site without bonds")
    species = {l: re.sub(r"(\d)([+-])", r"\2\1", s).upper() for l, s, _ in atoms}  # Cs1+ -> CS+1
    par = pair_parameters(listing)
    summary = open(os.path.join(tmp, "cs2agbibr6_sum.bvs")).read()
    sites = expanded(cell, group, atoms)
    for label, sp, x in atoms:
        sign = -1 if sp.endswith("-") else 1
        bonds = neighbours(cell, sites, np.array(x), sign, 4.3)
        total = 0.0
        for other, d in bonds:
            pair = (species[label], species[other]) if sign > 0 else (species[other], species[label])
            d0, b0 = par[pair]
            total += math.exp((d0 - d) / b0)
        row = re.search(r"^\s*" + label + r"\s+(\d+)\.00\s.*?\s(\d+\.\d+)\(\s*\d+\)\s*$", summary, re.M)
        check(row is not None, "Cs2AgBiBr6: no summary line of %s\n%s" % (label, summary))
        if row:
            n, bvs = int(row.group(1)), float(row.group(2))
            print("Cs2AgBiBr6 %s: %d bonds, sum %.3f; numpy %d, %.4f" % (label, n, bvs, len(bonds), total))
            check(n == len(bonds), "Cs2AgBiBr6 %s: %d bonds, numpy %d" % (label, n, len(bonds)))
            check(abs(bvs - total) <= 1.5e-3, "Cs2AgBiBr6 %s: sum %.3f, numpy %.4f" % (label, bvs, total))


def oxyselenide(tmp):
    a, c = 3.97, 9.10
    cell, group = gemmi.UnitCell(a, a, c, 90, 90, 90), "P 4/n m m:2"
    atoms = [("Bi1", "Bi3+", (0.25, 0.25, 0.137)), ("Ag1", "Ag1+", (0.75, 0.25, 0.5)),
             ("Se1", "Se2-", (0.25, 0.25, 0.675)), ("O1", "O2-", (0.75, 0.25, 0.0))]
    lines = ["TITLE BiAgSeO", "CELL %g %g %g 90 90 90" % (a, a, c), "SPGR P 4/n m m:2"]
    lines += ["ATOM %s %s %.4f %.4f %.4f 1.0 0.125" % (l, s, *x) for l, s, x in atoms]
    lines += ["MAP 10 10 20 Ag1+ 4.0"]
    rc, console, listing = run(tmp, "biagseo", lines)
    missing = re.search(r"No bond-valence parameters for the pairs: (.*)", listing)
    check(rc == 1 and missing is not None and "AG+1-SE-2" in missing.group(1),
          "BiAgSeO map without Ag-Se: exit %d, listing:\n%s" % (rc, listing[-1500:]))
    check(not os.path.exists(os.path.join(tmp, "biagseo.map")), "BiAgSeO: a map written without Ag-Se")
    if not missing:
        return
    # Parameters of our own for the pairs that no table holds.
    own = {"AG+1-SE-2": (2.07, 0.37), "BI+3-SE-2": (2.72, 0.37)}
    pairs = missing.group(1).split(", ")
    check(all(p in own for p in pairs), "BiAgSeO: unexpected missing pairs %s" % pairs)
    for p in pairs:
        if p in own:
            lines.append("BVPAR %s %s %g %g" % (*re.match(r"(.+?\d)-(.+)", p).groups(), *own[p]))
    rc, console, listing = run(tmp, "biagseo", lines)
    check(rc == 0, "BiAgSeO map with BVPAR: exit %d\n%s" % (rc, console[-2000:]))
    path = os.path.join(tmp, "biagseo.map")
    text = open(path).read() if os.path.exists(path) else ""
    par = pair_parameters(text)
    check(par.get(("AG+1", "SE-2")) == own["AG+1-SE-2"], "BiAgSeO map: Ag-Se %r" % (par.get(("AG+1", "SE-2")),))
    positions = re.findall(r"Position: \(\s*(\S+)\s+(\S+)\s+(\S+)\)\s+Valence:\s+(\S+)", text)
    check(len(positions) > 0, "BiAgSeO map: no favourable position\n" + text[-1500:])
    sites = expanded(cell, group, atoms)
    for x, y, z, v in positions:
        total = sum(math.exp((par[("AG+1", other_sp)][0] - d) / par[("AG+1", other_sp)][1])
                    for other, d in neighbours(cell, sites, np.array([float(x), float(y), float(z)]), 1, 4.0)
                    for other_sp in [{"Se1": "SE-2", "O1": "O-2"}[other]])
        print("BiAgSeO Ag+ at (%s %s %s): valence %s, numpy %.4f" % (x, y, z, v, total))
        check(abs(float(v) - total) <= 1.5e-3, "BiAgSeO (%s %s %s): valence %s, numpy %.4f" % (x, y, z, v, total))


with tempfile.TemporaryDirectory() as tmp:
    double_perovskite(tmp)
    oxyselenide(tmp)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
