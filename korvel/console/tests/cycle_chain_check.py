#!/usr/bin/python3
"""A refinement run as a chain of one-cycle runs converges as one long run.

The single-crystal example (forsterite, neutron F^2) with Eps 0.01: one run
of up to 100 cycles, and a chain of runs of NCY 1, each started from the
control file the last one wrote back. The chain must reach convergence in
as many runs as the long run took cycles (one more at most) and end on the
long run's values, within a twentieth of each deviation: the file a run
writes back keeps every value as the run held it, so no run starts
elsewhere than where the last one stopped.

    cycle_chain_check.py <kv2k>
"""
import os
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import unattended  # noqa: E402

EXAMPLE = os.path.join(ROOT, "examples", "kv2k_single_crystal")
CONVERGED = re.compile(r"Convergence reached at this CYCLE !+: CYCLE No\.\s+(\d+)")


def job_in(folder, ncy):
    os.makedirs(folder)
    for name in ("forsterite.kvc", "forsterite.int"):
        shutil.copy(os.path.join(EXAMPLE, name), folder)
    path = os.path.join(folder, "forsterite.kvc")
    lines = open(path).read().split("\n")
    for k, line in enumerate(lines):
        if line.replace(" ", "").startswith("!NCYEps"):
            v = lines[k + 1].split()
            v[0], v[1] = str(ncy), "0.01"
            lines[k + 1] = "  " + "  ".join(v)
    open(path, "w").write("\n".join(lines))


def run(kv2k, folder):
    r = unattended.run([kv2k, "forsterite"], cwd=folder, capture_output=True, text=True, time_limit=120,
                       env=dict(os.environ, OMP_NUM_THREADS="1"))
    if r.returncode != 0:
        raise RuntimeError("kv2k ended with %d: %s" % (r.returncode, r.stdout[-600:]))
    m = CONVERGED.search(r.stdout)
    return int(m.group(1)) if m else None


PARAMETER = re.compile(r"->\s+Parameter number\s+\d+\s*:\s*(\S+)\s+(\S+?)\s*\(\s*\+/-\s*(\S+)\s*\)")


def refined(folder):
    """name -> (value, sigma) of the refined parameters the listing ends with."""
    out = {}
    for line in open(os.path.join(folder, "forsterite.out"), errors="replace"):
        m = PARAMETER.search(line)
        if m:
            out[m.group(1)] = (float(m.group(2)), float(m.group(3)))
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    kv2k = os.path.abspath(sys.argv[1])
    top = tempfile.mkdtemp(prefix="cycle_chain_")
    failures = []
    long_folder, chain_folder = os.path.join(top, "long"), os.path.join(top, "chain")
    job_in(long_folder, 100)
    cycles = run(kv2k, long_folder)
    if cycles is None:
        failures.append("the long run did not converge in 100 cycles")
    job_in(chain_folder, 1)
    runs = None
    for k in range(1, 2 * (cycles or 20) + 5):
        if run(kv2k, chain_folder) is not None:
            runs = k
            break
    if cycles is not None:
        if runs is None:
            failures.append("the chain of one-cycle runs never converged (the long run: %d cycles)" % cycles)
        elif not cycles <= runs <= cycles + 1:
            failures.append("the chain converged in %d runs, the long run in %d cycles" % (runs, cycles))
        # Both end converged, each shift below Eps of its deviation: the two
        # ends lie within a few hundredths of a deviation of each other.
        want, got = refined(long_folder), refined(chain_folder)
        if not want or set(want) != set(got):
            failures.append("the refined parameters differ: %s and %s" % (sorted(want), sorted(got)))
        for name, (a, sa) in want.items():
            b = got.get(name, (float("nan"), 0.0))[0]
            if not abs(a - b) <= 0.05 * sa:
                failures.append("%s: %r (+/- %r) after the long run, %r after the chain" % (name, a, sa, b))
    if failures:
        print("\n".join(failures))
        print("(work left in %s)" % top)
        return 1
    shutil.rmtree(top, ignore_errors=True)
    print("the chain of one-cycle runs converged in %d runs as the long run did in %d cycles, on its values"
          % (runs, cycles))
    return 0


if __name__ == "__main__":
    sys.exit(main())
