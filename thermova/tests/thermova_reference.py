#!/usr/bin/env python3
"""Thermova against independent references.

F^2 of a P 21/c structure of one heavy and three light atoms is computed by
cctbx (neutron scattering lengths) with 2 % fixed-seed noise. Thermova starts
from other positions; with a fixed seed the single-configuration engine and
the multi-configuration engine with local optimisation must bring every atom
within 0.1 A of a site of its element, up to the origin choices of the group
(the eight inversion centres, either hand) and a permutation of the light
atoms. The final F2obs-F2cal and Fobs-Fcal costs at the true sites are
recomputed in numpy with cctbx's Fc, xx_gen.cif is read by gemmi (the same
cell and atoms as the solution file), and the distance, angle and torsion
restraint costs with symmetry codes are recomputed from gemmi's geometry.
FoFc-Powder on grouped intensities and both profile terms on a profile
intensity file are recomputed in numpy, and the .prf file is read back.

usage: thermova_reference.py THERMOVA   (exit 77: no cctbx, numpy or gemmi)
"""
import itertools
import math
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib", "formats", "tests"))
from reference_python import reference_module  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

np = reference_module("numpy")
cctbx = reference_module("cctbx")
gemmi = reference_module("gemmi")
from cctbx import crystal, miller, xray  # noqa: E402
from cctbx.array_family import flex  # noqa: E402

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


CELL = (7.1, 5.3, 8.2, 90, 104.5, 90)
GROUP = "P 1 21/c 1"
TRUE = [("Pb1", "Pb", (0.21, 0.13, 0.37), 0.8), ("O1", "O", (0.41, 0.32, 0.18), 1.0),
        ("O2", "O", (0.05, 0.44, 0.29), 1.0), ("O3", "O", (0.33, 0.71, 0.52), 1.0)]
START = [(0.11, 0.23, 0.31), (0.61, 0.27, 0.13), (0.37, 0.71, 0.83), (0.77, 0.41, 0.29)]
SYMM = crystal.symmetry(unit_cell=CELL, space_group_symbol=GROUP)


def structure(atoms):
    scatterers = flex.xray_scatterer()
    for label, element, x, b in atoms:
        scatterers.append(xray.scatterer(label=label, site=x, b=b, scattering_type=element))
    xs = xray.structure(crystal_symmetry=SYMM, scatterers=scatterers)
    xs.scattering_type_registry(table="neutron")
    return xs


def f_calc(atoms, indices):
    ms = miller.set(SYMM, flex.miller_index(indices), anomalous_flag=False)
    return np.array(ms.structure_factors_from_scatterers(structure(atoms), algorithm="direct").f_calc().data())


def lcf_atoms(path):
    atoms = []
    for line in open(path):
        w = line.split()
        if w and w[0].lower() == "atom":
            element = re.sub(r"[^A-Za-z]", "", w[2]).capitalize()
            atoms.append((w[1], element, tuple(float(v.split("(")[0]) for v in w[3:6]), float(w[6].split("(")[0])))
    return atoms


def largest_miss(found):
    """The largest distance of a true atom from its nearest found atom of the
    same element, for the best origin choice."""
    uc = SYMM.unit_cell()
    ops = SYMM.space_group().all_ops()
    best = 1e9
    for shift in itertools.product((0.0, 0.5), repeat=3):
        for hand in (1.0, -1.0):
            worst = 0.0
            for _, element, x, _ in TRUE:
                t = [hand * x[i] + shift[i] for i in range(3)]
                near = 1e9
                for _, e2, y, _ in found:
                    if e2 != element:
                        continue
                    for op in ops:
                        z = op * y
                        d = [((z[i] - t[i]) + 0.5) % 1.0 - 0.5 for i in range(3)]
                        near = min(near, uc.length(d))
                worst = max(worst, near)
            best = min(best, worst)
    return best


def run(thermova, folder, code, annealing):
    lines = ["Title  P21/c of one heavy and three light atoms", "Cell  %g %g %g %g %g %g" % CELL,
             "Spgr  " + GROUP]
    for (label, element, _, b), x in zip(TRUE, START):
        lines.append("Atom  %s  %s  %.4f %.4f %.4f %.2f 1.0" % (label, element.upper(), *x, b))
    lines += ["opti f2obs-f2cal", "HKL-OBS obs.hkl"]
    lines += ["vary xyz %s 0 1 0.1" % a[0] for a in TRUE]
    lines += annealing
    with open(os.path.join(folder, code + ".lcf"), "w") as f:
        f.write("\n".join(lines) + "\n")
    r = unattended.run([thermova, "--no-wait", code], cwd=folder, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    check(r.returncode == 0, "%s: exit %d\n%s" % (code, r.returncode, r.stdout[-2000:]))


def restraints(thermova, folder):
    """Distance, angle and torsion restraints with symmetry codes: the final
    costs of the three terms against gemmi's geometry of the same atoms. The
    chain O1-Pb1 and its image through the inversion centre at the origin is
    exactly trans: restrained to 180 and to -179 it misses by 0 and by 1
    degree, the short way round, whichever sign of 180 is computed."""
    ops = {"2.555": "-x,y+1/2,-z+1/2", "3.565": "-x,-y+1,-z", "4.556": "x,-y+1/2,z+3/2", "3.555": "-x,-y,-z"}
    trans = ("O1", "Pb1", "Pb1_3.555", "O1_3.555")
    listing = true_lcf(thermova, folder, "restr", "dis-restr 1 ang-restr 1 tor-restr 1",
                       ["dfix 2.3 0.02 Pb1 O2_2.555", "dfix 3.1 0.05 O1 O3_3.565", "afix 100 1 O1 Pb1 O2_3.565",
                        "tfix 60 2 O1 Pb1 O2_2.555 O3_4.556", "tfix 180 1 " + " ".join(trans),
                        "tfix -179 1 " + " ".join(trans)])
    cell = gemmi.UnitCell(*CELL)
    sites = {a[0]: a[2] for a in TRUE}

    def pos(name):
        label, _, code = name.partition("_")
        x = gemmi.Fractional(*sites[label])
        if code:
            x = gemmi.Fractional(*gemmi.Op(ops[code]).apply_to_xyz(list(sites[label])))
        return cell.orthogonalize(x)

    d = [(2.3, 0.02, "Pb1", "O2_2.555"), (3.1, 0.05, "O1", "O3_3.565")]
    dis = sum(((t - pos(a).dist(pos(b))) / s) ** 2 for t, s, a, b in d)
    ang = ((100.0 - math.degrees(gemmi.calculate_angle(pos("O1"), pos("Pb1"), pos("O2_3.565")))) / 1.0) ** 2
    def missed(target, names):
        return (target - math.degrees(gemmi.calculate_dihedral(*[pos(n) for n in names])) + 180.0) % 360.0 - 180.0

    tor = (missed(60.0, ("O1", "Pb1", "O2_2.555", "O3_4.556")) / 2.0) ** 2
    tor += missed(180.0, trans) ** 2 + missed(-179.0, trans) ** 2
    for term, cost in (("dis-restr", dis), ("Ang-restr", ang), ("Tor-restr", tor)):
        got = final_cost(listing, term)
        check(abs(got - cost) <= 1e-4 + 1e-5 * cost, "%s: listing %s, gemmi %.6f" % (term, got, cost))
    # The table of the torsion restraints sums the same cost.
    m = re.search(r"Torsion Angle Restraints Cost = Sum\{\[\(Ang_obs-Ang_calc\)/Sigma\]\^2\} =\s*(\S+)", listing)
    check(m is not None and abs(float(m.group(1)) - tor) <= 1e-4 + 1e-5 * tor,
          "torsion restraints table: %s, gemmi %.6f" % (m.group(1) if m else None, tor))


def true_lcf(thermova, folder, code, terms, extra):
    lines = ["Title  the true structure", "Cell  %g %g %g %g %g %g" % CELL, "Spgr  " + GROUP]
    lines += ["Atom  %s  %s  %.4f %.4f %.4f %.2f 1.0" % (a[0], a[1].upper(), *a[2], a[3]) for a in TRUE]
    lines += ["opti " + terms] + extra + ["vary biso O3 0.99999 1.00001 0.000001",
                                         "SIM_ANN", "TEMPARM 1.0 0.9 1", "ALGOR_T 2 1 2 0 0.01", "SEEDVAL 3"]
    with open(os.path.join(folder, code + ".lcf"), "w") as f:
        f.write("\n".join(lines) + "\n")
    unattended.run([thermova, "--no-wait", code], cwd=folder, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, check=True)
    return open(os.path.join(folder, code + ".out")).read()


def final_cost(listing, term):
    m = re.search(r"Cost\(" + term + r"\).*Final Cost:\s*([-0-9.]+)", listing)
    check(m is not None, "no final cost of " + term)
    return float(m.group(1)) if m else float("nan")


def powder_terms(thermova, folder):
    """FoFc-Powder on grouped intensities and both profile terms on a
    profile intensity file, at the true sites, against numpy with cctbx's Fc;
    the .prf file read by numpy."""
    uc = SYMM.unit_cell()
    ms = SYMM.build_miller_set(anomalous_flag=False, d_min=1.2)
    stl = np.array([0.5 / uc.d(h) for h in ms.indices()])
    order = np.argsort(stl, kind="stable")
    # Reflections of distinct sin(theta)/lambda, so that the program's order is known.
    keep = [i for k, i in enumerate(order) if all(abs(stl[i] - stl[j]) > 1e-5 for j in order[max(k - 1, 0):k + 2]
                                                   if j != i)]
    indices = [ms.indices()[i] for i in keep]
    fc = np.abs(f_calc(TRUE, indices))
    n = len(indices)
    # Groups of one to three consecutive reflections; Gobs the sum of their |F|, 3 % off.
    rnd = random.Random(11)
    groups, k = [], 0
    while k < n:
        size = min(1 + k % 3, n - k)
        groups.append(list(range(k, k + size)))
        k += size
    gobs = np.array([fc[g].sum() * (1.0 + 0.03 * rnd.gauss(0.0, 1.0)) for g in groups])
    with open(os.path.join(folder, "groups.hkl"), "w") as f:
        for g, value in zip(groups, gobs):
            for j in g:
                h = indices[j]
                last = j == g[-1]
                f.write("%4d%4d%4d %14.6f %10.6f 1\n" % (h[0], h[1], h[2], value if last else 0.0, 0.5 if last else 0.0))
    listing = true_lcf(thermova, folder, "fofc", "fofc-powder", ["HKL-OBS groups.hkl"])
    s = gobs.sum() / fc.sum()
    expected = 100.0 * sum(abs(G - s * fc[g].sum()) for g, G in zip(groups, gobs)) / gobs.sum()
    got = final_cost(listing, "FoFc-Powder")
    check(abs(got - expected) <= 6e-5 + 1e-5 * expected, "FoFc-Powder: listing %s, numpy %.6f" % (got, expected))

    # A profile of 150 points, each with one to three consecutive reflections.
    with open(os.path.join(folder, "single.hkl"), "w") as f:
        for h, v in zip(indices, fc):
            f.write("%4d%4d%4d %14.6f %10.6f\n" % (h[0], h[1], h[2], v, 0.1))
    npts = 150
    pts = []
    for i in range(npts):
        ir1 = 1 + (7 * i) % (n - 3)
        nc = 1 + i % 3
        coef = [round(rnd.uniform(0.1, 2.0), 4) for _ in range(nc)]
        model = sum(c * fc[ir1 - 1 + j] ** 2 for j, c in enumerate(coef))
        yobs = 0.37 * model * (1.0 + 0.05 * rnd.gauss(0.0, 1.0)) + 1.0
        pts.append((ir1, ir1 + nc - 1, yobs, yobs + 1.0, coef, 10.0 + 0.05 * i))
    with open(os.path.join(folder, "pattern.spr"), "w") as f:
        f.write("profile\n%d %d\nheading\nheading\n" % (npts, n))
        for ir1, ir2, yobs, var, coef, x in pts:
            f.write("1 0 %d %d %.6f %.6f 0.0 0.0 %.4f\n" % (ir1, ir2, yobs, var, x))
            f.write(" " * 24 + "".join("%12d" % round(c * 1e4) for c in coef) + "\n")
    unit = np.array([sum(c * fc[p[0] - 1 + j] ** 2 for j, c in enumerate(p[4])) for p in pts])
    yobs = np.array([p[2] for p in pts])
    var = np.array([p[3] for p in pts])
    ycal = yobs.sum() / unit.sum() * unit
    r_form = 100.0 * np.abs(yobs - ycal).sum() / yobs.sum()
    w = 0.04 * ((yobs + 2.0 * ycal) / 3.0) ** 2 + var
    chi2 = ((yobs - ycal) ** 2 / w).sum() / (npts - 1)
    listing = true_lcf(thermova, folder, "prof", "powder_profile 1 powder_wprofile 1", ["HKL-OBS single.hkl", "PROFILE-OBS pattern"])
    for term in ("Powder_Profile", "Powder_WProfile"):
        got = final_cost(listing, term)
        check(abs(got - r_form) <= 6e-5 + 1e-5 * r_form, "%s: listing %s, numpy %.6f" % (term, got, r_form))
    listing = true_lcf(thermova, folder, "wprof", "powder_wprofile", ["HKL-OBS single.hkl", "WEIGHT 2", "PROFILE-OBS pattern"])
    got = final_cost(listing, "Powder_WProfile")
    check(abs(got - chi2) <= 6e-5 + 1e-5 * chi2, "Powder_WProfile chi2: listing %s, numpy %.6f" % (got, chi2))
    # The .prf file: the point lines hold 2theta, yobs and ycal (f = 1 here).
    rows = [l.split("\t") for l in open(os.path.join(folder, "wprof.prf")).read().splitlines()[4:4 + npts]]
    prf = np.array([[float(r[0]), float(r[1]), float(r[2])] for r in rows])
    check(np.allclose(prf[:, 0], [p[5] for p in pts], atol=1e-4), ".prf 2theta column")
    check(np.allclose(prf[:, 1], yobs, rtol=1e-4, atol=0.01), ".prf yobs column")
    check(np.allclose(prf[:, 2], ycal, rtol=1e-4, atol=0.01), ".prf ycal column")
    # A profile of counts from 1E+03 to 5E+09: written times a power of ten
    # that line 1 names (YSCALE), each count kept to its figures (12345.678
    # read back as 10000 from "1." when the scale left no decimals).
    big = yobs * 1000.0
    big[0] = 5.0e9
    with open(os.path.join(folder, "big.spr"), "w") as f:
        f.write("profile\n%d %d\nheading\nheading\n" % (npts, n))
        for (ir1, ir2, _, _, coef, x), y in zip(pts, big):
            f.write("1 0 %d %d %.6f %.6f 0.0 0.0 %.4f\n" % (ir1, ir2, y, y + 1.0, x))
            f.write(" " * 24 + "".join("%12d" % round(c * 1e4) for c in coef) + "\n")
    true_lcf(thermova, folder, "bigprof", "powder_profile", ["HKL-OBS single.hkl", "PROFILE-OBS big"])
    lines = open(os.path.join(folder, "bigprof.prf")).read().splitlines()
    scale = re.search(r"YSCALE:\s*(\S+)", lines[0])
    check(scale is not None, ".prf of counts to 5E+09: line 1 names its scale: " + lines[0])
    if scale:
        rows = [l.split("\t") for l in lines[4:4 + npts]]
        got = np.array([float(r[1]) for r in rows]) / float(scale.group(1))
        worst = np.max(np.abs(got - big) / np.maximum(np.abs(big) * 1e-4, 1.0))
        check(worst <= 1.0, ".prf yobs of counts to 5E+09 read back within 1E-4 or a count (worst %.3g)" % worst)


def main():
    thermova = os.path.abspath(sys.argv[1])
    ms = SYMM.build_miller_set(anomalous_flag=False, d_min=1.0)
    indices = list(ms.indices())
    f2 = np.abs(f_calc(TRUE, indices)) ** 2
    rnd = random.Random(5)
    obs = f2 * np.array([1.0 + 0.02 * rnd.gauss(0.0, 1.0) for _ in f2])
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "obs.hkl"), "w") as f:
            for (h, k, l), v in zip(indices, obs):
                f.write("%4d%4d%4d %16.6f %12.6f\n" % (h, k, l, v, 0.02 * v + 0.01))
        run(thermova, folder, "single", ["SIM_ANN", "TEMPARM 20.0 0.92 80", "ALGOR_T 0 1 200 5 0.01",
                                         "SEEDVAL 3"])
        run(thermova, folder, "multi", ["LOCAL_OPT", "SIM_ANN", "TEMPARM 20.0 0.9 60", "ALGOR_T 0 2 150 5 0.01",
                                        "SEEDVAL 3", "THRESHO 3.0"])
        solutions = [("single", "single_sol.lcf"), ("multi", "multi_sol01.lcf"), ("multi", "multi_sol02.lcf")]
        for code, name in solutions:
            path = os.path.join(folder, name)
            if not os.path.exists(path):
                check(False, name + " not written")
                continue
            found = lcf_atoms(path)
            miss = largest_miss(found)
            # One of the configurations of the multi-configuration run is enough.
            if code == "multi" and name.endswith("01.lcf"):
                multi_first = miss
                continue
            if code == "multi":
                check(min(miss, multi_first) < 0.1, "multi: best configuration %.3f A off" % min(miss, multi_first))
            else:
                check(miss < 0.1, "%s: an atom %.3f A off its site" % (name, miss))

        # Both structure-factor terms at the true sites (a parameter with no
        # room to move) against numpy with cctbx's Fc.
        listing = true_lcf(thermova, folder, "true", "f2obs-f2cal 1 fobs-fcal 1", ["HKL-OBS obs.hkl"])
        fc = np.abs(f_calc(TRUE, indices))
        s2 = obs.sum() / (fc ** 2).sum()
        s1 = obs.sum() / fc.sum()
        expected = {"F2obs-F2cal": 100.0 * np.abs(obs - s2 * fc ** 2).sum() / obs.sum(),
                    "Fobs-Fcal": 100.0 * np.abs(obs - s1 * fc).sum() / obs.sum()}
        for term, cost in expected.items():
            got = final_cost(listing, term)
            # The listing prints 4 decimals.
            check(abs(got - cost) <= 6e-5 + 1e-5 * cost, "%s: listing %s, numpy %.6f" % (term, got, cost))
        found = lcf_atoms(os.path.join(folder, "single_sol.lcf"))

        # xx_gen.cif read by gemmi.
        cif = gemmi.read_small_structure(os.path.join(folder, "single_gen.cif"))
        check(all(abs(a - b) < 1e-3 for a, b in zip(
            (cif.cell.a, cif.cell.b, cif.cell.c, cif.cell.alpha, cif.cell.beta, cif.cell.gamma), CELL)),
              "gen.cif cell %s" % cif.cell)
        check(len(cif.sites) == len(found), "gen.cif has %d sites" % len(cif.sites))
        for site, (label, _, x, _) in zip(cif.sites, found):
            check(site.label == label and all(abs(site.fract[i] - x[i]) < 1e-4 for i in range(3)),
                  "gen.cif site %s %s against %s %s" % (site.label, site.fract, label, x))

        restraints(thermova, folder)
        powder_terms(thermova, folder)

    for f in failures:
        print("FAIL:", f)
    print("thermova_reference:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
