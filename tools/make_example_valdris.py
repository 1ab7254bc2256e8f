#!/usr/bin/env python3
"""The worked example of valdris: bond-valence sums of the spinel MgAl2O4
(F d -3 m, origin choice 2, a = 8.0832 A, O at u = 0.2624: Mg in the
tetrahedra, Al in the octahedra), with the formal charges in its LCF file.

Writes examples/valdris/spinel.lcf and tools/data/example_valdris_bvparm.csv,
the first (most reliable) Mg2+-O2- and Al3+-O2- rows of I. D. Brown's
accumulated table of bond-valence parameters (shared/data/bond_valence/
bvparm2009.cif, beside the checkout or one of its parents). --check rebuilds
both and compares (the parameters only when the table is there);
--run WORK VALDRIS runs valdris on a copy in WORK and checks each site's
coordination number, mean distance and bond-valence sum in spinel_sum.bvs,
and the instability indices, against a sum by hand: s = exp((R0 - d)/b)
over the first-shell distances found by brute force over the cell that
cctbx expands.
"""
import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import example_support as ex  # noqa: E402
import gen_bv_tables  # noqa: E402

CELL = (8.0832, 8.0832, 8.0832, 90.0, 90.0, 90.0)
GROUP = "F d -3 m :2"
# label, element, charge, position, Biso, multiplicity of the site
ATOMS = [("Mg1", "Mg", 2, (0.125, 0.125, 0.125), 0.40, 8), ("Al1", "Al", 3, (0.5, 0.5, 0.5), 0.35, 16),
         ("O1", "O", -2, (0.2624, 0.2624, 0.2624), 0.45, 32)]
GENERAL = 192
FIRST_SHELL = 2.6  # every cation-anion distance of the structure is below 2.0 or above 3.2 A
PARAMETERS = os.path.join(ex.ROOT, "tools", "data", "example_valdris_bvparm.csv")


def lcf():
    lines = ["TITLE MgAl2O4 spinel (normal), bond-valence sums",
             "CELL %.4f %.4f %.4f %.1f %.1f %.1f" % CELL,
             "SPGR F d -3 m:2"]
    for label, el, q, x, b, m in ATOMS:
        lines.append("ATOM %-4s %s%d%s %8.5f %8.5f %8.5f %5.2f %9.6f" % (
            label, el, abs(q), "+" if q > 0 else "-", *x, b, m / GENERAL))
    lines += ["DISTANCE"]
    return "\n".join(lines) + "\n"


def shared_table():
    """Brown's table in the bond-valence sources that the table generator
    uses (shared/data/bond_valence beside the checkout), or None."""
    folder = gen_bv_tables.data_dir([])
    path = os.path.join(folder, "bvparm2009.cif") if folder else None
    return path if path and os.path.isfile(path) else None


def parameters_from(path):
    """The first row of each cation-O2- pair of the example, as a csv text."""
    want = {(el, q) for _, el, q, _, _, _ in ATOMS if q > 0}
    rows = {}
    for line in open(path, encoding="latin-1"):
        w = line.split()
        if len(w) >= 7 and (w[0], int(w[1]) if w[1].lstrip("-").isdigit() else None) in want \
                and w[2] == "O" and w[3] == "-2" and (w[0], int(w[1])) not in rows:
            rows[(w[0], int(w[1]))] = (w[4], w[5], w[6])
    out = ["cation,charge,anion,charge,R0,b,source"]
    for el, q in sorted(rows):
        out.append("%s,%d,O,-2,%s,%s,%s" % (el, q, *rows[(el, q)]))
    return "\n".join(out) + "\n"


def read_parameters():
    table = {}
    for line in open(PARAMETERS).read().splitlines()[1:]:
        el, q, _, _, r0, b, _ = line.split(",")
        table[el] = (float(r0), float(b))
    return table


def write_example(files):
    status = ex.write_or_check("valdris", files)
    source = shared_table()
    if source is None:
        if "--check" not in sys.argv[1:]:
            sys.exit("the bond-valence table shared/data/bond_valence/bvparm2009.cif was not found")
        print("the bond-valence table is not here: tools/data/example_valdris_bvparm.csv not compared")
        return status
    text = parameters_from(source)
    if "--check" in sys.argv[1:]:
        if not os.path.exists(PARAMETERS) or open(PARAMETERS).read() != text:
            print("tools/data/example_valdris_bvparm.csv differs from the table", file=sys.stderr)
            return 1
        return status
    with open(PARAMETERS, "w") as f:
        f.write(text)
    return status


def hand_sums():
    """Per site: (coordination, mean distance, bond-valence sum)."""
    import numpy as np
    from cctbx import crystal, xray
    from cctbx.array_family import flex
    cs = crystal.symmetry(unit_cell=CELL, space_group_symbol=GROUP)
    sc = flex.xray_scatterer([xray.scatterer(label, site=x, scattering_type=el) for label, el, _, x, _, _ in ATOMS])
    xs = xray.structure(crystal_symmetry=cs, scatterers=sc)
    p1 = xs.expand_to_p1()
    frac = np.array(p1.sites_frac())
    labels = [s.label for s in p1.scatterers()]
    charge = {label: q for label, _, q, _, _, _ in ATOMS}
    element = {label: el for label, el, _, _, _, _ in ATOMS}
    orth = np.array(xs.unit_cell().orthogonalization_matrix()).reshape(3, 3)
    shifts = np.array([(i, j, k) for i in (-1, 0, 1) for j in (-1, 0, 1) for k in (-1, 0, 1)])
    r0b = read_parameters()
    out = {}
    for label, el, q, x, _, _ in ATOMS:
        d, bvs = [], 0.0
        for y, other in zip(frac, labels):
            if charge[other] * q >= 0:
                continue
            diff = (np.array(x) - y) - np.round(np.array(x) - y)
            lengths = np.linalg.norm((diff + shifts) @ orth.T, axis=1)
            assert not np.any((lengths > 2.0) & (lengths < 3.2)), "a distance between the shells"
            r0, b = r0b[el if q > 0 else element[other]]  # the pair's parameters are the cation's
            for t in lengths[lengths < FIRST_SHELL]:
                d.append(t)
                bvs += math.exp((r0 - t) / b)
        out[label] = (len(d), float(np.mean(d)), bvs)
    return out


def run(work, programs):
    (valdris,) = programs
    checks, screen = ex.start_run(work, [valdris, "spinel"])
    if screen is None:
        return checks.failures
    return check_results(work, screen, checks)


def check_results(work, screen, checks):
    """What a run of valdris left in work and on its screen, against the
    sums by hand; the faults."""
    checks.check("Normal End of: PROGRAM VALDRIS" in screen, "no normal end on the screen")
    summary = ex.read_text(os.path.join(work, "spinel_sum.bvs"), checks) or ""
    want = hand_sums()
    rows = {}
    for line in summary.splitlines():
        m = re.match(r"\s+(\S+)\s+([0-9.]+)\s+([0-9.]+)\(\s*\d+\)\s+\S+\s+(-?[0-9.]+)\s+([0-9.]+)\(", line)
        if m:
            rows[m.group(1)] = tuple(float(m.group(k)) for k in range(2, 6))
    deviations = []
    for label, _, q, _, _, mult in ATOMS:
        if not checks.check(label in rows, "%s is not in spinel_sum.bvs" % label):
            continue
        coord, mean, valence, bvs = rows[label]
        n, d, s = want[label]
        checks.near(coord, n, 1e-6, "coordination of " + label)
        checks.near(mean, d, 2e-4, "mean distance of " + label)
        checks.near(valence, q, 1e-6, "valence of " + label)
        checks.near(bvs, s, 2e-3, "bond-valence sum of " + label)
        deviations.append((abs(s - abs(q)), mult))
    if len(deviations) == len(ATOMS):
        cell_atoms = sum(m for _, m in deviations)
        gii = {"Old Global Instability Index": math.sqrt(sum(e * e for e, _ in deviations) / len(deviations)),
               "GII(a)": sum(e * m for e, m in deviations) / cell_atoms,
               "GII(c)": math.sqrt(sum(e * e * m for e, m in deviations) / cell_atoms)}
        for name, value in gii.items():
            m = re.search(re.escape(name) + r".*=\s*([0-9.]+) /100", summary)
            if checks.check(m is not None, "no %s line in spinel_sum.bvs" % name):
                checks.near(float(m.group(1)), 100 * value, 0.1, name)
    return checks.failures


def main():
    return ex.main("valdris", lambda: {"spinel.lcf": lcf()}, run, ("cctbx", "numpy"), write=write_example)


if __name__ == "__main__":
    sys.exit(main())
