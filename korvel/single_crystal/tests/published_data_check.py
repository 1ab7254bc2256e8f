#!/usr/bin/python3
"""Measured single-crystal data refined by kv2k against their published
structures.

Each data set is brought to kv2k the way a user brings it: the structure
from its published file through Tabrell's conversion (CIF -> KVC or
INS -> KVC), its atom lines put into a single-crystal control file (Cry 1,
Irf 4), and the reflections written as an intensity file below a header
of title, record format and wavelength. Then:

1. a calculation of the published model: kv2k's F^2 of every reflection
   (the first cycle's listing) against cctbx's direct sum with f' and f''
   of the file's wavelength (Sasaki's table): scattering factors,
   anomalous terms, symmetry, the reading of every record;
2. staged refinements, each a re-run of the control file kv2k wrote back
   with more codes set: the scale, then positions and isotropic B (the
   hydrogen atoms kept where the paper puts them), then anisotropic
   displacements; the final positions and U_ij must lie within three of
   the published esds, and R1 of the observed reflections and wR2 with the
   paper's weights, both computed here from the listing's F^2, near the
   published ones.

The data sets are those Debian ships with their structures, read where the
packages put them:

- paracetamol monohydrate, Mo Kalpha (Parkin, Parsons & Pulham, Acta Cryst.
  E58 (2002) o1345, COD 2201530, CC0): python3-pyobjcryst's published CIF
  and the paper's merged F^2 (its SHELX fcf: 1650 reflections). The paper's
  weights 1/[sigma^2 + (0.0834 P)^2], which kv2k has not, are folded into
  the file's sigma, so the refinement weighs as the paper did: positions
  and U_ij within 3 esds, R1, R1(all), wR2 and S^2 as published;
- thpp (python3-cctbx's smtbx regression data, BSD-3-clause): the SHELX
  model (thpp.ins, with its disorder) and 14 205 unmerged HKLF 4 records,
  838 negative and 294 systematically absent, Friedel mates apart, to which
  the user adds the code column 1. thpp.cif, the structure refined from
  them, gives no esds, and its refinement is not quite this one (kv2k
  leaves out the negative intensities; no model has the hydrogen atoms):
  the values must come within 5 of kv2k's own sigmas, and the scale must be
  the square of the instruction file's osf;
- cu3182 (python3-cctbx's iotbx regression data, from IUCr Journals): a
  published CIF of 92 atoms in P 21 21 21 and 867 reflections of its fcf,
  for the F^2 of the published model only (473 parameters are too many for
  so few reflections).

    published_data_check.py <kv2k> <tabrell>
"""
import math
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import iotbx.cif  # noqa: E402
    from cctbx import miller, xray
    from cctbx.array_family import flex
except ImportError:
    print("cctbx is not installed (python3-cctbx)")
    sys.exit(77)

PYOBJCRYST = "/usr/lib/python3/dist-packages/pyobjcryst/tests/testdata"
SMTBX = "/usr/lib/python3/dist-packages/smtbx/regression/test_data"
IOTBX = "/usr/lib/python3/dist-packages/iotbx/regression/data"
MO = 0.71073


def run(args, cwd, env=None, what=""):
    r = unattended.run(args, cwd=cwd, env=env, capture_output=True, text=True, time_limit=120)
    if r.returncode != 0:
        raise SystemExit("%s failed (%d):\n%s\n%s" % (what or args[0], r.returncode, r.stdout[-3000:], r.stderr[-3000:]))
    return r.stdout


def tabrell_import(tabrell, folder, name, road):
    """The control file Tabrell starts from a CIF or SHELX file."""
    step = {"cif": ["button Load CIF file"], "ins": ["menu Tools > Conversions > INS -> KVC"]}[road]
    script = os.path.join(folder, "import.script")
    with open(script, "w") as f:
        f.write("\n".join(step + ["file " + name, "press OK", "menu Exit", "box Yes: Save them first?"]) + "\n")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", KORVEL_UI_SCRIPT=script)
    run([tabrell], folder, env, "Tabrell's import of " + name)
    return open(os.path.join(folder, os.path.splitext(name)[0] + ".kvc")).read().splitlines()


# ---------------------------------------------------------------- control file

class Atom:
    def __init__(self, words, betas):
        self.name, self.typ = words[0], words[1]
        self.xyz = [float(w) for w in words[2:5]]
        self.biso, self.occ = float(words[5]), float(words[6])
        self.rest = words[7:9]
        self.nt = int(words[9])
        self.spc = words[10] if len(words) > 10 else "0"
        self.betas = betas


def atom_block(lines):
    """(first, end) lines of the atom block and its atoms."""
    first = next(i for i, l in enumerate(lines) if l.startswith("!Atom"))
    end = next(i for i in range(first, len(lines)) if lines[i].startswith("!-------> "))
    atoms, i = [], first + 1
    while i < end:
        words = lines[i].split()
        if not words or words[0].startswith("!"):
            i += 1
            continue
        nt = int(words[9])
        betas = [float(w) for w in lines[i + 2].split()] if nt == 2 else None
        atoms.append(Atom(words, betas))
        i += 4 if nt == 2 else 2
    return first, end, atoms


def code(n):
    return "%9.2f" % (10.0 * n + 1.0) if n else "%9.2f" % 0.0


def atom_lines(atoms, numbers):
    """The atom block, each refined value with its parameter number."""
    out = ["!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
           "!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes"]
    for a in atoms:
        n = numbers.get(a.name, {})
        out.append("%-6s %-5s %10.6f %10.6f %10.6f %9.5f %9.5f %3s %3s %3d %4s"
                   % (a.name, a.typ, *a.xyz, a.biso, a.occ, *a.rest, a.nt, a.spc))
        out.append("         " + "".join(code(n.get(k, 0)) for k in ("x", "y", "z", "b", "o")))
        if a.nt == 2:
            out.append("    " + " ".join("%.7g" % b for b in a.betas))
            out.append("         " + "".join(code(n.get("b%d" % j, 0)) for j in range(6)))
    return out


SX_HEAD = """COMM {title}
! Files => INT-file: {code}.int,  KVC-file: {code}
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   0   7   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0
!
!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0
!
!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0
  1  0.05  1.00  1.00  1.00  1.00      2.0000   0.020000    90.0000   0.000   0.000
!
       0    !Number of refined parameters
!-------------------------------------------------------------------------------
!  Data for PHASE number:   1
!-------------------------------------------------------------------------------
{title}
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
 {nat:3d}   0   0 0.0 0.0 1.0   0   4   0   0   0          0.000   0   7   1
!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains
   0   0   0   0   0   0  1.0000  1.0000  0.0000  0.0000    0      0      0      0
{group:<24s} <--Space group symbol"""

SX_TAIL = """!-------> Profile Parameters for Pattern #  1
!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_scale
 {scale:10.6f}    0.00000    0.00000    0.00000    0.00000    0.00000    1
      0.00       0.00       0.00       0.00       0.00       0.00
!  Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model
   0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0
      0.00       0.00       0.00       0.00       0.00       0.00       0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
{cell}
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
!  x-Lamb1_2  Dum1   Dum2   Dum3   Chir_frac
   0.00000    0.00000    0.00000    0.00000    0.00000
      0.00       0.00       0.00       0.00       0.00"""


def single_crystal_kvc(imported, code, title, scale):
    """Tabrell's atoms, group and cell in a single-crystal control file."""
    group = next(imported[i - 1] for i, l in enumerate(imported) if l.startswith("!Atom")).split("<--")[0].strip()
    cell = next(imported[i + 1] for i, l in enumerate(imported) if "#Cell Info" in l)
    _, _, atoms = atom_block(imported)
    head = SX_HEAD.format(title=title, code=code, nat=len(atoms), group=group).splitlines()
    return head + atom_lines(atoms, {}) + SX_TAIL.format(scale=scale, cell=cell.rstrip()).splitlines()


def restage(lines, atoms, numbers, scale_number, cycles):
    """The control file kv2k wrote back with new atoms' codes, the scale's
    code, the parameter count and the number of cycles."""
    first, end, _ = atom_block(lines)
    lines = lines[:first] + atom_lines(atoms, numbers) + lines[end:]
    count = max([scale_number] + [n for d in numbers.values() for n in d.values()])
    for i, l in enumerate(lines):
        if l.rstrip().endswith("!Number of refined parameters"):
            lines[i] = "%8d    !Number of refined parameters" % count
        if l.startswith("!NCY"):
            w = lines[i + 1].split()
            lines[i + 1] = "%3d " % cycles + lines[i + 1].split(w[0], 1)[1]
        if re.match(r"!\s+(Sc1|Scale1)", l):
            w = lines[i + 2].split()
            lines[i + 2] = "  " + code(scale_number) + "".join("%11s" % x for x in w[1:])
    return lines


# ---------------------------------------------------------------- listing

def listing_records(out_file):
    """[(hkl, F2obs, F2cal, kept)] of the last reflection table, in its order."""
    rows, table = [], None
    for line in open(out_file):
        if line.startswith("   h   k   l ivk   cod"):
            table = rows = []
            continue
        if table is None:
            continue
        w = line.split()
        if len(w) >= 8 and re.fullmatch(r"-?\d+", w[0]) and re.fullmatch(r"-?\d+", w[3]):
            rows.append(((int(w[0]), int(w[1]), int(w[2])), float(w[5]), float(w[6]), "Excl" not in line))
        elif rows:
            table = None
    return rows


def listing_f2(out_file):
    """{hkl: (F2obs, F2cal, kept)} of the last reflection table."""
    return {r[0]: r[1:] for r in listing_records(out_file)}


def final_values(out_file):
    """{parameter number: (value, sigma)} of the final list."""
    text = open(out_file).read()
    text = text[text.rindex("SYMBOLIC NAMES AND FINAL VALUES"):]
    found = re.findall(r"Parameter number\s+(\d+)\s*:\s*\S+\s+([-+0-9.Ee]+)\s*\(\s*\+/-\s+(\S+)\s*\)", text)
    return {int(n): (float(v), float(s)) for n, v, s in found}


def chi2(out_file, first=False):
    """The Chi2 of the intensities at the run's end (or its first cycle)."""
    return float(re.findall(r"Chi2\(Intens\):\s+(\S+)", open(out_file).read())[0 if first else -1])


# ---------------------------------------------------------------- references

def cctbx_f2(structure, indices):
    ms = miller.set(structure.crystal_symmetry(), flex.miller_index(indices), anomalous_flag=True)
    f = ms.structure_factors_from_scatterers(structure, algorithm="direct").f_calc().data()
    return [abs(x) ** 2 for x in f]


def f_calc_agreement(rows, structure, hkl):
    """The largest |F| difference between kv2k's listing and cctbx's direct
    sum as a fraction of its bound: 0.15 % of |F| (the tables' own
    differences; a wrong wavelength's anomalous terms make 0.3 % to 1 %),
    plus the single-precision rounding of a sum over the cell, 3e-5 of the
    largest |F|, which a weak reflection's cancellation shows."""
    ref = [math.sqrt(c) for c in cctbx_f2(structure, hkl)]
    top = max(ref)
    return max(abs(math.sqrt(max(rows[h][1], 0.0)) - c) / (1.5e-3 * c + 3e-5 * top) for h, c in zip(hkl, ref))


def reciprocal_lengths(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    sa, sb, sg = (math.sin(math.radians(x)) for x in (al, be, ga))
    v = a * b * c * math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)
    return b * c * sa / v, a * c * sb / v, a * b * sg / v


def u_from_betas(betas, cell):
    s = reciprocal_lengths(cell)
    pairs = ((0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2))
    return [b / (2 * math.pi ** 2 * s[i] * s[j]) for b, (i, j) in zip(betas, pairs)]


def betas_from_b(b, cell):
    """B_iso as the equivalent betas, B/4 g*_ij (so Ueq keeps its value)."""
    a, bb, c, al, be, ga = cell
    import numpy as np
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    g = np.array([[a * a, a * bb * cg, a * c * cb], [a * bb * cg, bb * bb, bb * c * ca], [a * c * cb, bb * c * ca, c * c]])
    gs = np.linalg.inv(g)
    return [b / 4 * gs[i][j] for i, j in ((0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2))]


def agreement(rows, weight):
    """R1 of Fo^2 > 2 sigma, R1 of all and wR2 of all by the paper's weight
    w(Fo2, sigma, Fc2), the F^2 of the reflections kv2k keeps."""
    n1 = d1 = na = da = nw = dw = 0.0
    for fo2, sig, fc2 in rows:
        fo, fc = math.sqrt(max(fo2, 0.0)), math.sqrt(max(fc2, 0.0))
        na, da = na + abs(fo - fc), da + fo
        if fo2 > 2 * sig:
            n1, d1 = n1 + abs(fo - fc), d1 + fo
        w = weight(fo2, sig, fc2)
        nw, dw = nw + w * (fo2 - fc2) ** 2, dw + w * fo2 ** 2
    return n1 / d1, na / da, math.sqrt(nw / dw)


class Stages:
    """Refinements of one job, each a re-run of the control file kv2k wrote
    back with new codes: `numbers` maps an atom to its refined values'
    parameter numbers; `iso` turns the atoms it names isotropic with its B,
    `aniso` turns the atoms of `names` anisotropic with betas of their B."""

    def __init__(self, kv2k, folder, code, cell, names):
        self.kv2k, self.folder, self.code, self.cell, self.names = kv2k, folder, code, cell, names
        self.kvc = os.path.join(folder, code + ".kvc")
        self.out = os.path.join(folder, code + ".out")

    def set_scale(self, value):
        lines = open(self.kvc).read().splitlines()
        for i, l in enumerate(lines):
            if re.match(r"!\s+(Sc1|Scale1)", l):
                w = lines[i + 1].split()
                lines[i + 1] = "  %10.5f" % value + "".join("%12s" % x for x in w[1:])
        with open(self.kvc, "w") as f:
            f.write("\n".join(lines) + "\n")

    def __call__(self, numbers, scale_number, cycles, iso=None, aniso=False, shift=0.0):
        lines = open(self.kvc).read().splitlines()
        _, _, atoms = atom_block(lines)
        for a in atoms:
            if iso and a.name in iso:
                a.nt, a.betas, a.biso = 0, None, iso[a.name]
                a.xyz = [x + shift * (-1) ** q for q, x in enumerate(a.xyz)]
            if aniso and a.name in self.names:
                a.nt, a.betas, a.biso = 2, betas_from_b(a.biso, self.cell), 0.0
        with open(self.kvc, "w") as f:
            f.write("\n".join(restage(lines, atoms, numbers, scale_number, cycles)) + "\n")
        run([self.kv2k, self.code], self.folder, what="kv2k (%s)" % self.code)
        return final_values(self.out)

    def atoms(self):
        return atom_block(open(self.kvc).read().splitlines())[2]


def numbered(names, keys):
    """Parameter numbers from 2 on (1 is the scale) for each atom's keys."""
    numbers, p = {}, 2
    for n in names:
        numbers[n] = {k: p + i for i, k in enumerate(keys)}
        p += len(keys)
    return numbers


POSITIONS_B = ("x", "y", "z", "b")
POSITIONS_BETAS = ("x", "y", "z", "b0", "b1", "b2", "b3", "b4", "b5")


# ---------------------------------------------------------------- data sets

def fcf_reflections(path):
    """(h, k, l, Fo2, sigma, Fc2) of a SHELX fcf (LIST 4) loop."""
    lines = open(path).read().splitlines()
    start = next(i for i, l in enumerate(lines) if l.strip() == "_refln_observed_status") + 1
    return [(int(w[0]), int(w[1]), int(w[2]), float(w[4]), float(w[5]), float(w[3]))
            for w in (l.split() for l in lines[start:]) if len(w) == 7]


def hklf4_reflections(path):
    """The records of an HKLF 4 file up to its 0 0 0 end."""
    out = []
    for l in open(path):
        h, k, l_, i, s = int(l[0:4]), int(l[4:8]), int(l[8:12]), float(l[12:20]), float(l[20:28])
        if h == k == l_ == 0:
            break
        out.append((h, k, l_, i, s))
    return out


def write_int(path, title, reflections, lam):
    with open(path, "w") as f:
        f.write("%s\n(3i4,2f12.2,i4)\n!  Lambda  Itypdata  iPow\n  %.5f  0  0\n" % (title, lam))
        for h, k, l, i, s in (r[:5] for r in reflections):
            f.write("%4d%4d%4d%12.2f%12.2f%4d\n" % (h, k, l, i, s, 1))


def published_cif(path):
    """The structure and the esds of a published CIF: (xray_structure,
    {label: ([x, y, z] esds, [U11..U23] esds or None)})."""
    structure = list(iotbx.cif.reader(file_path=path).build_crystal_structures().values())[0]
    # International Tables' four-Gaussian coefficients, Sasaki's f' and f''.
    structure.scattering_type_registry(table="it1992")
    block = list(iotbx.cif.reader(file_path=path).model().values())[0]

    def esd(t):
        m = re.search(r"\((\d+)\)", t)
        if not m:
            return None
        decimals = len(t.split("(")[0].split(".")[1]) if "." in t else 0
        return int(m.group(1)) * 10.0 ** -decimals

    esds, us = {}, {}
    for i, label in enumerate(block["_atom_site_label"]):
        esds[label] = ([esd(block[k][i]) for k in ("_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z")], None)
    if "_atom_site_aniso_label" in block:
        for i, label in enumerate(block["_atom_site_aniso_label"]):
            texts = [block["_atom_site_aniso_U_%s" % k][i] for k in ("11", "22", "33", "12", "13", "23")]
            esds[label] = (esds[label][0], [esd(t) for t in texts])
            us[label] = [float(t.split("(")[0]) for t in texts]
    return structure, esds, us


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    kv2k, tabrell = (os.path.abspath(p) for p in sys.argv[1:])
    for path in (PYOBJCRYST, SMTBX, IOTBX):
        if not os.path.isdir(path):
            print("missing", path)
            sys.exit(77)
    failures = []

    def check(ok, text):
        print(("ok   " if ok else "FAIL ") + text)
        if not ok:
            failures.append(text)

    with tempfile.TemporaryDirectory() as top:
        paracetamol(kv2k, tabrell, os.path.join(top, "para"), check)
        thpp(kv2k, tabrell, os.path.join(top, "thpp"), check)
        cu3182(kv2k, tabrell, os.path.join(top, "cu3182"), check)
    if failures:
        raise SystemExit("%d check(s) failed" % len(failures))


def paracetamol(kv2k, tabrell, folder, check):
    os.makedirs(folder)
    cif = os.path.join(folder, "para.cif")
    with open(os.path.join(PYOBJCRYST, "paracetamol_monomethanolate.cif")) as src, open(cif, "w") as dst:
        dst.write(src.read())
    imported = tabrell_import(tabrell, folder, "para.cif", "cif")
    structure, esds, published_u = published_cif(cif)
    structure.set_inelastic_form_factors(photon=MO, table="sasaki")
    cell = structure.unit_cell().parameters()
    refl = fcf_reflections(os.path.join(PYOBJCRYST, "paracetamol_monomethanolate_data_single_crystal.cif"))
    # The paper's weights, 1/[sigma^2 + (0.0834 P)^2] with P = (Fo^2 + 2 Fc^2)/3,
    # kv2k has not: their variance goes into the file's sigma (P of the
    # published Fc^2), so that the refinement weighs as the paper did.
    weight = lambda fo2, s, fc2: 1.0 / (s * s + (0.0834 * (max(fo2, 0.0) + 2 * fc2) / 3) ** 2)
    weighted = [r[:4] + (1.0 / math.sqrt(weight(r[3], r[4], r[5])),) for r in refl]
    write_int(os.path.join(folder, "para.int"), "Paracetamol monohydrate, Mo Ka, F^2 of the published fcf", weighted, MO)
    kvc = os.path.join(folder, "para.kvc")

    # 1. The published model, calculated.
    with open(kvc, "w") as f:
        f.write("\n".join(single_crystal_kvc(imported, "para", "Paracetamol monohydrate", 1.0)) + "\n")
    run([kv2k, "para"], folder, what="kv2k (published model)")
    rows = listing_f2(os.path.join(folder, "para.out"))
    check(len(rows) == len(refl), "paracetamol: all %d reflections listed (%d)" % (len(refl), len(rows)))
    hkl = [r[:3] for r in refl]
    worst = f_calc_agreement(rows, structure, hkl)
    check(worst < 1.0, "paracetamol: F of the published model within 0.15 %% of cctbx's, or the sums' rounding (worst %.2f of it)" % worst)
    negative = sum(1 for r in refl if r[3] < 0)
    kept = sum(1 for v in rows.values() if v[2])
    check(kept == len(refl) - negative, "paracetamol: the %d negative F^2 left out, %d kept" % (negative, kept))

    # 2. Staged refinements, each on the file kv2k wrote back.
    heavy = [a for a in atom_block(open(kvc).read().splitlines())[2] if a.typ.upper() != "H"]
    names = [a.name for a in heavy]

    stage = Stages(kv2k, folder, "para", cell, names)
    stage.set_scale(1.3)   # the scale from 30 % off
    v = stage({}, 1, 5)
    check(abs(v[1][0] - 1.0) < 0.03, "paracetamol: scale of the published model %.4f (+/- %.4f), 1 on the fcf's absolute scale" % v[1])

    # Positions and isotropic B of the heavy atoms (B = 8 pi^2 Ueq), the
    # positions from 0.004 off (0.02 to 0.07 A).
    ueq = {sc.label: sc.u_iso_or_equiv(structure.unit_cell()) for sc in structure.scatterers()}
    iso = {n: 8 * math.pi ** 2 * ueq[n] for n in names}
    stage(numbered(names, POSITIONS_B), 1, 8, iso=iso, shift=0.004)
    c = chi2(stage.out)
    check(0.5 < c < 10, "paracetamol: isotropic stage Chi2 %.3f" % c)

    # Anisotropic displacements.
    numbers = numbered(names, POSITIONS_BETAS)
    stage(numbers, 1, 10, aniso=True)
    end = chi2(stage.out)
    v = stage(numbers, 1, 6)   # a re-run of what the last one wrote
    out = stage.out
    start = chi2(out, first=True)
    check(abs(start - end) < 2e-3 * end, "paracetamol: the re-run starts where the run before ended (Chi2 %.4f, %.4f)"
          % (start, end))
    atoms = stage.atoms()
    published = {sc.label: sc for sc in structure.scatterers()}
    far = []
    for a in atoms:
        if a.name not in names:
            continue
        pub = published[a.name]
        pos_esd, u_esd = esds[a.name]
        for q in range(3):
            d = abs(a.xyz[q] - pub.site[q]) / pos_esd[q]
            if d > 3:
                far.append("%s %s %.1f esd" % (a.name, "xyz"[q], d))
        u = u_from_betas(a.betas, cell)
        for q in range(6):
            d = abs(u[q] - published_u[a.name][q]) / u_esd[q]
            if d > 3:
                far.append("%s U%s %.1f esd" % (a.name, ("11", "22", "33", "12", "13", "23")[q], d))
    c = chi2(out)
    check(abs(c - 0.967 ** 2) < 0.1, "paracetamol: final Chi2 %.3f, the square of the published S 0.967" % c)
    check(not far, "paracetamol: refined positions and U_ij within 3 published esds (%s)" % ", ".join(far))
    rows = listing_f2(out)
    sigma = {r[:3]: r[4] for r in refl}
    kept_rows = [(fo2, sigma[h], fc2) for h, (fo2, fc2, kept) in rows.items() if kept]
    r1, rall, wr2 = agreement(kept_rows, weight)
    text = open(out).read()
    own = [float(re.findall(r"%s\s*:\s+(\S+)" % key, text)[-1]) / 100 for key in (r"RF  -factor", r"RF2w-factor")]
    check(abs(own[0] - rall) < 1e-3 and abs(own[1] - wr2) < 2e-3,
          "paracetamol: kv2k's RF %.4f and RF2w %.4f, those computed from its listing %.4f and %.4f" % (own[0], own[1], rall, wr2))
    check(abs(r1 - 0.0621) < 0.005 and abs(rall - 0.0808) < 0.006 and abs(wr2 - 0.1527) < 0.01,
          "paracetamol: R1(gt) %.4f (published 0.0621), R1(all) %.4f (0.0808), wR2 %.4f (0.1527)" % (r1, rall, wr2))


def thpp(kv2k, tabrell, folder, check):
    os.makedirs(folder)
    for name in ("thpp.ins", "thpp.cif"):
        with open(os.path.join(SMTBX, name)) as src, open(os.path.join(folder, name), "w") as dst:
            dst.write(src.read())
    imported = tabrell_import(tabrell, folder, "thpp.ins", "ins")
    structure = xray.structure.from_shelx(filename=os.path.join(folder, "thpp.ins"))
    structure.scattering_type_registry(table="it1992")
    structure.set_inelastic_form_factors(photon=MO, table="sasaki")
    refl = hklf4_reflections(os.path.join(SMTBX, "thpp.hkl"))
    # The instruction file's weights, WGHT 0.1: 1/[sigma^2 + (0.1 P)^2] with
    # P = (Fo^2 + 2 Fc^2)/3, Fc^2 of the CIF's model on the data's
    # least-squares scale, folded into the file's sigma (kv2k has no such
    # scheme).
    refined = list(iotbx.cif.reader(file_path=os.path.join(folder, "thpp.cif")).build_crystal_structures().values())[0]
    refined.scattering_type_registry(table="it1992")
    refined.set_inelastic_form_factors(photon=MO, table="sasaki")
    fc2 = cctbx_f2(refined, [r[:3] for r in refl])
    k = sum(r[3] * f for r, f in zip(refl, fc2)) / sum(f * f for f in fc2)
    weight = lambda fo2, s, fc2: 1.0 / (s * s + (0.1 * (max(fo2, 0.0) + 2 * fc2) / 3) ** 2)
    weighted = [r[:4] + (1.0 / math.sqrt(weight(r[3], r[4], k * f)),) for r, f in zip(refl, fc2)]
    write_int(os.path.join(folder, "thpp.int"), "thpp, Mo Ka, unmerged HKLF 4", weighted, MO)
    kvc = os.path.join(folder, "thpp.kvc")
    with open(kvc, "w") as f:
        f.write("\n".join(single_crystal_kvc(imported, "thpp", "thpp", 1.0)) + "\n")
    run([kv2k, "thpp"], folder, what="kv2k (published model)")
    out = os.path.join(folder, "thpp.out")
    records = listing_records(out)
    same = len(records) == len(refl) and all(r[0] == q[:3] and abs(r[1] - q[3]) < 0.006 for r, q in zip(records, refl))
    check(same, "thpp: all %d records listed in the file's order with their intensities (%d)" % (len(refl), len(records)))
    # Systematic absences by cctbx; the negative intensities among the others.
    absent = miller.set(structure.crystal_symmetry(), flex.miller_index([r[:3] for r in refl]),
                        anomalous_flag=True).sys_absent_flags().data()
    forbidden = open(out).read().count("is forbidden (excluded)")
    check(forbidden == absent.count(True), "thpp: %d records systematically absent by cctbx, %d refused as forbidden"
          % (absent.count(True), forbidden))
    expected = sum(1 for r, a in zip(refl, absent) if not a and r[3] >= 0)
    kept = sum(1 for r in records if r[3])
    check(kept == expected, "thpp: %d records kept (allowed, intensity not negative), %d expected" % (kept, expected))
    rows = {r[0]: r[1:] for r in records}
    hkl = sorted(rows)
    worst = f_calc_agreement(rows, structure, hkl)
    check(worst < 1.0, "thpp: F of the published model within 0.15 %% of cctbx's, or the sums' rounding (worst %.2f of it)" % worst)

    # 2. Staged refinements of the ordered atoms (the two disordered pairs
    # stay as published) from the SHELX model towards the refined CIF.
    cell = refined.unit_cell().parameters()
    disordered = ("N3", "C3", "C7a", "C7b")
    stage = Stages(kv2k, folder, "thpp", cell, [a.name for a in atom_block(open(kvc).read().splitlines())[2]
                                                 if a.name not in disordered])
    v = stage({}, 1, 4)
    # SHELX's overall scale osf puts Fo^2 = osf^2 Fc^2 (FVAR 0.35838).
    check(abs(v[1][0] / 0.35838 ** 2 - 1) < 0.01,
          "thpp: scale of the published model %.5f (+/- %.5f), osf^2 = %.5f" % (v[1] + (0.35838 ** 2,)))
    ueq = {sc.label: sc.u_iso_or_equiv(structure.unit_cell()) for sc in structure.scatterers()}
    stage(numbered(stage.names, POSITIONS_B), 1, 8, iso={n: 8 * math.pi ** 2 * ueq[n.upper()] for n in stage.names},
          shift=0.002)
    c_iso = chi2(stage.out)
    stage.names = [n for n in stage.names if structure.scatterers()[[sc.label for sc in structure.scatterers()].index(n.upper())].flags.use_u_aniso()]
    numbers = numbered(stage.names, POSITIONS_BETAS)
    stage(numbers, 1, 10, aniso=True)
    # The disordered pairs too: the positions of C7a and C7b, N3 and C3 on
    # one site (one set of numbers, SHELX's EXYZ) with one B.
    p = 2 + 9 * len(stage.names)
    numbers["C7a"] = {"x": p, "y": p + 1, "z": p + 2}
    numbers["C7b"] = {"x": p + 3, "y": p + 4, "z": p + 5}
    numbers["N3"] = numbers["C3"] = {"x": p + 6, "y": p + 7, "z": p + 8, "b": p + 9}
    stage(numbers, 1, 10)
    v = stage(numbers, 1, 6)
    c = chi2(stage.out)
    check(c < c_iso, "thpp: Chi2 %.3f after the anisotropic stage, %.3f after the isotropic one" % (c, c_iso))
    published = {sc.label: sc for sc in refined.scatterers()}
    far, worst = [], 0.0
    for a in stage.atoms():
        if a.name not in stage.names:
            continue
        pub = published[a.name.upper()]
        u = u_from_betas(a.betas, cell)
        upub = u_from_betas([2 * math.pi ** 2 * x for x in pub.u_star], cell)
        for key, mine, theirs in [(k, a.xyz[q], pub.site[q]) for q, k in enumerate("xyz")] + \
                [("b%d" % q, u[q], upub[q]) for q in range(6)]:
            sigma = v[numbers[a.name][key]][1]
            if key.startswith("b"):
                sigma = u_from_betas([sigma if j == int(key[1]) else 0.0 for j in range(6)], cell)[int(key[1])]
            d = abs(mine - theirs) / sigma
            worst = max(worst, d)
            if d > 5:
                far.append("%s %s %.1f sigma" % (a.name, key, d))
    # The CIF gives no esds, and its refinement is not quite this one: kv2k
    # leaves out the 838 negative intensities that a refinement on F^2 keeps,
    # the CIF's N3 and C3 are refined apart and with their occupancies, and
    # the hydrogen atoms are in neither model (Chi2 about 4): within 5 of
    # kv2k's sigmas (which carry the square root of its Chi2).
    check(not far, "thpp: refined positions and U_ij within 5 of kv2k's sigmas of the CIF's (worst %.1f; %s)"
          % (worst, ", ".join(far)))


def cu3182(kv2k, tabrell, folder, check):
    """A non-centrosymmetric crystal of 92 atoms (P 21 21 21, c = 41 A): the
    published model's F^2 against cctbx's and the paper's own Fc^2, and
    the R1 the paper's Fc^2 give these reflections."""
    os.makedirs(folder)
    with open(os.path.join(IOTBX, "cu3182sup1.cif")) as src, open(os.path.join(folder, "cu.cif"), "w") as dst:
        dst.write(src.read())
    imported = tabrell_import(tabrell, folder, "cu.cif", "cif")
    structure, _, _ = published_cif(os.path.join(folder, "cu.cif"))
    structure.set_inelastic_form_factors(photon=MO, table="sasaki")
    refl = fcf_reflections(os.path.join(IOTBX, "cu3182Isup2.hkl"))
    write_int(os.path.join(folder, "cu.int"), "cu3182, Mo Ka, F^2 of the published fcf", refl, MO)
    with open(os.path.join(folder, "cu.kvc"), "w") as f:
        f.write("\n".join(single_crystal_kvc(imported, "cu", "cu3182", 1.0)) + "\n")
    run([kv2k, "cu"], folder, what="kv2k (cu3182)")
    rows = listing_f2(os.path.join(folder, "cu.out"))
    hkl = [r[:3] for r in refl]
    check(sorted(rows) == sorted(hkl), "cu3182: all %d reflections listed (%d)" % (len(refl), len(rows)))
    worst = f_calc_agreement(rows, structure, hkl)
    check(worst < 1.0, "cu3182: F of the published model within 0.15 %% of cctbx's, or the sums' rounding (worst %.2f of it)" % worst)
    fo = lambda f2: math.sqrt(max(f2, 0.0))
    paper = sum(abs(fo(r[3]) - fo(r[5])) for r in refl) / sum(fo(r[3]) for r in refl)
    mine = sum(abs(fo(r[3]) - fo(rows[r[:3]][1])) for r in refl) / sum(fo(r[3]) for r in refl)
    check(abs(mine - paper) < 0.002, "cu3182: R1 %.4f of kv2k's F^2, %.4f of the paper's Fc^2" % (mine, paper))


if __name__ == "__main__":
    main()
