#!/usr/bin/env python3
"""The library's space groups and cells, as Glyptor and Sievra use them,
against independent programs: operators, orbits and absences (|h| <= 8) of
every settings record against gemmi; special Wyckoff multiplicities by
letter against cctbx's sgtbx.wyckoff table; cell metrics against gemmi's
UnitCell (reciprocal parameters, volumes, GD.GR = I, the x // a
orthogonalisation matrix)."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import gemmi
    from cctbx import sgtbx
except ImportError:
    sys.exit(77)


def main():
    dump = sys.argv[1]
    out = unattended.run([dump, "all", "cells"], check=True, capture_output=True, text=True).stdout.splitlines()
    faults = []
    groups = []
    cells = []
    for line in out:
        word, _, rest = line.partition(" ")
        if word == "group":
            record, hall, status = rest.split("|")
            groups.append({"record": int(record), "hall": hall, "ok": status == "ok", "ops": [], "wyckoff": [],
                           "orbit": [], "absent": set()})
        elif word == "op":
            groups[-1]["ops"].append(rest)
        elif word == "wyckoff":
            letter, mult = rest.split()
            groups[-1]["wyckoff"].append((letter, int(mult)))
        elif word == "orbit":
            groups[-1]["orbit"].append(tuple(float(v) for v in rest.split()))
        elif word == "absent":
            groups[-1]["absent"] = {tuple(int(v) for v in t.split(",")) for t in rest.split()}
        elif word == "cell":
            cells.append({"cell": [float(v) for v in rest.split()], "rows": []})
        elif word in ("recip", "volumes"):
            cells[-1][word] = [float(v) for v in rest.split()]
        elif word == "gd":
            v = rest.replace("gr", "").replace("orth", "").split()
            cells[-1]["rows"].append([float(x) for x in v])

    if len(groups) != 612:
        faults.append("expected 612 settings records, got %d" % len(groups))
    wyckoff_checked = 0
    point = (0.1234, 0.2345, 0.3456)
    hkl = [(h, k, l) for h in range(-8, 9) for k in range(-8, 9) for l in range(-8, 9)]
    for g in groups:
        name = "record %d (%s)" % (g["record"], g["hall"])
        if not g["ok"]:
            faults.append(name + ": not built")
            continue
        ops = gemmi.symops_from_hall(g["hall"])
        ref = {op.wrap().triplet() for op in ops}
        ours = {gemmi.Op(t).wrap().triplet() for t in g["ops"]}
        if ref != ours:
            faults.append(name + ": operators differ: %s" % sorted(ref ^ ours)[:4])
            continue
        # The orbit of a general point: every image, wrapped into [0, 1).
        images = []
        for op in ops:
            p = [x % 1.0 for x in op.apply_to_xyz(list(point))]
            if not any(all(min(abs(a - b), 1 - abs(a - b)) < 1e-4 for a, b in zip(p, q)) for q in images):
                images.append(p)
        mine = [tuple(x % 1.0 for x in p) for p in g["orbit"]]
        if len(mine) != len(images) or not all(
                any(all(min(abs(a - b), 1 - abs(a - b)) < 2e-4 for a, b in zip(p, q)) for q in images) for p in mine):
            faults.append(name + ": orbit of %s differs (%d vs %d positions)" % (point, len(mine), len(images)))
        absent = {h for h in hkl if ops.is_systematically_absent(list(h))}
        if absent != g["absent"]:
            faults.append(name + ": absences differ, e.g. %s" % sorted(absent ^ g["absent"])[:4])
        if g["wyckoff"]:
            table = sgtbx.space_group_info(symbol="Hall: " + g["hall"]).wyckoff_table()
            special = {table.position(i).letter(): table.position(i).multiplicity() for i in range(table.size())}
            for letter, mult in g["wyckoff"]:
                if special.get(letter) != mult:
                    faults.append(name + ": Wyckoff %s multiplicity %d, cctbx %s" % (letter, mult, special.get(letter)))
            wyckoff_checked += 1
    if wyckoff_checked < 50:
        faults.append("only %d settings with a Wyckoff table" % wyckoff_checked)

    for c in cells:
        a, b, cc, al, be, ga = c["cell"]
        uc = gemmi.UnitCell(a, b, cc, al, be, ga)
        r = uc.reciprocal()
        ref = [r.a, r.b, r.c, r.alpha, r.beta, r.gamma]
        if any(abs(x - y) > 1e-4 * max(1, abs(y)) for x, y in zip(c["recip"], ref)):
            faults.append("cell %s: reciprocal %s, gemmi %s" % (c["cell"], c["recip"], ref))
        if abs(c["volumes"][0] - uc.volume) > 1e-4 * uc.volume or abs(c["volumes"][1] - 1 / uc.volume) > 1e-4 / uc.volume:
            faults.append("cell %s: volumes %s, gemmi %g" % (c["cell"], c["volumes"], uc.volume))
        gd = [row[0:3] for row in c["rows"]]
        gr = [row[3:6] for row in c["rows"]]
        orth = [row[6:9] for row in c["rows"]]
        m = uc.metric_tensor()
        ref_gd = [[m.u11, m.u12, m.u13], [m.u12, m.u22, m.u23], [m.u13, m.u23, m.u33]]
        for i in range(3):
            for j in range(3):
                if abs(gd[i][j] - ref_gd[i][j]) > 1e-3:
                    faults.append("cell %s: GD[%d][%d] %g, gemmi %g" % (c["cell"], i, j, gd[i][j], ref_gd[i][j]))
                prod = sum(gd[i][k] * gr[k][j] for k in range(3))
                if abs(prod - (1 if i == j else 0)) > 1e-4:
                    faults.append("cell %s: GD.GR[%d][%d] = %g" % (c["cell"], i, j, prod))
                ref_orth = uc.orth.mat.tolist()[i][j]
                if abs(orth[i][j] - ref_orth) > 1e-4 * max(1, abs(ref_orth)):
                    faults.append("cell %s: Cr_Orth_cel[%d][%d] %g, gemmi %g" % (c["cell"], i, j, orth[i][j], ref_orth))

    for f in faults[:40]:
        print(f)
    print("%d settings, %d with Wyckoff tables, %d cells: %d faults" % (len(groups), wyckoff_checked, len(cells), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
