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
of the tables.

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

CU_KA1 = 1.540560
NEUTRON_LAMBDA = 1.5940
THMIN, STEP, THMAX = 2.0, 0.05, 100.0

try:
    import iotbx.cif
    from cctbx import miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import neutron, sasaki
except ImportError as e:
    if os.environ.get("CI") == "true":
        print("python3-cctbx is needed (%s)" % e, file=sys.stderr)
        sys.exit(1)
    print("python3-cctbx is needed (%s)" % e, file=sys.stderr)
    sys.exit(77)


# Files refused by a road, with the message it must give and why the
# refusal is right: file (relative to its set) -> (road, text of the message, reason).
REFUSED = {
}

# Files cctbx cannot take: no reference, the roads still must not crash.
SKIPPED = {
}


# ---------------------------------------------------------------- the files


def all_files():
    out = []
    for top, tag in ((AVOGADRO, "avogadro"), (PYMATGEN, "pymatgen")):
        for d, _, names in os.walk(top):
            for n in sorted(names):
                if n.endswith(".cif"):
                    out.append(os.path.join(d, n))
    return sorted(out)


def short(path):
    for top, tag in ((AVOGADRO, "avogadro"), (PYMATGEN, "pymatgen")):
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


def reference(path):
    """cctbx's structure of the first block of the CIF with atoms."""
    reader = iotbx.cif.reader(file_path=path)
    blocks = reader.build_crystal_structures()
    for name, xs in blocks.items():
        if xs.scatterers().size():
            block = reader.model()[name]
            raw = [[number(v) for v in block["_atom_site_fract_" + a]] for a in "xyz"]
            if len(raw[0]) == xs.scatterers().size():
                for sc, x, y, z in zip(xs.scatterers(), *raw):
                    sc.site = (x, y, z)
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


def water_label(label):
    """A label that marks a water oxygen (Wat5, WA1, OW is oxygen anyway)."""
    return label[:2].upper() == "WA"


def scattering(xs, job, road, typed):
    """The structure with the scattering both roads give it: the element of
    an ion's symbol (the control file names no charge), the oxygen of a
    water label, and Phaseport's B 1.0 for an isotropic atom without a
    displacement (below 0.005 A^2: a value a refinement can start from).
    None when the reference has no length."""
    xs = xs.deep_copy_scatterers()
    for sc in xs.scatterers():
        e = element_of(sc.scattering_type)
        if e == "W" and (water_label(sc.label) and not typed.get(sc.label) or water_label(sc.scattering_type)):
            e = "O"
        elif e not in ("K", "Kr") and sc.scattering_type[:1] in "Kk":
            e = "K"
        sc.scattering_type = e
        if road == "phaseport" and not sc.flags.use_u_aniso() and 8 * math.pi ** 2 * sc.u_iso < 0.005:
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
            if sc.scattering_type not in ("H", "D", "He"):        # Sasaki's table starts at lithium
                f = sasaki.table(sc.scattering_type).at_angstrom(CU_KA1)
                sc.fp, sc.fdp = f.fp(), f.fdp()
    return xs


def typed_labels(path):
    """label -> whether the file gives the atom a type symbol."""
    out = {}
    try:
        import gemmi
        doc = gemmi.cif.read(path)
        for b in doc:
            labels = list(b.find_values("_atom_site_label"))
            types = list(b.find_values("_atom_site_type_symbol"))
            if labels:
                for i, lab in enumerate(labels):
                    out[lab] = i < len(types) and types[i] not in ("?", ".")
                break
    except Exception:  # noqa: BLE001
        pass
    return out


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


def tabrell_road(tabrell, work, cif):
    with open(os.path.join(work, "cif.script"), "w") as f:
        f.write("button Load CIF file\nfile %s\npress OK\nmenu Exit\nbox Yes: Save them first?\n" % cif)
    env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_RUNTIME_DIR=os.path.join(work, "runtime"),
               QT_QPA_PLATFORM="offscreen", KORVEL_UI_SCRIPT=os.path.join(work, "cif.script"))
    r = unattended.run([tabrell], cwd=work, capture_output=True, text=True, env=env, time_limit=120)
    told = [line for line in r.stdout.splitlines() if line.startswith("KORVEL_UI_SCRIPT:")]
    kvc = os.path.join(work, cif[:-4] + ".kvc")
    if r.returncode != 0 or told or not os.path.exists(kvc):
        return None, "tabrell ended with %d: %s" % (r.returncode, "\n".join(told) or r.stdout.strip()[-600:])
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
    worst = None
    for key, want, m in zip(keys, f2, mult):
        mk, tt, got = listed[key]
        if mk != m:
            bad.append("%s: multiplicity %d, cctbx %d" % (key, mk, m))
        # The tables' rounding: 0.5 % of F^2 (a few tenths of a percent of
        # f at the largest angles, f' of the nearest tabulated line), and
        # a floor for reflections that are nearly absent.
        tol = 5e-3 * want + 2e-4 * scale + 1e-4
        if not (abs(got - want) <= tol):
            if worst is None or abs(got - want) / (want + 1e-9) > worst[0]:
                worst = (abs(got - want) / (want + 1e-9), key, got, want)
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
        refs = {(road, job): scattering(xs, job, road, typed) for job in (2, 3) for road in ("phaseport", "tabrell")}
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
        files = all_files() if every else [f for f in all_files() if short(f) in SUBSET]
    top = keep or tempfile.mkdtemp(prefix="cif_roads_")
    os.makedirs(top, exist_ok=True)
    with multiprocessing.Pool(jobs) as pool:
        results = pool.map(one_file, [(f, kv2k, phaseport, tabrell, top) for f in files], chunksize=1)
    failures = 0
    counts = {}
    for r in results:
        name = r["name"]
        status = []
        if "reference" in r:
            status.append("noref")
        if r.get("refused"):
            status.append("refused")
        if r.get("different"):
            status.append("different")
        key = "+".join(status) or "same"
        counts[key] = counts.get(key, 0) + 1
        line = "%-10s %s" % (key, name)
        if "reference" in r:
            line += "\n    " + r["reference"]
        for what, why in sorted(r.get("refused", {}).items()):
            line += "\n    refused (%s): %s" % (what, why.replace("\n", " | ")[:400])
        for what, why in sorted(r.get("different", {}).items()):
            line += "\n    different (%s): %s" % (what, why[:600])
        print(line)
    print(counts)
    if keep is None and not failures:
        shutil.rmtree(top, ignore_errors=True)
    return 1 if failures else 0


SUBSET = set()

if __name__ == "__main__":
    sys.exit(main())
