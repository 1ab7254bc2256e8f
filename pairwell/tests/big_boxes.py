"""Boxes too big for the pair keys are refused before the memory they imply
is taken: P 1 boxes of 4,921 and 19,381 atoms (their pair kinds, the square
of the atoms, beyond the keys' 65,536: 361 atoms at most) and a supercell of
337,500 atoms (beyond the keys' 262,144). Each run ends with exit 1 and a
message naming the limit, the file and the line, within 1 s of processor
time and 50 MB of peak resident memory (both from the run's own rusage, so
that a loaded machine does not move them).

Usage: big_boxes.py PAIRWELL"""
import os
import random
import subprocess
import sys
import tempfile

PAIRWELL = os.path.abspath(sys.argv[1])


def box(n, supcel=(1, 1, 1)):
    rng = random.Random(n)
    side = (n / 0.1) ** (1.0 / 3.0)
    lines = ["PATTERN_1", "RADIATION X", "PDF_RANGE 0.5 0.01 20.0", "PHASE_1 1.0",
             "SUPCEL %d %d %d N" % supcel, "Cell %.4f %.4f %.4f 90 90 90" % (side, side, side), "Spgr P 1"]
    lines += ["Atom C%d C %.5f %.5f %.5f 0.5 1.0" % (k + 1, rng.random(), rng.random(), rng.random()) for k in range(n)]
    return "\n".join(lines + ["END", ""])


CASES = [
    ("box_4921", box(4921), "Phase 1 has 4921 atoms in its asymmetric unit, 12110581 kinds of pairs: the pair keys "
                            "hold 65536 kinds, those of 361 atoms at most (%s, line 4)"),
    ("box_19381", box(19381), "Phase 1 has 19381 atoms in its asymmetric unit, 187821271 kinds of pairs: the pair "
                              "keys hold 65536 kinds, those of 361 atoms at most (%s, line 4)"),
    ("supercell_337500", box(100, (15, 15, 15)), "The supercell of phase 1 would hold 337500 atoms: the pair keys hold "
                                                 "262144 at most (%s, line 5)"),
]
FAILS = []
with tempfile.TemporaryDirectory() as d:
    for name, text, says in CASES:
        path = os.path.join(d, name + ".lcf")
        with open(path, "w") as f:
            f.write(text)
        run = subprocess.Popen([PAIRWELL, name, "calc", "--no-wait"], cwd=d, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        out = run.stdout.read()
        _, status, usage = os.wait4(run.pid, 0)
        code = os.waitstatus_to_exitcode(status)
        cpu, peak_mb = usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0
        print("%s: exit %d, %.2f s of processor time, %.1f MB at most" % (name, code, cpu, peak_mb))
        if code != 1:
            FAILS.append("%s: exit %d, not 1" % (name, code))
        if says % (name + ".lcf") not in out:
            FAILS.append("%s: no '%s' in\n%s" % (name, says % (name + ".lcf"), out[-600:]))
        if cpu > 1.0:
            FAILS.append("%s: %.2f s of processor time before the refusal" % (name, cpu))
        if peak_mb > 50.0:
            FAILS.append("%s: %.1f MB taken before the refusal" % (name, peak_mb))
for f in FAILS:
    print("FAIL:", f)
sys.exit(1 if FAILS else 0)
