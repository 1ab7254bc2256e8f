#!/usr/bin/env python3
"""The editor's structure imports against independent readers.

For the CIF fixtures of lib/formats' tests, gemmi reads the cell, the
operators and the atoms; for the SHELX fixture and a file for every LATT
code, iotbx.shelx (cctbx) does. The phase the import gives (printed by
tabrell_import_probe) must hold the same cell, the same group of operators,
positions to 1e-5, occupancies as site over general multiplicity times the
file's occupancy (CIF), betas 2 pi^2 U_ij a*_i a*_j and, for SHELX, B_iso =
8 pi^2 U_iso of an isotropic atom (0 for an anisotropic one, whose betas
hold it all: kv2k adds the two), to 1e-5 relative.

Usage: import_reference_check.py <source root> <tabrell_import_probe>
Exit 77 when gemmi or cctbx is missing.
"""
import math
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import gemmi
    from cctbx import xray
except ImportError as missing:
    print("skipped:", missing)
    sys.exit(77)

ROOT, PROBE = sys.argv[1], sys.argv[2]
DATA = os.path.join(ROOT, "lib", "formats", "tests", "data")
TWO_PI2 = 2.0 * math.pi ** 2
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def probe(kind, path):
    out = unattended.run([PROBE, kind, path], capture_output=True, text=True)
    if out.returncode != 0:
        fail(f"{path}: the import failed: {out.stderr.strip()}")
        return None
    r = {"ops": set(), "atoms": {}}
    for line in out.stdout.splitlines():
        w = line.split()
        if w[0] == "CELL":
            r["cell"] = [float(x) for x in w[1:7]]
        elif w[0] == "OP":
            r["ops"].add(op_key([int(x) for x in w[1:10]], [float(x) for x in w[10:13]]))
        elif w[0] == "ATOM":
            r["atoms"][w[1]] = {"x": [float(x) for x in w[3:6]], "occ": float(w[6]), "b": float(w[7]),
                                "nt": int(w[8]), "beta": [float(x) for x in w[9:15]]}
    return r


def op_key(rot, tran):
    return tuple(rot) + tuple(round((t % 1.0) * 24) % 24 for t in tran)


def close(a, b, rel=1e-5, absolute=1e-7):
    return abs(a - b) <= rel * abs(b) + absolute


def images(x, ops):
    seen = []
    for key in ops:
        r, t = key[:9], key[9:]
        y = [(sum(r[3 * i + j] * x[j] for j in range(3)) + t[i] / 24.0) % 1.0 for i in range(3)]
        if not any(all(min(abs(y[i] - s[i]), 1 - abs(y[i] - s[i])) < 1e-3 for i in range(3)) for s in seen):
            seen.append(y)
    return len(seen)


def check_cell(name, got, cell):
    for k in range(6):
        if not close(got[k], cell[k], 1e-6, 1e-5):
            fail(f"{name}: cell parameter {k + 1} {got[k]} against {cell[k]}")


def check_cif(name):
    path = name if os.path.isabs(name) else os.path.join(DATA, name)
    r = probe("cif", path)
    if r is None:
        return
    block = gemmi.cif.read(path).sole_block()
    ss = gemmi.make_small_structure_from_block(block)
    c = ss.cell
    check_cell(name, r["cell"], [c.a, c.b, c.c, c.alpha, c.beta, c.gamma])
    texts = list(block.find_values("_space_group_symop_operation_xyz")) or \
        list(block.find_values("_symmetry_equiv_pos_as_xyz"))
    if texts:
        ops = gemmi.GroupOps([gemmi.Op(gemmi.cif.as_string(t)) for t in texts])
    else:
        hall = block.find_value("_space_group_name_Hall") or block.find_value("_symmetry_space_group_name_Hall")
        if hall:
            ops = gemmi.symops_from_hall(gemmi.cif.as_string(hall))
        else:
            hm = ss.spacegroup_hm.strip()
            if hm[-2:] in (" H", " R"):  # the axes written as a last word
                hm = hm[:-2] + ":" + hm[-1]
            ops = gemmi.find_spacegroup_by_name(hm).operations()
    ref = set()
    for op in ops:
        ref.add(op_key([v // 24 for row in op.rot for v in row], [t / 24.0 for t in op.tran]))
    if ref != r["ops"]:
        fail(f"{name}: {len(r['ops'])} operators against gemmi's {len(ref)} (or others)")
    rc = c.reciprocal()
    star = [rc.a, rc.b, rc.c]
    pairs = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]
    for site in ss.sites:
        a = r["atoms"].get(site.label[:6])
        if a is None:
            fail(f"{name}: atom {site.label} not imported")
            continue
        for k in range(3):
            d = abs(a["x"][k] - site.fract[k])
            if min(d, abs(1 - d)) > 1e-5:
                fail(f"{name} {site.label}: coordinate {k + 1} {a['x'][k]} against {site.fract[k]}")
        mult = images([site.fract.x, site.fract.y, site.fract.z], ref)
        occ = mult / len(ref) * site.occ
        if not close(a["occ"], occ):
            fail(f"{name} {site.label}: occupancy {a['occ']} against {occ}")
        if site.aniso.nonzero():
            u = [site.aniso.u11, site.aniso.u22, site.aniso.u33, site.aniso.u12, site.aniso.u13, site.aniso.u23]
            for k, (i, j) in enumerate(pairs):
                beta = TWO_PI2 * u[k] * star[i] * star[j]
                if not close(a["beta"][k], beta):
                    fail(f"{name} {site.label}: beta {k + 1} {a['beta'][k]} against {beta}")


def cctbx_ops(xs):
    ref = set()
    for op in xs.space_group().all_ops():
        rot = op.r().as_double()
        ref.add(op_key([int(round(v)) for v in rot], list(op.t().as_double())))
    return ref


def check_shelx(path, label_filter=None):
    r = probe("shelx", path)
    if r is None:
        return
    # The fixture holds a Q-peak among the atoms: read it leniently.
    xs = xray.structure.from_shelx(filename=path, strictly_shelxl=False)
    uc = xs.unit_cell()
    check_cell(path, r["cell"], list(uc.parameters()))
    ref = cctbx_ops(xs)
    if ref != r["ops"]:
        fail(f"{path}: {len(r['ops'])} operators against cctbx's {len(ref)} (or others)")
    for sc in xs.scatterers():
        if label_filter and sc.label not in label_filter:
            continue
        a = r["atoms"].get(sc.label[:6])
        if a is None:
            fail(f"{path}: atom {sc.label} not imported")
            continue
        for k in range(3):
            if abs(a["x"][k] - sc.site[k]) > 1e-5:
                fail(f"{path} {sc.label}: coordinate {k + 1} {a['x'][k]} against {sc.site[k]}")
        if not close(a["occ"], sc.occupancy):
            fail(f"{path} {sc.label}: occupancy {a['occ']} against {sc.occupancy}")
        b = 0.0 if sc.flags.use_u_aniso() else 8 * math.pi ** 2 * sc.u_iso_or_equiv(uc)
        if not close(a["b"], b, 1e-5, 1e-5):
            fail(f"{path} {sc.label}: B {a['b']} against {b}")
        if sc.flags.use_u_aniso():
            for k in range(6):
                beta = TWO_PI2 * sc.u_star[k]
                if not close(a["beta"][k], beta):
                    fail(f"{path} {sc.label}: beta {k + 1} {a['beta'][k]} against {beta}")


for cif in ["rutile_aniso.cif", "nacl.cif", "corundum_h.cif", "si_origin1.cif", "anatase_origin1.cif",
            "p21c_operators.cif", "glycine.cif",
            # published files (COD entries; thpp's one block is data_global)
            "cod_9008459_ag.cif", "cod_9008569_graphite.cif", "cod_2102763_si_setting2.cif",
            "cod_9008878_wurtzite.cif", "cod_1513252_batio3.cif", "cod_7103910_paracetamol.cif",
            "cod_1502677_lidocaine_menthol.cif", "thpp.cif"]:
    check_cif(cif)
# A perovskite in a setting of its own, as a structure database hands it out.
check_cif(os.path.abspath(os.path.join(ROOT, "tabrell", "tests", "data", "catio3.cif")))
check_shelx(os.path.join(DATA, "glycine.res"))
with tempfile.TemporaryDirectory() as tmp:
    for latt in [1, 2, 3, 4, 5, 6, 7, -1, -2, -3, -4, -5, -6, -7]:
        path = os.path.join(tmp, f"latt{latt + 8}.ins")
        with open(path, "w") as f:
            # A two-fold screw axis along b beside every centring but R's.
            symm = "" if abs(latt) == 3 else "SYMM -X, Y+1/2, -Z\n"
            f.write(f"TITL latt\nCELL 1.0 5 6 7 90 90 90\nLATT {latt}\n{symm}SFAC C\n"
                    "C1 1 0.1 0.2 0.3 11.0 0.02\nHKLF 4\n")
        check_shelx(path)

print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
