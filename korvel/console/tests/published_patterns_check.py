#!/usr/bin/python3
"""The published-structures road (published_structures_check.py: its
stages, runs and checks) where it leaves the single constant-wavelength
pattern, each control file made by Phaseport from a pattern buffer file
(Job -1, or Job 0 and 1) and edited by hand as a user does:

- Time of flight: rutile and anisotropic CaTiO3 on a bank with t = Zero +
  Dtt1 d + Dtt2 d^2, the Gaussian variance Sig-2 d^4 + Sig-1 d^2 + Sig-0,
  the exponentials alpha = alph0 + alph1 / d, beta = beta0 + beta1 / d^4,
  no absorption, no extinction; staged (scale and background, zero and
  cell, widths, positions, displacements) on the file kv2k writes back.
  The pattern: cctbx's F^2 with the bound coherent lengths of Neutron News
  1992, each reflection's area scale x m x F^2 x d^4 x sin(theta_bank), its
  peak the back-to-back exponentials of Jorgensen and Von Dreele convolved
  with a Gaussian (numpy and scipy's erfc, the profile of
  korvel/cycle/tests/tof_reference.py), a straight background, no noise.
- Two patterns in one job: anatase from Cu Kalpha1 X-rays and 1.594 A
  neutrons simulated from the same truth, the shared structure and each
  pattern's own scale, zero, background and widths, codes numbered by hand.
- Profile matching (Jbt 2, the atoms Phaseport wrote kept) of CaTiO3
  (P b n m, a and b 0.06 A apart) on the bank, from a cell and width moved
  off: the cell the pattern was made with, and the counts and deviations
  times 1E-6 and 1E9 (the starting scale and background with them) ending
  as at times 1: the same cell and width within a small part of their
  deviations, the same agreement factors.

    published_patterns_check.py <kv2k> <phaseport> [work folder]
"""
import math
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import published_structures_check as ps  # noqa: E402  (the road: stages, runs and checks)

sys.path.insert(0, os.path.join(ps.ROOT, "korvel", "cycle", "tests"))
try:
    import numpy as np
    from tof_reference import back_to_back
except ImportError as e:
    print("numpy and scipy are needed (%s)" % e, file=sys.stderr)
    sys.exit(77)


# The bank: back-scattering at 150 degrees, a small d^2 term of the
# time-to-d conversion kept at its calibrated value.
BANK = dict(bank=150.0, dtt1=10000.0, dtt2=-2.5, zero=4.0, sig2=0.0, sig1=140.0, sig0=25.0,
            alph0=0.0, alph1=0.2, beta0=0.03, beta1=0.005, tmin=5000.0, tmax=24000.0, step=4.0,
            bkpos=14000.0, bkg=(250.0, -40.0), counts=40000.0)

TOF_CASES = [
    dict(name="rutile_tof", cif="cod_9004141_rutile.cif", job=-1, free={"O": "xy"},
         widths=("!     Sig-2", [1, 2]), patterns=[(-1, "cod_9004141_rutile.dat")]),
    dict(name="catio3_tof", cif="catio3_aniso_only.cif", job=-1, free={"Ca1": "xy", "O1": "xy", "O2": "xyz"},
         widths=("!     Sig-2", [1, 2]), patterns=[(-1, "catio3_aniso_only.dat")]),
]


def tof_centre(d, p):
    return p["zero"] + p["dtt1"] * d + p["dtt2"] * d * d


def tof_profile(x, d, mult, f2, p):
    """The Bragg counts at the times x of unit scale."""
    y = np.zeros_like(x)
    sin_bank = math.sin(math.radians(p["bank"] / 2))
    for dk, m, f in zip(d, mult, f2):
        s2 = p["sig2"] * dk ** 4 + p["sig1"] * dk ** 2 + p["sig0"]
        alpha = p["alph0"] + p["alph1"] / dk
        beta = p["beta0"] + p["beta1"] / dk ** 4
        h = math.sqrt(8 * math.log(2) * s2)
        near = np.abs(x - tof_centre(dk, p)) < 40 * h
        y[near] += m * f * dk ** 4 * sin_bank * back_to_back(x[near] - tof_centre(dk, p), alpha, beta, h, 0.0)
    return y


def tof_pattern(p, d, mult, f2):
    """The times, the counts and the scale that gives the strongest peak
    about p["counts"]."""
    x = p["tmin"] + p["step"] * np.arange(int(round((p["tmax"] - p["tmin"]) / p["step"])) + 1)
    unit = tof_profile(x, d, mult, f2, p)
    scale = float("%.5g" % (p["counts"] / unit.max()))
    return x, scale * unit + p["bkg"][0] + p["bkg"][1] * (x / p["bkpos"] - 1.0), scale


def reflections(xs, p):
    d_min = (p["tmin"] - 300.0) / p["dtt1"]
    d, mult, f2 = ps.intensities(xs, None, 1, None, d_min=d_min)
    keep = tof_centre(d, p) < p["tmax"] + 300.0
    return d[keep], mult[keep], f2[keep]


def bank_edit(kvc, p, scale, cell):
    """What the user sets by hand in Phaseport's control file of a
    time-of-flight pattern (a pattern buffer file, Job -1): the range, the
    bank's constants and shape, no absorption, the CIF written; every value
    at the bank's own, to be moved off by the caller. Phaseport's excluded
    regions (none wide), Chebyshev background and automatic codes stay."""
    kvc.set_fields(kvc.after("!Ipr "), {11: "-1"})
    kvc.set_fields(kvc.after("!  Bkpos"), {0: "%.3f" % p["bkpos"], 1: "10.00", 2: "0"})
    kvc.set_fields(kvc.after("!NCY "), {0: "4", 6: "%.4f" % p["tmin"], 7: "%.4f" % p["step"], 8: "%.4f" % p["tmax"]})
    kvc.set_fields(kvc.after("!    Zero"), {0: "%.3f" % p["zero"], 2: "%.3f" % p["dtt1"], 4: "%.3f" % p["dtt2"],
                                           6: "%.3f" % p["bank"]})
    kvc.set_fields(kvc.after("!  Scale"), {0: "%.4E" % scale})
    kvc.set_fields(kvc.after("!     Sig-2"), {i: "%.3f" % p[k] for i, k in enumerate(("sig2", "sig1", "sig0"))})
    kvc.set_fields(kvc.after("!     a "), {i: "%.6f" % cell[i] for i in range(6)})
    kvc.set_fields(kvc.after("!      Pref1"), {i + 2: "%.6f" % p[k] for i, k in enumerate(("alph0", "beta0", "alph1",
                                                                                           "beta1"))})


def moved_bank(kvc, p, scale, cell):
    """Scale, zero, widths and cell off the simulated values, as the user
    starts."""
    kvc.set_fields(kvc.after("!  Scale"), {0: "%.4E" % (scale * 0.6)})
    kvc.set_fields(kvc.after("!    Zero"), {0: "%.3f" % (p["zero"] - 3.0)})
    kvc.set_fields(kvc.after("!     Sig-2"), {1: "%.3f" % (p["sig1"] * 1.3), 2: "%.3f" % (p["sig0"] * 0.5)})
    kvc.set_fields(kvc.after("!     a "), {i: "%.6f" % (cell[i] * 1.0008) for i in range(3)})


def bank_truth(case, xs, scale, p):
    want = ps.truth(case, xs, dict(ps.PROFILE, scale=scale, zero=p["zero"]))
    want["Zero_pat1"] = (p["zero"], 0.05)
    want["Sig-1_ph1_pat1"] = (p["sig1"], 0.01 * p["sig1"])
    want["Sig-0_ph1_pat1"] = (p["sig0"], 0.05 * p["sig0"])
    return want


def time_of_flight(case, xs, work, job):
    """The build step of the road (published_structures_check.refine_case)
    for a bank."""
    p = BANK
    x, y, scale = tof_pattern(p, *reflections(xs, p))
    ps.data_file(os.path.join(work, job + ".dat"), case, x, y, "neutrons, time of flight, bank at 2theta = %.1f" %
                 p["bank"], "time of flight (microseconds)")
    kvc = ps.Kvc(os.path.join(work, job + ".kvc"))
    cell = xs.unit_cell().parameters()
    bank_edit(kvc, p, scale, cell)
    moved_bank(kvc, p, scale, cell)
    ps.move_atoms(kvc, case)
    kvc.save()
    return x, y, bank_truth(case, xs, scale, p)


for c in TOF_CASES:
    c["build"] = time_of_flight


# ---------------------------------------------------------------- two patterns in one job

# Anatase from Cu Kalpha1 X-rays and 1.594 A neutrons at once, each pattern
# with its own zero: the cell, O's z and both B shared, each pattern's
# scale, zero, background and widths its own. The codes are the user's own
# numbers (10 n + 1), the cell's a and b one parameter.
JOINT = [dict(name="anatase_xray", cif="cod_9009086_anatase.cif", job=0, range=(15.0, 0.04, 140.0),
              free={"O": "z"}, biso=0.6, zero=-0.025),
         dict(name="anatase_neutron", cif="cod_9009086_anatase.cif", job=1, range=(12.0, 0.05, 150.0),
              free={"O": "z"}, biso=0.6, zero=0.040)]


def heads(kvc, head, offset=1):
    """Every line below a comment `head` (one per pattern)."""
    key = head.replace(" ", "")
    return [k + offset for k, line in enumerate(kvc.lines) if line.replace(" ", "").startswith(key)]


def next_code(kvc):
    """A new parameter: its code, the count of the file one more."""
    k = next(i for i, line in enumerate(kvc.lines) if "!Number of refined parameters" in line)
    n = int(kvc.lines[k].split()[0]) + 1
    kvc.lines[k] = "%8d    !Number of refined parameters" % n
    return "%.2f" % (10.0 * n + 1.0)


def joint_edit(kvc, sims, cell):
    """What the user sets by hand in Phaseport's control file of two
    patterns (a pattern buffer file, Job 0 and 1): the wavelengths, ranges
    and monochromator, the CIF written, codes numbered by hand (Aut 0);
    scales, widths and cells moved off. Phaseport's excluded regions (none
    wide) and Chebyshev backgrounds stay."""
    kvc.set_fields(kvc.after("!Nph "), {6: "0"})
    kvc.set_fields(kvc.after("!Mat "), {3: "-1"})
    kvc.set_fields(kvc.after("!NCY "), {0: "4"})
    for n, (c, lam, p, x, y) in enumerate(sims):
        kvc.set_fields(heads(kvc, "! Lambda1")[n], {0: "%.6f" % lam, 1: "%.6f" % lam, 2: "0.0",
                                                    4: "%.1f" % ps.sim.WDT, 5: "%.4f" % p["cthm"]})
        kvc.set_fields(heads(kvc, "!     Thmin")[n], {i: "%.6f" % v for i, v in enumerate(c["range"])})
        kvc.set_fields(heads(kvc, "!  Scale")[n], {0: "%.5g" % (p["scale"] * 0.6)})
        kvc.set_fields(heads(kvc, "!       U ")[n], {i: "%.6f" % w for i, w in enumerate((0.05, -0.04, 0.025, 0.0, 0.01))})
        kvc.set_fields(heads(kvc, "!     a ")[n], {i: "%.6f" % (cell[i] * 1.0008) for i in range(3)})


def joint_stage(kvc, n):
    """The user's numbered codes of stage n, each pattern's own or shared."""
    case = JOINT[0]
    if n == 1:
        for k in heads(kvc, "!  Scale") + heads(kvc, "! Background coefficients"):
            kvc.set_fields(k + 1, {0: next_code(kvc)})
        for k in heads(kvc, "! Background coefficients"):
            kvc.set_fields(k + 1, {1: next_code(kvc)})
    elif n == 2:
        for k in heads(kvc, "!  Zero"):
            kvc.set_fields(k, {1: next_code(kvc)})
        ab, c = next_code(kvc), next_code(kvc)
        for k in heads(kvc, "!     a "):
            kvc.set_fields(k + 1, {0: ab, 1: ab, 2: c})
    elif n == 3:
        for k in heads(kvc, "!       U "):
            kvc.set_fields(k + 1, {i: next_code(kvc) for i in (0, 1, 2, 4)})
    elif n == 4:
        for k, label, f, kb in kvc.atoms():
            for i, a in enumerate("xyz"):
                if a in ps.free_axes(case, label, f):
                    kvc.set_fields(k + 1, {i: next_code(kvc)})
    elif n == 5:
        for k, label, f, kb in kvc.atoms():
            kvc.set_fields(k + 1, {3: next_code(kvc)})
    kvc.save()


def joint_truth(xs, sims):
    want = {}
    for n, (c, lam, p, x, y) in enumerate(sims, 1):
        for key, v in ps.truth(c, xs, p).items():
            want[key.replace("_pat1", "_pat%d" % n)] = v
    return want


def two_patterns(kv2k, phaseport, top, failures):
    case = JOINT[0]
    what = "anatase, X-rays and neutrons"
    work = os.path.join(top, "anatase_joint")
    job = ps.fresh_work(work, case["cif"])
    if not ps.phaseport_control(phaseport, work, case["cif"], failures, what,
                                [(c["job"], "%s_%d.dat" % (job, n)) for n, c in enumerate(JOINT, 1)]):
        return
    sims = []
    for n, c in enumerate(JOINT, 1):
        xs = ps.structure(c)
        lam, p, x, y = ps.simulate(c, xs)
        ps.data_file(os.path.join(work, "%s_%d.dat" % (job, n)), c, x, y)
        sims.append((c, lam, p, x, y))
    kvc = ps.Kvc(os.path.join(work, job + ".kvc"))
    joint_edit(kvc, sims, xs.unit_cell().parameters())
    ps.move_atoms(kvc, case)
    kvc.save()
    for n in range(1, 6):
        kvc = ps.Kvc(os.path.join(work, job + ".kvc"))
        joint_stage(kvc, n)
        got = ps.run_kv2k(kv2k, work, job, failures, "%s, stage %d" % (what, n))
        if got is None:
            return
    got = ps.run_on(kv2k, work, job, failures, what)
    if got is None:
        return
    values, screen = got
    checked = ps.compare(what, values, joint_truth(ps.structure(case), sims), failures, what)
    if ps.chi2(screen) > 0.01:
        failures.append("%s: Chi2 %g" % (what, ps.chi2(screen)))
    ps.run_again(kv2k, work, job, values, failures, what)
    # One CIF per pattern, each of the shared structure.
    for n in (1, 2):
        ps.cif_back(os.path.join(work, "%s_%d.cif" % (job, n)), values, ps.structure(case), failures,
                    "%s, the CIF of pattern %d" % (what, n))
    print("%-16s %3d refined values checked, Chi2 %s" % ("anatase_joint", checked, ps.chi2(screen)))


# ---------------------------------------------------------------- profile matching in any unit

MATCH = dict(name="catio3_matching", cif="catio3_aniso_only.cif", job=-1)
FACTORS = (1.0, 1e-6, 1e9)


def agreement(screen):
    """Rp, Rwp and Chi2 of the last cycle."""
    m = re.findall(r"=> R-Factors:\s*([0-9.]+)\s+([0-9.]+)\s+Chi2:\s*([-+0-9.Ee]+)", screen)
    return tuple(float(v) for v in m[-1])


def matching(kv2k, phaseport, top, failures):
    work = os.path.join(top, MATCH["name"])
    job = ps.fresh_work(work, MATCH["cif"])
    if not ps.phaseport_control(phaseport, work, MATCH["cif"], failures, MATCH["name"], [(-1, job + ".dat")]):
        return
    xs = ps.structure(MATCH)
    p = dict(BANK, counts=8000.0)
    x, y, scale = tof_pattern(p, *reflections(xs, p))
    cell = xs.unit_cell().parameters()
    kvc = ps.Kvc(os.path.join(work, job + ".kvc"))
    bank_edit(kvc, p, scale, cell)
    kvc.set_fields(kvc.after("!Nat "), {6: "2"})           # Jbt 2: the atoms kept, not used
    # A noise-free pattern's profile matching settles slowly (a few per cent
    # of its Chi2 a cycle, to below 0.03), and is said converged only once
    # its Chi2 moves by less than the test over two cycles.
    kvc.set_fields(kvc.after("!NCY "), {0: "120"})
    kvc.set_fields(kvc.after("!     Sig-2"), {1: "%.3f" % (p["sig1"] * 1.2)})
    kvc.set_fields(kvc.after("!     a "), {i: "%.6f" % (cell[i] * 1.0006) for i in range(3)})
    for head, fields in (("! Background coefficients", [0, 1]), ("!     a ", [0, 1, 2]), ("!     Sig-2", [1])):
        kvc.refine(head, fields)
    text = "\n".join(kvc.lines)
    results = {}
    for factor in FACTORS:
        there = os.path.join(work, "x%g" % factor)
        os.makedirs(there)
        what = "%s times %g" % (MATCH["name"], factor)
        with open(os.path.join(there, job + ".kvc"), "w") as f:
            f.write(text)
        k = ps.Kvc(os.path.join(there, job + ".kvc"))
        k.set_fields(k.after("!  Scale"), {0: "%.4E" % (scale * factor)})
        # The background started at the pattern's lowest counts, as the
        # user reads it off the plot.
        k.set_fields(k.after("! Background coefficients"), {0: "%.6E" % (float(y.min()) * factor)})
        k.save()
        ps.data_file(os.path.join(there, job + ".dat"), MATCH, x, y * factor,
                     "neutrons, time of flight, counts times %g" % factor, "time of flight (microseconds)")
        # The deviations of the counts, times the factor too.
        lines = open(os.path.join(there, job + ".dat")).read().split("\n")
        body = ["%10.3f %14.6E %14.6E" % (a, b * factor, math.sqrt(max(b, 1.0)) * factor) for a, b in zip(x, y)]
        with open(os.path.join(there, job + ".dat"), "w") as f:
            f.write("\n".join(lines[:6] + body) + "\n")
        got = ps.run_kv2k(kv2k, there, job, failures, what)
        if got is None:
            continue
        if "Convergence reached" not in got[1]:
            failures.append("%s: no convergence in 120 cycles" % what)
        results[factor] = (got[0], agreement(got[1]))
        # The file written back runs again (its extracted intensities start
        # anew from the atoms, so the values move on by a part of their
        # deviations, alike in every unit).
        again = ps.run_kv2k(kv2k, there, job, failures, what + ", the written file again")
        if again is not None:
            for i, name in enumerate("ABC"):
                v = again[0].get("Cell_%s_ph1_pat1" % name, (0.0, 0.0))[0]
                if abs(v - cell[i]) > 1e-4 * cell[i]:
                    failures.append("%s: the written file again gives %s %.6f" % (what, name, v))
    if 1.0 not in results:
        return
    values, r1 = results[1.0]
    # The cell within 1E-4 of each length (a and b lie 0.06 A apart), the
    # width within 2 %: the extracted intensities are not among the least
    # squares' parameters, and beside the background they leave a Chi2 of
    # a few hundredths on a pattern without noise, the deviations of the
    # cell too small for a bound.
    for i, name in enumerate("ABC"):
        key = "Cell_%s_ph1_pat1" % name
        if key not in values or abs(values[key][0] - cell[i]) > 1e-4 * cell[i]:
            failures.append("%s: %s %s where the pattern was made with %.5f" % (MATCH["name"], key,
                            values.get(key), cell[i]))
    if abs(values["Sig-1_ph1_pat1"][0] - p["sig1"]) > 0.02 * p["sig1"]:
        failures.append("%s: Sig-1 %s, made with %g" % (MATCH["name"], values["Sig-1_ph1_pat1"], p["sig1"]))
    for factor, (v, r) in results.items():
        for key in ("Cell_A_ph1_pat1", "Cell_B_ph1_pat1", "Cell_C_ph1_pat1", "Sig-1_ph1_pat1"):
            if key in v and abs(v[key][0] - values[key][0]) > 0.05 * values[key][1] + 1e-7 * abs(values[key][0]):
                failures.append("%s: %s %.7g times %g, %.7g times 1" % (MATCH["name"], key, v[key][0], factor,
                                                                        values[key][0]))
        if any(abs(a - b) > 0.011 + 1e-3 * abs(b) for a, b in zip(r, r1)):
            failures.append("%s: Rp, Rwp, Chi2 %s times %g, %s times 1" % (MATCH["name"], r, factor, r1))
    print("%-16s the cell and width alike at %s" % (MATCH["name"], ", ".join("%g" % f for f in results)))


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    kv2k, phaseport = sys.argv[1:3]
    top = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="published_tof_")
    failures = []
    for case in TOF_CASES:
        ps.refine_case(case, kv2k, phaseport, None, os.path.join(top, case["name"]), failures)
    two_patterns(kv2k, phaseport, top, failures)
    matching(kv2k, phaseport, top, failures)
    return ps.report(failures, top, len(sys.argv) > 3)


if __name__ == "__main__":
    sys.exit(main())
