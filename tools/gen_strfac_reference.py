#!/usr/bin/env python3
"""Structure factors of a few crystals by cctbx direct summation, the
reference of the library's structure-factor module (lib/structure_factors).

cctbx is given the library's own scattering data, read from the committed
tables of lib/formats: each species' four a, b pairs and c as a custom
gaussian, f' and f'' of the Cu Kalpha1 column as the scatterers' fp and fdp,
the Fermi length as a constant gaussian (neutrons, 1e-12 cm). Electrons go
through the Mott-Bethe formula with numpy: fe = 0.023934 (Z - f0(s)) / s^2,
so F_e(h) = 0.023934 / s^2 (F_Z(h) - F_0(h)) with F_Z from constant factors
Z and F_0 from the X-ray gaussians without anomalous terms.

Displacements: u_star = beta / (2 pi^2), Uiso = B / (8 pi^2). The library
sums every atom over the whole group, so its occupancy is occ m_site / M.
Every number goes to cctbx as the library holds it, rounded to single
precision (positions, displacements, occupancies, table values): the weak
reflections are compared to 1e-5, which the rounding of the inputs alone
would exceed.

Output: lib/structure_factors/tests/data/strfac_reference.txt: every
reflection with 0 < sin(theta)/lambda <= 0.5 of the asymmetric unit with
sin(theta)/lambda, F(h) and F(-h). With --check the file is rebuilt in
memory and compared with the committed one. With --time the direct f_calc
of the benchmark structure (100 anisotropic atoms, 10,000 reflections, a
group of 24 reduced operators) is timed and nothing is written.
"""
import math
import os
import re
import sys
import time

try:
    import numpy as np
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import xray_scattering
except ImportError:
    print("python3-cctbx or python3-numpy is not installed", file=sys.stderr)
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
TARGET = os.path.join(ROOT, "lib", "structure_factors", "tests", "data", "strfac_reference.txt")
CU_KA1 = 1.54059
CU_COLUMN = 2  # Cr, Fe, Cu, Mo, Ag
STOL_MAX = 0.5
MOTT_BETHE = 0.023934

NUM = r"(-?[0-9.]+(?:e-?[0-9]+)?)f"


def f32(v):
    return float(np.float32(v))


def read_tables():
    """The library's X-ray rows (key -> Z, a, b, c), anomalous rows (key ->
    f', f'' at Cu) and Fermi lengths (upper-case symbol -> b)."""
    def text(name):
        return open(os.path.join(ROOT, "lib", "formats", name)).read()
    xray_rows = {}
    pat = re.compile(r'\{"([^"]+)", (\d+), \{' + ", ".join([NUM] * 4) + r"\}, \{" + ", ".join([NUM] * 4) +
                     r"\}, " + NUM + r"\}")
    for m in pat.finditer(text("element_tables_xray_data.cpp")):
        v = [f32(x) for x in m.groups()[2:]]
        xray_rows.setdefault(m.group(1), (int(m.group(2)), v[0:4], v[4:8], v[8]))
    anomalous = {}
    pat = re.compile(r'\{"([a-z ]+)", \{' + ", ".join([NUM] * 5) + r"\}, \{" + ", ".join([NUM] * 5) + r"\}\}")
    for m in pat.finditer(text("element_tables_anomalous_data.cpp")):
        v = [f32(x) for x in m.groups()[1:]]
        anomalous.setdefault(m.group(1).strip(), (v[CU_COLUMN], v[5 + CU_COLUMN]))
    fermi = {}
    pat = re.compile(r'\{"([A-Z]+)", "[^"]*", \d+, [^{]*\{[^}]*\}, \{[^}]*\}, ' + NUM)
    for m in pat.finditer(text("element_tables_elements_data.cpp")):
        fermi.setdefault(m.group(1), f32(m.group(2)))
    if len(xray_rows) < 200 or len(anomalous) < 90 or len(fermi) < 100:
        raise SystemExit("could not read the library's tables")
    return xray_rows, anomalous, fermi


# name, group symbol (library, cctbx), cell, anomalous terms, atoms (label,
# element, x, y, z, Biso, occ, betas or None).
STRUCTURES = [
    ("NaCl", "F m -3 m", "F m -3 m", (5.6402, 5.6402, 5.6402, 90, 90, 90), False,
     [("Na1", "Na", 0, 0, 0, 1.2, 1.0, None), ("Cl1", "Cl", 0.5, 0.5, 0.5, 0.9, 1.0, None)]),
    ("Si_origin1", "F d -3 m:1", "F d -3 m :1", (5.4309, 5.4309, 5.4309, 90, 90, 90), False,
     [("Si1", "Si", 0, 0, 0, 0.46, 1.0, None)]),
    ("Si_origin2", "F d -3 m:2", "F d -3 m :2", (5.4309, 5.4309, 5.4309, 90, 90, 90), False,
     [("Si1", "Si", 0.125, 0.125, 0.125, 0.46, 1.0, None)]),
    ("Corundum", "R -3 c", "R -3 c :H", (4.7589, 4.7589, 12.9910, 90, 90, 120), False,
     [("Al1", "Al", 0, 0, 0.35216, 0.30, 1.0, None), ("O1", "O", 0.30624, 0, 0.25, 0.35, 1.0, None)]),
    ("Quartz", "P 32 2 1", "P 32 2 1", (4.9134, 4.9134, 5.4052, 90, 90, 120), True,
     [("Si1", "Si", 0.4697, 0, 0, 0.60, 1.0, None),
      ("O1", "O", 0.4133, 0.2672, 0.1188, 1.10, 1.0, None)]),
    ("Triclinic", "P -1", "P -1", (5.1200, 6.3400, 7.0100, 81.3, 96.7, 103.2), True,
     [("Fe1", "Fe", 0.1213, 0.3318, 0.2104, 0.0, 1.0, (0.0061, 0.0042, 0.0035, 0.0011, -0.0007, 0.0004)),
      ("O1", "O", 0.3822, 0.1411, 0.4307, 0.0, 0.8, (0.0102, 0.0071, 0.0064, -0.0021, 0.0013, 0.0009)),
      ("C1", "C", 0.7251, 0.6034, 0.0817, 0.9, 1.0, None)]),
]


def f_calc(cs, atoms, registry, fp_fdp, indices):
    sps = cs.special_position_settings(min_distance_sym_equiv=0.0)
    scatterers = flex.xray_scatterer()
    for label, element, x, y, z, biso, occ, beta in atoms:
        if beta is None:
            sc = xray.scatterer(label=label, site=(x, y, z), u=biso / (8 * math.pi ** 2), occupancy=occ,
                                scattering_type=element)
        else:
            u_star = tuple(b / (2 * math.pi ** 2) for b in beta)
            sc = xray.scatterer(label=label, site=(x, y, z), u=u_star, occupancy=occ, scattering_type=element)
        sc.fp, sc.fdp = fp_fdp.get(element, (0.0, 0.0))
        scatterers.append(sc)
    xs = xray.structure(special_position_settings=sps, scatterers=scatterers)
    xs.scattering_type_registry(custom_dict=registry)
    ms = miller.set(cs, indices, anomalous_flag=True)
    return np.array(ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data())


def one_structure(tables, name, lib_symbol, cctbx_symbol, cell, anomalous, atoms):
    xray_rows, anom, fermi = tables
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=cctbx_symbol)
    table = cs.special_position_settings(min_distance_sym_equiv=0.5).site_symmetry_table(
        sites_frac=flex.vec3_double([a[2:5] for a in atoms]))
    order = cs.space_group().order_z()
    # The atoms as the library holds them: single precision, the occupancy
    # with the site multiplicity in it.
    atoms = [(label, element, f32(x), f32(y), f32(z), f32(biso), f32(occ * table.get(k).multiplicity() / order),
              None if beta is None else tuple(f32(b) for b in beta))
             for k, (label, element, x, y, z, biso, occ, beta) in enumerate(atoms)]
    ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2 * STOL_MAX))
    indices = flex.miller_index()
    for h in ms.indices():
        indices.append(h)
        indices.append((-h[0], -h[1], -h[2]))
    stol = np.array([cs.unit_cell().stol(h) for h in ms.indices()])
    elements = sorted({a[1] for a in atoms})
    gauss = {e: xray_scattering.gaussian(xray_rows[e.lower()][1], xray_rows[e.lower()][2], xray_rows[e.lower()][3])
             for e in elements}
    fpp = {e: anom[e.lower()] for e in elements} if anomalous else {}
    results = {
        "xray": f_calc(cs, atoms, gauss, fpp, indices),
        "neutron": f_calc(cs, atoms, {e: xray_scattering.gaussian(fermi[e.upper()]) for e in elements}, {}, indices),
    }
    f_z = f_calc(cs, atoms, {e: xray_scattering.gaussian(float(xray_rows[e.lower()][0])) for e in elements}, {},
                 indices)
    f_0 = f_calc(cs, atoms, gauss, {}, indices)
    results["electron"] = f32(MOTT_BETHE) / np.repeat(stol, 2) ** 2 * (f_z - f_0)

    lines = []
    for radiation in ("xray", "neutron", "electron"):
        lines += ["structure %s %s" % (name, radiation), "group %s" % lib_symbol,
                  "wavelength %s" % (CU_KA1 if anomalous and radiation == "xray" else "none")]
        for label, element, x, y, z, biso, occ, beta in atoms:
            lines.append("atom %s %s %.9g %.9g %.9g %.9g %.9g" % (label, element, x, y, z, biso, occ))
            if beta is not None:
                lines.append("beta " + " ".join("%.9g" % b for b in beta))
        f = results[radiation]
        for n, h in enumerate(ms.indices()):
            fh, fm = f[2 * n], f[2 * n + 1]
            lines.append("refl %d %d %d %.9g %.8e %.8e %.8e %.8e" % (h[0], h[1], h[2], stol[n], fh.real, fh.imag,
                                                                      fm.real, fm.imag))
        lines.append("end")
    return lines


def time_benchmark():
    """cctbx direct f_calc of the structure of bench/structure_factor_lists_bench.cpp:
    100 anisotropic atoms (O, C, N, Fe, Si in turn at random positions) in
    P 43 3 2 (24 operators), a = 30 angstrom, the 10,000 reflections of the
    benchmark, X-rays with f', f'' at Cu Kalpha1."""
    tables = read_tables()
    rng = np.random.default_rng(84)
    cs = crystal.symmetry(unit_cell=(30.0, 30.0, 30.0, 90, 90, 90), space_group_symbol="P 43 3 2")
    sps = cs.special_position_settings(min_distance_sym_equiv=0.0)
    elements = ["O", "C", "N", "Fe", "Si"]
    beta = (0.0010, 0.0012, 0.0009, 0.0002, -0.0001, 0.0001)
    scatterers = flex.xray_scatterer()
    for j in range(100):
        e = elements[j % 5]
        sc = xray.scatterer(label="%s%d" % (e, j), site=tuple(rng.uniform(0.0, 1.0, 3)),
                            u=tuple(b / (2 * math.pi ** 2) for b in beta), scattering_type=e)
        sc.fp, sc.fdp = tables[1][e.lower()]
        scatterers.append(sc)
    xs = xray.structure(special_position_settings=sps, scatterers=scatterers)
    xs.scattering_type_registry(custom_dict={e: xray_scattering.gaussian(*tables[0][e.lower()][1:]) for e in elements})
    indices = flex.miller_index()
    for h in range(0, 41):
        for k in range(-40, 41):
            for l in range(-40, 41):
                if len(indices) < 10000 and (h, k, l) != (0, 0, 0):
                    indices.append((h, k, l))
    ms = miller.set(cs, indices, anomalous_flag=True)
    best = 1e30
    for _ in range(3):
        t0 = time.perf_counter()
        ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
        best = min(best, time.perf_counter() - t0)
    print("cctbx direct f_calc: %d atoms, %d reflections, %d operators: %.1f ms" %
          (xs.scatterers().size(), ms.size(), cs.space_group().order_z(), best * 1e3))
    return 0


def main():
    if "--time" in sys.argv[1:]:
        return time_benchmark()
    tables = read_tables()
    out = ["# made by tools/gen_strfac_reference.py (python3-cctbx, python3-numpy): stol, F(h), F(-h)"]
    for s in STRUCTURES:
        out += one_structure(tables, *s)
    return write_or_check(TARGET, "\n".join(out) + "\n", "cctbx's structure factors")


if __name__ == "__main__":
    sys.exit(main())
