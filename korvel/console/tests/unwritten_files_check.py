#!/usr/bin/env python3
"""Files a kv2k run cannot write are named, with the system's reason, and
the run ends with a non-zero exit; the files it can write are written.

- A job name of 246 characters: the job's own files (.out, .cif, .prf,
  .hkl, .sum) fit the folder's limit of 255 bytes, the distance CIF
  (<name>_1_dis.cif) does not; it is refused by name, the others are there.
- A run whose files may not grow beyond 40 kB (RLIMIT_FSIZE, as a disk that
  fills): the run fails naming the file it could not finish and the reason,
  and the data file is untouched.
- A sparse control file (its text, then a hole to 2 GiB) is no text from
  the hole on: refused naming it, nothing written or kept.
- A sparse published CIF at the report's name: without a limit it is kept
  as job.cif.old, a copy with the holes kept, at once; within a file-size
  limit of 4 MB (the limit's signal not ignored, as a user's shell leaves
  it) the copy cannot be made: it is named with its reason and left as it
  was, and the run is not killed.
- A folder at the .kvc.old: the run ends normally, the control file stays
  as it was, the refined values go to job.new, named on the screen and in
  the listing.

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


def sparse(name, head):
    with open(name, "wb") as f:
        f.write(head)
        f.truncate(SPARSE)


# A control file whose text a hole to 2 GiB follows is no text from there on:
# refused naming it, nothing written, nothing kept.
with tempfile.TemporaryDirectory() as work:
    kvc = os.path.join(work, "job.kvc")
    text = control_file(False).encode()
    sparse(kvc, text)
    shutil.copy(os.path.join(EXAMPLES, "corundum_xray.dat"), os.path.join(work, "job.dat"))
    r = run(work, "job", 4 << 20, ignore_signal=False)
    check(r.returncode != 0 and kvc in r.stdout and "a sparse file" in r.stdout,
          "sparse control file: not refused by name (exit %d)\n%s" % (r.returncode, r.stdout[-2000:]))
    with open(kvc, "rb") as f:
        check(f.read(len(text)) == text and os.path.getsize(kvc) == SPARSE, "sparse control file: it changed")
    check(sorted(os.listdir(work)) == ["job.dat", "job.kvc"], "sparse control file: files made: %s" % os.listdir(work))

# A sparse file the run keeps at a name it writes (a published CIF at the
# report's name): kept as job.cif.old with its holes, at once; within a
# file-size limit of 4 MB (the limit's signal not ignored, as a user's
# shell leaves it) the copy cannot be made: the CIF is named with the
# reason and left as it was, the run is not killed, nothing is left behind.
with tempfile.TemporaryDirectory() as work:
    kvc, cif, cif_old = (os.path.join(work, "job" + e) for e in (".kvc", ".cif", ".cif.old"))
    text = control_file(False)
    head = b"data_published\n_cell_length_a 4.7602\n"
    shutil.copy(os.path.join(EXAMPLES, "corundum_xray.dat"), os.path.join(work, "job.dat"))
    open(kvc, "w").write(text)
    sparse(cif, head)
    r = run(work, "job", 4 << 20, ignore_signal=False)
    check(r.returncode in (0, 1) and "job.cif.old" in r.stdout and "File too large" in r.stdout,
          "sparse CIF under a 4 MB limit: exit %d, the .old not named\n%s" % (r.returncode, r.stdout[-2000:]))
    with open(cif, "rb") as f:
        check(f.read(len(head)) == head and os.path.getsize(cif) == SPARSE, "sparse CIF under a limit: it changed")
    check(not [n for n in os.listdir(work) if ".tmp" in n], "sparse CIF under a limit: temporaries left behind")
    # Without a limit: the copy keeps the holes and takes no room.
    open(kvc, "w").write(text)
    r = run(work, "job")
    check(r.returncode == 0, "sparse CIF, no limit: exit %d\n%s" % (r.returncode, r.stdout[-2000:]))
    st = os.stat(cif_old) if os.path.exists(cif_old) else None
    check(st is not None and st.st_size == SPARSE and st.st_blocks * 512 < (1 << 20),
          "sparse CIF: the job.cif.old is %s" % ("missing" if st is None else "%d MB on the disk" % (st.st_blocks // 2048)))
    with open(cif_old, "rb") as f:
        check(f.read(len(head)) == head, "sparse CIF: job.cif.old is not the published file")
    check(open(cif, "rb").read(5) != b"data_p" and os.path.getsize(cif) < SPARSE, "sparse CIF: the report was not written")

# A control file that cannot be kept as its .old (a folder stands there):
# the run still ends normally, the control file stays as it was, the
# refined values go to job.new, and the screen and the listing name the
# .kvc.old with its reason and job.new.
with tempfile.TemporaryDirectory() as work:
    kvc, old, new = (os.path.join(work, "job" + e) for e in (".kvc", ".kvc.old", ".new"))
    text = control_file(False)
    open(kvc, "w").write(text)
    os.mkdir(old)
    shutil.copy(os.path.join(EXAMPLES, "corundum_xray.dat"), os.path.join(work, "job.dat"))
    r = run(work, "job")
    check(r.returncode == 0, "a folder at the .kvc.old: exit %d\n%s" % (r.returncode, r.stdout[-2000:]))
    check(open(kvc).read() == text and os.path.isdir(old), "a folder at the .kvc.old: the control file or the folder changed")
    written = open(new).read() if os.path.isfile(new) else ""
    check(written.split("\n")[0] == text.split("\n")[0] and len(written) > len(text) // 2 and written.endswith("\n"),
          "a folder at the .kvc.old: the refined values are in no whole job.new")
    where = "Current parameters are saved in a file of extension NEW: " + new
    listing = open(os.path.join(work, "job.out"), errors="replace").read()
    for place, content in (("the screen", r.stdout), ("the listing", listing)):
        check(("Cannot keep %s as %s" % (kvc, old)) in content and where in content,
              "a folder at the .kvc.old: %s does not name the .old and job.new" % place)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
