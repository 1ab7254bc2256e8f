#!/usr/bin/env python3
"""Each console program run from the folder above its worked example, with
the example's file named through a backslash (sub\\rutile, as a path
written on Windows): the run reads the file in sub/, ends with exit 0 and
writes every file beside it, none under a name holding the backslash. And
where no folder sub/ stands, a backslash is a character of the name: a job
file named back\\slash.cif is the job back\\slash, whose control file names
itself and its data file by the whole name.

Usage: backslash_names_check.py EXAMPLES PROGRAM...  (the executables; a
case whose program is not given is left out)
"""
import os
import shutil
import subprocess
import sys
import tempfile

EXAMPLES = sys.argv[1]
PROGRAMS = {os.path.basename(p): os.path.abspath(p) for p in sys.argv[2:]}
# Example, program, arguments ("@" marks the file named through sub\).
CASES = [
    ("fourier", "fourier", ["@rutile"]),
    ("valdris", "valdris", ["@spinel"]),
    ("ionwise", "ionwise", ["@LiFePO4.cif", "--no-wait"]),
    ("strativ", "strativ", ["--no-wait", "@graphite.stvx"]),
    ("thermova", "thermova", ["--no-wait", "@CaTiO3"]),
    ("magport", "magport", ["@mnf2"]),
    ("pairwell", "pairwell", ["@rutile"]),
    ("phaseport", "phaseport", ["@spinel.cif"]),
    ("quillane", "quillane", ["@spinel"]),
    ("rigidor", "rigidor", ["@benzene"]),
    ("vectrix", "vectrix", ["@tbmno3"]),
]
failures = []


for example, name, args in CASES:
    exe = PROGRAMS.get(name)
    if exe is None:
        continue
    with tempfile.TemporaryDirectory() as work:
        shutil.copytree(os.path.join(EXAMPLES, example), os.path.join(work, "sub"))
        before = set(os.listdir(os.path.join(work, "sub")))
        argv = [exe] + ["sub\\" + a[1:] if a.startswith("@") else a for a in args]
        r = subprocess.run(argv, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, errors="replace", timeout=300)
        stray = sorted(f for f in os.listdir(work) if f != "sub")
        written = set(os.listdir(os.path.join(work, "sub"))) - before
        if r.returncode != 0:
            failures.append("%s: exit %d\n%s" % (" ".join(argv[1:]), r.returncode, r.stdout[-1500:]))
        if stray:
            failures.append("%s: files beside the folder, not in it: %s" % (" ".join(argv[1:]), stray))
        if not written:
            failures.append("%s: nothing written in sub/" % " ".join(argv[1:]))

# A file whose own name holds a backslash: the job is named by all of it.
exe = PROGRAMS.get("phaseport")
if exe is not None:
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(EXAMPLES, "phaseport", "spinel.cif"), os.path.join(work, "back\\slash.cif"))
        r = subprocess.run([exe, "back\\slash.cif", "--no-wait"], cwd=work, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace", timeout=300)
        kvc = os.path.join(work, "back\\slash.kvc")
        if r.returncode != 0 or not os.path.isfile(kvc):
            failures.append("phaseport back\\slash.cif: exit %d, %s\n%s" % (r.returncode, sorted(os.listdir(work)),
                                                                          r.stdout[-1500:]))
        else:
            head = [l for l in open(kvc, errors="replace").read().splitlines() if l.startswith("! Files =>")]
            want = "! Files => DAT-file: back\\slash.dat,  KVC-file: back\\slash"
            if head != [want]:
                failures.append("phaseport back\\slash.cif: the control file names %r, not %r" % (head, want))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
