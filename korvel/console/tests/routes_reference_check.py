#!/usr/bin/python3
"""The F^2 of time-of-flight and energy-dispersive patterns against
independent references.

The console test program runs kv2k on the phases of
korvel/console/tests/data/routes simulated on a time-of-flight bank and on an
energy-dispersive pattern (test StructureRoutes.TimeOfFlightAndEnergyDispersive
ReflectionsStandWhereCellAndInstrumentPutThem) and writes each reflection's
F^2, magnetic part and d. Here:
  - nuclear phases and the nuclear part of the nuclear-and-magnetic ones:
    cctbx |F|^2 by direct summation with the suite's neutron lengths;
  - the rigid F-Mn-F group: its atoms placed by hand (centre + E u with
    E = Rz(PHI) Ry(THETA) Rz(CHI) and u the spherical coordinates of the
    atom), then cctbx;
  - magnetic parts: numpy, F_M = 0.2695 sum_j <j0>(s) exp(-B s^2) M_j
    exp(2 pi i (h + k).r_j) with <j0> of Mn2+ (Brown's coefficients,
    International Tables C 4.4.5), s = 1/(2d) of h + k, and
    |F_M,perp|^2 = |F_M - (F_M.e) e|^2.

    routes_reference_check.py <korvel_console_tests>
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "structure_factors", "tests"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
from reference_table import table_rows  # noqa: E402

try:
    import numpy as np
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import xray_scattering
except ImportError:
    print("python3-cctbx and numpy are needed")
    sys.exit(77)

import make_example_pattern  # noqa: E402  (the suite's neutron lengths)

# The neutron's magnetic length of one Bohr magneton, r_e gamma_n / 2 in
# 10^-12 cm (CODATA 2018: r_e = 2.8179403262 fm, gamma_n = 1.91304276).
P_MAG = 0.28179403262 * 1.91304276 / 2
J0_MN2 = (0.4220, 17.684, 0.5948, 6.005, 0.0043, -0.609, -0.0219)

MNF2 = (4.873, 4.873, 3.310, 90, 90, 90)
CUBE = (4.445, 4.445, 4.445, 90, 90, 90)
RIGID = (5.0, 6.0, 7.0, 90, 90, 90)


def rigid_atoms():
    """The free Mn and the F-Mn-F group of rigid.txt: centre (0.3, 0.6, 0.7),
    THETA 30, PHI 45, CHI 10 degrees, the F at r 1.8 A, theta 90, phi 0 and
    180."""
    def rz(a):
        c, s = math.cos(a), math.sin(a)
        return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])

    def ry(a):
        c, s = math.cos(a), math.sin(a)
        return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])

    t, p, c = (math.radians(v) for v in (30.0, 45.0, 10.0))
    e = rz(p) @ ry(t) @ rz(c)
    centre = np.array([0.3, 0.6, 0.7])
    atoms = [("Mn", "Mn", (0.1, 0.2, 0.3), 0.60), ("MF1", "Mn", tuple(centre), 0.60)]
    for label, phi in (("MF2", 0.0), ("MF3", 180.0)):
        th, ph = math.radians(90.0), math.radians(phi)
        u = 1.8 * np.array([math.sin(th) * math.cos(ph), math.sin(th) * math.sin(ph), math.cos(th)])
        atoms.append((label, "F", tuple(centre + (e @ u) / np.array(RIGID[:3])), 0.75))
    return atoms


# fixture: (cell, symbol, nuclear atoms (label, element, site, Biso),
#           magnetic atoms (site, Biso, moment along a, b, c), vector)
PHASES = {
    "crystal": (MNF2, "P 42/m n m", [("Mn", "Mn", (0, 0, 0), 0.60), ("F", "F", (0.305, 0.305, 0), 0.75)], [], None),
    "rigid": (RIGID, "P 21 21 21", rigid_atoms(), [], None),
    "magnetic": (MNF2, "P 1", [], [((0, 0, 0), 0.6, (1.5, 0.5, 4.0)), ((0.5, 0.5, 0.5), 0.6, (-1.5, -0.5, -4.0))], None),
    "satellite": (CUBE, "P 1", [], [((0, 0, 0), 0.6, (2.0, -1.0, 3.0))], (0.5, 0.5, 0.5)),
    "nucmag_k0": (MNF2, "P 1",
                  [("Mn1", "Mn", (0, 0, 0), 0.60), ("Mn2", "Mn", (0.5, 0.5, 0.5), 0.60),
                   ("F1", "F", (0.305, 0.305, 0), 0.75), ("F2", "F", (0.695, 0.695, 0), 0.75),
                   ("F3", "F", (0.805, 0.195, 0.5), 0.75), ("F4", "F", (0.195, 0.805, 0.5), 0.75)],
                  [((0, 0, 0), 0.6, (1.5, 0.5, 4.0)), ((0.5, 0.5, 0.5), 0.6, (-1.5, -0.5, -4.0))], None),
    "nucmag_k": (CUBE, "P 1", [("Mn1", "Mn", (0, 0, 0), 0.60), ("O1", "O", (0.5, 0.5, 0.5), 0.50)],
                 [((0, 0, 0), 0.6, (2.0, -1.0, 3.0))], (0.5, 0.5, 0.5)),
}


def j0(s):
    a, ea, b, eb, c, ec, d = J0_MN2
    return a * math.exp(-ea * s * s) + b * math.exp(-eb * s * s) + c * math.exp(-ec * s * s) + d


def magnetic_f2(cell, atoms, g):
    """|F_M,perp|^2 of scattering vector g (real indices) of an orthogonal
    cell, moments in Bohr magnetons along a, b, c."""
    q = np.array(g) / np.array(cell[:3])        # Cartesian, 1/A
    s = 0.5 * np.linalg.norm(q)
    e = q / np.linalg.norm(q)
    f = np.zeros(3, dtype=complex)
    for site, biso, m in atoms:
        f += P_MAG * j0(s) * math.exp(-biso * s * s) * np.array(m) * np.exp(2j * math.pi * np.dot(g, site))
    perp = f - np.dot(f, e) * e
    return float(np.vdot(perp, perp).real)


def nuclear_f2(cell, symbol, atoms, indices):
    scat = make_example_pattern.suite_scattering(tuple(sorted({a[1] for a in atoms})))
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    scatterers = flex.xray_scatterer()
    for label, element, site, biso in atoms:
        scatterers.append(xray.scatterer(label=label, site=site, u=biso / (8 * math.pi ** 2), occupancy=1.0,
                                         scattering_type=element))
    xs = xray.structure(special_position_settings=cs.special_position_settings(min_distance_sym_equiv=0.01),
                        scatterers=scatterers)
    xs.scattering_type_registry(custom_dict={e: xray_scattering.gaussian(scat[e]["fermi"]) for e in scat})
    return list(miller.set(cs, flex.miller_index(indices), anomalous_flag=False).structure_factors_from_scatterers(
        xs, algorithm="direct").f_calc().intensities().data())


def main(program):
    rows = table_rows(program, "StructureRoutes.TimeOfFlightAndEnergyDispersiveReflectionsStandWhereCellAndInstrumentPutThem",
                      "KORVEL_ROUTES_TABLE")
    if rows is None:
        return 1
    bad = compared = 0
    for (fixture, uni), (cell, symbol, nuclear, moments, kvec) in (
            ((f, u), PHASES[f]) for f, u in sorted({(r[0], r[1]) for r in rows})):
        mine = [r for r in rows if r[0] == fixture and r[1] == uni]
        hkl = [tuple(int(v) for v in r[2:5]) for r in mine]
        vec = [int(r[5]) for r in mine]
        main_refl = [h for h, v in zip(hkl, vec) if v == 0]
        nuc = dict(zip(main_refl, nuclear_f2(cell, symbol, nuclear, main_refl))) if nuclear and main_refl else {}
        top = 0.0
        refs = []
        for h, v, r in zip(hkl, vec, mine):
            g = np.array(h, dtype=float) + (v * np.array(kvec) if v else 0.0)
            # Nuclear intensity on the main reflections; the magnetic part
            # with k = 0 there or on the satellites of the vector.
            n = nuc.get(h, 0.0) if v == 0 else 0.0
            m = magnetic_f2(cell, moments, g) if moments and (v != 0 or kvec is None) else 0.0
            refs.append((n + m, m))
            top = max(top, n + m)
        for h, v, r, (f2, m) in zip(hkl, vec, mine, refs):
            ours, ours_m = float(r[6]), float(r[7])
            tol = 2e-4 * max(f2, 1e-3 * top)
            compared += 1
            if abs(ours - f2) > tol or abs(ours_m - m) > tol:
                bad += 1
                if bad <= 20:
                    print("%s (data kind %s) %s vector %d: F^2 %s (magnetic %s), reference %.6g (magnetic %.6g)" %
                          (fixture, uni, h, v, r[6], r[7], f2, m))
        print("%s on data kind %s: %d reflections compared" % (fixture, uni, len(mine)))
    print("%d F^2 compared, %d differ" % (compared, bad))
    return 1 if bad or not compared else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
