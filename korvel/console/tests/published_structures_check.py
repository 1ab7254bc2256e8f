#!/usr/bin/python3
"""Staged Rietveld refinements of published structures, as a user runs them:
each control file started from a COD entry kept in lib/formats/tests/data
by Phaseport or by Tabrell's CIF -> KVC, its pattern options set by hand, the pattern
simulated without any of our code, and kv2k run stage after stage on the
control file it wrote back.

The pattern: |F|^2 from cctbx (iotbx.cif reads the same CIF; the X-ray
factors of International Tables, cctbx's it1992, with f' and f'' of
Sasaki's table at the wavelength, the Friedel mates of a polar structure
averaged; or the bound coherent lengths of Neutron News 1992), the published
positions and displacements; the Lorentz-polarisation factor
(1 + Cthm cos^2 2theta) / (2 sin^2 theta cos theta), the Thompson-Cox-
Hastings pseudo-Voigt of known U, V, W, Y and a straight background from
numpy (tools/make_example_pattern.py); no noise, so that the simulated
values are the minimum and the deviations are those of the counts (one
structure with Poisson noise, where they are the scatter of the values).

The stages: scale and background, then zero and cell, then the widths,
then the positions, then the displacements (the betas of an anisotropic
file), a few cycles each, started from a cell, zero, widths, positions and
displacements moved off. After the last stage every refined value must be
within 3 of its deviations of the simulated one (or a bound said below),
Chi2 small, the control file written back must run again to the same
values, and the CIF kv2k writes must read back in gemmi to them (and in
cctbx to the published group and setting); the
published file it replaces (the job has its name) must be kept as .old.

The other published files of the folder (OTHERS) are each run once as a
neutron pattern at their published values: the scale alone reaches the
simulated one.

    published_structures_check.py <kv2k> <phaseport> <tabrell> [work folder]
"""
import math
import os
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
DATA = os.path.join(ROOT, "lib", "formats", "tests", "data")
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, HERE)

try:
    import gemmi
    import iotbx.cif
    import numpy as np
    from cctbx import miller
    from cctbx.eltbx import sasaki
except ImportError as e:
    print("python3-cctbx, python3-gemmi and numpy are needed (%s)" % e, file=sys.stderr)
    sys.exit(77)

import cctbx_neutron  # noqa: E402
import make_example_pattern as sim  # noqa: E402  (the profile and its widths)
from make_example_kv2k import refined_parameters  # noqa: E402  (name -> value, sigma of a listing)
import unattended  # noqa: E402

CU_KA1 = 1.540560
NEUTRON_LAMBDA = 1.5940

# Each structure: the COD file, the radiation and range, and which
# coordinates the user refines (atom label -> axes). The control file comes
# from Phaseport, or from Tabrell's "Load CIF file" (`road`). Wurtzite's z of Zn
# fixes the origin on the polar axis (refined too, the run must fail and
# name the two z that cannot be refined together); rutile's O (x, x, 0) gets codes on x
# and y both and kv2k must tie them by the site symmetry. `biso` stands for
# a file that gives no displacements; `ties` refines one B shared by the
# heavy atoms (the published U is one for them all), the hydrogen kept.
# BaTiO3 (P 4 m m, Ba's z the origin, Ba anisotropic among isotropic atoms)
# gets Poisson noise of a fixed seed: its values must come within 3 sigma,
# and Chi2 near 1.
CASES = [
    dict(name="rutile", cif="cod_9004141_rutile.cif", job=0, range=(15.0, 0.03, 125.0),
         free={"O": "xy"}),
    dict(name="anatase", cif="cod_9009086_anatase.cif", job=1, range=(15.0, 0.04, 140.0),
         free={"O": "z"}, biso=0.6),
    dict(name="wurtzite", cif="cod_9008878_wurtzite.cif", job=0, range=(20.0, 0.03, 120.0),
         free={"S": "z"}, biso=0.8, road="tabrell", polar="Zn"),
    dict(name="catio3", cif="catio3_aniso_only.cif", job=1, range=(15.0, 0.04, 150.0),
         free={"Ca1": "xy", "O1": "xy", "O2": "xyz"}),
    dict(name="paracetamol", cif="cod_7103910_paracetamol.cif", job=0, range=(6.0, 0.02, 66.0),
         free="heavy", ties=True),
    dict(name="batio3", cif="cod_1513252_batio3.cif", job=0, range=(18.0, 0.03, 130.0),
         free={"Ti1": "z", "O1": "z", "O2": "z"}, noise=True),
]

PROFILE = dict(U=0.040, V=-0.030, W=0.020, X=0.0, Y=0.020)
CTHM_XRAY = 0.7998          # a graphite monochromator at Cu Kalpha
ZERO = -0.025
SEED = 20270101
BACKGROUND = (250.0, 190.0)  # at the first and the last point: a line
PEAK_COUNTS = 40000.0


# ---------------------------------------------------------------- the truth


def structure(case):
    path = os.path.join(DATA, case["cif"])
    blocks = iotbx.cif.reader(file_path=path).build_crystal_structures()
    xs = list(blocks.values())[0]
    if "biso" in case:
        for sc in xs.scatterers():
            sc.u_iso = case["biso"] / (8 * math.pi ** 2)
    if case.get("species"):
        # The species Phaseport writes in the control file: the element of
        # an ion's symbol (Si of Si4+), the oxygen of a water labelled Wat
        # that cctbx takes for tungsten.
        from cif_roads_sweep_check import element_of, water_label
        for sc in xs.scatterers():
            e = element_of(sc.scattering_type)
            sc.scattering_type = "O" if e == "W" and water_label(sc.label) else e
    return xs


def intensities(xs, lam, job, two_theta_max, d_min=None):
    """d, multiplicity and F^2 (Friedel mates averaged) of the unique
    reflections to 2theta_max at lam, or to d_min when given."""
    if job == 1:
        cctbx_neutron.kv2k_neutron_lengths(xs)
    else:
        xs.scattering_type_registry(table="it1992")
        for sc in xs.scatterers():
            if sc.scattering_type != "H":      # Sasaki's table starts at lithium
                f = sasaki.table(sc.scattering_type).at_angstrom(lam)
                sc.fp, sc.fdp = f.fp(), f.fdp()
    if d_min is None:
        d_min = lam / (2 * math.sin(math.radians(min(two_theta_max + 2.0, 179.0) / 2)))
    ms = miller.build_set(xs.crystal_symmetry(), anomalous_flag=True, d_min=d_min)
    i = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().intensities().average_bijvoet_mates()
    return (np.array(list(i.d_spacings().data())), np.array(list(i.multiplicities().data()), dtype=float),
            np.array(list(i.data())))


def simulate(case, xs):
    lam = CU_KA1 if case["job"] == 0 else NEUTRON_LAMBDA
    first, step, last = case["range"]
    x = first + step * np.arange(int(round((last - first) / step)) + 1)
    d, mult, f2 = intensities(xs, lam, case["job"], last)
    p = dict(PROFILE, cthm=CTHM_XRAY if case["job"] == 0 else 0.0, zero=case.get("zero", ZERO), scale=1.0)
    unit = sim.profile(x, [(lam, 1.0)], d, mult, f2, p)
    p["scale"] = float("%.5g" % (PEAK_COUNTS / unit.max()))
    t = (x - first) / (last - first)
    y = p["scale"] * unit + BACKGROUND[0] + (BACKGROUND[1] - BACKGROUND[0]) * t
    if case.get("noise"):
        y = np.random.default_rng(SEED).poisson(y).astype(float)
    return lam, p, x, y


def data_file(path, case, x, y, radiation=None, columns="2theta (degrees)"):
    with open(path, "w") as f:
        # XYDATA and five heading lines, then the points.
        f.write("XYDATA\nSample: %s, simulated by cctbx and numpy, %s\n" %
                (case["cif"], "Poisson noise, seed %d" % SEED if case.get("noise") else "no noise"))
        f.write("Radiation: %s\nColumns: %s, counts, sigma\n!\n!\n" %
                (radiation or ("Cu Kalpha1 X-rays" if case["job"] == 0 else "neutrons"), columns))
        for a, b in zip(x, y):
            f.write("%10.3f %14.3f %10.4f\n" % (a, b, math.sqrt(max(b, 1.0))))


# ---------------------------------------------------------------- the control file as a user edits it

from kvc_edit import Kvc, numbers, fmt  # noqa: E402,F401  (the roads that import this one take them from here too)


def first_edit(kvc, case, lam, p, truth_cell, moved=True):
    """What the user sets by hand in the new control file before the first run;
    the cell, widths, positions and displacements moved off the simulated ones,
    or (`moved` False) only the scale, the published values kept."""
    first, step, last = case["range"]
    kvc.set_fields(kvc.after("!Job "), {0: str(case["job"]), 4: "0"})     # the radiation; no excluded regions
    if any(line.startswith("! Excluded regions") for line in kvc.lines):
        k = kvc.after("! Excluded regions")
        del kvc.lines[k - 1:k + 2]
    kvc.set_fields(kvc.after("!Ipr "), {4: "1", 10: "10", 11: "-1"})    # written back; x, y, sigma; the CIF
    kvc.set_fields(kvc.after("! Lambda1"), {0: "%.6f" % lam, 1: "%.6f" % lam, 2: "0.0", 4: "%.1f" % sim.WDT,
                                             5: "%.4f" % p["cthm"]})
    kvc.set_fields(kvc.after("!NCY "), {0: "4", 6: "%.4f" % first, 7: "%.6f" % step, 8: "%.4f" % last})
    k = kvc.after("!  Scale")
    kvc.set_fields(k, {0: "%.5g" % (p["scale"] * 0.6)})
    k = kvc.after("!       U ")
    widths = (0.05, -0.04, 0.025, 0.0, 0.01) if moved else tuple(PROFILE[n] for n in "UVWXY")
    kvc.set_fields(k, {i: "%.6f" % w for i, w in enumerate(widths)})
    k = kvc.after("!     a ")
    kvc.set_fields(k, {i: "%.6f" % (truth_cell[i] * (1.0008 if moved else 1.0)) for i in range(3)})
    if not moved:
        kvc.set_fields(kvc.after("!  Zero"), {0: "%.5f" % ZERO})
        for k, label, f, kb in kvc.atoms():
            if "biso" in case:
                f[5] = "%.5f" % case["biso"]
                kvc.lines[k] = fmt(f)
        return
    move_atoms(kvc, case)


def move_atoms(kvc, case):
    """Positions 0.004 and displacements 0.4 A^2 off; an atom moved along
    the same axes as its site lets it (x, x, 0 to x + d, x + d, 0), or
    along those of `move` (label -> axes) where the user codes more."""
    for n, (k, label, f, kb) in enumerate(kvc.atoms()):
        axes = case.get("move", {}).get(label, free_axes(case, label, f))
        for i, a in enumerate("xyz"):
            if a in axes:
                f[2 + i] = "%.5f" % (float(f[2 + i]) + (0.004 if n % 2 else -0.004))
        if kb is None and heavy(f):
            f[5] = "%.5f" % (float(f[5]) + 0.4)
        kvc.lines[k] = fmt(f)
        if kb is not None and heavy(f):     # a hydrogen's betas stay, as they are not refined
            b = numbers(kvc.lines[kb])
            kvc.lines[kb] = fmt(["%.8f" % (float(t) * (1.3 if float(t) != 0 else 1.0)) for t in b])


def heavy(f):
    """An atom line of another element than hydrogen."""
    return f[1].upper() != "H"


def free_axes(case, label, f):
    if case["free"] == "heavy":
        return "xyz" if heavy(f) else ""
    return case["free"].get(label, "")


def stage(kvc, case, n):
    """The codes a user adds at stage n."""
    if n == 1:
        kvc.refine("!  Scale", [0])
        kvc.refine("! Background coefficients", [0, 1])
    elif n == 2:
        k = kvc.after("!  Zero")                       # the codes stand beside the values here
        kvc.set_fields(k, {1: "1.00"})
        kvc.refine("!     a ", [0, 1, 2, 3, 4, 5])
    elif n == 3:
        kvc.refine(*case.get("widths", ("!       U ", [0, 1, 2, 4])))
    elif n == 4:
        for k, label, f, kb in kvc.atoms():
            c = numbers(kvc.lines[k + 1])
            for i, a in enumerate("xyz"):
                if a in free_axes(case, label, f) and float(c[i]) == 0.0:
                    c[i] = "1.00"
            kvc.lines[k + 1] = fmt(c)
    elif n == 5:
        tied = "%.2f" % (10.0 * (kvc.parameter_count() + 1) + 1.0)
        for k, label, f, kb in kvc.atoms():
            if not heavy(f):
                continue
            if kb is not None:
                kvc.lines[kb + 1] = fmt(["1.00"] * 6)   # kv2k ties or fixes them by the site
            else:
                c = numbers(kvc.lines[k + 1])
                c[3] = tied if case.get("ties") else "1.00"
                kvc.lines[k + 1] = fmt(c)
    kvc.save()


# ---------------------------------------------------------------- runs and checks


def run_kv2k(kv2k, work, job, failures, what):
    """The parameters of the listing and the screen of one run that must end well."""
    r = unattended.run([kv2k, job], cwd=work, capture_output=True, text=True, time_limit=120,
                       env=dict(os.environ, OMP_NUM_THREADS="2"))
    with open(os.path.join(work, "screen.log"), "a") as f:
        f.write(r.stdout + r.stderr)
    bad = [t for t in ("ended worse than it started", "DIVERGENCE", "diverged", "Singular", "failed")
           if t in r.stdout]
    if r.returncode != 0 or "Normal end" not in r.stdout or bad:
        failures.append("%s: kv2k ended with %d %s:\n%s" % (what, r.returncode, bad, r.stdout[-1500:]))
        return None
    return refined_parameters(open(os.path.join(work, job + ".out"), errors="replace").read()), r.stdout


def chi2(screen):
    return float(re.findall(r"Chi2:\s*([-+0-9.Ee]+)", screen)[-1])


def truth(case, xs, p):
    """name kv2k gives a refined parameter -> (simulated value, tolerance beside 3 sigma)."""
    a, b, c, al, be, ga = xs.unit_cell().parameters()
    out = {"Zero_pat1": (p["zero"], 0.002), "Scale_ph1_pat1": (p["scale"], 1e-3 * p["scale"])}
    for name, v in zip("ABCDEF", (a, b, c, al, be, ga)):    # D, E, F: the angles
        out["Cell_%s_ph1_pat1" % name] = (v, 1e-4 * v if name in "ABC" else 0.01)
    for key, name in (("U", "U-Cagl"), ("V", "V-Cagl"), ("W", "W-Cagl"), ("Y", "Y-cos")):
        out["%s_ph1_pat1" % name] = (p[key], 0.002)
    for sc in xs.scatterers():
        for axis, v in zip("XYZ", sc.site):
            out["%s_%s_ph1" % (axis, sc.label)] = (v, 1e-3)
        if sc.flags.use_u_aniso():
            for name, u in zip(("11", "22", "33", "12", "13", "23"), sc.u_star):
                out["bet%s_%s_ph1" % (name, sc.label)] = (2 * math.pi ** 2 * u, 2e-4)
        else:
            out["Biso_%s_ph1" % sc.label] = (8 * math.pi ** 2 * sc.u_iso, 0.1)
    return out


def compare(name, got, want, failures, what):
    """Every refined structural and profile value within 3 sigma and its
    tolerance (None: 3 sigma alone, for a pattern with noise)."""
    checked = 0
    for key, (value, sigma) in got.items():
        if key.startswith("Bck_"):
            continue
        if key not in want:
            failures.append("%s: %s is refined but has no simulated value" % (what, key))
            continue
        v, tol = want[key]
        if abs(value - v) > 3 * sigma + 1e-7 * abs(v) or (tol is not None and abs(value - v) > tol):
            failures.append("%s: %s = %.7g (+/- %.2g), simulated %.7g" % (what, key, value, sigma, v))
        checked += 1
    return checked


def cif_back(path, got, published, failures, what):
    """The CIF kv2k wrote, read by gemmi: its cell, positions and displacements
    those of the listing; read by cctbx: the group of the published file, in
    its setting (anatase's origin choice 1, CaTiO3's P b n m)."""
    try:
        written = list(iotbx.cif.reader(file_path=path).build_crystal_structures().values())[0]
        if written.space_group() != published.space_group():
            failures.append("%s: the CIF's group %s, the published %s" %
                            (what, written.space_group_info(), published.space_group_info()))
    except Exception as e:  # noqa: BLE001
        failures.append("%s: cctbx cannot read the structure of %s: %s" % (what, path, e))
    try:
        blocks = [b for b in gemmi.cif.read(path) if b.find_values("_atom_site_fract_x")]
        st = gemmi.make_small_structure_from_block(blocks[0])
    except Exception as e:  # noqa: BLE001
        failures.append("%s: gemmi cannot read the structure of %s: %s" % (what, path, e))
        return
    cell = st.cell
    for name, v in (("A", cell.a), ("B", cell.b), ("C", cell.c)):
        key = "Cell_%s_ph1_pat1" % name
        if key in got and abs(got[key][0] - v) > max(2 * got[key][1], 1e-4):
            failures.append("%s: the CIF's cell %s %.6f, refined %.6f" % (what, name, v, got[key][0]))
    sites = {s.label: s for s in st.sites}
    for key, (value, sigma) in got.items():
        m = re.fullmatch(r"([XYZ])_(\S+)_ph1", key)
        if m:
            site = sites.get(m.group(2))
            if site is None:
                failures.append("%s: the CIF has no site %s" % (what, m.group(2)))
                continue
            v = getattr(site.fract, m.group(1).lower())
            if abs(v - value) > max(2 * sigma, 1e-4):
                failures.append("%s: the CIF's %s %.6f, refined %.6f" % (what, key, v, value))
        m = re.fullmatch(r"bet(\d)(\d)_(\S+)_ph1", key)
        if m and m.group(3) in sites:
            # U_ij = beta_ij / (2 pi^2 a*_i a*_j)
            i, j = int(m.group(1)) - 1, int(m.group(2)) - 1
            star = (cell.reciprocal().a, cell.reciprocal().b, cell.reciprocal().c)
            aniso = sites[m.group(3)].aniso
            u = {(0, 0): aniso.u11, (1, 1): aniso.u22, (2, 2): aniso.u33,
                 (0, 1): aniso.u12, (0, 2): aniso.u13, (1, 2): aniso.u23}[(i, j)]
            want = value / (2 * math.pi ** 2 * star[i] * star[j])
            if abs(u - want) > max(2 * sigma / (2 * math.pi ** 2 * star[i] * star[j]), 2e-4):
                failures.append("%s: the CIF's U%d%d of %s %.5f, refined %.5f" % (what, i + 1, j + 1, m.group(3), u, want))
        m = re.fullmatch(r"Biso_(\S+)_ph1", key)
        if m and m.group(1) in sites:
            b = 8 * math.pi ** 2 * sites[m.group(1)].u_iso
            if abs(b - value) > max(2 * sigma, 2e-3):
                failures.append("%s: the CIF's B of %s %.4f, refined %.4f" % (what, m.group(1), b, value))


def run_on(kv2k, work, job, failures, what):
    """The written file run on, 12 cycles at a time, until it converges: the
    parameters and screen of the last run, or None (said) when a run fails."""
    kvc = Kvc(os.path.join(work, job + ".kvc"))
    kvc.set_fields(kvc.after("!NCY "), {0: "12"})
    kvc.save()
    for _ in range(3):
        got = run_kv2k(kv2k, work, job, failures, "%s, run on" % what)
        if got is None or "Convergence reached" in got[1]:
            return got
    failures.append("%s: no convergence in three runs of 12 cycles" % what)
    return got


def run_again(kv2k, work, job, values, failures, what):
    """The converged file run once more: every value within 0.1 sigma."""
    again = run_kv2k(kv2k, work, job, failures, "%s, the written file again" % what)
    if again is not None:
        for key, (value, sigma) in values.items():
            if key in again[0] and abs(again[0][key][0] - value) > 0.1 * sigma + 1e-6 * abs(value):
                failures.append("%s: %s from %.7g to %.7g on running the written file again" %
                                (what, key, value, again[0][key][0]))


def report(failures, top, keep):
    """The failures said; the work folder removed after a good run unless kept."""
    for f in failures:
        print("FAILED " + f)
    if not keep and not failures:
        shutil.rmtree(top, ignore_errors=True)
    return 1 if failures else 0


def constant_wavelength(case, xs, work, job):
    """The simulated pattern beside the job and the user's first edit of its
    control file: the points, the counts and the simulated values."""
    lam, p, x, y = simulate(case, xs)
    data_file(os.path.join(work, job + ".dat"), case, x, y)
    kvc = Kvc(os.path.join(work, job + ".kvc"))
    first_edit(kvc, case, lam, p, xs.unit_cell().parameters())
    kvc.save()
    return x, y, truth(case, xs, p)


def fresh_work(work, cif):
    """An empty work folder holding the published file (one of DATA, or
    a path of its own): the job's name."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copy(os.path.join(DATA, cif), work)
    return os.path.basename(cif)[:-4]


def phaseport_control(phaseport, work, cif, failures, what, patterns=None):
    """Phaseport's control file of the CIF in work: one X-ray pattern, or
    from a pattern buffer file one pattern per (Job, data file) of
    `patterns`. False (the failure said) when Phaseport fails."""
    argv = [phaseport, cif, "--no-wait"]
    if patterns:
        with open(os.path.join(work, "patterns.buf"), "w") as f:
            f.write("%s\nNPATT %d\n" % (cif, len(patterns)))
            for job, dat in patterns:
                f.write("IRF_FILE: 0 %d\nDAT_FILE: %s 10 0\n" % (job, dat))
        argv = [phaseport, "-file", "patterns.buf", "--no-wait"]
    r = unattended.run(argv, cwd=work, capture_output=True, text=True)
    if r.returncode != 0:
        failures.append("%s: phaseport ended with %d:\n%s" % (what, r.returncode, r.stdout))
        return False
    return True


def refine_case(case, kv2k, phaseport, tabrell, work, failures):
    job = fresh_work(work, case["cif"])
    if case.get("road") == "tabrell":
        # The user loads the CIF, accepts the job and leaves, saving it.
        with open(os.path.join(work, "cif.script"), "w") as f:
            f.write("button Load CIF file\nfile %s\npress OK\nmenu Exit\nbox Yes: Save them first?\n" % (job + ".cif"))
        env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_RUNTIME_DIR=os.path.join(work, "runtime"),
                   QT_QPA_PLATFORM="offscreen", KORVEL_UI_SCRIPT=os.path.join(work, "cif.script"))
        r = unattended.run([tabrell], cwd=work, capture_output=True, text=True, env=env, time_limit=120)
        told = [line for line in (r.stdout + r.stderr).splitlines() if line.startswith("KORVEL_UI_SCRIPT:")]
        made = os.path.exists(os.path.join(work, job + ".kvc"))
        if r.returncode != 0 or told or not made:
            failures.append("%s: Tabrell ended with %d and wrote %s:\n%s" % (case["name"], r.returncode,
                            job + ".kvc" if made else "no control file", "\n".join(told) or r.stdout[-1500:]))
            return
    elif not phaseport_control(phaseport, work, job + ".cif", failures, case["name"], case.get("patterns")):
        return
    xs = structure(case)
    x, y, want = case.get("build", constant_wavelength)(case, xs, work, job)
    for n in range(1, 6):
        kvc = Kvc(os.path.join(work, job + ".kvc"))
        stage(kvc, case, n)
        got = run_kv2k(kv2k, work, job, failures, "%s, stage %d" % (case["name"], n))
        if got is None:
            return
    got = run_on(kv2k, work, job, failures, case["name"])
    if got is None:
        return
    values, screen = got
    listing = open(os.path.join(work, job + ".out"), errors="replace").read()
    m = re.search(r"No\. of points: *(\d+)", listing)
    if not m or int(m.group(1)) != len(x):
        failures.append("%s: %s points read of the %d of the data file" % (case["name"], m and m.group(1), len(x)))
    # The expected Rwp over all points, 100 sqrt((N - P) / sum w y^2), from
    # the data file's own counts and deviations.
    npar = Kvc(os.path.join(work, job + ".kvc")).parameter_count()
    rexp = 100 * math.sqrt((len(x) - npar) / float(np.sum(y / np.maximum(y, 1.0) * y)))
    m = re.findall(r"ALL NON-EXCLUDED POINTS.*\n\n.*\n => Expected : +([0-9.]+)", listing)
    if not m or abs(float(m[-1]) - rexp) > 0.006 + 1e-3 * rexp:
        failures.append("%s: expected Rwp %s, from the data %.3f" % (case["name"], m and m[-1], rexp))
    if case.get("noise"):
        want = {k: (v, None) for k, (v, tol) in want.items()}
    checked = compare(case["name"], values, want, failures, case["name"])
    # Without noise the simulated values are the minimum; with Poisson
    # noise Chi2 is 1 within a few of its deviations sqrt(2 / points).
    if (case.get("noise") and abs(chi2(screen) - 1.0) > 5 * math.sqrt(2.0 / len(x))) or \
            (not case.get("noise") and chi2(screen) > 0.01):
        failures.append("%s: Chi2 %g" % (case["name"], chi2(screen)))
    run_again(kv2k, work, job, values, failures, case["name"])
    cif_back(os.path.join(work, job + ".cif"), values, xs, failures, case["name"])
    # The report took the name of the published file the job was started
    # from: that file is kept, through every run of the road.
    kept = os.path.join(work, job + ".cif.old")
    if not os.path.exists(kept) or open(kept, "rb").read() != open(os.path.join(DATA, case["cif"]), "rb").read():
        failures.append("%s: the published %s is not kept as %s.old" % (case["name"], job + ".cif", job + ".cif"))
    if case.get("polar"):
        polar_origin(case, kv2k, work, job, failures)
    print("%-12s %3d refined values checked, Chi2 %s" % (case["name"], checked, chi2(screen)))


def polar_origin(case, kv2k, work, job, failures):
    """Both z on the polar axis refined: no origin, a failed run that says so."""
    there = work + "_polar"
    shutil.rmtree(there, ignore_errors=True)
    shutil.copytree(work, there)
    kvc = Kvc(os.path.join(there, job + ".kvc"))
    for k, label, f, kb in kvc.atoms():
        if label == case["polar"]:
            kvc.set_fields(k + 1, {2: "1.00"})
    kvc.save()
    r = unattended.run([kv2k, job], cwd=there, capture_output=True, text=True, time_limit=120)
    said = re.search(r"(?:Z_\S+, )*Z_\S+ and Z_\S+ cannot be refined together", r.stdout)
    if r.returncode != 1 or not said or "Z_%s_ph1" % case["polar"] not in said.group(0):
        failures.append("%s: both z of the polar axis refined ended with %d:\n%s" %
                        (case["name"], r.returncode, r.stdout[-1500:]))


# The other published files, each as a neutron pattern computed at its
# published values (a file without displacements given B 0.5): the scale
# and background refined alone reach the simulated scale and Chi2 0, so kv2k
# reads the file's group, setting, sites and occupancies as cctbx does.
OTHERS = ["cod_1502677_lidocaine_menthol.cif", "cod_2100202_caffeine.cif", "cod_2102763_si_setting2.cif",
          "cod_4300180_nacl.cif", "cod_5000222_fluorite.cif", "cod_9000001_galena.cif",
          "cod_9000107_sphalerite.cif", "cod_9006864_srtio3.cif", "cod_9008459_ag.cif", "cod_9008476_ni.cif",
          "cod_9008522_zn.cif", "cod_9008565_si.cif", "cod_9008569_graphite.cif", "cod_9008863_cdse.cif",
          "cod_9009008_ceo2.cif"]


def at_published_values(cif, kv2k, phaseport, work, failures):
    case = dict(name=cif, cif=cif, job=1, range=(10.0, 0.04, 130.0), free={})
    job = fresh_work(work, cif)
    if not phaseport_control(phaseport, work, cif, failures, cif):
        return
    xs = structure(case)
    if all(sc.u_iso == 0 and not sc.flags.use_u_aniso() for sc in xs.scatterers()):
        case["biso"] = 0.5
        xs = structure(case)
    lam, p, x, y = simulate(case, xs)
    data_file(os.path.join(work, job + ".dat"), case, x, y)
    kvc = Kvc(os.path.join(work, job + ".kvc"))
    first_edit(kvc, case, lam, p, xs.unit_cell().parameters(), moved=False)
    kvc.set_fields(kvc.after("!NCY "), {0: "8"})
    stage(kvc, case, 1)
    got = run_kv2k(kv2k, work, job, failures, cif)
    if got is None:
        return
    scale = got[0]["Scale_ph1_pat1"][0]
    if abs(scale - p["scale"]) > 1e-3 * p["scale"] or chi2(got[1]) > 0.01:
        failures.append("%s: scale %.6g (simulated %.6g), Chi2 %g at the published values" %
                        (cif, scale, p["scale"], chi2(got[1])))


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    kv2k, phaseport, tabrell = sys.argv[1:4]
    top = sys.argv[4] if len(sys.argv) > 4 else tempfile.mkdtemp(prefix="published_")
    failures = []
    for case in CASES:
        refine_case(case, kv2k, phaseport, tabrell, os.path.join(top, case["name"]), failures)
    for cif in OTHERS:
        at_published_values(cif, kv2k, phaseport, os.path.join(top, cif[:-4]), failures)
    print("%d other published files at their published values" % len(OTHERS))
    return report(failures, top, len(sys.argv) > 4)


if __name__ == "__main__":
    sys.exit(main())
