#!/usr/bin/env python3
"""Phaseport on CIFs with the dotted names of the newer dictionaries.

cctbx writes a structure with its default names (_cell.length_a,
_space_group_symop.operation_xyz, _symmetry.space_group_name_H-M, ...) and,
asked for the core CIF 1.1 names, with their underscore spellings; a third
file has every name dotted (_atom_site.fract_x, _atom_site_aniso.U_11 as
well). Phaseport must write the same control file from all three, and its
phase must be gemmi's reading of the CIF 1.1 file.
"""
import os
import re
import subprocess
import sys
import tempfile

try:
    import gemmi  # noqa: F401  (through phaseport_reference)
    import iotbx.cif
    from cctbx import adptbx, crystal, xray
    from cctbx.array_family import flex
except ImportError:
    print("python3-cctbx and python3-gemmi are needed", file=sys.stderr)
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from phaseport_reference import compare_with_gemmi, read_phases  # noqa: E402

# name, cell, group, atoms: label, element, site, U (a number, or U11 U22 U33 U12 U13 U23), occupancy
STRUCTURES = [
    ("spinel", (8.083, 8.083, 8.083, 90, 90, 90), "F d -3 m :2",
     [("Mg1", "Mg", (0.125, 0.125, 0.125), 0.005, 1.0), ("Al1", "Al", (0.5, 0.5, 0.5), 0.004, 1.0),
      ("O1", "O", (0.2624, 0.2624, 0.2624), (0.006, 0.006, 0.006, 0.0004, 0.0004, 0.0004), 1.0)]),
    ("mono", (7.123, 9.456, 11.789, 90, 101.23, 90), "P 1 21/c 1",
     [("Fe1", "Fe", (0.1234, 0.2345, 0.3456), (0.011, 0.013, 0.009, 0.001, 0.002, -0.0015), 1.0),
      ("O1", "O", (0.41, 0.07, 0.18), 0.02, 0.5), ("O2", "O", (0.5, 0.0, 0.0), 0.015, 1.0)]),
]


def structure(cell, group, atoms):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    sc = flex.xray_scatterer()
    for label, element, site, u, occ in atoms:
        if isinstance(u, tuple):
            u = adptbx.u_cart_as_u_star(cs.unit_cell(), adptbx.u_cif_as_u_cart(cs.unit_cell(), u))
        sc.append(xray.scatterer(label=label, site=site, u=u, occupancy=occ, scattering_type=element))
    return xray.structure(crystal_symmetry=cs, scatterers=sc)


def cif_text(name, xs, form):
    model = iotbx.cif.model.cif()
    model[name] = xs.as_cif_block() if form is None else xs.as_cif_block(format=form)
    return str(model)


def all_dotted(text):
    """Every name of the core categories with its category and attribute
    parted by a dot."""
    return re.sub(r"(?m)^(\s*)_(atom_site_aniso|atom_site|atom_type|cell|space_group_symop|space_group|"
                  r"symmetry_equiv|symmetry)_", r"\1_\2.", text)


def phaseport_text(program, work, name, text):
    """The control file that phaseport writes from the CIF text, or the end
    of its screen when it fails."""
    os.makedirs(work)
    with open(os.path.join(work, name + ".cif"), "w") as f:
        f.write(text)
    done = subprocess.run([program, name + ".cif", "--no-wait"], cwd=work, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
    if done.returncode != 0:
        return None, "phaseport ended with status %d:\n%s" % (done.returncode, done.stdout[-600:])
    return open(os.path.join(work, name + ".kvc")).read(), None


def main():
    program = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, cell, group, atoms in STRUCTURES:
            xs = structure(cell, group, atoms)
            core = cif_text(name, xs, "coreCIF")
            default = cif_text(name, xs, None)
            if "_cell.length_a" not in default:
                failures.append(f"{name}: cctbx's default CIF holds no _cell.length_a")
            variants = {"core": core, "cctbx default": default, "all dotted": all_dotted(default)}
            kvc = {}
            for v, text in variants.items():
                kvc[v], why = phaseport_text(program, os.path.join(tmp, name, v.replace(" ", "_")), name, text)
                if why:
                    failures.append(f"{name}, {v} CIF: {why}")
            if kvc["core"] is None:
                continue
            for v in ("cctbx default", "all dotted"):
                if kvc[v] is not None and kvc[v] != kvc["core"]:
                    failures.append(f"{name}: the control file of the {v} CIF differs from the CIF 1.1 one's")
            phases = read_phases(os.path.join(tmp, name, "core", name + ".kvc"))
            if len(phases) != 1:
                failures.append(f"{name}: {len(phases)} phases")
                continue
            failures += compare_with_gemmi(os.path.join(tmp, name, "core", name + ".cif"), phases[0])
    for m in failures:
        print(m)
    print(f"{len(STRUCTURES)} structures in three spellings compared")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
