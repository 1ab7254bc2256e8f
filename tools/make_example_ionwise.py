#!/usr/bin/env python3
"""The worked example of ionwise: the olivine LiFePO4 (triphylite, P n m a,
a = 10.332, b = 6.010, c = 4.692 A; Streltsov et al.'s positions) as a CIF
file without any charges.

Writes examples/ionwise/LiFePO4.cif. --check rebuilds it and compares;
--run WORK IONWISE runs ionwise on a copy in WORK and checks the formal
charges of LiFePO4.fch and LiFePO4_fch.lcf against the valences that
pymatgen's BVAnalyzer assigns to the same structure, and the Valdris block
that ends LiFePO4_fch.lcf (the grid from the cell lengths, the mobile Li+1).
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import example_support as ex  # noqa: E402

CELL = (10.3320, 6.0100, 4.6920, 90.0, 90.0, 90.0)
GROUP = "P n m a"
ATOMS = [("Li1", "Li", (0.00000, 0.00000, 0.00000)), ("Fe1", "Fe", (0.28222, 0.25000, 0.97472)),
         ("P1", "P", (0.09486, 0.25000, 0.41820)), ("O1", "O", (0.09678, 0.25000, 0.74279)),
         ("O2", "O", (0.45710, 0.25000, 0.20602)), ("O3", "O", (0.16558, 0.04646, 0.28444))]


def cif():
    lines = ["data_LiFePO4", "_chemical_name_common 'lithium iron phosphate, olivine (triphylite)'",
             "_chemical_formula_sum 'Li Fe P O4'"]
    for name, v in zip(("a", "b", "c"), CELL[:3]):
        lines.append("_cell_length_%s %.4f" % (name, v))
    for name, v in zip(("alpha", "beta", "gamma"), CELL[3:]):
        lines.append("_cell_angle_%s %.1f" % (name, v))
    lines += ["_symmetry_space_group_name_H-M '%s'" % GROUP, "_symmetry_Int_Tables_number 62", "loop_",
              "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
              "_atom_site_fract_z", "_atom_site_occupancy"]
    lines += ["%-4s %-2s %8.5f %8.5f %8.5f 1.0" % (label, el, *x) for label, el, x in ATOMS]
    return {"LiFePO4.cif": "\n".join(lines) + "\n"}


def pymatgen_valences():
    """The BVAnalyzer valence of each site of ATOMS, from the structure
    expanded by pymatgen's own symmetry."""
    import warnings
    from pymatgen.analysis.bond_valence import BVAnalyzer
    from pymatgen.core import Lattice, Structure
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        s = Structure.from_spacegroup(GROUP.replace(" ", ""), Lattice.from_parameters(*CELL),
                                      [el for _, el, _ in ATOMS], [x for _, _, x in ATOMS])
        valences = BVAnalyzer().get_valences(s)
    out = {}
    for site, v in zip(s, valences):
        for label, el, x in ATOMS:
            d = [(a - b) - round(a - b) for a, b in zip(site.frac_coords, x)]
            if max(abs(t) for t in d) < 1e-4:
                out[label] = v
    return out


def run(work, programs):
    (ionwise,) = programs
    checks, screen = ex.start_run(work, [ionwise, "LiFePO4.cif", "--no-wait"])
    if screen is None:
        return checks.failures
    checks.check("Total number of treated files:     1" in screen, "the screen does not count one treated file")
    want = pymatgen_valences()
    checks.check(len(want) == len(ATOMS), "pymatgen's structure lost sites: %s" % want)
    report = ex.read_text(os.path.join(work, "LiFePO4.fch"), checks) or ""
    block = report.split(" => Formal Charges:")[-1]
    got = {m.group(1): float(m.group(2)) for m in re.finditer(r"^    (\S+)\s*:\s*(-?[0-9.]+)$", block, re.M)}
    lcf = ex.read_text(os.path.join(work, "LiFePO4_fch.lcf"), checks) or ""
    in_lcf = {}
    for line in lcf.splitlines():
        w = line.split()
        if w and w[0] == "Atom":
            in_lcf[w[1]] = float(w[9])
    for label, _, _ in ATOMS:
        if label in want:
            checks.near(got.get(label, float("nan")), want[label], 1e-6, "charge of %s in LiFePO4.fch" % label)
            checks.near(in_lcf.get(label, float("nan")), want[label], 1e-6, "charge of %s in LiFePO4_fch.lcf" % label)
    bvel = [line for line in lcf.splitlines() if line.startswith("BVEL")]
    grid = tuple(int(round(10 * v)) for v in CELL[:3])
    checks.check(bvel == ["BVEL %5d%5d%5d Li+1  %8.2f%8.2f" % (*grid, 10.0, 3.0)],
                 "the BVEL line of LiFePO4_fch.lcf: %s" % bvel)
    checks.check(lcf.rstrip().endswith("PERCOLATION   3.5"), "LiFePO4_fch.lcf does not end with PERCOLATION")
    return checks.failures


def main():
    return ex.main("ionwise", cif, run, ("pymatgen",))


if __name__ == "__main__":
    sys.exit(main())
