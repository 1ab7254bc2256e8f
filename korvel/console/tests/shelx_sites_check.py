#!/usr/bin/python3
"""SHELX sofs on general and special positions, through Phaseport's and
Tabrell's SHELX roads to the control file and kv2k's F^2, against cctbx.

Two structures hold one atom on each kind of site: P 4 (a general site, a
two-fold axis at (0, 1/2, z), a four-fold axis at (0, 0, z)) and P -3 (a
general site, a three-fold axis at (1/3, 2/3, z), the -3 centre at the
origin). Each is written five ways: every sof left out (SHELX's 11, with
its U of 0.05), written 11.0, 10.5, 10.25, and 21.0 with free variable 2
at 0.6.

SHELXL takes the default sof, left out or 11, as the full site and
constrains it on a special position to m/M (it writes 10.50000 for a full
atom on a two-fold axis); any other sof is the weight written, the site's
multiplicity-weighted occupancy, whatever the position (10.5 on a
four-fold axis is two full sites' worth). iotbx.shelx applies no such
constraint: it takes 11.0 on a special position as M/m full sites. The
reference file cctbx reads therefore carries the sof SHELXL would write:
10 + m/M for the default (m from cctbx's site symmetry, M the group's
order), the sof as given otherwise.

cctbx's occupancy is the fraction of the site, and its scatterer weight
is occupancy x m/M (sc.multiplicity() / order_z), the same measure as a
SHELX sof and as the suite's control-file Occ. So, on both roads:

- the control file's Occ of each atom is cctbx's occupancy x m/M (the
  full site m/M for the default, 0.5 and 0.25 as written, 0.6 from the
  free variable);
- kv2k's F^2 of every reflection of the control file run as a
  calculation (X-rays, Cu K alpha1) is cctbx's for the reference file.

    shelx_sites_check.py <kv2k> <phaseport> <tabrell>
"""
import math
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
import unattended  # noqa: E402,F401  (the roads run through it)

CI = os.environ.get("CI") == "true"
try:
    import cif_roads_sweep_check as sweep
    from cctbx import xray
except ImportError as e:
    print("a reference package is missing: %s" % e, file=sys.stderr)
    sys.exit(1 if CI else 77)

# name -> (cell, LATT, SYMM lines, SFAC, atoms (label, SFAC number, site, kind))
STRUCTURES = {
    "p4": ("5.1 5.1 6.3 90 90 90", -1, ["-X,-Y,Z", "-Y,X,Z", "Y,-X,Z"], "C O FE",
           [("C1", 1, (0.13, 0.27, 0.41), "general"), ("O2", 2, (0.0, 0.5, 0.23), "2-fold"),
            ("FE3", 3, (0.0, 0.0, 0.31), "4-fold")]),
    "p-3": ("5.2 5.2 6.1 90 90 120", 1, ["-Y,X-Y,Z", "-X+Y,-X,Z"], "O FE MN",
            [("O1", 1, (0.13, 0.27, 0.41), "general"), ("FE2", 2, (0.3333333, 0.6666667, 0.19), "3-fold"),
             ("MN3", 3, (0.0, 0.0, 0.0), "-3")]),
}
# name -> (the atom line's words after the position, None for SHELX's default)
SOFS = {"left out": None, "11.0": "11.0", "10.5": "10.5", "10.25": "10.25", "21.0 (fv 2)": "21.0"}
FREE_VARIABLE_2 = 0.6
U = 0.02
FAILURES = []


def check(ok, text):
    if not ok:
        FAILURES.append(text)
    return ok


def ins_text(name, sof, site_fractions=None):
    """The .ins of structure `name` with every atom's sof `sof`; with
    `site_fractions` (m/M by label), the default sof written as SHELXL
    writes the full site, 10 + m/M."""
    cell, latt, symm, sfac, atoms = STRUCTURES[name]
    lines = ["TITL %s sof %s" % (name, sof), "CELL 0.71073 " + cell, "ZERR 1 0.001 0.001 0.001 0 0 0",
             "LATT %d" % latt] + ["SYMM " + s for s in symm] + \
        ["SFAC " + sfac, "UNIT " + " ".join("1" for _ in sfac.split()), "FVAR 1.0 %r" % FREE_VARIABLE_2]
    for label, n, (x, y, z), _ in atoms:
        line = "%-4s %d %r %r %r" % (label, n, x, y, z)
        if site_fractions is not None:
            default = sof is None or float(sof) == 11.0
            line += " %.9f %r" % (10 + site_fractions[label], U if sof is not None else 0.05) if default \
                else " %s %r" % (sof, U)
        elif sof is not None:
            line += " %s %r" % (sof, U)
        lines.append(line)
    return "\n".join(lines + ["HKLF 4", "END"]) + "\n"


def reference(work, name, sof):
    """cctbx's structure of the file as SHELXL reads it."""
    path = os.path.join(work, "reference.ins")
    # The sites' m/M first, from the file with every sof 10.5 (any sof
    # iotbx reads gives the site symmetry).
    open(path, "w").write(ins_text(name, "10.5"))
    xs = xray.structure.from_shelx(filename=path, strictly_shelxl=False)
    order = xs.space_group().order_z()
    fractions = {sc.label.upper(): sc.multiplicity() / order for sc in xs.scatterers()}
    open(path, "w").write(ins_text(name, sof, fractions))
    return xray.structure.from_shelx(filename=path, strictly_shelxl=False)


def kvc_occupancies(path):
    """label -> Occ of the atom lines of a control file."""
    out = {}
    for line in open(path, errors="replace"):
        w = line.split()
        if len(w) >= 7 and not line.startswith("!"):
            try:
                out[w[0].upper()] = float(w[6])
            except ValueError:
                continue
    return out


def one_case(top, tools, name, sof_name):
    kv2k, phaseport, tabrell = tools
    sof = SOFS[sof_name]
    case = "%s, sof %s" % (name, sof_name)
    kinds = {label.upper(): kind for label, _, _, kind in STRUCTURES[name][4]}
    for road in ("phaseport", "tabrell"):
        work = os.path.join(top, "%s_%s_%s" % (name.replace("-", "m"), sof_name.split()[0], road))
        os.makedirs(work)
        job = "sites"
        open(os.path.join(work, job + ".ins"), "w").write(ins_text(name, sof))
        if road == "phaseport":
            # Phaseport takes a SHELX file from a list of files.
            open(os.path.join(work, job + ".buf"), "w").write(job + ".ins\n")
            kvc, why = sweep.phaseport_road(phaseport, work, job + ".buf")
        else:
            kvc, why = sweep.tabrell_road(tabrell, work, job + ".ins", button="Load SHELX file")
        if not check(kvc is not None, "%s %s: %s" % (case, road, why)):
            continue
        xs = reference(work, name, sof)
        order = xs.space_group().order_z()
        occ = kvc_occupancies(kvc)
        for sc in xs.scatterers():
            label = sc.label.upper()
            want = sc.occupancy * sc.multiplicity() / order
            got = occ.get(label)
            check(got is not None and abs(got - want) <= 2e-7 * max(1.0, want),
                  "%s %s: %s on the %s site: control-file Occ %r, cctbx's occupancy %r x m/M %d/%d = %r" %
                  (case, road, label, kinds[label], got, sc.occupancy, sc.multiplicity(), order, want))
        lam = sweep.calculation(kvc, 2, "calc")
        listed, why = sweep.run_kv2k(kv2k, work, "calc")
        if not check(listed is not None, "%s %s: %s" % (case, road, why)):
            continue
        bad = sweep.compare(sweep.scattering(xs, 2, road, {}), lam, listed)
        check(not bad, "%s %s: F^2 against cctbx: %s" % (case, road, "; ".join(bad[:3])))


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    tools = [os.path.abspath(p) for p in sys.argv[1:4]]
    top = tempfile.mkdtemp(prefix="shelx_sites_")
    n = 0
    for name in STRUCTURES:
        for sof_name in SOFS:
            one_case(top, tools, name, sof_name)
            n += 1
    if FAILURES:
        print("\n".join(FAILURES[:60]))
        print("%d failures in %d cases (work left in %s)" % (len(FAILURES), n, top))
        return 1
    shutil.rmtree(top, ignore_errors=True)
    print("%d cases: SHELX sofs on general and special positions as SHELXL reads them, on both roads" % n)
    return 0


if __name__ == "__main__":
    sys.exit(main())
