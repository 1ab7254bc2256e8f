#!/usr/bin/env python3
"""Published CIFs (COD entries, IUCr supplementary data) read by our reader
and by gemmi and cctbx: the cell and its standard deviations, the group's
operators as a set, each atom's label, element, scattering type, position,
occupancy, U_iso/U_eq and tensor, and the atoms of the whole cell: each
site's images against those of gemmi's operators and cctbx's expansion,
count and positions.

Then the same files through valdris (and the ionic ones through ionwise),
whose LCF file is read back: the operators, each atom's position,
occupancy, sites in the cell and its B or betas against gemmi, to the
rounding of each value at the digit of its standard deviation.

usage: real_cif_reference.py STRUCTURE_DUMP VALDRIS IONWISE DATA_DIR   (exit 77: no gemmi or cctbx)
"""
import math
import os
import re
import sys

from reference_python import reference_module

gemmi = reference_module("gemmi")
iotbx_cif = reference_module("iotbx.cif")
from cctbx import adptbx  # noqa: E402
from gemmi_reference import (check, check_cell, check_site, close, failures, op_key, position_sigmas,  # noqa: E402
                             program_lcf, read_ours, reference_ops)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

# (file, block among the data blocks our reader counts, atoms in the cell).
# The counts are the textbook ones: Z times the atoms of the formula.
FIXTURES = [
    ("cod_9008459_ag.cif", 1, 4),                # Ag, F m -3 m, Z = 4
    ("cod_9008569_graphite.cif", 1, 4),          # C, P 63/m m c, Z = 4
    ("cod_5000222_fluorite.cif", 1, 12),         # CaF2, F m -3 m, Z = 4
    ("cod_9008863_cdse.cif", 1, 4),              # CdSe wurtzite type, Z = 2
    ("cod_9009008_ceo2.cif", 1, 12),             # CeO2, Z = 4
    ("cod_4300180_nacl.cif", 1, 8),              # NaCl, Z = 4
    ("cod_9008476_ni.cif", 1, 4),                # Ni, Z = 4
    ("cod_9000001_galena.cif", 1, 8),            # PbS, Z = 4
    ("cod_9008565_si.cif", 1, 8),                # Si, F d -3 m origin 1, Z = 8
    ("cod_2102763_si_setting2.cif", 1, 8),       # Si, origin 2
    ("cod_9006864_srtio3.cif", 1, 5),            # SrTiO3, P m -3 m, Z = 1
    ("cod_9009086_anatase.cif", 1, 12),          # TiO2, I 41/a m d, Z = 4
    ("cod_9004141_rutile.cif", 1, 6),            # TiO2, P 42/m n m, Z = 2
    ("cod_9000107_sphalerite.cif", 1, 8),        # ZnS, F -4 3 m, Z = 4
    ("cod_9008878_wurtzite.cif", 1, 4),          # ZnS, P 63 m c, Z = 2
    ("cod_9008522_zn.cif", 1, 2),                # Zn, P 63/m m c, Z = 2
    ("cod_1513252_batio3.cif", 1, 5),            # BaTiO3, Z = 1
    ("cod_2100202_caffeine.cif", 1, None),       # molecular, no H sites given
    ("cod_1502677_lidocaine_menthol.cif", 1, None),
    ("cod_7103910_paracetamol.cif", 1, 104),     # C9H13NO3 (with methanol), Z = 4
    ("iucr_cu3182_sup1.cif", 1, None),           # data_I, then data_global
    ("thpp.cif", 1, None),                       # its one block is data_global; disorder
]

TWO_PI2 = 2.0 * math.pi ** 2
# Ionwise takes ionic structures only.
IONIC = {"cod_4300180_nacl.cif", "cod_5000222_fluorite.cif", "cod_9009008_ceo2.cif", "cod_9004141_rutile.cif",
         "cod_9006864_srtio3.cif", "cod_1513252_batio3.cif", "cod_9009086_anatase.cif", "cod_9000107_sphalerite.cif"}
# Files that hold no structure, refused with the file and the line named:
# (file, texts the message must hold besides the path). The reflections of
# COD 2201530 lie in a block that starts at line 15.
REFUSED = [("cod_2201530_paracetamol_hydrate_fobs.cif", ("no _atom_site_label loop", "line 15"))]


def wrapped(a, b, tol):
    """Fractional coordinates equal modulo the lattice."""
    return all(abs(((x - y) + 0.5) % 1.0 - 0.5) <= tol for x, y in zip(a, b))


def same_points(mine, ref, tol):
    """Each point of one list matches one of the other (sizes equal)."""
    if len(mine) != len(ref):
        return False
    left = list(ref)
    for p in mine:
        hit = next((i for i, q in enumerate(left) if wrapped(p, q, tol)), None)
        if hit is None:
            return False
        left.pop(hit)
    return True


def blocks_we_count(doc):
    named = [b for b in doc if b.name.lower() != "global"]
    return named or list(doc)


def element_of(type_symbol):
    m = re.match(r"[A-Za-z]{1,2}", type_symbol)
    return m.group(0).capitalize() if m else ""


def compare(dump, programs, path, number, in_cell):
    where = f"{os.path.basename(path)} block {number}"
    ours = read_ours(dump, path, number, where)
    if ours is None:
        return
    doc = gemmi.cif.read(path)
    block = blocks_we_count(doc)[number - 1]
    st = gemmi.make_small_structure_from_block(block)
    check_cell(where, block, st, ours)

    # The operators as sets; gemmi's group of the listed operators.
    ref_ops = reference_ops(block, st)
    my_ops = {op_key(gemmi.Op(t).wrap()) for t in ours["ops"]}
    check(len(ref_ops) > 0 and my_ops == ref_ops,
          f"{where}: {len(my_ops)} operators, gemmi {len(ref_ops)}, {len(my_ops ^ ref_ops)} differ")

    # The sites, against gemmi and cctbx.
    sites = st.sites
    atoms = ours["atoms"]
    check(len(sites) == len(atoms), f"{where}: {len(atoms)} atoms, gemmi {len(sites)}")
    xs = iotbx_cif.reader(file_path=path).build_crystal_structures()[block.name]
    uc = xs.unit_cell()
    scatterers = xs.scatterers()
    check(len(scatterers) == len(atoms), f"{where}: {len(atoms)} atoms, cctbx {len(scatterers)}")
    sigmas = position_sigmas(block)
    multip = ours["multip"]
    # gemmi takes the label for the type where the loop gives none.
    has_type = block.find_loop("_atom_site_type_symbol").get_loop() is not None
    for site, sc, atom in zip(sites, scatterers, atoms):
        label = site.label
        check_site(where, site, atom, sigmas[label], multip)
        check(sc.label == label, f"{where}: label {label}, cctbx {sc.label}")
        check(atom["chem"] == site.element.name, f"{where}: {label} element {atom['chem']} != {site.element.name}")
        if has_type:
            check(atom["scatt"] == site.type_symbol[:4],
                  f"{where}: {label} type {atom['scatt']} != {site.type_symbol}")
        check(element_of(sc.scattering_type) == atom["chem"],
              f"{where}: {label} element {atom['chem']}, cctbx type {sc.scattering_type}")
        # cctbx moves a site onto its special position (0.33333 to 1/3).
        for k in range(3):
            check(abs(atom["x"][k] - sc.site[k]) < 1e-4, f"{where}: {label} x{k} {atom['x'][k]} != cctbx {sc.site[k]}")
        occ = atom["occ"] * multip / atom["mult"]
        check(close(occ, sc.occupancy, 1e-5), f"{where}: {label} occupancy {occ} != cctbx {sc.occupancy}")
        check(sc.flags.use_u_aniso() == atom["aniso"], f"{where}: {label} aniso {atom['aniso']}, not for cctbx")
        # U_iso, or U_eq of the tensor where the file gives no U_iso_or_equiv.
        u = sc.u_iso_or_equiv(uc)
        check(abs(atom["uiso"] - u) < 2e-7 + 1e-4 * u or (site.u_iso and close(atom["uiso"], site.u_iso, 1e-5)),
              f"{where}: {label} U {atom['uiso']} != cctbx {u}")

    # The whole cell: the site's images under gemmi's operators (those the
    # file lists: gemmi's own expansion goes by the H-M symbol alone, which
    # names no origin and may be an old form like "F m 3 m"), images closer
    # than 1e-3 merged; and cctbx's P1 expansion, site by site.
    p1 = {}
    for sc in xs.expand_to_p1().scatterers():
        p1.setdefault(sc.label, []).append(list(sc.site))
    for site, atom in zip(sites, atoms):
        label = atom["label"]
        images = []
        for rot, tran in ref_ops:
            op = gemmi.Op()
            op.rot, op.tran = [list(r) for r in rot], list(tran)
            x = [v % 1.0 for v in op.apply_to_xyz(list(site.fract.tolist()))]
            if not any(wrapped(x, y, 1e-3) for y in images):
                images.append(x)
        check(same_points(atom["orbit"], images, 2e-5),
              f"{where}: {label} {len(atom['orbit'])} images in the cell, gemmi {len(images)} (or not the same points)")
        check(len(atom["orbit"]) == atom["mult"] and same_points(atom["orbit"], p1.get(label, []), 1e-4),
              f"{where}: {label} {atom['mult']} in the cell, cctbx {len(p1.get(label, []))} (or not the same points)")
    if in_cell is not None:
        total = sum(len(a["orbit"]) for a in atoms)
        check(total == in_cell, f"{where}: {total} atoms in the cell, {in_cell} expected")
    if number == 1:
        valdris, ionwise = programs
        program_road(valdris, "LCF_file.lcf", dump, path, where, ref_ops, sites, xs, atoms)
        if os.path.basename(path) in IONIC:
            program_road(ionwise, "job_fch.lcf", dump, path, where, ref_ops, sites, xs, atoms)


def betas(uc, u):
    """beta_ij = 2 pi^2 a*_i a*_j U_ij (11 22 33 12 13 23)."""
    return [TWO_PI2 * v for v in adptbx.u_cif_as_u_star(uc, u)]


def program_road(program, written, dump, path, where, ref_ops, sites, xs, atoms):
    """The LCF file a program writes from the CIF, read back by our reader."""
    where = f"{os.path.basename(program)} {where}"
    ours = program_lcf(program, written, dump, path, where)
    if ours is None:
        return
    my_ops = {op_key(gemmi.Op(t).wrap()) for t in ours["ops"]}
    check(my_ops == ref_ops, f"{where}: {len(my_ops)} operators, gemmi {len(ref_ops)}, {len(my_ops ^ ref_ops)} differ")
    lcf_atoms = ours["atoms"]
    check(len(lcf_atoms) == len(sites), f"{where}: {len(lcf_atoms)} atoms, gemmi {len(sites)}")
    uc = xs.unit_cell()
    for site, atom, read in zip(sites, lcf_atoms, atoms):
        label = site.label
        check(atom["label"] == label, f"{where}: label {atom['label']} != {label}")
        # Each value is written to the digit of its sigma (5 decimals, 4
        # for a negative one, without a sigma).
        for k in range(3):
            tol = max(0.5 * read["x_sigma"][k] + 1e-6, 5.1e-5)
            check(abs(((atom["x"][k] - site.fract[k]) + 0.5) % 1.0 - 0.5) <= tol,
                  f"{where}: {label} x{k} {atom['x'][k]} != {site.fract[k]}")
        check(atom["mult"] == read["mult"], f"{where}: {label} {atom['mult']} in the cell, {read['mult']} in the CIF")
        check(abs(atom["occ"] - read["occ"]) <= 0.5 * read["occ_sigma"] + 5.1e-6 + 1e-6 * read["occ"],
              f"{where}: {label} occupancy {atom['occ']} != {read['occ']}")
        if atom["aniso"] != read["aniso"]:
            failures.append(f"{where}: {label} aniso {atom['aniso']}, in the CIF {read['aniso']}")
        elif read["aniso"]:
            a = site.aniso
            ref = betas(uc, [a.u11, a.u22, a.u33, a.u12, a.u13, a.u23])
            mine = betas(uc, atom["u"])
            sig = [abs(v) for v in betas(uc, read["u_sigma"])]
            for k in range(6):
                check(abs(mine[k] - ref[k]) <= 0.5 * sig[k] + 5.1e-5 + 1e-6 * abs(ref[k]),
                      f"{where}: {label} beta{k} {mine[k]:.6f} != {ref[k]:.6f}")
        else:
            check(abs(atom["biso"] - read["biso"]) <= 0.5 * read["biso_sigma"] + 5.1e-5 * max(1.0, read["biso"]),
                  f"{where}: {label} B {atom['biso']} != {read['biso']}")


def main():
    dump, valdris, ionwise, data = sys.argv[1:5]
    for name, number, in_cell in FIXTURES:
        compare(dump, (valdris, ionwise), os.path.join(data, name), number, in_cell)
    for name, said in REFUSED:
        path = os.path.join(data, name)
        run = unattended.run([dump, path], capture_output=True, text=True)
        check(run.returncode != 0 and path in run.stderr and all(t in run.stderr for t in said),
              f"{name}: exit {run.returncode}, {run.stderr.strip()!r} does not name the file and {said}")
    for f in failures:
        print("FAIL", f)
    print(f"{len(FIXTURES)} published CIFs compared with gemmi {gemmi.__version__} and cctbx: "
          f"{len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
