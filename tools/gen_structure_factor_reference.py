#!/usr/bin/env python3
"""Structure factors of a few crystals from cctbx, the reference of the
crystal structure-factor kernel of korvel (korvel/structure_factors).

cctbx is given the numbers the kernel receives: each species as a custom
gaussian (four a, b pairs and c of the International Tables fit that cctbx
carries) with f' and f'' from cctbx's Sasaki table at Cu Kalpha1, or, for
neutrons, the bound coherent length as a constant gaussian. Displacements:
u_star = beta / (2 pi^2), Uiso = B / (8 pi^2). The kernel sums every atom
over the whole operator list, so its occupancy is occ * m_site / M.

Output: korvel/structure_factors/tests/data/structure_factor_reference.txt,
every reflection with sin(theta)/lambda <= 0.6 of the asymmetric unit, with
F(h) and F(-h) from structure_factors(algorithm="direct"). With --check the
file is rebuilt in memory and compared with the committed one.
"""
import math
import os
import sys

try:
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import neutron, sasaki, xray_scattering
except ImportError:
    print("python3-cctbx is not installed", file=sys.stderr)
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "..", "korvel", "structure_factors", "tests", "data",
                      "structure_factor_reference.txt")
CU_KA1 = 1.540562
STOL_MAX = 0.6

# name, library symbol, cctbx symbol, cell, atoms (label, element, x, y, z,
# Biso, occ, betas or None), anomalous terms wanted.
STRUCTURES = [
    ("NaCl", "F m -3 m", "F m -3 m", (5.6402, 5.6402, 5.6402, 90, 90, 90),
     [("Na1", "Na", 0, 0, 0, 1.2, 1.0, None), ("Cl1", "Cl", 0.5, 0.5, 0.5, 0.9, 1.0, None)], False),
    ("Si_origin1", "F d -3 m:1", "F d -3 m :1", (5.4309, 5.4309, 5.4309, 90, 90, 90),
     [("Si1", "Si", 0, 0, 0, 0.46, 1.0, None)], False),
    ("Si_origin2", "F d -3 m:2", "F d -3 m :2", (5.4309, 5.4309, 5.4309, 90, 90, 90),
     [("Si1", "Si", 0.125, 0.125, 0.125, 0.46, 1.0, None)], False),
    ("Corundum", "R -3 c", "R -3 c :H", (4.7589, 4.7589, 12.9910, 90, 90, 120),
     [("Al1", "Al", 0, 0, 0.35216, 0.30, 1.0, None), ("O1", "O", 0.30624, 0, 0.25, 0.35, 1.0, None)], False),
    ("Quartz", "P 32 2 1", "P 32 2 1", (4.9134, 4.9134, 5.4052, 90, 90, 120),
     [("Si1", "Si", 0.4697, 0, 0, 0.60, 1.0, None),
      ("O1", "O", 0.4133, 0.2672, 0.1188, 1.10, 1.0, None)], True),
    ("PbSO4", "P n m a", "P n m a", (8.4800, 5.3980, 6.9590, 90, 90, 90),
     [("Pb1", "Pb", 0.1879, 0.25, 0.1673, 1.40, 1.0, None),
      ("S1", "S", 0.0654, 0.25, 0.6841, 0.80, 1.0, None),
      ("O1", "O", 0.9082, 0.25, 0.5954, 1.60, 1.0, None),
      ("O2", "O", 0.1940, 0.25, 0.5432, 1.50, 1.0, None),
      ("O3", "O", 0.0811, 0.0272, 0.8086, 1.30, 0.9, None)], True),
    ("Triclinic", "P -1", "P -1", (5.1200, 6.3400, 7.0100, 81.3, 96.7, 103.2),
     [("Fe1", "Fe", 0.1213, 0.3318, 0.2104, 0.0, 1.0, (0.0061, 0.0042, 0.0035, 0.0011, -0.0007, 0.0004)),
      ("O1", "O", 0.3822, 0.1411, 0.4307, 0.0, 0.8, (0.0102, 0.0071, 0.0064, -0.0021, 0.0013, 0.0009)),
      ("C1", "C", 0.7251, 0.6034, 0.0817, 0.9, 1.0, None)], True),
    ("Rutile", "P 42/m n m", "P 42/m n m", (4.5937, 4.5937, 2.9587, 90, 90, 90),
     [("Ti1", "Ti", 0, 0, 0, 0.42, 1.0, None), ("O1", "O", 0.3048, 0.3048, 0, 0.60, 1.0, None)], True),
]


def species_data(element, radiation, anomalous):
    """(nine coefficients a1, b1, ..., a4, b4, c; f'; f'') as the kernel reads them."""
    if radiation == "neutron":
        # cctbx tabulates fm; the kernel's unit is 1e-12 cm.
        b = neutron.neutron_news_1992_table(element).bound_coh_scatt_length().real / 10.0
        return [0.0] * 9, b, 0.0
    g = xray_scattering.it1992(element).fetch()
    coeff = []
    for a, b in zip(g.array_of_a(), g.array_of_b()):
        coeff += [a, b]
    coeff.append(g.c())
    fp = fdp = 0.0
    if anomalous:
        t = sasaki.table(element).at_angstrom(CU_KA1)
        fp, fdp = t.fp(), t.fdp()
    return coeff, fp, fdp


def gaussian_of(coeff, radiation, fp):
    if radiation == "neutron":
        return xray_scattering.gaussian(fp)
    return xray_scattering.gaussian(coeff[0:8:2], coeff[1:8:2], coeff[8])


def one_structure(name, lib_symbol, cctbx_symbol, cell, atoms, anomalous, radiation):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=cctbx_symbol)
    sps = cs.special_position_settings(min_distance_sym_equiv=0.5)
    uc = cs.unit_cell()
    order = cs.space_group().order_z()
    lines = ["structure %s %s" % (name, radiation), "group %s" % lib_symbol,
             "cell " + " ".join("%.6f" % v for v in cell)]
    scatterers = flex.xray_scatterer()
    registry = {}
    species_lines = []
    atom_lines = []
    for label, element, x, y, z, biso, occ, beta in atoms:
        coeff, fp, fdp = species_data(element, radiation, anomalous)
        if element not in registry:
            registry[element] = gaussian_of(coeff, radiation, fp)
            values = coeff + [fp, fdp]
            species_lines.append("species %s " % element + " ".join("%.8g" % v for v in values))
        if beta is None:
            sc = xray.scatterer(label=label, site=(x, y, z), u=biso / (8 * math.pi ** 2), occupancy=occ,
                                scattering_type=element)
        else:
            u_star = tuple(b / (2 * math.pi ** 2) for b in beta)
            sc = xray.scatterer(label=label, site=(x, y, z), u=u_star, occupancy=occ, scattering_type=element)
        if radiation == "xray":
            sc.fp, sc.fdp = fp, fdp
        scatterers.append(sc)
    xs = xray.structure(special_position_settings=sps, scatterers=scatterers)
    xs.scattering_type_registry(custom_dict=registry)
    table = xs.site_symmetry_table()
    for k, (label, element, x, y, z, biso, occ, beta) in enumerate(atoms):
        m = table.get(k).multiplicity()
        atom_lines.append("atom %s %s %.6f %.6f %.6f %.6f %.8g" % (label, element, x, y, z, biso, occ * m / order))
        if beta is not None:
            atom_lines.append("beta %s " % label + " ".join("%.6g" % b for b in beta))
    lines += species_lines + atom_lines
    ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2 * STOL_MAX))
    indices = flex.miller_index()
    for h in ms.indices():
        indices.append(h)
        indices.append((-h[0], -h[1], -h[2]))
    both = miller.set(cs, indices, anomalous_flag=True)
    f = both.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    for n, h in enumerate(ms.indices()):
        fh, fm = f[2 * n], f[2 * n + 1]
        lines.append("refl %d %d %d %.8e %.8e %.8e %.8e" % (h[0], h[1], h[2], fh.real, fh.imag, fm.real, fm.imag))
    lines.append("end")
    return lines


def main():
    out = ["# made by tools/gen_structure_factor_reference.py (python3-cctbx); F(h) and F(-h) per reflection"]
    for s in STRUCTURES:
        for radiation in ("xray", "neutron"):
            out += one_structure(*s, radiation=radiation)
    return write_or_check(TARGET, "\n".join(out) + "\n", "cctbx's structure factors")


if __name__ == "__main__":
    sys.exit(main())
