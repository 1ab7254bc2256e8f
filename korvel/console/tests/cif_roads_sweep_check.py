#!/usr/bin/python3
"""Published CIFs nobody here wrote, through the user's two roads to a
control file and kv2k's structure factors, against cctbx.

For each CIF: Phaseport's CIF -> KVC and Tabrell's "Load CIF file" each
write a control file; kv2k runs it as a pattern calculation (Job 2, X-rays
at Cu Kalpha1, and Job 3, neutrons) at the published values, listing every
reflection of the range with its multiplicity and F^2 (Hkl 5). cctbx
computes the same structure from the same CIF (iotbx.cif: its group,
sites, occupancies and displacements as given; the X-ray factors of
International Tables, it1992, with Sasaki's f' and f''; the bound coherent
lengths of Neutron News 1992), and the two must agree on the reflections
present (the absences), their multiplicities and F^2 within the rounding
of the tables. The structure is the one both roads mean to write: the
element of an ion's symbol (a control file names no charge), oxygen for a
water label or type (Wat, WA), Phaseport's B 1.0 for an isotropic atom the
file gives no displacement; and the atoms where the file puts them with
the U_ij it gives (cctbx moves an atom within 0.5 A of a special position
onto it and fits its U_ij to the new site, which a split site of a
published file is not).

A file is either the same, or refused by a road with a clear message (the
files listed in REFUSED, with the message expected and why), or skipped
because cctbx itself cannot take it (SKIPPED, with the reason). Anything
else is a failure.

The files: the 510 of libavogadro-data (/usr/share/avogadro2/crystals,
public domain: COD and American Mineralogist entries, IZA zeolites) and the
pymatgen test CIFs kept in lib/formats/tests/data/pymatgen. By default a
subset that covers every crystal system, the rhombohedral and origin-choice
settings, ions and odd type symbols, partial and shared sites and each
dialect of the pymatgen files (SUBSET below); --all runs every file.

    cif_roads_sweep_check.py <kv2k> <phaseport> <tabrell> [--all] [-j N] [--keep DIR] [files...]
"""
import math
import multiprocessing
import os
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import unattended  # noqa: E402

AVOGADRO = "/usr/share/avogadro2/crystals"
PYMATGEN = os.path.join(ROOT, "lib", "formats", "tests", "data", "pymatgen")
# Small files of the type symbols and labels that name no element as they
# stand, each atom on a site of its own.
FIXTURES = os.path.join(HERE, "data", "cif_roads")

CU_KA1 = 1.540560
NEUTRON_LAMBDA = 1.5940
THMIN, STEP, THMAX = 2.0, 0.05, 100.0

try:
    import gemmi
    import iotbx.cif
    from cctbx import adptbx, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import neutron, sasaki
except ImportError as e:
    if os.environ.get("CI") == "true":
        print("python3-cctbx and python3-gemmi are needed (%s)" % e, file=sys.stderr)
        sys.exit(1)
    print("python3-cctbx and python3-gemmi are needed (%s)" % e, file=sys.stderr)
    sys.exit(77)


# Files refused by a road, with the message it must give and why the
# refusal is right: file (relative to its set) -> (road, text of the message, reason).
# Both roads refuse these, Phaseport on its console and Tabrell in a box;
# cctbx refuses most of them too, or computes what the file does not mean.
WRITTEN_TWICE = ("stands on the place of atom", "the group's operators repeat an atom of the file "
                 "(the structure written out in P 1 under its group's symbol): it would count twice")
REFUSED = {
    "avogadro/carbides/W2C.cif": ("is not a cell of the group P -3 (Trigonal)",
                                  "a trigonal group on a cell with gamma 90"),
    "avogadro/elements/In-Indium.cif": ("is not a cell of the group I 4/m m m (Tetragonal)",
                                        "the cell's lengths and angles written in each other's places"),
    "avogadro/oxides/WO2.cif": ("is not a cell of the group P 42/m n m (Tetragonal)",
                                "a tetragonal group on a cell with gamma 120"),
    "avogadro/elements/Eu-Europium.cif": ("data name _atom_site_fract_z given twice in one data block",
                                          "a damaged atom loop"),
    "avogadro/elements/Er-Erbium.cif": ("value '0.33333' without a data name",
                                        "a stray data name _fract_z and a row after the atom loop (cctbx "
                                        "refuses it too)"),
    "avogadro/elements/Se-Selenium.cif": ("not whole rows", "a damaged atom loop: values left over"),
    "avogadro/sulfides/Bi2S3-Bismuthinite.cif": ("not whole rows", "a damaged atom loop: values left over"),
    "avogadro/halides/AlCl3.cif": ("neither the label ? (and no _atom_site_type_symbol) begins with a chemical element",
                                   "no atoms: the loop's one row is ? ? ? ?"),
    "avogadro/other/LiNbO3-LithiumNiobate.cif": (
        "carries an annotation that is not read: {rhombohedral axes}",
        "no operators and a symbol with a remark that contradicts the file's hexagonal cell (a = b, gamma 120, Z 6)"),
    "avogadro/nitrides/BN.cif": WRITTEN_TWICE,
    "avogadro/sulfates/CoSO4.cif": WRITTEN_TWICE,
    "avogadro/sulfates/CuSO4.cif": WRITTEN_TWICE,
    "avogadro/titanates/MgTiO3.cif": WRITTEN_TWICE,
    "avogadro/ice/H2O-Ice-VI.cif": ("The atom Wat3 stands on the place of atom Wat2",
                                    "(0, 0, 0) and (1/2, 1/2, 1/2) are one site of the file's operators "
                                    "(P 42/n m c, origin choice 1), each given whole"),
    "pymatgen/ICSD59959.cif": ("coordinate '.' of atom F1", "an atom without coordinates"),
    "pymatgen/srycoo.cif": ("quoted value opened by ' is not closed on its line",
                            "a quoted value running over two lines, not CIF"),
}

# Files cctbx cannot take: no reference, the roads must still give a job
# kv2k runs.
SKIPPED = {
    "avogadro/elements/Ac-Actinium.cif": "cctbx has neither f', f'' nor a neutron length of actinium",
    "avogadro/elements/Am-Americium.cif": "cctbx has neither f', f'' nor a neutron length of americium",
}


# ---------------------------------------------------------------- the files


def all_files():
    out = []
    for top, tag in ((AVOGADRO, "avogadro"), (PYMATGEN, "pymatgen"), (FIXTURES, "fixtures")):
        for d, _, names in os.walk(top):
            for n in sorted(names):
                if n.endswith(".cif"):
                    out.append(os.path.join(d, n))
    return sorted(out)


def short(path):
    for top, tag in ((AVOGADRO, "avogadro"), (PYMATGEN, "pymatgen"), (FIXTURES, "fixtures")):
        if path.startswith(top + "/"):
            return tag + "/" + os.path.relpath(path, top)
    return path


# ---------------------------------------------------------------- the reference


def element_of(t):
    """The element a type symbol or label begins with, in any case (SI4+ is
    Si, o2- is O, D is deuterium)."""
    from cctbx.eltbx import tiny_pse
    m = re.match(r"([A-Za-z])([A-Za-z]?)", t)
    if not m:
        return t
    for e in (m.group(1).upper() + m.group(2).lower(), m.group(1).upper()):
        try:
            if tiny_pse.table(e).symbol() == e:
                return e
        except (RuntimeError, ValueError):
            continue
    return t


def number(text):
    """A CIF number without its deviation."""
    return float(re.sub(r"\(\d+\)$", "", str(text)))


def from_gemmi(path):
    """cctbx's structure of the CIF as gemmi reads it (cell, operators,
    sites, occupancies, U): for a file whose labels alone name the
    elements and that iotbx cannot type (Th, Ac, Am)."""
    from cctbx import crystal, sgtbx
    st = gemmi.read_small_structure(path)
    ops = gemmi.find_spacegroup_by_name(st.spacegroup_hm).operations() if st.spacegroup_hm else None
    if ops is None:
        raise ValueError("no group")
    cs = crystal.symmetry(unit_cell=st.cell.parameters,
                          space_group=sgtbx.space_group(ops.hall if hasattr(ops, "hall") else
                                                        gemmi.find_spacegroup_by_name(st.spacegroup_hm).hall))
    scatterers = flex.xray_scatterer()
    for site in st.sites:
        e = site.element.name if site.element.name != "X" else element_of(site.label)
        scatterers.append(xray.scatterer(label=site.label, site=(site.fract.x, site.fract.y, site.fract.z),
                                         u=site.u_iso, occupancy=site.occ, scattering_type=e))
    sps = cs.special_position_settings(min_distance_sym_equiv=0.05)
    return xray.structure(special_position_settings=sps, scatterers=scatterers)


def reference(path):
    """cctbx's structure of the first block of the CIF with atoms."""
    reader = iotbx.cif.reader(file_path=path)
    try:
        blocks = reader.build_crystal_structures()
    except RuntimeError as e:
        if "Unknown scattering type label" not in str(e):
            raise
        return from_gemmi(path)
    for name, xs in blocks.items():
        if xs.scatterers().size():
            block = reader.model()[name]
            raw = [[number(v) for v in block["_atom_site_fract_" + a]] for a in "xyz"]
            if len(raw[0]) == xs.scatterers().size():
                for sc, x, y, z in zip(xs.scatterers(), *raw):
                    sc.site = (x, y, z)
            # and the U_ij as given (iotbx makes them fit the site it moved
            # the atom onto).
            if "_atom_site_aniso_label" in block and "_atom_site_aniso_U_11" in block:
                names = ("11", "22", "33", "12", "13", "23")
                given = {str(lab): [number(block["_atom_site_aniso_U_" + n][k]) for n in names]
                         for k, lab in enumerate(block["_atom_site_aniso_label"])
                         if all(block["_atom_site_aniso_U_" + n][k] not in ("?", ".") for n in names)}
                for sc in xs.scatterers():
                    if sc.flags.use_u_aniso() and sc.label in given:
                        sc.u_star = adptbx.u_cif_as_u_star(xs.unit_cell(), given[sc.label])
            # iotbx drops a whole U_iso column that holds a "?" (ice IV: the
            # anisotropic oxygens '?', the hydrogens 0.02406): the isotropic
            # atoms take their value from the file.
            for key, f in (("_atom_site_U_iso_or_equiv", 1.0), ("_atom_site_B_iso_or_equiv", 1 / (8 * math.pi ** 2))):
                if key in block and len(block[key]) == xs.scatterers().size():
                    for sc, v in zip(xs.scatterers(), block[key]):
                        if not sc.flags.use_u_aniso() and sc.u_iso == 0 and v not in ("?", "."):
                            sc.u_iso = number(v) * f
            # cctbx moves an atom within 0.5 A of its image onto the special
            # position; a split or disordered site the file places off it
            # (brucite's H at x, -x, z, 0.13 A from 1/3, 2/3, z) stays where
            # the file puts it, as in kv2k. 0.05 A still joins the rounded
            # fractions (0.3333) of special positions.
            sps = xs.crystal_symmetry().special_position_settings(min_distance_sym_equiv=0.05)
            return xray.structure(special_position_settings=sps, scatterers=xs.scatterers())
    raise ValueError("no block with atoms")


# Neutron lengths where cctbx's table departs from the printed one of
# Neutron News 3 (1992) 29 (fm): Hf 7.77, Np (237) 10.55, Pa 9.1 (cctbx
# has 7.70, 9.36 and 5.13). Plutonium has no natural length there: the
# files of plutonium are compared with X-rays alone.
NEUTRON_NEWS_PRINTED = {"Hf": 7.77, "Np": 10.55, "Pa": 9.1}
NO_NEUTRON_LENGTH = ("Pu",)

# f' and f'' at Cu Kalpha1 where Sasaki's table is no reference: nickel,
# whose K edge (1.488 A) lies 0.05 A below the line, where Sasaki's f'
# (-3.06) and that of International Tables C, Table 4.2.6.8 (-2.956, f''
# 0.509, the suite's) part by 0.1 electron; and the actinides but uranium,
# which cctbx's table lacks (Ac, Th, Am unknown to it; Pa, Np and Pu all
# given one value, 0.28 and 0.43): their files are compared with neutrons
# alone.
XRAY_PRINTED = {"Ni": (-2.956, 0.509)}
NO_XRAY_DISPERSION = ("Ac", "Th", "Pa", "Np", "Pu", "Am")


def water_label(label):
    """A label that marks a water oxygen (Wat5, WA1, OW is oxygen anyway)."""
    return label[:2].upper() == "WA"


def scattering(xs, job, road, typed, undisplaced=frozenset()):
    """The structure with the scattering both roads give it: the element of
    an ion's symbol (the control file names no charge), the oxygen of a
    water label, and Phaseport's B 1.0 for an atom the file gives no
    displacement (no column, "?" or "."; `undisplaced`, by label): a
    displacement the file gives, however small, is kept. None when the
    reference has no length."""
    xs = xs.deep_copy_scatterers()
    for sc in xs.scatterers():
        e = element_of(sc.scattering_type)
        if e == "W" and (water_label(sc.label) and not typed.get(sc.label) or water_label(sc.scattering_type)):
            e = "O"
        elif e not in ("K", "Kr") and sc.scattering_type[:1] in "Kk":
            e = "K"
        sc.scattering_type = e
        if road == "phaseport" and not sc.flags.use_u_aniso() and sc.label in undisplaced:
            sc.u_iso = 1.0 / (8 * math.pi ** 2)
    if job == 3:
        custom = {}
        for sc in xs.scatterers():
            t = sc.scattering_type
            if t in NO_NEUTRON_LENGTH:
                return None
            if t not in custom:
                b = NEUTRON_NEWS_PRINTED.get(t, neutron.neutron_news_1992_table(t).bound_coh_scatt_length().real)
                custom[t] = xray.eltbx.xray_scattering.gaussian(b / 10.0)
        xs.scattering_type_registry(custom_dict=custom)
    else:
        xs.scattering_type_registry(table="it1992")
        for sc in xs.scatterers():
            t = sc.scattering_type
            if t in NO_XRAY_DISPERSION:
                return None
            if t in XRAY_PRINTED:
                sc.fp, sc.fdp = XRAY_PRINTED[t]
            elif t not in ("H", "D", "He"):        # Sasaki's table starts at lithium
                f = sasaki.table(t).at_angstrom(CU_KA1)
                sc.fp, sc.fdp = f.fp(), f.fdp()
    return xs


def typed_labels(path):
    """label -> whether the file gives the atom a type symbol."""
    out = {}
    try:
        doc = gemmi.cif.read(path)
    except Exception:  # noqa: BLE001  (a file gemmi refuses: its atoms count as untyped)
        return out
    for b in doc:
        labels = list(b.find_values("_atom_site_label"))
        types = list(b.find_values("_atom_site_type_symbol"))
        if labels:
            for i, lab in enumerate(labels):
                out[lab] = i < len(types) and types[i] not in ("?", ".")
            break
    return out


def undisplaced_labels(path):
    """The labels of the atoms the file gives no displacement: no U_iso or
    B_iso value (no column, "?" or ".") and no whole row of U_ij or B_ij."""
    try:
        doc = gemmi.cif.read(path)
    except Exception:  # noqa: BLE001  (a file gemmi refuses: no atom counts as undisplaced)
        return frozenset()
    for b in doc:
        labels = [gemmi.cif.as_string(v) for v in b.find_values("_atom_site_label")]
        if not labels:
            continue
        given = set()
        for key in ("_atom_site_U_iso_or_equiv", "_atom_site_B_iso_or_equiv"):
            values = list(b.find_values(key))
            for lab, v in zip(labels, values):
                if v not in ("?", "."):
                    given.add(lab)
        for kind in ("U", "B"):
            names = ["_atom_site_aniso_%s_%s" % (kind, n) for n in ("11", "22", "33", "12", "13", "23")]
            table = b.find(["_atom_site_aniso_label"] + names)
            for row in table:
                if all(row[i] not in ("?", ".") for i in range(1, 7)):
                    given.add(gemmi.cif.as_string(row[0]))
        return frozenset(lab for lab in labels if lab not in given)
    return frozenset()


def cctbx_f2(xs, indices):
    """F^2, Friedel mates averaged, and multiplicity of each index."""
    cs = xs.crystal_symmetry()
    both = flex.miller_index(list(indices) + [(-h, -k, -l) for h, k, l in indices])
    ms = miller.set(cs, both, anomalous_flag=True)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    n = len(indices)
    f2 = [(abs(f[i]) ** 2 + abs(f[i + n]) ** 2) / 2 for i in range(n)]
    mult = list(miller.set(cs, flex.miller_index(indices), anomalous_flag=False).multiplicities().data())
    return f2, mult


def cctbx_present(xs, lam):
    """The unique reflections (non-anomalous asu) of the 2theta range."""
    d_min = lam / (2 * math.sin(math.radians(THMAX / 2)))
    ms = miller.build_set(xs.crystal_symmetry(), anomalous_flag=False, d_min=d_min)
    return ms


# ---------------------------------------------------------------- the roads


def phaseport_road(phaseport, work, cif):
    r = unattended.run([phaseport, cif, "--no-wait"], cwd=work, capture_output=True, text=True, time_limit=120)
    kvc = os.path.join(work, cif[:-4] + ".kvc")
    if r.returncode != 0 or not os.path.exists(kvc):
        return None, "phaseport ended with %d: %s" % (r.returncode, (r.stdout + r.stderr).strip()[-600:])
    return kvc, None


def tabrell_road(tabrell, work, cif, button="Load CIF file"):
    """Tabrell's import of a structure file (the button names its kind)."""
    with open(os.path.join(work, "cif.script"), "w") as f:
        f.write("button %s\nfile %s\npress OK\nmenu Exit\nbox Yes: Save them first?\n" % (button, cif))
    env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_RUNTIME_DIR=os.path.join(work, "runtime"),
               QT_QPA_PLATFORM="offscreen", KORVEL_UI_SCRIPT=os.path.join(work, "cif.script"))
    r = unattended.run([tabrell], cwd=work, capture_output=True, text=True, env=env, time_limit=120)
    # A refusal is a box the script's press does not answer: the script
    # fails naming it, on standard error.
    told = [line for line in (r.stdout + r.stderr).splitlines() if line.startswith("KORVEL_UI_SCRIPT:")]
    kvc = os.path.join(work, cif[:-4] + ".kvc")
    if r.returncode != 0 or told or not os.path.exists(kvc):
        said = "\n".join(told) or r.stdout.strip()[-600:]
        if r.returncode == 0 and not told:
            # A box the script answered: shown again to a step that expects
            # a text it cannot hold, which tells the box's own text.
            with open(os.path.join(work, "said.script"), "w") as f:
                f.write("button %s\nfile %s\nbox OK: (no such text)\n" % (button, cif))
            env["KORVEL_UI_SCRIPT"] = os.path.join(work, "said.script")
            r = unattended.run([tabrell], cwd=work, capture_output=True, text=True, env=env, time_limit=120)
            said = "\n".join(line for line in (r.stdout + r.stderr).splitlines() if line.startswith("KORVEL_UI_SCRIPT:"))
        return None, "tabrell ended with %d: %s" % (r.returncode, said)
    return kvc, None


def calculation(kvc_path, job, out_job):
    """The control file as a pattern calculation listing F^2 of each reflection."""
    lines = open(kvc_path, errors="replace").read().split("\n")
    lam = CU_KA1 if job == 2 else NEUTRON_LAMBDA
    out = []
    k = 0
    while k < len(lines):
        line = lines[k]
        h = line.replace(" ", "")
        if h.startswith("!JobNpr"):
            v = lines[k + 1].split()
            v[0], v[4] = str(job), "0"          # the radiation; no excluded regions
            out += [line, " " + " ".join(v)]
            k += 2
            continue
        if h.startswith("!IprPpl"):
            v = lines[k + 1].split()
            for i in (0, 4, 5, 6, 7, 11):      # no extra listings, no file written back, no plots, no CIF
                v[i] = "0"
            v[13] = "5"
            out += [line, " " + " ".join(v)]
            k += 2
            continue
        if h.startswith("!Lambda1"):
            v = lines[k + 1].split()
            v[0], v[1], v[2] = "%.6f" % lam, "%.6f" % lam, "0.0"
            out += [line, " " + " ".join(v)]
            k += 2
            continue
        if h.startswith("!NCY"):
            v = lines[k + 1].split()
            v[0], v[6], v[7], v[8] = "1", "%.4f" % THMIN, "%.5f" % STEP, "%.4f" % THMAX
            out += [line, " " + " ".join(v)]
            k += 2
            continue
        if h.startswith("!Excludedregions"):
            k += 1
            while k < len(lines) and not lines[k].lstrip().startswith("!"):
                k += 1
            continue
        out.append(line)
        k += 1
    work = os.path.dirname(kvc_path)
    with open(os.path.join(work, out_job + ".kvc"), "w") as f:
        f.write("\n".join(out))
    return lam


def read_hkl(path):
    """Phase 1's (h, k, l) -> (multiplicity, 2theta, F^2) of kv2k's list."""
    out = {}
    phase = None
    for line in open(path, errors="replace"):
        m = re.match(r"\s*Pattern#\s*\d+\s+Phase No\.:\s*(\d+)", line)
        if m:
            phase = int(m.group(1))
            continue
        if phase != 1:
            continue
        f = line.split()
        if len(f) >= 9 and re.fullmatch(r"-?\d+", f[0]) and re.fullmatch(r"-?\d+", f[2]):
            try:
                out[(int(f[0]), int(f[1]), int(f[2]))] = (int(f[3]), float(f[5]), float(f[8]))
            except ValueError:
                out[(int(f[0]), int(f[1]), int(f[2]))] = (int(f[3]), float("nan"), float("nan"))
    return out


def run_kv2k(kv2k, work, job):
    r = unattended.run([kv2k, job], cwd=work, capture_output=True, text=True, time_limit=120,
                       env=dict(os.environ, OMP_NUM_THREADS="1"))
    hkl = os.path.join(work, job + ".hkl")
    if r.returncode != 0 or "Normal end" not in r.stdout or not os.path.exists(hkl):
        return None, "kv2k ended with %d: %s" % (r.returncode, r.stdout.strip()[-600:])
    return read_hkl(hkl), None


# ---------------------------------------------------------------- the comparison


def compare(xs, lam, listed):
    """The differences of kv2k's list from cctbx's: a list of texts."""
    bad = []
    if not listed:
        return ["kv2k lists no reflection"]
    keys = list(listed)
    f2, mult = cctbx_f2(xs, keys)
    scale = max(f2) if f2 else 1.0
    for key, want, m in zip(keys, f2, mult):
        mk, tt, got = listed[key]
        if mk != m:
            bad.append("%s: multiplicity %d, cctbx %d" % (key, mk, m))
        # The tables' rounding: 0.5 % of F^2 (a few tenths of a percent of
        # f at the largest angles, f' of the nearest tabulated line), and
        # a floor for reflections that are nearly absent.
        tol = 5e-3 * want + 2e-4 * scale + 1e-4
        if not (abs(got - want) <= tol):
            bad.append("%s: F^2 %.5f, cctbx %.5f" % (key, got, want))
    # The reflections present: cctbx's unique set of the range against kv2k's.
    ms = cctbx_present(xs, lam)
    cs = xs.crystal_symmetry()
    listed_asu = miller.set(cs, flex.miller_index(keys), anomalous_flag=False).map_to_asu()
    have = set(listed_asu.indices())
    d_limit = lam / (2 * math.sin(math.radians(THMAX / 2)))
    d_low = lam / (2 * math.sin(math.radians(THMIN / 2)))
    for h, d in zip(ms.indices(), ms.d_spacings().data()):
        if h not in have and d_limit * 1.0005 < d < d_low * 0.9995:
            bad.append("%s (d %.4f) missing" % (h, d))
    want_set = set(ms.indices())
    for h, d in zip(listed_asu.indices(), listed_asu.d_spacings().data()):
        if h not in want_set and d > d_limit * 1.0005:
            bad.append("%s (d %.4f) listed, absent in cctbx" % (h, d))
    if len(have) != len(keys):
        bad.append("%d reflections listed twice" % (len(keys) - len(have)))
    return bad


def one_file(args):
    path, kv2k, phaseport, tabrell, top = args
    name = short(path)
    work0 = os.path.join(top, re.sub(r"[^A-Za-z0-9_.-]", "_", name))
    result = dict(name=name, status="same", notes=[])
    try:
        xs = reference(path)
        typed = typed_labels(path)
        undisplaced = undisplaced_labels(path)
        refs = {(road, job): scattering(xs, job, road, typed, undisplaced)
                for job in (2, 3) for road in ("phaseport", "tabrell")}
    except Exception as e:  # noqa: BLE001
        refs = None
        result["reference"] = "cctbx cannot take it: %s" % str(e).splitlines()[0][:200] if str(e) else type(e).__name__
    cif = re.sub(r"[^A-Za-z0-9_.-]", "_", os.path.basename(path))
    for road, fn in (("phaseport", phaseport_road), ("tabrell", tabrell_road)):
        work = os.path.join(work0, road)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        shutil.copy(path, os.path.join(work, cif))
        kvc, why = fn(phaseport if road == "phaseport" else tabrell, work, cif)
        if kvc is None:
            result.setdefault("refused", {})[road] = why
            continue
        for job in (2, 3):
            jobname = "calc%d" % job
            lam = calculation(kvc, job, jobname)
            listed, why = run_kv2k(kv2k, work, jobname)
            what = "%s, %s" % (road, "X-rays" if job == 2 else "neutrons")
            if listed is None:
                result.setdefault("refused", {})[what] = why
                continue
            if refs is None or refs[road, job] is None:
                continue
            try:
                bad = compare(refs[road, job], lam, listed)
            except Exception as e:  # noqa: BLE001
                bad = ["the comparison failed: %s" % e]
            if bad:
                result.setdefault("different", {})[what] = "%d of %d: %s" % (len(bad), len(listed), "; ".join(bad[:4]))
            else:
                result["notes"].append("%s: %d reflections" % (what, len(listed)))
    return result


def main():
    argv = sys.argv[1:]
    if len(argv) < 3:
        print(__doc__)
        return 2
    kv2k, phaseport, tabrell = argv[:3]
    rest = argv[3:]
    every = "--all" in rest
    jobs = 4
    keep = None
    files = []
    i = 0
    while i < len(rest):
        if rest[i] == "-j":
            jobs = int(rest[i + 1])
            i += 1
        elif rest[i] == "--keep":
            keep = rest[i + 1]
            i += 1
        elif rest[i] != "--all":
            files.append(os.path.abspath(rest[i]))
        i += 1
    if not files:
        if not os.path.isdir(AVOGADRO):
            print("libavogadro-data is not installed (%s)" % AVOGADRO, file=sys.stderr)
            return 1 if os.environ.get("CI") == "true" else 77
        files = all_files() if every else [f for f in all_files() if short(f).startswith(("pymatgen/", "fixtures/")) or
                                                short(f) in SUBSET or short(f) in REFUSED or short(f) in SKIPPED]
        missing = SUBSET - set(short(f) for f in files)
        if missing:
            print("files of the subset not found: %s" % sorted(missing), file=sys.stderr)
            return 1
    top = keep or tempfile.mkdtemp(prefix="cif_roads_")
    os.makedirs(top, exist_ok=True)
    with multiprocessing.Pool(jobs) as pool:
        results = pool.map(one_file, [(f, kv2k, phaseport, tabrell, top) for f in files], chunksize=1)
    failures = 0
    counts = {}
    for r in results:
        name = r["name"]
        bad = []
        refused = r.get("refused", {})
        if name in REFUSED:
            text, _ = REFUSED[name]
            for road in ("phaseport", "tabrell"):
                if road not in refused:
                    bad.append("%s takes the file, refused before with \"%s\"" % (road, text))
                elif text not in refused[road]:
                    bad.append("%s refuses it without \"%s\": %s" % (road, text, refused[road]))
            refused = {k: v for k, v in refused.items() if k not in ("phaseport", "tabrell")}
        for what, why in sorted(refused.items()):
            bad.append("refused (%s): %s" % (what, why.replace("\n", " | ")[:500]))
        if "reference" in r and name not in SKIPPED and name not in REFUSED:
            bad.append(r["reference"])
        if name in SKIPPED and "reference" not in r:
            bad.append("cctbx takes the file now: take it off SKIPPED")
        for what, why in sorted(r.get("different", {}).items()):
            bad.append("different (%s): %s" % (what, why[:700]))
        key = "refused" if name in REFUSED else "skipped" if name in SKIPPED else "same"
        if bad:
            key = "FAILED"
            failures += 1
        counts[key] = counts.get(key, 0) + 1
        print("%-8s %s%s" % (key, name, "".join("\n    " + b for b in bad)))
    print(counts)
    if keep is None and not failures:
        shutil.rmtree(top, ignore_errors=True)
    return 1 if failures else 0


# The files of the check (--all runs all of them): every pymatgen file (the
# dialects: several blocks, one-line operator loops, no symmetry, rounded
# fractions, implicit hydrogens, type symbols unlike the labels, broken
# files); of libavogadro-data's, the files refused or without a reference
# (REFUSED, SKIPPED); six of each crystal system, spread over the folders,
# and the groups given without a symbol (C 1, operators, Hall); every
# origin choice and rhombohedral-axes setting but some zeolites; and the
# files that once differed: water labels, ions and odd type symbols,
# split and disordered sites off special positions, U_ij that break the
# site symmetry, a U_iso column with "?", nickel's f' at Cu Kalpha, the
# actinides.
AVOGADRO_SUBSET = """
clays/Al2Si2O9H4-Kaolinite.cif oxides/PdO.cif silicates/Be3Al2(SiO3)6-Beryl.cif clays/AlSi2O6H-Pyrophyllite.cif
clays/Mg2Al2SiO9H4-Amesite.cif antimonides/AlSb.cif arsenides/AlAs.cif carbides/SiC-3C-beta.cif
elements/Ac-Actinium.cif halides/AgBr-Bromargyrite.cif hydrides/KH.cif arsenides/NiAs-Nickeline.cif
carbides/SiC-2H-Moissanite.cif clays/Mn1.854Fe1.656Mg0.537Si0.953O9H4-Guidottiite.cif elements/Am-Americium.cif
halides/CdI2.cif ice/H2O-Ice-Ih.cif carbonates/Li2CO3-Zabuyelite.cif clays/Al2Si2O9H4-Dickite.cif
elements/Pu-Plutonium-alpha.cif halides/AlNa3F6-Cryolite.cif other/C10H10Fe-Ferrocene.cif oxides/AgO.cif
clays/Mg4Si6O22.82H13.64-Sepiolite.cif elements/As-Arsenolamprite.cif halides/CrCl2.cif ice/H2O-Ice-II.cif
other/YBa2Cu3O6.9-YBCO.cif oxides/MoO3-Molybdite.cif elements/Np-Neptunium-beta.cif halides/HgCl-Calomel.cif
hydroxides/LiOH.cif intermetallics/AuCu-Tetraauricupride.cif other/CaC2O6.375H6-Oxalate-Weddellite.cif
oxides/GeO2-Argutite-tetrag.cif clays/Al2Si4O12Ca0.5-Montmorillonite.cif carbonates/CaCO3-Calcite.cif
clays/Fe2.25Cl0.5H2.75-Fougerite.cif elements/As-Arsenic.cif halides/CdCl2.cif hydroxides/Ca(OH)2-Portlandite.cif
ice/H2O-Ice-IV.cif
carbonates/MgCO3-Magnesite.cif elements/Bi-Bismuth.cif elements/C-Diamond.cif elements/Pu-Plutonium-gamma.cif
elements/S8-Sulfur-alpha.cif elements/Sb-Antimony.cif elements/Sn-Tin-beta.cif halides/FeCl3-Molysite.cif
halides/PbFCl-Matlockite.cif ice/H2O-Ice-VII.cif oxides/Al2O3-Corundum.cif oxides/CoFe2O4.cif
oxides/Cu2O-Cuprite.cif oxides/Fe2O3-Hematite.cif oxides/Fe3O4-Magnetite.cif oxides/NiFe2O4.cif oxides/SnO.cif
oxides/TiO2-Anatase.cif oxides/(MgAl2)O4-Spinel.cif titanates/Mg2TiO4-Qandilite-cubic.cif zeolites/FAU.cif
zeolites/GIS.cif zeolites/NAT.cif zeolites/VSV.cif zeolites/MTN.cif
clays/Zn2SiO5H2-Hemimorphite.cif zeolites/ZSM-5.cif clays/Lepidolite.cif hydroxides/Mg(OH)2-Brucite.cif
oxides/La2O3-LanthanumOxide-A.cif carbides/SiC-6H-alpha.cif nitrides/Si3N4-beta.cif oxides/B2O3.cif
oxides/NiO-Bunsenite.cif elements/Ni-Nickel.cif hydroxides/Ni(OH)2-Theophrastite.cif elements/Hf-Hafnium.cif
elements/Th-Thorium.cif oxides/HfO2.cif elements/Np-Neptunium-gamma.cif elements/Pu-Plutonium-epsilon.cif other/H3N-Ammonia.cif
other/FeMnO3-Bixbyite.cif oxides/In2O3.cif halides/CrCl3.cif hydroxides/KOH.cif
""".split()
SUBSET = set("avogadro/" + n for n in AVOGADRO_SUBSET)

if __name__ == "__main__":
    sys.exit(main())
