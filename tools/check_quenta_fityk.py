#!/usr/bin/env python3
"""The embedded constant-wavelength peak fit against fityk (cfityk): the two
generated patterns fitted by both from the same start values.

  (a) three pseudo-Voigt peaks of free position, area, FWHM and eta on a
      straight background: fityk's Linear (written through the two end
      values) plus three PseudoVoigtA (area = intensity, hwhm = FWHM / 2,
      shape = eta);
  (b) ten Cu Kalpha1/Kalpha2 doublets with Caglioti U, V, W and
      eta = Eta0 + X 2theta shared through fityk variables, each Kalpha2
      line at 2 asin(l2 / l1 sin theta) with the intensity split I / (1 + R),
      I R / (1 + R).

The fit sums a peak only within 40 FWHM of its centre (the background takes
up the far tails), so each fityk peak is written as that window of a
PseudoVoigtA: UpPV below c + 40 FWHM less UpPV below c - 40 FWHM.

Every refined parameter must lie within one fityk standard error of fityk's
value, the weighted sums of squares agree to 1e-4 relative and the standard
deviations to 10 %. fityk's standard errors are scaled by sqrt(WSSR / DoF);
those of the fit are not, so they are multiplied by sqrt(chi2) (chi2 being
WSSR / (points - parameters)) before they are compared.

Usage: check_quenta_fityk.py QUENTA_FIT_PROGRAM DATA_DIR
Exit 77 when cfityk is missing (Debian package fityk)."""
import math
import os
import pathlib
import re
import shutil
import sys
import tempfile

import unattended

L1, L2, RATIO = 1.540560, 1.544390, 0.5


WINDOW = ("define UpPV(area, center, hwhm, shape, lim) = "
          "x < lim ? PseudoVoigtA(area, center, hwhm, shape) : Gaussian(0, 0, 1)")


def windowed_pv(area, center, hwhm, shape):
    """The two fityk functions of one peak seen within 40 FWHM."""
    return [f"F += UpPV(area = {area}, center = {center}, hwhm = {hwhm}, shape = {shape}, "
            f"lim = {center} + 80 * ({hwhm}))",
            f"F += UpPV(area = -({area}), center = {center}, hwhm = {hwhm}, shape = {shape}, "
            f"lim = {center} - 80 * ({hwhm}))"]


def case_a():
    lo, hi = 20.005, 49.995
    peaks = [(28.02, 2700.0, -0.03, -0.1), (34.98, 5400.0, 0.02, 0.05), (42.03, 1800.0, 0.02, 0.1)]
    start = [f"lambda {L1} {L1} 0 0", "asym 0 0 0 0", "shape 0 0 0.09 0 0.5 0 0 0 0 0 0 0", f"range {lo} {hi}",
             "cycles 3000", f"bkg {lo} 95 1", f"bkg {hi} 170 1"]
    start += [f"peak {p} {a} {w} {e} 1 1 1 1" for p, a, w, e in peaks]
    fk = [f"$background_1 = ~95", f"$background_2 = ~170",
          f"F += Linear(a0 = $background_1 - ($background_2 - $background_1) / ({hi} - {lo}) * {lo}, "
          f"a1 = ($background_2 - $background_1) / ({hi} - {lo}))"]
    for j, (p, a, w, e) in enumerate(peaks, 1):
        fk += [f"$Bragg_Pos_{j} = ~{p}", f"$Intensity_{j} = ~{a}", f"$Shf_Gamma_{j} = ~{w}", f"$Shf_EtaPV_{j} = ~{e}"]
        fk += windowed_pv(f"$Intensity_{j}", f"$Bragg_Pos_{j}", f"(0.3 + $Shf_Gamma_{j}) / 2", f"0.5 + $Shf_EtaPV_{j}")
    return "pattern_a.dat", lo, hi, start, fk


def case_b():
    lo, hi = 15.005, 124.995
    true = [1500, 4000, 2500, 5000, 1800, 3500, 2200, 3000, 1200, 2600]
    peaks = [(22.5 + 10.0 * k + 0.01 * (1 if k % 2 else -1), 0.92 * a) for k, a in enumerate(true)]
    u, v, w, e0, x = 0.025, -0.012, 0.012, 0.35, 0.0015
    start = [f"lambda {L1} {L2} {RATIO} 0", "asym 0 0 0 0", f"shape {u} {v} {w} 0 {e0} {x} 1 1 1 0 1 1",
             f"range {lo} {hi}", "cycles 3000", f"bkg {lo} 45 1", f"bkg {hi} 85 1"]
    start += [f"peak {p} {a} 0 0 1 1 0 0" for p, a in peaks]
    fk = [f"$U = ~{u}", f"$V = ~{v}", f"$W = ~{w}", f"$Eta0 = ~{e0}", f"$X = ~{x}",
          "$background_1 = ~45", "$background_2 = ~85",
          f"F += Linear(a0 = $background_1 - ($background_2 - $background_1) / ({hi} - {lo}) * {lo}, "
          f"a1 = ($background_2 - $background_1) / ({hi} - {lo}))"]
    r = L2 / L1
    for j, (p, a) in enumerate(peaks, 1):
        fk += [f"$Bragg_Pos_{j} = ~{p}", f"$Intensity_{j} = ~{a}"]
        c1 = f"$Bragg_Pos_{j}"
        c2 = f"(2 * asin({r!r} * sin(pi * {c1} / 360)) * 180 / pi)"
        for c, share in ((c1, f"1 / (1 + {RATIO})"), (c2, f"{RATIO} / (1 + {RATIO})")):
            t = f"tan(pi * {c} / 360)"
            fk += windowed_pv(f"$Intensity_{j} * {share}", c, f"sqrt(($U * {t} + $V) * {t} + $W) / 2", f"$Eta0 + $X * {c}")
    return "pattern_b.dat", lo, hi, start, fk


def run_quenta(prog, data, start, work):
    sf = work / "start.txt"
    sf.write_text("\n".join(start) + "\n")
    out = unattended.run([prog, str(data), str(sf)], cwd=work, capture_output=True, text=True, check=True).stdout
    res = {"params": {}}
    for line in out.splitlines():
        f = line.split()
        if f[0] == "param":
            res["params"][f[1]] = (float(f[2]), float(f[3]))
        else:
            res[f[0]] = float(f[1])
    return res


def run_fityk(data, lo, hi, body, work):
    script = ["set numeric_format = '%.12g'", "set lm_stop_rel_change = 1e-12", "set lm_max_lambda = 1e+20",
              f"@0 < '{data}:1:2:3:'", f"A = (x > {lo} and x < {hi})", WINDOW] + body + ["fit 3000", "fit 3000",
                                                                              "info fit", "info errors"]
    sf = work / "fit.fit"
    sf.write_text("\n".join(script) + "\n")
    # No plotting (fityk would start gnuplot after each fit) and no init file
    # of the user's: only the script decides what fityk does.
    out = unattended.run(["cfityk", "-q", "-n", "-I", str(sf)], cwd=work, capture_output=True, text=True).stdout
    m = re.search(r"WSSR=([-+0-9.eE]+)\s+DoF=(\d+)", out)
    if not m:
        print(out)
        raise SystemExit("no fit summary from cfityk")
    res = {"wssr": float(m.group(1)), "dof": int(m.group(2)), "params": {}}
    for name, val, err in re.findall(r"^\$(\w+) = ([-+0-9.eE]+) \+- ([-+0-9.eE]+)", out, re.M):
        res["params"][name] = (float(val), float(err))
    return res


# The fit's names of the shared globals and their fityk variables.
FITYK_NAMES = {"U-Caglioti": "U", "V-Caglioti": "V", "W-Caglioti": "W", "Eta0-PV": "Eta0", "X-PV": "X"}


def compare(name, q, f):
    bad = 0
    n_free = int(q["nfree"])
    wssr_q = q["chi2"] * (q["nobs"] - n_free)
    rel = abs(wssr_q - f["wssr"]) / f["wssr"]
    print(f"{name}: WSSR fit {wssr_q:.6f}  fityk {f['wssr']:.6f}  rel {rel:.2e}  points {q['nobs']:.0f}/{f['dof'] + n_free}")
    if rel > 1e-4 or int(q["nobs"]) != f["dof"] + n_free:
        bad = 1
    scale = math.sqrt(q["chi2"])
    for p, (v, sd) in q["params"].items():
        p = FITYK_NAMES.get(p, p)
        if p not in f["params"]:
            print(f"  {p}: not in fityk's list")
            bad = 1
            continue
        fv, fe = f["params"][p]
        dev = abs(v - fv) / fe
        sd_rel = abs(sd * scale - fe) / fe
        flag = "" if dev <= 1.0 and sd_rel <= 0.10 else "   <== out"
        print(f"  {p:16s} {v:14.6f} {fv:14.6f}  |d|/err {dev:6.3f}  sd {sd * scale:.6g} / {fe:.6g}{flag}")
        if flag:
            bad = 1
    if len(f["params"]) != len(q["params"]):
        print(f"  parameter counts differ: {len(q['params'])} / {len(f['params'])}")
        bad = 1
    return bad


def main():
    if shutil.which("cfityk") is None:
        print("cfityk is not installed (Debian package fityk)")
        return 77
    prog, data_dir = sys.argv[1], pathlib.Path(sys.argv[2])
    bad = 0
    for case in (case_a, case_b):
        data, lo, hi, start, fk = case()
        with tempfile.TemporaryDirectory() as tmp:
            work = pathlib.Path(tmp)
            q = run_quenta(prog, data_dir / data, start, work)
            f = run_fityk(data_dir / data, lo, hi, fk, work)
            bad |= compare(data, q, f)
    return bad


if __name__ == "__main__":
    sys.exit(main())
