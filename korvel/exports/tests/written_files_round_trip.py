#!/usr/bin/env python3
"""Every file a kv2k run writes for another program, opened by that program
or by gemmi and cctbx, gives back the structure the run held.

Usage: written_files_round_trip.py KV2K MAGPORT FOURIER SPECTREL2006_DATA_DUMP VISTARO_PROBE PHASEPORT EXAMPLES

The structures:

- MnF2 of Magport's worked example (P4_2'/mnm', the moment of Mn along c),
  made by Magport into a control file of a calculated neutron pattern, and
  given there what a refined structure holds: Mn anisotropic with its
  moment (N_type 3) and a Biso beside its betas, F anisotropic (N_type 2)
  on a site 90 % occupied. kv2k runs it with the report CIF (Rpa -1), the
  F^2 list (Hkl 5), the profile file (Prf -3), and the SHELX files (Fou 2)
  or the Fourier template (Fou 4); the magnetic CIF, the VESTA files and
  the scene file come with every run.
- Structures of the lower crystal families, where a wrong U_ij conversion
  or site rule shows (P -1, P 1 21/c 1, C 1 2/c 1, P 63/m m c), written by
  cctbx as CIFs and made by Phaseport into control files of a calculated
  neutron pattern: anisotropic atoms on general and special positions, the
  first site of each partly occupied, a Biso beside the betas of some
  atoms, an atom whose line carries form-factor parameters and betas
  (N_type 5), an isotropic atom; labels longer than SHELX takes, values
  of six figures (some negative U_ij) and an axis of 99.999 A (betas of a
  few 1e-5). kv2k runs each with the report CIF, the F^2 list and the
  SHELX files, then with the Fourier template.
- Magnetic CIFs of a centred group (Cr2O3, R-3'c') and of one with an
  anti-translation (P_S-1), written by gemmi from pymatgen's operators,
  made by Magport into control files and run by kv2k.

The betas are written from U_ij by cctbx's conversion (adptbx). Then:

- the report CIF and the magnetic CIF, read by gemmi and by cctbx: every
  U_ij is cctbx's U of the betas plus the Biso (Biso is applied on top of
  the betas by the structure factors), Ueq the trace of U_cart over 3, the
  positions and occupancies those given, the moment of Mn 4.6 along c;
- the SHELX instruction file, read by cctbx: the same U_ij, the sites and
  the occupancies, labels of at most four characters, unique, each one
  that is not the atom's own named in the listing;
- the F^2 list of a run without a moment (nuclear scattering alone):
  every F^2 is cctbx's of the structure given within 1e-3 of the
  strongest, and of the structure the report CIF holds within 1e-5 (the
  CIF keeps every figure), each line's fields apart; the control file kv2k
  writes, run again, gives the same CIF; the integrated intensities (Hkl 4)
  of F^2 beyond 1e9, read by the columns of their format line, are cctbx's;
- the magnetic CIFs of the centred and anti-centred groups, read by gemmi
  and PyCifRW: every site fully held, the moments given; Magport reads
  from them the occupancies of the control file it made and its
  transformation to the standard setting;
- the Fourier template: the occupancies of its atoms those given; for
  MnF2 Fourier reads it with its reflection file, its listing names every
  reflection of the file, and the strongest peaks of its map lie on the F
  sites (neutrons: Mn scatters negatively);
- the chains CIF -> Phaseport -> kv2k (no cycle) -> CIF, three times
  round, from each of these CIFs and from the CIF of a refined run (a
  pattern kv2k simulated with counting noise, one atom's position and
  betas refined): after the first write the control files and the CIFs are
  the same round after round, the atom loops byte for byte and as gemmi,
  PyCifRW and cctbx read them, and the U_ij those given;
- the profile file, read by Spectrel-2006 as the user opens it: every
  point of the pattern; the scene file, read by Vistaro: the cell and the
  atoms at their positions; each VESTA file imports a structure file the
  run wrote.
Exit 77 when a reference module is missing.
"""
import math
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402
from shelx_columns import as_shelx_reads  # noqa: E402

try:
    import CifFile
    import gemmi
    import iotbx.cif
    from cctbx import adptbx, crystal, miller, xray
    from cctbx.array_family import flex
    import cctbx_neutron
    import pymatgen.core  # noqa: F401  (the package must load before its maggroups module)
    from pymatgen.symmetry.maggroups import MagneticSpaceGroup  # noqa: F401
    from pymatgen_magnetic import magnetic_cif
except ImportError as e:
    print("skipped:", e)
    sys.exit(77)

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


class Model:
    """A structure as given: cell, group and per atom its position, the
    fraction of its site held, its Biso and its U_ij (11 22 33 12 13 23,
    as the site symmetry allows them; None for an isotropic atom)."""

    def __init__(self, cell, symbol, atoms, elements=None, n_type_5=()):
        self.cell, self.symbol, self.atoms = cell, symbol, atoms
        self.elements = elements or {}
        self.n_type_5 = n_type_5   # atoms given with form-factor lines and betas
        self.symmetry = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
        self.unit_cell = self.symmetry.unit_cell()

    def betas(self, label):
        return adptbx.u_star_as_beta(adptbx.u_cif_as_u_star(self.unit_cell, self.atoms[label][3]))

    def expected_u(self, label):
        """U_ij of the betas with the Biso on top, as cctbx forms them
        (None for an isotropic atom)."""
        _, _, biso, u = self.atoms[label]
        if u is None:
            return None
        iso = adptbx.u_iso_as_u_cif(self.unit_cell, adptbx.b_as_u(biso))
        return [a + b for a, b in zip(u, iso)]

    def u_equivalent(self, label):
        u = self.expected_u(label)
        if u is None:
            return adptbx.b_as_u(self.atoms[label][2])
        return adptbx.u_cart_as_u_iso(adptbx.u_cif_as_u_cart(self.unit_cell, u))

    def structure(self, with_biso=True):
        """cctbx's structure of the model: U_ij of the anisotropic atoms
        with or without their Biso on top."""
        sc = flex.xray_scatterer()
        for label, (xyz, frac, biso, u) in self.atoms.items():
            if u is not None and with_biso:
                u = self.expected_u(label)
            sc.append(xray.scatterer(label=label, site=xyz, occupancy=frac, scattering_type=self.elements.get(label, "O"),
                                     u=adptbx.u_cif_as_u_star(self.unit_cell, u) if u else adptbx.b_as_u(biso)))
        return xray.structure(crystal_symmetry=self.symmetry, scatterers=sc)


def lower_families():
    """Structures of the triclinic, monoclinic and hexagonal families (name,
    model): the first site of each partly occupied, U_ij as the site
    symmetry allows them."""
    cases = [
        ("triclinic", Model((5.1, 6.3, 7.4, 79.0, 84.0, 71.0), "P -1", {
            "Fe1": ((0.0, 0.0, 0.0), 0.6, 0.5, (0.008, 0.010, 0.012, 0.002, -0.001, 0.003)),
            "O1": ((0.12, 0.23, 0.34), 1.0, 0.0, (0.011, 0.009, 0.014, -0.003, 0.002, 0.004)),
            "Si1": ((0.61, 0.27, 0.83), 1.0, 0.55, None),
        }, {"Fe1": "Fe", "O1": "O", "Si1": "Si"})),
        ("monoclinic", Model((5.5, 7.2, 8.9, 90.0, 103.5, 90.0), "P 1 21/c 1", {
            "Ni1": ((0.0, 0.0, 0.0), 0.75, 0.4, (0.006, 0.008, 0.009, 0.001, 0.002, -0.0015)),
            "O1": ((0.21, 0.13, 0.37), 1.0, 0.0, (0.012, 0.010, 0.013, 0.0015, 0.004, -0.002)),
            "O2": ((0.71, 0.41, 0.12), 0.9, 0.3, (0.010, 0.011, 0.009, -0.002, 0.003, 0.001)),
        }, {"Ni1": "Ni", "O1": "O", "O2": "O"}, n_type_5=("Ni1",))),
        ("centred", Model((9.7, 8.9, 5.25, 90.0, 105.6, 90.0), "C 1 2/c 1", {
            "Ca1": ((0.0, 0.30, 0.25), 0.8, 0.35, (0.008, 0.007, 0.009, 0.0, 0.002, 0.0)),
            "O1": ((0.11, 0.09, 0.14), 1.0, 0.0, (0.010, 0.012, 0.011, -0.002, 0.003, 0.001)),
        }, {"Ca1": "Ca", "O1": "O"})),
        ("hexagonal", Model((3.2, 3.2, 5.2, 90.0, 90.0, 120.0), "P 63/m m c", {
            "Zn1": ((1 / 3.0, 2 / 3.0, 0.25), 0.95, 0.25, (0.009, 0.009, 0.012, 0.0045, 0.0, 0.0)),
            "O1": ((1 / 3.0, 2 / 3.0, 0.62), 0.5, 0.0, (0.011, 0.011, 0.008, 0.0055, 0.0, 0.0)),
        }, {"Zn1": "Zn", "O1": "O"})),
        # Labels longer than SHELX takes, two alike in their first four
        # characters; coordinates and U_ij of six figures, some negative
        # (B 1 1 2/m: the unique axis c).
        ("long_labels", Model((9.1234, 10.2345, 5.4321, 90.0, 90.0, 106.789), "B 1 1 2/m", {
            "Fe101": ((0.0, 0.0, 0.0), 0.7, 0.33, (0.0081, 0.0102, 0.0123, 0.0021, 0.0, 0.0)),
            "Fe102": ((0.0, 0.5, 0.5), 1.0, 0.0, (0.0091, 0.0087, 0.0111, -0.00183, 0.0, 0.0)),
            "Ox1234": ((0.388678, 0.123457, 0.271234), 1.0, 0.0,
                       (0.0112, 0.0093, 0.0141, -0.00385, 0.00211, -0.00427)),
            "O1": ((0.217893, 0.391127, 0.5), 0.9, 0.21, None),
        }, {"Fe101": "Fe", "Fe102": "Fe", "Ox1234": "O", "O1": "O"})),
        # A long axis: betas of a few 1e-5.
        ("long_axis", Model((99.999, 5.4321, 6.1234, 90.0, 95.5, 90.0), "P 1 21/c 1", {
            "Mn1": ((0.123456, 0.234567, 0.345678), 1.0, 0.0, (0.01887, 0.01234, 0.01456, 0.00123, 0.00234, -0.00345)),
            "O1": ((0.0456789, 0.765432, 0.654321), 1.0, 0.0, (0.02111, 0.01567, 0.01345, -0.00211, 0.00321, 0.00111)),
        }, {"Mn1": "Mn", "O1": "O"})),
    ]
    # The U_ij the site symmetry allows, as cctbx averages them.
    for _, m in cases:
        xs = m.structure(with_biso=False)
        table = xs.site_symmetry_table()
        for i, sc in enumerate(xs.scatterers()):
            xyz, frac, biso, u = m.atoms[sc.label]
            if u is not None:
                u_star = table.get(i).average_u_star(sc.u_star)
                m.atoms[sc.label] = (xyz, frac, biso, adptbx.u_star_as_u_cif(m.unit_cell, u_star))
    return cases


MNF2 = Model((4.8734, 4.8734, 3.3099, 90.0, 90.0, 90.0), "P 42/m n m", {
    # The sites (2a and 4f of P 42/m n m).
    "Mn1": ((0.0, 0.0, 0.0), 1.0, 0.30, (0.0060, 0.0060, 0.0045, 0.0008, 0.0, 0.0)),
    "F1": ((0.305, 0.305, 0.0), 0.9, 0.45, (0.0090, 0.0090, 0.0065, -0.0025, 0.0, 0.0)),
}, {"Mn1": "Mn", "F1": "F"})
CELL = MNF2.cell
ATOMS = MNF2.atoms
MOMENT = 4.6


def betas_lines(model, label):
    b = model.betas(label)
    return ["".join(" %.9f" % v for v in b) + " <-Betas", "".join("%10.2f" % 0 for _ in b)]


def control_file(text, fou, moment=True):
    """Magport's control file with the anisotropic atoms and the outputs asked for."""
    lines = text.splitlines()
    out = []
    k = 0
    while k < len(lines):
        line = lines[k]
        w = line.split()
        if line.startswith("!Ipr Ppl Ioc"):
            out.append(line)
            v = lines[k + 1].split()
            names = line[1:].split()
            for name, value in (("Rpa", "-1"), ("Hkl", "5"), ("Fou", str(fou)), ("Prf", "-3")):
                v[names.index(name)] = value
            out.append("".join("%4s" % x for x in v))
            k += 2
            continue
        if w and w[0] == "Mn1" and len(w) >= 10:
            w[9] = "3"
            out.append(" ".join(w[:11]))
            out.append(lines[k + 1])
            mag = lines[k + 2]
            if not moment:
                mag = re.sub(r"4\.60000", "0.00000", mag)
            out += [mag, lines[k + 3]] + betas_lines(MNF2, "Mn1")
            k += 4
            continue
        if w and w[0] == "F1" and len(w) >= 10:
            w[9] = "2"
            w[8] = "%.5f" % (0.25 * ATOMS["F1"][1])
            out.append(" ".join(w[:11]))
            out.append(lines[k + 1])
            out += betas_lines(MNF2, "F1")
            k += 2
            continue
        out.append(line)
        k += 1
    return "\n".join(out) + "\n"


def flags_line(lines, k, values):
    """The output flags line after its heading at k, with the values given."""
    names = lines[k][1:].split()
    v = lines[k + 1].split()
    for name, value in values:
        v[names.index(name)] = value
    return "".join("%4s" % x for x in v)


def phaseport_control_file(text, model, fou):
    """Phaseport's control file with the Biso of each atom, the N_type 5
    lines of the atoms that carry them, and the outputs asked for."""
    lines = text.splitlines()
    out = []
    k = 0
    while k < len(lines):
        line = lines[k]
        w = line.split()
        if line.startswith("!Ipr Ppl Ioc"):
            out += [line, flags_line(lines, k, (("Rpa", "-1"), ("Hkl", "5"), ("Fou", str(fou))))]
            k += 2
            continue
        if w and w[0] in model.atoms and len(w) >= 10:
            w[5] = "%.5f" % model.atoms[w[0]][2]
            if w[0] in model.n_type_5:
                # Two groups of form-factor parameters and their codes before the betas.
                w[9] = "5"
                out += [" ".join(w), lines[k + 1]] + ["".join("%10.5f" % 0 for _ in range(7)),
                                                      "".join("%10.2f" % 0 for _ in range(7))] * 2
                k += 2
                continue
            line = " ".join(w)
        out.append(line)
        k += 1
    return "\n".join(out) + "\n"


# One calculated neutron pattern (no data file: Job 1 becomes 3).
BUFFER = "{cif}\nNPATT 1\nIRF_FILE: 0 1\nDAT_FILE: 10 0\n"


def run(argv, cwd, what):
    r = unattended.run(argv, cwd=cwd, capture_output=True, text=True)
    check(r.returncode == 0, "%s: exit %d\n%s" % (what, r.returncode, (r.stdout + r.stderr)[-2000:]))
    return r


def number(text):
    return float(re.sub(r"\(.*\)", "", text))


def check_sites(what, model, labels, position, occupancy, u_cif, u_iso=None, columns=False):
    """The atoms of a structure file: position, occupancy, U_ij and Ueq of
    each; to the figures of single precision, or for a file of fixed
    columns (`columns`: SHELX's F12.5) to its last decimal."""
    near = (lambda a, b: abs(a - b) < 2e-5) if columns else (lambda a, b: abs(a - b) < 1e-6 + 2e-5 * abs(b))
    for label in model.atoms:
        check(label in labels, "%s: no atom %s" % (what, label))
    for label in labels:
        if label not in model.atoms:
            check(False, "%s: an atom %s not in the structure" % (what, label))
            continue
        xyz, frac, _, _ = model.atoms[label]
        # The files keep the figures of single precision.
        check(all(abs(a - b) < (2e-5 if columns else 2e-6) for a, b in zip(position(label), xyz)),
              "%s %s: position %s, given %s" % (what, label, position(label), xyz))
        check(abs(occupancy(label) - frac) < (2e-4 if columns else 2e-5),
              "%s %s: occupancy %s, given %s" % (what, label, occupancy(label), frac))
        want = model.expected_u(label)
        got = u_cif(label)
        if want is None:
            check(got is None, "%s %s: anisotropic, given isotropic" % (what, label))
        else:
            check(got is not None and all(near(a, b) for a, b in zip(got, want)),
                  "%s %s: U_ij %s, cctbx's U of the betas and Biso %s" % (what, label, got, want))
        if u_iso:
            check(abs(u_iso(label) - model.u_equivalent(label)) < 1e-6 + 2e-5 * model.u_equivalent(label),
                  "%s %s: Ueq %s, cctbx %s" % (what, label, u_iso(label), model.u_equivalent(label)))


def cctbx_u_cif(xs, sc):
    return adptbx.u_star_as_u_cif(xs.unit_cell(), sc.u_star) if sc.flags.use_u_aniso() else None


def check_cif(path, what, model):
    doc = gemmi.cif.read(path)
    block = next((b for b in doc if b.find_value("_cell_length_a")), None)
    check(block is not None, "%s: no block with a cell" % what)
    if block is None:
        return
    site = block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z", "occupancy", "U_iso_or_equiv",
                                      "adp_type"])
    aniso = block.find("_atom_site_aniso_", ["label", "U_11", "U_22", "U_33", "U_12", "U_13", "U_23"])
    rows = {r[0]: [r[i] for i in range(7)] for r in site}
    arow = {r[0]: [number(r[i]) for i in range(1, 7)] for r in aniso}
    for label, r in rows.items():
        check(r[6] != "Uani" or label in arow, "%s: %s is Uani without an aniso row" % (what, label))
    # The file's occupancy of a site is the fraction of it held.
    check_sites("%s (gemmi)" % what, model, list(rows), lambda a: [number(v) for v in rows[a][1:4]],
                lambda a: number(rows[a][4]), lambda a: arow.get(a), lambda a: number(rows[a][5]))
    # cctbx's reading of the same file.
    structures = iotbx.cif.reader(file_path=path).build_crystal_structures()
    xs = next(iter(structures.values()))
    sc = {s.label: s for s in xs.scatterers()}
    check_sites("%s (cctbx)" % what, model, list(sc), lambda a: sc[a].site, lambda a: sc[a].occupancy,
                lambda a: cctbx_u_cif(xs, sc[a]))
    return xs


def check_mcif(path, moment):
    doc = gemmi.cif.read(path)
    block = doc.sole_block()
    aniso = block.find("_atom_site_aniso_", ["label", "U_11", "U_22", "U_33", "U_12", "U_13", "U_23"])
    arow = {r[0]: [number(r[i]) for i in range(1, 7)] for r in aniso}
    for label in MNF2.atoms:
        check(label in arow, "%s: no aniso row for %s" % (path, label))
        if label in arow:
            want = MNF2.expected_u(label)
            check(all(abs(a - b) < 2e-5 for a, b in zip(arow[label], want)),
                  "%s %s: U_ij %s, cctbx %s" % (path, label, arow[label], want))
    loop = block.find("_atom_site_moment.", ["label", "crystalaxis_x", "crystalaxis_y", "crystalaxis_z"])
    m = {r[0]: [number(r[i]) for i in range(1, 4)] for r in loop}
    want = (0.0, 0.0, MOMENT if moment else 0.0)
    check(all(abs(a - b) < 1e-3 for a, b in zip(m.get("Mn1", [9, 9, 9]), want)),
          "%s: moment of Mn1 %s, given %s" % (path, m.get("Mn1"), want))


def check_shelx(path, model, listing=None):
    # As SHELX reads the file: 80 columns of each line.
    xs = xray.structure.from_shelx(filename=as_shelx_reads(path), strictly_shelxl=False)
    # SHELX labels are read in upper case; cctbx takes the sof over the site factor m/M.
    names = {a.upper(): a for a in model.atoms}
    # A label SHELX does not take: the listing names the atom its name stands for.
    if listing:
        for m in re.finditer(r"^ => SHELX file: (\S+) stands for the atom (\S+)$", open(listing).read(), re.M):
            names[m.group(1).upper()] = m.group(2)
    for line in open(path):
        w = line.split()
        if len(w) >= 6 and re.fullmatch(r"-?\d+\.\d+", w[2] if len(w) > 2 else ""):
            check(len(w[0]) <= 4 and w[0][0].isalpha(), "%s: the SHELX label %r" % (path, w[0]))
    labels = [s.label for s in xs.scatterers()]
    check(len(set(labels)) == len(labels), "%s: labels not unique: %s" % (path, labels))
    sc = {names.get(s.label, s.label): s for s in xs.scatterers()}
    check_sites("%s (cctbx)" % path, model, list(sc), lambda a: sc[a].site, lambda a: sc[a].occupancy,
                lambda a: cctbx_u_cif(xs, sc[a]), columns=True)


def check_f2_list(path, structures):
    """The F^2 of the list against cctbx's of each (name, structure)."""
    listed = {}
    for line in open(path):
        w = line.split()
        if len(w) >= 4 and all(re.fullmatch(r"-?\d+", v) for v in w[:4]):
            check(len(w) == 9, "%s: a reflection line of %d fields: %r" % (path, len(w), line))
            if len(w) == 9:
                listed[tuple(int(v) for v in w[:3])] = float(w[8])
    check(len(listed) >= 15, "%s: %d reflections" % (path, len(listed)))
    if not listed:
        return
    indices = flex.miller_index(list(listed))
    strongest = max(listed.values())
    for name, ref, within in structures:
        f2 = flex.norm(miller.set(ref.crystal_symmetry(), indices, anomalous_flag=False)
                       .structure_factors_from_scatterers(ref, algorithm="direct").f_calc().data())
        off = [(abs(listed[hkl] - want), hkl, listed[hkl], want) for hkl, want in zip(indices, f2)
               if abs(listed[hkl] - want) > within * strongest]
        if off:
            _, hkl, got, want = max(off)
            check(False, "%s: %d F^2 off cctbx's of %s, the farthest %s: %.5f, cctbx %.5f" %
                  (path, len(off), name, hkl, got, want))


def check_template_occupancies(path, model):
    """The Atom lines of a Fourier template: each occupancy the fraction of its site held."""
    atoms = {}
    for line in open(path):
        w = line.split()
        if len(w) == 6 and w[0] == "Atom":
            atoms[w[1]] = float(w[5])
    for label, (_, frac, _, _) in model.atoms.items():
        check(label in atoms and abs(atoms[label] - frac) < 2e-4,
              "%s: occupancy of %s %s, given %s" % (path, label, atoms.get(label), frac))


def check_fourier(work, fourier, inp):
    run([fourier, inp, "--no-wait"], work, "fourier " + inp)
    code = os.path.splitext(inp)[0]
    fou = [l for l in open(os.path.join(work, code + ".fou")) if re.match(r"\s*-?\d+\s+-?\d+\s+-?\d+\s", l)]
    listing = os.path.join(work, code + ".fout")
    text = open(listing).read() if os.path.exists(listing) else ""
    used = re.search(r"Reflections used:\s+(\d+)", text)
    check(used and int(used.group(1)) == len(fou),
          "fourier read %s reflections, the file holds %d" % (used.group(1) if used else "no", len(fou)))
    peaks = [[float(v) for v in m.groups()] for m in
             re.finditer(r"^\s*Pk_\d+\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s*$",
                         text, re.M)]
    check(len(peaks) >= 2, "fourier listed %d peaks" % len(peaks))
    if len(peaks) < 2:
        return
    # Neutrons: F scatters positively, Mn negatively; at this resolution
    # (d of 1.36 A) a maximum lies within 0.3 A of its atom.
    sym = crystal.symmetry(unit_cell=CELL, space_group_symbol="P 42/m n m")
    for label, peak in (("F1", max(peaks, key=lambda p: p[4])), ("Mn1", min(peaks, key=lambda p: p[4]))):
        orbit = [op * ATOMS[label][0] for op in sym.space_group().all_ops()]
        d = min(sym.unit_cell().distance(peak[:3], o) for o in orbit)
        check(d < 0.3, "fourier's extreme density %.4f at %s is %.3f A from the nearest %s site" % (peak[4], peak[:3], d, label))


def check_profile(dump, path):
    r = unattended.run([dump, "--profile", path], capture_output=True, text=True)
    points = [l.split() for l in r.stdout.splitlines() if re.fullmatch(r"\s*-?[\d.eE+-]+\s+-?[\d.eE+-]+\s*", l)]
    want = round((125.0 - 5.0) / 0.05) + 1
    check(r.returncode == 0 and len(points) == want,
          "Spectrel-2006 read %d points of %s, the pattern has %d (exit %d)\n%s" %
          (len(points), path, want, r.returncode, r.stdout[-600:]))
    check(all(math.isfinite(float(p[1])) for p in points), "%s: a point that is not finite" % path)


def check_scene(probe, path):
    r = unattended.run([probe], input="scene %s\n" % path, capture_output=True, text=True)
    cell = re.search(r"^cell (.*)$", r.stdout, re.M)
    check(cell and all(abs(float(a) - b) < 1e-4 for a, b in zip(cell.group(1).split(), CELL)),
          "%s: Vistaro's cell %s" % (path, cell.group(1) if cell else r.stdout[-400:]))
    atoms = {m.group(1): [float(v) for v in m.group(2).split()]
             for m in re.finditer(r"^(?:atom|magatom) (\S+) (.*)$", r.stdout, re.M)}
    for label, (xyz, _, _, _) in ATOMS.items():
        check(label in atoms and all(abs(a - b) < 1e-4 for a, b in zip(atoms[label], xyz)),
              "%s: Vistaro's %s at %s, given %s" % (path, label, atoms.get(label), xyz))


def check_vesta(work):
    for name in os.listdir(work):
        if not name.endswith(".vesta"):
            continue
        text = open(os.path.join(work, name)).read()
        m = re.search(r"^IMPORT_STRUCTURE\s*\n?\s*(\S+)", text, re.M)
        check(m and os.path.exists(os.path.join(work, m.group(1))),
              "%s imports %s, not a file of the run" % (name, m.group(1) if m else "nothing"))


def mnf2_files(work, kv2k, magport, fourier, dump, probe, examples):
    for f in ("mnf2.mcif", "inst_kvc.inf"):
        shutil.copy(os.path.join(examples, "magport", f), work)
    run([magport, "mnf2", "--no-wait"], work, "magport")
    template = open(os.path.join(work, "mnf2.kvc")).read()
    for code, fou, moment in (("aniso", 2, True), ("template", 4, True), ("nuclear", 0, False)):
        with open(os.path.join(work, code + ".kvc"), "w") as f:
            f.write(control_file(template, fou, moment))
        r = run([kv2k, code], work, "kv2k " + code)
        if r.returncode != 0:
            continue
        xs = check_cif(os.path.join(work, code + ".cif"), code + ".cif", MNF2)
        check_mcif(os.path.join(work, code + "1.mcif"), moment)
        check_profile(dump, os.path.join(work, code + ".prf"))
        check_scene(probe, os.path.join(work, code + "1.kvw"))
        if fou == 2:
            check_shelx(os.path.join(work, code + ".ins"), MNF2)
        if fou == 4:
            check_template_occupancies(os.path.join(work, code + ".inp"), MNF2)
            check_fourier(work, fourier, code + ".inp")
        if not moment and xs is not None:
            check_f2_list(os.path.join(work, code + ".hkl"),
                          [("the report CIF", cctbx_neutron.kv2k_neutron_lengths(xs), 1e-5)])
    check_vesta(work)


# Magnetic groups beyond the primitive one of MnF2 (BNS number, parent
# group, cell, atoms: label, scattering type, position, moment along a, b, c):
# a centred group (Cr2O3, R-3'c', the Cr moments along c) and one with the
# anti-translation (0, 0, 1/2)' (P_S-1).
MAGNETIC_GROUPS = [
    ("mag_centred", (167, 106), ("R -3 c", 167), (4.9607, 4.9607, 13.599, 90.0, 90.0, 120.0),
     [("Cr1", "Cr3+", (0.0, 0.0, 0.34748), (0.0, 0.0, 2.76)), ("O1", "O", (0.30614, 0.0, 0.25), None)]),
    ("mag_anticentred", (2, 7), ("P -1", 2), (5.1, 5.6, 7.9, 88.0, 97.0, 101.0),
     [("Fe1", "Fe3+", (0.0, 0.0, 0.0), (1.2, -2.1, 3.3)), ("O1", "O", (0.21, 0.32, 0.13), None)]),
]


def kvc_occupancies(path, labels):
    """The occupancy column of the atom lines of a nuclear-and-magnetic phase."""
    occ = {}
    for line in open(path):
        w = line.split()
        if len(w) >= 10 and w[0] in labels and w[0] not in occ:
            occ[w[0]] = float(w[8])
    return occ


def magnetic_group_files(work, kv2k, magport, examples):
    """Magport makes each group's magnetic CIF into a control file, kv2k
    writes the magnetic CIF of its run: gemmi reads every site fully held
    and the moments given, and Magport reads from it the control file's
    occupancies and transformation to the standard setting again."""
    for name, bns, parent, cell, atoms in MAGNETIC_GROUPS:
        folder = os.path.join(work, name)
        os.makedirs(folder)
        shutil.copy(os.path.join(examples, "magport", "inst_kvc.inf"), folder)
        # A transformation to the standard setting other than the identity,
        # for it to be seen kept through kv2k's file and Magport's second pass.
        text = magnetic_cif(name, bns, parent, cell, [(l, t, x, 0.4, m) for l, t, x, m in atoms], lambda v: "%.5f" % v)
        text = re.sub(r"(_space_group_magn\.transform_BNS_Pp_abc\s+)'a,b,c;0,0,0'", r"\1'a,b,c;1/2,0,0'", text)
        with open(os.path.join(folder, name + ".mcif"), "w") as f:
            f.write(text)
        if run([magport, name, "--no-wait"], folder, "magport " + name).returncode != 0:
            continue
        labels = [a[0] for a in atoms]
        kvc = os.path.join(folder, name + ".kvc")
        given = kvc_occupancies(kvc, labels)
        # With the report CIF and the Fourier template, which give the sites too.
        lines = open(kvc).read().splitlines()
        k = next(i for i, l in enumerate(lines) if l.startswith("!Ipr Ppl Ioc"))
        lines[k + 1] = flags_line(lines, k, (("Rpa", "-1"), ("Fou", "4")))
        with open(kvc, "w") as f:
            f.write("\n".join(lines) + "\n")
        if run([kv2k, name], folder, "kv2k " + name).returncode != 0:
            continue
        report = gemmi.cif.read(os.path.join(folder, name + ".cif"))
        block = next((b for b in report if b.find_value("_cell_length_a")), None)
        held = {r[0]: number(r[1]) for r in block.find("_atom_site_", ["label", "occupancy"])} if block else {}
        template = {l.split()[1]: float(l.split()[5]) for l in open(os.path.join(folder, name + ".inp"))
                    if len(l.split()) == 6 and l.split()[0] == "Atom"}
        for label in labels:
            check(abs(held.get(label, -1.0) - 1.0) < 1e-4,
                  "%s.cif: the occupancy of %s is %s, its site is fully held" % (name, label, held.get(label)))
            check(abs(template.get(label, -1.0) - 1.0) < 1e-4,
                  "%s.inp: the occupancy of %s is %s, its site is fully held" % (name, label, template.get(label)))
        written = os.path.join(folder, name + "1.mcif")
        block = gemmi.cif.read(written).sole_block()
        site = {r[0]: number(r[1]) for r in block.find("_atom_site_", ["label", "occupancy"])}
        moment = {r[0]: [number(r[i]) for i in range(1, 4)] for r in
                  block.find("_atom_site_moment.", ["label", "crystalaxis_x", "crystalaxis_y", "crystalaxis_z"])}
        for label, _, xyz, m in atoms:
            check(abs(site.get(label, -1.0) - 1.0) < 1e-4,
                  "%s: the occupancy of %s is %s, its site is fully held" % (written, label, site.get(label)))
            if m:
                got = moment.get(label, [9.0, 9.0, 9.0])
                check(all(abs(a - b) < 1e-3 for a, b in zip(got, m)),
                      "%s: the moment of %s is %s, given %s" % (written, label, got, m))
        # PyCifRW's reading of the occupancies.
        cf = CifFile.ReadCif(written)
        blk = cf[cf.keys()[0]]
        for label, occ in zip(blk["_atom_site_label"], blk["_atom_site_occupancy"]):
            check(abs(number(occ) - 1.0) < 1e-4, "%s (PyCifRW): the occupancy of %s is %s" % (written, label, occ))
        # Magport reads the written file as it read the first.
        again = name + "1"
        if run([magport, again, "--no-wait"], folder, "magport " + again).returncode != 0:
            continue
        back = kvc_occupancies(os.path.join(folder, again + ".kvc"), labels)
        for label in labels:
            check(label in given and label in back and abs(back[label] - given[label]) < 1e-4,
                  "Magport reads the occupancy of %s in %s as %s, in the first file %s" %
                  (label, written, back.get(label), given.get(label)))
        # ... and the transformation to the standard setting.
        def standard(path):
            return next((l.split(":", 1)[1].strip() for l in open(path) if l.startswith("Transform to standard:")), None)
        first, second = standard(kvc), standard(os.path.join(folder, again + ".kvc"))
        check(first == "a,b,c;1/2,0,0" and second == first,
              "%s: Magport's transformation to the standard setting %s, from kv2k's file %s" % (name, first, second))


def large_f2_file(folder, kv2k, template, model, factor=3.0e4):
    """The integrated-intensity list (Hkl 4) of the structure with every
    occupancy times `factor` (F^2 beyond 1e9): read by the columns of its
    own format line, each F^2 is cctbx's."""
    code = "large_f2"
    text = phaseport_control_file(template, model, 0)
    lines = text.splitlines()
    for k, line in enumerate(lines):
        w = line.split()
        if line.startswith("!Ipr Ppl Ioc"):
            lines[k + 1] = flags_line(lines, k, (("Hkl", "4"), ("Rpa", "0")))
        elif w and w[0] in model.atoms and len(w) >= 10:
            w[6] = "%.3f" % (float(w[6]) * factor)
            lines[k] = " ".join(w)
    with open(os.path.join(folder, code + ".kvc"), "w") as f:
        f.write("\n".join(lines) + "\n")
    if run([kv2k, code], folder, "kv2k " + code).returncode != 0:
        return
    hkl = open(os.path.join(folder, code + ".hkl")).read().splitlines()
    at = next((i for i, l in enumerate(hkl) if l.startswith("(3i4,2f14.4")), None)
    check(at is not None, "%s.hkl: no format line" % code)
    if at is None:
        return
    listed = {}
    for l in hkl[at + 2:]:
        if re.match(r"^[ -]*\d+[ -]+\d+[ -]+\d+", l) and len(l) >= 40:
            check("*" not in l, "%s.hkl: a field of asterisks: %r" % (code, l))
            if "*" not in l:
                listed[(int(l[0:4]), int(l[4:8]), int(l[8:12]))] = float(l[12:26])
    check(max(listed.values(), default=0.0) > 1e9, "%s.hkl: no F^2 beyond 1e9 (%s)" % (code, max(listed.values(), default=0)))
    big = model.structure()
    for sc in big.scatterers():
        sc.occupancy *= factor
    ref = cctbx_neutron.kv2k_neutron_lengths(big)
    indices = flex.miller_index(list(listed))
    f2 = flex.norm(miller.set(ref.crystal_symmetry(), indices, anomalous_flag=False)
                   .structure_factors_from_scatterers(ref, algorithm="direct").f_calc().data())
    strongest = max(listed.values())
    off = [(hkl, listed[hkl], want) for hkl, want in zip(indices, f2) if abs(listed[hkl] - want) > 1e-5 * strongest]
    check(not off, "%s.hkl: %d F^2 off cctbx's, first %s" % (code, len(off), off[:1]))


def lower_family_files(work, kv2k, phaseport):
    for name, model in lower_families():
        folder = os.path.join(work, name)
        os.makedirs(folder)
        with open(os.path.join(folder, "given.cif"), "w") as f:
            model.structure(with_biso=False).as_cif_simple(out=f, data_name=name)
        with open(os.path.join(folder, "calc.buf"), "w") as f:
            f.write(BUFFER.format(cif="given.cif"))
        if run([phaseport, "-file", "calc.buf", "--no-wait"], folder, "phaseport " + name).returncode != 0:
            continue
        template = open(os.path.join(folder, "given.kvc")).read()
        for fou in (2, 4):
            code = "%s_%d" % (name, fou)
            with open(os.path.join(folder, code + ".kvc"), "w") as f:
                f.write(phaseport_control_file(template, model, fou))
            if run([kv2k, code], folder, "kv2k " + code).returncode != 0:
                continue
            path = lambda ext: os.path.join(folder, code + ext)  # noqa: E731
            if fou == 4:
                check_template_occupancies(path(".inp"), model)
                continue
            xs = check_cif(path(".cif"), code + ".cif", model)
            check_shelx(path(".ins"), model, path(".out"))
            references = [("the structure given", cctbx_neutron.kv2k_neutron_lengths(model.structure()), 1e-3)]
            if xs is not None:
                # The CIF holds the figures of the run: its F^2 are kv2k's own.
                references.append(("the report CIF", cctbx_neutron.kv2k_neutron_lengths(xs), 1e-5))
            check_f2_list(path(".hkl"), references)
            # The control file kv2k writes keeps every beta: read again, it gives
            # the same CIF.
            if run([kv2k, code], folder, "kv2k " + code + " again").returncode == 0:
                check_cif(path(".cif"), code + ".cif of the second run", model)
        if name == "triclinic":
            large_f2_file(folder, kv2k, template, model)


def edited_control_file(path, job=None, dum=None, ins=None, ncy=None, codes_of=None, rpa=None):
    """A control file with the flags given changed: Job and Dum of the job
    line, Ins and Rpa of the output flags, the cycles, and the codes 1
    (free) for the position and betas of the atom `codes_of`."""
    lines = open(path).read().splitlines()
    for k, line in enumerate(lines):
        if line.startswith("!Job Npr") and (job is not None or dum is not None):
            names, v = line[1:].split(), lines[k + 1].split()
            if job is not None:
                v[names.index("Job")] = str(job)
            if dum is not None:
                v[names.index("Dum")] = str(dum)
            lines[k + 1] = "".join("%4s" % x for x in v)
        elif line.startswith("!Ipr Ppl Ioc"):
            flags = ((("Ins", str(ins)),) if ins is not None else ()) + ((("Rpa", str(rpa)),) if rpa is not None else ())
            lines[k + 1] = flags_line(lines, k, flags)
        elif line.startswith("!NCY") and ncy is not None:
            lines[k + 1] = "%3d" % ncy + lines[k + 1][3:]
        elif codes_of and line.split()[:1] == [codes_of]:
            lines[k + 1] = "".join("%9.2f" % c for c in (1.0, 1.0, 1.0, 0.0, 0.0))
            lines[k + 3] = "".join("%9.2f" % 1.0 for _ in range(6))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def atom_loops(path):
    """The atom loops of a CIF as text (their values as written), and the
    values as gemmi and PyCifRW read them."""
    text = open(path).read()
    start = text.find("_atom_site_label")
    end = text.find("# Note", start)
    loops = text[start:end if end > 0 else len(text)]
    block = next(b for b in gemmi.cif.read(path) if b.find_value("_cell_length_a"))
    names = ["label", "fract_x", "fract_y", "fract_z", "occupancy", "U_iso_or_equiv"]
    site = [list(r) for r in block.find("_atom_site_", names)]
    aniso = [list(r) for r in block.find("_atom_site_aniso_", ["label", "U_11", "U_22", "U_33", "U_12", "U_13", "U_23"])]
    cf = CifFile.ReadCif(path)
    pyblock = next(cf[k] for k in cf.keys() if "_cell_length_a" in cf[k])
    py = [list(pyblock["_atom_site_aniso_U_%s" % ij]) for ij in ("11", "22", "33", "12", "13", "23")]
    return loops, site, aniso, py


def chain_files(work, kv2k, phaseport):
    """CIF -> Phaseport -> kv2k (no cycle) -> CIF, three times round, from
    the CIFs cctbx writes and from the CIF of a refined run: after the first
    write every control file is the same, atom line for atom line, and every
    CIF the same, its atom loops byte for byte, as gemmi, PyCifRW and cctbx
    read them; the U_ij those given (cctbx)."""
    starts = []
    for name, model in lower_families():
        folder = os.path.join(work, "chain_" + name)
        os.makedirs(folder)
        with open(os.path.join(folder, "r0.cif"), "w") as f:
            model.structure(with_biso=False).as_cif_simple(out=f, data_name=name)
        starts.append((name, model, folder))
    # A refined start: the monoclinic structure refined against a pattern kv2k
    # simulated from it (counting noise), the position and betas of O1 free.
    name, model, _ = starts[1]
    folder = os.path.join(work, "chain_refined")
    os.makedirs(folder)
    with open(os.path.join(folder, "given.cif"), "w") as f:
        model.structure(with_biso=False).as_cif_simple(out=f, data_name=name)
    with open(os.path.join(folder, "sim.buf"), "w") as f:
        f.write(BUFFER.format(cif="given.cif"))
    refined = None
    if run([phaseport, "-file", "sim.buf", "--no-wait"], folder, "phaseport refined start").returncode == 0:
        shutil.copy(os.path.join(folder, "given.kvc"), os.path.join(folder, "sim.kvc"))
        edited_control_file(os.path.join(folder, "sim.kvc"), dum=1)
        if run([kv2k, "sim"], folder, "kv2k simulation").returncode == 0:
            shutil.copy(os.path.join(folder, "sim.kvc"), os.path.join(folder, "fit.kvc"))
            edited_control_file(os.path.join(folder, "fit.kvc"), job=1, dum=0, ins=0, ncy=3, codes_of="O1", rpa=-1)
            if run([kv2k, "fit", "sim.sim"], folder, "kv2k refinement").returncode == 0:
                refined = os.path.join(folder, "fit.cif")
    check(refined is not None and os.path.exists(refined) and "(" in open(refined).read(),
          "the refined start: no CIF with deviations")
    if refined and not os.path.exists(refined):
        refined = None
    if refined:
        chain_folder = os.path.join(work, "chain_refined_run")
        os.makedirs(chain_folder)
        shutil.copy(refined, os.path.join(chain_folder, "r0.cif"))
        starts.append(("refined", None, chain_folder))
    for name, model, folder in starts:
        controls, cifs = [], []
        for i in (1, 2, 3):
            with open(os.path.join(folder, "c%d.buf" % i), "w") as f:
                f.write(BUFFER.format(cif="r%d.cif" % (i - 1)))
            if run([phaseport, "-file", "c%d.buf" % i, "--no-wait"], folder, "phaseport %s round %d" % (name, i)).returncode:
                break
            code = "k%d" % i
            shutil.copy(os.path.join(folder, "r%d.kvc" % (i - 1)), os.path.join(folder, code + ".kvc"))
            edited_control_file(os.path.join(folder, code + ".kvc"), ncy=0, rpa=-1)
            # The atoms of the control file Phaseport made, from the space
            # group on (the first lines name the CIF it was made from).
            text = open(os.path.join(folder, code + ".kvc")).read()
            controls.append(text[text.find("<--Space group symbol"):])
            if run([kv2k, code], folder, "kv2k %s round %d" % (name, i)).returncode:
                break
            shutil.copy(os.path.join(folder, code + ".cif"), os.path.join(folder, "r%d.cif" % i))
            cifs.append(atom_loops(os.path.join(folder, "r%d.cif" % i)))
        check(len(cifs) == 3, "chain %s: %d of the 3 rounds" % (name, len(cifs)))
        for i in range(1, len(controls)):
            check(controls[i] == controls[0], "chain %s: the control file of round %d differs from round 1" % (name, i + 1))
        for i in range(1, len(cifs)):
            for part, what in zip(range(4), ("atom loops", "gemmi's sites and U_ij", "gemmi's aniso rows", "PyCifRW's U_ij")):
                check(cifs[i][part] == cifs[0][part], "chain %s: %s of round %d differ from round 1:\n%s\n%s" %
                      (name, what, i + 1, cifs[0][part], cifs[i][part]))
        if model is not None and len(cifs) == 3:
            # The CIFs of the chain carry no Biso beside the U_ij (an isotropic atom keeps its own).
            given = Model(model.cell, model.symbol, {a: (x, f, b if u is None else 0.0, u) for a, (x, f, b, u) in model.atoms.items()},
                          model.elements)
            check_cif(os.path.join(folder, "r3.cif"), "chain %s round 3" % name, given)


def main():
    kv2k, magport, fourier, dump, probe, phaseport, examples = sys.argv[1:8]
    with tempfile.TemporaryDirectory() as work:
        mnf2_files(work, kv2k, magport, fourier, dump, probe, examples)
        magnetic_group_files(work, kv2k, magport, examples)
        lower_family_files(work, kv2k, phaseport)
        chain_files(work, kv2k, phaseport)
    for f in failures:
        print(f)
    print("%d faults in the files kv2k wrote for other programs" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
