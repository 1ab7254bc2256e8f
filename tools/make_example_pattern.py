#!/usr/bin/env python3
"""The bundled example of kv2k: powder patterns of corundum (Al2O3, R -3 c,
hexagonal axes) simulated without any of our code, and the control files that
refine them from shifted start values.

Structure factors come from cctbx, given the suite's own scattering data as
custom values: the four-gaussian X-ray coefficients of each species and f',
f'' at Cu Kalpha1, parsed from the committed tables of lib/formats, or the
bound coherent length of the element table for neutrons. Everything else is
numpy: Laue multiplicities, Lorentz-polarisation factor
(1 + Cthm cos^2 2theta) / (2 sin^2 theta cos theta) (no polarisation for
neutrons), the Thompson-Cox-Hastings pseudo-Voigt of unit area (Gaussian
FWHM^2 = U tan^2 theta + V tan theta + W, Lorentzian FWHM = X tan theta +
Y / cos theta), each peak computed within Wdt full widths of its centre,
Kalpha2 at half the intensity of Kalpha1, a polynomial background in
(2theta / Bkpos - 1) and Poisson noise from a fixed seed.

Writes examples/: corundum_xray.dat and corundum_neutron.dat (XYDATA: 2theta,
counts, sigma), corundum_xray.kvc, corundum_neutron.kvc (one pattern each)
and corundum_both.kvc (the two patterns refined together), and
corundum_true.txt, the values the patterns were simulated with. With --check
everything is rebuilt in memory and compared with the committed files (the
noise is numpy's PCG64 Poisson stream: a numpy that draws it otherwise makes
--check report the data files).
"""
import math
import os
import re
import sys

try:
    import numpy as np
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import xray_scattering
except ImportError:
    print("python3-cctbx and numpy are needed", file=sys.stderr)
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
OUT = os.path.join(ROOT, "examples")
SEED = 20261219

CU_KA1, CU_KA2, KA2_RATIO, CTHM = 1.540560, 1.544390, 0.5, 0.7998
NEUTRON_LAMBDA = 1.594000
WDT = 8.0

# True structure; start values are shifted from these.
CELL = (4.7590, 12.9910)
ATOMS = [  # label, element, x, y, z, Biso, multiplicity of the site
    ("Al", "Al", 0.0, 0.0, 0.35230, 0.30, 12),
    ("O", "O", 0.30640, 0.0, 0.25, 0.35, 18),
]
GENERAL_MULT = 36

# Per pattern: instrument and true profile values. The peaks are broad enough
# (0.2 to 0.7 degrees) that least squares started from a cell 0.5 % off still
# finds the overlap of every peak with its observed one.
PATTERNS = {
    "xray": dict(job=0, lam1=CU_KA1, lam2=CU_KA2, ratio=KA2_RATIO, cthm=CTHM, thmin=10.0, step=0.02,
                 thmax=120.0, bkpos=60.0, zero=0.020, scale=None, counts=25000.0,
                 U=0.1500, V=-0.0500, W=0.0500, X=0.0, Y=0.0300,
                 bkg=(180.0, -40.0, 25.0, 0.0, 0.0, 0.0)),
    "neutron": dict(job=1, lam1=NEUTRON_LAMBDA, lam2=NEUTRON_LAMBDA, ratio=0.0, cthm=0.0, thmin=10.0, step=0.05,
                    thmax=120.0, bkpos=80.0, zero=-0.040, scale=None, counts=12000.0,
                    U=0.5000, V=-0.5000, W=0.2500, X=0.0, Y=0.0500,
                    bkg=(400.0, -60.0, 40.0, 0.0, 0.0, 0.0)),
}


def table_rows(path, pattern):
    text = open(os.path.join(ROOT, path)).read()
    return {m.group(1): m for m in re.finditer(pattern, text)}


def floats(text):
    return [float(v.rstrip("f")) for v in re.findall(r"-?[0-9.]+(?:e-?[0-9]+)?f?", text)]


def suite_scattering(elements=("Al", "O")):
    """X-ray coefficients, f', f'' at Cu Kalpha1 and Fermi lengths from the
    committed tables of lib/formats."""
    xr = table_rows("lib/formats/element_tables_xray_data.cpp",
                    r'\{"([a-z+\-0-9]+)", \d+, \{([^}]*)\}, \{([^}]*)\}, ([-0-9.ef]+)\}')
    an = table_rows("lib/formats/element_tables_anomalous_data.cpp",
                    r'\{"([a-z]+)", \{([^}]*)\}, \{([^}]*)\}\}')
    el = table_rows("lib/formats/element_tables_elements_data.cpp",
                    r'\{"([A-Z]+)", "[A-Za-z]+", \d+, [^{]*\{[^}]*\}, \{[^}]*\}, ([-0-9.ef]+), ([-0-9.ef]+), ([-0-9.ef]+)\}')
    out = {}
    for element in elements:
        x = xr[element.lower()]
        a, b, c = floats(x.group(2)), floats(x.group(3)), floats(x.group(4))[0]
        anom = an[element.lower()]
        # Third column: the Cu Kalpha1 line of the tube table.
        fp, fdp = floats(anom.group(2))[2], floats(anom.group(3))[2]
        fermi = floats(el[element.upper()].group(2))[0]
        out[element] = dict(a=a, b=b, c=c, fp=fp, fdp=fdp, fermi=fermi)
    return out


def structure_factors(lam_max, two_theta_max, radiation, cell=CELL, atoms=ATOMS, unit_cell=None,
                      symbol="R -3 c :H", scat=None):
    """(h, k, l, d, multiplicity, F^2) of the unique reflections to the
    largest 2theta of the pattern, from cctbx."""
    scat = scat or suite_scattering()
    unit_cell = unit_cell or (cell[0], cell[0], cell[1], 90, 90, 120)
    cs = crystal.symmetry(unit_cell=unit_cell, space_group_symbol=symbol)
    sps = cs.special_position_settings(min_distance_sym_equiv=0.5)
    scatterers = flex.xray_scatterer()
    registry = {}
    for atom in atoms:
        # (label, element, x, y, z, Biso, site multiplicity[, occupancy])
        label, element, x, y, z, biso = atom[:6]
        s = scat[element]
        if radiation == "neutron":
            registry[element] = xray_scattering.gaussian(s["fermi"])
        else:
            registry[element] = xray_scattering.gaussian(s["a"], s["b"], s["c"])
        sc = xray.scatterer(label=label, site=(x, y, z), u=biso / (8 * math.pi ** 2),
                            occupancy=atom[7] if len(atom) > 7 else 1.0, scattering_type=element)
        if radiation == "xray":
            sc.fp, sc.fdp = s["fp"], s["fdp"]
        scatterers.append(sc)
    xs = xray.structure(special_position_settings=sps, scatterers=scatterers)
    xs.scattering_type_registry(custom_dict=registry)
    d_min = lam_max / (2 * math.sin(math.radians(min(two_theta_max, 179.0) / 2)))
    ms = miller.build_set(cs, anomalous_flag=False, d_min=d_min * 0.999)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    f2 = np.array([abs(v) ** 2 for v in f.data()])
    mult = np.array(list(ms.multiplicities().data()), dtype=float)
    d = np.array(list(ms.d_spacings().data()))
    return list(ms.indices()), d, mult, f2


def tch(hg, hl):
    h = (hg ** 5 + 2.69269 * hg ** 4 * hl + 2.42843 * hg ** 3 * hl ** 2 + 4.47163 * hg ** 2 * hl ** 3 +
         0.07842 * hg * hl ** 4 + hl ** 5) ** 0.2
    q = hl / h
    return h, 1.36603 * q - 0.47719 * q * q + 0.11116 * q ** 3


def tch_widths(theta, tn, cs, t2, p):
    """FWHM and mixing of the Thompson-Cox-Hastings pseudo-Voigt."""
    hg = np.sqrt(np.maximum(p["U"] * tn * tn + p["V"] * tn + p["W"], 0.0))
    hl = np.maximum(p["X"] * tn + p["Y"] / cs, 1e-10)
    return tch(hg, hl)


def peaks(lam_pairs, d, mult, f2, p, widths=tch_widths, centres=None):
    """Centre, FWHM, mixing and area of every peak of both wavelengths;
    widths(theta, tan, cos, 2theta, p) gives each peak's FWHM and mixing,
    centres(2theta, p) its centre (2theta + zero when not given)."""
    out = []
    for lam, weight in lam_pairs:
        s = lam / (2 * d)
        ok = s < 1.0
        theta = np.arcsin(s[ok])
        t2 = np.degrees(2 * theta)
        tn, cs = np.tan(theta), np.cos(theta)
        lp = (1 + p["cthm"] * np.cos(2 * theta) ** 2) / (2 * np.sin(theta) ** 2 * cs)
        h, eta = widths(theta, tn, cs, t2, p)
        area = weight * p["scale"] * mult[ok] * lp * f2[ok]
        out += zip(t2 + p["zero"] if centres is None else centres(t2, p), h, eta, area)
    return out


def profile(x, lam_pairs, d, mult, f2, p, widths=tch_widths, centres=None):
    """Bragg intensity of the pattern at the points x (no background): the
    pseudo-Voigt peaks of peaks() within Wdt FWHM of their centres."""
    y = np.zeros_like(x)
    for c, hh, e, a in peaks(lam_pairs, d, mult, f2, p, widths, centres):
        lo, hi = np.searchsorted(x, [c - WDT * hh, c + WDT * hh])
        dx = x[lo:hi] - c
        g = 2 / hh * math.sqrt(math.log(2) / math.pi) * np.exp(-4 * math.log(2) * dx * dx / (hh * hh))
        lor = 2 / (math.pi * hh) / (1 + 4 * dx * dx / (hh * hh))
        y[lo:hi] += a * (e * lor + (1 - e) * g)
    return y


def background(x, p):
    t = x / p["bkpos"] - 1.0
    return sum(c * t ** j for j, c in enumerate(p["bkg"]))


def simulate(name, rng):
    p = dict(PATTERNS[name])
    radiation = "xray" if p["job"] == 0 else "neutron"
    n = int(round((p["thmax"] - p["thmin"]) / p["step"])) + 1
    x = p["thmin"] + p["step"] * np.arange(n)
    lam_pairs = [(p["lam1"], 1.0)] + ([(p["lam2"], p["ratio"])] if p["ratio"] > 0 else [])
    hkl, d, mult, f2 = structure_factors(max(p["lam1"], p["lam2"]), p["thmax"] + 2.0, radiation)
    # The scale gives the strongest peak about the wanted counts.
    p["scale"] = 1.0
    unit = profile(x, lam_pairs, d, mult, f2, p)
    p["scale"] = float("%.4g" % (p["counts"] / unit.max()))
    ycalc = p["scale"] * unit + background(x, p)
    counts = rng.poisson(ycalc).astype(float)
    sigma = np.sqrt(np.maximum(counts, 1.0))
    return p, x, counts, sigma


def data_file(name, p, x, y, s, sample="corundum Al2O3", made_by="tools/make_example_pattern.py", seed=SEED,
              shape="TCH pseudo-Voigt"):
    radiation = "Cu Kalpha1+2 X-rays" if p["job"] == 0 else "neutrons, lambda %.4f" % p["lam1"]
    lines = ["XYDATA",
             "Sample: %s, simulated (%s, seed %d)" % (sample, made_by, seed),
             "Radiation: " + radiation,
             "Columns: 2theta (degrees), counts, sigma",
             "! cctbx structure factors, %s, polynomial background, Poisson noise" % shape,
             "!"]
    lines += ["%10.3f %12.1f %10.3f" % v for v in zip(x, y, s)]
    return "\n".join(lines) + "\n"


# Start values: cell 0.5 % off; zero, scale, U, V, W, the free coordinates
# and B shifted. SHIFTED False gives the true values (a check of the model).
SHIFTED = True


def start_values(p):
    if not SHIFTED:
        return dict(zero=p["zero"], scale=p["scale"], U=p["U"], V=p["V"], W=p["W"], bkg=list(p["bkg"]))
    return dict(zero=0.0, scale=p["scale"] * 1.15, U=p["U"] * 1.3, V=p["V"] * 0.7, W=p["W"] * 1.25,
                bkg=[p["bkg"][0] * 1.1, 0.0, 0.0, 0.0, 0.0, 0.0])


def start_structure():
    """Cell (a, c), Al z, O x, B of Al and O."""
    al, o = ATOMS
    if not SHIFTED:
        return CELL[0], CELL[1], al[4], o[2], al[5], o[5]
    return CELL[0] * 1.005, CELL[1] * 1.005, 0.35000, 0.31000, 0.50, 0.60


def multi_pattern_phase_lines(patterns, nat, atz, npr):
    """The phase's flag lines in the layout of several patterns: every
    pattern takes the phase, with profile npr."""
    lines = ["!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More",
             "%4d   0   0   0   0   0   0 %15.4f   0   0" % (nat, atz),
             "!Contributions (0/1) of this phase to the%3d patterns" % len(patterns),
             "".join(" 1" for _ in patterns)]
    for n, p in enumerate(patterns, 1):
        lines += ["!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#%3d" % n,
                  "   0%4d%5d      0      0" % (npr, p["job"]),
                  "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#%3d" % n,
                  "  0.000  0.000  1.000  1.000  0.000  0.000  0.000"]
    return lines


def phase_block(patterns, codes, title):
    """The phase: atoms, then a profile block per pattern."""
    a0, c0, z_al, x_o, b_al, b_o = start_structure()
    lines = ["!-------------------------------------------------------------------------------",
             "!  Data for PHASE number:   1",
             "!-------------------------------------------------------------------------------",
             title,
             "!",
             ]
    if len(patterns) == 1:
        lines += ["!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
                  "   2   0   0 0.0 0.0 1.0   0   0   0   0   0        611.768   0   7   1",
                  "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains",
                  "   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0"]
    else:
        lines += multi_pattern_phase_lines(patterns, 2, 611.768, 7)
    lines += ["R -3 c               <--Space group symbol",
             "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes"]
    al, o = ATOMS
    lines.append("Al     AL      %8.5f %8.5f %8.5f %8.5f  %8.5f   0   0   0    0" %
                 (0.0, 0.0, z_al, b_al, al[6] / GENERAL_MULT))
    lines.append("               %8.2f %8.2f %8.2f %8.2f  %8.2f" % (0, 0, codes["z"], codes["B_Al"], 0))
    lines.append("O      O       %8.5f %8.5f %8.5f %8.5f  %8.5f   0   0   0    0" %
                 (x_o, 0.0, 0.25, b_o, o[6] / GENERAL_MULT))
    lines.append("               %8.2f %8.2f %8.2f %8.2f  %8.2f" % (codes["x"], 0, 0, codes["B_O"], 0))
    for n, p in enumerate(patterns, 1):
        s = start_values(p)
        c = codes["patterns"][n - 1]
        lines += ["!-------> Profile Parameters for Pattern #  %d" % n,
                  "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model",
                  "  %10.4E  0.00000   0.00000   0.00000   0.00000   0.00000       0" % s["scale"],
                  "  %10.5f      0.000     0.000     0.000     0.000     0.000" % c["scale"],
                  "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model",
                  " %10.6f %10.6f %10.6f %10.6f %10.6f   0.000000   0.000000    0" %
                  (s["U"], s["V"], s["W"], p["X"], p["Y"]),
                  " %10.3f %10.3f %10.3f      0.000      0.000      0.000      0.000" % (c["U"], c["V"], c["W"]),
                  "!     a          b         c        alpha      beta       gamma      #Cell Info",
                  " %10.6f %10.6f %10.6f  90.000000  90.000000 120.000000" % (a0, a0, c0),
                  " %10.5f %10.5f %10.5f    0.00000    0.00000    0.00000" % (codes["a"], codes["a"], codes["c"]),
                  "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L",
                  "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
                  "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00"]
    return lines


def numbering(npatt):
    """Refinement codes (10 * number + 1): the structure first, then per
    pattern zero, scale, U, V, W and three background terms."""
    codes = {"a": 11.0, "c": 21.0, "z": 31.0, "x": 41.0, "B_Al": 51.0, "B_O": 61.0, "patterns": []}
    k = 6
    for _ in range(npatt):
        c = {}
        for key in ("zero", "scale", "U", "V", "W", "b0", "b1", "b2"):
            k += 1
            c[key] = 10.0 * k + 1.0
        codes["patterns"].append(c)
    codes["count"] = k
    return codes


def instrument_lines(p, n, c):
    """Wavelength line of pattern n; the rest of the block comes later."""
    return ["! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# %d" % n,
            " %8.6f %8.6f %8.5f %8.3f %7.4f %7.4f %7.4f %7.2f  %8.4f %7.4f" %
            (p["lam1"], p["lam2"], p["ratio"], p["bkpos"], WDT, p["cthm"], 0.0, 0.0, 0.0, 0.0),
            "!"]


def zero_background_lines(p, n, c):
    s = start_values(p)
    start_b = s["bkg"]
    return ["!",
            "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# %d" % n,
            "%9.5f%7.1f%9.5f%7.1f%9.5f%7.1f%9.6f%8.2f%4d" % (s["zero"], c["zero"], 0, 0, 0, 0, p["lam1"], 0, 0),
            "!   Background coefficients/codes  for Pattern#%3d  (Polynomial of 6th degree)" % n,
            "".join("%12.3f" % v for v in start_b),
            "".join("%12.2f" % v for v in (c["b0"], c["b1"], c["b2"], 0, 0, 0))]


# Every job converges when no shift exceeds 0.1 sigma (Eps 0.10): below
# that the shifts of the coordinates reach the single-precision floor of the
# structure factors.
def control_file(names, title):
    patterns = [PATTERNS_DONE[n][0] for n in names]
    codes = numbering(len(names))
    lines = ["COMM " + title]
    if len(names) == 1:
        p = patterns[0]
        lines += ["! Files => DAT-file: corundum_%s.dat,  KVC-file: corundum_%s" % (names[0], names[0]),
                  "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
                  "%4d   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0" % p["job"],
                  "!",
                  "!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
                  "   0   0   1   0   1   0   0   0   0   3  10   0   0   0   0   0   0",
                  "!"]
        lines += instrument_lines(p, 1, codes["patterns"][0])
        lines += ["!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
                  " 15  0.10  1.00  1.00  1.00  1.00 %11.4f%11.6f%11.4f   0.000   0.000" %
                  (p["thmin"], p["step"], p["thmax"])]
    else:
        lines += ["NPATT %3d" % len(names) + "".join("%3d" % 1 for _ in names),
                  "W_PAT " + " ".join("1.0" for _ in names),
                  "!Nph Dum Ias Nre Cry Opt Aut",
                  "   1   0   0   0   0   0   0",
                  "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int"]
        for n, p in enumerate(patterns, 1):
            lines.append("%4d   7   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: %d" % (p["job"], n))
        lines += ["!", "!File names of data(patterns) files"]
        lines += ["corundum_%s.dat" % name for name in names]
        lines += ["!", "!Mat Kvc NLI Rpa Sym Sho", "   0   1   0   0   0   0",
                  "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana"]
        for n in range(1, len(names) + 1):
            lines.append("   0   0   1   0   0   0   3  10   0   0   0  !-> Patt#: %d" % n)
        lines.append("!")
        for n, p in enumerate(patterns, 1):
            lines += instrument_lines(p, n, codes["patterns"][n - 1])
        # Both patterns pull the widths at once from a start where the peaks
        # only just overlap: the profile shifts are relaxed (R_pr 0.7).
        lines += ["!NCY  Eps  R_at  R_an  R_pr  R_gl", " 15  0.10  1.00  1.00  0.70  1.00"]
        for n, p in enumerate(patterns, 1):
            lines += ["!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#: %d" % n,
                      "%11.4f%11.6f%11.4f   0.000   0.000" % (p["thmin"], p["step"], p["thmax"])]
    lines += ["!", "%8d    !Number of refined parameters" % codes["count"]]
    for n, p in enumerate(patterns, 1):
        lines += zero_background_lines(p, n, codes["patterns"][n - 1])
    lines += phase_block(patterns, codes, "Corundum Al2O3")
    lines += ["!  2Th1/TOF1    2Th2/TOF2  Pattern to plot",
              "%12.3f%12.3f%8d" % (patterns[0]["thmin"], patterns[0]["thmax"], 1)]
    return "\n".join(lines) + "\n"


def true_values(jobs):
    """Per job, the name kv2k gives each refined parameter and the value the
    patterns were simulated with."""
    lines = ["# made by tools/make_example_pattern.py: the simulated value of every refined parameter, by job"]
    al, o = ATOMS
    for job, names in jobs:
        lines += ["job " + job,
                  "Cell_A_ph1_pat1 %.6g" % CELL[0], "Cell_C_ph1_pat1 %.6g" % CELL[1],
                  "Z_Al_ph1 %.6g" % al[4], "X_O_ph1 %.6g" % o[2],
                  "Biso_Al_ph1 %.6g" % al[5], "Biso_O_ph1 %.6g" % o[5]]
        for n, name in enumerate(names, 1):
            p = PATTERNS_DONE[name][0]
            lines += ["Zero_pat%d %.6g" % (n, p["zero"]), "Scale_ph1_pat%d %.6g" % (n, p["scale"])]
            lines += ["%s-Cagl_ph1_pat%d %.6g" % (key, n, p[key]) for key in ("U", "V", "W")]
            lines += ["Bck_%d_pat%d %.6g" % (j, n, p["bkg"][j]) for j in range(3)]
    return "\n".join(lines) + "\n"


PATTERNS_DONE = {}


def main():
    rng = np.random.default_rng(SEED)
    files = {}
    for name in ("xray", "neutron"):
        p, x, y, s = simulate(name, rng)
        PATTERNS_DONE[name] = (p, x, y, s)
        files["corundum_%s.dat" % name] = data_file(name, p, x, y, s)
    files["corundum_xray.kvc"] = control_file(["xray"], "Corundum Al2O3, Cu Kalpha1+2 X-rays (simulated)")
    files["corundum_neutron.kvc"] = control_file(["neutron"], "Corundum Al2O3, neutrons 1.594 A (simulated)")
    files["corundum_both.kvc"] = control_file(["xray", "neutron"], "Corundum Al2O3, X-rays and neutrons together")
    files["corundum_true.txt"] = true_values([("corundum_xray", ["xray"]), ("corundum_neutron", ["neutron"]),
                                              ("corundum_both", ["xray", "neutron"])])
    return write_or_check(files, OUT)


def write_or_check(files, folder):
    """The files written to folder, or with --check compared with those there."""
    check = "--check" in sys.argv[1:]
    bad = 0
    os.makedirs(folder, exist_ok=True)
    for name, text in files.items():
        path = os.path.join(folder, name)
        if check:
            old = open(path).read() if os.path.exists(path) else ""
            if old != text:
                print("%s differs from the simulation" % name, file=sys.stderr)
                bad = 1
        else:
            with open(path, "w") as out:
                out.write(text)
    return bad


if __name__ == "__main__":
    sys.exit(main())
