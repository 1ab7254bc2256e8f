#!/usr/bin/env python3
"""The worked examples on every scale: each intensity, sigma and structure
factor of their data multiplied by 1E-6, 1E-3, 1E3 and 1E6 (kv2k's patterns
also by 1E9, to counts beyond 1E12), with the starting scale factors and
background levels of the control files, so that the job is the same job in
another unit.

Every run must end as the run of the data as they are (factor 1): the same
structure (coordinates, displacement parameters, cells, profile widths,
agreement factors within the rounding of their printed digits; scale
factors, background terms and densities multiplied by the factor), and
every file it writes must read back in the program it is for:

  kv2k      the four worked refinements (powder X-rays and neutrons, time of
            flight, single crystal), and at 1E-6 and 1E9 the powder jobs
            with the other weightings (Iwg 1 and 2) and by profile matching
            (Jbt 2) at constant wavelength and in time of flight; the
            control file it writes back is run again and keeps the refined
            values, the profile file is read by Spectrel (spectrel_xy_dump)
            and shows the observed points times the factor;
  quillane  the spinel merge (free-format reflections, HKL_TYPE 1), also at
            1E-6 and 1E9 with its weak reflections made weak and negative:
            the same groups and R-internal, the merged intensities times
            the factor, and its .int file refined by kv2k to the same
            spinel structure;
  sievra    the spinel groups: the same list and absences, the largest
            intensity times the factor;
  fourier   the rutile map: the same peaks, their densities times the factor.

    scale_examples.py WORK KV2K QUILLANE FOURIER EXAMPLE_KIT_SESSION SPECTREL_XY_DUMP

WORK is emptied and holds one folder per job and factor. Exit status 0 when
every run agrees, 1 otherwise.
"""
import math
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import unattended  # noqa: E402

ROOT = os.path.dirname(HERE)
EXAMPLES = os.path.join(ROOT, "examples")
FACTORS = (1e-6, 1e-3, 1e3, 1e6)
# kv2k's patterns also to counts beyond 1E12 (a background level of 1E11):
# no reader nor control-file line refuses a count of any unit.
KV2K_FACTORS = FACTORS + (1e9,)
TIME_LIMIT = 120

failures = []


def fail(what):
    failures.append(what)


def number_text(v):
    return "%.9g" % v


def fields(line):
    """The numbers of a line, or None when a word is none."""
    try:
        return [float(w) for w in line.split()]
    except ValueError:
        return None


def scale_columns(text, columns, factor, count):
    """The lines of `count` numbers with the given columns multiplied."""
    out = []
    for line in text.splitlines():
        v = fields(line)
        if v is not None and len(v) == count and not line.lstrip().startswith(("!", "#")):
            words = line.split()
            for c in columns:
                words[c] = number_text(v[c] * factor)
            line = " ".join(words)
        out.append(line)
    return "\n".join(out) + "\n"


def scale_kvc(text, factor):
    """The control file with its starting scale factors and background terms
    multiplied: the lines after the "! Scale" and "! Background" headings."""
    lines = text.splitlines()
    for i, line in enumerate(lines[:-1]):
        head = line.strip()
        if head.startswith("!  Scale1"):
            which = range(6)
        elif head.startswith("!  Scale"):
            which = range(1)
        elif head.startswith("!   Background coefficients"):
            which = range(len(lines[i + 1].split()))
        else:
            continue
        words = lines[i + 1].split()
        for k in which:
            words[k] = number_text(float(words[k]) * factor)
        lines[i + 1] = " ".join(words)
    return "\n".join(lines) + "\n"


def run(argv, cwd, answers=None):
    """The screen of a run, None (and a fault) when it fails."""
    env = dict(os.environ, OMP_NUM_THREADS=os.environ.get("OMP_NUM_THREADS", "2"))
    r = unattended.run(argv, cwd=cwd, input=answers, capture_output=True, text=True, env=env, time_limit=TIME_LIMIT)
    screen = r.stdout + r.stderr
    with open(os.path.join(cwd, "screen.log"), "a") as f:
        f.write(screen)
    if r.returncode != 0:
        fail("%s in %s ended with %d:\n%s" % (os.path.basename(argv[0]), cwd, r.returncode, screen[-1500:]))
        return None
    return screen


def fresh(work, name, factor, source):
    place = os.path.join(work, "%s_%g" % (name, factor))
    shutil.copytree(source, place)
    return place


def rewrite(path, change):
    """The file `path` replaced by change(its text)."""
    with open(path) as f:
        text = f.read()
    with open(path, "w") as f:
        f.write(change(text))


def read(path):
    if not os.path.exists(path):
        fail(path + " was not written")
        return ""
    return open(path, errors="replace").read()


def agree(what, got, want, rel, absolute=0.0):
    if not abs(got - want) <= max(rel * abs(want), absolute):
        fail("%s: %.9g, expected %.9g" % (what, got, want))


# ---- kv2k ------------------------------------------------------------------

def refined(listing):
    """name -> (value, sigma) of the final list of a listing."""
    out = {}
    for m in re.finditer(r"->  Parameter number +\d+ : +(\S+) +([-+0-9.Ee]+) *\( \+/- +([-+0-9.Ee]+) *\)", listing):
        out[m.group(1)] = (float(m.group(2)), float(m.group(3)))
    return out


AGREEMENT = re.compile(r"(Rp|Rwp|Rexp|Chi2|Bragg R-factor|RF2 -factor|RF2w-factor|RF  -factor|Chi2\(Intens\)):\s+([-0-9.]+)")


def agreement(summary):
    """[(name, value, decimals)] of the agreement factors of a summary."""
    return [(m.group(1), float(m.group(2)), len(m.group(2).partition(".")[2])) for m in AGREEMENT.finditer(summary)]


def scaled_kind(name):
    """How a refined parameter follows the unit of the intensities."""
    if name.startswith("Scale") or name.startswith("Bck_"):
        return "times"
    return "same"


def compare_parameters(what, got, want, factor, same_sigmas=0.02):
    if sorted(got) != sorted(want):
        fail("%s: refined %s, at factor 1 %s" % (what, sorted(got), sorted(want)))
        return
    for name, (v, s) in got.items():
        w, ws = want[name]
        if scaled_kind(name) == "times":
            agree("%s: %s" % (what, name), v, w * factor, 2e-4, 0.02 * ws * factor)
        else:
            # Equal within rounding: a small part of the standard deviation
            # (the runs make the same steps in other units).
            agree("%s: %s" % (what, name), v, w, 1e-5, same_sigmas * ws)


def compare_agreement(what, got, want):
    if [g[0] for g in got] != [w[0] for w in want]:
        fail("%s: agreement factors %s, at factor 1 %s" % (what, [g[0] for g in got], [w[0] for w in want]))
        return
    for (name, v, d), (_, w, _) in zip(got, want):
        agree("%s: %s" % (what, name), v, w, 0.0, 1.01 * 10.0 ** -d)


def compare_profile(what, got, want, factor):
    """The observed points of a profile file as the plotter shows them,
    against those at factor 1: the same x, and y times the factor (the file
    keeps the largest count within its columns by a power of ten that it
    names, and the plotter takes it away). The plotter corrects each x by
    the refined zero in single precision: a zero that ends a small part of
    its sigma apart may turn x by one float step (2E-3 at 16000 microseconds
    of flight), which is allowed beside the 1E-3."""
    if len(got) != len(want) or not got:
        fail("%s: the profile file holds %d points, at factor 1 %d" % (what, len(got), len(want)))
        return
    for (x, y), (wx, wy) in zip(got, want):
        expected = wy * factor
        float_step = 2.0 ** (math.frexp(wx)[1] - 24) if wx else 0.0
        if not (abs(x - wx) <= 1e-3 + float_step and abs(y - expected) <= 2e-3 * abs(expected)):
            fail("%s: the profile file reads (%g, %g) where the data give (%g, %g)" % (what, x, y, wx, expected))
            return


def prf_points(dump, place, prf):
    """The observed points of a profile file as Spectrel reads it."""
    r = unattended.run([dump, "-f", "101", prf], cwd=place, capture_output=True, text=True, time_limit=TIME_LIMIT)
    if r.returncode != 0 or "read" not in r.stdout.splitlines()[0]:
        fail("Spectrel does not read %s: %s" % (os.path.join(place, prf), r.stdout[:300]))
        return []
    points, slot = [], 0
    for line in r.stdout.splitlines():
        if line.startswith("slot"):
            slot = int(line.split()[1])
        elif slot == 1:
            v = fields(line)
            if v and len(v) == 2:
                points.append(v)
    return points


KV2K_JOBS = (
    # name, folder, job, the data file and its columns to scale (count of
    # numbers of a data line)
    ("corundum_xray", "", "corundum_xray", "corundum_xray.dat", (1, 2), 3),
    ("corundum_neutron", "", "corundum_neutron", "corundum_neutron.dat", (1, 2), 3),
    ("nickel_tof", "kv2k_tof", "nickel", "nickel.dat", (1, 2), 3),
    ("forsterite", "kv2k_single_crystal", "forsterite", "forsterite.int", None, 0),
)


def int_records(text):
    """The head lines (the title, the format line, comments and the line of
    the wavelength) and the records h k l F2 sigma code of an intensity file."""
    lines = text.splitlines()
    k = 2
    while lines[k].lstrip().startswith("!"):
        k += 1
    return lines[:k + 1], [line.split() for line in lines[k + 1:] if line.strip()]


def scaled_int(text, factor):
    """The intensity file with every F2 and sigma multiplied, in columns wide
    enough for every scale (its own format line says so)."""
    head, rows = int_records(text)
    out = [head[0], "(3i4,2f30.12,i4)"] + head[2:]
    for h, k, l, f2, s, code in rows:
        out.append("%4s%4s%4s%30.12f%30.12f%4s" % (h, k, l, float(f2) * factor, float(s) * factor, code))
    return "\n".join(out) + "\n"


def kv2k_job(kv2k, dump, work, name, folder, job, data, columns, count, factor, reference, variant=None,
             again_sigmas=0.1, same_sigmas=0.02):
    source = os.path.join(EXAMPLES, folder) if folder else EXAMPLES
    place = os.path.join(work, "%s_%g" % (name, factor))
    os.makedirs(place)
    for f in (job + ".kvc", data):
        shutil.copy(os.path.join(source, f), place)
    rewrite(os.path.join(place, data),
            lambda t: scale_columns(t, columns, factor, count) if columns else scaled_int(t, factor))
    rewrite(os.path.join(place, job + ".kvc"), lambda t: scale_kvc(variant(t) if variant else t, factor))
    if run([kv2k, job], place) is None:
        return None
    result = {"parameters": refined(read(os.path.join(place, job + ".out"))),
              "agreement": agreement(read(os.path.join(place, job + ".sum")))}
    if not result["parameters"]:
        fail("%s: no refined parameter in %s.out" % (place, job))
    prf = job + ".prf"
    # The profile of a powder pattern (a single-crystal job writes none).
    if columns and os.path.exists(os.path.join(place, prf)):
        result["profile"] = prf_points(dump, place, prf)
    # The control file written back is read again and keeps the values.
    again = os.path.join(place, "again")
    os.makedirs(again)
    # Profile matching writes its intensities for the next run to read.
    written = [f for f in os.listdir(place) if f.endswith(".hkl")]
    for f in [job + ".kvc", data] + written:
        shutil.copy(os.path.join(place, f), again)
    if run([kv2k, job], again) is not None:
        values = refined(read(os.path.join(again, job + ".out")))
        for n, (v, s) in result["parameters"].items():
            if n not in values:
                fail("%s: %s is not refined by the control file written back" % (again, n))
            elif not abs(values[n][0] - v) <= max(again_sigmas * s, 1e-6 * abs(v)):
                fail("%s: %s moves from %.9g to %.9g when the control file written back is run" % (again, n, v, values[n][0]))
    if reference is not None:
        what = "kv2k %s at %g" % (name, factor)
        compare_parameters(what, result["parameters"], reference["parameters"], factor, same_sigmas)
        compare_agreement(what, result["agreement"], reference["agreement"])
        if "profile" in reference:
            compare_profile(what, result.get("profile", []), reference["profile"], factor)
    return result


# ---- kv2k: every weighting, and profile matching ----------------------------------

def replaced(text, pairs):
    """The text with each (old, new) replaced once; a pair that finds
    nothing is a fault of this table."""
    for a, b in pairs:
        if a not in text:
            fail("the control file holds no %r" % a)
        text = text.replace(a, b, 1)
    return text


def weighting(iwg):
    """The job with the weighting Iwg (0: the variances of the data, 1:
    maximum likelihood, variances following the calculated profile, 2: a
    fifth of the profile added to the variances)."""
    def change(text):
        lines = text.splitlines()
        k = next(i for i, line in enumerate(lines) if line.startswith("!Job Npr Nph"))
        words = lines[k + 1].split()
        words[8] = str(iwg)
        lines[k + 1] = "".join("%4s" % w for w in words)
        return "\n".join(lines) + "\n"
    return change


def matching(pairs):
    """Profile matching (Jbt 2, the intensities from the pattern, fixed
    scale) of the job without its atoms, from the values the data were
    made with: `pairs` are the replacements of the control file."""
    return lambda text: replaced(text, pairs)


# Time of flight: no atom, the scale and Biso no longer refined, the
# background codes renumbered; cell, Zero, scale, Sig-1 and background as
# made (examples/kv2k_tof/true.txt).
NICKEL_MATCHING = (
    ("       7    !Number", "       5    !Number"),
    ("     0.000   31.00 10000", "     5.000   31.00 10000"),
    ("     330.000       0.000", "     300.000     -50.000"),
    ("       61.00       71.00", "       21.00       41.00"),
    ("   1   0   0 0.0 0.0 1.0   0   0", "   0   0   0 0.0 0.0 1.0   2   0"),
    ("Ni     NI     0.00000  0.00000  0.00000  0.65000   0.02083   0   0   0    0\n"
     "                    0.00     0.00     0.00    21.00     0.00\n", ""),
    ("  3.0720E+02", "  2.5600E+02"),
    ("    41.00000", "     0.00000"),
    ("    210.000", "    150.000"),
    ("   3.530848   3.530848   3.530848", "   3.523800   3.523800   3.523800"),
)

# Constant wavelength: the same for the X-ray corundum (true.txt of the
# examples: cell, Zero, scale, U V W and background).
CORUNDUM_MATCHING = (
    ("      14    !Number", "       9    !Number"),
    ("  0.00000   71.0  0.00000", "  0.02000   31.0  0.00000"),
    ("     198.000       0.000       0.000", "     180.000     -40.000      25.000"),
    ("      121.00      131.00      141.00", "       71.00       81.00       91.00"),
    ("   2   0   0 0.0 0.0 1.0   0   0", "   0   0   0 0.0 0.0 1.0   2   0"),
    ("Al     AL       0.00000  0.00000  0.35000  0.50000   0.33333   0   0   0    0\n"
     "                   0.00     0.00    31.00    51.00      0.00\n"
     "O      O        0.31000  0.00000  0.25000  0.60000   0.50000   0   0   0    0\n"
     "                  41.00     0.00     0.00    61.00      0.00\n", ""),
    ("  1.5191E-02", "  1.3210E-02"),
    ("    81.00000", "     0.00000"),
    ("   0.195000  -0.035000   0.062500", "   0.150000  -0.050000   0.050000"),
    ("     91.000    101.000    111.000", "     41.000     51.000     61.000"),
    ("   4.782795   4.782795  13.055955", "   4.759000   4.759000  12.991000"),
)

# name, the job of KV2K_JOBS it varies, the change of its control file,
# how far (in standard deviations) a re-run of the control file written
# back may move the values (profile matching goes on partitioning the
# intensities it read back), and how far the values of another unit may lie
# from those of factor 1. Iwg 0 is the weighting of the jobs themselves.
# Unit weights refine from the far start in some 15 cycles to a stop within
# Eps (0.1) of a deviation of the minimum, whose single-precision steps in
# another unit end up to some 0.03 deviation apart.
KV2K_VARIANTS = (
    ("nickel_tof_iwg1", "nickel_tof", weighting(1), 0.1, 0.02),
    ("nickel_tof_iwg2", "nickel_tof", weighting(2), 0.1, 0.05),
    ("corundum_neutron_iwg1", "corundum_neutron", weighting(1), 0.1, 0.02),
    ("corundum_xray_iwg2", "corundum_xray", weighting(2), 0.1, 0.05),
    ("nickel_tof_matching", "nickel_tof", matching(NICKEL_MATCHING), 1.0, 0.02),
    ("corundum_xray_matching", "corundum_xray", matching(CORUNDUM_MATCHING), 1.0, 0.02),
)
# The variants at the ends of the range of units.
VARIANT_FACTORS = (1e-6, 1e9)


# ---- Quillane, and kv2k on its .int -------------------------------------------

def weak_and_negative(f2, s):
    """The weak reflections (below 3 sigma) lowered by 3 sigma, so that the
    merge has weak and negative intensities."""
    return f2 - 3.0 * s if f2 < 3.0 * s else f2


def free_format_hkl(path, factor, change=None):
    """A SHELX reflection file (3i4, 2f8.2) written again in free format
    (blank-separated, which holds a value of any size) with F2 and sigma
    multiplied (and F2 changed first by change(F2, sigma))."""
    rows = [(l[0:4], l[4:8], l[8:12], float(l[12:20]), float(l[20:28])) for l in open(path) if l.strip()]
    if change:
        rows = [(h, k, l, change(f2, s), s) for h, k, l, f2, s in rows]
    with open(path, "w") as f:
        for h, k, l, f2, s in rows:
            f.write("%s %s %s %s %s\n" % (h.strip(), k.strip(), l.strip(), number_text(f2 * factor), number_text(s * factor)))

SPINEL_KVC = """COMM Spinel MgAl2O4, Mo Kalpha single-crystal F^2 merged by Quillane
! Files => INT-file: spinel.int,  KVC-file: spinel
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   0   7   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0
!
!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0
!
!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0
 20  0.05  1.00  1.00  1.00  1.00      2.0000   0.020000    90.0000   0.000   0.000
!
       5    !Number of refined parameters
!-------------------------------------------------------------------------------
!  Data for PHASE number:   1
!-------------------------------------------------------------------------------
Spinel MgAl2O4
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   3   0   0 0.0 0.0 1.0   0   4   0   0   0          0.000   0   7   1
!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains
   0   0   0   0   0   0  1.0000  1.0000  0.0000  0.0000    0      0      0      0
F d -3 m:2           <--Space group symbol
!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
Mg     MG     0.12500  0.12500  0.12500  0.50000   0.04167   0   0   0    0
                    0.00     0.00     0.00    11.00     0.00
Al     AL     0.50000  0.50000  0.50000  0.40000   0.08333   0   0   0    0
                    0.00     0.00     0.00    21.00     0.00
O      O      0.26000  0.26000  0.26000  0.60000   0.16667   0   0   0    0
                   31.00    31.00    31.00    41.00     0.00
!-------> Profile Parameters for Pattern #  1
!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_scale
   SCALE      0.00000    0.00000    0.00000    0.00000    0.00000    1
     51.00       0.00       0.00       0.00       0.00       0.00
!  Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model
   0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0
      0.00       0.00       0.00       0.00       0.00       0.00       0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
   8.083000   8.083000   8.083000  90.000000  90.000000  90.000000
    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
!  x-Lamb1_2  Dum1   Dum2   Dum3   Chir_frac
   0.00000    0.00000    0.00000    0.00000    0.00000
      0.00       0.00       0.00       0.00       0.00
"""


def int_values(text):
    """The F2 and sigma of an .int file read by its own format line, sorted
    by their indices."""
    lines = text.splitlines()
    m = re.match(r"\(3i4,2F(\d+)\.\d+,", lines[1].replace(" ", ""), re.I)
    if not m:
        fail("the .int format line is %r" % lines[1])
        return {}
    w = int(m.group(1))
    out = {}
    for line in lines[3:]:
        if line.strip():
            out[line[:12]] = (float(line[12:12 + w]), float(line[12 + w:12 + 2 * w]))
    return out


QUILLANE_STATISTICS = re.compile(r"=> (Number of [^:]+|R-internal[^:]+|R-weighted[^:]+):\s+([-0-9.]+)")


def quillane_job(quillane, kv2k, work, factor, reference, name="quillane", change=None):
    place = fresh(work, name, factor, os.path.join(EXAMPLES, "quillane"))
    # Free format, which holds a value of any size.
    free_format_hkl(os.path.join(place, "spinel.hkl"), factor, change)
    rewrite(os.path.join(place, "spinel.red"), lambda t: t.replace("HKL_T 0", "HKL_T 1"))
    screen = run([quillane, "spinel"], place)
    if screen is None:
        return None
    result = {"statistics": [(m.group(1).strip(), float(m.group(2))) for m in QUILLANE_STATISTICS.finditer(screen)],
              "int": int_values(read(os.path.join(place, "spinel.int")))}
    # The .int file is for kv2k: a refinement of the spinel structure.
    open(os.path.join(place, "spinel.kvc"), "w").write(SPINEL_KVC.replace("SCALE  ", "%-9.4g" % (0.01 * factor)))
    if run([kv2k, "spinel"], place) is not None:
        result["parameters"] = refined(read(os.path.join(place, "spinel.out")))
        result["agreement"] = agreement(read(os.path.join(place, "spinel.sum")))
        if not result["parameters"]:
            fail("%s: kv2k refined nothing of spinel.int" % place)
    if reference is not None:
        what = "%s at %g" % (name, factor)
        if [s[0] for s in result["statistics"]] != [s[0] for s in reference["statistics"]] or not result["statistics"]:
            fail("%s: statistics %s, at factor 1 %s" % (what, result["statistics"], reference["statistics"]))
        for (name, v), (_, w) in zip(result["statistics"], reference["statistics"]):
            agree("%s: %s" % (what, name), v, w, 0.0, 0.0101)
        if sorted(result["int"]) != sorted(reference["int"]):
            fail("%s: the .int file holds other reflections than at factor 1" % what)
        else:
            for key, (f2, s) in result["int"].items():
                wf, ws = reference["int"][key]
                agree("%s: F2 of%s" % (what, key), f2, wf * factor, 2e-4, 1e-4 * factor)
                agree("%s: sigma of%s" % (what, key), s, ws * factor, 2e-4, 1e-4 * factor)
        if "parameters" in result and "parameters" in reference:
            compare_parameters("kv2k on the .int of %s" % what, result["parameters"], reference["parameters"], factor)
            compare_agreement("kv2k on the .int of %s" % what, result["agreement"], reference["agreement"])
    return result


# ---- Sievra -------------------------------------------------------------------

def sievra_job(session, work, factor, reference):
    place = fresh(work, "sievra", factor, os.path.join(EXAMPLES, "sievra"))
    free_format_hkl(os.path.join(place, "spinel.hkl"), factor)
    rewrite(os.path.join(place, "spinel.lcf"), lambda t: t.replace("HKL_ 0", "HKL_ 1"))
    if run([session, "sievra", "session.txt", "spinel.lcf"], place) is None:
        return None
    report = read(os.path.join(place, "spinel.spg"))
    groups = re.findall(r"^\s+(\d+)\s+(.+?)\s{2,}(\S.*?)\s+(\d+)\s*$", report.split("LIST OF POSSIBLE SPACE GROUPS")[-1], re.M)
    good = re.search(r"Number of good reflections\s*:\s*(\d+)", report)
    largest = re.search(r"Maximum intensity\s*:\s*([-0-9.Ee+]+)", report)
    result = {"groups": groups, "good": good.group(1) if good else None, "largest": float(largest.group(1)) if largest else None}
    if not groups or result["good"] is None or result["largest"] is None:
        fail("%s: spinel.spg lists no groups, good reflections or largest intensity" % place)
    if reference is not None:
        what = "sievra at %g" % factor
        if result["groups"] != reference["groups"]:
            fail("%s: groups %s, at factor 1 %s" % (what, result["groups"][:5], reference["groups"][:5]))
        if result["good"] != reference["good"]:
            fail("%s: %s good reflections, at factor 1 %s" % (what, result["good"], reference["good"]))
        if result["largest"] is not None and reference["largest"] is not None:
            # The report writes it with four decimals.
            agree("%s: the largest intensity" % what, result["largest"], reference["largest"] * factor, 1e-5, 0.51e-4)
    return result


# ---- Fourier ------------------------------------------------------------------

def fourier_job(fourier, work, factor, reference):
    place = fresh(work, "fourier", factor, os.path.join(EXAMPLES, "fourier"))
    rewrite(os.path.join(place, "rutile.fou"), lambda t: scale_columns(t, (3, 4), factor, 6))
    if run([fourier, "rutile"], place) is None:
        return None
    if "Fourier Program finished OK" not in read(os.path.join(place, "rutile.fout")):
        fail("%s: the listing does not end with 'finished OK'" % place)
    peaks = []
    for line in read(os.path.join(place, "rutile.pks")).splitlines():
        w = line.split()
        if w and w[0].startswith("Pk_"):
            v = fields(" ".join(w[1:6]))
            if v is None or len(v) != 5:
                fail("%s: rutile.pks does not read: %s" % (place, line))
                continue
            peaks.append(v)
    if not peaks:
        fail("%s: rutile.pks holds no peak" % place)
    if reference is not None:
        what = "fourier at %g" % factor
        if len(peaks) != len(reference):
            fail("%s: %d peaks, at factor 1 %d" % (what, len(peaks), len(reference)))
        for k, (p, q) in enumerate(zip(peaks, reference)):
            for c in range(4):
                agree("%s: coordinate %d of peak %d" % (what, c + 1, k + 1), p[c], q[c], 0.0, 1e-4)
            # The peak list writes densities with four decimals.
            agree("%s: density of peak %d" % (what, k + 1), p[4], q[4] * factor, 1e-3, 0.51e-4)
    return peaks


def main():
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    work = os.path.abspath(sys.argv[1])
    kv2k, quillane, fourier, session, dump = (os.path.abspath(p) for p in sys.argv[2:])
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    for name, folder, job, data, columns, count in KV2K_JOBS:
        reference = kv2k_job(kv2k, dump, work, name, folder, job, data, columns, count, 1.0, None)
        if reference is not None:
            for factor in KV2K_FACTORS:
                kv2k_job(kv2k, dump, work, name, folder, job, data, columns, count, factor, reference)
    jobs = {j[0]: j[1:] for j in KV2K_JOBS}
    for name, base, variant, again, same in KV2K_VARIANTS:
        folder, job, data, columns, count = jobs[base]
        reference = kv2k_job(kv2k, dump, work, name, folder, job, data, columns, count, 1.0, None, variant, again)
        if reference is not None:
            for factor in VARIANT_FACTORS:
                kv2k_job(kv2k, dump, work, name, folder, job, data, columns, count, factor, reference, variant, again,
                         same)
    reference = quillane_job(quillane, kv2k, work, 1.0, None)
    if reference is not None:
        for factor in FACTORS:
            quillane_job(quillane, kv2k, work, factor, reference)
    # Weak and negative intensities, at the ends of the range of units.
    reference = quillane_job(quillane, kv2k, work, 1.0, None, "quillane_weak", weak_and_negative)
    if reference is not None:
        for factor in VARIANT_FACTORS:
            quillane_job(quillane, kv2k, work, factor, reference, "quillane_weak", weak_and_negative)
    reference = sievra_job(session, work, 1.0, None)
    if reference is not None:
        for factor in FACTORS:
            sievra_job(session, work, factor, reference)
    reference = fourier_job(fourier, work, 1.0, None)
    if reference is not None:
        for factor in FACTORS:
            fourier_job(fourier, work, factor, reference)
    for f in failures:
        print("FAILED: " + f, file=sys.stderr)
    if not failures:
        print("the examples on every scale refine to the same results")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
