#!/usr/bin/env python3
"""The example of Phaseport: spinel MgAl2O4 (F d -3 m, origin choice 2,
a = 8.083 A, O on 32e at x = 0.2624; Mg and Al isotropic, O anisotropic)
written as a CIF by cctbx, and a pattern buffer file that asks for a
calculated X-ray pattern of it.

--run WORK phaseport kv2k: in a fresh copy, `phaseport spinel.cif` must
write a control file whose cell, group and atoms are gemmi's reading of the
CIF (occupancies as site fractions, B = 8 pi^2 U, betas from U); then
`phaseport -file calc.buf` and `kv2k spinel` must compute the pattern, with
the sites' multiplicities, the reflections, their multiplicities and
d-spacings and their relative intensities those of cctbx for the same CIF.
"""
import math
import os
import sys

try:
    import gemmi  # noqa: F401  (the reference reader of the check)
    import iotbx.cif
    from cctbx import adptbx, crystal, miller, xray
    from cctbx.array_family import flex
except ImportError:
    print("python3-cctbx and python3-gemmi are needed", file=sys.stderr)
    sys.exit(77)

import example_support as ex

sys.path.insert(0, os.path.join(ex.ROOT, "phaseport", "tests"))
from phaseport_reference import compare_with_gemmi, read_phases  # noqa: E402

NAME = "phaseport"
CELL = 8.083
# label, x (all three coordinates), U (Uiso, or U11 and U12 for the aniso O)
ATOMS = [("Mg", 0.125, 0.0050), ("Al", 0.5, 0.0040), ("O", 0.2624, (0.0060, 0.0004))]
CU_KA1, CU_KA2 = 1.540598, 1.544426   # the wavelengths of a calculated X-ray pattern

BUFFER = """spinel.cif
NPATT 1
! the resolution file (none here), Res (0: none) and Job (0: X-rays)
IRF_FILE: 0 0
! the data file (none: a calculated pattern), Ins and the integrated-intensity flag
DAT_FILE: 10 0
"""


def spinel_cif():
    cs = crystal.symmetry(unit_cell=(CELL, CELL, CELL, 90, 90, 90), space_group_symbol="F d -3 m :2")
    sc = flex.xray_scatterer()
    for label, x, u in ATOMS:
        if isinstance(u, tuple):
            u = adptbx.u_cart_as_u_star(cs.unit_cell(), (u[0], u[0], u[0], u[1], u[1], u[1]))
        sc.append(xray.scatterer(label=label, site=(x, x, x), u=u, scattering_type=label))
    model = iotbx.cif.model.cif()
    model["spinel"] = xray.structure(crystal_symmetry=cs, scatterers=sc).as_cif_block(format="coreCIF")
    return str(model)


def make_files():
    return {"spinel.cif": spinel_cif(), "calc.buf": BUFFER}


def kv2k_listing(path):
    """The sites (label: multiplicity) and the reflections ({sorted |hkl|: (mult, d, Icalc)}) of the .out."""
    sites, refl = {}, {}
    lines = open(path).read().splitlines()
    for i, line in enumerate(lines):
        if line.startswith(" Atom    Ntyp"):
            for w in (l.split() for l in lines[i + 2:i + 40]):
                if len(w) == 11 and w[0] in {a[0] for a in ATOMS}:
                    sites[w[0]] = int(w[10])
        w = line.split()
        if len(w) >= 15 and w[0].isdigit() and w[1] == "1":
            refl[tuple(sorted(abs(int(v)) for v in w[2:5]))] = (int(w[5]), float(w[14]), float(w[8]))
    return sites, refl


def cctbx_reflections(cif, two_theta_max):
    """{sorted |hkl|: (mult, d, mult |F|^2 Lp)} of the CIF at Cu Kalpha1, Lp of an unpolarised beam."""
    xs = iotbx.cif.reader(file_path=cif).build_crystal_structures()["spinel"]
    d_min = CU_KA1 / (2 * math.sin(math.radians(two_theta_max / 2)))
    ms = miller.build_set(xs.crystal_symmetry(), anomalous_flag=False, d_min=d_min)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    out = {}
    for hkl, fc, m, d in zip(f.indices(), f.data(), f.multiplicities().data(), f.d_spacings().data()):
        th = math.asin(CU_KA1 / (2 * d))
        out[tuple(sorted(abs(v) for v in hkl))] = (m, d, m * abs(fc) ** 2 / (math.sin(th) ** 2 * math.cos(th)))
    return out


def check_control_file(work):
    """The control file phaseport made of spinel.cif in work, against
    gemmi; the faults."""
    phases = read_phases(os.path.join(work, "spinel.kvc"))
    if len(phases) != 1:
        return ["spinel.kvc holds %d phases" % len(phases)]
    # The symbol carries its origin choice, so gemmi reads it as it stands.
    return compare_with_gemmi(os.path.join(work, "spinel.cif"), phases[0])


def run_checks(work, programs):
    phaseport, kv2k = programs
    faults = []
    cif = os.path.join(work, "spinel.cif")
    ex.run([phaseport, "spinel.cif"], work)
    faults += check_control_file(work)
    if faults:
        return faults
    first = open(os.path.join(work, "spinel.kvc")).read()

    ex.run([phaseport, "-file", "calc.buf"], work)
    if open(os.path.join(work, "spinel.kvc.old")).read() != first:
        faults.append("spinel.kvc.old is not the control file of the first run")
    kvc = open(os.path.join(work, "spinel.kvc")).read().splitlines()
    job = kvc[kvc.index(next(l for l in kvc if l.startswith("!Job"))) + 1].split()[0]
    lam = kvc[kvc.index(next(l for l in kvc if l.startswith("! Lambda1"))) + 1].split()[:2]
    if job != "2" or [float(v) for v in lam] != [CU_KA1, CU_KA2]:
        faults.append("calc.buf: Job %s and wavelengths %s, not a calculated Cu pattern" % (job, lam))
    screen = ex.run([kv2k, "spinel"], work)
    if "Normal end" not in screen:
        faults.append("kv2k did not end normally")
    for f in ("spinel.out", "spinel.prf"):
        if not os.path.exists(os.path.join(work, f)):
            faults.append("kv2k wrote no %s" % f)
    if faults:
        return faults

    st = gemmi.read_small_structure(cif)
    sites, ours = kv2k_listing(os.path.join(work, "spinel.out"))
    for s in st.sites:
        mult = len(st.find_spacegroup().operations()) // (st.cell.is_special_position(s.fract, 0.01) + 1)
        if sites.get(s.label) != mult:
            faults.append("site %s: multiplicity %s in spinel.out, %d by gemmi" % (s.label, sites.get(s.label), mult))
    ref = cctbx_reflections(cif, 120.0)
    if set(ours) != set(ref):
        faults.append("reflections: %s in spinel.out only, %s by cctbx only" %
                      (sorted(set(ours) - set(ref)), sorted(set(ref) - set(ours))))
    strongest = max(ref, key=lambda k: ref[k][2])
    for k in set(ours) & set(ref):
        (m, d, i), (mr, dr, ir) = ours[k], ref[k]
        # Icalc is listed with one decimal: 0.03 of the strongest covers it.
        if m != mr or abs(d - dr) > 5e-6 or abs(i / ours[strongest][2] - ir / ref[strongest][2]) > 0.03:
            faults.append("%s: mult %d, d %.6f, I/Imax %.4f; cctbx %d, %.6f, %.4f" %
                          (k, m, d, i / ours[strongest][2], mr, dr, ir / ref[strongest][2]))
    return faults


if __name__ == "__main__":
    sys.exit(ex.main(NAME, make_files, run_checks))
