#!/usr/bin/env python3
"""The peak fits of both plotters against scipy's least_squares and fityk
(cfityk, method mpfit) from the same start, points and weights.

Each job of the table below is fitted by Spectrel-2006 (its .pik loaded on
the recording kit: File > Open, then "Load PIK/NEW file", which starts the
fit) and by Spectrel (command 614 with its .pik and the data file chosen),
and by both peers on the same model: a straight background through two
points (a polygon through more), pseudo-Voigt peaks of position, intensity (area), width shift and
mixing shift with Caglioti widths, a Kalpha2 line at the Bragg-law angle of
the second wavelength when there are two, each line within 80 half-widths
of its centre (the plotters' window). The peers keep the same limits as the
plotters: every intensity and the Kalpha2 ratio at least 0, every width at
least a twentieth of the mean step of the fitted points.

Spectrel-2006 also fits from its own start: Auto detection on a simulated
pattern (a background polygon of the points it finds, every position
refined), the peers starting from the values its listing shows.

The peers hold the pseudo-Voigt mixing in its domain [0, 1] as the
plotters do (Eta0 bounded where it alone makes the mixing: X and the
peaks' mixing shifts fixed).

For every job and plotter:
  - the chi-square is within 1 % of the better peer's, or below it (of
    fityk's where the job says so: SiC_Zn with Eta0 refined, whose other
    minima scipy's trust region reaches by moving a peak two degrees into
    the background), and Spectrel-2006 says it converged;
  - no line's mixing lies outside [0, 1];
  - for the jobs that ask (a peak one step wide), the standard deviations
    listed are those of (J^T W J)^-1 at the values written, J computed here
    by central differences (1 %, beside the listing's decimals);
  - no written intensity is below 0 and no width (of either line) is 0 or
    below;
  - the chi-square written equals that of the parameters written, computed
    here with numpy from the written file (2e-4, the files' decimals);
  - the file written, loaded again and fitted, starts from the values it
    holds (the start values the new listing shows are those of the file)
    and ends no worse.
Spectrel's jobs are also fitted two cycles at a time with every "Continue ?"
answered Yes (the same minimum, and the chi-square written always that of
the parameters written), and for two cycles only, the run then resumed from
the _PF.new they wrote: it starts from the file's values and ends no worse
than the file, at the peers' minimum.

Usage: check_peak_fits_peers.py SPECTREL2006_PIK_ROAD SPECTREL_PIK_ROAD FITYK_SAMPLES
Exit 77 when cfityk (Debian package fityk) or scipy is missing."""
import math
import pathlib
import re
import shutil
import sys
import tempfile

import unattended

try:
    import numpy as np
    from scipy.optimize import least_squares
except ImportError:
    print("numpy and scipy are needed (Debian packages python3-numpy, python3-scipy)")
    sys.exit(77)

CU1, CU2 = 1.540560, 1.544390
LN2 = math.log(2.0)


# ---------------------------------------------------------------- the model

def pseudo_voigt(x, p, h, eta):
    d2 = (x - p) ** 2 / (h * h)
    lor = (2.0 / (math.pi * h)) / (1.0 + 4.0 * d2)
    gau = (2.0 / h) * math.sqrt(LN2 / math.pi) * np.exp(-4.0 * LN2 * d2)
    return eta * lor + (1.0 - eta) * gau


def caglioti(g, tth):
    th = math.radians(tth / 2.0)
    t = math.tan(th)
    return math.sqrt((g["U"] * t + g["V"]) * t + g["W"]) + g["Z"] / math.cos(th)


def lines(job, g, pos, ratio):
    """The (centre, share of the intensity) of the lines of a peak."""
    if not job["doublet"]:
        return [(pos, 1.0 / (1.0 + ratio), True)]
    pos2 = math.degrees(2.0 * math.asin(CU2 / CU1 * math.sin(math.radians(pos / 2.0))))
    return [(pos, 1.0 / (1.0 + ratio), True), (pos2, ratio / (1.0 + ratio), False)]


def model(job, v, x):
    """The model at x from the full values v (names as the plotters')."""
    b = v["bkg"]
    if len(b) == 2:
        y = b[0][1] + (x - b[0][0]) / (b[1][0] - b[0][0]) * (b[1][1] - b[0][1])
    else:
        # A polygon through the points (which span the fitted range).
        y = np.interp(x, [p[0] for p in b], [p[1] for p in b])
    for k, (pos, inten, dh, de) in enumerate(v["peaks"]):
        for c, share, first in lines(job, v, pos, v["ratio"]):
            h = caglioti(v, c) + dh
            eta = v["Eta0"] + v["X"] * c + de
            if first:
                eta = max(eta, 1.0e-6)
            win = np.abs(2.0 * (x - c) / h) < 80.0
            y = y + np.where(win, inten * share * pseudo_voigt(x, c, h, eta), 0.0)
    return y


def mixings(job, v):
    out = []
    for pos, inten, dh, de in v["peaks"]:
        for c, share, first in lines(job, v, pos, v["ratio"]):
            out.append(v["Eta0"] + v["X"] * c + de)
    return out


def eta0_alone(j):
    """Whether Eta0 alone makes every line's mixing (X and the shifts fixed at 0)."""
    return (j["g"]["X"][1] == 0 and j["g"]["X"][0] == 0.0
            and all(p[4][3] == 0 and p[3] == 0.0 for p in j["peaks"]))


def widths(job, v):
    out = []
    for pos, inten, dh, de in v["peaks"]:
        for c, share, first in lines(job, v, pos, v["ratio"]):
            out.append(caglioti(v, c) + dh)
    return out


# ---------------------------------------------------------------- the jobs

GLOBALS = ["ratio", "S_L", "D_L", "U", "V", "W", "Z", "Eta0", "X"]


def job(name, data, lo, hi, doublet, globals_, bkg, peaks, ratio=(0.0, 0)):
    """globals_: {name: (value, code)}; bkg: [(x, y, code)] (two points);
    peaks: [(pos, I, dH, deta, codes)]."""
    g = {k: (0.0, 0) for k in GLOBALS}
    g["ratio"] = ratio
    g.update(globals_)
    return {"name": name, "data": data, "lo": lo, "hi": hi, "doublet": doublet, "g": g, "bkg": bkg,
            "peaks": peaks}


def simulated(name, x, truth_job, truth, seed, scale=1.0):
    rng = np.random.default_rng(seed)
    y = model(truth_job, truth, x) * scale
    return name, x, rng.poisson(y).astype(float)


def jobs(samples):
    out = []
    # nacl01 from fityk's samples: eleven peaks, each its own width.
    d = np.loadtxt(samples / "nacl01.dat")
    pk = [(21.38, 150), (24.71, 19000), (27.27, 30), (30.94, 200), (32.88, 150), (34.93, 2500), (39.57, 500),
          (41.00, 70), (42.82, 900), (43.71, 20), (49.43, 1800)]
    out.append(job("nacl01", ("nacl01", d[:, 0], d[:, 1]), 20.0, 52.3, False,
                   {"W": (1.0e-4, 0), "Eta0": (0.5, 1)}, [(20.0, 30.0, 1), (52.3, 100.0, 1)],
                   [(p, i, 0.1, 0.0, (1, 1, 1, 0)) for p, i in pk]))
    # SiC_Zn from fityk's samples, 33 to 39.5 degrees from a crowded start:
    # five peaks, three of them within 0.4 degrees.
    d = np.loadtxt(samples / "SiC_Zn.dat")
    out.append(job("SiC_Zn crowded", ("SiC_Zn", d[:, 0], d[:, 1]), 33.01, 39.49, False,
                   {"W": (1.0e-4, 0), "Eta0": (0.5, 0)}, [(33.01, 35.0, 1), (39.49, 55.0, 1)],
                   [(p, i, 0.15, 0.0, (1, 1, 1, 0)) for p, i in
                    [(35.6, 40), (35.8, 40), (36.0, 40), (36.4, 80), (38.95, 60)]]))
    # The same with Eta0 refined: unbounded, the fits took it to 1.12 (beyond
    # the domain); held in [0, 1] it ends on 1, where fityk's LM does.
    sic = job("SiC_Zn crowded, Eta0 refined", ("SiC_Zn", d[:, 0], d[:, 1]), 33.01, 39.49, False,
              {"W": (1.0e-4, 0), "Eta0": (0.5, 1)}, [(33.01, 35.0, 1), (39.49, 55.0, 1)],
              [(p, i, 0.15, 0.0, (1, 1, 1, 0)) for p, i in
               [(35.6, 40), (35.8, 40), (36.0, 40), (36.4, 80), (38.95, 60)]])
    sic["peer"] = "fityk"
    out.append(sic)
    # A peak one step wide (FWHM 0.0166 degrees, steps of 0.02): its
    # deviations change with the last step of a fit (those of the point
    # before it were 20 % below), those listed are those of the values
    # written.
    x = np.round(np.arange(30.0, 40.0 + 1e-9, 0.02), 4)
    truth = {"ratio": 0, "S_L": 0, "D_L": 0, "U": 0, "V": 0, "W": 0, "Z": 0, "Eta0": 0.3, "X": 0,
             "bkg": [(30.0, 50.0), (40.0, 50.0)], "peaks": [(35.00975, 109.239, 0.0165776, 0)]}
    sim = simulated("one step", x, {"doublet": False}, truth, 8)
    narrow = job("a peak one step wide", sim, 30.01, 39.99, False, {"Eta0": (0.3, 0)},
                 [(30.01, 45.0, 1), (39.99, 55.0, 1)], [(35.0, 76.467, 0.03, 0.0, (1, 1, 1, 0))])
    narrow["sigmas"] = True
    out.append(narrow)
    # Kalpha1+2 doublets 0.2, 0.1 and 0.05 degrees apart, Caglioti widths
    # refined, simulated with counting noise; the ratio fixed, then free.
    x = np.round(np.arange(20.0, 60.0 + 1e-9, 0.01), 4)
    truth = {"ratio": 0.5, "S_L": 0, "D_L": 0, "U": 0.01, "V": -0.004, "W": 0.004, "Z": 0, "Eta0": 0.4, "X": 0.002,
             "bkg": [(20.0, 60.0), (60.0, 40.0)],
             "peaks": [(25.0, 800, 0, 0), (25.2, 500, 0, 0), (33.0, 1200, 0, 0), (33.1, 900, 0, 0), (41.0, 700, 0, 0),
                       (41.05, 600, 0, 0), (52.0, 1000, 0, 0)]}
    tj = {"doublet": True}
    sim = simulated("doublets", x, tj, truth, 2024)
    for free_ratio in (False, True):
        out.append(job("doublets, ratio " + ("free" if free_ratio else "fixed"), sim, 20.005, 59.995, True,
                       {"U": (0.02, 1), "V": (-0.002, 1), "W": (0.006, 1), "Eta0": (0.5, 1), "X": (0.0, 1)},
                       [(20.005, 50.0, 1), (59.995, 50.0, 1)],
                       [(p + 0.01, i * 0.8, 0.0, 0.0, (1, 1, 0, 0)) for p, i, _, _ in truth["peaks"]],
                       ratio=(0.45 if free_ratio else 0.5, 1 if free_ratio else 0)))
    # A start with a peak where there is none: its intensity ends at 0.
    x = np.round(np.arange(30.0, 40.0 + 1e-9, 0.02), 4)
    truth = {"ratio": 0, "S_L": 0, "D_L": 0, "U": 0, "V": 0, "W": 0.01, "Z": 0, "Eta0": 0.3, "X": 0,
             "bkg": [(30.0, 100.0), (40.0, 100.0)],
             "peaks": [(33.0, 300, 0.05, 0), (35.0, 400, 0.02, 0), (37.5, 250, 0.08, 0)]}
    sim = simulated("spurious", x, {"doublet": False}, truth, 77)
    out.append(job("spurious peak", sim, 30.01, 39.99, False, {"W": (0.01, 0), "Eta0": (0.3, 0)},
                   [(30.01, 90.0, 1), (39.99, 110.0, 1)],
                   [(p, i, dh, 0.0, (1, 1, 1, 0)) for p, i, dh in
                    [(33.02, 250, 0.05, ), (34.98, 350, 0.02), (36.2, 60, 0.05), (37.48, 200, 0.08)]]))
    return out


# ---------------------------------------------------------------- files

def write_data(path, x, y, sigma_column):
    with open(path, "w") as f:
        if sigma_column:
            f.write("peak-fit check pattern\n")
        for a, b in zip(x, y):
            f.write(f"{a:.5f} {b:.1f}" + (f" {max(math.sqrt(b), 1.0):.6f}\n" if sigma_column else "\n"))


def pik_lines_2006(j, cycles):
    g = j["g"]
    n_bkg, n_peaks = len(j["bkg"]), len(j["peaks"])
    lam2 = CU2 if j["doublet"] else CU1
    t = ["peak-fit check pattern",
         "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent",
         f"{j['lo']:10.4f}{j['hi']:10.4f}{n_bkg:6d}{n_peaks:6d}{cycles:6d}     0     0     0     0    70     0     0",
         f"{CU1:12.6f}{lam2:12.6f}"]
    for k in GLOBALS:
        t.append(f"{g[k][0]:14.6f}    {g[k][1]:2d}")
    t += [f"{x:14.4f}{y:14.4f}{c:6d}" for x, y, c in j["bkg"]]
    t += [f"{p:14.6f}{i:14.3f}{dh:14.6f}{de:14.6f}" + "".join(f"{c:3d}" for c in cs) for p, i, dh, de, cs in j["peaks"]]
    return "\n".join(t) + "\n"


def pik_lines_spectrel(j, cycles):
    g = j["g"]
    n_bkg, n_peaks = len(j["bkg"]), len(j["peaks"])
    # Inst 10 is the plain x y file; Jobt 1 the doublet, 2 one wavelength.
    t = ["peak-fit check pattern",
         "! Ang_init   Ang_fin  Nbac Npeak  Ncyc  Inte  Inst  Jobt  Cont Weight Corr Constr  Percent   IRF",
         f"{j['lo']:10.4f}{j['hi']:10.4f}{n_bkg:6d}{n_peaks:6d}{cycles:6d}     0    10{1 if j['doublet'] else 2:6d}"
         "     0     0    50      0        0     0",
         f"{CU1:12.6f}{CU2 if j['doublet'] else CU1:12.6f}"]
    for k in GLOBALS:
        t.append(f"{g[k][0]:16.6f}    {g[k][1]:2d}")
    t += [f"{x:14.4f}{y:14.4f}{c:6d}" for x, y, c in j["bkg"]]
    t += [f"{p:14.6f}{i:14.2f}{dh:14.6f}{de:14.6f}" + "".join(f"{c:3d}" for c in cs) for p, i, dh, de, cs in j["peaks"]]
    return "\n".join(t) + "\n"


def read_pik(path):
    """Values, codes and the written chi-square of a .pik or _PF.new (either
    plotter's layout: the same order of data lines)."""
    text = pathlib.Path(path).read_text().splitlines()
    chi2 = None
    for line in text:
        m = re.search(r"Chi2 =\s*([-+0-9.eE]+)", line)
        if m:
            chi2 = float(m.group(1))
    data = [l for l in text[2:] if not l.lstrip().startswith("!")]
    head = data[0].split()
    n_bkg, n_peaks = int(head[2]), int(head[3])
    g = {}
    for k, line in zip(GLOBALS, data[2:11]):
        f = line.split()
        g[k] = (float(f[0]), int(f[1]))
    bkg = [tuple(float(v) for v in l.split()[:2]) + (int(l.split()[2]),) for l in data[11:11 + n_bkg]]
    peaks = []
    for l in data[11 + n_bkg:11 + n_bkg + n_peaks]:
        f = l.split()
        peaks.append(tuple(float(v) for v in f[:4]) + (tuple(int(c) for c in f[4:8]),))
    return {"g": g, "bkg": bkg, "peaks": peaks, "chi2": chi2, "lo": float(head[0]), "hi": float(head[1])}


def values(j, f):
    """The full values of a job or a read file."""
    v = {k: f["g"][k][0] for k in GLOBALS}
    v["bkg"] = [(b[0], b[1]) for b in f["bkg"]]
    v["peaks"] = [tuple(p[:4]) for p in f["peaks"]]
    return v


# ---------------------------------------------------------------- points

def points(j, plotter, x, y):
    """The fitted points of a plotter: strictly inside the range
    (Spectrel-2006), or within it (Spectrel); sigma sqrt(y), at least 1."""
    m = (x > j["lo"]) & (x < j["hi"]) if plotter == "spectrel2006" else (x >= j["lo"]) & (x <= j["hi"])
    return x[m], y[m], np.maximum(np.sqrt(y[m]), 1.0)


def free_count(j):
    n = sum(1 for k in GLOBALS if j["g"][k][1]) + sum(b[2] != 0 for b in j["bkg"])
    return n + sum(sum(1 for c in p[4] if c) for p in j["peaks"])


def least_width(x):
    return 0.05 * (x[-1] - x[0]) / (len(x) - 1)


# ---------------------------------------------------------------- the peers

def scipy_fit(j, x, y, s, bkg_x):
    """least_squares (trf, bounds) on the free values; chi-square."""
    names, x0, lo, hi = [], [], [], []
    floor = least_width(x)
    start = {k: j["g"][k][0] for k in GLOBALS}

    def add(name, value, lower=-np.inf, upper=np.inf):
        names.append(name)
        x0.append(value)
        lo.append(lower)
        hi.append(upper)

    for k in GLOBALS:
        if j["g"][k][1]:
            if k == "Eta0" and eta0_alone(j):
                add(k, j["g"][k][0], 0.0, 1.0)
            else:
                add(k, j["g"][k][0], 0.0 if k == "ratio" else -np.inf)
    for i, b in enumerate(j["bkg"]):
        if b[2]:
            add(("bkg", i), b[1])
    for n, p in enumerate(j["peaks"]):
        for q in range(4):
            if not p[4][q]:
                continue
            lower = -np.inf
            if q == 1:
                lower = 0.0
            if q == 2:
                # The width's lower limit; the globals are fixed where a
                # peak's own width is refined.
                lower = floor - min(caglioti(start, c) for c, _, _ in lines(j, start, p[0], start["ratio"]))
            add(("peak", n, q), p[q], lower)

    def full(a):
        v = {k: j["g"][k][0] for k in GLOBALS}
        v["bkg"] = [[bx, b[1]] for bx, b in zip(bkg_x, j["bkg"])]
        v["peaks"] = [list(p[:4]) for p in j["peaks"]]
        for name, val in zip(names, a):
            if isinstance(name, str):
                v[name] = val
            elif name[0] == "bkg":
                v["bkg"][name[1]][1] = val
            else:
                v["peaks"][name[1]][name[2]] = val
        return v

    def res(a):
        return (y - model(j, full(a), x)) / s

    x0 = np.clip(np.array(x0), lo, hi)
    r = least_squares(res, x0, bounds=(lo, hi), method="trf", x_scale="jac", ftol=1e-12, xtol=1e-12, gtol=1e-12,
                      max_nfev=20000)
    return float(np.sum(r.fun ** 2)) / (len(x) - len(names))


WINDOW = ("define UpPV(area, center, hwhm, shape, lim) = "
          "x < lim ? PseudoVoigtA(area, center, hwhm, shape) : Gaussian(0, 0, 1)")


def fityk_fit(j, data_file, x, bkg_x, inclusive, work):
    floor = least_width(x)
    g = j["g"]
    start = {k: g[k][0] for k in GLOBALS}
    fixed_polygon = len(j["bkg"]) > 2
    if fixed_polygon:
        # A fixed background of more than two points: fityk fits the data
        # less that background, with the same sigmas.
        assert all(b[2] == 0 for b in j["bkg"])
        d = np.loadtxt(data_file, skiprows=1)
        v = {k: start[k] for k in GLOBALS}
        v["bkg"], v["peaks"] = [(b[0], b[1]) for b in j["bkg"]], []
        data_file = work / "less_background.xye"
        with open(data_file, "w") as f:
            for a, b, c in zip(d[:, 0], d[:, 1] - model(j, v, d[:, 0]), d[:, 2]):
                f.write(f"{a:.5f} {b!r} {c!r}\n")

    def var(name, value, free, lower=None, upper=None):
        if not free:
            return f"${name} = {value!r}"
        dom = (f" [{lower!r}:{upper!r}]" if upper is not None else f" [{lower!r}:]") if lower is not None else ""
        return f"${name} = ~{value!r}{dom}"

    def domain(k):
        if k == "ratio":
            return 0.0, None
        if k == "Eta0" and eta0_alone(j):
            return 0.0, 1.0
        return None, None

    body = [var(k, g[k][0], g[k][1], *domain(k)) for k in GLOBALS if k not in ("S_L", "D_L")]
    if not fixed_polygon:
        (x1, _), (x2, _) = bkg_x[0], bkg_x[1]
        body += [var("b1", j["bkg"][0][1], j["bkg"][0][2]), var("b2", j["bkg"][1][1], j["bkg"][1][2]),
                 f"F += Linear(a0 = $b1 - ($b2 - $b1) / ({x2!r} - {x1!r}) * {x1!r}, "
                 f"a1 = ($b2 - $b1) / ({x2!r} - {x1!r}))"]
    r = CU2 / CU1
    for n, (p, i, dh, de, cs) in enumerate(j["peaks"], 1):
        lower = floor - min(caglioti(start, c) for c, _, _ in lines(j, start, p, start["ratio"]))
        body += [var(f"P{n}", p, cs[0]), var(f"I{n}", i, cs[1], 0.0), var(f"H{n}", dh, cs[2], lower),
                 var(f"E{n}", de, cs[3])]
        c1 = f"$P{n}"
        centres = [(c1, "1 / (1 + $ratio)")]
        if j["doublet"]:
            centres.append((f"(2 * asin({r!r} * sin(pi * {c1} / 360)) * 180 / pi)", "$ratio / (1 + $ratio)"))
        for c, share in centres:
            t = f"tan(pi * {c} / 360)"
            hw = f"(sqrt(($U * {t} + $V) * {t} + $W) + $Z / cos(pi * {c} / 360) + $H{n}) / 2"
            if not any(g[k][1] or g[k][0] for k in ("U", "V", "W", "Z")):
                # No Caglioti width (the square root's derivative at 0 is
                # no number).
                hw = f"$H{n} / 2"
            area, shape = f"$I{n} * {share}", f"$Eta0 + $X * {c} + $E{n}"
            body += [f"F += UpPV(area = {area}, center = {c}, hwhm = {hw}, shape = {shape}, lim = {c} + 80 * ({hw}))",
                     f"F += UpPV(area = -({area}), center = {c}, hwhm = {hw}, shape = {shape}, "
                     f"lim = {c} - 80 * ({hw}))"]
    active = f"(x >= {j['lo']!r} and x <= {j['hi']!r})" if inclusive else f"(x > {j['lo']!r} and x < {j['hi']!r})"
    script = ["set numeric_format = '%.12g'", "set fitting_method = mpfit", "set lm_stop_rel_change = 1e-12",
              f"@0 < '{data_file}:1:2:3:'", f"A = {active}", WINDOW] + body + ["fit 20000", "fit 20000", "info fit"]
    sf = work / "fit.fit"
    sf.write_text("\n".join(script) + "\n")
    out = unattended.run(["cfityk", "-q", "-n", "-I", str(sf)], cwd=work, capture_output=True, text=True).stdout
    m = re.search(r"WSSR=([-+0-9.eE]+)\s+DoF=(\d+)", out)
    if not m:
        print(out[-3000:])
        raise SystemExit("no fit summary from cfityk")
    return float(m.group(1)) / int(m.group(2))


# ---------------------------------------------------------------- the plotters

def run_2006(road, data_file, pik, work, answers=""):
    out = unattended.run([road, str(data_file), str(pik), answers], cwd=work, capture_output=True, text=True,
                         check=True).stdout
    res = {"boxes": []}
    for line in out.splitlines():
        key, _, rest = line.partition(" ")
        if key == "box":
            res["boxes"].append(rest)
        elif key == "pik":
            res["pik"] = rest
        else:
            res[key] = float(rest)
    return res


def run_spectrel(road, data_file, pik, answers=""):
    out = unattended.run([road, str(data_file), str(pik), answers], cwd=pathlib.Path(data_file).parent,
                         capture_output=True, text=True, check=True).stdout
    return [l[4:] for l in out.splitlines() if l.startswith("box ")]


def start_values_2006(listing):
    """The background and peak rows of a _pf.out's start listing."""
    text = pathlib.Path(listing).read_text().splitlines()
    i = text.index("      Scatt. Variable     Background  Flag")
    bkg = []
    for l in text[i + 1:]:
        if not l.strip():
            break
        bkg.append(tuple(float(v) for v in l.split()[:2]))
    i = text.index("      Position      Intensity      D-Gamma         D-Eta          Flags")
    peaks = []
    for l in text[i + 2:]:
        if not l.strip():
            break
        peaks.append(tuple(float(v) for v in l.split()[:4]))
    return bkg, peaks


def start_job_2006(listing, name, data, pik):
    """The job a Spectrel-2006 fit started from, as its _pf.out lists it
    (globals, background points and peaks with their codes), on the range
    of the .pik it wrote."""
    text = pathlib.Path(listing).read_text().splitlines()
    i = text.index(" => Global parameters                 Flag")
    g = {}
    for l in text[i + 1:]:
        if "Background parameters" in l:
            break
        m = re.match(r"^ => .*:\s*([-+0-9.]+)\s+(\d+)\s*$", l)
        if m:
            g[GLOBALS[len(g)]] = (float(m.group(1)), int(m.group(2)))
    i = text.index("      Scatt. Variable     Background  Flag")
    bkg = []
    for l in text[i + 1:]:
        if not l.strip():
            break
        f = l.split()
        bkg.append((float(f[0]), float(f[1]), int(f[2])))
    i = text.index("      Position      Intensity      D-Gamma         D-Eta          Flags")
    peaks = []
    for l in text[i + 2:]:
        if not l.strip():
            break
        f = l.split()
        peaks.append(tuple(float(v) for v in f[:4]) + (tuple(int(c) for c in f[4:8]),))
    written = read_pik(pik)
    return job(name, data, written["lo"], written["hi"], False, g, bkg, peaks, ratio=g["ratio"])


def auto_detected(failures, road_2006):
    """Spectrel-2006's own start: Auto detection on a pattern of sixteen
    peaks, two of them 0.16 degrees apart, every position refined; the peers
    from the start its listing shows."""
    x = np.round(np.arange(20.0, 80.0 + 1e-9, 0.02), 4)
    pos = [24.0, 27.5, 31.0, 33.0, 33.16, 37.0, 41.5, 45.0, 49.0, 52.5, 56.0, 60.5, 64.0, 68.0, 72.5, 76.0]
    truth = {"ratio": 0, "S_L": 0, "D_L": 0, "U": 0.01, "V": -0.005, "W": 0.006, "Z": 0, "Eta0": 0.4, "X": 0.0,
             "bkg": [(20.0, 50.0), (80.0, 30.0)], "peaks": [(p, 150 + 40 * (k % 5), 0, 0) for k, p in enumerate(pos)]}
    data = simulated("auto", x, {"doublet": False}, truth, 5)
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        xye = work / "pattern.xye"
        write_data(xye, data[1], data[2], True)
        (work / "s2006").mkdir()
        r = run_2006(road_2006, xye, "auto", work / "s2006")
        if "pik" not in r:
            check(failures, False, f"auto detection: Spectrel-2006 wrote no .pik: {r['boxes']}")
            return
        j = start_job_2006(work / "s2006" / "pattern_pf.out", "auto-detected, 16 peaks", data, r["pik"])
        print(j["name"], f"({len(j['bkg'])} background points, {len(j['peaks'])} peaks)")
        xs, ys, s = points(j, "spectrel2006", data[1], data[2])
        check(failures, int(r.get("nobs", 0)) == len(xs), f"auto detection: {r.get('nobs')} points, not {len(xs)}")
        peers = [scipy_fit(j, xs, ys, s, [b[0] for b in j["bkg"]]),
                 fityk_fit(j, xye, xs, [(b[0], 0) for b in j["bkg"]], False, work)]
        judge(failures, "Spectrel-2006", j, read_pik(r["pik"]), xs, ys, s, peers, free_count(j))
        check(failures, r.get("reached") == 1, f"auto detection: Spectrel-2006 says it did not converge: {r['boxes']}")


def check(failures, ok, what):
    if not ok:
        failures.append(what)
        print("  FAIL:", what)


def judge(failures, tag, j, f, x, y, s, peers, nfree):
    """The written file f of a fit: limits, its chi-square against the
    parameters and against the peers."""
    v = values(j, f)
    chi_params = float(np.sum(((y - model(j, v, x)) / s) ** 2)) / (len(x) - nfree)
    best = peers[1] if j.get("peer") == "fityk" else min(peers)
    print(f"  {tag:13s} written {f['chi2']:.6g}  of its parameters {chi_params:.6g}  peers {peers[0]:.6g} (scipy) "
          f"{peers[1]:.6g} (fityk)")
    check(failures, f["chi2"] is not None and abs(f["chi2"] - chi_params) <= 2e-4 * chi_params,
          f"{j['name']}, {tag}: Chi2 written {f['chi2']} is not that of the parameters written ({chi_params})")
    check(failures, chi_params <= 1.01 * best, f"{j['name']}, {tag}: Chi2 {chi_params} above the peers' {best}")
    check(failures, all(p[1] >= 0.0 for p in v["peaks"]) and v["ratio"] >= 0.0,
          f"{j['name']}, {tag}: an intensity below 0: {[p[1] for p in v['peaks']]}")
    check(failures, all(h > 0.0 for h in widths(j, v)), f"{j['name']}, {tag}: a width not above 0: {widths(j, v)}")
    check(failures, all(0.0 <= e <= 1.0 for e in mixings(j, v)),
          f"{j['name']}, {tag}: a mixing outside [0, 1]: {mixings(j, v)}")
    return chi_params


def free_names(j):
    """The free parameters in the order the plotters list them: the
    globals, the background heights, the peaks' values."""
    names = [k for k in GLOBALS if j["g"][k][1]]
    names += [("bkg", i) for i, b in enumerate(j["bkg"]) if b[2]]
    names += [("peak", n, q) for n, p in enumerate(j["peaks"]) for q in range(4) if p[4][q]]
    return names


def jtwj_sigmas(j, f, x, s):
    """sqrt of the diagonal of (J^T W J)^-1 at the values of the file f."""
    v = values(j, f)
    names = free_names(j)

    def at(a):
        w = {k: v[k] for k in GLOBALS}
        w["bkg"], w["peaks"] = [list(b) for b in v["bkg"]], [list(p) for p in v["peaks"]]
        for name, val in zip(names, a):
            if isinstance(name, str):
                w[name] = val
            elif name[0] == "bkg":
                w["bkg"][name[1]][1] = val
            else:
                w["peaks"][name[1]][name[2]] = val
        return model(j, w, x)

    def value(name):
        if isinstance(name, str):
            return v[name]
        return v["bkg"][name[1]][1] if name[0] == "bkg" else v["peaks"][name[1]][name[2]]

    a0 = np.array([value(n) for n in names], float)
    J = np.zeros((len(x), len(a0)))
    for i in range(len(a0)):
        h = 1e-6 * max(abs(a0[i]), 1e-3)
        up, down = a0.copy(), a0.copy()
        up[i] += h
        down[i] -= h
        J[:, i] = (at(up) - at(down)) / (2 * h) / s
    return np.sqrt(np.diag(np.linalg.inv(J.T @ J)))


def listed_sigmas(listing):
    """The standard deviations of the last final list of a listing."""
    text = pathlib.Path(listing).read_text().splitlines()
    at = [k for k, l in enumerate(text) if "FINAL LIST OF REFINED PARAMETERS" in l][-1]
    out = []
    for l in text[at + 6:]:
        f = l.split()
        if len(f) < 5:
            break
        out.append(float(f[-1]))
    return out


def judge_sigmas(failures, tag, j, f, x, s, listing):
    want = jtwj_sigmas(j, f, x, s)
    got = listed_sigmas(listing)
    print(f"  {tag:13s} sigmas listed {got}  (J^T W J)^-1 {[float(f'{w:.6g}') for w in want]}")
    check(failures, len(got) == len(want) and all(abs(g - w) <= 0.01 * w + 6e-6 for g, w in zip(got, want)),
          f"{j['name']}, {tag}: the deviations listed {got} are not those of the values written {list(want)}")


def main():
    if shutil.which("cfityk") is None:
        print("cfityk is not installed (Debian package fityk)")
        return 77
    road_2006, road_spectrel, samples = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
    failures = []
    for j in jobs(samples):
        print(j["name"])
        label, x_all, y_all = j["data"]
        nfree = free_count(j)
        with tempfile.TemporaryDirectory() as tmp:
            work = pathlib.Path(tmp)
            xye, xy = work / "pattern.xye", work / "pattern.xy"
            write_data(xye, x_all, y_all, True)
            write_data(xy, x_all, y_all, False)

            # Spectrel-2006: the background ends at the range's ends.
            x, y, s = points(j, "spectrel2006", x_all, y_all)
            bkg_x = [(j["lo"], 0), (j["hi"], 0)]
            peers = [scipy_fit(j, x, y, s, [j["lo"], j["hi"]]), fityk_fit(j, xye, x, bkg_x, False, work)]
            (work / "s2006").mkdir()
            pik = work / "start.pik"
            pik.write_text(pik_lines_2006(j, 3000))
            r = run_2006(road_2006, xye, pik, work / "s2006")
            check(failures, int(r.get("nobs", 0)) == len(x), f"{j['name']}: Spectrel-2006 fitted {r.get('nobs')} "
                                                              f"points, not {len(x)}")
            if "pik" not in r:
                check(failures, False, f"{j['name']}: Spectrel-2006 wrote no .pik: {r['boxes']}")
            else:
                written = read_pik(r["pik"])
                chi = judge(failures, "Spectrel-2006", j, written, x, y, s, peers, nfree)
                if j.get("sigmas"):
                    judge_sigmas(failures, "Spectrel-2006", j, written, x, s, work / "s2006" / "pattern_pf.out")
                check(failures, r.get("reached") == 1, f"{j['name']}: Spectrel-2006 says it did not converge: "
                                                       f"{r['boxes']}")
                # The file loaded again: its values are the start, the fit no worse.
                again = work / "s2006_again"
                again.mkdir()
                shutil.copy(r["pik"], again / "resumed.pik")
                r2 = run_2006(road_2006, xye, again / "resumed.pik", again)
                bkg, pk = start_values_2006(again / "pattern_pf.out")
                check(failures, all(abs(a - b[1]) <= 5.1e-5 + 2e-7 * abs(b[1]) for (_, a), b in
                                    zip(bkg, written["bkg"])) and len(bkg) == len(written["bkg"]),
                      f"{j['name']}: the reloaded .pik starts from the background {bkg}, not {written['bkg']}")
                # Within the listing's decimals (F14.6, F14.2, F14.6, F14.6)
                # and a float's digits.
                tol = (5.1e-7, 5.1e-3, 5.1e-7, 5.1e-7)
                check(failures, all(abs(a[q] - b[q]) <= tol[q] + 2e-7 * abs(b[q]) for a, b in zip(pk, written["peaks"])
                                    for q in range(4)) and len(pk) == len(written["peaks"]),
                      f"{j['name']}: the reloaded .pik starts from other peaks: {pk} for {written['peaks']}")
                check(failures, r2.get("chi2", math.inf) <= chi * (1 + 1e-4),
                      f"{j['name']}: the reloaded .pik ends at {r2.get('chi2')}, above {chi}")

            # Spectrel: the background ends at the first and last points.
            x, y, s = points(j, "spectrel", x_all, y_all)
            bkg_x = [(float(x[0]), 0), (float(x[-1]), 0)]
            peers = [scipy_fit(j, x, y, s, [float(x[0]), float(x[-1])]), fityk_fit(j, xye, x, bkg_x, True, work)]
            pik = work / "start_s.pik"
            pik.write_text(pik_lines_spectrel(j, 50))
            boxes = run_spectrel(road_spectrel, xy, pik, "Y" * 20)
            new = work / "pattern_PF.new"
            if not new.exists():
                check(failures, False, f"{j['name']}: Spectrel wrote no _PF.new: {boxes}")
                continue
            written = read_pik(new)
            chi = judge(failures, "Spectrel", j, written, x, y, s, peers, nfree)
            if j.get("sigmas"):
                judge_sigmas(failures, "Spectrel", j, written, x, s, work / "pattern_PF.OUT")
            # Two cycles a fit, "Continue ?" answered Yes: every file it
            # writes holds the chi-square of its parameters.
            pik.write_text(pik_lines_spectrel(j, 2))
            run_spectrel(road_spectrel, xy, pik, "Y" * 60)
            judge(failures, "Spectrel 2+2..", j, read_pik(new), x, y, s, peers, nfree)
            # Two cycles, then the run resumed from the _PF.new they wrote:
            # it starts from the file's values and ends no worse.
            run_spectrel(road_spectrel, xy, pik, "N")
            two = read_pik(new)
            v = values(j, two)
            chi_two = float(np.sum(((y - model(j, v, x)) / s) ** 2)) / (len(x) - nfree)
            check(failures, two["chi2"] is not None and abs(two["chi2"] - chi_two) <= 2e-4 * chi_two,
                  f"{j['name']}: two cycles write Chi2 {two['chi2']}, their parameters give {chi_two}")
            run_spectrel(road_spectrel, xy, new, "Y" * 30)
            bkg, pk = start_values_2006(work / "pattern_PF.OUT")
            tol = (5.1e-7, 5.1e-3, 5.1e-7, 5.1e-7)
            check(failures, len(pk) == len(two["peaks"]) and all(
                abs(a[q] - b[q]) <= tol[q] + 2e-7 * abs(b[q]) for a, b in zip(pk, two["peaks"]) for q in range(4)),
                  f"{j['name']}: Spectrel resumed from its _PF.new starts from {pk}, not {two['peaks']}")
            after = read_pik(new)
            check(failures, after["chi2"] <= two["chi2"] * (1 + 1e-5),
                  f"{j['name']}: Spectrel resumed from Chi2 {two['chi2']} ends at {after['chi2']}")
            judge(failures, "Spectrel resumed", j, after, x, y, s, peers, nfree)
    auto_detected(failures, road_2006)
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print("all jobs agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
