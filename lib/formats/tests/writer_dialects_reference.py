#!/usr/bin/env python3
"""Structures written by other programs, read by our roads.

Published structures of the data folder are written again, at test time, by
pymatgen's CifWriter (the whole cell in P 1; with symprec, spglib's
standard setting with the quoted operators, the oxidation states as type
symbols, the site multiplicities, a site shared by two cations; spglib's
primitive cell in P 1), by cctbx (as_cif_simple in dotted names, and the
model block in the core CIF names), by gemmi's small-molecule writer
(the H-M symbol alone, the anisotropic loop), by cctbx's SHELX writer
(ionic SFAC names, occupancies as shares of the general position), by
ASE's CIF writer (the whole cell in P 1, its own labels or the caller's, a
shared site as two rows) and its SHELX writer (LATT -1, the element as the
label), and by Open Babel's CIF writer (H-M and Hall symbols with the
operators, "*" as the type of an atom it found no element for, no
symmetry at all for a symbol it does not know). Each
file is read by our structure reader, by Tabrell's import, by valdris and
ionwise through the LCF file each writes from a CIF, and by Phaseport into
its control file; what they make is compared with the writing library's own structure: the
cell, the group by its operators, every atom of the whole cell with its
element, scattering type and occupancy, the labels, and the displacement
parameters the file carries.

usage: writer_dialects_reference.py STRUCTURE_DUMP TABRELL_IMPORT_PROBE VALDRIS IONWISE PHASEPORT DATA_DIR
(exit 77: a writing library is missing)
"""
import json
import os
import shutil
import sys
import tempfile
import warnings

from reference_python import reference_module

gemmi = reference_module("gemmi")
iotbx_cif = reference_module("iotbx.cif")
pymatgen_cif = reference_module("pymatgen.io.cif")
reference_module("spglib")
ase_io = reference_module("ase.io")
openbabel = reference_module("openbabel.openbabel")
openbabel.obErrorLog.StopLogging()
from pymatgen.io.res import AirssProvider  # noqa: E402
from pymatgen.core import Species  # noqa: E402
from pymatgen.symmetry.analyzer import SpacegroupAnalyzer  # noqa: E402
from cctbx import adptbx  # noqa: E402
from gemmi_reference import check, failures, program_lcf, read_ours  # noqa: E402
from iotbx.shelx import writer as shelx_writer  # noqa: E402

from ase import Atoms  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "phaseport", "tests"))
from phaseport_reference import read_phases  # noqa: E402

warnings.filterwarnings("ignore")

# (file, kind): the rhombohedral, hexagonal, origin-choice, ionic, molecular
# and disordered cases. Ionwise takes the ionic ones.
STRUCTURES = [
    ("magnesite_h.cif", "ionic"),                  # R -3 c, hexagonal axes
    ("cod_9008878_wurtzite.cif", "ionic"),         # P 63 m c
    ("cod_9009086_anatase.cif", "ionic"),          # I 41/a m d, origin choice 2
    ("rutile_aniso.cif", "ionic"),                 # Ti4+ O2-, anisotropic
    ("cod_7103910_paracetamol.cif", "molecular"),  # 104 atoms in the cell
    ("thpp.cif", "molecular"),                     # partial occupancies
    ("cod_4300180_nacl.cif", "ionic"),             # F m -3 m, 192 operators
    ("cod_2100202_caffeine.cif", "molecular"),     # R 3 c, a molecule
]


def wrapped(a, b, tol):
    return all(abs(((x - y) + 0.5) % 1.0 - 0.5) <= tol for x, y in zip(a, b))


def op_key(op):
    """An operator as exact integers in 24ths, translation wrapped."""
    return tuple(v for row in op.rot for v in row) + tuple(t % 24 for t in op.tran)


# The reference structure: cell, operators (or None where the file gives
# none to take), the listed atoms (label, element, type, U_iso, U_ij or
# None: what the file carries) and the whole cell (element, type,
# occupancy, position).
def pymatgen_written(symprec, primitive=False, charges=False, mixed=False):
    def write(source, out):
        s = pymatgen_cif.CifParser(source).get_structures(primitive=False)[0]
        if primitive:
            s = SpacegroupAnalyzer(s, symprec=0.01).get_primitive_standard_structure()
        if charges:
            s.add_oxidation_state_by_guess()
        if mixed:
            # The first site's cation shares its site with iron of its charge.
            first = s[0].specie
            s.replace_species({first: {first: 0.6, Species("Fe", first.oxi_state): 0.4}})
        pymatgen_cif.CifWriter(s, symprec=symprec).write_file(out)
        # With symprec the writer puts down spglib's standardised structure.
        if symprec is not None:
            s = SpacegroupAnalyzer(s, symprec=symprec).get_refined_structure()
        cell = list(s.lattice.abc) + list(s.lattice.angles)
        whole = []
        for site in s:
            for sp, occ in site.species.items():
                whole.append((sp.symbol, str(sp), occ, list(site.frac_coords)))
        return {"cell": cell, "cell_tol": 1e-5, "ops": None, "atoms": None, "whole": whole}
    return write


def cctbx_reference(xs):
    uc = xs.unit_cell()
    atoms = []
    for sc in xs.scatterers():
        u = list(adptbx.u_star_as_u_cif(uc, sc.u_star)) if sc.flags.use_u_aniso() else None
        atoms.append((sc.label, sc.scattering_type, sc.u_iso_or_equiv(uc), u))
    whole = [(sc.element_symbol(), sc.scattering_type, sc.occupancy, list(sc.site))
             for sc in xs.expand_to_p1().scatterers()]
    ops = {op_key(gemmi.Op(op.as_xyz())) for op in xs.space_group().all_ops()}
    # The cell is written with three decimals.
    return {"cell": list(uc.parameters()), "cell_tol": 5e-4, "ops": ops, "atoms": atoms, "whole": whole}


def cctbx_simple(source, out):
    xs = list(iotbx_cif.reader(file_path=source).build_crystal_structures().values())[0]
    with open(out, "w") as f:
        xs.as_cif_simple(out=f)
    return cctbx_reference(xs)


def cctbx_core_names(source, out):
    xs = list(iotbx_cif.reader(file_path=source).build_crystal_structures().values())[0]
    model = iotbx_cif.model.cif()
    model["written"] = xs.as_cif_block(format="coreCIF")
    with open(out, "w") as f:
        print(model, file=f)
    return cctbx_reference(xs)


def cctbx_shelx(source, out):
    xs = list(iotbx_cif.reader(file_path=source).build_crystal_structures().values())[0]
    try:
        text = "".join(shelx_writer.generator(xs, full_matrix_least_squares_cycles=4))
    except (AssertionError, TypeError):
        # The writer refuses a centric group whose origin is no centre of
        # symmetry (anatase's first origin), and fails where two atoms tie in
        # its sort (the molecules: Python 3 cannot compare its scatterers).
        return None
    with open(out, "w") as f:
        f.write(text)
    ref = cctbx_reference(xs)
    # SFAC names no scattering type our reader keeps; occupancies and U's
    # are written with five decimals (the occupancy as the site's share of
    # the general position), the cell with four.
    ref.update(types=False, occ_digits=5.1e-6, u_tol=5.1e-6)
    return ref


def gemmi_small(source, out):
    st = gemmi.read_small_structure(source)
    doc = gemmi.cif.Document()
    doc.add_copied_block(st.make_cif_block())
    doc.write_file(out)
    atoms = []
    for site in st.sites:
        a = site.aniso
        u = [a.u11, a.u22, a.u33, a.u12, a.u13, a.u23] if a.nonzero() else None
        atoms.append((site.label, site.type_symbol, site.u_iso, u))
    group = st.find_spacegroup()
    if group is not None:
        ops = list(group.operations())
    else:
        # A symbol gemmi does not know (the old "F m 3 m"): the group of the
        # operators the source lists, which gemmi's file leaves out.
        block = gemmi.cif.read(source).sole_block()
        ops = list(gemmi.GroupOps([gemmi.Op(gemmi.cif.as_string(t))
                                   for t in block.find_values("_symmetry_equiv_pos_as_xyz")]))
    whole = []
    for site in st.sites:
        images = []
        for op in ops:
            y = [v % 1.0 for v in op.apply_to_xyz(list(site.fract.tolist()))]
            if not any(wrapped(y, z, 1e-3) for z in images):
                images.append(y)
        whole += [(site.element.name, site.type_symbol, site.occ, y) for y in images]
    c = st.cell
    ops = {op_key(op) for op in ops}
    return {"cell": [c.a, c.b, c.c, c.alpha, c.beta, c.gamma], "ops": ops, "atoms": atoms, "whole": whole,
            "cell_tol": 1e-5}


IDENTITY = {op_key(gemmi.Op("x,y,z"))}


def ase_written(labels=False):
    """ASE's CIF writer. It puts down the whole cell in P 1 whatever group
    the structure keeps, a site that two elements share as two rows at one
    position, occupancies with four decimals and no displacements."""
    def write(source, out):
        atoms = ase_io.read(source, format="cif")
        # The occupancies are kept by site: each atom names its site.
        sites = atoms.arrays.get("spacegroup_kinds", atoms.get_tags())
        shares = atoms.info.get("occupancy")
        symbols = atoms.get_chemical_symbols()
        rows = [shares[str(k)] if shares else {e: 1.0} for k, e in zip(sites, symbols)]
        # Each atom's own element first, in the atoms' order, then the other
        # elements of the shared sites.
        positions = [list(x) for x in atoms.get_scaled_positions()]
        whole = [(e, e, row[e], x) for e, row, x in zip(symbols, rows, positions)]
        whole += [(f, f, o, x) for e, row, x in zip(symbols, rows, positions) for f, o in row.items() if f != e]
        # A label for each row written: each element of a shared site has its own.
        names = [f"{e}_{i + 1}" for i, (e, _, _, _) in enumerate(whole)]
        ase_io.write(out, atoms, format="cif", labels=[names] if labels else None)
        listed = [(name, e, None, None) for name, (e, _, _, _) in zip(names, whole)] if labels else None
        return {"cell": list(atoms.cell.cellpar()), "cell_tol": 1e-5, "ops": IDENTITY, "atoms": listed,
                "whole": whole, "occ_digits": 5.1e-5}
    return write


def plain_atoms(source):
    """The structure as ASE reads it, without what ASE keeps beside it (the
    group, the occupancies): what a user builds from symbols, cell and
    positions."""
    read = ase_io.read(source, format="cif")
    return Atoms(read.get_chemical_symbols(), cell=read.cell, scaled_positions=read.get_scaled_positions(), pbc=True)


def ase_res(source, out):
    """ASE's SHELX writer: LATT -1 and the whole cell, the element as the
    label, occupancy 1, six decimals."""
    atoms = plain_atoms(source)
    ase_io.write(out, atoms, format="res")
    whole = [(e, e, 1.0, list(x)) for e, x in zip(atoms.get_chemical_symbols(), atoms.get_scaled_positions())]
    return {"cell": list(atoms.cell.cellpar()), "cell_tol": 5e-6, "ops": IDENTITY, "atoms": None, "whole": whole,
            "types": False}


def ase_res_keeping_group(source, out):
    """ASE's SHELX writer on a structure that keeps its group (as read, or
    built by ase.spacegroup.crystal): it writes the group's description
    over the lines after TITL, which no SHELX program (nor pymatgen's
    reader) takes: the file is refused at its second line."""
    ase_io.write(out, ase_io.read(source, format="cif"), format="res")
    return {"refusal": "Bad atom line", "line": 2}


def airss_result(source, out):
    """An AIRSS result file, which looks like SHELX (TITL with the run's
    figures, REM, CELL, LATT -1, SFAC, the element as the label, the
    occupancy): the structure as pymatgen's AIRSS reader gives it."""
    shutil.copy(source, out)
    s = AirssProvider.from_file(source).structure
    whole = [(site.specie.symbol, site.specie.symbol, 1.0, list(site.frac_coords)) for site in s]
    return {"cell": list(s.lattice.abc) + list(s.lattice.angles), "cell_tol": 5e-6, "ops": IDENTITY, "atoms": None,
            "whole": whole, "types": False}


def openbabel_cif(source, out):
    """Open Babel's CIF writer: the group by its H-M and Hall symbols and its
    operators (none where Open Babel does not know the symbol: the file is
    then the listed atoms alone), the type symbol as the element,
    occupancies with three decimals and no displacements."""
    conv = openbabel.OBConversion()
    conv.SetInAndOutFormats("cif", "cif")
    mol = openbabel.OBMol()
    if not conv.ReadFile(mol, source) or not conv.WriteFile(mol, out):
        failures.append(f"openbabel: {source} not converted")
        return None
    cell = openbabel.toUnitCell(mol.GetData(openbabel.UnitCell))
    group = cell.GetSpaceGroup()
    if group is None:
        # A symbol it does not know (R -3 c without its axes' letter): the
        # file then holds no symbol and no operator, which our readers
        # refuse rather than guess P 1 and lose atoms of the cell.
        return {"refusal": "No Space Group/No Symmetry information"}
    ops = {op_key(op) for op in gemmi.symops_from_hall(group.GetHallName())}
    # Open Babel keeps the source's occupancy by the atom's label (its
    # binding hands out no value of it); the whole cell is its own filling.
    # An upper-case label without a type symbol (NA1) gives it no element:
    # its file then has the type "*", and the element is the source's.
    source_st = gemmi.read_small_structure(source)
    occupancy = {site.label: site.occ for site in source_st.sites}
    element = {site.label: site.element.name for site in source_st.sites}

    def atoms():
        for a in openbabel.OBMolAtomIter(mol):
            x = cell.CartesianToFractional(a.GetVector())
            label = a.GetData("_atom_site_label").GetValue()
            yield label, openbabel.GetSymbol(a.GetAtomicNum()) if a.GetAtomicNum() else element[label], \
                [x.GetX(), x.GetY(), x.GetZ()]
    listed = [(label, e, None, None) for label, e, _ in atoms()]
    cell.FillUnitCell(mol)
    whole = [(e, e, occupancy[label], x) for label, e, x in atoms()]
    return {"cell": [cell.GetA(), cell.GetB(), cell.GetC(), cell.GetAlpha(), cell.GetBeta(), cell.GetGamma()],
            "cell_tol": 1e-5, "ops": ops, "atoms": listed, "whole": whole, "occ_digits": 5.1e-4}


def openbabel_cell_only(source, out):
    """Open Babel's CIF writer on atoms it holds in a cell without a group
    (the whole cell placed by hand): like a symbol it does not know, the
    file has no symbol and no operator, and our readers refuse it."""
    atoms = plain_atoms(source)
    mol = openbabel.OBMol()
    for z, x in zip(atoms.get_atomic_numbers(), atoms.get_positions()):
        a = mol.NewAtom()
        a.SetAtomicNum(int(z))
        a.SetVector(*(float(v) for v in x))
    cell = openbabel.OBUnitCell()
    cell.SetData(*(float(v) for v in atoms.cell.cellpar()))
    mol.CloneData(cell)
    conv = openbabel.OBConversion()
    conv.SetOutFormat("cif")
    conv.WriteFile(mol, out)
    return {"refusal": "No Space Group/No Symmetry information"}


WRITERS = {
    "pymatgen P 1": pymatgen_written(None),
    "pymatgen symmetrised (spglib)": pymatgen_written(0.01),
    "pymatgen with charges": pymatgen_written(0.01, charges=True),
    "pymatgen, mixed site with charges": pymatgen_written(0.01, charges=True, mixed=True),
    "spglib primitive cell, pymatgen P 1": pymatgen_written(None, primitive=True),
    "cctbx as_cif_simple": cctbx_simple,
    "cctbx core names": cctbx_core_names,
    "gemmi small structure": gemmi_small,
    "cctbx SHELX .ins": cctbx_shelx,
    "ase P 1": ase_written(),
    "ase with labels": ase_written(labels=True),
    "ase SHELX .res": ase_res,
    "openbabel": openbabel_cif,
    "openbabel, cell without group": openbabel_cell_only,
    "ase SHELX, group kept .res": ase_res_keeping_group,
}
# Files as other programs left them, each with the reading of the program
# that reads them.
KEPT = [("AIRSS result, pymatgen's reading .res", airss_result, "pymatgen/res/coc-115925-9326-14.res")]
# Structures a writer cannot take: pymatgen guesses no charges for a
# molecule; gemmi writes the H-M symbol alone, without the origin choice
# the published file gives by its operators (the symbol then names the
# first origin, the atoms lie at the second); ASE reads no old symbol
# (F m 3 m), and the structure without its group is taken from ASE.
NOT_WRITTEN = {(w, s) for w in ("pymatgen with charges", "pymatgen, mixed site with charges")
               for s in ("thpp.cif", "cod_7103910_paracetamol.cif", "cod_2100202_caffeine.cif")} | \
    {("gemmi small structure", "cod_9009086_anatase.cif")} | \
    {(w, "cod_4300180_nacl.cif") for w in WRITERS if w.startswith("ase") or w.endswith("without group")}


def orbit_points(ours, occ_digits=0.0):
    """Every image in the cell of our atoms: element, type, file occupancy,
    position, and the rounding of that occupancy by occ_digits in the
    stored one (the site's share of the general position)."""
    multip = ours["multip"]
    out = []
    for a in ours["atoms"]:
        scale = multip / a["mult"] if a["mult"] else 1.0
        for x in a["orbit"]:
            out.append((a["chem"], a["scatt"], a["occ"] * scale, x, occ_digits * scale))
    return out


def compare_whole(where, mine, ref, tol, types=True):
    """Each image of ours matches one of the reference's, the same atom."""
    check(len(mine) == len(ref), f"{where}: {len(mine)} atoms in the cell, the writer's {len(ref)}")
    left = list(ref)
    for chem, scatt, occ, x, occ_tol in mine:
        hit = next((i for i, (e, t, o, y) in enumerate(left)
                    if e.lower() == chem.lower() and abs(o - occ) <= 1e-5 + 1e-5 * o + occ_tol
                    and wrapped(x, y, tol) and (not types or t[:4] == scatt)), None)
        if hit is None:
            failures.append(f"{where}: {chem} ({scatt}) occupancy {occ:.5f} at {x} is no atom of the writer's")
            return
        left.pop(hit)


def compare_dump(where, ours, ref, tol, cell_digits=0.0, occ_digits=0.0):
    cell = ours["cell"] + ours["angles"]
    check(all(abs(a - b) <= ref["cell_tol"] + cell_digits * abs(b) for a, b in zip(cell, ref["cell"])),
          f"{where}: cell {cell}, the writer's {ref['cell']}")
    if ref["ops"] is not None:
        mine = {op_key(gemmi.Op(t.replace(" ", ""))) for t in ours["ops"]}
        check(mine == ref["ops"], f"{where}: {len(mine)} operators, the writer's {len(ref['ops'])} "
              f"({len(mine ^ ref['ops'])} differ)")
    compare_whole(where, orbit_points(ours, occ_digits + ref.get("occ_digits", 0.0)), ref["whole"], tol,
                  ref.get("types", True))


def compare_atoms(where, ours, ref):
    """The listed atoms' labels, types and displacements where the writer gave them."""
    if ref["atoms"] is None:
        return
    atoms = {a["label"]: a for a in ours["atoms"]}
    check(len(ours["atoms"]) == len(ref["atoms"]), f"{where}: {len(ours['atoms'])} atoms, the writer's {len(ref['atoms'])}")
    u_tol = ref.get("u_tol", 1e-6)
    for label, scatt, uiso, u in ref["atoms"]:
        a = atoms.get(label)
        if a is None:
            failures.append(f"{where}: no atom {label}")
            continue
        if ref.get("types", True):
            check(a["scatt"] == scatt[:4], f"{where}: {label} type {a['scatt']}, the writer's {scatt}")
        if u is None and uiso is None:  # the writer gives no displacement
            check(not a["aniso"], f"{where}: {label} anisotropic, the writer gives no displacement")
        elif u is None:
            check(abs(a["uiso"] - uiso) <= u_tol + 1e-4 * abs(uiso), f"{where}: {label} U {a['uiso']} != {uiso}")
            check(not a["aniso"], f"{where}: {label} anisotropic, the writer's isotropic")
        else:
            check(a["aniso"], f"{where}: {label} isotropic, the writer's anisotropic")
            if a["aniso"]:
                check(all(abs(x - y) <= u_tol + 1e-4 * abs(y) for x, y in zip(a["u"], u)),
                      f"{where}: {label} U_ij {a['u']} != {u}")


def tabrell_road(probe, path, where, ref):
    """Tabrell's import: positions and occupancy over the operators' count."""
    run = unattended.run([probe, "shelx" if path.endswith((".ins", ".res")) else "cif", path], capture_output=True, text=True)
    if run.returncode != 0:
        failures.append(f"{where}: not imported: {run.stderr.strip()}")
        return
    ops, atoms, cell = [], [], []
    for line in run.stdout.splitlines():
        w = line.split()
        if w[0] == "CELL":
            cell = [float(v) for v in w[1:7]]
        elif w[0] == "OP":
            r = [int(v) for v in w[1:10]]
            t = [float(v) for v in w[10:13]]
            ops.append(([r[0:3], r[3:6], r[6:9]], t))
        elif w[0] == "ATOM":
            atoms.append((w[2], float(w[6]), [float(v) for v in w[3:6]]))
    check(all(abs(a - b) <= ref["cell_tol"] for a, b in zip(cell, ref["cell"])),
          f"{where}: cell {cell}, the writer's {ref['cell']}")
    mine = []
    for element, occ, x in atoms:
        images = []
        for rot, tran in ops:
            y = [(sum(rot[i][j] * x[j] for j in range(3)) + tran[i]) % 1.0 for i in range(3)]
            if not any(wrapped(y, z, 1e-3) for z in images):
                images.append(y)
        for y in images:
            scale = len(ops) / len(images)
            mine.append((element, element, occ * scale, y, ref.get("occ_digits", 0.0) * scale))
    compare_whole(where, mine, ref["whole"], 2e-5, types=False)


def refused(dump, probe, phaseport, path, where, ref):
    """The reader, Tabrell's import and Phaseport refuse the file, saying
    why and where."""
    def expect(road, run, named):
        text = run.stderr + run.stdout
        where_text = f"{named}, line {ref['line']}" if "line" in ref else named
        check(run.returncode != 0 and ref["refusal"] in text and where_text in text and "line" in text,
              f"{road} {where}: exit {run.returncode}, not refused as expected: {text.strip()[-300:]}")
    expect("reader", unattended.run([dump, path], capture_output=True, text=True), path)
    kind = "shelx" if path.endswith((".ins", ".res")) else "cif"
    expect("tabrell", unattended.run([probe, kind, path], capture_output=True, text=True), path)
    with tempfile.TemporaryDirectory() as work:
        name = "s0" + os.path.splitext(path)[1]
        shutil.copy(path, os.path.join(work, name))
        with open(os.path.join(work, "phases.buf"), "w") as buf:
            buf.write(name + "\n")
        expect("phaseport", unattended.run([phaseport, "phases.buf", "--no-wait"], cwd=work, capture_output=True,
                                           text=True, time_limit=60), name)


def lcf_road(program, written, dump, path, where, ref):
    """The LCF file the program writes from the CIF, read back by our reader."""
    ours = program_lcf(program, written, dump, path, where)
    if ours is not None:
        # A value without its sigma is written in eight characters: five
        # decimals of a position (four of a negative one, so an image made
        # from two coordinates may be off by 1e-4) or of an occupancy, six
        # digits of a cell value.
        compare_dump(where, ours, ref, 1.1e-4, 5e-6, 5.1e-6)


def symbol_ops(dump, symbol):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "symbol.cif")
        with open(path, "w") as f:
            f.write(f"data_s\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
                    f"_symmetry_space_group_name_H-M '{symbol}'\nloop_\n_atom_site_label\n"
                    "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nC1 0.1 0.2 0.3\n")
        run = unattended.run([dump, path], capture_output=True, text=True)
    return [gemmi.Op(t.replace(" ", "")) for t in json.loads(run.stdout)["ops"]] if run.returncode == 0 else None


def phaseport_road(phaseport, dump, files, writer):
    """Phaseport's control file of the written files, its phases in order."""
    with tempfile.TemporaryDirectory() as work:
        names = []
        for k, (path, _) in enumerate(files):
            names.append(f"s{k}" + os.path.splitext(path)[1])
            shutil.copy(path, os.path.join(work, names[-1]))
        with open(os.path.join(work, "phases.buf"), "w") as buf:
            buf.write("\n".join(names) + "\n")
        run = unattended.run([phaseport, "phases.buf", "--no-wait"], cwd=work, capture_output=True, text=True,
                             time_limit=60)
        if run.returncode != 0:
            failures.append(f"phaseport, {writer}: exit {run.returncode}: {run.stdout[-300:]}")
            return
        phases = read_phases(os.path.join(work, "phases.kvc"))
    check(len(phases) == len(files), f"phaseport, {writer}: {len(phases)} phases of {len(files)} files")
    for ph, (path, (where, ref)) in zip(phases, files):
        where = f"phaseport {where}"
        check(all(abs(a - b) <= ref["cell_tol"] for a, b in zip(ph["cell"], ref["cell"])),
              f"{where}: cell {ph['cell']}, the writer's {ref['cell']}")
        group = gemmi.find_spacegroup_by_name(ph["symbol"])
        if group is not None:
            ops = list(group.operations())
        else:
            # A symbol gemmi does not know (the old "F m 3 m"): the group
            # the suite's reader builds from it, as kv2k will.
            ops = symbol_ops(dump, ph["symbol"])
            if ops is None:
                failures.append(f"{where}: symbol {ph['symbol']} names no group")
                continue
        if ref["ops"] is not None:
            check({op_key(op) for op in ops} == ref["ops"], f"{where}: {ph['symbol']} is not the writer's group")
        mine = []
        for atom in ph["atoms"]:
            x = [float(v) for v in atom["x"]]
            images = []
            for op in ops:
                y = [v % 1.0 for v in op.apply_to_xyz(x)]
                if not any(wrapped(y, z, 1e-3) for z in images):
                    images.append(y)
            # The occupancy is the file's times the site's over the general multiplicity.
            element = "".join(c for c in atom["species"] if c.isalpha()).capitalize()
            for y in images:
                scale = len(ops) / len(images)
                mine.append((element, element, atom["occ"] * scale, y, (5.1e-6 + ref.get("occ_digits", 0.0)) * scale))
        compare_whole(where, mine, ref["whole"], 1.1e-4, types=False)


def main():
    dump, probe, valdris, ionwise, phaseport, data = sys.argv[1:7]
    cases = 0
    with tempfile.TemporaryDirectory() as tmp:
        roads = [(writer, write, [s for s in STRUCTURES if (writer, s[0]) not in NOT_WRITTEN])
                 for writer, write in WRITERS.items()]
        roads += [(name, read, [(path, "kept")]) for name, read, path in KEPT]
        for writer, write, structures in roads:
            written = []
            for name, kind in structures:
                where = f"{writer}, {name}"
                shelx = writer.endswith((".ins", ".res"))
                path = os.path.join(tmp, f"w{cases}" + (writer[-4:] if shelx else ".cif"))
                ref = write(os.path.join(data, name), path)
                if ref is None:
                    continue
                if "refusal" in ref:
                    refused(dump, probe, phaseport, path, where, ref)
                    continue
                written.append((path, (where, ref)))
                cases += 1
                ours = read_ours(dump, path, 1, where)
                if ours is None:
                    continue
                compare_dump(where, ours, ref, 2e-5)
                compare_atoms(where, ours, ref)
                tabrell_road(probe, path, f"tabrell {where}", ref)
                if shelx:  # valdris and ionwise take CIF and LCF files
                    continue
                lcf_road(valdris, "LCF_file.lcf", dump, path, f"valdris {where}", ref)
                if kind == "ionic":
                    lcf_road(ionwise, "job_fch.lcf", dump, path, f"ionwise {where}", ref)
            if written:
                phaseport_road(phaseport, dump, written, writer)
    for f in failures:
        print("FAIL", f)
    print(f"{cases} files of {len(roads)} writers read: {len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
