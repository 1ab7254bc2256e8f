#!/usr/bin/env python3
"""The SHELX instruction files of the refinement program read by cctbx.

Usage: outside_programs_check.py <korvel_exports_tests> <kv2k> <examples folder>

The test program leaves job.ins of phases in P-1, P1, C2/c, R-3 (hexagonal
axes), Fm-3m, P4/nmm (origin 1), I41/amd and P1 with fourteen species, with
the inputs of each phase (.json). Cut to the 80 columns SHELX reads, cctbx's
SHELX reader must give the cell, the group of the phase's Hall symbol, the
sites, the occupancies (sof - 10 over the site factor m/M, relative to the
first atom), Uiso = B / 8 pi^2 and U_ij = beta_ij / (2 pi^2 a*_i a*_j).
The atom files of a C-centred cell (C 2/c; Jdi 1 and 2) hold no position
twice modulo 1 (numpy), and the whole cell holds each atom's orbit as cctbx
counts it. kv2k runs of the bundled neutron job with Rpa -1 and -4 leave a
VESTA file whose imported structure file exists. The SHELX reflection file
of the single-crystal example is read by iotbx, its F and sigma(F) against
cctbx's conversion of the observed F^2. Exit 77 when cctbx or numpy is missing.
"""
import glob
import shutil
import json
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402
from shelx_columns import as_shelx_reads  # noqa: E402

try:
    import numpy as np
    from cctbx import adptbx, crystal, sgtbx, xray
except ImportError as e:
    print("skipped:", e)
    sys.exit(77)

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def atm_positions(path):
    """label -> array of the positions of its images."""
    out = {}
    for line in open(path):
        if "_" not in line[:8] or line.startswith(("TITLE", "CELL", "SPGR")):
            continue
        label = line[:8].split("_")[0]
        out.setdefault(label, []).append([float(v) for v in line[9:].split()])
    return {k: np.array(v) for k, v in out.items()}


def check_atom_files(tests, samples, env):
    r = unattended.run([tests, "--gtest_filter=Atom_File.CentredCellWithoutDuplicates"], env=env,
                       capture_output=True, text=True)
    check(r.returncode == 0, "the atom-file test failed:\n" + r.stdout[-2000:])
    sym = crystal.symmetry(unit_cell=(9.7, 8.9, 5.3, 90, 105.6, 90), space_group_symbol="C 1 2/c 1")
    sites = {"Fe1": (0.0, 0.1234, 0.25), "O1": (0.11, 0.37, 0.41)}
    for name in ("c2c_jdi1.atm", "c2c_jdi2.atm"):
        pos = atm_positions(os.path.join(samples, name))
        check(set(pos) == set(sites), "%s: labels %s" % (name, sorted(pos)))
        for label, x in pos.items():
            check(np.all((x >= 0) & (x < 1)), "%s %s: a position outside [0, 1)" % (name, label))
            d = x[:, None, :] - x[None, :, :]
            d -= np.round(d)
            same = np.all(np.abs(d) < 2e-4, axis=2)
            check(np.count_nonzero(same) == len(x), "%s %s: a position listed twice" % (name, label))
            if name.endswith("jdi2.atm"):
                m = sym.special_position_settings().site_symmetry(sites[label]).multiplicity()
                check(len(x) == m, "%s %s: %d images, the orbit has %d" % (name, label, len(x), m))


def with_rpa(kvc, rpa):
    """The control file with the output flag Rpa set (both layouts of its line)."""
    lines = open(kvc).read().split("\n")
    heads = {"!Ipr Ppl Ioc Mat Kvc": 11, "!Mat Kvc NLI Rpa Sym Sho": 3}
    for i, l in enumerate(lines):
        for head, at in heads.items():
            if l.startswith(head):
                v = lines[i + 1].split()
                v[at] = str(rpa)
                lines[i + 1] = "".join("%4s" % x for x in v)
    open(kvc, "w").write("\n".join(lines))


def check_vesta_runs(kv2k, examples):
    for rpa, cif in ((-1, "corundum_neutron.cif"), (-4, "corundum_neutron.cif")):
        with tempfile.TemporaryDirectory() as run:
            for f in ("corundum_neutron.kvc", "corundum_neutron.dat"):
                shutil.copy(os.path.join(examples, f), run)
            with_rpa(os.path.join(run, "corundum_neutron.kvc"), rpa)
            r = unattended.run([kv2k, "corundum_neutron"], cwd=run, stdin=subprocess.DEVNULL,
                               capture_output=True, text=True)
            check("Normal end" in r.stdout, "Rpa %d: kv2k did not end normally:\n%s" % (rpa, r.stdout[-1500:]))
            vesta = os.path.join(run, "corundum_neutron.vesta")
            check(os.path.exists(vesta), "Rpa %d: no VESTA file" % rpa)
            if not os.path.exists(vesta):
                continue
            lines = open(vesta).read().split("\n")
            imported = lines[lines.index("IMPORT_STRUCTURE") + 1]
            check(imported == cif, "Rpa %d: imports %s" % (rpa, imported))
            check(os.path.exists(os.path.join(run, imported)), "Rpa %d: %s does not exist" % (rpa, imported))


def check_shelx_reflections(kv2k, examples):
    """The HKLF 3 file of the single-crystal example (Fou 2) read by iotbx:
    every reflection of the .int, no line taken for one that is none, and
    |F| and sigma(F) those cctbx's conversion (the CRYSTALS rule:
    sigma(F^2) / 2F, sigma(F^2) for a weak F^2) gives of the observed F^2
    and sigma brought to the absolute scale by the refined scale factor
    (no extinction here), times the HKLF scale of the .ins."""
    from iotbx.shelx import hklf
    from cctbx import miller
    from cctbx.array_family import flex
    with tempfile.TemporaryDirectory() as run:
        src = os.path.join(examples, "kv2k_single_crystal")
        for f in ("forsterite.kvc", "forsterite.int"):
            shutil.copy(os.path.join(src, f), run)
        kvc = os.path.join(run, "forsterite.kvc")
        lines = open(kvc).read().split("\n")
        at = lines.index(next(l for l in lines if l.startswith("!Ipr Ppl Ioc Mat Kvc")))
        v = lines[at + 1].split()
        v[lines[at].split().index("Fou")] = "2"
        lines[at + 1] = "".join("%4s" % x for x in v)
        open(kvc, "w").write("\n".join(lines))
        r = unattended.run([kv2k, "forsterite"], cwd=run, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        check("Normal end" in r.stdout, "Fou 2: kv2k did not end normally:\n%s" % r.stdout[-1500:])
        fou = os.path.join(run, "forsterite.fou")
        if not os.path.exists(fou):
            return check(False, "Fou 2: no SHELX reflection file")
        hklf_line = [l.split() for l in open(os.path.join(run, "forsterite.ins")) if l.startswith("HKLF")][0]
        file_scale = float(hklf_line[2]) if len(hklf_line) > 2 else 1.0
        read = hklf.reader(file_name=fou).as_miller_arrays()[0]
        got = {h: (f * file_scale, s * file_scale) for h, f, s in zip(read.indices(), read.data(), read.sigmas())}
        obs = {}
        for l in open(os.path.join(run, "forsterite.int")).read().split("\n")[3:]:
            w = l.split()
            if len(w) >= 5:
                obs[tuple(int(x) for x in w[:3])] = (float(w[3]), float(w[4]))
        check(len(got) == len(obs), "Fou 2: iotbx reads %d reflections of the %d observed" % (len(got), len(obs)))
        out = open(kvc).read().split("\n")
        scale = float(out[out.index(next(l for l in out if "Num_ScaleFact" in l)) + 1].split()[0])
        idx = flex.miller_index(list(obs))
        f2 = flex.double([obs[h][0] / scale for h in idx])
        s2 = flex.double([obs[h][1] / scale for h in idx])
        conv = xray.array_f_sq_as_f_crystals(f2, s2, 1e-6)
        for h, want_f, want_s, f2_h in zip(idx, conv.f, conv.sigma_f, f2):
            if h not in got:
                check(False, "Fou 2: reflection %s not in the file" % (h,))
                continue
            f, s = got[h]
            # The columns hold two decimals, or five figures in exponent form.
            tol = lambda x: max(0.0051 * file_scale, 2e-4 * abs(x))
            check(abs(f - max(want_f, 0.0)) <= tol(want_f), "Fou 2 %s: F %g, cctbx %g (F^2 %g)" % (h, f, want_f, f2_h))
            check(abs(s - want_s) <= tol(want_s), "Fou 2 %s: sigma(F) %g, cctbx %g (F^2 %g)" % (h, s, want_s, f2_h))


def main():
    tests, kv2k, examples = (os.path.abspath(a) for a in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as samples:
        env = dict(os.environ, KORVEL_EXPORT_SAMPLES=samples)
        r = unattended.run([tests, "--gtest_filter=Shelx_File.ReferencePhases"], env=env,
                           capture_output=True, text=True)
        check(r.returncode == 0, "the test program failed:\n" + r.stdout[-2000:])
        files = sorted(glob.glob(os.path.join(samples, "*.ins")))
        check(len(files) == 8, "eight SHELX files, found %d" % len(files))
        for ins in files:
            name = os.path.basename(ins)
            ref = json.load(open(ins[:-4] + ".json"))
            s = xray.structure.from_shelx(filename=as_shelx_reads(ins), strictly_shelxl=False)
            uc = s.unit_cell()
            for got, want in zip(uc.parameters(), ref["cell"]):
                check(abs(got - want) < 1e-3, "%s: cell %s" % (name, uc.parameters()))
            cell_line = [l for l in open(ins) if l.startswith("CELL")][0].split()
            check(abs(float(cell_line[1]) - ref["lambda"]) < 1e-4, "%s: wavelength" % name)
            want_group = sgtbx.space_group_info(symbol="Hall: " + ref["hall"]).group()
            check(s.space_group() == want_group,
                  "%s: group %s, not that of %s" % (name, s.space_group_info(), ref["hall"]))
            sc = s.scatterers()
            check(sc.size() == len(ref["atoms"]), "%s: %d atoms read" % (name, sc.size()))
            a0 = ref["atoms"][0]
            for got, want in zip(sc, ref["atoms"]):
                what = "%s %s" % (name, want["label"])
                check(got.label.upper() == want["label"].upper(), what + ": label " + got.label)
                check(got.scattering_type.upper() == want["species"].upper(), what + ": type " + got.scattering_type)
                for g, w in zip(got.site, want["x"]):
                    check(abs(g - w) < 1e-5, what + ": site %s" % (got.site,))
                # The site fraction relative to the first atom.
                occ = want["occ"] * a0["mult"] / (a0["occ"] * want["mult"])
                check(abs(got.occupancy - occ) < 2e-3 * max(1.0, occ), what + ": occupancy %g, want %g" % (got.occupancy, occ))
                if want["aniso"]:
                    rl = uc.reciprocal_parameters()[:3]
                    ij = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]
                    u = [b / (2 * math.pi ** 2 * rl[i] * rl[j]) for b, (i, j) in zip(want["beta"], ij)]
                    ucif = adptbx.u_star_as_u_cif(uc, got.u_star)
                    for g, w in zip(ucif, u):
                        check(abs(g - w) < 2e-5, what + ": U %s, want %s" % (ucif, u))
                else:
                    check(abs(got.u_iso - want["b"] / (8 * math.pi ** 2)) < 1e-5, what + ": Uiso %g" % got.u_iso)
        check_atom_files(tests, samples, env)
    check_vesta_runs(kv2k, examples)
    check_shelx_reflections(kv2k, examples)
    if failures:
        print(len(failures), "failures")
        return 1
    print("SHELX files read back by cctbx")
    return 0


if __name__ == "__main__":
    sys.exit(main())
