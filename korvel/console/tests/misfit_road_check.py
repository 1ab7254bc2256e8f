#!/usr/bin/python3
"""A laboratory anglesite pattern whose peak shape the model cannot follow
(tools/make_misfit_road.py: cctbx F^2, Voigt lines with size and strain,
Kalpha1/Kalpha2 at another ratio than the control file's and a tube
satellite, axial divergence, displacement, transparency, an amorphous hump,
Poisson noise), refined as a user refines a measured pattern: Phaseport's
control file of the textbook CIF, the pattern options set by hand, and four
stages of CYCLES cycles, each run on the file the stage before wrote:

  1  the scale, six Chebyshev background terms and the zero;
  2  + the cell, U V W and the Lorentzian X and Y;
  3  + the free coordinates and every Biso;
  4  + March-Dollase along c and the two asymmetry terms.

The model never reaches the pattern (Chi2 stays near 4 until the
asymmetry is refined), so a step the cycle judges by sums of another reach
than the step was made on shows as a stage that climbs. Checked:

- every stage ends normally and never "ended worse than it started";
- stages 2 and 3 start at the Chi2 the stage before ended at (of the
  values it wrote, within 0.5 %; stage 4 starts March-Dollase's r, coded
  at exactly 1, from 0.999);
- Rwp of each stage no worse than the stage before (within 0.2 % of it);
- the last stage's Chi2 below FINAL_CHI2: noise alone gives 1 (the counts
  are Poisson), the shape no model here follows (the Voigt's size term, the
  Kalpha2 ratio, the satellite, the displacement and transparency) costs
  the rest;
- the refined cell within CELL_TOL of the cell the pattern was made with
  (the shifts in cos theta and sin 2theta the model lacks, taken by the
  zero, move a by about 1.2E-3 A).

    misfit_road_check.py <kv2k> <phaseport> [work folder]   (--table prints
    Chi2 by cycle and Rwp by stage)
"""
import os
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, HERE)

import make_misfit_road as road  # noqa: E402  (exits 77 without cctbx, numpy and scipy)
import unattended  # noqa: E402
from kvc_edit import Kvc, numbers, fmt  # noqa: E402

CYCLES = 8
FINAL_CHI2 = 2.5
CELL_TOL = 0.002     # A
STAGES = 4
BAD = ("ended worse than it started", "DIVERGENCE", "diverged", "Singular", "failed", "Unrecoverable")


def first_edit(kvc, scale):
    """What the user sets by hand: X-rays, no excluded regions, the file
    written back, the data format, the monochromator, the range and cycles,
    a starting scale and background, the preferred-orientation axis."""
    first, step, last = road.RANGE
    kvc.set_fields(kvc.after("!Job "), {0: "0", 4: "0"})
    k = kvc.after("! Excluded regions")
    del kvc.lines[k - 1:k + 2]
    kvc.set_fields(kvc.after("!Ipr "), {4: "1", 10: "10"})
    kvc.set_fields(kvc.after("! Lambda1"), {0: "%.6f" % road.KA1, 1: "%.6f" % road.KA2, 2: "%.4f" % road.KA2_RATIO,
                                             5: "%.4f" % road.CTHM})
    kvc.set_fields(kvc.after("!NCY "), {0: str(CYCLES), 6: "%.4f" % first, 7: "%.6f" % step, 8: "%.4f" % last})
    kvc.set_fields(kvc.after("!   Background"), {0: "500.000"})
    kvc.set_fields(kvc.after("!  Scale"), {0: "%.5g" % scale})
    kvc.set_fields(kvc.after("!Nat "), {3: "0.0", 4: "0.0", 5: "1.0"})


# The free coordinates of the anglesite sites (the mirror at y = 1/4).
FREE = {"Pb": "xz", "S": "xz", "O1": "xz", "O2": "xz", "O3": "xyz"}


def stage(kvc, n):
    """The codes the user adds at stage n."""
    if n == 1:
        kvc.refine("!  Scale", [0])
        kvc.refine("!   Background", list(range(6)))
        kvc.set_fields(kvc.after("!  Zero"), {1: "1.00"})
    elif n == 2:
        kvc.refine("!     a ", [0, 1, 2])
        kvc.refine("!       U ", [0, 1, 2, 3, 4])
    elif n == 3:
        k = kvc.after("!Atom ")
        while not kvc.lines[k].startswith("!"):
            label = numbers(kvc.lines[k])[0]
            c = numbers(kvc.lines[k + 1])
            for i, a in enumerate("xyz"):
                if a in FREE[label]:
                    c[i] = "1.00"
            c[3] = "1.00"
            kvc.lines[k + 1] = fmt(c)
            k += 2
    elif n == 4:
        kvc.refine("!  Pref1", [0, 2, 3])
    kvc.save()


def cycle_chi2(listing):
    """Chi2 of all points by cycle: each cycle's first conventional line
    (the second is of the points with Bragg contributions)."""
    return [float(v) for v in re.findall(
        r"Conventional Rietveld Rp,Rwp,Re and Chi2:\s*\S+\s+\S+\s+\S+\s+([0-9.Ee+-]+)", listing)][0::2]


def final_rwp(listing):
    """Rwp of all points of the values the run ended at (the listing's
    last conventional line of all non-excluded points)."""
    m = re.findall(r"Conventional Rietveld Rp,Rwp,Re and Chi2:\s*\S+\s+(\S+)", listing)
    return float(m[-2]) if len(m) >= 2 else float("nan")


def end_chi2(chi2, screen):
    """The Chi2 a stage ended at: of the values written when said, else
    the last cycle's (a converged stage writes that cycle's values)."""
    m = re.findall(r"Chi2 of the refined values written:\s*([0-9.Ee+-]+)", screen)
    return float(m[-1]) if m else (chi2[-1] if chi2 else float("nan"))


def refined_cell(listing):
    return [float(re.findall(r"Cell_%s_ph1_pat1\s+([-0-9.Ee+]+)" % a, listing)[-1]) for a in "ABC"]


def run_road(kv2k, phaseport, work):
    """The stages: [(Chi2 by cycle, Rwp at the end, screen)], the listing of
    the last, or a failure text."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    x, y, scale = road.simulate()
    with open(os.path.join(work, "anglesite.cif"), "w") as f:
        f.write(road.cif_text())
    with open(os.path.join(work, "anglesite.dat"), "w") as f:
        f.write(road.data_text(x, y))
    r = unattended.run([phaseport, "anglesite.cif", "--no-wait"], cwd=work, capture_output=True, text=True)
    if r.returncode != 0:
        return None, None, "phaseport ended with %d:\n%s" % (r.returncode, r.stdout[-1500:])
    kvc = Kvc(os.path.join(work, "anglesite.kvc"))
    first_edit(kvc, 1e-5)
    kvc.save()
    stages, listing = [], ""
    for n in range(1, STAGES + 1):
        kvc = Kvc(os.path.join(work, "anglesite.kvc"))
        stage(kvc, n)
        r = unattended.run([kv2k, "anglesite"], cwd=work, capture_output=True, text=True, time_limit=300,
                           env=dict(os.environ, OMP_NUM_THREADS="2"))
        listing = open(os.path.join(work, "anglesite.out"), errors="replace").read()
        stages.append((cycle_chi2(listing), final_rwp(listing), r.stdout))
        bad = [t for t in BAD if t in r.stdout]
        if r.returncode != 0 or "Normal end" not in r.stdout or bad:
            return stages, listing, "stage %d ended with %d %s:\n%s" % (n, r.returncode, bad, r.stdout[-1500:])
    return stages, listing, None


def main():
    args = [a for a in sys.argv[1:] if a != "--table"]
    kv2k, phaseport = args[:2]
    keep = len(args) > 2
    work = args[2] if keep else tempfile.mkdtemp(prefix="misfit_road_")
    stages, listing, failure = run_road(kv2k, phaseport, work)
    failures = [failure] if failure else []
    for n, (chi2, rwp, screen) in enumerate(stages or [], 1):
        print("stage %d  Rwp %7.3f  Chi2 by cycle %s" % (n, rwp, " ".join("%.4g" % c for c in chi2)))
    if not failure:
        rwps = [s[1] for s in stages]
        for n in range(1, len(rwps)):
            if rwps[n] > rwps[n - 1] * 1.002:
                failures.append("stage %d ends at Rwp %.3f, the stage before at %.3f" % (n + 1, rwps[n], rwps[n - 1]))
            said = end_chi2(stages[n - 1][0], stages[n - 1][2])
            first = stages[n][0][0] if stages[n][0] else float("nan")
            if n < 3 and not abs(first - said) <= 0.005 * said:
                failures.append("stage %d starts at Chi2 %s, stage %d ended at %s" % (n + 1, first, n, said))
        end = end_chi2(stages[-1][0], stages[-1][2])
        if not end < FINAL_CHI2:
            failures.append("the last stage ends at Chi2 %s (below %.1f)" % (end, FINAL_CHI2))
        cell = refined_cell(listing)
        for a, got, want in zip("abc", cell, road.SAMPLE_CELL):
            if abs(got - want) > CELL_TOL:
                failures.append("refined %s %.5f, the pattern's %.5f" % (a, got, want))
        print("cell %s, made with %s" % (" ".join("%.5f" % v for v in cell), road.SAMPLE_CELL))
    for f in failures:
        print("FAILED " + f)
    if not keep and not failures:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
