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

A noise-free job with Becker-Coppens extinction (type I, Gaussian mosaic):
the F^2 of cctbx times the extinction factor of Becker and Coppens (Acta
Cryst. A30 (1974) 129: y = (1 + 2x + A x^2 / (1 + B x))^(-1/2), A and B their
polynomials in cos 2theta), computed here with numpy from r 0.40 and g 0.50,
refined (NCY 17) from the example's start with the extinction at r 0.2 and
g 0.3: it converges on the values the F^2 were made with (the Chi2 below
1E-4 of a fit within the figures of the file), and the listed F2cal and y
are cctbx's F^2 and numpy's y at the written values (the F2cal of the
values before the last step, 0.07 % off, were listed). It does so from
start scales 0.3 to 3 (a start far below the scale sent the mosaic spread g
through zero, and on to -62 and 3E5, once the atoms' derivatives took in
that y falls as F^2 grows). The listed standard deviations of all 20
parameters are those of numpy's J^T W J at the written values, J by central
differences of the model above and W the file's 1/sigma^2 (the Chi2 is
below 1, so no factor): without the term of y's own dependence on F^2 the
atoms' came out 2 to 5 % small and g's 12 % large.

Strong extinction (r 1.0, g 5.0) from the right scale and g 1E-3: a chain
of one-cycle runs, each from the file the run before wrote, never takes g
to more than ten times the value its run started from, and ends converged
at the values the F^2 were made with, as one long run does (g went 1E-3,
0.19, 5.9, 18500, 1.9E13, every run exit 0, until the next refused the
file).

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
    import numpy as np  # noqa: E402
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


R_TRUE, G_TRUE = 0.40, 0.50


def becker_coppens(f2, stol, volume, r, g):
    """The type I Gaussian extinction factor at F^2 (10^-24 cm^2), in the
    control file's parameters r and g: c0 = 2000 lambda^3 / (V^2 sin 2theta),
    p = lambda / sin 2theta, f = 1.5 r / p, x = c0 F^2 r h / p with
    h = (1 + f^2 / (2 g^2))^(-1/2)."""
    lam = example.SX_LAMBDA
    s2t = np.sin(2.0 * np.arcsin(stol * lam))
    c2t = np.cos(2.0 * np.arcsin(stol * lam))
    c0 = 2000.0 * lam ** 3 / (volume * volume * s2t)
    a = 0.58 + 0.48 * c2t + 0.24 * c2t * c2t
    b = 0.02 - 0.025 * c2t
    p = lam / s2t
    f = 1.5 * r / p
    h = 1.0 / np.sqrt(1.0 + f * f / (2.0 * g * g))
    x = c0 * f2 * r * h / p
    return 1.0 / np.sqrt(1.0 + 2.0 * x + a * x * x / (1.0 + b * x))


def extinction_job(folder, scat, start_scale=1.2, truth=(R_TRUE, G_TRUE), start=(0.2, 0.3)):
    hkl, d, _, f2, _, _ = example.neutron_f2(example.SX_CELL, "P n m a", example.SX_ATOMS,
                                             1.0 / (2 * example.SX_STOL), scat)
    volume = example.SX_CELL[0] * example.SX_CELL[1] * example.SX_CELL[2]
    obs = f2 * becker_coppens(f2, 1.0 / (2.0 * d), volume, truth[0], truth[1])
    sigma = np.sqrt((0.03 * obs) ** 2 + (0.003 * obs.max()) ** 2)
    rec = ["%4d%4d%4d%14.4f%14.4f%4d" % (h[0], h[1], h[2], o, e, 1) for h, o, e in zip(hkl, obs, sigma)]
    with open(os.path.join(folder, "forsterite.int"), "w") as f:
        f.write("\n".join(["Forsterite, noise-free F^2 with Becker-Coppens Gaussian extinction", "(3i4,2f14.4,i4)",
                           "!  Lambda  Itypdata  iPow  polarp  polarm  UB  iMosaic",
                           "%8.4f  0  0  0.0  0.0  0  1" % example.SX_LAMBDA] + rec) + "\n")
    kvc = open(os.path.join(EXAMPLE, "forsterite.kvc")).read()
    kvc = kvc.replace("      18    !Number", "      20    !Number").replace(" 20  0.05  1.00", " 17  0.05  1.00", 1)
    kvc = kvc.replace("\n   1.20000    0.00000    0.00000", "\n   %7.5f    0.00000    0.00000" % start_scale, 1)
    kvc = kvc.replace("   0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0\n"
                      "      0.00       0.00       0.00       0.00       0.00       0.00       0.00",
                      "   %7.5f    %7.5f    0.00000    0.00000    0.00000    0.00000    0.00000    2\n" % start +
                      "    191.00     201.00       0.00       0.00       0.00       0.00       0.00")
    with open(os.path.join(folder, "forsterite.kvc"), "w") as f:
        f.write(kvc)


def numpy_sigmas(folder, atoms, scale, r, g, scat):
    """Name -> standard deviation from J^T W J at the written values: J by
    central differences of scale x cctbx's F^2 x numpy's y in every refined
    parameter, W from the sigmas of the job's intensity file."""
    ints = [line for line in open(os.path.join(folder, "forsterite.int")).read().splitlines()[4:] if line.strip()]
    sig = {(int(t[0:4]), int(t[4:8]), int(t[8:12])): float(t[26:40]) for t in ints}
    volume = example.SX_CELL[0] * example.SX_CELL[1] * example.SX_CELL[2]
    # (name, atom, column of the atom tuple) of the refined atom parameters.
    names = []
    for k, atom in enumerate(atoms):
        names += [("%s_%s" % (ax.upper(), atom[0]), k, 2 + "xyz".index(ax)) for ax in example.SX_FREE[atom[0]]]
        names.append(("Biso_" + atom[0], k, 5))
    names += [("Scale1", -1, 0), ("Ext1", -1, 1), ("Ext2", -1, 2)]

    def model(i, step):
        at = [list(a) for a in atoms]
        other = [scale, r, g]
        if names[i][1] >= 0:
            at[names[i][1]][names[i][2]] += step
        else:
            other[names[i][2]] += step
        hkl, d, _, f2, _, _ = example.neutron_f2(example.SX_CELL, "P n m a", [tuple(a) for a in at],
                                                 0.999 / (2 * example.SX_STOL), scat)
        return hkl, other[0] * f2 * becker_coppens(f2, 1.0 / (2.0 * d), volume, other[1], other[2])

    columns, hkl = [], None
    for i, (name, _, column) in enumerate(names):
        step = 1.0e-5 if name[0] in "XYZ" else 1.0e-4
        hkl, plus = model(i, step)
        columns.append((plus - model(i, -step)[1]) / (2.0 * step))
    weight = 1.0 / np.array([sig[tuple(h)] for h in hkl])
    J = np.array(columns).T * weight[:, None]
    esd = np.sqrt(np.diag(np.linalg.inv(J.T @ J)))
    return {name[0]: e for name, e in zip(names, esd)}


def listed_sigmas(listing):
    """Name -> standard deviation of the listing's final list of parameters."""
    return {m.group(1): float(m.group(2)) for m in
            re.finditer(r"Parameter number\s+\d+\s*:\s*(\S+)\s+\S+\s*\(\s*\+/-\s*(\S+)\s*\)", listing)}


def extinction_check(kv2k, scat, start_scale, sigmas):
    """The noise-free extinction job from a start scale: its final Chi2, its
    listed F2cal and y against cctbx and numpy at the written values, and
    when asked its sigmas against numpy's J^T W J."""
    what = "extinction, start %.2f" % start_scale
    with tempfile.TemporaryDirectory() as folder:
        extinction_job(folder, scat, start_scale)
        run = subprocess.run([kv2k, "forsterite"], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=300)
        chi2 = re.findall(r"Chi2\(Intens\):\s*(\S+)", run.stdout)
        if run.returncode != 0 or "Convergence reached" not in run.stdout or not chi2:
            print("%s: the run did not converge (exit %d)" % (what, run.returncode))
            return 1
        kvc = open(os.path.join(folder, "forsterite.kvc")).read()
        atoms, scale = written_structure(kvc)
        lines = kvc.splitlines()
        ext = next(lines[i + 1].split() for i, line in enumerate(lines) if line.startswith("! Ext1"))
        r, g = float(ext[0]), float(ext[1])
        hkl, d, _, f2, _, _ = example.neutron_f2(example.SX_CELL, "P n m a", atoms, 0.999 / (2 * example.SX_STOL), scat)
        volume = example.SX_CELL[0] * example.SX_CELL[1] * example.SX_CELL[2]
        y = becker_coppens(f2, 1.0 / (2.0 * d), volume, r, g)
        reference = {tuple(abs(i) for i in h): (scale * v * e, e) for h, v, e in zip(hkl, f2, y)}
        listing = open(os.path.join(folder, "forsterite.out")).read()
        rows = re.findall(r"(?m)^\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+0\s+1\s+\S+\s+(\S+)\s+\S+\s+\S+\s+(\S+)", listing)
        compared, worst, worst_y = 0, 0.0, 0.0
        for h, k, l, f2cal, ylisted in rows:
            want, want_y = reference[(abs(int(h)), abs(int(k)), abs(int(l)))]
            worst_y = max(worst_y, abs(float(ylisted) - want_y))
            if want > 5.0:
                compared += 1
                worst = max(worst, abs(float(f2cal) - want) / want)
        final = float(chi2[-1])
        # y is listed with five decimals.
        ok = (final < 1.0e-4 and abs(r - R_TRUE) < 1.0e-3 and g > 0.0 and abs(g - G_TRUE) < 1.0e-2 and
              compared >= 90 and worst <= TOLERANCE and worst_y <= 1.0e-5 and min(y) < 0.6)
        print("%-24s %s: Chi2 %.3g, r %.5f g %.5f, %d reflections, largest relative difference %.2e, of y %.1e" %
              (what, "ok" if ok else "FAILED", final, r, g, compared, worst, worst_y))
        if not sigmas:
            return 0 if ok else 1
        want = numpy_sigmas(folder, atoms, scale, r, g, scat)
        have = listed_sigmas(listing)
        # Single precision against double: a few parts in 1E5; the fault
        # this catches was 2 % and more.
        off = {name: abs(have[name] / e - 1.0) if name in have else 1.0 for name, e in want.items()}
        name = max(off, key=off.get)
        good = len(want) == 20 and off[name] <= 2.0e-3
        print("%-24s %s: %d sigmas against numpy's J^T W J, largest relative difference %.2e (%s)" %
              ("extinction, sigmas", "ok" if good else "FAILED", len(want), off[name], name))
        return 0 if ok and good else 1


def extinction_chain(kv2k, scat):
    """Strong extinction (r 1.0, g 5.0) from the right scale and g 1E-3, run
    one cycle at a time from the file each run writes, and as one long run:
    no run takes g beyond ten times the value it started from (g went from
    1E-3 to 2.4, 31000 and 3E17, one run after the other, each exit 0, until
    the control file's reader refused it), and both end converged at the
    values the F^2 were made with."""
    failures = 0
    for ncy, runs in ((1, 30), (40, 1)):
        what = "strong extinction, %s" % ("a chain of one-cycle runs" if ncy == 1 else "one run of 40 cycles")
        with tempfile.TemporaryDirectory() as folder:
            extinction_job(folder, scat, 1.0, (1.0, 5.0), (0.2, 0.001))
            path = os.path.join(folder, "forsterite.kvc")
            text = open(path).read().replace(" 17  0.05  1.00", "%3d  0.05  1.00" % ncy, 1)
            open(path, "w").write(text)
            g, run, k, jumps = 0.001, None, 0, []
            for k in range(runs):
                run = subprocess.run([kv2k, "forsterite"], cwd=folder, stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, timeout=300)
                lines = open(path).read().splitlines()
                ext = next((lines[i + 1].split() for i, line in enumerate(lines) if line.startswith("! Ext1")),
                           ["nan", "nan"])
                if ncy == 1 and not float(ext[1]) <= 10.0 * g * (1.0 + 1e-5):
                    jumps.append((g, float(ext[1])))
                g = float(ext[1])
                if run.returncode != 0 or "Convergence reached" in run.stdout:
                    break
            r = float(ext[0])
            ok = (run.returncode == 0 and "Convergence reached" in run.stdout and not jumps and
                  abs(r - 1.0) < 1.0e-2 and abs(g - 5.0) < 0.1)
            failures += not ok
            print("%-40s %s: %d runs, r %.5f g %.5f, steps beyond ten times %s" %
                  (what, "ok" if ok else "FAILED", k + 1, r, g, jumps))
    return failures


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
    for start in (1.2, 0.3, 0.45, 0.6, 0.7, 3.0):
        failures += extinction_check(kv2k, scat, start, start == 1.2)
    failures += extinction_chain(kv2k, scat)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
