#!/usr/bin/env python3
"""Refinements that must end with the right verdict, made as the divergence
check is (tools/make_divergence_check.py): small patterns simulated with
cctbx structure factors and numpy profiles, none of our code, and control
files that start kv2k where it must converge to the simulated values or
say what failed.

  ceo2.dat  CeO2 (F m -3 m), Cu Kalpha1+2, Gaussian peaks (whose tails end
      well inside the 8 FWHM both models cut them at); ten parameters refined (zero,
      scale, cell, U V W, the two B, two background terms):
    ceo2_truth.kvc       started at the simulated values
    ceo2_scale_up.kvc    the scale 100 times too large
    ceo2_scale_down.kvc  the scale 100 times too small
    ceo2_zero_off.kvc    the zero 0.3 degrees off (the widths fixed)
    ceo2_wide.kvc        peaks three times too wide (U, V, W nine times)
    ceo2_b_off.kvc       the two B (correlated with the scale) far off
    ceo2_hopeless.kvc    the scale and B(O1) from a B of -90: exp(90 s^2)
        overflows the calculated profile
    ceo2_hopeless_finite.kvc  the same from -45: Chi2 1E+24 and finite, the
        deviations so inflated by it that every shift looks small
    ceo2_hopeless_at_once.kvc  the same from -51: Chi2 3E+27, a first step
        that looks small against those deviations
    ceo2_negative_bkg.kvc  the scale refined over a fixed background of
        -2000, below every count, with the weights of maximum likelihood
        (Iwg 1): most points have no positive weight
    ceo2_empty_site.kvc  the good job with an O2 on the empty octahedral
        hole (4b, occupancy 0) whose B is refined too: it has no effect on
        the pattern, its derivatives are all zero
    ceo2_no_scale.kvc  the good job started with a scale of 0: the phase is
        absent from the pattern, and all but its scale and the background
        act on nothing
  mgnio.dat  (Mg,Ni)O (F m -3 m), neutrons, Mg and Ni sharing their site
      half and half:
    mgnio_shared_occ.kvc  the site's occupancies refined as one parameter
        (41 on Ni1, -41 on Mg1) from 0.40/0.60
    mgnio_two_b.kvc       separate B for Mg1 and Ni1 on their one site:
        derivatives exactly proportional (b(Mg) : b(Ni))

verdict_true.txt holds the simulated value of every refined parameter under
the names kv2k gives them. Writes korvel/console/tests/data/; with --check
everything is rebuilt in memory and compared with the committed files.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_divergence_check as divergence  # noqa: E402  (exits 77 without cctbx and numpy)
import make_example_pattern as example  # noqa: E402
import numpy as np  # noqa: E402

SEED = 5
MADE_BY = "tools/make_verdict_check.py"

CEO2 = dict(
    name="CeO2 ceria", cell=(5.4113, 5.4113, 5.4113), gamma=90.0, symbol="F m -3 m", general=192, atz=688.46,
    atoms=[("Ce", "Ce", 0.0, 0.0, 0.0, 0.35, 4), ("O1", "O", 0.25, 0.25, 0.25, 0.60, 8)],
    pattern=dict(job=0, lam1=example.CU_KA1, lam2=example.CU_KA2, ratio=example.KA2_RATIO, cthm=example.CTHM,
                 thmin=20.0, step=0.04, thmax=130.0, bkpos=70.0, zero=0.020, sycos=0.0, counts=15000.0,
                 U=0.1500, V=-0.0500, W=0.0500, X=0.0, Y=0.0, bkg=(250.0, -40.0, 20.0, 0.0, 0.0, 0.0)))

MGNIO = dict(
    name="(Mg,Ni)O rock salt", cell=(4.1900, 4.1900, 4.1900), gamma=90.0, symbol="F m -3 m", general=192,
    atz=229.99,
    atoms=[("Mg1", "Mg", 0.0, 0.0, 0.0, 0.45, 4, 0.5), ("Ni1", "Ni", 0.0, 0.0, 0.0, 0.45, 4, 0.5),
           ("O1", "O", 0.5, 0.5, 0.5, 0.55, 4)],
    pattern=dict(job=1, lam1=example.NEUTRON_LAMBDA, lam2=example.NEUTRON_LAMBDA, ratio=0.0, cthm=0.0,
                 thmin=15.0, step=0.05, thmax=150.0, bkpos=80.0, zero=-0.030, sycos=0.0, counts=9000.0,
                 U=0.2500, V=-0.2500, W=0.1500, X=0.0, Y=0.0400, bkg=(300.0, -40.0, 30.0, 0.0, 0.0, 0.0)))

# Refinement codes: number n as 10 n + 1.
CEO2_CODES = dict(zero=11.0, scale=21.0, a=31.0, b=31.0, c=31.0, U=41.0, V=51.0, W=61.0, b0=71.0, b1=81.0)
CEO2_ATOMS = {"Ce": (91.0, 0.0), "O1": (101.0, 0.0)}
MGNIO_CODES = dict(zero=11.0, scale=21.0, a=31.0, b=31.0, c=31.0, U=41.0, V=51.0, W=61.0, b0=71.0, b1=81.0)


def simulate(phase, rng):
    """The pattern with the deviations of the simulated (expected) counts:
    weights from the noisy counts would bias every least-squares fit (the
    background by about one count), and the truth could not be its test."""
    p, model, y, _ = divergence.simulate(phase, rng)
    return p, model, y, np.sqrt(np.maximum(model({}), 1.0))


def ceo2_files(rng):
    p, model, y, s = simulate(CEO2, rng)
    data = "ceo2.dat"
    truth = dict(scale=p["scale"])
    job = lambda name, title, start, **kw: (  # noqa: E731
        name, divergence.control_file(CEO2, p, dict(truth, **start), "CeO2, " + title, data,
                                      codes=kw.pop("codes", CEO2_CODES), atom_codes=kw.pop("atom_codes", CEO2_ATOMS),
                                      **kw))
    files = dict([
        job("ceo2_truth.kvc", "started at the simulated values", {}),
        job("ceo2_scale_up.kvc", "the scale 100 times too large", dict(scale=100.0 * p["scale"])),
        job("ceo2_scale_down.kvc", "the scale 100 times too small", dict(scale=0.01 * p["scale"])),
        job("ceo2_zero_off.kvc", "the zero 0.3 degrees off", dict(zero=p["zero"] + 0.3),
            codes=dict(zero=11.0, scale=21.0, a=31.0, b=31.0, c=31.0, b0=41.0, b1=51.0),
            atom_codes={"Ce": (61.0, 0.0), "O1": (71.0, 0.0)}),
        job("ceo2_wide.kvc", "peaks three times too wide", dict(U=9 * p["U"], V=9 * p["V"], W=9 * p["W"])),
        job("ceo2_b_off.kvc", "both B far off", {}, biso={"Ce": 1.5, "O1": 2.0}),
        job("ceo2_hopeless.kvc", "the scale and B(O1) from a B of -90", {}, codes=dict(scale=11.0),
            atom_codes={"O1": (21.0, 0.0)}, biso={"O1": -90.0}),
        job("ceo2_hopeless_finite.kvc", "the scale and B(O1) from a B of -45", {}, codes=dict(scale=11.0),
            atom_codes={"O1": (21.0, 0.0)}, biso={"O1": -45.0}),
        job("ceo2_hopeless_at_once.kvc", "the scale and B(O1) from a B of -51", {}, codes=dict(scale=11.0),
            atom_codes={"O1": (21.0, 0.0)}, biso={"O1": -51.0}),
        job("ceo2_no_scale.kvc", "started with a scale of 0", dict(scale=0.0)),
        job("ceo2_negative_bkg.kvc", "the scale over a fixed background of -2000, Iwg 1", dict(b0=-2000.0),
            codes=dict(scale=11.0), atom_codes={}, iwg=1),
    ])
    empty = dict(CEO2, atoms=CEO2["atoms"] + [("O2", "O", 0.5, 0.5, 0.5, 1.0, 4)])
    files["ceo2_empty_site.kvc"] = divergence.control_file(
        empty, p, truth, "CeO2, the B of an empty site refined", data, codes=CEO2_CODES,
        atom_codes=dict(CEO2_ATOMS, O2=(111.0, 0.0)), occ={"O2": 0.0})
    files[data] = example.data_file("ceo2", p, model.x, y, s, CEO2["name"], MADE_BY, SEED)
    truth = ["Zero_pat1 %.6g" % p["zero"], "Scale_ph1_pat1 %.6g" % p["scale"],
             "Cell_A_ph1_pat1 %.6g" % CEO2["cell"][0], "U-Cagl_ph1_pat1 %.6g" % p["U"],
             "V-Cagl_ph1_pat1 %.6g" % p["V"], "W-Cagl_ph1_pat1 %.6g" % p["W"], "Bck_0_pat1 %.6g" % p["bkg"][0],
             "Bck_1_pat1 %.6g" % p["bkg"][1], "Biso_Ce_ph1 %.6g" % CEO2["atoms"][0][5],
             "Biso_O1_ph1 %.6g" % CEO2["atoms"][1][5]]
    return files, ["ceo2 " + t for t in truth]


def mgnio_files(rng):
    p, model, y, s = simulate(MGNIO, rng)
    data = "mgnio.dat"
    start = dict(scale=p["scale"])
    files = {
        data: example.data_file("mgnio", p, model.x, y, s, MGNIO["name"], MADE_BY, SEED),
        "mgnio_shared_occ.kvc": divergence.control_file(
            MGNIO, p, start, "(Mg,Ni)O, the shared occupancy of the Mg/Ni site", data, codes=MGNIO_CODES,
            atom_codes={"Mg1": (0.0, -91.0), "Ni1": (0.0, 91.0)}, occ={"Mg1": 0.6, "Ni1": 0.4}),
        "mgnio_two_b.kvc": divergence.control_file(
            MGNIO, p, start, "(Mg,Ni)O, a B for Mg and another for Ni on their one site", data, codes=MGNIO_CODES,
            atom_codes={"Mg1": (91.0, 0.0), "Ni1": (101.0, 0.0)}),
    }
    truth = ["Zero_pat1 %.6g" % p["zero"], "Scale_ph1_pat1 %.6g" % p["scale"],
             "Cell_A_ph1_pat1 %.6g" % MGNIO["cell"][0], "U-Cagl_ph1_pat1 %.6g" % p["U"],
             "V-Cagl_ph1_pat1 %.6g" % p["V"], "W-Cagl_ph1_pat1 %.6g" % p["W"], "Bck_0_pat1 %.6g" % p["bkg"][0],
             "Bck_1_pat1 %.6g" % p["bkg"][1], "Occ_Ni1_ph1 %.6g" % (0.5 * 4 / MGNIO["general"])]
    return files, ["mgnio " + t for t in truth]


def main():
    rng = np.random.default_rng(SEED)
    files, truth = ceo2_files(rng)
    more, more_truth = mgnio_files(rng)
    files.update(more)
    head = ["# made by %s: the simulated value of each refined parameter, by job prefix and kv2k name" % MADE_BY]
    files["verdict_true.txt"] = "\n".join(head + truth + more_truth) + "\n"
    return example.write_or_check(files, divergence.OUT)


if __name__ == "__main__":
    sys.exit(main())
