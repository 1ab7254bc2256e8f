#!/usr/bin/env python3
"""Phaseport against gemmi.

Phaseport is run on a list of the CIF fixtures; every phase of the control
file it writes is compared with gemmi's reading of the same CIF: the cell,
the space group (the symbol names gemmi's group), the positions, the
occupancies as site fractions (occupancy / order of the site symmetry), B
(8 pi^2 U as given; 1.0 for an isotropic atom given none) and, for anisotropic atoms,
beta_ij = 2 pi^2 U_ij a*_i a*_j from gemmi's reciprocal cell.
"""
import math
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import gemmi
    import numpy as np
except ImportError:
    sys.exit(77)

FILES = ["rutile.cif", "mono.cif", "perovskite.cif"]


def read_phases(path):
    lines = open(path).read().splitlines()
    phases = []
    i = 0
    while i < len(lines):
        if lines[i].startswith("!Nat Dis Ang"):
            nat = int(lines[i + 1].split()[0])
            j = i + 2
            while not lines[j].startswith("!Atom"):
                if "<--Space group symbol" in lines[j]:
                    symbol = lines[j].split("<--")[0].strip()
                j += 1
            while lines[j].startswith("!"):
                j += 1
            atoms = []
            for _ in range(nat):
                w = lines[j].split()
                atom = {"label": w[0], "species": w[1], "x": np.array(list(map(float, w[2:5]))),
                        "biso": float(w[5]), "occ": float(w[6]), "n_t": int(w[9])}
                j += 2
                if atom["n_t"] == 2:
                    atom["betas"] = np.array(list(map(float, lines[j].split())))
                    j += 2
                atoms.append(atom)
            phases.append({"symbol": symbol, "atoms": atoms})
            i = j
        elif "#Cell Info" in lines[i]:
            phases[-1]["cell"] = np.array(list(map(float, lines[i + 1].split()[:6])))
            i += 1
        else:
            i += 1
    return phases


def compare_with_gemmi(cif, ph):
    """The faults of one phase read from the control file against gemmi's reading of cif."""
    failures = []
    f = os.path.basename(cif)
    st = gemmi.read_small_structure(cif)
    st.setup_cell_images()
    c = st.cell
    ref_cell = np.array([c.a, c.b, c.c, c.alpha, c.beta, c.gamma])
    if not np.allclose(ph["cell"], ref_cell, atol=2e-6):
        failures.append(f"{f}: cell {ph['cell']} / {ref_cell}")
    ours = gemmi.find_spacegroup_by_name(ph["symbol"])
    theirs = gemmi.find_spacegroup_by_name(st.spacegroup_hm)
    if ours is None or theirs is None or ours.number != theirs.number or ours.hall != theirs.hall:
        failures.append(f"{f}: space group {ph['symbol']} / {st.spacegroup_hm}")
    rec = c.reciprocal()
    astar = [rec.a, rec.b, rec.c]
    sites = st.sites
    if len(sites) != len(ph["atoms"]):
        return failures + [f"{f}: {len(ph['atoms'])} atoms / {len(sites)}"]
    block = gemmi.cif.read(cif).sole_block()
    labels = list(block.find_values("_atom_site_label"))
    given = {}
    for tag in ("_atom_site_U_iso_or_equiv", "_atom_site_B_iso_or_equiv"):
        values = list(block.find_values(tag))
        for lab, v in zip(labels, values):
            given[lab] = given.get(lab, False) or v not in ("?", ".")
    for site, atom in zip(sites, ph["atoms"]):
        name = f"{f} {site.label}"
        if not np.allclose(atom["x"], [site.fract.x, site.fract.y, site.fract.z], atol=6e-6):
            failures.append(f"{name}: position {atom['x']}")
        order = c.is_special_position(site.fract, 0.01) + 1
        if abs(atom["occ"] - site.occ / order) > 6e-6:
            failures.append(f"{name}: occupancy {atom['occ']} / {site.occ / order}")
        if site.aniso.nonzero():
            u = site.aniso
            uij = [u.u11, u.u22, u.u33, u.u12, u.u13, u.u23]
            pairs = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]
            beta = np.array([2 * math.pi ** 2 * uij[k] * astar[p] * astar[q] for k, (p, q) in enumerate(pairs)])
            if atom["n_t"] != 2 or not np.allclose(atom["betas"], beta, atol=6e-6):
                failures.append(f"{name}: betas {atom.get('betas')} / {beta}")
            if atom["biso"] != 0.0:
                failures.append(f"{name}: Biso {atom['biso']} of an anisotropic atom")
        else:
            # A B the file gives is that B, however small; 1.0 only for an
            # atom the file gives none (no column, '?', '.').
            b = 8 * math.pi ** 2 * site.u_iso if given.get(site.label, False) else 1.0
            if atom["n_t"] != 0 or abs(atom["biso"] - b) > 6e-6:
                failures.append(f"{name}: Biso {atom['biso']} / {b}")
    return failures


# Spinel, MgAl2O4 in F d -3 m (origin at the centre), a = 8.0833 A.
SPINEL_CIF = """data_spinel
_cell_length_a 8.0833
_cell_length_b 8.0833
_cell_length_c 8.0833
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'F d -3 m:2'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
_atom_site_U_iso_or_equiv
Mg1 Mg 0.125 0.125 0.125 1.0 0.0061
Al1 Al 0.5 0.5 0.5 1.0 0.0048
O1 O 0.2624 0.2624 0.2624 1.0 0.0072
"""


def write_res(cif, res):
    """A SHELX .res of the structure gemmi reads from cif: gemmi's cell, its
    group's centring and operators (one of each pair related by the centre,
    LATT positive), its sites with their site fractions."""
    st = gemmi.read_small_structure(cif)
    st.setup_cell_images()
    c = st.cell
    ops = gemmi.find_spacegroup_by_name(st.spacegroup_hm).operations()
    centring = {"P": 1, "I": 2, "R": 3, "F": 4, "A": 5, "B": 6, "C": 7}[st.spacegroup_hm[0]]
    latt = centring if ops.is_centrosymmetric() else -centring
    symm = []
    for op in ops.sym_ops:
        rot = np.array(op.rot) // op.DEN
        if op == gemmi.Op("x,y,z") or (ops.is_centrosymmetric() and round(np.linalg.det(rot)) < 0):
            continue
        symm.append("SYMM " + op.triplet().upper())
    types = sorted({site.type_symbol for site in st.sites})
    lines = [f"TITL {os.path.basename(cif)} written from gemmi's reading",
             f"CELL 0.71073 {c.a} {c.b} {c.c} {c.alpha} {c.beta} {c.gamma}", f"LATT {latt}", *symm,
             "SFAC " + " ".join(types), "UNIT " + " ".join("1" for _ in types)]
    for site in st.sites:
        order = c.is_special_position(site.fract, 0.01) + 1
        lines.append(f"{site.label} {types.index(site.type_symbol) + 1} {site.fract.x:.6f} {site.fract.y:.6f} "
                     f"{site.fract.z:.6f} {10 + site.occ / order:.6f} {site.u_iso:.5f}")
    lines.append("HKLF 4")
    with open(res, "w") as f:
        f.write("\n".join(lines) + "\nEND\n")


def main():
    program, data = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for f in FILES:
            shutil.copy(os.path.join(data, f), work)
        with open(os.path.join(work, "phases.buf"), "w") as buf:
            buf.write("\n".join(FILES) + "\n")
        unattended.run([program, "phases.buf", "--no-wait"], cwd=work, check=True, capture_output=True)
        phases = read_phases(os.path.join(work, "phases.kvc"))
        if len(phases) != len(FILES):
            failures.append(f"{len(phases)} phases written for {len(FILES)} files")
        for f, ph in zip(FILES, phases):
            failures += compare_with_gemmi(os.path.join(data, f), ph)
        # A SHELX .res is read as one: the phase is the structure gemmi wrote.
        cif = os.path.join(work, "spinel.cif")
        with open(cif, "w") as f:
            f.write(SPINEL_CIF)
        write_res(cif, os.path.join(work, "spinel.res"))
        with open(os.path.join(work, "spinel.buf"), "w") as buf:
            buf.write("spinel.res\n")
        run = unattended.run([program, "spinel.buf", "--no-wait"], cwd=work, capture_output=True, text=True)
        if run.returncode != 0:
            failures.append(f"spinel.res refused: {run.stdout}{run.stderr}")
        else:
            phases = read_phases(os.path.join(work, "spinel.kvc"))
            failures += compare_with_gemmi(cif, phases[0]) if len(phases) == 1 else [f"{len(phases)} phases of spinel.res"]
    for m in failures:
        print(m)
    print(f"{len(FILES) + 1} phases compared with gemmi")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
