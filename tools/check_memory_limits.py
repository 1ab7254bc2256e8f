#!/usr/bin/env python3
"""kv2k under a memory limit set on the parent of its control group (a batch
system's job above its step, a systemd slice): a korvel.dim that asks more
than the limit leaves is refused at its line, naming the dimension, the
limit's group and ./korvel.dim, before the memory is taken (never ended by
the out-of-memory killer); a job that fits runs. The same again in a
control-group namespace of the run's own (unshare --cgroup), which hides
the names of the groups above it, where the machine makes one.

The groups are made under the check's own control group (cgroup v2 with its
memory controller, or v1's memory hierarchy), which needs the right to make
them (root, or a delegated group). Where none can be made the check says so
and passes: the parent-limit rule itself is tested on planted hierarchies by
the library's tests (Threads.ControlGroupRoomIsTheSmallestUpTheHierarchy).

Usage: check_memory_limits.py EXAMPLES KV2K
"""
import os
import shutil
import subprocess
import sys
import tempfile

EXAMPLES, KV2K = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
LIMIT = 1 << 30


def own_groups():
    """(folder of the process's memory group, limit file) for v2 and v1."""
    mounts = {}
    for line in open("/proc/self/mountinfo"):
        w = line.split()
        dash = w.index("-")
        kind, options = w[dash + 1], w[dash + 3] if len(w) > dash + 3 else ""
        if kind == "cgroup2":
            mounts["v2"] = (w[4], w[3])
        elif kind == "cgroup" and "memory" in options.split(","):
            mounts["v1"] = (w[4], w[3])
    found = []
    for line in open("/proc/self/cgroup"):
        number, controllers, path = line.rstrip("\n").split(":", 2)
        version = "v2" if number == "0" and controllers == "" else "v1" if "memory" in controllers.split(",") else None
        if version is None or version not in mounts:
            continue
        mount, root = mounts[version]
        below = path[len(root):] if root != "/" and path.startswith(root) else path if root == "/" else ""
        folder = mount + below
        limit_file = "memory.max" if version == "v2" else "memory.limit_in_bytes"
        if version == "v2" and "memory" not in open(os.path.join(folder, "cgroup.controllers")).read().split():
            continue
        found.append((folder, limit_file))
    return found


def make_groups():
    """A parent limited to LIMIT bytes and a child of it without a limit of
    its own: (parent, child), or None when they cannot be made."""
    for folder, limit_file in own_groups():
        parent = os.path.join(folder, "korvel_check_%d" % os.getpid())
        try:
            os.mkdir(parent)
        except OSError:
            continue
        try:
            if limit_file == "memory.max":
                with open(os.path.join(folder, "cgroup.subtree_control"), "w") as f:
                    f.write("+memory")
            with open(os.path.join(parent, limit_file), "w") as f:
                f.write(str(LIMIT))
            if limit_file == "memory.max":
                with open(os.path.join(parent, "cgroup.subtree_control"), "w") as f:
                    f.write("+memory")
            child = os.path.join(parent, "step")
            os.mkdir(child)
            return parent, child, limit_file
        except OSError as e:
            print("no limited group under %s: %s" % (folder, e))
            remove(parent)
    return None


def remove(parent):
    for folder in (os.path.join(parent, "step"), parent):
        try:
            os.rmdir(folder)
        except OSError:
            pass


def run_in(child, work, namespace):
    """kv2k in the child group; with `namespace`, in a control-group
    namespace of its own (unshare --cgroup), which hides the names of the
    groups above it."""
    def enter():
        with open(os.path.join(child, "cgroup.procs"), "w") as f:
            f.write(str(os.getpid()))
    return subprocess.run((["unshare", "--cgroup"] if namespace else []) + [KV2K, "job", "job"], cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace", timeout=300,
                          env=dict(os.environ, OMP_NUM_THREADS="1"), preexec_fn=enter)


failures = []
groups = make_groups()
if groups is None:
    print("no control group of its own can be made here (root or a delegated group is needed): "
          "the parent-limit rule is tested on planted hierarchies by the library's tests")
    sys.exit(0)
parent, child, limit_file = groups
try:
    with tempfile.TemporaryDirectory() as root:
        namespaces = [False]
        if shutil.which("unshare") and subprocess.run(["unshare", "--cgroup", "true"], stdin=subprocess.DEVNULL,
                                                  timeout=60).returncode == 0:
            namespaces.append(True)
        else:
            print("no control-group namespace can be made here: the runs under one are left out")
        cases = [(case + (" in a namespace of its own" if ns else ""), dims, refused, ns) for ns in namespaces
                 for case, dims, refused in (("too large", "MaxPOINT = 200000000 !\n", True),
                                             ("fits", "MaxPOINT = 70000 !\n", False))]
        for case, dims, refused, namespace in cases:
            work = os.path.join(root, case.replace(" ", "_"))
            os.makedirs(work)
            shutil.copy(os.path.join(EXAMPLES, "corundum_xray.kvc"), os.path.join(work, "job.kvc"))
            shutil.copy(os.path.join(EXAMPLES, "corundum_xray.dat"), os.path.join(work, "job.dat"))
            with open(os.path.join(work, "korvel.dim"), "w") as f:
                f.write(dims + "MaxREFLX = 20000 !\nMaxPARAM = 500 !\nMaxOVERL = 2024 !\n")
            r = run_in(child, work, namespace)
            if refused:
                want = ["need more memory for the work arrays than the run can allocate",
                        ": the control group %s (%s))" % (parent, limit_file),
                        "MaxPOINT is too large (./korvel.dim, line 1)"]
                missing = [w for w in want if w not in r.stdout]
                if r.returncode != 1 or missing:
                    failures.append("MaxPOINT 2E8 under a parent group's limit of 1 GB (%s): exit %d, missing %s\n%s" %
                                    (case, r.returncode, missing, r.stdout[-1500:]))
            elif r.returncode != 0:
                failures.append("a job that fits under the parent's limit (%s): exit %d\n%s" %
                                (case, r.returncode, r.stdout[-1500:]))
finally:
    remove(parent)

for f in failures:
    print("FAIL:", f)
print("%d passed, %d failed" % (len(cases) - len(failures), len(failures)))
sys.exit(1 if failures else 0)
