#!/usr/bin/env python3
"""Magnetic CIFs that other programs wrote, through magport and kv2k.

The files of lib/magnetic/tests/data/pymatgen (written by the Bilbao
Crystallographic Server and by ISOCIF, see the README there). Magport
writes the control file of each; compared with the file's raw items as
gemmi reads them:

- the cell, the parent group number where the file gives one, the BNS
  number, the magnetic group as a set of operators (rotation, translation,
  time reversal) with the centrings folded in;
- every atom's label, element, position, moment (Bohr magnetons along the
  unit vectors of the axes) and occupancy (the file's occupancy times the
  site's multiplicity over the order of the group, the multiplicity being
  the orbit of the file's own operators);

with pymatgen: the group of the BNS number in the file's setting (the same
operators, and as many per volume), and the moments of every atom of the cell, the control file's atoms
expanded by its operators against CifParser's expansion (primitive=False;
pymatgen takes no disordered magnetic file, so CuMnO2 is expanded here by
the file's operators).

kv2k then runs each control file as it stands, as a calculation, with the
reflection file of F^2 asked for; for NiO, LaMnO3, Mn3Ge and CuMnO2 the
F^2 of the first reflections must be the direct sum in numpy over the
cell of pymatgen's expansion (its positions and moments; CuMnO2: the
file's rows expanded here) with the occupancies the control file holds:
|sum b exp(2 pi i h.x)|^2 + |F_M - (F_M.e)e|^2, F_M = 0.26954 sum <j0>(Q) M
exp(2 pi i h.x) (no displacement factor: the control files hold B = 0), b
the suite's Fermi lengths (10^-12 cm), <j0> of the ion the control file
names (Mn2+, Ni2+) from python3-periodictable. GdB4 is left out there:
the suite takes the <j0> of Gd3+ from another table than periodictable.

The header of kv2k's reflection file must name the file's BNS symbol and
number whole. The magnetic CIF that kv2k writes of each phase must give the
file's occupancies back.

The same Mn3Ge once more without its multiplicity column and with 1/3 and
2/3 written to four decimals: the same atoms, the same F^2.

The incommensurate Cr file must be refused at its superspace loop, naming
the file, and no control file written.
"""
import math
import os
import re
import shutil
import sys
import tempfile
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, HERE)
import unattended  # noqa: E402

try:
    import numpy as np
    import gemmi
    import periodictable
    import pymatgen.core  # noqa: F401  (before maggroups, which it imports)
    from pymatgen.io.cif import CifParser
    from pymatgen.symmetry.maggroups import MagneticSpaceGroup
    from pymatgen.symmetry.settings import JonesFaithfulTransformation
    from magport_reference import closure, number, parse_op, read_template
except ImportError:
    sys.exit(77)

DATA = os.path.join(ROOT, "lib", "magnetic", "tests", "data", "pymatgen")
FILES = ["magnetic.example.NiO.mcif", "magnetic.ncl.example.GdB4.mcif", "LaMnO3_magnetic.mcif",
         "Mn3Ge_IR2.mcif", "magnetic.disordered.example.CuMnO2.mcif"]
INTENSITIES = {"magnetic.example.NiO.mcif", "LaMnO3_magnetic.mcif", "Mn3Ge_IR2.mcif",
               "magnetic.disordered.example.CuMnO2.mcif"}
INCOMMENSURATE = "magnetic.incommensurate.example.Cr.mcif"
# Mn3Ge as a file without the multiplicity column and with 1/3 written to
# four decimals: the same cell, the same F^2.
ROUNDED = "Mn3Ge_rounded.mcif"
FILES.append(ROUNDED)
INTENSITIES.add(ROUNDED)


def rounded_mn3ge():
    text = open(os.path.join(DATA, "Mn3Ge_IR2.mcif")).read()
    for old, new in (("_atom_site_symmetry_multiplicity\n", ""), ("Mn1 Mn   6 h", "Mn1 Mn   h"),
                     ("Ge1 Ge   2 c 0.33333 0.66667", "Ge1 Ge   c 0.3333 0.6667")):
        assert old in text
        text = text.replace(old, new)
    return text
# The magnetic scattering length of one Bohr magneton, gamma r_e / 2 (CODATA
# 2018: gamma 1.91304273, r_e 2.8179403262 fm), in 10^-12 cm.
MAGNETIC_LENGTH = 0.5 * 1.91304273 * 0.28179403262


def raw_block(path):
    """gemmi's block; a byte beyond ASCII (NiO's citation) becomes '?' first."""
    text = open(path, encoding="latin-1").read()
    return gemmi.cif.read_string("".join(c if ord(c) < 128 else "?" for c in text)).sole_block()


def values(block, *tags):
    for t in tags:
        v = list(block.find_values(t))
        if v:
            return [gemmi.cif.as_string(x) for x in v]
    return []


def value(block, *tags):
    v = values(block, *tags)
    return v[0] if v else None


def fermi_lengths():
    """The Fermi lengths of the suite's element table (10^-12 cm)."""
    text = open(os.path.join(ROOT, "lib", "formats", "element_tables_elements_data.cpp")).read()
    out = {}
    for m in re.finditer(r'\{"([A-Z]+)", "[A-Za-z]+", \d+, [^{]*\{[^}]*\}, \{[^}]*\}, ([-0-9.ef]+),', text):
        out[m.group(1).capitalize()] = float(m.group(2).rstrip("f"))
    return out


def basis_matrix(text):
    """'a/4+b/4-c/2,a/4-b/4,-a/2-b/2;0,0,0' -> rows: the new axes in the old."""
    rows = []
    for part in text.split(";")[0].split(","):
        row = [0.0, 0.0, 0.0]
        for sign, num, den, axis, after in re.findall(r"([+-]?)([0-9.]*)(?:/([0-9.]+))?\*?([abc])(?:/([0-9.]+))?",
                                                       part.replace(" ", "")):
            c = (float(num) if num else 1.0) / float(den or 1.0) / float(after or 1.0)
            row["abc".index(axis)] += -c if sign == "-" else c
        rows.append(row)
    return np.array(rows)


def reduced(x):
    x = np.mod(np.asarray(x, dtype=float), 1.0)
    x[np.isclose(x, 1.0, atol=1e-5)] = 0.0
    return x


def expand(group, atoms, lattice):
    """Every atom of the cell: (element, fraction, Cartesian moment) from
    (R, t, time reversal) operators; moments in Bohr magnetons along the
    unit vectors of the axes."""
    lengths = np.linalg.norm(lattice, axis=1)
    out = []
    for element, x, m, occ in atoms:
        mu = np.asarray(m) / lengths  # on the axes themselves
        seen = []
        for r, t, tr in group:
            y = reduced(r @ x + t)
            # One site within 0.001: files write 1/3 as 0.3333.
            if any(np.allclose(np.mod(y - s + 0.5, 1.0) - 0.5, 0, rtol=0, atol=1e-3) for s in seen):
                continue
            seen.append(y)
            out.append((element, y, (tr * round(np.linalg.det(r)) * (r @ mu)) @ lattice, occ))
    return out


def same_cell(a, b):
    """The two lists hold the same atoms (element, position, moment)."""
    if len(a) != len(b):
        return False
    for e, x, m, _ in a:
        if not any(e == f and np.allclose(np.mod(x - y + 0.5, 1.0) - 0.5, 0, atol=2e-4) and
                   np.allclose(m, n, atol=2e-3) for f, y, n, _ in b):
            return False
    return True


def group_of(ops_text, centring_text):
    ops = [parse_op(s) for s in ops_text]
    cen = [parse_op(s) for s in centring_text] or [parse_op("x,y,z,+1")]
    return closure(ops, [(c[1], c[2]) for c in cen])


def as_ops(keys):
    return [(np.array(k[0]).reshape(3, 3), np.array(k[1]), k[2]) for k in keys]


def template_group(t):
    ops = list(t["ops"])
    if t["cen"] == 2:
        ops += [(-r, -s, tr) for r, s, tr in t["ops"]]
    return closure(ops, [(np.zeros(3), 1)] + [(v, 1) for v in t["centring"]] + [(v, -1) for v in t["anti"]])


def j0(code, q):
    """<j0>(Q) of a form-factor code of the control file: MMN2 -> Mn2+."""
    m = re.fullmatch(r"[MJ]([A-Z][A-Z]?)(\d)", code)
    element = getattr(periodictable, m.group(1).capitalize())
    return element.ion[int(m.group(2))].magnetic_ff[int(m.group(2))].j0_Q(q)


def read_hkl(path):
    """(h, k, l, F^2) of a reflection file of F^2 (Hkl 5)."""
    rows = []
    for line in open(path):
        w = line.split()
        if len(w) == 9 and all(re.fullmatch(r"-?\d+", v) for v in w[:4]):
            rows.append(([int(v) for v in w[:3]], float(w[8])))
    return rows


def main():
    magport, kv2k = sys.argv[1], sys.argv[2]
    failures = []
    fermi = fermi_lengths()
    warnings.simplefilter("ignore")
    with tempfile.TemporaryDirectory() as work:
        for f in FILES:
            source = os.path.join(work, f)
            if f == ROUNDED:
                with open(source, "w") as out:
                    out.write(rounded_mn3ge())
            else:
                shutil.copy(os.path.join(DATA, f), work)
            unattended.run([magport, f, "--no-wait"], cwd=work, check=True, capture_output=True)
            code = f[:-len(".mcif")]
            kvc = os.path.join(work, code + ".kvc")
            t = read_template(kvc)
            lines = open(kvc).read().splitlines()
            b = raw_block(source)
            bad = lambda what: failures.append(f"{f}: {what}")  # noqa: E731

            cell = np.array([number(value(b, "_cell_length_" + k)) for k in "abc"] +
                            [number(value(b, "_cell_angle_" + k)) for k in ("alpha", "beta", "gamma")])
            if not np.allclose(t["cell"], cell, atol=2e-5):
                bad(f"cell {t['cell']} / {cell}")
            parent = value(b, "_parent_space_group.IT_number")
            head = next(line for line in lines if line.startswith("Parent Space Group:"))
            if parent is not None and int(head.split("IT_number:")[1]) != int(parent):
                bad(f"parent group {head} / {parent}")
            bns = value(b, "_space_group.magn_number_BNS", "_space_group_magn.number_BNS")
            symbol_line = next(line for line in lines if "<--Magnetic Space group symbol" in line)
            if f"number:{bns}" not in symbol_line:
                bad(f"BNS number: {symbol_line} / {bns}")

            # The settings: to the standard one, from the parent's cell.
            for head, tags in (("Transform to standard:", ("_magnetic_space_group.transform_to_standard_Pp_abc",
                                                            "_space_group_magn.transform_BNS_Pp_abc")),
                               ("Transform from Parent:", ("_magnetic_space_group.transform_from_parent_Pp_abc",
                                                            "_parent_space_group.child_transform_Pp_abc"))):
                given = value(b, *tags)
                written = next(line for line in lines if line.startswith(head))[len(head):].strip()
                if given is not None and written != re.sub(r"\s", "", given):
                    bad(f"{head} {written} / {given}")

            # The group: the control file's, the file's, pymatgen's.
            file_group = group_of(values(b, "_space_group_symop_magn_operation.xyz", "_space_group_symop.magn_operation_xyz"),
                                  values(b, "_space_group_symop_magn_centering.xyz", "_space_group_symop.magn_centering_xyz"))
            if template_group(t) != file_group:
                bad("the control file's operators do not give the file's group")
            # pymatgen's group in the file's setting (the standard one through
            # the inverse of the file's transformation to it), closed with the
            # translations of the file's cell, which pymatgen leaves out for a
            # cell larger than the standard one; and as many operators as the
            # standard group has in the file's volume.
            label = [int(v) for v in bns.split(".")]
            standard = value(b, "_magnetic_space_group.transform_to_standard_Pp_abc") or "a,b,c;0,0,0"
            setting = JonesFaithfulTransformation.from_transformation_string(standard).inverse.transformation_string
            reference = MagneticSpaceGroup(label, setting_transformation=setting)
            lattice_translations = [(np.array(k[1]), 1) for k in file_group
                                    if k[2] == 1 and k[0] == tuple(np.eye(3, dtype=int).flatten())]
            ref = closure([(op.rotation_matrix.round().astype(int), op.translation_vector, int(op.time_reversal))
                           for op in reference.symmetry_ops], lattice_translations)
            if ref != file_group:
                bad(f"the group is not pymatgen's {reference.sg_symbol} in the setting {setting}")
            ratio = len(MagneticSpaceGroup(label).symmetry_ops) / abs(np.linalg.det(basis_matrix(standard)))
            if not math.isclose(len(file_group), ratio):
                bad(f"{len(file_group)} operators, pymatgen's {reference.sg_symbol} gives {ratio} in this cell")

            # The atoms of the asymmetric unit.
            lattice = np.array(gemmi.UnitCell(*cell).orth.mat.tolist()).T  # rows: a, b, c in Angstrom
            labels = values(b, "_atom_site_label")
            types = values(b, "_atom_site_type_symbol")
            xyz = [np.array([number(v) for v in row]) for row in zip(
                values(b, "_atom_site_fract_x"), values(b, "_atom_site_fract_y"), values(b, "_atom_site_fract_z"))]
            occ = [number(v) for v in values(b, "_atom_site_occupancy")] or [1.0] * len(labels)
            moment_tags = [("_atom_site_moment.label", "_atom_site_moment_label")] + [
                (f"_atom_site_moment.crystalaxis_{k}", f"_atom_site_moment_crystalaxis_{k}") for k in "xyz"]
            mlab, *mxyz = (values(b, *tags) for tags in moment_tags)
            moments = {lab: np.array([number(v) for v in row]) for lab, *row in zip(mlab, *mxyz)}
            if [a["label"] for a in t["atoms"]] != labels:
                bad(f"labels {[a['label'] for a in t['atoms']]} / {labels}")
                continue
            group = as_ops(file_group)
            held = []  # the occupancy of each atom as the control file holds it (its five decimals)
            for a, typ, x, o in zip(t["atoms"], types, xyz, occ):
                element = re.match(r"[A-Z][a-z]?", typ).group(0)
                m = moments.get(a["label"], np.zeros(3))
                expected_type = element.upper() if not m.any() else None
                if (expected_type and a["type"].upper() != expected_type) or (
                        not expected_type and re.fullmatch(r"[MJ]" + element.upper() + r"\d", a["type"]) is None):
                    bad(f"{a['label']}: type {a['type']} / {typ}")
                if not np.allclose(a["x"], x, atol=6e-6):
                    bad(f"{a['label']}: position {a['x']} / {x}")
                if not np.allclose(a["moment"], m, atol=6e-6):
                    bad(f"{a['label']}: moment {a['moment']} / {m}")
                orbit = len(expand(group, [(element, x, np.zeros(3), o)], lattice))
                if not math.isclose(a["occ"], o * orbit / len(file_group), abs_tol=6e-5):
                    bad(f"{a['label']}: occupancy {a['occ']} / {o} x {orbit} / {len(file_group)}")
                held.append(a["occ"] * len(file_group) / orbit)

            # Every atom of the cell with its moment.
            ours = expand(as_ops(template_group(t)),
                          [(re.match(r"[A-Z][a-z]?", typ).group(0), a["x"], a["moment"], o)
                           for a, typ, o in zip(t["atoms"], types, held)], lattice)
            if f != "magnetic.disordered.example.CuMnO2.mcif":
                s = CifParser(source)
                s = (s.parse_structures if hasattr(s, "parse_structures") else s.get_structures)(primitive=False)[0]
                if not np.allclose(s.lattice.abc + s.lattice.angles, cell, atol=1e-4):
                    bad("pymatgen's cell")
                # pymatgen's Cartesian frame: rotated into the one here by the two lattices.
                to_here = np.linalg.solve(s.lattice.matrix, lattice)
                # Each element of these files has one occupancy in the control file.
                held_of = {e: o for e, _, _, o in ours}
                theirs = [(site.specie.symbol, reduced(site.frac_coords),
                           np.array(site.properties["magmom"].global_moment) @ to_here, held_of[site.specie.symbol])
                          for site in s]
            else:
                theirs = expand(group, [(re.match(r"[A-Z][a-z]?", typ).group(0), x, moments.get(lab, np.zeros(3)), o)
                                        for lab, typ, x, o in zip(labels, types, xyz, held)], lattice)
            if not same_cell(ours, theirs):
                bad(f"the cell's atoms and moments ({len(ours)}) differ from the reference ({len(theirs)})")

            if f not in INTENSITIES:
                continue
            # kv2k's F^2 of the control file, with the reflection file asked for.
            flags = next(i for i, line in enumerate(lines) if line.startswith("!Ipr")) + 1
            w = lines[flags].split()
            w[13] = "5"
            lines[flags] = "".join(f"{v:>4}" for v in w)
            with open(os.path.join(work, code + "_f2.kvc"), "w") as out:
                out.write("\n".join(lines) + "\n")
            unattended.run([kv2k, code + "_f2", "--no-wait"], cwd=work, check=True, capture_output=True)
            rows = read_hkl(os.path.join(work, code + "_f2.hkl"))
            if len(rows) < 20:
                bad(f"{len(rows)} reflections in the reflection file")
            # The reflection file's header names the group whole: the file's
            # BNS symbol and number, however far they run past 20 columns.
            name = value(b, "_space_group.magn_name_BNS", "_space_group_magn.name_BNS")
            head = next((line for line in open(os.path.join(work, code + "_f2.hkl")) if "SPGR:" in line), "")
            group = head.split("SPGR:", 1)[-1].split(";", 1)[0]
            if group.replace(" ", "") != f"{name}number:{bns}".replace(" ", ""):
                bad(f"the reflection file's group '{group.strip()}' / '{name}' number {bns}")
            forms = {re.match(r"[A-Z][a-z]?", typ).group(0): a["type"] for a, typ in zip(t["atoms"], types)}
            reciprocal = np.linalg.inv(lattice).T  # rows: a*, b*, c*
            magnetic_seen = False
            for hkl, f2 in rows[:25]:
                g = np.array(hkl) @ reciprocal
                q = 2 * math.pi * np.linalg.norm(g)
                e = g / np.linalg.norm(g)
                fn, fm = 0j, np.zeros(3, complex)
                for element, x, m, o in theirs:
                    phase = np.exp(2j * math.pi * np.dot(hkl, x))
                    fn += o * fermi[element] * phase
                    if np.any(m):
                        fm += o * MAGNETIC_LENGTH * j0(forms[element], q) * m * phase
                perp = fm - np.dot(fm, e) * e
                magnetic = float(np.vdot(perp, perp).real)
                magnetic_seen = magnetic_seen or magnetic > 0.1
                expected = abs(fn) ** 2 + magnetic
                if not math.isclose(f2, expected, rel_tol=2e-5, abs_tol=2e-5):
                    bad(f"F^2 of {hkl}: {f2} / {expected:.5f} (magnetic {magnetic:.5f})")
            if not magnetic_seen:
                bad("no magnetic intensity among the reflections compared")
            # The magnetic CIF kv2k writes of the phase: the file's occupancies again.
            written = gemmi.cif.read(os.path.join(work, code + "_f21.mcif")).sole_block()
            back = dict(zip(values(written, "_atom_site_label"),
                            (number(v) for v in values(written, "_atom_site_occupancy"))))
            for lab, o in zip(labels, occ):
                if lab not in back or not math.isclose(back[lab], o, abs_tol=2e-4):
                    bad(f"{lab}: occupancy {back.get(lab)} in kv2k's magnetic CIF / {o}")

        # The incommensurate file: refused at its superspace loop.
        shutil.copy(os.path.join(DATA, INCOMMENSURATE), work)
        run = unattended.run([magport, INCOMMENSURATE, "--no-wait"], cwd=work, capture_output=True, text=True)
        loop = next(i for i, line in enumerate(open(os.path.join(DATA, INCOMMENSURATE)), 1)
                    if line.startswith("_space_group_symop.magn_ssg")) - 1
        if "superspace group" not in run.stdout or f"({INCOMMENSURATE}, line {loop})" not in run.stdout:
            failures.append(f"{INCOMMENSURATE}: not refused at line {loop}: {run.stdout[-600:]}")
        if os.path.exists(os.path.join(work, INCOMMENSURATE.replace(".mcif", ".kvc"))):
            failures.append(f"{INCOMMENSURATE}: a control file was written")
    for m in failures:
        print(m)
    print(f"{len(FILES)} published magnetic CIFs through magport ({len(INTENSITIES)} through kv2k), one refused")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
