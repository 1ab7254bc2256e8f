#!/usr/bin/python3
"""The published-structures road on a neutron time-of-flight bank, as a user
takes it: Phaseport makes the control file of a COD entry of
lib/formats/tests/data, the user replaces its pattern lines by those of the
bank (t = Zero + Dtt1 d + Dtt2 d^2, the Gaussian variance Sig-2 d^4 +
Sig-1 d^2 + Sig-0, the exponentials alpha = alph0 + alph1 / d, beta = beta0
+ beta1 / d^4, no absorption, no extinction) and kv2k refines it in stages
on the file it wrote back (published_structures_check.py's stages and
checks).

The pattern: the F^2 of cctbx with the bound coherent lengths of Neutron
News 1992, each reflection's area scale x m x F^2 x d^4 x sin(theta_bank),
its peak the back-to-back exponentials of Jorgensen and Von Dreele
convolved with a Gaussian (numpy and scipy's erfc, the profile of
korvel/cycle/tests/tof_reference.py), a straight background, no noise.

Profile matching (Jbt 2) of orthorhombic CaTiO3 (P b n m, a and b 0.06 A
apart) on the same bank, from a cell and width moved off: the cell the
pattern was made with, and the counts and deviations times 1E-6 and 1E9
(the starting scale and background with them) must end as at times 1: the
same cell and width within a small part of their deviations and the same
agreement factors.

    published_tof_check.py <kv2k> <phaseport> [work folder]
"""
import math
import os
import re
import shutil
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

import unattended  # noqa: E402

# The bank: back-scattering at 150 degrees, a small d^2 term of the
# time-to-d conversion kept at its calibrated value.
BANK = dict(bank=150.0, dtt1=10000.0, dtt2=-2.5, zero=4.0, sig2=0.0, sig1=140.0, sig0=25.0,
            alph0=0.0, alph1=0.2, beta0=0.03, beta1=0.005, tmin=5000.0, tmax=24000.0, step=4.0,
            bkpos=14000.0, bkg=(250.0, -40.0), counts=40000.0)

TOF_CASES = [
    dict(name="rutile_tof", cif="cod_9004141_rutile.cif", job=-1, free={"O": "xy"},
         widths=("!     Sig-2", [1, 2])),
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


def phase_lines(kvc):
    """The title, group and atoms Phaseport wrote."""
    lines = kvc.lines
    k = kvc.after("!  Data for PHASE", 2)
    title = lines[k]
    group = next(line for line in lines if "<--Space group symbol" in line)
    first = kvc.after("!Atom ", 0)
    last = kvc.after("!-------> Profile", -1)
    return title, group, lines[first:last + 1], int(lines[kvc.after("!Nat ")].split()[0])


def tof_control(kvc, p, scale, cell, jbt=0):
    """The control file of the bank around Phaseport's phase (the codes
    numbered by kv2k, Aut 1, as Phaseport writes them): every value at the
    bank's own, to be moved off by the caller."""
    title, group, atoms, nat = phase_lines(kvc)
    if jbt == 2:
        atoms, nat = [], 0
    kvc.lines = [
        "COMM %s on a time-of-flight bank" % title,
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
        "  -1   9   1   0   0   0   0   0   0   0   0   0   0   0   0   1   0   0   1",
        "!",
        "!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
        "   0   0   1   0   1   0   0   0   0   0  10  %2d   0   0   0   0   0" % (0 if jbt == 2 else -1),
        "!",
        "!  Bkpos        Wdt    Iabscor for Pattern#  1",
        "%12.3f%8.2f%6d" % (p["bkpos"], 10.0, 0),
        "!",
        "!NCY  Eps  R_at  R_an  R_pr  R_gl    TOF-min      <Step>       TOF-max",
        "  4  0.10  1.00  1.00  1.00  1.00%12.4f%12.4f%12.4f" % (p["tmin"], p["step"], p["tmax"]),
        "!",
        "       0    !Number of refined parameters",
        "!",
        "!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank    Code MORE  -> Patt# 1",
        "%10.3f%8.2f%10.3f%8.2f%10.3f%8.2f%10.3f%8.2f%4d" % (p["zero"], 0, p["dtt1"], 0, p["dtt2"], 0, p["bank"], 0, 0),
        "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)",
        "%12.3f%12.3f%12.3f%12.3f%12.3f%12.3f" % (p["bkg"][0], p["bkg"][1], 0, 0, 0, 0),
        "%12.2f%12.2f%12.2f%12.2f%12.2f%12.2f" % (0, 0, 0, 0, 0, 0),
        "!-------------------------------------------------------------------------------",
        "!  Data for PHASE number:   1",
        "!-------------------------------------------------------------------------------",
        title,
        "!",
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
        "%4d   0   0 0.0 0.0 1.0 %3d   0   0   0   0          0.000   0   9   1" % (nat, jbt),
        "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains",
        "   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000   -1      0      0      0",
        group] + atoms + [
        "!-------> Profile Parameters for Pattern #  1",
        "!  Scale       Extinc      Bov     Str1     Str2     Str3    Strain-Model",
        "  %10.4E   0.0000   0.0000   0.0000   0.0000   0.0000       0" % scale,
        "     0.00000     0.00     0.00     0.00     0.00     0.00",
        "!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model",
        "  %10.3f %10.3f %10.3f      0.000      0.000      0.000      0.000   0" % (p["sig2"], p["sig1"], p["sig0"]),
        "        0.00       0.00       0.00       0.00       0.00       0.00       0.00",
        "!    Gam-2     Gam-1     Gam-0     LStr       LSiz",
        "     0.000     0.000     0.000     0.000     0.000",
        "      0.00      0.00      0.00      0.00      0.00",
        "!     a          b         c        alpha      beta       gamma      #Cell Info",
        " %10.6f %10.6f %10.6f %10.6f %10.6f %10.6f" % tuple(cell),
        "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000",
        "!      Pref1      Pref2        alph0       beta0       alph1       beta1",
        "  %10.6f  %10.6f  %10.6f  %10.6f  %10.6f  %10.6f" % (0, 0, p["alph0"], p["beta0"], p["alph1"], p["beta1"]),
        "        0.00        0.00        0.00        0.00        0.00        0.00",
        "!Absorption correction parameters",
        "   0.00000    0.00   0.00000    0.00            ABS: ABSCOR1  ABSCOR2",
        "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot",
        "%12.3f%12.3f%8d" % (p["tmin"], p["tmax"], 1)]


def moved_bank(kvc, p, scale, cell):
    """Scale, zero, widths and cell off the simulated values, as the user
    starts."""
    kvc.set_fields(kvc.after("!  Scale"), {0: "%.4E" % (scale * 0.6)})
    kvc.set_fields(kvc.after("!    Zero"), {0: "%.3f" % (p["zero"] - 3.0)})
    kvc.set_fields(kvc.after("!     Sig-2"), {1: "%.3f" % (p["sig1"] * 1.3), 2: "%.3f" % (p["sig0"] * 0.5)})
    kvc.set_fields(kvc.after("!     a "), {i: "%.6f" % (cell[i] * 1.0008) for i in range(3)})


def bank_truth(case, xs, scale, p):
    want = ps.truth(case, xs, dict(ps.PROFILE, scale=scale))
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
    tof_control(kvc, p, scale, cell)
    moved_bank(kvc, p, scale, cell)
    ps.move_atoms(kvc, case)
    kvc.save()
    return x, y, bank_truth(case, xs, scale, p)


for c in TOF_CASES:
    c["build"] = time_of_flight


# ---------------------------------------------------------------- profile matching in any unit

MATCH = dict(name="catio3_matching", cif="catio3_aniso_only.cif", job=-1)
FACTORS = (1.0, 1e-6, 1e9)


def agreement(screen):
    """Rp, Rwp and Chi2 of the last cycle."""
    m = re.findall(r"=> R-Factors:\s*([0-9.]+)\s+([0-9.]+)\s+Chi2:\s*([-+0-9.Ee]+)", screen)
    return tuple(float(v) for v in m[-1])


def matching(kv2k, phaseport, top, failures):
    work = os.path.join(top, MATCH["name"])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copy(os.path.join(ps.DATA, MATCH["cif"]), work)
    job = MATCH["cif"][:-4]
    r = unattended.run([phaseport, MATCH["cif"], "--no-wait"], cwd=work, capture_output=True, text=True)
    if r.returncode != 0:
        failures.append("%s: phaseport ended with %d:\n%s" % (MATCH["name"], r.returncode, r.stdout))
        return
    xs = ps.structure(MATCH)
    p = dict(BANK, counts=8000.0)
    x, y, scale = tof_pattern(p, *reflections(xs, p))
    cell = xs.unit_cell().parameters()
    kvc = ps.Kvc(os.path.join(work, job + ".kvc"))
    tof_control(kvc, p, scale, cell, jbt=2)
    kvc.set_fields(kvc.after("!NCY "), {0: "40"})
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
        k.set_fields(k.after("! Background coefficients"),
                     {i: "%.6E" % (p["bkg"][i] * factor) for i in range(2)})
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
            failures.append("%s: no convergence in 40 cycles" % what)
        results[factor] = (got[0], agreement(got[1]))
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
    matching(kv2k, phaseport, top, failures)
    for f in failures:
        print("FAILED " + f)
    if len(sys.argv) <= 3 and not failures:
        shutil.rmtree(top, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
