#!/usr/bin/env python3
"""How refinements end, made as the verdict check is
(tools/make_verdict_check.py): small patterns simulated with cctbx
structure factors and numpy profiles, none of our code, and control files
that end kv2k's cycles at or away from the simulated values.

  gan.dat  GaN wurtzite (P 63 m c), Cu Kalpha1+2, the z of N free.
    gan_truth.kvc      zero, scale, a, c, U V W, two background terms, z(N)
        and both B refined from the simulated values
    gan_start.kvc      the same job from a start 5 to 20 % off (U V W 20 %,
        the B 20 %, the scale 10 %, z(N) 0.02 off, the cell 0.1 %)
    gan_overshoot.kvc  the truth but z(N) 0.01 off, relaxed four times over
        (R_at 4): the first steps swing z far past its minimum
    gan_narrow.kvc     the truth but V -0.08 (-0.03 simulated): the Gaussian
        widths squared of a range of reflections start below 0
    gan_linear.kvc     the scale and three background terms from a start
        below them all, two cycles: the first step reaches the minimum
    gan_scale_occ.kvc  the scale with the occupancies of both atoms: any
        occupancies t times the truth with the scale over t^2 give the same
        pattern
    gan_two_phases.kvc the phase twice, both scales refined: their
        derivatives are the same
  kcl.dat  KCl (F m -3 m), Cu Kalpha1+2, 2theta 26 to 31 degrees: the one
      reflection 200.
    kcl_one_peak.kvc   scale, background, zero and cell: on one reflection
        a zero shift and a cell change move it alike
  mono.dat  an eleven-atom P 21/c structure (Ca2P2O7 type, every atom on the
      general position), Cu Kalpha1+2, 2theta 12 to 90 degrees.
    mono_start.kvc     zero, scale, a, b, c, beta, U V W and two background
        terms from the cell 0.1 % off and the widths 20 % off

gan_true.txt and mono_true.txt hold the simulated value of every refined
parameter under the names kv2k gives them. Writes korvel/console/tests/data/; with --check
everything is rebuilt in memory and compared with the committed files.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_divergence_check as divergence  # noqa: E402  (exits 77 without cctbx and numpy)
import make_example_pattern as example  # noqa: E402
import numpy as np  # noqa: E402

SEED = 11
MADE_BY = "tools/make_end_of_run_check.py"

GAN = dict(
    name="GaN wurtzite", cell=(3.1890, 3.1890, 5.1850), gamma=120.0, symbol="P 63 m c", general=12, atz=167.46,
    atoms=[("Ga", "Ga", 1 / 3, 2 / 3, 0.0, 0.40, 2), ("N", "N", 1 / 3, 2 / 3, 0.3770, 0.55, 2)],
    pattern=dict(job=0, lam1=example.CU_KA1, lam2=example.CU_KA2, ratio=example.KA2_RATIO, cthm=example.CTHM,
                 thmin=25.0, step=0.04, thmax=125.0, bkpos=70.0, zero=0.015, sycos=0.0, counts=12000.0,
                 U=0.0600, V=-0.0300, W=0.0250, X=0.0, Y=0.0300, bkg=(200.0, -30.0, 15.0, 0.0, 0.0, 0.0)))

KCL = dict(
    name="KCl sylvite", cell=(6.2930, 6.2930, 6.2930), gamma=90.0, symbol="F m -3 m", general=192, atz=298.2,
    atoms=[("K", "K", 0.0, 0.0, 0.0, 1.20, 4), ("Cl", "Cl", 0.5, 0.5, 0.5, 1.10, 4)],
    pattern=dict(job=0, lam1=example.CU_KA1, lam2=example.CU_KA2, ratio=example.KA2_RATIO, cthm=example.CTHM,
                 thmin=26.0, step=0.02, thmax=31.0, bkpos=28.0, zero=0.010, sycos=0.0, counts=20000.0,
                 U=0.0400, V=-0.0200, W=0.0200, X=0.0, Y=0.0300, bkg=(150.0, 0.0, 0.0, 0.0, 0.0, 0.0)))

# A monoclinic structure of eleven atoms, every one on the general position.
MONO = dict(
    name="Ca2P2O7 type, P 21/c", cell=(6.6830, 10.4270, 6.9820), beta=105.20, gamma=90.0, symbol="P 1 21/c 1",
    general=4, atz=1016.4,
    atoms=[("Ca1", "Ca", 0.1712, 0.0834, 0.2215, 0.55, 4), ("Ca2", "Ca", 0.6543, 0.3921, 0.1877, 0.60, 4),
           ("P1", "P", 0.2236, 0.3712, 0.4583, 0.45, 4), ("P2", "P", 0.7281, 0.1144, 0.0392, 0.45, 4),
           ("O1", "O", 0.0415, 0.4452, 0.3387, 0.80, 4), ("O2", "O", 0.3876, 0.4630, 0.5641, 0.85, 4),
           ("O3", "O", 0.1237, 0.2871, 0.6127, 0.80, 4), ("O4", "O", 0.3311, 0.2734, 0.3160, 0.90, 4),
           ("O5", "O", 0.5582, 0.1905, 0.9174, 0.80, 4), ("O6", "O", 0.8765, 0.2140, 0.1836, 0.85, 4),
           ("O7", "O", 0.8540, 0.0263, 0.9178, 0.80, 4)],
    pattern=dict(job=0, lam1=example.CU_KA1, lam2=example.CU_KA2, ratio=example.KA2_RATIO, cthm=example.CTHM,
                 thmin=12.0, step=0.03, thmax=90.0, bkpos=50.0, zero=-0.012, sycos=0.0, counts=9000.0,
                 U=0.0500, V=-0.0250, W=0.0200, X=0.0, Y=0.0300, bkg=(180.0, -25.0, 10.0, 0.0, 0.0, 0.0)))

# Refinement codes: number n as 10 n + 1.
GAN_CODES = dict(zero=11.0, scale=21.0, a=31.0, b=31.0, c=41.0, U=51.0, V=61.0, W=71.0, b0=81.0, b1=91.0)
GAN_ATOMS = {"Ga": (0.0, 0.0, 0.0, 101.0, 0.0), "N": (0.0, 0.0, 111.0, 121.0, 0.0)}


def simulate(phase, rng):
    """The pattern with the deviations of the simulated (expected) counts.
    A powder reflection holds h and -h: without a centre of symmetry the
    anomalous scattering makes their |F|^2 differ, and the intensity is
    their mean (|F(-h)|^2 is |F(h)|^2 of the inverted structure)."""
    p = dict(phase["pattern"])
    p["scale"] = 1.0
    model = divergence.Model(phase, p)
    inverted = [(a[0], a[1], -a[2], -a[3], -a[4]) + tuple(a[5:]) for a in phase["atoms"]]
    hkl, _, _, f2 = example.structure_factors(
        max(p["lam1"], p["lam2"]), p["thmax"] + 5.0, "xray" if p["job"] == 0 else "neutron", atoms=inverted,
        unit_cell=tuple(phase["cell"]) + (90, phase.get("beta", 90.0), phase["gamma"]), symbol=phase["symbol"],
        scat=example.suite_scattering(sorted({a[1] for a in phase["atoms"]})))
    assert hkl == model.hkl
    model.f2 = 0.5 * (model.f2 + f2)
    unit = divergence.profile(model.x, model.lam_pairs, model.d_spacings(*phase["cell"], phase.get("beta", 90.0)),
                              model.mult, model.f2, p)
    p["scale"] = float("%.4g" % (p["counts"] / unit.max()))
    model.p["scale"] = p["scale"]
    y = rng.poisson(model({})).astype(float)
    return p, model, y, np.sqrt(np.maximum(model({}), 1.0))


def two_phases(kvc):
    """The control file with its phase written twice (Nph 2, the scale of
    the second numbered 131)."""
    head, rest = kvc.split("!-------------------------------------------------------------------------------\n"
                           "!  Data for PHASE number:   1", 1)
    block, tail = rest.split("!  2Th1/TOF1", 1)
    second = block.replace("    21.00000", "   131.00000")
    head = head.replace("   0   7   1   0", "   0   7   2   0", 1).replace("      12    !Number", "      13    !Number")
    sep = "!-------------------------------------------------------------------------------\n!  Data for PHASE number:"
    return head + sep + "   1" + block + sep + "   2" + second + "!  2Th1/TOF1" + tail


def gan_files(rng):
    p, model, y, s = simulate(GAN, rng)
    data = "gan.dat"
    truth = dict(scale=p["scale"])
    job = lambda title, start, **kw: divergence.control_file(  # noqa: E731
        GAN, p, dict(truth, **start), "GaN, " + title, data, codes=kw.pop("codes", GAN_CODES),
        atom_codes=kw.pop("atom_codes", GAN_ATOMS), **kw)
    a, c = GAN["cell"][0], GAN["cell"][2]
    start = dict(scale=1.1 * p["scale"], a=a * 1.001, b=a * 1.001, c=c * 0.999, U=1.2 * p["U"], V=1.2 * p["V"],
                 W=0.8 * p["W"])
    start_atoms = {"Ga": 0.48, "N": 0.44}
    off = [list(atom) for atom in GAN["atoms"]]
    off[1][4] = 0.3970
    gan_start = dict(GAN, atoms=[tuple(atom) for atom in off])
    overshoot = [list(atom) for atom in GAN["atoms"]]
    overshoot[1][4] = 0.3870
    gan_overshoot = dict(GAN, atoms=[tuple(atom) for atom in overshoot])
    files = {
        "gan_truth.kvc": job("started at the simulated values", {}),
        "gan_start.kvc": divergence.control_file(gan_start, p, dict(truth, **start), "GaN, a start 5 to 20 % off",
                                                 data, codes=GAN_CODES, atom_codes=GAN_ATOMS, biso=start_atoms),
        "gan_overshoot.kvc": divergence.control_file(
            gan_overshoot, p, truth, "GaN, z(N) relaxed four times over", data, codes=GAN_CODES,
            atom_codes=GAN_ATOMS).replace("  0.10  1.00  1.00  1.00", "  0.10  4.00  1.00  1.00"),
        "gan_scale_occ.kvc": job("the scale with both occupancies", {}, codes=dict(scale=11.0),
                                 atom_codes={"Ga": (0.0, 0.0, 0.0, 0.0, 21.0), "N": (0.0, 0.0, 0.0, 0.0, 31.0)}),
        "gan_two_phases.kvc": two_phases(job("the phase twice", {})),
        "gan_narrow.kvc": job("V far below its value", dict(V=-0.08)),
        "gan_linear.kvc": job("the scale and three background terms", dict(scale=0.7 * p["scale"], b0=150.0, b1=-40.0,
                                                                             b2=5.0),
                              codes=dict(scale=11.0, b0=21.0, b1=31.0, b2=41.0), atom_codes={}, ncy=2),
    }
    files[data] = example.data_file("gan", p, model.x, y, s, GAN["name"], MADE_BY, SEED)
    names = ["Zero_pat1 %.6g" % p["zero"], "Scale_ph1_pat1 %.6g" % p["scale"], "Cell_A_ph1_pat1 %.6g" % a,
             "Cell_C_ph1_pat1 %.6g" % c, "U-Cagl_ph1_pat1 %.6g" % p["U"], "V-Cagl_ph1_pat1 %.6g" % p["V"],
             "W-Cagl_ph1_pat1 %.6g" % p["W"], "Bck_0_pat1 %.6g" % p["bkg"][0], "Bck_1_pat1 %.6g" % p["bkg"][1],
             "Z_N_ph1 %.6g" % GAN["atoms"][1][4], "Biso_Ga_ph1 %.6g" % GAN["atoms"][0][5],
             "Biso_N_ph1 %.6g" % GAN["atoms"][1][5], "Bck_2_pat1 %.6g" % p["bkg"][2]]
    head = "# made by %s: the simulated value of each refined parameter of the GaN jobs, by kv2k name" % MADE_BY
    files["gan_true.txt"] = "\n".join([head] + names) + "\n"
    return files


def kcl_files(rng):
    p, model, y, s = simulate(KCL, rng)
    data = "kcl.dat"
    return {data: example.data_file("kcl", p, model.x, y, s, KCL["name"], MADE_BY, SEED),
            "kcl_one_peak.kvc": divergence.control_file(
                KCL, p, dict(scale=p["scale"]), "KCl, zero and cell on the one reflection 200", data,
                codes=dict(zero=11.0, scale=21.0, a=31.0, b=31.0, c=31.0, b0=41.0), atom_codes={})}


def mono_files(rng):
    p, model, y, s = simulate(MONO, rng)
    data = "mono.dat"
    a, b, c = MONO["cell"]
    codes = dict(zero=11.0, scale=21.0, a=31.0, b=41.0, c=51.0, beta=61.0, U=71.0, V=81.0, W=91.0, b0=101.0,
                 b1=111.0)
    start = dict(scale=1.1 * p["scale"], a=a * 1.001, b=b * 0.999, c=c * 1.001, beta=MONO["beta"] + 0.05,
                 U=1.2 * p["U"], V=1.2 * p["V"], W=0.8 * p["W"])
    names = ["Zero_pat1 %.6g" % p["zero"], "Scale_ph1_pat1 %.6g" % p["scale"], "Cell_A_ph1_pat1 %.6g" % a,
             "Cell_B_ph1_pat1 %.6g" % b, "Cell_C_ph1_pat1 %.6g" % c, "Cell_E_ph1_pat1 %.6g" % MONO["beta"],
             "U-Cagl_ph1_pat1 %.6g" % p["U"], "V-Cagl_ph1_pat1 %.6g" % p["V"], "W-Cagl_ph1_pat1 %.6g" % p["W"],
             "Bck_0_pat1 %.6g" % p["bkg"][0], "Bck_1_pat1 %.6g" % p["bkg"][1]]
    head = "# made by %s: the simulated value of each refined parameter of the P 21/c job, by kv2k name" % MADE_BY
    return {data: example.data_file("mono", p, model.x, y, s, MONO["name"], MADE_BY, SEED),
            "mono_start.kvc": divergence.control_file(
                MONO, p, start, "P 21/c, the cell 0.1 % and the widths 20 % off", data,
                codes=codes, atom_codes={}),
            "mono_true.txt": "\n".join([head] + names) + "\n"}


def main():
    rng = np.random.default_rng(SEED)
    files = gan_files(rng)
    files.update(kcl_files(rng))
    files.update(mono_files(rng))
    return example.write_or_check(files, divergence.OUT)


if __name__ == "__main__":
    sys.exit(main())
