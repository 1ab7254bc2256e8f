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
  file whole. Where the second run took the lock only after the first had
  ended (a loaded machine starts it late), both ran, the second from the
  first's refined file: its files are those of two runs in turn;
- two users of one group-shared folder (setgid, with and without the sticky
  bit), as real users where the check may switch to them (root), else as
  one: the second leaves at every output, .tmp, .old and lock name of the
  first's runs a link to the first's private file, a link to a file of its
  own, a dangling link, a pipe, a folder, a file the first cannot read, a
  world-writable file and a 10 GB sparse file; the first then runs under
  the umask 077 or 002; or a hard link to the first user's group-writable
  results file. No run hangs, nothing of either user is read, changed or
  exposed (no file holds the private file's text, none is a dense copy,
  the results file keeps its text, the first's files have the umask's mode
  or that of the first's own earlier file, a private group's bits are not
  handed to the folder's group), no name is left behind (a temporary of the
  run's own), and where nothing stands in the way (no sticky bit, no folder
  at a name) every output is written whole; a stale lock of either user (a
  killed run's) blocks nothing; a lock the first user cannot open refuses
  the run, naming it;
- access ACLs: in a folder whose default ACL lets the second user read,
  the first shuts the second out of her outputs (setfacl -m u:second:---):
  after her next run the second reads none of them, nor the .old copies;
- kv2k's dimension file: a korvel.dim of the job's folder that the second
  user can have written (the second user's file, one of the first's that
  the group may write, any in a folder others may write without the sticky
  bit, a 10 GB sparse one of the second's) is passed over, said so, and the
  run is whole; the first user's own in a folder with the sticky bit is
  read (and its MaxPOINT of 1000 stops the run at its line), and her own
  sparse one of 10 GB refused naming it.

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


def loose_shape(data):
    """The shape with runs of digits and of blanks taken as one: a whole
    file of a run whose last values differ from run to run in their width
    (a simulation drawn at random)."""
    count, last = shape(data)
    return count, re.sub(rb"\s+", b" ", re.sub(rb"#+", b"#", last))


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


def case_two_at_once(root, name, exe, args, files, outputs, reference, twice, job_file):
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
        # Both done: the files of two runs in turn, the second from the
        # first's file (a refined cell moves the last reflection listed).
        want = reference if refused else twice
        for o in outputs:
            path = os.path.join(work, o)
            if os.path.exists(path) and o in want:
                check(shape(read(path))[1] == shape(want[o])[1],
                      "%s, two runs at once (%s): %s is not whole" % (name, "one refused" if refused else "both ran", o))


# ---------------------------------------------------------------- two users

A_UID, B_UID, LAB, VAULT = 61001, 61002, 61010, 61011
TWO_USERS = os.geteuid() == 0
SECRET = b"the first user's private text 4c1f\n"
SPARSE = 10 << 30
KINDS = ["link_private", "link_own", "dangling", "fifo", "folder", "unreadable", "open", "sparse", "hardlink"]
RESULTS = b"the first user's results 7d2e\n"
# A temporary name of a run's own (<name>.tmp<pid>_<n>), which no run may leave behind.
LEFT_BEHIND = re.compile(r"\.tmp\d+_\d+$")


def as_user(uid, umask=0o022):
    """preexec_fn: the process becomes `uid` (own group and lab) under the umask."""
    def become():
        os.umask(umask)
        if TWO_USERS:
            os.setgroups([LAB])
            os.setgid(uid)
            os.setuid(uid)
    return become


def user_run(uid, exe, args, work, umask, home):
    """A run as the user; (exit code or "hang", what it wrote)."""
    try:
        r = subprocess.run([exe] + args, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, errors="replace", timeout=120,
                           env=dict(env(), HOME=home), preexec_fn=as_user(uid, umask))
        return r.returncode, r.stdout
    except subprocess.TimeoutExpired as e:
        return "hang", (e.stdout or b"").decode(errors="replace") if isinstance(e.stdout, bytes) else str(e.stdout)


def plant(kind, path, homes, k):
    """What the second user leaves at `path` (as that user where the check
    may switch to it); the inode of a file kept to check it after."""
    def work():
        if kind == "link_private":
            os.symlink(os.path.join(homes["a"], "private.txt"), path)
        elif kind == "link_own":
            own = os.path.join(homes["b"], "own%d" % k)
            with open(own, "wb") as f:
                f.write(b"the second user's own file %d\n" % k)
            os.symlink(own, path)
        elif kind == "dangling":
            os.symlink(path + ".nowhere", path)
        elif kind == "fifo":
            os.mkfifo(path, 0o666)
        elif kind == "folder":
            os.mkdir(path, 0o755)
        elif kind == "hardlink":
            # A second name of the first user's group-writable results file.
            os.link(os.path.join(os.path.dirname(path), "results.dat"), path)
        else:
            with open(path, "wb") as f:
                if kind == "sparse":
                    f.truncate(SPARSE)
                else:
                    f.write(b"the second user's file %d\n" % k)
            os.chmod(path, {"unreadable": 0o600, "open": 0o666, "sparse": 0o644}[kind])
            # A second name in the second user's folder: its content is checked after the run.
            os.link(path, os.path.join(homes["b"], "kept%d" % k))
    pid = os.fork()
    if pid == 0:
        code = 0
        try:
            as_user(B_UID, 0o022)()
            work()
        except Exception as e:  # noqa: BLE001 - reported through the exit code
            sys.stderr.write("planting %s at %s: %s\n" % (kind, path, e))
            code = 1
        os._exit(code)
    _, status = os.waitpid(pid, 0)
    check(status == 0, "the second user could not plant %s at %s" % (kind, path))


def private_home(root, name, uid):
    home = os.path.join(root, name)
    os.makedirs(home)
    if TWO_USERS:
        os.chown(home, uid, uid)
    os.chmod(home, 0o700)
    return home


def shared_folder(root, name, sticky):
    folder = os.path.join(root, name)
    os.makedirs(folder)
    if TWO_USERS:
        os.chown(folder, 0, LAB)
    os.chmod(folder, 0o2770 | (0o1000 if sticky else 0))
    return folder


def give_to_first(path, mode, group=None):
    if TWO_USERS:
        os.chown(path, A_UID, LAB if group is None else group)
    os.chmod(path, mode)


def secret_anywhere(folder):
    """The files of the folder (not links) that hold the private text."""
    found = []
    for top, dirs, names in os.walk(folder):
        for n in names:
            p = os.path.join(top, n)
            st = os.lstat(p)
            # A huge file (a sparse one left at a name) holds no copy of a small text.
            if not stat.S_ISREG(st.st_mode) or st.st_size > (64 << 20):
                continue
            with open(p, "rb") as f:
                if SECRET.strip() in f.read():
                    found.append(os.path.relpath(p, folder))
    return found


def check_two_users(tag, name, work, homes, outputs, reference, umask, expect_whole, rc, said):
    label = "%s, two users (%s)" % (name, tag)
    check(rc != "hang", "%s: the run hung\n%s" % (label, said[-600:]))
    private = os.path.join(homes["a"], "private.txt")
    check(read(private) == SECRET and mode(private) == 0o600, "%s: the first user's private file was changed" % label)
    leaked = secret_anywhere(work)
    check(not leaked, "%s: the private file's text is in %s" % (label, leaked))
    for n in sorted(os.listdir(homes["b"])):
        p = os.path.join(homes["b"], n)
        if n.startswith("own"):
            check(read(p) == b"the second user's own file %s\n" % n[3:].encode(), "%s: the second user's %s was written" % (label, n))
        elif n.startswith("kept"):
            st = os.lstat(p)
            check(st.st_size in (SPARSE, len(b"the second user's file %s\n" % n[4:].encode())) and
                  (st.st_size == SPARSE or read(p) == b"the second user's file %s\n" % n[4:].encode()),
                  "%s: the second user's planted file %s was changed" % (label, n))
    results = os.path.join(work, "results.dat")
    check(read(results) == RESULTS and mode(results) == 0o660, "%s: the first user's results file was changed" % label)
    left = [n for n in os.listdir(work) if LEFT_BEHIND.search(n)]
    check(not left, "%s: names left behind: %s" % (label, left))
    new_mode = 0o666 & ~umask
    for n in sorted(os.listdir(work)):
        p = os.path.join(work, n)
        st = os.lstat(p)
        # The results file, and the names the second user gave it that the run does not write.
        if not stat.S_ISREG(st.st_mode) or (TWO_USERS and st.st_uid != A_UID) or os.path.samefile(p, results):
            continue
        check(st.st_blocks * 512 < (256 << 20), "%s: %s is a dense copy (%d MB)" % (label, n, st.st_blocks // 2048))
        m = stat.S_IMODE(st.st_mode)
        if n.endswith(".lock"):
            check(st.st_size == 0, "%s: the lock %s holds something" % (label, n))
            continue
        if st.st_gid == VAULT:
            continue  # the first user's file of a private group, kept as it was (a .old)
        # The umask's mode, or its own earlier file's: the job files, 0640 in
        # vault, come back 0600 (a group the first is not in has its bits
        # dropped); as one user their group stays, and so does 0640.
        allowed = {new_mode, 0o600} | (set() if TWO_USERS else {0o640})
        check(m in allowed, "%s: %s is %o (umask %03o)" % (label, n, m, umask))
    if expect_whole:
        check(rc == 0, "%s: exit %s where nothing stood in the way\n%s" % (label, rc, said[-800:]))
        for o in outputs:
            p = os.path.join(work, o)
            ok = os.path.isfile(p) and not os.path.islink(p) and (not TWO_USERS or os.lstat(p).st_uid == A_UID)
            check(ok and loose_shape(read(p)) == loose_shape(reference[o]),
                  "%s: %s is not the first user's whole file" % (label, o))
    else:
        check(rc not in (0, "hang") and work in said, "%s: exit %s, no file named\n%s" % (label, rc, said[-800:]))


def case_two_users(root, name, exe, args, files, outputs, backups, reference, job_file):
    """The second user's leavings at every output, .tmp and .old name (and,
    alone, at the lock), in a shared folder with and without the sticky bit."""
    names = outputs + [o + ".tmp" for o in outputs] + backups
    lock = (job_file[0] + ".lock") if job_file else None
    runs = [(kind, sticky, "outputs") for kind in KINDS for sticky in (False, True)]
    if lock:
        runs += [(kind, sticky, "lock") for kind in KINDS for sticky in (False, True)]
    for n, (kind, sticky, where) in enumerate(runs):
        top = os.path.join(root, "%s_users%d" % (name, n))
        os.makedirs(top)
        os.chmod(top, 0o711)
        homes = {"a": private_home(top, "a_home", A_UID), "b": private_home(top, "b_home", B_UID)}
        with open(os.path.join(homes["a"], "private.txt"), "wb") as f:
            f.write(SECRET)
        give_to_first(os.path.join(homes["a"], "private.txt"), 0o600)
        work = shared_folder(top, "shared", sticky)
        for f_name, data in files.items():
            p = os.path.join(work, f_name)
            with open(p, "wb") as f:
                f.write(data if isinstance(data, bytes) else data.encode())
            # The first user's job files: private to a group of their own that the folder's group is not.
            give_to_first(p, 0o640, VAULT)
        with open(os.path.join(work, "results.dat"), "wb") as f:
            f.write(RESULTS)
        give_to_first(os.path.join(work, "results.dat"), 0o660)
        planted = names if where == "outputs" else [lock]
        for k, o in enumerate(planted):
            plant(kind, os.path.join(work, o), homes, k)
        umask = 0o077 if n % 2 == 0 else 0o002
        rc, said = user_run(A_UID, exe, args, work, umask, homes["a"])
        # As one user the sticky bit stands in no one's way.
        free = not sticky or not TWO_USERS
        if where == "lock":
            # Only a plain file locks, and only one the first user can open
            # proves itself free: another user's unreadable lock file refuses
            # the run (its holder may run where this run cannot see it).
            whole = kind in ("open", "sparse", "hardlink") or (kind == "unreadable" and not TWO_USERS)
        else:
            # The first user may replace a name of her own file in any folder.
            whole = (free or kind == "hardlink") and kind != "folder"
        check_two_users("%s at the %s%s" % (kind, where, ", sticky" if sticky else ""), name, work, homes,
                        outputs, reference, umask, whole, rc, said)
    if lock and TWO_USERS:
        case_stale_locks(root, name, exe, args, files)


def as_second_reads(path):
    """Whether the second user may open the file for reading."""
    pid = os.fork()
    if pid == 0:
        code = 2
        try:
            as_user(B_UID)()
            with open(path, "rb"):
                code = 0
        except PermissionError:
            code = 1
        except Exception:  # noqa: BLE001 - any other failure is no read either
            code = 3
        os._exit(code)
    _, status = os.waitpid(pid, 0)
    return os.WEXITSTATUS(status) == 0


def case_acls(root, name, exe, args, files, outputs, backups):
    """The first user's outputs, shut to the second by an ACL of each, stay
    shut after her next run, in a folder whose default ACL lets him read."""
    if not TWO_USERS or not shutil.which("setfacl"):
        return
    top = os.path.join(root, name + "_acls")
    os.makedirs(top)
    os.chmod(top, 0o711)
    homes = {"a": private_home(top, "a_home", A_UID)}
    work = shared_folder(top, "shared", False)
    if subprocess.run(["setfacl", "-d", "-m", "u::rwx,u:%d:r-x,g::---,m::r-x,o::---" % B_UID, work],
                      stdin=subprocess.DEVNULL, timeout=60).returncode != 0:
        print("%s: the scratch folder keeps no ACLs: the ACL case is left out" % name)
        return
    for f_name, data in files.items():
        p = os.path.join(work, f_name)
        with open(p, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        give_to_first(p, 0o600)
    label = "%s, access ACLs" % name
    rc, said = user_run(A_UID, exe, args, work, 0o022, homes["a"])
    check(rc == 0, "%s: the first run: exit %s\n%s" % (label, rc, said[-600:]))
    shut = [o for o in outputs + backups + list(files) if os.path.isfile(os.path.join(work, o))]
    check(any(as_second_reads(os.path.join(work, o)) for o in outputs if o in shut),
          "%s: the folder's default ACL lends the second user nothing to shut" % label)
    for o in shut:
        subprocess.run(["setfacl", "-m", "u:%d:---" % B_UID, os.path.join(work, o)], stdin=subprocess.DEVNULL, timeout=60,
                       check=True)
    rc, said = user_run(A_UID, exe, args, work, 0o022, homes["a"])
    check(rc == 0, "%s: the second run: exit %s\n%s" % (label, rc, said[-600:]))
    readable = [o for o in sorted(set(shut) | set(backups)) if os.path.exists(os.path.join(work, o)) and
                as_second_reads(os.path.join(work, o))]
    check(not readable, "%s: the second user reads %s again" % (label, readable))


def case_dimension_files(root, name, exe, args, files, outputs, reference):
    """kv2k's korvel.dim of the job's folder as the second user may leave it."""
    if not TWO_USERS:
        return
    small = b"MaxPOINT = 1000 !\nMaxREFLX = 20000 !\nMaxPARAM = 500 !\nMaxOVERL = 2024 !\n"
    # (what, sticky folder, owner, mode, sparse, the verdict: "passed", "read" or "refused", said)
    cases = [("the second user's", False, B_UID, 0o644, False, "passed", "is another user's file: it is passed over"),
             ("the second user's of 10 GB", True, B_UID, 0o644, True, "passed", "is another user's file: it is passed over"),
             ("the first's own, in a folder others may write", False, A_UID, 0o600, False, "passed",
              ", a folder its group may write (mode 2770): it is passed over"),
             ("the first's own, writable by the group", True, A_UID, 0o664, False, "passed",
              "is writable by its group (mode 0664): it is passed over"),
             ("the first's own, in a folder with the sticky bit", True, A_UID, 0o600, False, "read",
              "MaxPOINT = 1000 is set on line 1 of "),
             ("the first's own of 10 GB", True, A_UID, 0o600, True, "refused",
              "is 10737418240 bytes long, more than such a file ever holds (1048576): it is refused")]
    for n, (what, sticky, owner, file_mode, sparse, verdict, says) in enumerate(cases):
        top = os.path.join(root, "%s_dims%d" % (name, n))
        os.makedirs(top)
        os.chmod(top, 0o711)
        home = private_home(top, "a_home", A_UID)
        work = shared_folder(top, "shared", sticky)
        for f_name, data in files.items():
            p = os.path.join(work, f_name)
            with open(p, "wb") as f:
                f.write(data if isinstance(data, bytes) else data.encode())
            give_to_first(p, 0o600)
        dim = os.path.join(work, "korvel.dim")
        with open(dim, "wb") as f:
            f.write(small)
            if sparse:
                f.truncate(SPARSE)
        os.chown(dim, owner, LAB)
        os.chmod(dim, file_mode)
        t0 = time.monotonic()
        rc, said = user_run(A_UID, exe, args, work, 0o022, home)
        label = "%s, korvel.dim %s" % (name, what)
        check(rc != "hang" and time.monotonic() - t0 < 60, "%s: the run hung or took %.0f s" % (label, time.monotonic() - t0))
        check(says in said and dim in said or (verdict == "read" and says + dim in said),
              "%s: not said (%s)\n%s" % (label, says, said[-800:]))
        check(os.path.getsize(dim) == (SPARSE if sparse else len(small)), "%s: the dimension file changed" % label)
        if verdict == "passed":
            check(rc == 0, "%s: exit %s\n%s" % (label, rc, said[-600:]))
            for o in outputs:
                p = os.path.join(work, o)
                check(os.path.isfile(p) and loose_shape(read(p)) == loose_shape(reference[o]),
                      "%s: %s is not whole" % (label, o))
        else:
            check(rc == 1, "%s: exit %s where the file stops the run\n%s" % (label, rc, said[-600:]))


def case_stale_locks(root, name, exe, args, files):
    """A run of either user killed leaves its lock file: the other's next
    run is not refused for it."""
    for first, second in ((B_UID, A_UID), (A_UID, B_UID)):
        top = os.path.join(root, "%s_stale%d" % (name, first))
        os.makedirs(top)
        os.chmod(top, 0o711)
        work = shared_folder(top, "shared", False)
        homes = {u: private_home(top, "home%d" % u, u) for u in (first, second)}
        for f_name, data in files.items():
            p = os.path.join(work, f_name)
            with open(p, "wb") as f:
                f.write(data if isinstance(data, bytes) else data.encode())
            os.chown(p, first, LAB)
            os.chmod(p, 0o660)
        killed = subprocess.Popen([exe] + args, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.STDOUT, env=dict(env(), HOME=homes[first]),
                                  preexec_fn=as_user(first, 0o077))
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not any(n.endswith(".lock") for n in os.listdir(work)):
            time.sleep(0.005)
        killed.kill()
        killed.wait()
        left = [n for n in os.listdir(work) if n.endswith(".lock")]
        check(left, "%s: the killed run left no lock file to test" % name)
        rc, said = user_run(second, exe, args, work, 0o077, homes[second])
        check(rc != "hang" and "is being run by another program" not in said and "Cannot lock the job" not in said,
              "%s: the stale lock of user %d stopped user %d's run (exit %s)\n%s" % (name, first, second, rc, said[-600:]))


with tempfile.TemporaryDirectory() as root:
    os.chmod(root, 0o711)  # the two users pass through to their folders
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
        case_two_users(root, name, exe, args, files, outputs, backups, reference, job_file)
        case_acls(root, name, exe, args, files, outputs, backups)
        if program == "kv2k":
            case_dimension_files(root, name, exe, args, files, outputs, reference)
        if job_file:
            # The files of two runs in turn, for a second run that took the lock after the first.
            again = os.path.join(root, name + "_again")
            fresh(again, files)
            for _ in range(2):
                run(exe, args, again)
            twice = {o: read(os.path.join(again, o)) for o in outputs if os.path.exists(os.path.join(again, o))}
            case_two_at_once(root, name, exe, args, files, outputs, reference, twice, job_file)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
