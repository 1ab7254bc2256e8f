#!/usr/bin/python3
"""The F2cal a single-crystal run lists for each reflection is that of the
values it writes, against cctbx.

kv2k refines the forsterite example (examples/kv2k_single_crystal, neutron
F^2, no extinction) in two ways a user's run ends: converged under a loose
test (Eps 1, so that the last cycle's step is up to a deviation, moving the
coordinates by up to 0.002), and run out after three cycles. cctbx computes
|F|^2 at the atoms of the control file the run wrote (the suite's Fermi
lengths, direct summation); the listed F2cal of every reflection must be
the written scale times it (extinction 1), to the listing's digits.

    single_crystal_listing_check.py <kv2k>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
try:
    import make_example_kv2k as example  # noqa: E402  (exits 77 without cctbx and numpy)
    import make_example_pattern as pattern  # noqa: E402
except (ImportError, SystemExit):
    print("python3-cctbx or numpy is not installed")
    sys.exit(77)

EXAMPLE = os.path.join(ROOT, "examples", "kv2k_single_crystal")
# F2cal is listed with four decimals: a relative difference of this much on
# every reflection above 5 is beyond its rounding.
TOLERANCE = 2.0e-4


def written_structure(kvc):
    """The atoms (label, element, x, y, z, Biso) and the first scale of a
    control file kv2k wrote."""
    lines = kvc.splitlines()
    atoms, scale = [], None
    for i, line in enumerate(lines):
        w = line.split()
        if len(w) >= 7 and w[1] in ("MG", "SI", "O"):
            atoms.append((w[0], w[1].capitalize(), float(w[2]), float(w[3]), float(w[4]), float(w[5])))
        if line.startswith("!   Sc1"):
            scale = float(lines[i + 1].split()[0])
    return atoms, scale


def listed_f2cal(listing):
    """(h, k, l) -> F2cal of the listing's table of reflections (domain 1)."""
    rows = re.findall(r"(?m)^\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+0\s+1\s+\S+\s+(\S+)\s+\S+\s+\S+\s+1\.00000", listing)
    return {(abs(int(h)), abs(int(k)), abs(int(l))): float(f) for h, k, l, f in rows}


def main():
    kv2k = os.path.abspath(sys.argv[1])
    scat = pattern.suite_scattering(("Mg", "Si", "O"))
    failures = 0
    for what, ncy, eps, verdict in (("converged, Eps 1", 20, 1.0, "Convergence reached"),
                                    ("run out after 3 cycles", 3, 0.05, "Convergence not reached")):
        with tempfile.TemporaryDirectory() as folder:
            for f in ("forsterite.kvc", "forsterite.int"):
                shutil.copy(os.path.join(EXAMPLE, f), folder)
            path = os.path.join(folder, "forsterite.kvc")
            text = open(path).read()
            text = text.replace(" 20  0.05  1.00", "%3d  %4.2f  1.00" % (ncy, eps), 1)
            open(path, "w").write(text)
            run = subprocess.run([kv2k, "forsterite"], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                                 text=True, timeout=300)
            if run.returncode != 0 or verdict not in run.stdout:
                print("%s: the run did not end as expected (exit %d)" % (what, run.returncode))
                failures += 1
                continue
            atoms, scale = written_structure(open(path).read())
            hkl, _, _, f2, _, _ = example.neutron_f2(example.SX_CELL, "P n m a", atoms, 0.999 / (2 * example.SX_STOL),
                                                     scat)
            reference = {tuple(abs(i) for i in h): v for h, v in zip(hkl, f2)}
            listed = listed_f2cal(open(os.path.join(folder, "forsterite.out")).read())
            compared, worst = 0, 0.0
            for key, f2cal in listed.items():
                if key not in reference or scale * reference[key] <= 5.0:
                    continue
                compared += 1
                worst = max(worst, abs(f2cal - scale * reference[key]) / (scale * reference[key]))
            ok = compared >= 90 and worst <= TOLERANCE
            failures += not ok
            print("%-24s %s: %d reflections, largest relative difference %.2e" %
                  (what, "ok" if ok else "FAILED", compared, worst))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
