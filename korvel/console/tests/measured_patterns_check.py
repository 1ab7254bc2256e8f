#!/usr/bin/python3
"""Measured powder patterns that Debian ships, refined as a user refines
them: the X-ray and neutron patterns of the PbSO4 Rietveld round robin (R.
J. Hill, J. Appl. Cryst. 25 (1992) 589; objcryst-fox's tutorial, 'start
step end title' and counts, Ins 0), the brucite and potassium tartrate
X-ray patterns of objcryst-fox's example projects (2theta, counts and their
deviations in the XML), and fityk's SiC + Zn sample (2theta and counts),
with the structures of libavogadro-data's CIFs (anglesite, brucite, beta
SiC, zinc; the tartrate's cell and group with its K atom, from the
objcryst-fox project) through Phaseport. The data are read as data only.

The Rietveld road (PbSO4, X-rays and neutrons): Phaseport's control file
of the anglesite CIF, Cu Kalpha1 1.540560 and Kalpha2 1.544390 at 0.5,
Cthm 0.8 (neutrons 1.909 A), the file's range, the TCH pseudo-Voigt, six
Chebyshev terms, and stages of 8 cycles, each made from the file the one
before wrote: 1 scale, zero, background, a b c; 2 + U V W and X; 3 + every
free x y z and one Biso per atom. No stage ends badly or worse than it
started, each starts at the Chi2 the one before wrote (within the 1 % its
added parameters take of the reduced Chi2), and the values the last writes
have an Rwp (all points, the first R-factor line) below 12 % for X-rays
and 6 % for neutrons. SiC + Zn (two phases): Phaseport's start background of
100 lies above counts of about 40, and the first stage must bring it down
(Chi2 from 190 to below 15, not held there by scales at 1E-10). Its later
stages take the Gaussian part of both phases' widths to 0 at most of their
reflections, where the pass holds it at its floor and the few reflections
left do not resolve U, V and W: the stages go on with those terms held,
end normally, fall, and name the terms held.

The ordinary road after each of these: the file the last stage wrote, run
again as it stands three times (NCY as written, each run from the files the
one before wrote, in a copy of the folder). Each run starts at the Chi2 the
one before wrote (0.2 %), none writes a Chi2 above its own start (0.2 %),
none ends worse, and the three written Chi2 agree within 0.5 %.

Profile matching (Jbt 2): each pattern's file after the Rietveld stage of
its widths (the tartrate's after its scale and background, its structure
being a K atom only; SiC + Zn's with its Gaussian terms held where its
widths reach their floor) run three times as it stands (NCY 20): every run
starts at the Chi2 the one before wrote, within 0.2 % (where it ended worse
and kept its control file, at the Chi2 it started at); no written intensity
goes beyond the whole pattern's counts; the PbSO4 reflections that share
one peak are said; no run of any pattern ends above its start (0.2 %): the
PbSO4 X-ray pattern's widths' Gaussian part swung across 0 from cycle to
cycle, and later jumped off its floor every few cycles; SiC + Zn's
intensities and its refined background took the same counts cycle after
cycle, and its runs climbed from 1.42 to 1.65 and 1.96. Every pattern is
run on in chains of NCY 1, 2 and 3, each run starting at the Chi2 the one
before wrote (or, where it ended worse, at its own start); the chains of
the tartrate, brucite and the PbSO4 neutron pattern run until they say
converged, against a long run that ends within 0.5 % of its lowest Chi2:
each ends within 0.5 % of the long run's lowest Chi2 and says converged
there. The PbSO4 X-ray pattern and SiC + Zn end with Gaussian widths held at
their floor, which no run calls converged: their chains end within 0.5 % of
the long run's lowest and say why they go on.

Runs sent off by a relaxed profile end worse than they started, keep their
control file and the reflection file that file reads, and the lowest Chi2
their end names is reached again by running the kept file as it says.

Every run of the check: a run whose Chi2 of the values written is above
1.2 times its first cycle's (both as the lines show them) keeps the control
file as it was and writes .new.

    measured_patterns_check.py <kv2k> <phaseport> [work folder]
"""
import gzip
import math
import os
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, HERE)

import unattended  # noqa: E402
from kvc_edit import Kvc, fmt, numbers  # noqa: E402

FOX = "/usr/share/doc/objcryst-fox/example/"
AVOGADRO = "/usr/share/avogadro2/crystals/"
FITYK = "/usr/share/fityk/samples/SiC_Zn.dat"
SOURCES = [FOX + "tutorial-pbso4/xray.dat.gz", FOX + "tutorial-pbso4/neutron.dat.gz",
           FOX + "brucite-textured.xml.gz", FOX + "ktartrate.xml.gz", FITYK,
           AVOGADRO + "sulfates/PbSO4-Anglesite.cif", AVOGADRO + "hydroxides/Mg(OH)2-Brucite.cif",
           AVOGADRO + "carbides/SiC-3C-beta.cif", AVOGADRO + "elements/Zn-Zinc.cif"]

CU = (1.540560, 1.544390, 0.5)
# name: CIFs of the phases, data, Job, wavelengths and ratio, Cthm, Ins.
CASES = {
    "pbso4_xray": dict(cifs=["sulfates/PbSO4-Anglesite.cif"], data="xray", job=0, lam=CU, cthm=0.8, ins=0),
    "pbso4_neutron": dict(cifs=["sulfates/PbSO4-Anglesite.cif"], data="neutron", job=1, lam=(1.909, 1.909, 0.0),
                          cthm=0.0, ins=0),
    "brucite": dict(cifs=["hydroxides/Mg(OH)2-Brucite.cif"], data="brucite-textured.xml.gz", job=0, lam=CU, cthm=0.0,
                    ins=10),
    "tartrate": dict(cifs=[None], data="ktartrate.xml.gz", job=0, lam=(1.540560, 1.540560, 0.0), cthm=0.0, ins=10),
    "sic_zn": dict(cifs=["carbides/SiC-3C-beta.cif", "elements/Zn-Zinc.cif"], data="SiC_Zn", job=0, lam=CU, cthm=0.0,
                   ins=10),
}
# The free coordinates of anglesite (P b n m: the mirror at z = 1/4).
FREE = {"Pb": "xy", "S": "xy", "O1": "xy", "O2": "xy", "O3": "xyz"}
STAGE_CYCLES = 8
RWP_BELOW = {"pbso4_xray": 12.0, "pbso4_neutron": 6.0}
# The profile matches whose chains end where a long run ends, and the runs
# of each chain of the others.
MEETS_LONG_RUN = ("tartrate", "brucite", "pbso4_neutron")
# Those whose end holds Gaussian widths at the floor, which no run calls
# converged: their chains of HELD_RUNS runs end within 0.5 % of the long
# run's lowest, each saying why it goes on.
HELD_AT_FLOOR = ("pbso4_xray", "sic_zn")
HELD_RUNS = 60
CHAIN_RUNS = 12

TARTRATE_CIF = """data_ktartrate
_cell_length_a 7.78447
_cell_length_b 10.6468
_cell_length_c 7.61401
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'P 21 21 21'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_B_iso_or_equiv
K K 0.825509 0.467263 0.832868 1.5
"""


def fox_rows(name):
    """(2theta, counts, deviation) of the pattern of an objcryst-fox project."""
    text = gzip.open(FOX + name).read().decode()
    m = re.search(r'<IobsSigmaWeightList TThetaMin="([^"]+)" TThetaStep="([^"]+)">(.*?)</IobsSigmaWeightList>',
                  text, re.S)
    if m:
        first, step = float(m.group(1)), float(m.group(2))
        return [(first + i * step, float(v[0]), float(v[1]))
                for i, v in enumerate(line.split() for line in m.group(3).strip().split("\n"))]
    m = re.search(r"<XIobsSigmaWeightList>(.*?)</XIobsSigmaWeightList>", text, re.S)
    return [(float(v[0]), float(v[1]), float(v[2])) for v in (line.split() for line in m.group(1).strip().split("\n"))]


def prepare(name, work, phaseport, failures):
    """Phaseport's control file of the case and its data, set as the user sets
    them: the radiation and range, no excluded regions, the file written back."""
    c = CASES[name]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    cifs = []
    for i, f in enumerate(c["cifs"]):
        target = os.path.join(work, "ph%d.cif" % (i + 1))
        if f is None:
            with open(target, "w") as out:
                out.write(TARTRATE_CIF)
        else:
            shutil.copy(AVOGADRO + f, target)
        cifs.append("ph%d.cif" % (i + 1))
    data = os.path.join(work, "job.dat")
    if c["data"] in ("xray", "neutron"):
        with open(data, "wb") as f:
            f.write(gzip.open(FOX + "tutorial-pbso4/%s.dat.gz" % c["data"]).read())
        head = open(data).readline().split()
        first, step, last = float(head[0]), float(head[1]), float(head[2])
    else:
        if c["data"] == "SiC_Zn":
            rows = [tuple(map(float, line.split())) for line in open(FITYK) if line.strip()]
            rows = [(x, y, math.sqrt(max(y, 1.0))) for x, y in rows]
        else:
            rows = fox_rows(c["data"])
        with open(data, "w") as f:
            f.write("".join("%.4f %.3f %.4f\n" % r for r in rows))
        first, step, last = rows[0][0], round(rows[1][0] - rows[0][0], 6), rows[-1][0]
    if len(cifs) == 1:
        os.rename(os.path.join(work, cifs[0]), os.path.join(work, "job.cif"))
        args = ["job.cif"]
    else:
        with open(os.path.join(work, "job.buf"), "w") as f:
            f.write("\n".join(cifs) + "\n")
        args = ["job.buf"]
    r = unattended.run([phaseport] + args + ["--no-wait"], cwd=work, capture_output=True, text=True)
    if r.returncode != 0:
        failures.append("%s: phaseport ended with %d:\n%s" % (name, r.returncode, r.stdout[-1500:]))
        return None
    k = Kvc(os.path.join(work, "job.kvc"))
    k.set_fields(k.after("!Job "), {0: str(c["job"]), 4: "0"})
    at = k.after("! Excluded regions")
    del k.lines[at - 1:at + 2]
    k.set_fields(k.after("!Ipr "), {4: "1", 10: str(c["ins"])})
    lam = c["lam"]
    k.set_fields(k.after("! Lambda1"), {0: "%.6f" % lam[0], 1: "%.6f" % lam[1], 2: "%.4f" % lam[2],
                                        5: "%.4f" % c["cthm"]})
    k.set_fields(k.after("!NCY "), {0: str(STAGE_CYCLES), 6: "%.4f" % first, 7: "%.6f" % step, 8: "%.4f" % last})
    k.save()
    return k


class Run:
    def __init__(self, returncode, screen, listing):
        self.returncode, self.screen, self.listing = returncode, screen, listing
        # Chi2 of every point by cycle: the first conventional line of a
        # cycle (the second is of the points with Bragg contributions).
        self.chi2 = [float(v) for v in re.findall(
            r"Conventional Rietveld Rp,Rwp,Re and Chi2:\s*\S+\s+\S+\s+\S+\s+([0-9.Ee+-]+)", listing)][0::2]
        m = re.findall(r"Chi2 of the refined values written:\s*([0-9.Ee+-]+)", screen)
        self.written = float(m[-1]) if m else None
        # Rwp of all points of the values the run ended at: the last cycle's
        # (of the values before its step) taken to the values written by
        # their Chi2, at the same expected Rwp.
        rwp = re.findall(r"=> R-Factors:\s*\S+\s+(\S+)", listing)
        self.rwp = float(rwp[-1]) if rwp else float("nan")
        if self.written is not None and self.chi2 and self.chi2[-1] > 0.0:
            self.rwp *= math.sqrt(self.written / self.chi2[-1])

    def end(self):
        return self.written if self.written is not None else (self.chi2[-1] if self.chi2 else float("nan"))

    def start_of_next(self):
        """The Chi2 the next run of the file starts from: of the values
        written, or where the run ended abnormally or worse and kept its
        control file, of its own start."""
        kept = self.returncode != 0 or "ended worse" in self.screen
        return self.chi2[0] if kept and self.chi2 else self.end()

    def converged(self):
        return "Convergence reached" in self.screen

    def bad(self):
        return self.returncode != 0 or "Normal end" not in self.screen or "ended worse" in self.screen


def run_kv2k(kv2k, work, ncy, failures, what):
    """One run of job.kvc with ncy cycles (None: as the file says); the class
    of a run whose written values are far worse than its start is checked on
    every one."""
    if ncy is not None:
        k = Kvc(os.path.join(work, "job.kvc"))
        k.set_fields(k.after("!NCY "), {0: str(ncy)})
        k.save()
    before = open(os.path.join(work, "job.kvc")).read()
    new = os.path.join(work, "job.new")
    if os.path.exists(new):
        os.remove(new)
    r = unattended.run([kv2k, "job"], cwd=work, capture_output=True, text=True, time_limit=300,
                       env=dict(os.environ, OMP_NUM_THREADS="2"))
    path = os.path.join(work, "job.out")
    run = Run(r.returncode, r.stdout, open(path, errors="replace").read() if os.path.exists(path) else "")
    if run.chi2 and run.written is not None and run.written > 1.2 * run.chi2[0]:
        if open(os.path.join(work, "job.kvc")).read() != before or not os.path.exists(new):
            failures.append("%s: the values written (Chi2 %s) are above 1.2 times the start (%s), and the control "
                            "file was rewritten" % (what, run.written, run.chi2[0]))
    return run


def staged(name, kv2k, phaseport, top, failures, stages=3):
    """The Rietveld road of the case; the runs, and the folder."""
    work = os.path.join(top, name)
    if prepare(name, work, phaseport, failures) is None:
        return [], work
    runs = []
    for n in range(1, stages + 1):
        k = Kvc(os.path.join(work, "job.kvc"))
        if n == 1:
            k.refine("!  Scale", [0], every=True)
            k.set_fields(k.after("!  Zero"), {1: "1.00"})
            k.lines[k.after("!   Background") + 1] = fmt(["1.00"] * 6)
            k.refine("!     a ", [0, 1, 2], every=True)
        elif n == 2:
            k.refine("!       U ", [0, 1, 2, 3], every=True)
        else:
            for at, label, _, _ in k.atoms():
                c = numbers(k.lines[at + 1])
                for j, axis in enumerate("xyz"):
                    if axis in FREE.get(label, ""):
                        c[j] = "1.00"
                c[3] = "1.00"
                k.lines[at + 1] = fmt(c)
        k.save()
        runs.append(run_kv2k(kv2k, work, STAGE_CYCLES, failures, "%s stage %d" % (name, n)))
        shutil.copy(os.path.join(work, "job.kvc"), os.path.join(work, "stage%d.kvc" % n))
    return runs, work


# The ordinary road after the staged one: the last file it wrote, run again
# as it stands (NCY as written), each run from the files the one before
# wrote. A run starts from the values the one before wrote: its first
# cycle's Chi2 is that run's written Chi2 within START_WITHIN (both lines
# give four figures, 0.03 % at 1.5, and the values pass through the control
# file's columns). At a minimum a step has nowhere to go but down: no run
# writes a Chi2 above its own start beyond RISE_WITHIN, and the three
# written Chi2 lie within AGREE_WITHIN of each other. The neutron pattern's
# runs wrote 0.6633, 0.6632, 0.6631 and SiC + Zn's 1.514 three times, a
# spread of 0.03 % at most. PbSO4 X-rays climbed run after run, 4.467,
# 4.476, 4.505 (then 5.027), a spread of 0.85 %, swinging from cycle to
# cycle between 4.46 and 5.47 with its widths' U, V and W, their Gaussian
# part below 0 at high angles.
AS_IT_STANDS_RUNS = 3
START_WITHIN = 0.002
RISE_WITHIN = 0.002
AGREE_WITHIN = 0.005


def as_it_stands(kv2k, name, work, written, failures):
    """The ordinary road of the staged road's folder `work`, whose last run
    wrote Chi2 `written`: run in a copy of it."""
    again = work + "_as_it_stands"
    shutil.rmtree(again, ignore_errors=True)
    shutil.copytree(work, again)
    runs, was = [], written
    for i in range(AS_IT_STANDS_RUNS):
        what = "%s as it stands, run %d" % (name, i + 1)
        r = run_kv2k(kv2k, again, None, failures, what)
        runs.append(r)
        if r.returncode != 0 or "ended worse" in r.screen or not r.chi2:
            failures.append("%s: exit %d, %s" % (what, r.returncode, " / ".join(
                l.strip() for l in r.screen.split("\n") if "==>" in l and "CYCLE:" not in l)[-600:] or
                "no Chi2 by cycle"))
        if not r.chi2:
            break
        if not abs(r.chi2[0] - was) <= START_WITHIN * was:
            failures.append("%s starts at Chi2 %s, the run before wrote %s" % (what, r.chi2[0], was))
        if not r.end() <= (1.0 + RISE_WITHIN) * r.chi2[0]:
            failures.append("%s writes Chi2 %s, above its start %s" % (what, r.end(), r.chi2[0]))
        was = r.start_of_next()
    ends = [r.end() for r in runs]
    if len(ends) == AS_IT_STANDS_RUNS and not max(ends) <= (1.0 + AGREE_WITHIN) * min(ends):
        failures.append("%s as it stands: the runs write Chi2 %s, not within %g %% of each other" % (
            name, ", ".join("%.4g" % e for e in ends), 100.0 * AGREE_WITHIN))
    print("%-14s as it stands: Chi2 written %s" % (name, ", ".join("%.4g" % e for e in ends)))


def with_y(kv2k, name, work, failures):
    """One stage more on the staged road's folder `work` (in a copy): Y, the
    Lorentzian width's 1/cos term, refined with X, which the step sends below
    0 where the data need less of it; the stage must fall, and its file stand
    as it stands."""
    more = work + "_y"
    shutil.rmtree(more, ignore_errors=True)
    shutil.copytree(work, more)
    k = Kvc(os.path.join(more, "job.kvc"))
    k.refine("!       U ", [4], every=True)
    k.save()
    what = "%s with Y" % name
    r = run_kv2k(kv2k, more, STAGE_CYCLES, failures, what)
    if r.bad() or not r.chi2 or not r.end() < r.chi2[0]:
        failures.append("%s: exit %d, Chi2 %s to %s: %s" % (what, r.returncode, r.chi2[:1], r.end() if r.chi2 else None,
                                                           " / ".join(l.strip() for l in r.screen.split("\n")
                                                                      if "==>" in l and "CYCLE:" not in l)[-600:]))
        return
    print("%-14s with Y: Chi2 %.4g to %.4g" % (name, r.chi2[0], r.end()))
    as_it_stands(kv2k, name + " with Y", more, r.start_of_next(), failures)


def rietveld(kv2k, phaseport, top, failures):
    for name in ("pbso4_xray", "pbso4_neutron"):
        runs, work = staged(name, kv2k, phaseport, top, failures)
        for n, r in enumerate(runs, 1):
            if r.bad():
                failures.append("%s stage %d ended badly or worse (exit %d): %s" % (
                    name, n, r.returncode, " / ".join(l.strip() for l in r.screen.split("\n") if "==>" in l)[-600:]))
            # (The reduced Chi2 takes the parameters the stage adds: 11 of the
            # neutron pattern's 2900 points at stage 3.)
            if n > 1 and r.chi2 and not abs(r.chi2[0] - runs[n - 2].end()) <= 0.01 * runs[n - 2].end():
                failures.append("%s stage %d starts at %s, stage %d wrote %s" % (name, n, r.chi2[0], n - 1,
                                                                              runs[n - 2].end()))
        if runs and not runs[-1].rwp < RWP_BELOW[name]:
            failures.append("%s ends at Rwp %s (below %s)" % (name, runs[-1].rwp, RWP_BELOW[name]))
        print("%-14s Rwp by stage %s, Chi2 written %s" % (name, " ".join("%.2f" % r.rwp for r in runs),
                                                         " ".join("%.4g" % r.end() for r in runs)))
        if len(runs) == 3:
            as_it_stands(kv2k, name, work, runs[-1].start_of_next(), failures)
            if name == "pbso4_neutron":
                with_y(kv2k, name, work, failures)
    # A start background above the data comes down with the scales.
    runs, work = staged("sic_zn", kv2k, phaseport, top, failures, stages=3)
    if runs:
        r = runs[0]
        if r.bad() or not r.chi2 or not r.end() < 15.0 or not r.chi2[0] > 100.0:
            failures.append("sic_zn stage 1: Chi2 %s to %s (exit %d), the background above the data did not come "
                            "down" % (r.chi2[:1], r.end(), r.returncode))
        stage1 = Kvc(os.path.join(work, "stage1.kvc"))
        scales = [float(numbers(stage1.lines[k + 1])[0]) for k in stage1.heads("!  Scale")]
        if any(s < 1.0e-8 for s in scales):
            failures.append("sic_zn stage 1: a scale factor written at %s" % scales)
        print("%-14s stage 1 Chi2 %.4g to %.4g, scales %s" % ("sic_zn", r.chi2[0], r.end(), scales))
    # The widths of both phases lose their Gaussian part at most
    # reflections on the way: the stages go on with those terms held, say
    # so, and fall.
    for n, r in enumerate(runs[1:], 2):
        if r.bad() or not r.chi2 or not r.end() < r.chi2[0]:
            failures.append("sic_zn stage %d ended with %d, Chi2 %s to %s: %s" % (
                n, r.returncode, r.chi2[:1], r.end(),
                " / ".join(l.strip() for l in r.screen.split("\n") if "==>" in l)[-600:]))
        elif not abs(r.chi2[0] - runs[n - 2].end()) <= 0.01 * runs[n - 2].end():
            failures.append("sic_zn stage %d starts at %s, stage %d wrote %s" % (n, r.chi2[0], n - 1, runs[n - 2].end()))
        held = re.search(r"==> (.*) held from cycle \d+ on: the Gaussian width of phase", r.screen)
        if held and not ("U-Cagl_ph1" in held.group(1) and "U-Cagl_ph2" in held.group(1)):
            failures.append("sic_zn stage %d holds %s" % (n, held.group(1)))
    if len(runs) == 3:
        print("%-14s Chi2 written by stage %s" % ("sic_zn", " ".join("%.4g" % r.end() for r in runs)))
        as_it_stands(kv2k, "sic_zn", work, runs[-1].start_of_next(), failures)
        with_y(kv2k, "sic_zn", work, failures)


def matching_start(name, kv2k, phaseport, top, failures):
    """The profile-matching file of the case: after the Rietveld stage of the
    widths (the tartrate: of its scale and background)."""
    if name == "tartrate":
        work = os.path.join(top, name)
        if prepare(name, work, phaseport, failures) is None:
            return None
        k = Kvc(os.path.join(work, "job.kvc"))
        k.refine("!  Scale", [0], every=True)
        k.lines[k.after("!   Background") + 1] = fmt(["1.00"] * 6)
        k.save()
        run_kv2k(kv2k, work, STAGE_CYCLES, failures, name + " scale and background")
        k = Kvc(os.path.join(work, "job.kvc"))
        k.set_fields(k.after("!  Zero"), {1: "1.00"})
        k.refine("!     a ", [0, 1, 2], every=True)
        k.refine("!       U ", [0, 1, 2, 3], every=True)
    else:
        runs, work = staged(name, kv2k, phaseport, top, failures, stages=2)
        if len(runs) != 2:
            return None
        k = Kvc(os.path.join(work, "job.kvc"))
    for at in k.heads("!Nat Dis"):
        k.set_fields(at + 1, {6: "2"})
    k.save()
    return work


def pattern_counts(work):
    rows = [line.split() for line in open(os.path.join(work, "job.dat")).read().split("\n")[1:] if line.strip()]
    try:
        return sum(abs(float(v)) for row in rows for v in row[1:2]) if len(rows[0]) >= 2 else sum(
            abs(float(v)) for row in rows for v in row)
    except (ValueError, IndexError):
        return float("inf")


def matching(kv2k, phaseport, top, failures):
    for name in ("pbso4_neutron", "pbso4_xray", "brucite", "tartrate", "sic_zn"):
        work = matching_start(name, kv2k, phaseport, os.path.join(top, "matching"), failures)
        if work is None:
            continue
        counts = pattern_counts(work)
        shutil.rmtree(work + "_start", ignore_errors=True)
        shutil.copytree(work, work + "_start")
        runs = []
        for i in range(3):
            r = run_kv2k(kv2k, work, 20, failures, "%s matching run %d" % (name, i + 1))
            runs.append(r)
            if r.returncode != 0 or "Normal end" not in r.screen:
                failures.append("%s matching run %d ended with %d: %s" % (name, i + 1, r.returncode, " / ".join(
                    l.strip() for l in r.screen.split("\n") if "==>" in l)[-400:]))
                break
            # (A run that ended worse kept its control file: the next one
            # starts where it started.)
            if i > 0 and r.chi2 and runs[i - 1].chi2:
                was = runs[i - 1].chi2[0] if "ended worse" in runs[i - 1].screen else runs[i - 1].end()
                if not abs(r.chi2[0] - was) <= 0.002 * was:
                    failures.append("%s matching run %d starts at %s, run %d left %s" % (name, i + 1, r.chi2[0], i, was))
            for f in os.listdir(work):
                if re.match(r"job\d+\.hkl$", f):
                    values = [float(l.split()[4]) for l in open(os.path.join(work, f)).read().split("\n")[2:]
                              if len(l.split()) >= 7]
                    if values and max(values) > counts:
                        failures.append("%s matching run %d: an intensity of %s beyond the pattern's %s counts" %
                                        (name, i + 1, max(values), counts))
        if name.startswith("pbso4") and runs and "share one peak" not in runs[-1].screen:
            failures.append("%s matching: the reflections that share one peak are not said" % name)
        # The PbSO4 X-ray pattern's widths' Gaussian part swung across 0
        # from cycle to cycle, and its first run ended above its start;
        # later, most of its reflections held at the floor, a step on the
        # say of the few left took them far off it every few cycles, and
        # the second run ended above its start. SiC + Zn's share-out of the
        # counts in the peaks' tails and its background traded them, Chi2
        # rising by as much as each step took off.
        for i, r in enumerate(runs):
            if r.chi2 and not r.end() <= 1.002 * r.chi2[0]:
                failures.append("%s matching run %d ends at %s above its start %s" % (name, i + 1, r.end(), r.chi2[0]))
        print("%-14s matching: Chi2 of the runs %s" % (name, ", ".join(
            "%.4g to %.4g" % (r.chi2[0], r.end()) for r in runs if r.chi2)))
        chains(kv2k, name, work, failures, meet=name in MEETS_LONG_RUN, held=name in HELD_AT_FLOOR)
        if name == "tartrate":
            lowest_again(kv2k, name, work + "_start", failures)


def chains(kv2k, name, start, failures, meet, held=False):
    """Chains of NCY 1, 2 and 3 from the file the matching runs left: every
    run starts at the Chi2 the one before wrote (where it ended worse and
    kept its control file, at the Chi2 it started at), so the file runs on
    from where it stopped. Of the patterns in MEETS_LONG_RUN, against a long
    run of the same file: each ends within 0.5 % of the long run's lowest
    Chi2 and says converged there; of those in HELD_AT_FLOOR, HELD_RUNS runs
    each, ending within 0.5 % of the long run's lowest and saying that a
    Gaussian width is held; of the others, CHAIN_RUNS runs each."""
    def copy(tag):
        work = start + "_" + tag
        shutil.rmtree(work, ignore_errors=True)
        shutil.copytree(start, work)
        return work
    lowest = None
    if meet or held:
        long = run_kv2k(kv2k, copy("long"), 200, failures, name + " long run")
        lowest = min(long.chi2 + ([long.written] if long.written is not None else []))
        # It holds where it got to: brucite's long run fell to 7.14 by
        # cycle 40 and climbed to 7.98 by cycle 200.
        if not long.end() <= 1.005 * lowest:
            failures.append("%s long run: ends at %s, above its lowest %s" % (name, long.end(), lowest))
    for ncy in (1, 2, 3):
        work, r = copy("ncy%d" % ncy), None
        for k in range(150 if meet else HELD_RUNS if held else CHAIN_RUNS):
            before = r
            r = run_kv2k(kv2k, work, ncy, failures, "%s chain of NCY %d, run %d" % (name, ncy, k + 1))
            if r.returncode != 0:
                failures.append("%s chain of NCY %d, run %d ended with %d" % (name, ncy, k + 1, r.returncode))
                break
            if before is not None and before.chi2 and r.chi2:
                was = before.chi2[0] if "ended worse" in before.screen else before.end()
                if not abs(r.chi2[0] - was) <= 0.002 * was:
                    failures.append("%s chain of NCY %d, run %d starts at %s, the run before left %s" % (
                        name, ncy, k + 1, r.chi2[0], was))
            if r.converged():
                break
        if meet and (r is None or not r.converged() or not abs(r.end() - lowest) <= 0.005 * lowest):
            failures.append("%s chain of NCY %d: %s at %s after %d runs, the long run's lowest %s" % (
                name, ncy, "converged" if r is not None and r.converged() else "not converged",
                r.end() if r else None, k + 1, lowest))
        if held and (r is None or not abs(r.end() - lowest) <= 0.005 * lowest or
                     "width squared is below 0" not in r.screen):
            failures.append("%s chain of NCY %d: at %s after %d runs, the long run's lowest %s%s" % (
                name, ncy, r.end() if r else None, k + 1, lowest,
                "" if r is not None and "width squared is below 0" in r.screen else ", not said held"))
        if r is not None:
            print("%-14s chain of NCY %d: %d runs to %.5g%s" % (
                name, ncy, k + 1, r.end(), " (the long run's lowest %.5g)" % lowest if lowest is not None else ""))


def lowest_again(kv2k, name, start, failures):
    """A run sent off by its profile relaxed eight times ends worse than it
    started, from a file that reads its intensities (Irf 2, after two
    cycles of the start): the control file and the reflection file it reads
    stay as they were, the run's own intensities beside them (.hkl.new), and
    the lowest Chi2 the end names is reached again by doing what it says."""
    work = start + "_relaxed"
    # (Where the relaxed run ends depends on its swings: the first run
    # length of 6 to 10 cycles that ends worse after a cycle below its start.)
    for ncy in range(6, 11):
        shutil.rmtree(work, ignore_errors=True)
        shutil.copytree(start, work)
        run_kv2k(kv2k, work, 2, failures, name + " two cycles")
        k = Kvc(os.path.join(work, "job.kvc"))
        k.set_fields(k.after("!NCY "), {4: "8.00"})
        k.save()
        hkl = open(os.path.join(work, "job1.hkl")).read()
        r = run_kv2k(kv2k, work, ncy, failures, name + " relaxed")
        said = re.search(r"the lowest on the way: Chi2 (\S+) \(cycle \d+\), reached again by running the kept "
                         r"control file for (\d+) cycles?", r.screen)
        if "ended worse" in r.screen and said:
            break
    if "ended worse" not in r.screen or not said:
        failures.append("%s relaxed: no end worse with its lowest Chi2 on the way: %s" % (name, " / ".join(
            l.strip() for l in r.screen.split("\n") if "==>" in l)[-300:]))
        return
    if open(os.path.join(work, "job1.hkl")).read() != hkl or not os.path.exists(os.path.join(work, "job1.hkl.new")):
        failures.append("%s relaxed: the reflection file the kept control file reads was replaced" % name)
    again = run_kv2k(kv2k, work, int(said.group(2)), failures, name + " relaxed, the kept file again")
    lowest = float(said.group(1))
    if not abs(again.end() - lowest) <= 0.002 * lowest:
        failures.append("%s relaxed: the lowest on the way %s, the kept file run for %s cycles reaches %s" % (
            name, lowest, said.group(2), again.end()))
    print("%-14s relaxed: ended worse, its lowest %s reached again at %.4g" % (name, lowest, again.end()))


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    missing = [s for s in SOURCES if not os.path.exists(s)]
    if missing:
        print("the measured data are not installed (objcryst-fox, fityk, libavogadro-data): %s" % missing)
        return 1 if os.environ.get("CI") == "true" else 77
    kv2k, phaseport = sys.argv[1:3]
    keep = len(sys.argv) > 3
    top = sys.argv[3] if keep else tempfile.mkdtemp(prefix="measured_patterns_")
    failures = []
    rietveld(kv2k, phaseport, top, failures)
    matching(kv2k, phaseport, top, failures)
    for f in failures:
        print("FAILED " + f)
    if not keep and not failures:
        shutil.rmtree(top, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
