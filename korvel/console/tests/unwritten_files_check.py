#!/usr/bin/env python3
"""Files a kv2k run cannot write are named, with the system's reason, and
the run ends with a non-zero exit; the files it can write are written.

- A job name of 246 characters: the job's own files (.out, .cif, .prf,
  .hkl, .sum) fit the folder's limit of 255 bytes, the distance CIF
  (<name>_1_dis.cif) does not; it is refused by name, the others are there.
- A run whose files may not grow beyond 40 kB (RLIMIT_FSIZE, as a disk that
  fills): the run fails naming the file it could not finish and the reason,
  and the data file is untouched.

Usage: unwritten_files_check.py KV2K EXAMPLES
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

KV2K, EXAMPLES = os.path.abspath(sys.argv[1]), sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def control_file(distances):
    """corundum_xray.kvc with the report CIF (Rpa -1) and the reflection list
    (Hkl 1); with `distances` the distance calculation too (Jdi 3)."""
    lines = open(os.path.join(EXAMPLES, "corundum_xray.kvc")).read().split("\n")
    flags = lines[6].split()
    flags[11], flags[12], flags[13] = "-1", "0", "1"
    lines[6] = "".join("%4s" % f for f in flags)
    if distances:
        more = lines[29].split()
        more[1] = "3"
        lines[29] = "".join("%4s" % f for f in more[:6]) + "  " + "  ".join(more[6:])
        lines[30:30] = ["! Max_dst(dist) (angles)  Bond-Valence Calc.", "      3.0000      0.0000        "]
    return "\n".join(lines)


def run(folder, code, limit=None):
    def limited():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        if limit:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return subprocess.run([KV2K, code, code], cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=600, preexec_fn=limited)


with tempfile.TemporaryDirectory() as work:
    code = "c" * 246
    open(os.path.join(work, code + ".kvc"), "w").write(control_file(True))
    shutil.copy(os.path.join(EXAMPLES, "corundum_xray.dat"), os.path.join(work, code + ".dat"))
    r = run(work, code)
    check(r.returncode != 0, "long name: exit 0")
    dis = os.path.join(work, code + "_1_dis.cif")
    check(dis + " (File name too long)" in r.stdout, "long name: the distance CIF not named with its reason:\n" +
          r.stdout[-2000:])
    for ext in (".out", ".cif", ".prf", ".hkl", ".sum", "_1.dis"):
        check(os.path.getsize(os.path.join(work, code + ext)) > 0, "long name: no " + ext)

with tempfile.TemporaryDirectory() as work:
    open(os.path.join(work, "job.kvc"), "w").write(control_file(False))
    shutil.copy(os.path.join(EXAMPLES, "corundum_xray.dat"), os.path.join(work, "job.dat"))
    data = open(os.path.join(work, "job.dat"), "rb").read()
    r = run(work, "job", 40 * 1024)
    check(r.returncode != 0, "limited files: exit 0")
    named = [l for l in r.stdout.splitlines() if "Error writing" in l and "(File too large)" in l and work in l]
    check(named, "limited files: no file named with its reason:\n" + r.stdout[-2000:])
    check(open(os.path.join(work, "job.dat"), "rb").read() == data, "limited files: the data file changed")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
