#!/usr/bin/env python3
"""The SHELX fixtures read by our reader and by iotbx.shelx (cctbx):
the cell, the operators as sets, positions, decoded occupancies and U
(riding atoms included), and no B beside an anisotropic atom's tensor.

usage: shelx_reference.py STRUCTURE_DUMP DATA_DIR   (exit 77: no cctbx)
"""
import json
import os
import sys
import tempfile

from reference_python import reference_module

reference_module("iotbx.shelx")
import iotbx.shelx  # noqa: E402  (available once reference_module returned)
from cctbx import adptbx, sgtbx  # noqa: E402
from iotbx.shelx import crystal_symmetry_from_ins  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

# glycine.res made here; from python3-cctbx (see data/README.md): a
# disordered structure, a P1 one with 90 atoms (two molecules, names in
# lower case), and a substructure search's file with no atoms at all; from
# drawxtl's examples: a .res padded after END with Q-peaks and a line of NUL
# bytes, and SHELX's tutorial .ins with a '!' comment on nearly every line.
FIXTURES = ["glycine.res", "thpp.ins", "sucrose_p1.res", "shelxd_se.ins", "ags4.res", "sigi.ins"]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def compare(dump, path):
    where = os.path.basename(path)
    run = unattended.run([dump, path], capture_output=True, text=True)
    if not any(line.split()[:1] and line.split()[0].upper() == "FVAR" for line in open(path, errors="replace")):
        # A substructure search's file: no atoms, refused as a CIF of none is.
        check(run.returncode != 0 and "No atom in this SHELX file" in run.stderr,
              f"{where}: a file of no atom not refused so: {run.returncode} {run.stderr.strip()}")
        return
    if run.returncode != 0:
        failures.append(f"{where}: our reader failed: {run.stderr.strip()}")
        return
    ours = json.loads(run.stdout)
    # The cell and the operators as sets (cctbx's, brought into the cell).
    symmetry = crystal_symmetry_from_ins.extract_from(path)
    ref_cell = symmetry.unit_cell().parameters()
    mine = ours["cell"] + ours["angles"]
    for k in range(6):
        check(abs(mine[k] - ref_cell[k]) < 1e-4, f"{where}: cell parameter {k} {mine[k]} != {ref_cell[k]}")
    group = symmetry.space_group()
    if not any(line.split()[:1] and line.split()[0].upper() == "LATT" for line in open(path, errors="replace")):
        # No LATT is SHELX's LATT 1, a centrosymmetric primitive lattice
        # (sigi.ins: "no LATT and SYMM needed for space group P-1");
        # extract_from takes the file as P 1.
        group = sgtbx.space_group(group)
        group.expand_smx("-x,-y,-z")
    check(ours["multip"] == group.order_z(), f"{where}: group order {ours['multip']} != {group.order_z()}")
    ref_ops = {op.mod_positive().as_xyz() for op in group}
    my_ops = {sgtbx.rt_mx(t).mod_positive().as_xyz() for t in ours["ops"]}
    check(my_ops == ref_ops, f"{where}: operators {sorted(my_ops ^ ref_ops)} not in both")
    # Not strictly SHELXL: the .res keeps its difference peaks among the atoms.
    xs = iotbx.shelx._cctbx_xray_structure_from(filename=path, strictly_shelxl=False)
    uc = xs.unit_cell()
    scatterers = xs.scatterers()
    check(len(scatterers) == len(ours["atoms"]), f"{where}: {len(ours['atoms'])} atoms, iotbx {len(scatterers)}")
    for sc, atom in zip(scatterers, ours["atoms"]):
        label = sc.label
        # SHELX names know no case: iotbx gives them in capitals.
        check(atom["label"].upper() == label.upper(), f"{where}: label {atom['label']} != {label}")
        for k in range(3):
            check(abs(atom["x"][k] - sc.site[k]) < 1e-6, f"{where}: {label} x{k} {atom['x'][k]} != {sc.site[k]}")
        # Our occupancy is the site occupancy x Mult / Multip, as a SHELX sof.
        occ = atom["occ"] * ours["multip"] / atom["mult"]
        check(abs(occ - sc.occupancy) < 1e-6, f"{where}: {label} occupancy {occ} != {sc.occupancy}")
        if sc.flags.use_u_aniso():
            ref_u = adptbx.u_star_as_u_cif(uc, sc.u_star)
            ref = [ref_u[0], ref_u[1], ref_u[2], ref_u[3], ref_u[4], ref_u[5]]
            for k in range(6):
                check(abs(atom["u"][k] - ref[k]) < 1e-7, f"{where}: {label} U{k} {atom['u'][k]} != {ref[k]}")
        check(abs(atom["uiso"] - sc.u_iso_or_equiv(uc)) < 1e-6,
              f"{where}: {label} U_eq {atom['uiso']} != {sc.u_iso_or_equiv(uc)}")
        # The displacement the structure factors take beside the tensor:
        # cctbx's U_iso of the atom, none for an anisotropic one (a B there
        # would count U_eq twice).
        u_iso = sc.u_iso if sc.flags.use_u_iso() else 0.0
        check(abs(atom["biso"] / 78.95683 - u_iso) < 1e-6,
              f"{where}: {label} B {atom['biso']} beside its tensor, cctbx's U_iso {u_iso}")


def with_defaults_written(path, out, site_fractions=None):
    """The SHELX file with SHELX's sof 11.0 and U 0.05 written in where an
    atom line leaves them out (iotbx.shelx reads no such line). With
    `site_fractions` (m/M of each atom, in order), the default sof, left
    out or written 11, is written as SHELXL writes the full site once it
    has applied its special-position constraint: 10 + m/M (10.5 on a
    two-fold axis). iotbx.shelx applies no such constraint and takes 11.0
    on a special position as M/m full sites."""
    lines = []
    k = 0
    for line in open(path):
        words = line.split()
        atom = len(words) >= 5 and words[0].upper() not in ("CELL", "ZERR", "SYMM", "UNIT", "FVAR", "TITL")
        if atom:
            full = len(words) == 5 or float(words[5]) == 11.0
            sof = "%.9f" % (10 + site_fractions[k]) if site_fractions and full else \
                ("11.0" if len(words) == 5 else words[5])
            line = " ".join(words[:5] + [sof] + (words[6:] or ["0.05"])) + "\n"
            k += 1
        lines.append(line)
    with open(out, "w") as f:
        f.writelines(lines)


def compare_left_out(dump, path):
    """Our reading of the atoms that leave values out against iotbx's of the
    same lines with the defaults written: the same atoms, the default sof
    on a special position the full site (our occupancy m/M, iotbx's 1)."""
    where = os.path.basename(path)
    ours = unattended.run([dump, path], capture_output=True, text=True)
    if ours.returncode != 0:
        failures.append(f"{where}: our reader failed: {ours.stderr.strip()}")
        return
    atoms = json.loads(ours.stdout)
    multip = atoms["multip"]
    with tempfile.TemporaryDirectory() as tmp:
        written = os.path.join(tmp, "written.ins")
        with_defaults_written(path, written)
        # The sites' m/M as cctbx finds them (multiplicity over the order).
        xs = iotbx.shelx._cctbx_xray_structure_from(filename=written, strictly_shelxl=False)
        order = xs.space_group().order_z()
        with_defaults_written(path, written, [sc.multiplicity() / order for sc in xs.scatterers()])
        xs = iotbx.shelx._cctbx_xray_structure_from(filename=written, strictly_shelxl=False)
        uc = xs.unit_cell()
        check(len(xs.scatterers()) == len(atoms["atoms"]), f"{where}: atom counts differ")
        for sc, atom in zip(xs.scatterers(), atoms["atoms"]):
            check(atom["mult"] == sc.multiplicity(), f"{where}: {sc.label} multiplicity {atom['mult']} != "
                  f"{sc.multiplicity()}")
            occ = atom["occ"] * multip / atom["mult"]
            check(abs(occ - sc.occupancy) < 1e-6, f"{where}: {sc.label} occupancy {occ} != {sc.occupancy}")
            check(abs(atom["uiso"] - sc.u_iso_or_equiv(uc)) < 1e-7,
                  f"{where}: {sc.label} U {atom['uiso']} != {sc.u_iso_or_equiv(uc)}")


def main():
    dump, data = sys.argv[1], sys.argv[2]
    for name in FIXTURES:
        compare(dump, os.path.join(data, name))
    compare_left_out(dump, os.path.join(data, "left_out.ins"))
    for f in failures:
        print("FAIL", f)
    print(f"{len(FIXTURES) + 1} SHELX fixtures compared with iotbx.shelx: {len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
