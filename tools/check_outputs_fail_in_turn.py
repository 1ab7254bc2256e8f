#!/usr/bin/env python3
"""Every output of kv2k, Pairwell, Fourier and Valdris made to fail in turn.

Each job is run once in a fresh copy to learn the files it writes; then,
for every such file and every way of failing, once more in a fresh copy:

- a folder of the file's name;
- a full disk for that file alone (LD_PRELOAD of the full-disk shim, whose
  writes to the file fail with ENOSPC), an earlier file of that name planted;

the run must end with exit 1, name the file by its whole path with the
system's reason, leave the earlier file as it was, and write every other
file. The one exception is the control file's backup, kv2k's
<code>.kvc.old: a run that cannot keep it leaves the control file as it
was, writes its values to <code>.new and ends normally (exit 0), naming
the .kvc.old and the reason. A read-only folder fails the whole run with the reason named and the
inputs untouched; and kv2k jobs of 245 to 251 characters write every
derived name that fits the folder's limit of 255 bytes and name, with its
reason, every one that does not (the control file's backup always
<code>.kvc.old, never a cut name).

The other console programs' worked examples go the same road.

Usage: check_outputs_fail_in_turn.py PRELOAD EXAMPLES PROGRAM...  (the
executables; a job whose program is not given is left out)
"""
import concurrent.futures
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PRELOAD, EXAMPLES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
PROGRAMS = {os.path.basename(p): os.path.abspath(p) for p in sys.argv[3:]}
KV2K = PROGRAMS.get("kv2k")
failures = []
REASON = {"folder": "Is a directory", "full": "No space left on device"}


def kv2k_job(flags, more=None, distances=False):
    """corundum_xray.kvc with two cycles and the output flags of line 7
    changed (index: value), and of the phase's second flag line."""
    lines = open(os.path.join(EXAMPLES, "corundum_xray.kvc")).read().split("\n")
    f = lines[6].split()
    for k, v in flags.items():
        f[k] = v
    lines[6] = "".join("%4s" % x for x in f)
    lines[12] = lines[12].replace(" 15  0.10", "  2  0.10")
    m = lines[29].split()
    for k, v in (more or {}).items():
        m[k] = v
    lines[29] = "".join("%4s" % x for x in m[:6]) + "  " + "  ".join(m[6:])
    if distances:
        lines[30:30] = ["! Max_dst(dist) (angles)  Bond-Valence Calc.", "      3.0000      0.0000        "]
    return "\n".join(lines)


def kv2k_files(code, text):
    return {code + ".kvc": text, code + ".dat": open(os.path.join(EXAMPLES, "corundum_xray.dat"), "rb").read()}


def example_files(name):
    folder = os.path.join(EXAMPLES, name)
    return {f: open(os.path.join(folder, f), "rb").read() for f in os.listdir(folder) if f != "README.md"}


# Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana (line 7, from 0)
REPORTS = kv2k_job({9: "3", 11: "-1", 12: "1", 13: "1", 14: "2"}, {1: "3"}, distances=True)
SAVES = kv2k_job({0: "2", 1: "2", 3: "1", 9: "3", 11: "2", 13: "1", 14: "6"}, {0: "1"})
BVEL_LCF = open(os.path.join(EXAMPLES, "valdris", "spinel.lcf")).read().split("\nDISTANCE")[0] + \
    "\nDISTANCE\nBVEL 20 20 20 Mg+2 6.0 1.0\nOUTMAP\n"
JOBS = [(what, PROGRAMS[program], args, files) for what, program, args, files in [
    ("kv2k reports", "kv2k", ["job", "job"], kv2k_files("job", REPORTS)),
    ("kv2k save files", "kv2k", ["job", "job"], kv2k_files("job", SAVES)),
    ("pairwell", "pairwell", ["rutile", "--no-wait"], example_files("pairwell")),
    ("fourier", "fourier", ["rutile", "--no-wait"], example_files("fourier")),
    ("valdris", "valdris", ["spinel", "--no-wait"], example_files("valdris")),
    ("valdris map", "valdris", ["spinel", "--no-wait"], {"spinel.lcf": BVEL_LCF}),
    ("ionwise", "ionwise", ["LiFePO4.cif", "--no-wait"], example_files("ionwise")),
    ("strativ", "strativ", ["--no-wait", "graphite.stvx"], example_files("strativ")),
    ("thermova", "thermova", ["--no-wait", "CaTiO3"], example_files("thermova")),
    ("magport", "magport", ["mnf2"], example_files("magport")),
    ("phaseport", "phaseport", ["spinel.cif", "--no-wait"], example_files("phaseport")),
    ("quillane", "quillane", ["spinel"], example_files("quillane")),
    ("rigidor", "rigidor", ["benzene"], example_files("rigidor")),
    ("vectrix", "vectrix", ["tbmno3"], example_files("vectrix")),
    ("numfetch", "numfetch", ["-ins", "vr2", "-dir", ".", "-num", "123401", "123404", "-add", "-nor", "100000",
                              "-cod", "spinel", "--no-wait"], example_files("numfetch")),
] if program in PROGRAMS]


def fresh(work, files):
    os.makedirs(work)
    for name, data in files.items():
        with open(os.path.join(work, name), "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)


def run(exe, args, work, env=None):
    e = dict(os.environ, OMP_NUM_THREADS="1")
    e.update(env or {})
    return subprocess.run([exe] + args, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace", timeout=300, env=e)


def regular(path):
    return os.path.isfile(path) and not os.path.islink(path)


def fail_one(root, job, output, how):
    what, exe, args, files = job
    work = os.path.join(root, "%s_%s_%s" % (what.replace(" ", "_"), output, how))
    fresh(work, files)
    target = os.path.join(work, output)
    earlier = b"the earlier file\n"
    env = None
    if how == "folder":
        os.mkdir(target)
    else:
        with open(target, "wb") as f:
            f.write(earlier)
        # A sanitized program takes the shim after its runtime.
        env = {"LD_PRELOAD": PRELOAD, "LTCX_FULL_DISK_FILE": output, "ASAN_OPTIONS": "verify_asan_link_order=0"}
    r = run(exe, args, work, env)
    case = "%s, %s as %s" % (what, output, "a folder" if how == "folder" else "a full disk")
    problems = []
    # The control file that cannot be kept stays, and the values go to .new.
    kept_aside = exe == KV2K and output.endswith(".kvc.old") and output[:-4] in files
    if r.returncode != (0 if kept_aside else 1):
        problems.append("exit %d" % r.returncode)
    if kept_aside:
        control = files[output[:-4]]
        if open(os.path.join(work, output[:-4]), "rb").read() != (control if isinstance(control, bytes) else control.encode()):
            problems.append("the control file changed though it could not be kept")
        if not regular(os.path.join(work, output[:-8] + ".new")):
            problems.append("the refined values are written nowhere (no <code>.new)")
    if not any(target in line and "(" + REASON[how] + ")" in line for line in r.stdout.splitlines()):
        problems.append("the file is not named with its whole path and (%s)" % REASON[how])
    if "Unit:**" in r.stdout:
        problems.append("a unit printed as asterisks")
    if how == "folder" and not os.path.isdir(target):
        problems.append("the folder is gone")
    if how == "full" and open(target, "rb").read() != earlier:
        problems.append("the earlier file changed")
    return case, problems, r.stdout


def check_job(root, job):
    what, exe, args, files = job
    work = os.path.join(root, what.replace(" ", "_"))
    fresh(work, files)
    r = run(exe, args, work)
    if r.returncode != 0:
        return [("%s: exit %d on the ordinary road" % (what, r.returncode), r.stdout)]
    outputs = sorted(f for f in os.listdir(work) if f not in files)
    if not outputs:
        return [("%s: only %s written" % (what, outputs), r.stdout)]
    found = []
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        runs = [pool.submit(fail_one, root, job, o, how) for o in outputs for how in ("folder", "full")]
        for future in runs:
            case, problems, stdout = future.result()
            output = case.split(", ")[1].split(" as ")[0]
            folder = os.path.join(root, "%s_%s_%s" % (what.replace(" ", "_"), output,
                                                      "folder" if "folder" in case else "full"))
            missing = [o for o in outputs if o != output and not regular(os.path.join(folder, o))]
            if missing:
                problems.append("not written: %s" % missing)
            if problems:
                found.append(("%s: %s" % (case, "; ".join(problems)), stdout))
    return found


def read_only(root, job):
    """The job's folder read-only: the run fails naming the reason."""
    what, exe, args, files = job
    work = os.path.join(root, what.replace(" ", "_") + "_read_only")
    fresh(work, files)
    argv = [exe] + args
    if os.geteuid() == 0:
        # The superuser writes in any folder its modes forbid: a read-only mount of its own.
        argv = ["unshare", "-m", "sh", "-c", 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && cd "$0" && exec "$@"',
                work] + argv
    else:
        os.chmod(work, 0o555)
    r = subprocess.run(argv, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True, errors="replace", timeout=300, env=dict(os.environ, OMP_NUM_THREADS="1"))
    os.chmod(work, 0o755)
    problems = []
    if r.returncode != 1:
        problems.append("exit %d" % r.returncode)
    if not any(work in l and ("(Read-only file system)" in l or "(Permission denied)" in l) for l in r.stdout.splitlines()):
        problems.append("no file named with the reason")
    if sorted(os.listdir(work)) != sorted(files):
        problems.append("files there now: %s" % sorted(os.listdir(work)))
    return [("%s in a read-only folder: %s" % (what, "; ".join(problems)), r.stdout)] if problems else []


def read_only_mid_run(root):
    """The job's folder made read-only while kv2k runs (once its listing has
    started): every output is written or named by its whole path, the
    listing and the summary both, the control file and its .kvc.old too;
    exit 1, the control file as it was."""
    work = os.path.join(root, "short_ro")
    fresh(work, kv2k_files("job", REPORTS))
    run(KV2K, ["job", "job"], work)
    derived = sorted(f for f in os.listdir(work) if f not in ("job.kvc", "job.dat"))
    work = os.path.join(root, "mid_run_read_only")
    fresh(work, kv2k_files("job", REPORTS))
    start = open(os.path.join(work, "job.kvc"), "rb").read()
    env = dict(os.environ, OMP_NUM_THREADS="1")
    # The superuser writes in any folder its modes forbid (and a mount cannot
    # turn read-only while files are open for writing on it): the run is then
    # a user's of its own, whose folder it is.
    user = 61001 if os.geteuid() == 0 else None
    if user is not None:
        os.chmod(root, 0o711)
        for top, _, names in os.walk(work):
            for n in [top] + [os.path.join(top, f) for f in names]:
                os.chown(n, user, user)

    def become():
        if user is not None:
            os.setgroups([])
            os.setgid(user)
            os.setuid(user)
    p = subprocess.Popen([KV2K, "job", "job"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, errors="replace", env=env, preexec_fn=become)
    # Held once the run has both its listing and its summary open (it opens
    # them one after the other at its start, and a run that cannot open its
    # summary stops there with nothing else to name): under load the folder
    # could otherwise turn read-only between the two.
    deadline = time.monotonic() + 60
    opened = [os.path.join(work, n) for n in ("job.out.tmp", "job.sum.tmp")]
    while not all(os.path.exists(n) for n in opened) and time.monotonic() < deadline and p.poll() is None:
        pass
    # Held while its folder turns read-only: the run has its listing open and
    # goes on from wherever it stood.
    os.kill(p.pid, signal.SIGSTOP)
    os.chmod(work, 0o555)
    os.kill(p.pid, signal.SIGCONT)
    out = p.communicate(timeout=300)[0]
    code = p.returncode
    os.chmod(work, 0o755)
    problems = []
    if code != 1:
        problems.append("exit %d" % code)
    if open(os.path.join(work, "job.kvc"), "rb").read() != start:
        problems.append("the control file changed")
    for name in derived:
        path = os.path.join(work, name)
        if not regular(path) and path not in out:
            problems.append("neither written nor named: %s" % name)
    return [("kv2k in a folder made read-only during the run: %s" % "; ".join(problems), out)] if problems else []


def long_names(root):
    """Job names of 245 to 251 characters: what fits is written, what does
    not is named."""
    work = os.path.join(root, "short")
    fresh(work, kv2k_files("job", REPORTS))
    run(KV2K, ["job", "job"], work)
    derived = sorted(f for f in os.listdir(work) if f.startswith("job") and f not in ("job.kvc", "job.dat"))
    found = []
    for n in (245, 248, 250, 251):
        code = "c" * n
        work = os.path.join(root, "long_%d" % n)
        fresh(work, kv2k_files(code, REPORTS))
        r = run(KV2K, [code, code], work)
        problems = []
        too_long = any(len(code + d[3:]) > 255 for d in derived)
        if r.returncode != (1 if too_long else 0):
            problems.append("exit %d" % r.returncode)
        for name in (code + d[3:] for d in derived):
            path = os.path.join(work, name)
            if len(name) <= 255 and not regular(path):
                problems.append("not written: <code>%s" % name[n:])
            if len(name) > 255 and not any(path + " " in l and "(File name too long)" in l for l in r.stdout.splitlines()):
                problems.append("not named: <code>%s" % name[n:])
        # The control file that cannot be kept as .kvc.old stays as it was,
        # and the refined values go to .new, as a run that ended worse writes them.
        if len(code + ".kvc.old") > 255:
            if open(os.path.join(work, code + ".kvc")).read() != REPORTS:
                problems.append("the control file changed though it could not be kept")
            if not regular(os.path.join(work, code + ".new")):
                problems.append("the refined values are written nowhere (no <code>.new)")
            if "Current parameters are saved in a file of extension NEW: " + os.path.join(work, code + ".new") not in r.stdout:
                problems.append("<code>.new is not named")
        cut = [f for f in os.listdir(work) if f.endswith(".old") and not f.endswith(".kvc.old")]
        if cut:
            problems.append("a cut backup name: %s" % [f.replace(code, "<code>") for f in cut])
        if problems:
            found.append(("kv2k job of %d characters: %s" % (n, "; ".join(problems)), r.stdout.replace(code, "<code>")))
    return found


def long_other_names(root):
    """Fourier and Phaseport on jobs of 250 characters: Fourier writes every
    output whose name fits (the .pgrid of 256 bytes cannot be, and is named),
    Phaseport's control file keeps the end of the source's name in its
    title (cut to its 150 characters at the start, never at the end)."""
    found = []
    code = "c" * 250
    if "fourier" in PROGRAMS:
        work = os.path.join(root, "long_fourier")
        files = example_files("fourier")
        fresh(work, {code + ".fou": files["rutile.fou"], code + ".inp": files["rutile.inp"].replace(b"rutile", code.encode())})
        r = run(PROGRAMS["fourier"], [code, "--no-wait"], work)
        problems = []
        for ext in (".fout", ".bin", ".pks", ".vts", ".pdb"):
            if not regular(os.path.join(work, code + ext)):
                problems.append("not written: <code>%s" % ext)
        pgrid = os.path.join(work, code + ".pgrid")
        if r.returncode != 1 or not any(pgrid + " " in l and "(File name too long)" in l for l in r.stdout.splitlines()):
            problems.append("exit %d, the .pgrid not named with its reason" % r.returncode)
        if problems:
            found.append(("fourier job of 250 characters: %s" % "; ".join(problems), r.stdout.replace(code, "<code>")))
    if "phaseport" in PROGRAMS:
        work = os.path.join(root, "long_phaseport")
        fresh(work, {code[:246] + ".cif": example_files("phaseport")["spinel.cif"]})
        r = run(PROGRAMS["phaseport"], [code[:246] + ".cif", "--no-wait"], work)
        title = open(os.path.join(work, code[:246] + ".kvc")).readline().rstrip("\n") if r.returncode == 0 else ""
        if r.returncode != 0 or len(title) != 150 or not title.endswith(code[:100]) or \
                not title.startswith("COMM  Phases extracted from file: ..."):
            found.append(("phaseport job of 250 characters: exit %d, title %r" % (r.returncode, title.replace(code[:60], "<60c>")),
                          r.stdout.replace(code[:246], "<code>")))
    return found


with tempfile.TemporaryDirectory() as root:
    # LD_PRELOAD splits its list at blanks and colons: a shim in a folder
    # named with either is loaded from a copy in the temporary folder.
    if any(c in PRELOAD for c in " :"):
        shutil.copy(PRELOAD, os.path.join(root, "full_disk_preload.so"))
        PRELOAD = os.path.join(root, "full_disk_preload.so")
    for job in JOBS:
        failures += check_job(root, job)
        failures += read_only(root, job)
    if KV2K:
        failures += long_names(root)
        failures += read_only_mid_run(root)
    failures += long_other_names(root)

for what, out in failures:
    print("FAIL:", what)
    print("   ", out[-1500:].replace("\n", "\n    "))
sys.exit(1 if failures else 0)
