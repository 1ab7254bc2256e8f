"""Damaged job files: sizes beyond what a run can hold (a long cell, a huge
Qmax, a grid of too many points or too long a range, too many iterations or
cycles), a tolerance or box beyond single precision, a scale or phase fraction
no fit starts from, an observed point off its file's grid, a restraint's symmetry
code that names no operator, and a pattern without its data file (a
repeated PATTERN_1 line, no PDFGETFILE line). Each run must end, with a
non-zero exit and a message naming the file, the line and the limit, before
it allocates anything for them. The time limit is there to catch a hang, on
a loaded machine and under the sanitizers: it measures no speed.

Usage: damaged_jobs.py PAIRWELL DATA_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

PAIRWELL, DATA = os.path.abspath(sys.argv[1]), sys.argv[2]
# File, mode, what the message must hold.
CASES = [
    # Beyond any crystal: refused by the structure reader before the search.
    ("long_cell", "calc", "the cell length c must lie between 0.1 and 10000 angstroms (long_cell.lcf, line 8)"),
    ("huge_qmax", "calc", "QMAX must lie within 0 and 1000 1/Angstrom: 1.0E30 (huge_qmax.lcf, line 3)"),
    ("tiny_step", "calc", "PDF_RANGE must lie within 0 and 1000 Angstroms in at most 200000 points: 0.5 1.0E-9 8.0 "
                          "(tiny_step.lcf, line 2)"),
    ("huge_rmax", "calc", "PDF_RANGE must lie within 0 and 1000 Angstroms in at most 200000 points: 0.5 0.01 8.0E6 "
                          "(huge_rmax.lcf, line 2)"),
    ("huge_iterations", "calc", "GLOBAL_ITERATIONS must lie within 1 and 1000: 1.0E30 (huge_iterations.lcf, line 3)"),
    ("huge_cycles", None, "The value after maxcyc must lie within 0 and 100000 (huge_cycles.lcf, line 17)"),
    ("single_qmax", "calc", "The value 1E300 of QMAX lies beyond single precision (single_qmax.lcf, line 8)"),
    ("huge_tol", None, "The value after tol lies beyond single precision: 1e300 (huge_tol.lcf, line 18)"),
    ("huge_boxp", None, "The value after boxp lies beyond single precision: 1e39 (huge_boxp.lcf, line 17)"),
    ("repeated_pattern", None,
     "Error opening the file: no PDFGETFILE line in pattern 1 (repeated_pattern.lcf, line 1)"),
    ("no_datafile", None, "Error opening the file: no PDFGETFILE line in pattern 1 (no_datafile.lcf, line 1)"),
    # Operator 655 of a group of 4 (the code "_2.655" was meant).
    ("bad_code", None, "The symmetry code _2_655 of a restraint names none of the 4 operators of phase 1 "
                       "(bad_code.rest, line 9)"),
    # A scale or a fraction that no fit starts from, and a point off the
    # grid of its file (r = 1e-45 on line 6).
    ("huge_scale", None, "SCALE_FACTOR must lie within 1e-6 and 1000: 9E18 (huge_scale.lcf, line 7)"),
    ("huge_fraction", None, "The concentration of a phase must lie within 0 and 99.99: 2147483648 "
                            "(huge_fraction.lcf, line 9)"),
    ("bad_grid", None, "(bad_grid.dat, line 6)"),
    # nan and inf where a default would stand in for a value that does not
    # read, and a box no annealing or fit can hold: refused at their line.
    ("nan_range", "calc", "The value NAN of PDF_RANGE is no finite number (nan_range.lcf, line 2)"),
    ("infinite_box", None, "The number inf is no finite value below 1e6 in magnitude: line 21 of infinite_box.lcf"),
]
# The nickel job of huge_scale.lcf with its scale mended and one line
# changed: (name, mode, (old, new) of the job or of ni_obs.dat, message).
# Each keyword value that does not read was a default in silence (a
# supercell ignored, a density from the cell), an atom written twice made
# a run of minutes, a G(r) of 1E38 a chi2 of Infinity ended as a success,
# and a cell edge of 1000 A a fit of millions of pairs a cycle.
BASE = "huge_scale"
EDITS = [
    ("supcel_zero", None, ("SUPCEL 2 2 2 N", "SUPCEL 0 2 2 N"),
     "SUPCEL needs three whole multipliers from 1 to 100: 0 2 2 N (supcel_zero.lcf, line 11)"),
    ("supcel_large", None, ("SUPCEL 2 2 2 N", "SUPCEL 200 2 2 N"),
     "SUPCEL needs three whole multipliers from 1 to 100: 200 2 2 N (supcel_large.lcf, line 11)"),
    ("supcel_word", None, ("SUPCEL 2 2 2 N", "SUPCEL 2 2x 2 N"),
     "SUPCEL needs three whole multipliers from 1 to 100: 2 2X 2 N (supcel_word.lcf, line 11)"),
    ("dns_word", None, ("DELTAS 1.0 0.5", "DELTAS 1.0 0.5\nDNS 8.x9"),
     "DNS must be a mass density above 0 and up to 100 g/cm^3: 8.X9 (dns_word.lcf, line 13)"),
    ("dns_huge", None, ("DELTAS 1.0 0.5", "DELTAS 1.0 0.5\nDNS 2147483648"),
     "DNS must be a mass density above 0 and up to 100 g/cm^3: 2147483648 (dns_huge.lcf, line 13)"),
    ("rcut_word", None, ("DELTAS 1.0 0.5", "DELTAS 1.0 0.5\nRCUT 3.x"),
     "RCUT must lie within 0 and 1000 Angstroms: 3.X (rcut_word.lcf, line 13)"),
    ("qmax_word", None, ("DAMP 0.05", "DAMP 0.05\nQMAX 2x5"),
     "QMAX must lie within 0 and 1000 1/Angstrom: 2X5 (qmax_word.lcf, line 9)"),
    ("range_word", None, ("PDF_RANGE 1.0 0.02 10.0", "PDF_RANGE 1.0 0.0x2 10.0"),
     "PDF_RANGE needs rmin, a step above 0 and rmax above rmin: 1.0 0.0X2 10.0 (range_word.lcf, line 6)"),
    ("atom_twice", None, ("Atom Ni Ni 0 0 0 0.5 1.0", "Atom Ni Ni 0 0 0 0.5 1.0\n" * 1000),
     "The atom Ni stands on the place of atom Ni of the same species (line 15) and fills it beyond the whole "
     "site: an atom written twice is no structure (atom_twice.lcf, line 16)"),
    ("gr_huge", None, ("   1.06000    -1.194804", "   1.06000      1E38   "),
     "A G(r) value or sigma beyond 1e6 in magnitude at r = 1.060000 in "),
    ("long_cell_edge", None, ("Cell 3.54 3.54 3.54", "Cell 1000 1000 1000"),
     "Angstroms; at most 500 can be held (long_cell_edge.lcf, line 13)"),
    # The fit refused a negative tolerance, and the job ended 0 unfitted.
    ("tol_negative", None, ("TOL 1.0E-5", "TOL -2147483649"),
     "The value after tol must not be negative (tol_negative.lcf, line 18)"),
    # A word that only starts with a number ran 12 cycles.
    ("maxcyc_word", None, ("MAXCYC 50", "MAXCYC 12x5"), "Unreadable value after maxcyc (maxcyc_word.lcf, line 17)"),
]
FAILS = []
with tempfile.TemporaryDirectory() as d:
    for name, mode, (old, new), says in EDITS:
        with open(os.path.join(DATA, "damaged", BASE + ".lcf")) as f:
            job = f.read().replace("SCALE_FACTOR 9e18", "SCALE_FACTOR 1.0")
        with open(os.path.join(DATA, "ni_obs.dat")) as f:
            obs = f.read()
        if old in job:
            job = job.replace(old, new, 1)
        elif old in obs:
            obs = obs.replace(old, new, 1)
            job = job.replace("ni_obs.dat", name + ".dat")
        else:
            FAILS.append("%s: %r is in neither file" % (name, old))
            continue
        with open(os.path.join(d, name + ".lcf"), "w") as f:
            f.write(job)
        with open(os.path.join(d, name + ".dat"), "w") as f:
            f.write(obs)
        CASES.append((name, mode, says))

    for data in ("ni_obs.dat", "amide_obs.dat"):
        shutil.copy(os.path.join(DATA, data), d)
    for name, mode, says in CASES:
        for ext in (".lcf", ".rest", ".dat"):
            if os.path.exists(os.path.join(DATA, "damaged", name + ext)):
                shutil.copy(os.path.join(DATA, "damaged", name + ext), d)
        try:
            run = subprocess.run([PAIRWELL, name] + ([mode] if mode else []), cwd=d, stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True, timeout=300)
        except subprocess.TimeoutExpired:
            FAILS.append(name + ": still running after 300 s")
            continue
        if run.returncode == 0:
            FAILS.append("%s: exit 0" % name)
        if says not in run.stdout:
            FAILS.append("%s: no '%s' in\n%s" % (name, says, run.stdout[-600:]))
for f in FAILS:
    print("FAIL:", f)
sys.exit(1 if FAILS else 0)
