#!/usr/bin/env python3
"""kv2k and the console programs in a shared job folder, one table of cases
over every output each of their worked examples writes:

- links: another user's link planted at every output's name (and at the
  <name>.tmp a listing grows under), pointing at a file outside the job:
  the file it names is untouched, the output is a file of its own in its
  place;
- modes: every output there before as a private 0600 file (the control file
  too): each comes back 0600 (and the control file's .kvc.old), and a new
  file takes what the umask leaves (077: 0600);
- kill -9 at random moments (kv2k, Pairwell, Fourier, Valdris): every output
  is the earlier file or a whole new one, never cut;
- two runs of one job at once (kv2k, Pairwell): one is refused naming the
  job, the start is kept (the control file or its .kvc.old holds it), every
  file whole.

Usage: check_outputs_shared_folder.py EXAMPLES PROGRAM...  (the executables;
a case whose program is not given is left out)
"""
import os
import random
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

EXAMPLES = os.path.abspath(sys.argv[1])
PROGRAMS = {os.path.basename(p): os.path.abspath(p) for p in sys.argv[2:]}
failures = []


def kv2k_job():
    """corundum_xray with two cycles and the reports on (the report CIF,
    profile, symmetry, reflection and Fourier files, distances)."""
    lines = open(os.path.join(EXAMPLES, "corundum_xray.kvc")).read().split("\n")
    f = lines[6].split()
    for k, v in {9: "3", 11: "-1", 12: "1", 13: "1", 14: "2"}.items():
        f[k] = v
    lines[6] = "".join("%4s" % x for x in f)
    lines[12] = lines[12].replace(" 15  0.10", "  2  0.10")
    m = lines[29].split()
    m[1] = "3"
    lines[29] = "".join("%4s" % x for x in m[:6]) + "  " + "  ".join(m[6:])
    lines[30:30] = ["! Max_dst(dist) (angles)  Bond-Valence Calc.", "      3.0000      0.0000        "]
    return {"job.kvc": "\n".join(lines), "job.dat": open(os.path.join(EXAMPLES, "corundum_xray.dat"), "rb").read()}


def example(name):
    folder = os.path.join(EXAMPLES, name)
    return {f: open(os.path.join(folder, f), "rb").read() for f in os.listdir(folder) if f != "README.md"}


# Name, program, arguments, input files, and the job file that the run
# rewrites with the name its earlier content is kept under (its start, which
# a second run at once must not lose).
CASES = [
    ("kv2k", "kv2k", ["job", "job"], kv2k_job(), ("job.kvc", "job.kvc.old")),
    ("pairwell", "pairwell", ["rutile_new", "--no-wait"], {"rutile_new.lcf" if k == "rutile.lcf" else k: v
                                                            for k, v in example("pairwell").items()},
     ("rutile_new.lcf", "rutile_new.old")),
    ("fourier", "fourier", ["rutile", "--no-wait"], example("fourier"), None),
    ("valdris", "valdris", ["spinel", "--no-wait"], example("valdris"), None),
    ("ionwise", "ionwise", ["LiFePO4.cif", "--no-wait"], example("ionwise"), None),
    ("strativ", "strativ", ["--no-wait", "graphite.stvx"], example("strativ"), None),
    ("thermova", "thermova", ["--no-wait", "CaTiO3"], example("thermova"), None),
    ("magport", "magport", ["mnf2"], example("magport"), None),
    ("phaseport", "phaseport", ["spinel.cif", "--no-wait"], example("phaseport"), None),
    ("quillane", "quillane", ["spinel"], example("quillane"), None),
    ("rigidor", "rigidor", ["benzene"], example("rigidor"), None),
    ("vectrix", "vectrix", ["tbmno3"], example("vectrix"), None),
    ("numfetch", "numfetch", ["-ins", "vr2", "-dir", ".", "-num", "123401", "123404", "-add", "-nor", "100000",
                              "-cod", "spinel", "--no-wait"], example("numfetch"), None),
]
KILLED = {"kv2k", "pairwell", "fourier", "valdris"}


def fresh(work, files):
    os.makedirs(work)
    for name, data in files.items():
        with open(os.path.join(work, name), "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)


def env():
    return dict(os.environ, OMP_NUM_THREADS="1")


def run(exe, args, work, umask=0o022):
    return subprocess.run([exe] + args, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace", timeout=300, env=env(),
                          preexec_fn=lambda: os.umask(umask))


def start(exe, args, work):
    return subprocess.Popen([exe] + args, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.STDOUT, env=env())


def read(path):
    with open(path, "rb") as f:
        return f.read()


def shape(data):
    """A file's lines, counted, and its last line with the digits masked (a
    run's date and clock differ from one run to the next): a whole file has
    the shape of the reference run's."""
    lines = data.split(b"\n")
    return len(lines), re.sub(rb"[0-9]", b"#", lines[-2] if len(lines) > 1 and lines[-1] == b"" else lines[-1])


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def check(ok, what):
    if not ok:
        failures.append(what)


def case_links(root, name, exe, args, files, outputs):
    work, outside = os.path.join(root, name + "_links"), os.path.join(root, name + "_outside")
    fresh(work, files)
    os.makedirs(outside)
    # At the outputs' names and at the names a listing grows under while
    # the run goes (<name>.tmp).
    planted = outputs + [o + ".tmp" for o in outputs]
    for k, o in enumerate(planted):
        victim = os.path.join(outside, "victim%d" % k)
        with open(victim, "w") as f:
            f.write("someone else's file %d\n" % k)
        os.symlink(victim, os.path.join(work, o))
    r = run(exe, args, work)
    check(r.returncode == 0, "%s, planted links: exit %d\n%s" % (name, r.returncode, r.stdout[-800:]))
    for k, o in enumerate(planted):
        check(read(os.path.join(outside, "victim%d" % k)) == b"someone else's file %d\n" % k,
              "%s: the file outside the job that %s pointed at was written" % (name, o))
    for o in outputs:
        path = os.path.join(work, o)
        check(os.path.isfile(path) and not os.path.islink(path), "%s: %s is still the planted link" % (name, o))


def case_modes(root, name, exe, args, files, outputs, job_file):
    work = os.path.join(root, name + "_modes")
    fresh(work, files)
    for o in outputs:
        path = os.path.join(work, o)
        with open(path, "w") as f:
            f.write("the earlier file\n")
        os.chmod(path, 0o600)
    if job_file:
        os.chmod(os.path.join(work, job_file[0]), 0o600)
    r = run(exe, args, work)
    check(r.returncode == 0, "%s, private files: exit %d\n%s" % (name, r.returncode, r.stdout[-800:]))
    kept = outputs + (list(job_file) if job_file else [])
    for o in kept:
        check(mode(os.path.join(work, o)) == 0o600, "%s: %s came back %o, not 0600" % (name, o, mode(os.path.join(work, o))))
    # Files made anew take what the umask leaves.
    work = os.path.join(root, name + "_umask")
    fresh(work, files)
    run(exe, args, work, umask=0o077)
    for o in outputs:
        path = os.path.join(work, o)
        if os.path.exists(path):
            check(mode(path) == 0o600, "%s: a new %s is %o under the umask 077" % (name, o, mode(path)))


def case_kills(root, name, exe, args, files, outputs, reference, seconds):
    rng = random.Random(233)
    earlier = b"the earlier file\n"
    for k in range(12):
        work = os.path.join(root, "%s_kill%d" % (name, k))
        fresh(work, files)
        for o in outputs:
            with open(os.path.join(work, o), "wb") as f:
                f.write(earlier)
        p = start(exe, args, work)
        time.sleep(rng.uniform(0.0, 1.2 * seconds))
        p.send_signal(signal.SIGKILL)
        p.wait()
        for o in outputs:
            data = read(os.path.join(work, o))
            check(data == earlier or shape(data) == shape(reference[o]),
                  "%s killed at a random moment: %s is cut (%d bytes, %d expected)" %
                  (name, o, len(data), len(reference[o])))


def case_two_at_once(root, name, exe, args, files, outputs, reference, job_file):
    job_file, backup = job_file
    start_text = files[job_file] if isinstance(files[job_file], bytes) else files[job_file].encode()
    for k in range(3):
        work = os.path.join(root, "%s_twice%d" % (name, k))
        fresh(work, files)
        first = subprocess.Popen([exe] + args, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, env=env())
        time.sleep(0.02 * k)
        second = subprocess.Popen([exe] + args, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, env=env())
        outs = [p.communicate(timeout=300)[0].decode(errors="replace") for p in (first, second)]
        codes = [first.returncode, second.returncode]
        job, old = os.path.join(work, job_file), os.path.join(work, backup)
        refused = [o for o, c in zip(outs, codes) if c != 0]
        check(len(refused) <= 1, "%s, two runs at once: both failed" % name)
        check(all("is being run by another program" in o and job in o for o in refused),
              "%s, two runs at once: a run failed without naming the job:\n%s" % (name, "\n".join(refused)[-800:]))
        # A run refused: the other's start kept. Both done: the second took
        # the lock once the first had ended, a run after it, from its file.
        if refused:
            check(read(job) == start_text or (os.path.exists(old) and read(old) == start_text),
                  "%s, two runs at once: the start is lost" % name)
        for o in outputs:
            path = os.path.join(work, o)
            if os.path.exists(path):
                check(shape(read(path))[1] == shape(reference[o])[1], "%s, two runs at once: %s is not whole" % (name, o))


with tempfile.TemporaryDirectory() as root:
    for name, program, args, files, job_file in CASES:
        exe = PROGRAMS.get(program)
        if exe is None:
            continue
        work = os.path.join(root, name)
        fresh(work, files)
        t0 = time.monotonic()
        r = run(exe, args, work)
        seconds = time.monotonic() - t0
        if r.returncode != 0:
            failures.append("%s: exit %d on the ordinary road\n%s" % (name, r.returncode, r.stdout[-800:]))
            continue
        # The files the run makes (a job's own file rewritten is no output here).
        outputs = sorted(f for f in os.listdir(work) if f not in files and not f.endswith(".old"))
        reference = {o: read(os.path.join(work, o)) for o in outputs}
        # The copies a run keeps of what it replaces (job.kvc.old) are outputs a link may be planted at too.
        backups = sorted(f for f in os.listdir(work) if f not in files and f.endswith(".old"))
        case_links(root, name, exe, args, files, outputs + backups)
        case_modes(root, name, exe, args, files, outputs, job_file)
        if name in KILLED:
            case_kills(root, name, exe, args, files, outputs, reference, seconds)
        if job_file:
            case_two_at_once(root, name, exe, args, files, outputs, reference, job_file)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
