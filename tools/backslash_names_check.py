#!/usr/bin/env python3
"""Each console program run from the folder above its worked example, with
the example's file named through a backslash (sub\\rutile, as a path
written on Windows): the run reads the file in sub/, ends with exit 0 and
writes every file beside it, none under a name holding the backslash.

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

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
