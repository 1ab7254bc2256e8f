#!/usr/bin/python3
"""Occupancies and displacements as the files give them, through every
program's own road and back.

Each CIF below is written here: a P m m m cell (a 4.1, b 5.3, c 6.7 A) with
an iron site at a general position (full, or half occupied where Sr is on
a general position) and one more atom, Sr, on a special (1/2, 1/2, z: 2t
of 8) or a general position, with an occupancy of 0, 1E-5,
1/12 or 1 and a displacement small or large (U_iso 1E-5 or 0.5 A^2, or
U_ij of 1E-5 and 0.3). Through the roads:

- Phaseport (CIF -> KVC) and Tabrell's "Load CIF file": the control file's
  occupancy of Sr is the file's occupancy times m/M (a site given 0 stays 0,
  never a full site) and its B is 8 pi^2 U; kv2k's F^2 of each reflection
  of the control file (X-rays, Cu K alpha1) against cctbx's for the CIF as
  written;
- kv2k's exports of the same run: the CIF report read back by gemmi,
  cctbx (iotbx.cif) and pymatgen gives Sr's occupancy and U as the run
  holds them (to single precision), the SHELX .ins its sof (10 + the
  occupancy times m/M) to single precision, which iotbx.shelx takes to
  five decimals as SHELX does; the HKLF file's F, times its scale, are
  the square roots of the same run's F^2;
- Magport: a magnetic CIF of the same sites (group Pm'm'm, a moment on
  iron) gives the control file's occupancy of Sr as the file's.

- Dunmoor: File > Open on the CIF, then File > Save as: the saved atom
  list's occupancy of Sr is the file's times m/M and its B 8 pi^2 U; that
  file calculated (with its reflection list) gives the |F|^2 cctbx gives
  the CIF with the suite's neutron lengths.

    occupancy_roads_check.py <kv2k> <phaseport> <tabrell> <magport> <dunmoor> <dunmoor_open_and_calculate>
"""
import math
import os
import shutil
import sys
import tempfile
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
import unattended  # noqa: E402

CI = os.environ.get("CI") == "true"
try:
    import gemmi
    import iotbx.cif
    import iotbx.shelx
    from pymatgen.io.cif import CifParser
    import cif_roads_sweep_check as sweep
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import xray_scattering
    from make_example_pattern import suite_scattering
except ImportError as e:
    print("a reference package is missing: %s" % e, file=sys.stderr)
    sys.exit(1 if CI else 77)

CELL = (4.1, 5.3, 6.7)
FE = ("Fe1", "Fe", (0.13, 0.27, 0.41))
# The first atom half occupied with Sr on the general position: the SHELX
# file's F are those of the run's F^2, never divided by the half.
FE_OCCUPANCY = {"special": "1", "general": "0.5"}
SITES = {"special": ((0.5, 0.5, 0.2381), 2), "general": ((0.3117, 0.0812012, 0.3417012), 8)}
OCCUPANCIES = {"0": 0.0, "1E-5": 1.0e-5, "1/12": 0.0833333358168602, "1": 1.0}
# (kind, value): an isotropic U or the U_ij (U11 U22 U33, no cross terms,
# which every site of P m m m allows).
DISPLACEMENTS = {"small U": ("iso", 1.0e-5), "large U": ("iso", 0.5), "small U_ij": ("aniso", 1.0e-5),
                 "large U_ij": ("aniso", 0.3)}
FAILURES = []


def check(ok, text):
    if not ok:
        FAILURES.append(text)
    return ok


def f32(x):
    import struct
    return struct.unpack("f", struct.pack("f", x))[0]


def same_float(a, b):
    return f32(a) == f32(b) or abs(a - b) <= 2 ** -22 * max(abs(a), abs(b))


def cif_text(site, occ, disp, magnetic=False):
    (x, y, z), _ = SITES[site]
    kind, u = DISPLACEMENTS[disp]
    occ_text = repr(OCCUPANCIES[occ]) if occ != "1/12" else "0.0833333358"
    head = ["data_occ", "_cell_length_a %.4f" % CELL[0], "_cell_length_b %.4f" % CELL[1],
            "_cell_length_c %.4f" % CELL[2], "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 90"]
    if magnetic:
        head += ["_space_group_magn.name_BNS \"Pm'm'm\"", "_parent_space_group.name_H-M_alt 'P m m m'",
                 "loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz"]
        ops = ["x,y,z,+1", "-x,-y,z,+1", "-x,y,-z,-1", "x,-y,-z,-1", "-x,-y,-z,+1", "x,y,-z,+1", "x,-y,z,-1",
               "-x,y,z,-1"]
        head += ["%d %s" % (i + 1, op) for i, op in enumerate(ops)]
        head += ["loop_", "_space_group_symop_magn_centering.id", "_space_group_symop_magn_centering.xyz",
                 "1 x,y,z,+1"]
    else:
        head += ["_space_group_name_H-M_alt 'P m m m'", "loop_", "_space_group_symop_operation_xyz"]
        head += ["'%s'" % op for op in ("x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "-x,-y,-z", "x,y,-z", "x,-y,z",
                                        "-x,y,z")]
    rows = ["loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
            "_atom_site_fract_z", "_atom_site_occupancy", "_atom_site_U_iso_or_equiv", "_atom_site_adp_type",
            "Fe1 Fe %.4f %.4f %.4f %s 0.01 Uiso" % (FE[2] + (FE_OCCUPANCY[site],)),
            "Sr1 Sr %s %s %s %s %s %s" % (repr(x), repr(y), repr(z), occ_text, repr(u) if kind == "iso" else "?",
                                         "Uiso" if kind == "iso" else "Uani")]
    if kind == "aniso":
        rows += ["loop_", "_atom_site_aniso_label"] + ["_atom_site_aniso_U_%s" % n for n in
                                                      ("11", "22", "33", "12", "13", "23")]
        rows.append("Sr1 %r %r %r 0 0 0" % (u, u * 1.5, u * 0.7))
    if magnetic:
        rows += ["loop_", "_atom_site_moment.label", "_atom_site_moment.crystalaxis_x",
                 "_atom_site_moment.crystalaxis_y", "_atom_site_moment.crystalaxis_z", "Fe1 0 0 3.5"]
    return "\n".join(head + rows) + "\n"


def kvc_atom(path, label):
    """(Biso, Occ) of the atom line of `label` in a control file."""
    for line in open(path, errors="replace"):
        w = line.split()
        if len(w) >= 7 and w[0] == label and not line.startswith("!"):
            try:
                return float(w[5]), float(w[6])
            except ValueError:
                continue
    return None


def kvc_magnetic_atom(path, label):
    """Occ of a magnetic atom line (label, type, Mag, Vek, x, y, z, B, Occ)."""
    for line in open(path, errors="replace"):
        w = line.split()
        if len(w) >= 9 and w[0] == label and not line.startswith("!"):
            try:
                return float(w[8])
            except ValueError:
                continue
    return None


def with_exports(work, job):
    """The calculation job with the CIF report (Rpa -1) and the SHELX files (Fou 2)."""
    path = os.path.join(work, job + ".kvc")
    lines = open(path).read().split("\n")
    for k, line in enumerate(lines):
        if line.replace(" ", "").startswith("!IprPpl"):
            v = lines[k + 1].split()
            v[11], v[14] = "-1", "2"
            lines[k + 1] = " " + " ".join(v)
    open(path, "w").write("\n".join(lines))


def read_back(case, site, work, job, occ_site, u_iso, u_ij):
    """Sr's occupancy and U in kv2k's CIF and .ins, as gemmi, cctbx, pymatgen and iotbx.shelx read them."""
    cif = os.path.join(work, job + ".cif")
    if not check(os.path.exists(cif), "%s: kv2k wrote no CIF" % case):
        return
    block = [b for b in gemmi.cif.read(cif) if b.find_values("_atom_site_label")][0]
    st = gemmi.make_small_structure_from_block(block)
    sr = [s for s in st.sites if s.label == "Sr1"]
    if check(len(sr) == 1, "%s: gemmi finds %d Sr1 in the CIF" % (case, len(sr))):
        check(same_float(sr[0].occ, occ_site), "%s: gemmi reads occupancy %r, written %r" % (case, sr[0].occ, occ_site))
        if u_ij is None:
            check(same_float(sr[0].u_iso, u_iso), "%s: gemmi reads U_iso %r, given %r" % (case, sr[0].u_iso, u_iso))
        else:
            got = (sr[0].aniso.u11, sr[0].aniso.u22, sr[0].aniso.u33)
            check(all(same_float(a, b) for a, b in zip(got, u_ij)), "%s: gemmi reads U_ij %s, given %s" % (case, got, u_ij))
    xs = list(iotbx.cif.reader(file_path=cif).build_crystal_structures().values())[0]
    sc = [s for s in xs.scatterers() if s.label == "Sr1"]
    if check(len(sc) == 1, "%s: cctbx finds %d Sr1 in the CIF" % (case, len(sc))):
        check(same_float(sc[0].occupancy, occ_site), "%s: cctbx reads occupancy %r, written %r" %
              (case, sc[0].occupancy, occ_site))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            s = CifParser(cif, occupancy_tolerance=100).get_structures(primitive=False)[0]
        except Exception as e:  # noqa: BLE001
            s = None
            check(occ_site == 0.0, "%s: pymatgen cannot read the CIF: %s" % (case, e))
    if s is not None:
        m = SITES[site][1]
        count = sum(sp.symbol == "Sr" and occu > 0 for site in s for sp, occu in site.species.items())
        if occ_site > 0:
            occus = [occu for site in s for sp, occu in site.species.items() if sp.symbol == "Sr"]
            check(count == m and all(same_float(o, occ_site) for o in occus),
                  "%s: pymatgen gives %d Sr sites of %s, written %d of %r" % (case, count, occus[:2], m, occ_site))
    ins = os.path.join(work, job + ".ins")
    if check(os.path.exists(ins), "%s: kv2k wrote no .ins" % case):
        sof = None
        for line in open(ins):
            w = line.split()
            if w and w[0] == "Sr1" and len(w) >= 6:
                sof = float(w[5])
        # The .ins sof is the occupancy times m/M, fixed by 10 + sof.
        m = SITES[site][1]
        want = occ_site * m / 8
        check(sof is not None and same_float(sof - 10.0, want),
              "%s: the .ins gives sof %r, the run %r" % (case, sof, 10 + want))
        # iotbx.shelx takes a fixed sof to five decimals (10.08333334 as
        # 0.08333, 10.00001 as 0), as SHELX does, and gives the site's
        # occupancy, sof x M/m.
        try:
            xi = iotbx.shelx.parse_smtbx_refinement_model(file=open(ins)).structure
            sc = [t for t in xi.scatterers() if t.label.upper() == "SR1"]
            check(len(sc) == 1 and abs(sc[0].occupancy - occ_site) <= 1.0e-5 * 8 / m,
                  "%s: iotbx.shelx reads occupancy %r, written %r" % (case, sc[0].occupancy if sc else None, occ_site))
        except Exception as e:  # noqa: BLE001
            check(False, "%s: iotbx.shelx cannot read the .ins: %s" % (case, str(e)[:200]))


def hklf_against_hkl(case, work, job):
    """The HKLF file's F (times the .ins HKLF scale) against sqrt(F^2) of the run's list."""
    scale = 1.0
    for line in open(os.path.join(work, job + ".ins")):
        w = line.split()
        if w[:2] == ["HKLF", "3"] and len(w) > 2:
            scale = float(w[2])
    hkl = sweep.read_hkl(os.path.join(work, job + ".hkl"))
    bad = []
    for line in open(os.path.join(work, job + ".fou")):
        if len(line) < 28 or "Phase" in line:
            continue
        h, k, l = int(line[0:4]), int(line[4:8]), int(line[8:12])
        f = float(line[12:20]) * scale
        if (h, k, l) in hkl:
            want = math.sqrt(hkl[(h, k, l)][2])
            if abs(f - want) > 0.005 * scale + 1e-4 * want:
                bad.append("%s: HKLF F %.3f, sqrt(F^2) %.3f" % ((h, k, l), f, want))
    check(not bad, "%s: %s" % (case, "; ".join(bad[:3])))


def dunmoor_road(case, work, dunmoor, driver, cif, site, occ_site, u_iso, iso):
    """Dunmoor's saved atom list of the CIF, and its |F|^2 against cctbx's."""
    open(os.path.join(work, "save.script"), "w").write(
        "menu File > Open\nfile %s\nmenu File > Save as ...\nfile saved.lcf\nmenu File > Exit\n" % cif)
    env = dict(os.environ, HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="offscreen",
               KORVEL_UI_SCRIPT=os.path.join(work, "save.script"))
    r = unattended.run([dunmoor], cwd=work, capture_output=True, text=True, env=env, time_limit=60)
    saved = os.path.join(work, "saved.lcf")
    if not check(r.returncode == 0 and os.path.exists(saved), "%s dunmoor: %s" % (case, (r.stdout + r.stderr)[-400:])):
        return
    m = SITES[site][1]
    lines = open(saved).read().split("\n")
    sr = [line.split() for line in lines if line.split()[:1] == ["Atom"] and line.split()[1:2] == ["Sr1"]]
    if occ_site * m / 8 < 1.0e-5:
        # The atom list reads an occupancy below 1E-5 as the full site: such
        # an atom is saved as a comment, never as a full atom.
        check(not sr and any(line.startswith("!Atom Sr1") for line in lines),
              "%s dunmoor: an occupancy of %r saved as %s" % (case, occ_site * m / 8, sr))
    elif check(len(sr) == 1 and len(sr[0]) >= 8, "%s dunmoor: no Sr1 atom saved" % case):
        b, o = float(sr[0][6]), float(sr[0][7])
        check(same_float(o, occ_site * m / 8), "%s dunmoor: saved Occ %r, the file's %r x %d/8" % (case, o, occ_site, m))
        if iso:
            check(same_float(b, 8 * math.pi ** 2 * u_iso), "%s dunmoor: saved B %r, 8 pi^2 U %r" %
                  (case, b, 8 * math.pi ** 2 * u_iso))
    # The saved file calculated with its reflection list.
    if not any(line.split()[:1] == ["Reflist"] for line in lines):
        lines.insert(1, "Reflist")
    open(os.path.join(work, "listed.lcf"), "w").write("\n".join(lines))
    r = unattended.run([driver, "listed.lcf", "true"], cwd=work, capture_output=True, text=True, time_limit=60)
    listed = {}
    if os.path.exists(os.path.join(work, "listed.powder")):
        for line in open(os.path.join(work, "listed.powder")):
            w = line.split()
            if len(w) == 12 and all(t.lstrip("-").isdigit() for t in w[:4]):
                listed[tuple(int(t) for t in w[:3])] = float(w[6])
    if not check(r.returncode == 0 and len(listed) >= 10, "%s dunmoor: %d reflections listed: %s" %
                 (case, len(listed), (r.stdout + r.stderr)[-300:])):
        return
    xs = sweep.reference(os.path.join(work, cif))
    if not iso:
        # Dunmoor takes an atom of U_ij as isotropic, at its U_eq.
        for sc in xs.scatterers():
            if sc.flags.use_u_aniso():
                sc.u_iso = sc.u_iso_or_equiv(xs.unit_cell())
                sc.flags.set_use_u_aniso(False)
                sc.flags.set_use_u_iso(True)
    scat = suite_scattering(("Fe", "Sr"))
    xs.scattering_type_registry(custom_dict={el: xray_scattering.gaussian(scat[el]["fermi"]) for el in scat})
    indices = list(listed)
    ms = miller.set(xs.crystal_symmetry(), flex.miller_index(indices), anomalous_flag=False)
    want = [abs(f) ** 2 for f in ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()]
    top = max(want)
    bad = ["%s: |F|^2 %.6f, cctbx %.6f" % (h, listed[h] ** 2, w) for h, w in zip(indices, want)
           if abs(listed[h] ** 2 - w) > 1e-4 * w + 2e-5 * top + 2e-5]   # |Fc| has 5 decimals
    check(not bad, "%s dunmoor: %s" % (case, "; ".join(bad[:3])))


def one_case(top, tools, site, occ, disp):
    kv2k, phaseport, tabrell, magport, dunmoor, driver = tools
    case = "occupancy %s, %s position, %s" % (occ, site, disp)
    name = "occ_%s_%s_%s" % (occ.replace("/", "_"), site, disp.replace(" ", "_"))
    (pos, m) = SITES[site]
    kind, u = DISPLACEMENTS[disp]
    occ_site = OCCUPANCIES[occ]
    u_ij = (u, u * 1.5, u * 0.7) if kind == "aniso" else None
    u_iso = u if kind == "iso" else sum(u_ij) / 3
    cif_path = None
    for road, fn, program in (("phaseport", sweep.phaseport_road, phaseport), ("tabrell", sweep.tabrell_road, tabrell)):
        work = os.path.join(top, name, road)
        os.makedirs(work)
        cif = name + ".cif"
        cif_path = os.path.join(work, cif)
        open(cif_path, "w").write(cif_text(site, occ, disp))
        kvc, why = fn(program, work, cif)
        if not check(kvc is not None, "%s %s: %s" % (case, road, why)):
            continue
        atom = kvc_atom(kvc, "Sr1")
        if check(atom is not None, "%s %s: no Sr1 line in the control file" % (case, road)):
            b, o = atom
            check(same_float(o, occ_site * m / 8), "%s %s: control-file Occ %r, the file's %r x %d/8" %
                  (case, road, o, occ_site, m))
            if kind == "iso":
                check(same_float(b, 8 * math.pi ** 2 * u), "%s %s: control-file B %r, 8 pi^2 U %r" %
                      (case, road, b, 8 * math.pi ** 2 * u))
        job = "calc2"
        lam = sweep.calculation(kvc, 2, job)
        with_exports(work, job)
        listed, why = sweep.run_kv2k(kv2k, work, job)
        if not check(listed is not None, "%s %s: %s" % (case, road, why)):
            continue
        xs = sweep.reference(cif_path)
        ref = sweep.scattering(xs, 2, road, {}, sweep.undisplaced_labels(cif_path))
        bad = sweep.compare(ref, lam, listed)
        check(not bad, "%s %s: F^2 against cctbx: %s" % (case, road, "; ".join(bad[:3])))
        read_back(case + " (" + road + ")", site, work, job, occ_site, u_iso, u_ij)
        hklf_against_hkl(case + " (" + road + ")", work, job)
    # Dunmoor on the same CIF.
    work = os.path.join(top, name, "dunmoor")
    os.makedirs(work)
    open(os.path.join(work, name + ".cif"), "w").write(cif_text(site, occ, disp))
    dunmoor_road(case, work, dunmoor, driver, name + ".cif", site, occ_site, u_iso, kind == "iso")
    # Magport on the magnetic CIF of the same sites.
    work = os.path.join(top, name, "magport")
    os.makedirs(work)
    open(os.path.join(work, name + ".mcif"), "w").write(cif_text(site, occ, disp, magnetic=True))
    r = unattended.run([magport, name + ".mcif", "--no-wait"], cwd=work, capture_output=True, text=True, time_limit=60)
    kvc = os.path.join(work, name + ".kvc")
    if check(r.returncode == 0 and os.path.exists(kvc), "%s magport: %s" % (case, (r.stdout + r.stderr)[-400:])):
        o = kvc_magnetic_atom(kvc, "Sr1")
        check(o is not None and same_float(o, occ_site * m / 8),
              "%s magport: control-file Occ %r, the file's %r x %d/8" % (case, o, occ_site, m))
    return case


def main():
    if len(sys.argv) != 7:
        print(__doc__)
        return 2
    tools = [os.path.abspath(p) for p in sys.argv[1:7]]
    top = tempfile.mkdtemp(prefix="occupancy_roads_")
    n = 0
    for site in SITES:
        for occ in OCCUPANCIES:
            for disp in DISPLACEMENTS:
                one_case(top, tools, site, occ, disp)
                n += 1
    if FAILURES:
        print("\n".join(FAILURES[:60]))
        print("%d failures in %d cases (work left in %s)" % (len(FAILURES), n, top))
        return 1
    shutil.rmtree(top, ignore_errors=True)
    print("%d cases: occupancies and displacements as the files give them on every road" % n)
    return 0


if __name__ == "__main__":
    sys.exit(main())
