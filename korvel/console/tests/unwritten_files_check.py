#!/usr/bin/env python3
"""Files a kv2k run cannot write are named, with the system's reason, and
the run ends with a non-zero exit; the files it can write are written.

- A job name of 246 characters: the job's own files (.out, .cif, .prf,
  .hkl, .sum) fit the folder's limit of 255 bytes, the distance CIF
  (<name>_1_dis.cif) does not; it is refused by name, the others are there.
- A run whose files may not grow beyond 40 kB (RLIMIT_FSIZE, as a disk that
  fills): the run fails naming the file it could not finish and the reason,
  and the data file is untouched.
- A sparse control file (its text, then a hole to 2 GiB) and a sparse
  .kvc.old: without a limit the .kvc.old is a copy with the holes kept, at
  once; within a file-size limit of 4 MB (the limit's signal not ignored,
  as a user's shell leaves it) the copy cannot be made, and the run still
  ends normally: the control file and the earlier .kvc.old stay as they
  were, the refined values go to job.new, and the screen and the listing
  name the .kvc.old with its reason and job.new.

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


def run(folder, code, limit=None, ignore_signal=True):
    def limited():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN if ignore_signal else signal.SIG_DFL)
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

SPARSE = 2 << 30
with tempfile.TemporaryDirectory() as work:
    kvc, old, new = (os.path.join(work, "job" + e) for e in (".kvc", ".kvc.old", ".new"))
    text = control_file(False).encode()
    for name, head in ((kvc, text), (old, b"an earlier copy\n")):
        with open(name, "wb") as f:
            f.write(head)
            f.truncate(SPARSE)
    shutil.copy(os.path.join(EXAMPLES, "corundum_xray.dat"), os.path.join(work, "job.dat"))
    r = run(work, "job", 4 << 20, ignore_signal=False)
    check(r.returncode == 0, "sparse control file under a 4 MB limit: exit %d\n%s" % (r.returncode, r.stdout[-2000:]))
    with open(kvc, "rb") as f:
        check(f.read(len(text)) == text and os.path.getsize(kvc) == SPARSE, "sparse control file: it changed")
    with open(old, "rb") as f:
        check(f.read(16) == b"an earlier copy\n" and os.path.getsize(old) == SPARSE, "sparse control file: the .kvc.old changed")
    # The control file written under the other name: its title, and its end.
    written = open(new, "rb").read() if os.path.isfile(new) else b""
    check(written.split(b"\n")[0] == text.split(b"\n")[0] and len(written) > len(text) // 2 and written.endswith(b"\n"),
          "sparse control file: the refined values are in no whole job.new")
    said = "Cannot keep %s as %s (File too large): the control file is left as it was" % (kvc, old)
    where = "Current parameters are saved in a file of extension NEW: " + new
    listing = open(os.path.join(work, "job.out"), errors="replace").read()
    for place, content in (("the screen", r.stdout), ("the listing", listing)):
        check(said in content and where in content, "sparse control file: %s does not name the .old and job.new" % place)
    check(not [n for n in os.listdir(work) if ".tmp" in n], "sparse control file: temporaries left behind")
    # Without a limit: the copy keeps the holes and takes no room.
    os.remove(new)
    r = run(work, "job")
    check(r.returncode == 0, "sparse control file, no limit: exit %d" % r.returncode)
    st = os.stat(old)
    check(st.st_size == SPARSE and st.st_blocks * 512 < (1 << 20), "sparse control file: the .kvc.old is %d MB on the disk"
          % (st.st_blocks // 2048))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
