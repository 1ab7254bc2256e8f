#!/usr/bin/env python3
"""The example of Sievra: the space groups that the spinel single-crystal
data of the Quillane example allow (the same simulated spinel.hkl), with
an input file spinel.lcf that presets the dialog for the cubic system and
a session that presses Run, then Exit.

--run WORK example_kit_session: the session is run through Sievra's own
main routine on the recording kit with spinel.lcf as its argument, and
spinel.spg must list exactly the cubic groups that no strong observed
reflection contradicts, each with the number of absences it explains, as
gemmi's operators give them (good: I > 3 sigma; strong: I above 1 % of the
largest), ranked by that number with F d -3 m first, and the number of
good reflections counted from the file.
"""
import os
import re
import sys

try:
    import gemmi
    import numpy as np  # noqa: F401  (the Quillane generator's simulation)
except ImportError:
    print("python3-gemmi is needed", file=sys.stderr)
    sys.exit(77)

import example_support as ex
import make_example_quillane as quillane

NAME = "sievra"
THRESHOLD, N_SIGMA = 1.0, 3.0

INPUT = """TITL Spinel MgAl2O4, Mo Kalpha single-crystal intensities simulated with cctbx
FILE spinel.hkl
! the crystal system to test (M O T R H C) and whether centred lattices are tried
SYST C
CENT Y
! observed: above THRE per cent of the strongest, and above NSIG sigma
THRE %.1f
NSIG %.1f
! the layout of spinel.hkl: 0 = SHELX (3i4, 2f8.2)
HKL_ 0
LAMB 0.71073
CELL 8.083 8.083 8.083 90 90 90
""" % (THRESHOLD, N_SIGMA)

SESSION = """# A session of Sievra's window, started as `sievra spinel.lcf`: the
# dialog opens filled from spinel.lcf; press Run, then Exit.
press Run
press Exit
"""


def make_files():
    hkl = "".join("%4d%4d%4d%8.2f%8.2f\n" % r for r in quillane.measurements())
    return {"spinel.lcf": INPUT, "session.txt": SESSION, "spinel.hkl": hkl}


def reflections(path):
    rows = []
    for line in open(path):
        h = (int(line[0:4]), int(line[4:8]), int(line[8:12]))
        if h == (0, 0, 0):
            break
        rows.append((h, float(line[12:20]), float(line[20:28])))
    return rows


def absences(ops, rows, threshold):
    """None when a strong good reflection is absent in the group, else the absences it explains."""
    count = 0
    for k, (h, i, s) in enumerate(rows):
        if not ops.is_systematically_absent(list(h)):
            continue
        good = k == 0 or i > N_SIGMA * s   # the first reflection is taken as good
        if good and i > threshold:
            return None
        if not good or i < threshold:
            count += 1
    return count


def run_checks(work, programs):
    session, = programs
    ex.run([session, "sievra", "session.txt", "spinel.lcf"], work)
    report = open(os.path.join(work, "spinel.spg")).read()
    rows = reflections(os.path.join(work, "spinel.hkl"))
    threshold = 0.01 * THRESHOLD * max(i for _, i, _ in rows)
    faults = []
    good = sum(1 for k, (_, i, s) in enumerate(rows) if i > N_SIGMA * s)
    m = re.search(r"Number of good reflections\s*:\s*(\d+)", report)
    if not m or int(m.group(1)) != good:
        faults.append("good reflections: %s, counted %d" % (m and m.group(1), good))
    listed = re.findall(r"^\s+(\d+)\s{19}(.{12})\s{10}(.{16})\s*(\d+)\s*$", report, re.M)
    want = {}
    for number in range(195, 231):
        n = absences(gemmi.find_spacegroup_by_number(number).operations(), rows, threshold)
        if n is not None:
            want[number] = n
    got = {}
    for number, symbol, hall, count in listed:
        ops = gemmi.symops_from_hall(hall.strip())
        n = absences(ops, rows, threshold)
        got[int(number)] = int(count)
        if n != int(count):
            faults.append("%s (%s): %s absences, gemmi's operators %s" % (symbol.strip(), hall.strip(), count, n))
    if got != want:
        faults.append("groups listed %s, gemmi allows %s" % (sorted(got), sorted(want)))
    counts = [int(r[3]) for r in listed]
    if counts != sorted(counts, reverse=True) or not listed or int(listed[0][0]) not in \
            [n for n, c in got.items() if c == counts[0]] or got.get(227) != counts[0]:
        faults.append("ranking: %s, F d -3 m (227) not first" % [(r[0], r[3]) for r in listed])
    return faults


if __name__ == "__main__":
    sys.exit(ex.main(NAME, make_files, run_checks))
