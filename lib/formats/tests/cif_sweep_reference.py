#!/usr/bin/env python3
"""Some 580 CIFs that nobody here wrote, read by our reader and our programs
against gemmi and cctbx.

The files: the mineral and inorganic structures of Debian's libavogadro-data
(COD entries from the American Mineralogist database, IZA zeolites) where
the package puts them, and pymatgen's test CIFs kept in data/pymatgen. Every
file either reads, or is refused with the message cif_sweep_table.txt
names, the line and the file's path as given, by the reader, valdris,
ionwise and Tabrell's import alike; a refused file is unusable by the
reasons listed there, each checked again here with gemmi or cctbx. The
table also holds, for every file read, the atoms listed and the atoms of
the whole cell as gemmi counts them.

A file read is compared with gemmi: the cell, the group of the listed
operators (or of the symbol) as a set, each atom's label, element,
scattering type, position, occupancy, U or U_ij, and its images in the
cell; with cctbx where cctbx builds the same group: the scattering element,
occupancy and site multiplicity. Then the LCF file valdris writes from it,
and ionwise's for the ionic folders, read back; and Tabrell's import.

usage: cif_sweep_reference.py STRUCTURE_DUMP VALDRIS IONWISE TABRELL_IMPORT_PROBE DATA_DIR [CRYSTALS_DIR]
(exit 77: gemmi, cctbx or the crystals of libavogadro-data missing)
"""
import fractions
import math
import os
import re
import shutil
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

from reference_python import reference_module

gemmi = reference_module("gemmi")
iotbx_cif = reference_module("iotbx.cif")
from cctbx import sgtbx  # noqa: E402
import gemmi_reference as ref  # noqa: E402
from gemmi_reference import check, close, op_key, program_lcf, read_ours, value_sigma  # noqa: E402
import real_cif_reference  # noqa: E402
from real_cif_reference import wrapped  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CRYSTALS = "/usr/share/avogadro2/crystals"
# The structures of these folders are ionic: ionwise takes them.
IONIC_FOLDERS = ("oxides", "halides", "titanates", "carbonates", "sulfates")
# The metals that are no transition or rare-earth element.
MAIN_GROUP_METALS = {"Li", "Na", "K", "Rb", "Cs", "Be", "Mg", "Ca", "Sr", "Ba", "Al", "Ga", "In", "Tl", "Sn", "Pb",
                     "Bi"}
PAIRS = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]  # the order of beta_11 ... beta_23
MERGE = 1e-3  # images closer than this (fractional) are one site, as our programs count them


def read_table(path):
    """file -> ("read", atoms, in_cell) or ("refused", texts, reason); "ionwise file"
    -> ("refused", [text], reason) for a file ionwise finds no ionic structure in."""
    table = {}
    with open(path) as f:
        for line in f:
            w = line.rstrip("\n").split("\t")
            if w[0] == "read":
                table[w[1]] = ("read", int(w[2]), int(w[3]))
            elif w[0] == "refused":
                table[w[1]] = ("refused", w[2].split(" | "), w[3])
            elif w[0] == "ionwise":
                table["ionwise " + w[1]] = ("refused", [w[2]], w[3])
    return table


def as_op(text):
    """gemmi's operator of a file's text, decimals (z+.5) as fractions."""
    t = re.sub(r"\d*\.\d+", lambda m: str(fractions.Fraction(m.group(0)).limit_denominator(24)), text.replace(" ", ""))
    return gemmi.Op(t)


def listed_ops(block):
    for name in ("_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz"):
        texts = [gemmi.cif.as_string(v) for v in block.find_values(name)]
        if texts:
            # One-line loops ("1 'x,y,z'") hold the number as a column of their own.
            return ref.closure([as_op(t) for t in texts if not re.fullmatch(r"\d+", t)])
    return None


def reference_group(block, st):
    ops = listed_ops(block)
    if ops is not None:
        return ops
    try:
        return ref.reference_ops(block, st)
    except RuntimeError:
        return set()


def to_op(key):
    op = gemmi.Op()
    op.rot, op.tran = [list(r) for r in key[0]], list(key[1])
    return op


def images(ops, x):
    out = []
    for op in ops:
        y = [v % 1.0 for v in op.apply_to_xyz(list(x))]
        if not any(wrapped(y, z, MERGE) for z in out):
            out.append(y)
    return out


def formula_elements(block):
    """The elements _chemical_formula_sum names (none without one)."""
    value = block.find_value("_chemical_formula_sum")
    return set(re.findall(r"[A-Z][a-z]?", gemmi.cif.as_string(value))) if value else set()


def cctbx_structure(path, block):
    try:
        return iotbx_cif.reader(file_path=path).build_crystal_structures()[block.name]
    except Exception:  # cctbx refuses the file: gemmi alone is the reference
        return None


def compare(path, dump, where, block, st, ops, ours, expected):
    ref.check_cell(where, block, st, ours)
    my_ops = {op_key(gemmi.Op(t.replace(" ", "")).wrap()) for t in ours["ops"]}
    check(len(ops) > 0 and my_ops == ops, f"{where}: {len(my_ops)} operators, gemmi {len(ops)}, "
          f"{len(my_ops ^ ops)} differ")
    sites, atoms = st.sites, ours["atoms"]
    check(len(sites) == len(atoms) == expected[1], f"{where}: {len(atoms)} atoms, gemmi {len(sites)}, "
          f"the table {expected[1]}")
    if len(sites) != len(atoms):
        return
    sigmas = {}
    for row in block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z"]):
        sigmas.setdefault(row[0], [value_sigma(row[k])[1] for k in (1, 2, 3)])
    has_type = block.find_loop("_atom_site_type_symbol").get_loop() is not None
    multip = ours["multip"]
    group = [to_op(k) for k in ops]
    in_cell = 0
    # gemmi reads U_ij alone: B_ij are U_ij times 8 pi^2 (the file's values).
    b_aniso = {}
    for row in block.find("_atom_site_aniso_", ["label", "B_11", "B_22", "B_33", "B_12", "B_13", "B_23"]):
        b_aniso[row[0]] = [value_sigma(row[k])[0] / (8 * math.pi ** 2) for k in range(1, 7)]
    for site, atom in zip(sites, atoms):
        label = site.label
        if label in b_aniso:
            check(atom["aniso"] and all(abs(u - v) < 1e-7 for u, v in zip(atom["u"], b_aniso[label])),
                  f"{where}: {label} U_ij {atom['u']} != B_ij / 8 pi^2 {b_aniso[label]}")
            atom = dict(atom, aniso=False)  # the rest as gemmi reads it
        ref.check_site(where, site, atom, sigmas[label], multip)
        if site.element.name != "X":
            check(atom["chem"] == site.element.name, f"{where}: {label} element {atom['chem']} != {site.element.name}")
        if has_type:
            check(atom["scatt"] == site.type_symbol[:4], f"{where}: {label} type {atom['scatt']} != {site.type_symbol}")
        mine = images(group, site.fract.tolist())
        in_cell += len(mine)
        check(atom["mult"] == len(mine) == len(atom["orbit"]) and real_cif_reference.same_points(
              [[v % 1.0 for v in p] for p in atom["orbit"]], mine, 2 * MERGE),
              f"{where}: {label} {atom['mult']} in the cell ({len(atom['orbit'])} images), gemmi {len(mine)}")
    check(in_cell == expected[2], f"{where}: {in_cell} atoms in the cell by gemmi, the table {expected[2]}")

    # cctbx, where it builds the group of the listed operators: the element
    # of each atom (gemmi names none for labels such as "Wat" or "OW1"), the
    # occupancy and the multiplicity, counted at our programs' tolerance.
    xs = cctbx_structure(path, block)
    if xs is not None and {op_key(gemmi.Op(o.as_xyz())) for o in xs.space_group().all_ops()} == ops \
            and len(xs.scatterers()) == len(atoms):
        uc, sg = xs.unit_cell(), xs.space_group()
        for site, sc, atom in zip(sites, xs.scatterers(), atoms):
            label = site.label
            check(sc.label == label, f"{where}: label {label}, cctbx {sc.label}")
            # cctbx reads water written "Wat" with no type symbol as tungsten;
            # where the block's formula holds O and no W it is the water's oxygen.
            element = real_cif_reference.element_of(sc.scattering_type)
            if label.upper().startswith("WAT") and element == "W" and {"O"} <= formula_elements(block) \
                    and "W" not in formula_elements(block):
                element = "O"
            check(element == atom["chem"], f"{where}: {label} element {atom['chem']}, cctbx type {sc.scattering_type}")
            check(close(atom["occ"] * multip / atom["mult"], sc.occupancy, 1e-5),
                  f"{where}: {label} occupancy, cctbx {sc.occupancy}")
            a = max(uc.parameters()[:3])
            ss = sgtbx.site_symmetry(uc, sg, tuple(site.fract.tolist()), min_distance_sym_equiv=MERGE * a)
            check(ss.multiplicity() == atom["mult"], f"{where}: {label} {atom['mult']} in the cell, "
                  f"cctbx {ss.multiplicity()}")


def betas(cell, u):
    """beta_ij = 2 pi^2 a*_i a*_j U_ij (11 22 33 12 13 23)."""
    rc = cell.reciprocal()
    star = [rc.a, rc.b, rc.c]
    return [2 * math.pi ** 2 * u[k] * star[i] * star[j] for k, (i, j) in enumerate(PAIRS)]


def lcf_road(program, written, dump, path, where, ops, st, ours):
    """The LCF file the program writes, read back: operators and atoms."""
    where = f"{os.path.basename(program)} {where}"
    lcf = program_lcf(program, written, dump, path, where)
    if lcf is None:
        return
    mine = {op_key(gemmi.Op(t.replace(" ", "")).wrap()) for t in lcf["ops"]}
    check(mine == ops, f"{where}: {len(mine)} operators, gemmi {len(ops)}")
    check(len(lcf["atoms"]) == len(st.sites), f"{where}: {len(lcf['atoms'])} atoms, gemmi {len(st.sites)}")
    for site, atom, read in zip(st.sites, lcf["atoms"], ours["atoms"]):
        label = site.label
        check(atom["label"] == label, f"{where}: label {atom['label']} != {label}")
        # Written to the digit of the sigma, or with five decimals (four
        # for a negative value) without one.
        for k in range(3):
            tol = max(0.5 * read["x_sigma"][k] + 1e-6, 1.01e-4)
            check(wrapped([atom["x"][k]], [site.fract[k]], tol), f"{where}: {label} x{k} {atom['x'][k]} != {site.fract[k]}")
        check(atom["mult"] == read["mult"], f"{where}: {label} {atom['mult']} in the cell, {read['mult']} in the CIF")
        check(abs(atom["occ"] - read["occ"]) <= 0.5 * read["occ_sigma"] + 5.1e-6 + 1e-6 * read["occ"],
              f"{where}: {label} occupancy {atom['occ']} != {read['occ']}")
        check(atom["aniso"] == read["aniso"], f"{where}: {label} aniso {atom['aniso']}, in the CIF {read['aniso']}")
        if read["aniso"] and atom["aniso"] and site.aniso.nonzero():
            # The betas, each written to the digit of its sigma or to 5 decimals.
            a = site.aniso
            mine = betas(st.cell, atom["u"])
            want = betas(st.cell, [a.u11, a.u22, a.u33, a.u12, a.u13, a.u23])
            sig = [abs(v) for v in betas(st.cell, read["u_sigma"])]
            check(all(abs(p - q) <= 0.5 * e + 5.1e-5 + 1e-6 * abs(q) for p, q, e in zip(mine, want, sig)),
                  f"{where}: {label} betas {mine} != {want}")
        if not read["aniso"]:
            u = site.u_iso if site.u_iso else read["uiso"]
            b = 8 * math.pi ** 2 * u
            check(abs(atom["biso"] - b) <= 0.5 * read["biso_sigma"] + 5.1e-5 * max(1.0, b) + 1e-5 * b,
                  f"{where}: {label} B {atom['biso']} != 8 pi^2 U {b}")


def tabrell_road(probe, path, where, ops, st):
    """Tabrell's import: the cell, the group its symbol names, each atom."""
    where = f"tabrell {where}"
    run = unattended.run([probe, "cif", path], capture_output=True, text=True)
    if run.returncode != 0:
        ref.failures.append(f"{where}: not imported: {run.stderr.strip()}")
        return
    mine, atoms, cell, symbol_laue = set(), [], [], False
    for line in run.stdout.splitlines():
        w = line.split()
        if w[0] == "CELL":
            cell = [float(v) for v in w[1:7]]
        elif w[0] == "SYMBOL":
            symbol_laue = "-" in line or "/" in line
        elif w[0] == "OP":
            op = gemmi.Op()
            r = [int(v) for v in w[1:10]]
            op.rot = [[v * gemmi.Op.DEN for v in r[i:i + 3]] for i in (0, 3, 6)]
            op.tran = [round(float(v) * gemmi.Op.DEN) for v in w[10:13]]
            mine.add(op_key(op.wrap()))
        elif w[0] == "ATOM":
            atoms.append((w[1], [float(v) for v in w[3:6]], float(w[6]), float(w[7]), [float(v) for v in w[9:15]]))
    c = st.cell
    check(all(abs(a - b) <= 1e-5 * max(1.0, b) for a, b in zip(cell, [c.a, c.b, c.c, c.alpha, c.beta, c.gamma])),
          f"{where}: cell {cell}")
    # A group that no symbol rebuilds in its setting is kept as its
    # operators under the symbol of its Laue class (not printed by the probe):
    # that group's rotations are then the listed ones and their negatives.
    rotations = {k[0] for k in ops}
    negated = {tuple(tuple(-v for v in row) for row in r) for r in rotations}
    check(mine == ops or (symbol_laue and {k[0] for k in mine} == rotations | negated),
          f"{where}: {len(mine)} operators, gemmi {len(ops)}")
    check(len(atoms) == len(st.sites), f"{where}: {len(atoms)} atoms, gemmi {len(st.sites)}")
    group = [to_op(k) for k in ops]
    for site, (label, x, occ, b, beta) in zip(st.sites, atoms):
        check(label == site.label, f"{where}: label {label} != {site.label}")
        check(wrapped(x, site.fract.tolist(), 1e-5), f"{where}: {label} at {x}, gemmi {site.fract.tolist()}")
        share = len(images(group, site.fract.tolist())) / max(len(ops), 1)
        check(close(occ, site.occ * share, 1e-5), f"{where}: {label} occupancy {occ} != {site.occ} x {share}")
        # B = 8 pi^2 U of an isotropic atom, beta_ij = 2 pi^2 a*_i a*_j U_ij of an anisotropic one.
        a = site.aniso
        if a.nonzero():
            want = betas(st.cell, [a.u11, a.u22, a.u33, a.u12, a.u13, a.u23])
            check(all(abs(p - q) <= 1e-5 * abs(q) + 1e-7 for p, q in zip(beta, want)),
                  f"{where}: {label} betas {beta} != {want}")
        elif site.u_iso:
            check(abs(b - 8 * math.pi ** 2 * site.u_iso) <= 1e-5 * b + 1e-6,
                  f"{where}: {label} B {b} != 8 pi^2 U {8 * math.pi ** 2 * site.u_iso}")


def refused_reason_holds(path, reason):
    """The reason a refused file is unusable, seen by gemmi or cctbx."""
    if reason.startswith("syntax"):  # neither gemmi nor cctbx parses it
        try:
            gemmi.cif.read(path)
        except (RuntimeError, ValueError):
            return True
        return False
    doc = gemmi.cif.read(path)
    block = real_cif_reference.blocks_we_count(doc)[0]
    if reason.startswith("cell"):  # the group's operators do not keep the cell's metric
        st = gemmi.make_small_structure_from_block(block)
        ops = listed_ops(block) or ref.reference_ops(block, st)
        if not ops:
            sg = gemmi.find_spacegroup_by_name(st.spacegroup_hm)
            ops = {op_key(o) for o in sg.operations()}
        orth = st.cell.orth.mat.tolist()
        gm = [[sum(orth[k][i] * orth[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
        for key in ops:
            r = [[v / gemmi.Op.DEN for v in row] for row in key[0]]
            rgr = [[sum(r[k][i] * gm[k][l] * r[l][j] for k in range(3) for l in range(3)) for j in range(3)]
                   for i in range(3)]
            if any(abs(rgr[i][j] - gm[i][j]) > 0.01 * max(gm[0][0], gm[1][1], gm[2][2])
                   for i in range(3) for j in range(3)):
                return True
        return False
    if reason.startswith("twice"):  # two atoms of one element on one site, the site over-full
        st = gemmi.make_small_structure_from_block(block)
        group = [to_op(k) for k in listed_ops(block) or ref.reference_ops(block, st)]
        sites = st.sites
        for i, a in enumerate(sites):
            for b in sites[:i]:
                if a.element.name == b.element.name and \
                        any(wrapped(y, b.fract.tolist(), MERGE) for y in images(group, a.fract.tolist())) and \
                        a.occ + b.occ > 1.0 + 1e-3:
                    return True
        return False
    if reason.startswith("neighbours"):  # an atom nearest to one of its own element, or closer than 0.5 A
        st = gemmi.make_small_structure_from_block(block)
        group = [to_op(k) for k in listed_ops(block) or ref.reference_ops(block, st)]
        cell = [(s.element.name, p) for s in st.sites for p in images(group, s.fract.tolist())]
        for s in st.sites:
            x = st.cell.orthogonalize(gemmi.Fractional(*s.fract.tolist()))
            near = min((x.dist(st.cell.orthogonalize(gemmi.Fractional(p[0] + i, p[1] + j, p[2] + k))), e)
                       for e, p in cell for i in (-1, 0, 1) for j in (-1, 0, 1) for k in (-1, 0, 1)
                       if x.dist(st.cell.orthogonalize(gemmi.Fractional(p[0] + i, p[1] + j, p[2] + k))) > 1e-3)
            if near[1] == s.element.name or near[0] < 0.5:
                return True
        return False
    if reason.startswith("no transition"):  # ionwise sets the charges of transition and rare-earth ions
        st = gemmi.make_small_structure_from_block(block)
        return not any(s.element.is_metal and s.element.name not in MAIN_GROUP_METALS for s in st.sites)
    # Otherwise cctbx cannot build a structure from it either.
    try:
        iotbx_cif.reader(file_path=path).build_crystal_structures()
    except Exception:
        return True
    return False


def ionwise_refuses(ionwise, path, name, refused):
    """Ionwise ends in error, saying why, where the structure is not one it takes."""
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(path, os.path.join(work, "job.cif"))
        run = unattended.run([ionwise, "job", "--no-wait"], cwd=work, capture_output=True, text=True, time_limit=60)
    check(run.returncode != 0 and refused[1][0] in run.stdout + run.stderr,
          f"ionwise {name}: exit {run.returncode}, not \"{refused[1][0]}\"")
    check(refused_reason_holds(path, refused[2]), f"ionwise {name}: \"{refused[2]}\", which gemmi does not see")


def programs_refuse(programs, path, name, texts):
    """Valdris, ionwise and Tabrell's import refuse the file as the reader
    does, naming it as given, and write nothing from it."""
    _, valdris, ionwise, probe = programs
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(path, os.path.join(work, "job.cif"))
        for program, written in ((valdris, "LCF_file.lcf"), (ionwise, "job_fch.lcf")):
            run = unattended.run([program, "job", "--no-wait"], cwd=work, capture_output=True, text=True,
                                 time_limit=60)
            said = run.stdout + run.stderr
            check(run.returncode != 0 and "job.cif" in said and all(t in said for t in texts)
                  and not os.path.exists(os.path.join(work, written)),
                  f"{os.path.basename(program)} {name}: exit {run.returncode}, not refused with {texts}")
        run = unattended.run([probe, "cif", "job.cif"], cwd=work, capture_output=True, text=True)
        check(run.returncode != 0 and "job.cif" in run.stderr and all(t in run.stderr for t in texts),
              f"tabrell {name}: exit {run.returncode}, not refused with {texts}")


def sweep_one(job):
    name, path, expected, ionwise_refusal, programs = job
    del ref.failures[:]
    dump, valdris, ionwise, probe = programs
    where = name
    try:
        if expected is None:
            ref.failures.append(f"{name}: not in the table")
        elif expected[0] == "refused":
            texts, reason = expected[1], expected[2]
            run = unattended.run([dump, path], capture_output=True, text=True)
            check(run.returncode != 0 and path in run.stderr and "line" in run.stderr and
                  all(t in run.stderr for t in texts),
                  f"{name}: exit {run.returncode}, {run.stderr.strip()[:300]!r} does not name the file, a line "
                  f"and {texts}")
            check(refused_reason_holds(path, reason), f"{name}: refused for \"{reason}\", which gemmi/cctbx do not see")
            programs_refuse(programs, path, name, texts)
        else:
            number = int(name.split("#")[1]) if "#" in name else 1
            ours = read_ours(dump, path, number, where)
            if ours is not None:
                doc = gemmi.cif.read(path)
                block = real_cif_reference.blocks_we_count(doc)[number - 1]
                st = gemmi.make_small_structure_from_block(block)
                ops = reference_group(block, st)
                compare(path, dump, where, block, st, ops, ours, expected)
                if number > 1:  # the programs take the first block
                    return name, list(ref.failures)
                lcf_road(valdris, "LCF_file.lcf", dump, path, where, ops, st, ours)
                if name.split("/")[1] in IONIC_FOLDERS:
                    refused = ionwise_refusal.get("ionwise " + name)
                    if refused is None:
                        lcf_road(ionwise, "job_fch.lcf", dump, path, where, ops, st, ours)
                    else:
                        ionwise_refuses(ionwise, path, name, refused)
                tabrell_road(probe, path, where, ops, st)
    except Exception as e:  # a reference that cannot follow is a failure to look at, not a pass
        ref.failures.append(f"{name}: the comparison failed: {e!r}")
    return name, list(ref.failures)


def main():
    dump, valdris, ionwise, probe, data = sys.argv[1:6]
    crystals = sys.argv[6] if len(sys.argv) > 6 else CRYSTALS
    if not os.path.isdir(crystals):
        print(f"skipped: no {crystals} (Debian package libavogadro-data)")
        return 77
    table = read_table(os.path.join(HERE, "cif_sweep_table.txt"))
    files = []
    for root, prefix in ((crystals, "avogadro/"), (os.path.join(data, "pymatgen"), "pymatgen/")):
        for d, _, names in os.walk(root):
            for n in names:
                if n.endswith(".cif"):
                    p = os.path.join(d, n)
                    files.append((prefix + os.path.relpath(p, root), p))
    files.sort()
    seen = {n for n, _ in files}
    missing = [n for n in table if n.split(" ")[-1].split("#")[0] not in seen]
    programs = (dump, valdris, ionwise, probe)
    # The programs' parallel loops have nothing to share out here; the
    # files run side by side instead.
    os.environ["OMP_NUM_THREADS"] = "1"
    with ProcessPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        ionwise_refusal = {k: v for k, v in table.items() if k.startswith("ionwise ")}
        # Further data blocks of a file, listed in the table as FILE#N.
        blocks = [(k, dict(files)[k.split("#")[0]]) for k in table if "#" in k and k.split("#")[0] in seen]
        results = list(pool.map(sweep_one, [(n, p, table.get(n), ionwise_refusal, programs)
                                            for n, p in files + blocks], chunksize=8))
    failures = [f for _, fs in results for f in fs] + [f"{n}: in the table, not on this machine" for n in missing]
    for f in failures:
        print("FAIL", f)
    refused = sum(1 for n, _ in files if table.get(n, ("",))[0] == "refused")
    print(f"{len(files)} CIFs ({refused} refused as unusable) compared with gemmi {gemmi.__version__} and cctbx: "
          f"{len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
