#!/usr/bin/env python3
"""The CIF files of the refinement program read by independent programs.

Usage: cif_files_check.py <kv2k> <korvel_exports_tests> <examples folder>

The sample files of the CIF tests (reports of one and three phases, single-
crystal and powder kinds, the simple CIF, powder CIFs of 2theta, TOF and
energy patterns, magnetic CIFs of three groups) and the CIFs kv2k writes for
the bundled corundum jobs (Rpa -1) must parse in gemmi and in PyCifRW (strict,
unique block names), hold no loop without rows, and give back the values:
cell, group (the Hall symbol checked with cctbx), positions, occupancies,
U = B / 8 pi^2, the aniso rows, Ueq = trace(U_cart) / 3 (numpy), the point
loop against the .prf, the magnetic operators closing to a group, and
pymatgen reads the magnetic CIF. Exit 77 when a reference module is missing.
"""
import glob
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import example_support  # noqa: E402
import unattended  # noqa: E402

try:
    import gemmi
    import CifFile
    import numpy as np
    from cctbx import sgtbx
    from pymatgen.io.cif import CifParser
except ImportError as e:  # a reference is not installed
    print("skipped:", e)
    sys.exit(77)

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def number(text):
    """The value of a value(su) text."""
    return float(re.sub(r"\(.*\)", "", text))


def parse_both(path):
    try:
        doc = gemmi.cif.read(path)
    except Exception as e:  # gemmi refuses the file
        check(False, "%s: gemmi: %s" % (path, str(e)[:300]))
        return gemmi.cif.Document()
    try:
        CifFile.ReadCif(path, permissive=False)
    except Exception as e:  # PyCifRW refuses the file
        check(False, "%s: PyCifRW: %s" % (path, str(e)[:300]))
    names = [b.name.lower() for b in doc]
    check(len(names) == len(set(names)), "%s: duplicate block names %s" % (path, names))
    for b in doc:
        for item in b:
            if item.loop is not None:
                check(item.loop.length() > 0, "%s: a loop without rows in %s (%s)" % (path, b.name, item.loop.tags[0]))
    return doc


def symmetry_checks(path, block):
    hall = block.find_value("_symmetry_space_group_name_Hall")
    hm = block.find_value("_symmetry_space_group_name_H-M")
    if hall is None or hm is None:
        return
    hall, hm = gemmi.cif.as_string(hall), gemmi.cif.as_string(hm)
    g_hall = sgtbx.space_group_info(symbol="Hall: " + hall).group()
    g_hm = sgtbx.space_group_info(symbol=hm).group()
    check(g_hall == g_hm, "%s %s: Hall %s is not %s" % (path, block.name, hall, hm))
    ops = [gemmi.cif.as_string(v) for v in block.find_values("_symmetry_equiv_pos_as_xyz")]
    mine = sorted(sgtbx.rt_mx(o).mod_positive().as_xyz() for o in ops)
    theirs = sorted(op.mod_positive().as_xyz() for op in g_hall.all_ops())
    check(mine == theirs, "%s %s: the operators are not those of %s" % (path, block.name, hall))


def reciprocal(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    sg = math.sin(math.radians(ga))
    # Direct axes as columns (a along x, b in the xy plane).
    A = np.array([[a, b * cg, c * cb],
                  [0.0, b * sg, c * (ca - cb * cg) / sg],
                  [0.0, 0.0, c * math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg) / sg]])
    return A, np.linalg.norm(np.linalg.inv(A), axis=1)


def structure_checks(path, doc, expected):
    for block in doc:
        if block.name.lower() == "global":
            continue
        symmetry_checks(path, block)
        s = gemmi.make_small_structure_from_block(block)
        cell = [s.cell.a, s.cell.b, s.cell.c, s.cell.alpha, s.cell.beta, s.cell.gamma]
        A, rec = reciprocal(cell)
        aniso = {}
        t = block.find("_atom_site_aniso_", ["label", "U_11", "U_22", "U_33", "U_12", "U_13", "U_23"])
        for row in t:
            aniso[row[0]] = [number(x) for x in list(row)[1:]]
        sites = block.find("_atom_site_", ["label", "U_iso_or_equiv", "adp_type"])
        for row in sites:
            label, u, adp = row[0], row[1], row[2]
            if adp == "Uani" and label in aniso:
                U = aniso[label]
                M = np.array([[U[0], U[3], U[4]], [U[3], U[1], U[5]], [U[4], U[5], U[2]]])
                N = np.diag(rec)
                ucart = A @ N @ M @ N @ A.T
                check(abs(np.trace(ucart) / 3 - number(u)) < 2e-5,
                      "%s %s: Ueq %s of %s is not trace(U_cart)/3 = %.6f" % (path, block.name, u, label,
                                                                             np.trace(ucart) / 3))
        for (bname, label), want in expected.items():
            if bname != block.name:
                continue
            site = [x for x in s.sites if x.label == label]
            check(len(site) == 1, "%s %s: no site %s" % (path, block.name, label))
            if not site:
                continue
            x = site[0]
            for key, value in want.items():
                got = {"x": x.fract.x, "y": x.fract.y, "z": x.fract.z, "occ": x.occ, "uiso": x.u_iso,
                       "a": s.cell.a, "c": s.cell.c}.get(key)
                if key == "aniso":
                    got = aniso.get(label)
                    check(got is not None and np.allclose(got, value, atol=2e-5),
                          "%s %s %s: aniso %s, not %s" % (path, block.name, label, got, value))
                    continue
                check(abs(got - value[0]) <= value[1],
                      "%s %s %s: %s is %s, not %s" % (path, block.name, label, key, got, value))


def powder_checks(path, doc, prf=None, zero=0.0):
    for block in doc:
        ids = list(block.find_loop("_pd_proc_point_id"))
        n = block.find_value("_pd_proc_number_of_points")
        check(n is not None and int(n) == len(ids), "%s %s: %s points, %d rows" % (path, block.name, n, len(ids)))
        if prf is None:
            continue
        with open(prf) as f:
            lines = f.read().splitlines()
        npts = int(lines[1].split()[1])
        start = next(i for i, l in enumerate(lines) if l.startswith(" 2Theta\t")) + 1
        rows = [l.split("\t") for l in lines[start:start + npts]]
        xs = [float(v) for v in block.find_loop("_pd_proc_2theta_corrected")]
        yo = [number(v) for v in block.find_loop("_pd_proc_intensity_total")]
        yc = [float(v) for v in block.find_loop("_pd_calc_intensity_total")]
        check(len(xs) == npts, "%s: %d points, the .prf %d" % (path, len(xs), npts))
        for i in range(min(len(xs), npts)):
            px, po, pc = float(rows[i][0]), float(rows[i][1]), float(rows[i][2])
            if abs(xs[i] - (px - zero)) > 2e-4 or abs(yo[i] - po) > 0.051 or abs(yc[i] - pc) > 1e-3 * abs(pc) + 0.5:
                check(False, "%s: point %d (%s %s %s) is not the .prf's (%s %s %s)" %
                      (path, i + 1, xs[i], yo[i], yc[i], px, po, pc))
                break


def parse_op(text):
    parts = text.split(",")
    op = sgtbx.rt_mx(",".join(parts[:3]))
    R = np.array(op.r().as_double()).reshape(3, 3)
    t = np.array(op.t().as_double())
    return R, t, int(parts[3])


def magnetic_checks(path, doc):
    block = doc[0]
    ops = [parse_op(gemmi.cif.as_string(v)) for v in block.find_values("_space_group_symop_magn_operation.xyz")]
    cen = [parse_op(gemmi.cif.as_string(v)) for v in block.find_values("_space_group_symop_magn_centering.xyz")]
    if not cen:
        cen = [(np.eye(3), np.zeros(3), 1)]
    group = []
    for R, t, s in ops:
        for Rc, tc, sc in cen:
            group.append((R @ Rc, (R @ tc + t) % 1.0, s * sc))

    def key(g):
        return (tuple(np.rint(g[0]).astype(int).ravel()), tuple(np.round(g[1] % 1.0 % 1.0, 4) % 1.0), g[2])

    keys = {key(g) for g in group}
    check(len(keys) == len(group), "%s: repeated operators" % path)
    for a in group:
        for b in group:
            prod = (a[0] @ b[0], (a[0] @ b[1] + a[1]) % 1.0, a[2] * b[2])
            if key(prod) not in keys:
                check(False, "%s: the operators do not close to a group" % path)
                return
    try:
        st = CifParser(path).get_structures(primitive=False)[0]
        check("magmom" in st.site_properties, "%s: pymatgen found no moments" % path)
    except Exception as e:  # pymatgen refuses the file
        check(False, "%s: pymatgen: %s" % (path, str(e)[:300]))


def set_rpa(kvc):
    lines = open(kvc).read().split("\n")
    for i, l in enumerate(lines):
        if l.startswith("!Ipr Ppl Ioc Mat Kvc"):
            v = lines[i + 1].split()
            v[11] = "-1"
            lines[i + 1] = "".join("%4s" % x for x in v)
        if l.startswith("!Mat Kvc NLI Rpa Sym Sho"):
            v = lines[i + 1].split()
            v[3] = "-1"
            lines[i + 1] = "".join("%4s" % x for x in v)
    open(kvc, "w").write("\n".join(lines))


def main():
    kv2k, tests, examples = (os.path.abspath(a) for a in sys.argv[1:4])
    work = tempfile.mkdtemp(prefix="korvel_cif_check_")
    try:
        samples = os.path.join(work, "samples")
        env = dict(os.environ, KORVEL_CIF_SAMPLES=samples)
        r = unattended.run([tests, "--gtest_filter=Cif_*"], env=env, capture_output=True, text=True)
        check(r.returncode == 0, "the CIF tests failed:\n" + r.stdout[-3000:])
        u = lambda b: b / (8 * math.pi ** 2)
        sample_values = {
            ("NaCl", "Na1"): {"occ": (1.0, 1e-4), "uiso": (u(0.8), 1e-5), "a": (5.64, 1e-4)},
            ("phase_2", "O1"): {"x": (-0.25, 1e-5), "uiso": (u(0.5), 6e-5)},   # 0.0063(6)
            ("phase_2", "Fe1"): {"aniso": [0.02, 0.015, 0.03, 0.0, 0.008, 0.0]},
            ("NaCl_3", "Na2"): {"occ": (1.0, 1e-4), "z": (0.25, 1e-5)},
        }
        for path in sorted(glob.glob(os.path.join(samples, "*"))):
            doc = parse_both(path)
            name = os.path.basename(path)
            if name.endswith(".mcif"):
                magnetic_checks(path, doc)
            elif name.endswith("_prof.cif"):
                powder_checks(path, doc)
            else:
                structure_checks(path, doc, sample_values)
        check(len(glob.glob(os.path.join(samples, "*"))) >= 10, "the CIF tests left too few samples")

        run = os.path.join(work, "run")
        shutil.copytree(examples, run)
        true = example_support.simulated_values(os.path.join(run, "corundum_true.txt"))
        # Each job is checked before the next one, which writes powder CIFs
        # of the same data files.
        jobs = (("corundum_neutron", ["corundum_neutron.cif"], [("corundum_neutron", "corundum_neutron.prf")]),
                ("corundum_xray", ["corundum_xray.cif"], [("corundum_xray", "corundum_xray.prf")]),
                ("corundum_both", ["corundum_both_1.cif", "corundum_both_2.cif"],
                 [("corundum_xray", "corundum_both_1.prf"), ("corundum_neutron", "corundum_both_2.prf")]))
        for job, reports, profiles in jobs:
            set_rpa(os.path.join(run, job + ".kvc"))
            r = unattended.run([kv2k, job], cwd=run, stdin=subprocess.DEVNULL, capture_output=True, text=True)
            check("Normal end" in r.stdout, "%s: kv2k did not end normally:\n%s" % (job, r.stdout[-2000:]))
            t = true[job]
            want = {("Corundum", "Al"): {"z": (t["Z_Al_ph1"], 5e-4), "occ": (1.0, 1e-3),
                                         "uiso": (u(t["Biso_Al_ph1"]), 1.5e-3),
                                         "a": (t["Cell_A_ph1_pat1"], 2e-3), "c": (t["Cell_C_ph1_pat1"], 5e-3)},
                    ("Corundum", "O"): {"x": (t["X_O_ph1"], 5e-4), "occ": (1.0, 1e-3),
                                        "uiso": (u(t["Biso_O_ph1"]), 1.5e-3)}}
            for rep in reports:
                path = os.path.join(run, rep)
                check(os.path.exists(path), "%s not written" % rep)
                if os.path.exists(path):
                    structure_checks(path, parse_both(path), want)
            for data, prf_name in profiles:
                path = os.path.join(run, data + "_prof.cif")
                check(os.path.exists(path), "%s not written" % path)
                if not os.path.exists(path):
                    continue
                prf = os.path.join(run, prf_name)
                zero = float(open(prf).read().splitlines()[1].split()[4])
                powder_checks(path, parse_both(path), prf, zero)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
