#!/usr/bin/env python3
"""The worked examples of kv2k beside the corundum one: a single-crystal
job, a time-of-flight job and a magnetic job, each simulated without any of
our code, with the control file that refines it from shifted start values.

  examples/kv2k_single_crystal/  forsterite Mg2SiO4 (P n m a), neutron F^2
      of every unique reflection to sin(theta)/lambda 0.6 from cctbx (Fermi
      lengths of the suite's element table, in 10^-12 cm), sigma 3 % of F^2
      and 0.3 % of the strongest, fixed-seed normal noise (so that some weak
      F^2 come out negative, as measured ones do).
  examples/kv2k_tof/  nickel (F m -3 m) on a time-of-flight bank: cctbx F^2,
      the intensity scale x multiplicity x F^2 x d^4 x sin(theta_bank)
      spread by the back-to-back exponentials of Jorgensen and Von Dreele
      convolved with a Gaussian (numpy and scipy's erfc), a straight
      background and Poisson noise.
  examples/kv2k_magnetic/  a CsCl-type antiferromagnet of Mn2+ moments
      along c (P 1 with both atoms listed), neutrons at constant wavelength:
      the nuclear F^2 from cctbx, the magnetic F^2 from numpy,
      |F_perp|^2 = |F_M|^2 - |e.F_M|^2 with F_M = 0.2695 sum f(s) M exp(-B s^2)
      exp(2 pi i h.r) (f the <j0> of the suite's magnetic form-factor table),
      Gaussian peaks and Poisson noise.

Each folder holds the control file, the data file and true.txt (the name kv2k
gives each refined parameter and the value the data were made with).

  make_example_kv2k.py                 writes the folders
  make_example_kv2k.py --check         rebuilds them in memory and compares
  make_example_kv2k.py --run KV2K WORK runs kv2k on a fresh copy of each
                                       folder in WORK and checks every refined
                                       value against true.txt (within 4 of
                                       its sigmas) and the agreement factors
Exit 77 when cctbx or numpy is missing."""
import math
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

try:
    import numpy as np
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import xray_scattering
except ImportError:
    print("python3-cctbx and numpy are needed", file=sys.stderr)
    sys.exit(77)

import make_example_pattern as corundum  # noqa: E402  (the suite's scattering tables, the profile)
import unattended  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, ".."))
EXAMPLES = os.path.join(ROOT, "examples")
SEED = 20261229


def neutron_f2(cell, symbol, atoms, d_min, scat):
    """(indices, d, multiplicity, F^2) of the unique reflections to d_min,
    from cctbx with the suite's Fermi lengths (10^-12 cm, so F^2 in
    10^-24 cm^2); atoms are (label, element, x, y, z, Biso)."""
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    sps = cs.special_position_settings(min_distance_sym_equiv=0.5)
    scatterers = flex.xray_scatterer()
    for label, element, x, y, z, biso in atoms:
        scatterers.append(xray.scatterer(label=label, site=(x, y, z), u=biso / (8 * math.pi ** 2), occupancy=1.0,
                                         scattering_type=element))
    xs = xray.structure(special_position_settings=sps, scatterers=scatterers)
    xs.scattering_type_registry(custom_dict={e: xray_scattering.gaussian(scat[e]["fermi"]) for e in scat})
    ms = miller.build_set(cs, anomalous_flag=False, d_min=d_min)
    f2 = np.array(list(ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().intensities().data()))
    mult = np.array(list(ms.multiplicities().data()), dtype=float)
    d = np.array(list(ms.d_spacings().data()))
    site_mult = [xs.site_symmetry_table().get(k).multiplicity() for k in range(len(atoms))]
    return list(ms.indices()), d, mult, f2, site_mult, cs.space_group().order_z()


def true_file(values):
    lines = ["# made by tools/make_example_kv2k.py: the value of every refined parameter the data were made with"]
    lines += ["%s %.6g" % kv for kv in values]
    return "\n".join(lines) + "\n"


def atom_lines(label, typ, xyz, biso, occ, codes):
    """The two lines of an atom in a control file: values, then codes."""
    return ["%-6s %-4s %9.5f%9.5f%9.5f%9.5f%10.5f   0   0   0    0" % ((label, typ) + tuple(xyz) + (biso, occ)),
            "               %9.2f%9.2f%9.2f%9.2f%9.2f" % tuple(codes)]


class Codes:
    """Refinement codes 10 n + 1, numbered in the order asked for."""

    def __init__(self):
        self.count = 0

    def next(self):
        self.count += 1
        return 10.0 * self.count + 1.0


# ---------------------------------------------------------------- single crystal

# Forsterite in P n m a (a 10.19, b 5.98, c 4.75): Mg1 on 4a, Mg2, Si, O1
# and O2 on the mirror (x, 1/4, z, 4c), O3 general (8d).
SX_CELL = (10.1943, 5.9807, 4.7535, 90.0, 90.0, 90.0)
SX_ATOMS = [
    ("Mg1", "Mg", 0.0, 0.0, 0.0, 0.55),
    ("Mg2", "Mg", 0.27745, 0.25, 0.99151, 0.50),
    ("Si", "Si", 0.09403, 0.25, 0.42645, 0.33),
    ("O1", "O", 0.09186, 0.25, 0.76586, 0.48),
    ("O2", "O", 0.44737, 0.25, 0.22140, 0.52),
    ("O3", "O", 0.16309, 0.03302, 0.27769, 0.56),
]
SX_FREE = {"Mg1": "", "Mg2": "xz", "Si": "xz", "O1": "xz", "O2": "xz", "O3": "xyz"}
SX_LAMBDA = 0.8
SX_STOL = 0.6


def single_crystal(rng):
    scat = corundum.suite_scattering(("Mg", "Si", "O"))
    hkl, d, mult, f2, site_mult, order = neutron_f2(SX_CELL, "P n m a", SX_ATOMS, 1.0 / (2 * SX_STOL), scat)
    sigma = np.sqrt((0.03 * f2) ** 2 + (0.003 * f2.max()) ** 2)
    obs = f2 + sigma * rng.standard_normal(len(f2))
    rec = ["%4d%4d%4d%14.4f%14.4f%4d" % (h[0], h[1], h[2], o, s, 1) for h, o, s in zip(hkl, obs, sigma)]
    intensities = "\n".join(["Forsterite Mg2SiO4, neutron F^2 (10^-24 cm^2) from cctbx, simulated "
                             "(tools/make_example_kv2k.py, seed %d)" % SEED,
                             "(3i4,2f14.4,i4)",
                             "!  Lambda  Itypdata  iPow",
                             "%8.4f  0  0" % SX_LAMBDA] + rec) + "\n"
    codes = Codes()
    lines = []
    truth = []
    for k, (label, element, x, y, z, biso) in enumerate(SX_ATOMS):
        xyz = [x, y, z]
        c = [0.0] * 5
        for i, axis in enumerate("xyz"):
            if axis in SX_FREE[label]:
                xyz[i] += 0.01 if (k + i) % 2 else -0.01   # the start: 0.01 off (0.05 to 0.1 A)
                c[i] = codes.next()
                truth.append(("%s_%s" % (axis.upper(), label), [x, y, z][i]))
        c[3] = codes.next()
        truth.append(("Biso_%s" % label, biso))
        # Site multiplicity over the general one: 0.5 on the 4-fold sites.
        lines += atom_lines(label, element.upper(), xyz, biso + 0.3, site_mult[k] / order, c)
    scale_code = codes.next()
    truth.append(("Scale1", 1.0))
    kvc = ["COMM Forsterite Mg2SiO4, neutron single-crystal F^2 (simulated)",
           "! Files => INT-file: forsterite.int,  KVC-file: forsterite",
           "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
           "   1   7   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0",
           "!",
           "!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
           "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0",
           "!",
           "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
           " 20  0.05  1.00  1.00  1.00  1.00      2.0000   0.020000    90.0000   0.000   0.000",
           "!",
           "%8d    !Number of refined parameters" % codes.count,
           "!-------------------------------------------------------------------------------",
           "!  Data for PHASE number:   1",
           "!-------------------------------------------------------------------------------",
           "Forsterite Mg2SiO4",
           "!",
           "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
           "%4d   0   0 0.0 0.0 1.0   0   4   0   0   0          0.000   0   7   1" % len(SX_ATOMS),
           "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains",
           "   0   0   0   0   0   0  1.0000  1.0000  0.0000  0.0000    1      0      0      0",
           "P n m a              <--Space group symbol",
           "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes"]
    kvc += lines
    kvc += ["!-------> Profile Parameters for Pattern #  1",
            "!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_scale",
            "   1.20000    0.00000    0.00000    0.00000    0.00000    0.00000    1",
            "   %7.2f       0.00       0.00       0.00       0.00       0.00" % scale_code,
            "!  Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model",
            "   0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0",
            "      0.00       0.00       0.00       0.00       0.00       0.00       0.00",
            "!     a          b         c        alpha      beta       gamma      #Cell Info",
            " %10.6f %10.6f %10.6f  90.000000  90.000000  90.000000" % SX_CELL[:3],
            "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000",
            "!  x-Lamb1_2  Dum1   Dum2   Dum3   Chir_frac",
            "   0.00000    0.00000    0.00000    0.00000    0.00000",
            "      0.00       0.00       0.00       0.00       0.00"]
    return {"forsterite.kvc": "\n".join(kvc) + "\n", "forsterite.int": intensities, "true.txt": true_file(truth)}


# ---------------------------------------------------------------- time of flight

# Nickel on a back-scattering bank: t = Zero + Dtt1 d; the peak of a
# reflection is the back-to-back exponentials (rise alpha = alph0 + alph1 / d,
# decay beta = beta0 + beta1 / d^4) convolved with a Gaussian of variance
# Sig-2 d^4 + Sig-1 d^2 + Sig-0; its area scale * m * F^2 * d^4 * sin(theta_bank).
TOF = dict(a=3.5238, biso=0.40, bank=150.0, dtt1=10000.0, zero=5.0, sig1=150.0, sig0=0.0,
           alph0=0.0, alph1=0.2, beta0=0.03, beta1=0.005, tmin=4500.0, tmax=22500.0, step=4.0,
           bkpos=12000.0, bkg=(300.0, -50.0), counts=6000.0)


def tof_peaks(x, d, mult, f2, p, scale):
    sys.path.insert(0, os.path.join(ROOT, "korvel", "cycle", "tests"))
    # The published peak shape, as the profile tests of kv2k compute it with numpy and scipy.
    from tof_reference import back_to_back  # noqa: E402
    y = np.zeros_like(x)
    sin_bank = math.sin(math.radians(p["bank"] / 2))
    for dk, m, f in zip(d, mult, f2):
        t0 = p["zero"] + p["dtt1"] * dk
        s2 = p["sig1"] * dk ** 2 + p["sig0"]
        alpha = p["alph0"] + p["alph1"] / dk
        beta = p["beta0"] + p["beta1"] / dk ** 4
        y += scale * m * f * dk ** 4 * sin_bank * back_to_back(x - t0, alpha, beta, math.sqrt(8 * math.log(2) * s2), 0.0)
    return y


def time_of_flight(rng):
    p = TOF
    scat = corundum.suite_scattering(("Ni",))
    cell = (p["a"],) * 3 + (90.0, 90.0, 90.0)
    d_min = (p["tmin"] - 200.0) / p["dtt1"]
    _, d, mult, f2, site_mult, order = neutron_f2(cell, "F m -3 m", [("Ni", "Ni", 0, 0, 0, p["biso"])], d_min, scat)
    n = int(round((p["tmax"] - p["tmin"]) / p["step"])) + 1
    x = p["tmin"] + p["step"] * np.arange(n)
    unit = tof_peaks(x, d, mult, f2, p, 1.0)
    scale = float("%.4g" % (p["counts"] / unit.max()))
    background = p["bkg"][0] + p["bkg"][1] * (x / p["bkpos"] - 1.0)
    counts = rng.poisson(scale * unit + background).astype(float)
    sigma = np.sqrt(np.maximum(counts, 1.0))
    data = ["XYDATA",
            "Sample: nickel, simulated (tools/make_example_kv2k.py, seed %d)" % SEED,
            "Radiation: neutrons, time of flight, bank at 2theta = %.1f degrees" % p["bank"],
            "Columns: time of flight (microseconds), counts, sigma",
            "! cctbx structure factors, back-to-back exponentials (x) Gaussian, straight background, Poisson noise",
            "!"]
    data += ["%10.2f %12.1f %10.3f" % v for v in zip(x, counts, sigma)]
    codes = Codes()
    c = {k: codes.next() for k in ("a", "biso", "zero", "scale", "sig1", "b0", "b1")}
    truth = [("Cell_A_ph1_pat1", p["a"]), ("Biso_Ni_ph1", p["biso"]), ("Zero_pat1", p["zero"]),
             ("Scale_ph1_pat1", scale), ("Sig-1_ph1_pat1", p["sig1"]),
             ("Bck_0_pat1", p["bkg"][0]), ("Bck_1_pat1", p["bkg"][1])]
    a0 = p["a"] * 1.002
    kvc = ["COMM Nickel, neutron time of flight (simulated)",
           "! Files => DAT-file: nickel.dat,  KVC-file: nickel",
           "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
           "  -1   9   1   0   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0",
           "!",
           "!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
           "   0   0   1   0   1   0   0   0   0   3  10   0   0   0   0   0   0",
           "!",
           "!  Bkpos        Wdt    Iabscor for Pattern#  1",
           "%12.3f%8.2f%6d" % (p["bkpos"], 10.0, 0),
           "!",
           "!NCY  Eps  R_at  R_an  R_pr  R_gl    TOF-min      <Step>       TOF-max",
           " 20  0.10  1.00  1.00  1.00  1.00%12.4f%12.4f%12.4f" % (p["tmin"], p["step"], p["tmax"]),
           "!",
           "%8d    !Number of refined parameters" % codes.count,
           "!",
           "!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank    Code MORE  -> Patt# 1",
           "%10.3f%8.2f%10.3f%8.2f%10.3f%8.2f%10.3f%8.2f%4d" % (0.0, c["zero"], p["dtt1"], 0, 0.0, 0, p["bank"], 0, 0),
           "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)",
           "%12.3f%12.3f%12.3f%12.3f%12.3f%12.3f" % (p["bkg"][0] * 1.1, 0, 0, 0, 0, 0),
           "%12.2f%12.2f%12.2f%12.2f%12.2f%12.2f" % (c["b0"], c["b1"], 0, 0, 0, 0),
           "!-------------------------------------------------------------------------------",
           "!  Data for PHASE number:   1",
           "!-------------------------------------------------------------------------------",
           "Nickel",
           "!",
           "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
           "   1   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   9   1",
           "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains",
           "   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000   -1      0      0      0",
           "F m -3 m             <--Space group symbol",
           "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes"]
    # The site multiplicity over the general one: 4 / 192.
    kvc += atom_lines("Ni", "NI", (0.0, 0.0, 0.0), p["biso"] + 0.25, site_mult[0] / order, (0, 0, 0, c["biso"], 0))
    kvc += ["!-------> Profile Parameters for Pattern #  1",
            "!  Scale       Extinc      Bov     Str1     Str2     Str3    Strain-Model",
            "  %10.4E   0.0000   0.0000   0.0000   0.0000   0.0000       0" % (scale * 1.2),
            "  %10.5f     0.00     0.00     0.00     0.00     0.00" % c["scale"],
            "!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model",
            "  %10.3f %10.3f %10.3f      0.000      0.000      0.000      0.000   0" % (0.0, p["sig1"] * 1.4, p["sig0"]),
            "  %10.2f %10.2f %10.2f       0.00       0.00       0.00       0.00" % (0, c["sig1"], 0),
            "!    Gam-2     Gam-1     Gam-0     LStr       LSiz",
            "     0.000     0.000     0.000     0.000     0.000",
            "      0.00      0.00      0.00      0.00      0.00",
            "!     a          b         c        alpha      beta       gamma      #Cell Info",
            " %10.6f %10.6f %10.6f  90.000000  90.000000  90.000000" % (a0, a0, a0),
            " %10.5f %10.5f %10.5f    0.00000    0.00000    0.00000" % (c["a"], c["a"], c["a"]),
            "!      Pref1      Pref2        alph0       beta0       alph1       beta1",
            "  %10.6f  %10.6f  %10.6f  %10.6f  %10.6f  %10.6f" % (0, 0, p["alph0"], p["beta0"], p["alph1"], p["beta1"]),
            "        0.00        0.00        0.00        0.00        0.00        0.00",
            "!Absorption correction parameters",
            "   0.00000    0.00   0.00000    0.00            ABS: ABSCOR1  ABSCOR2",
            "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot",
            "%12.3f%12.3f%8d" % (p["tmin"], p["tmax"], 1)]
    return {"nickel.kvc": "\n".join(kvc) + "\n", "nickel.dat": "\n".join(data) + "\n", "true.txt": true_file(truth)}


# ---------------------------------------------------------------- magnetic

# MnF2 (rutile type, P 42/m n m): Mn on 2a, F on 4f (x, x, 0). Below its Neel
# point the moments are along c, up at (0, 0, 0) and down at (1/2, 1/2, 1/2)
# (k = 0): the magnetic phase lists both atoms in P 1, with the moment of the
# second the negative of the first (its code -1 times the first's), the cell,
# the widths and the scale those of the nuclear phase (the same codes).
MAG = dict(a=4.8734, c=3.3103, x_f=0.3050, b_mn=0.30, b_f=0.45, moment=4.60, lam=1.8, thmin=8.0, step=0.05,
           thmax=150.0, bkpos=70.0, zero=-0.06, U=0.40, V=-0.35, W=0.20, X=0.0, Y=0.04, counts=9000.0,
           bkg=(250.0, -30.0, 20.0, 0.0, 0.0, 0.0))
P_MAG = 0.2695   # 10^-12 cm per Bohr magneton: the neutron's magnetic length (r_e gamma / 2)


def magnetic_form(label):
    """<j0> coefficients A a B b C c D of a row of the suite's table."""
    text = open(os.path.join(ROOT, "lib", "formats", "element_tables_magnetic_data.cpp")).read()
    m = re.search(r'\{"%s", \{([^}]*)\}\}' % label, text)
    return corundum.floats(m.group(1))


def magnetic_f2(cell, atoms, d_min):
    """(indices, d, multiplicity 2, |F_perp|^2) of P 1 (one of each Friedel
    pair) for atoms (x, y, z, Biso, moment along c, <j0>) of a tetragonal
    cell, in 10^-24 cm^2."""
    a, c = cell
    hmax, lmax = int(a / d_min) + 1, int(c / d_min) + 1
    rows = []
    for h in range(-hmax, hmax + 1):
        for k in range(-hmax, hmax + 1):
            for l in range(0, lmax + 1):
                if (l, k, h) <= (0, 0, 0) and not (l > 0 or k > 0 or (k == 0 and h > 0)):
                    continue
                q = np.array([h / a, k / a, l / c])    # Cartesian, 1/A (x // a, z // c)
                s = 0.5 * np.linalg.norm(q)
                if s == 0 or 1 / (2 * s) < d_min:
                    continue
                e = q / np.linalg.norm(q)
                f = np.zeros(3, dtype=complex)
                for x, y, z, biso, mz, j0 in atoms:
                    ff = j0[0] * math.exp(-j0[1] * s * s) + j0[2] * math.exp(-j0[3] * s * s) + \
                        j0[4] * math.exp(-j0[5] * s * s) + j0[6]
                    f += P_MAG * ff * math.exp(-biso * s * s) * np.array([0, 0, mz]) * \
                        np.exp(2j * math.pi * (h * x + k * y + l * z))
                perp = f - np.dot(f, e) * e
                rows.append(((h, k, l), 1 / (2 * s), float(np.vdot(perp, perp).real)))
    return [r[0] for r in rows], np.array([r[1] for r in rows]), np.full(len(rows), 2.0), np.array([r[2] for r in rows])


def magnetic(rng):
    p = dict(MAG, job=1, lam1=MAG["lam"], lam2=MAG["lam"], ratio=0.0, cthm=0.0)
    scat = corundum.suite_scattering(("Mn", "F"))
    cell = (p["a"], p["a"], p["c"], 90.0, 90.0, 90.0)
    two_theta_max = p["thmax"] + 2.0
    d_min = 0.999 * p["lam"] / (2 * math.sin(math.radians(two_theta_max / 2)))
    nuclear = [("Mn", "Mn", 0.0, 0.0, 0.0, p["b_mn"]), ("F", "F", p["x_f"], p["x_f"], 0.0, p["b_f"])]
    _, d_n, m_n, f2_n, site_mult, order = neutron_f2(cell, "P 42/m n m", nuclear, d_min, scat)
    j0 = magnetic_form("MMN2")
    moments = [(0.0, 0.0, 0.0, p["b_mn"], p["moment"], j0), (0.5, 0.5, 0.5, p["b_mn"], -p["moment"], j0)]
    _, d_m, m_m, f2_m = magnetic_f2((p["a"], p["c"]), moments, d_min)
    n = int(round((p["thmax"] - p["thmin"]) / p["step"])) + 1
    x = p["thmin"] + p["step"] * np.arange(n)
    lam_pairs = [(p["lam"], 1.0)]
    p["scale"] = 1.0
    unit = corundum.profile(x, lam_pairs, d_n, m_n, f2_n, p) + corundum.profile(x, lam_pairs, d_m, m_m, f2_m, p)
    p["scale"] = float("%.4g" % (p["counts"] / unit.max()))
    counts = rng.poisson(p["scale"] * unit + corundum.background(x, p)).astype(float)
    sigma = np.sqrt(np.maximum(counts, 1.0))
    data = corundum.data_file("magnetic", p, x, counts, sigma, sample="MnF2 below its Neel point",
                              made_by="tools/make_example_kv2k.py", seed=SEED)
    data = data.replace("! cctbx structure factors,", "! cctbx nuclear and numpy magnetic structure factors,", 1)

    codes = Codes()
    c = {k: codes.next() for k in ("a", "c", "x_f", "b_mn", "b_f", "moment", "zero", "scale", "U", "V", "W",
                                    "b0", "b1", "b2")}
    truth = [("Cell_A_ph1_pat1", p["a"]), ("Cell_C_ph1_pat1", p["c"]), ("X_F_ph1", p["x_f"]),
             ("Biso_Mn_ph1", p["b_mn"]), ("Biso_F_ph1", p["b_f"]), ("Rz_Mn1_ph2", p["moment"]),
             ("Zero_pat1", p["zero"]), ("Scale_ph1_pat1", p["scale"]),
             ("U-Cagl_ph1_pat1", p["U"]), ("V-Cagl_ph1_pat1", p["V"]), ("W-Cagl_ph1_pat1", p["W"]),
             ("Bck_0_pat1", p["bkg"][0]), ("Bck_1_pat1", p["bkg"][1]), ("Bck_2_pat1", p["bkg"][2])]
    a0, c0 = p["a"] * 1.003, p["c"] * 1.003
    start = dict(scale=p["scale"] * 1.15, U=p["U"] * 1.3, V=p["V"] * 0.8, W=p["W"] * 1.2)

    def profile_lines(scale_code):
        return ["!-------> Profile Parameters for Pattern #  1",
                "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model",
                "  %10.4E  0.00000   0.00000   0.00000   0.00000   0.00000       0" % start["scale"],
                "  %10.5f      0.000     0.000     0.000     0.000     0.000" % scale_code,
                "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model",
                " %10.6f %10.6f %10.6f %10.6f %10.6f   0.000000   0.000000    0" %
                (start["U"], start["V"], start["W"], p["X"], p["Y"]),
                " %10.3f %10.3f %10.3f      0.000      0.000      0.000      0.000" % (c["U"], c["V"], c["W"]),
                "!     a          b         c        alpha      beta       gamma      #Cell Info",
                " %10.6f %10.6f %10.6f  90.000000  90.000000  90.000000" % (a0, a0, c0),
                " %10.5f %10.5f %10.5f    0.00000    0.00000    0.00000" % (c["a"], c["a"], c["c"]),
                "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L",
                "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
                "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00"]

    kvc = ["COMM MnF2 below its Neel point: nuclear and magnetic phases, neutrons %.1f A (simulated)" % p["lam"],
           "! Files => DAT-file: mnf2.dat,  KVC-file: mnf2",
           "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
           "   1   7   2   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
           "!",
           "!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
           "   0   0   1   0   1   0   0   0   0   3  10   0   0   0   0   0   0",
           "!",
           "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 1",
           " %8.6f %8.6f %8.5f %8.3f %7.4f %7.4f %7.4f %7.2f  %8.4f %7.4f" %
           (p["lam"], p["lam"], 0.0, p["bkpos"], 8.0, 0.0, 0.0, 0.0, 0.0, 0.0),
           "!",
           "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
           " 20  0.10  1.00  1.00  1.00  1.00 %11.4f%11.6f%11.4f   0.000   0.000" % (p["thmin"], p["step"], p["thmax"]),
           "!",
           "%8d    !Number of refined parameters" % codes.count,
           "!",
           "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1",
           "%9.5f%7.1f%9.5f%7.1f%9.5f%7.1f%9.6f%8.2f%4d" % (0.0, c["zero"], 0, 0, 0, 0, p["lam"], 0, 0),
           "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)",
           "".join("%12.3f" % v for v in (p["bkg"][0] * 1.1, 0, 0, 0, 0, 0)),
           "".join("%12.2f" % v for v in (c["b0"], c["b1"], c["b2"], 0, 0, 0)),
           "!-------------------------------------------------------------------------------",
           "!  Data for PHASE number:   1",
           "!-------------------------------------------------------------------------------",
           "MnF2 nuclear",
           "!",
           "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
           "   2   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   7   1",
           "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains",
           "   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0",
           "P 42/m n m           <--Space group symbol",
           "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes"]
    # Site multiplicity over the general one: 2/16 for Mn, 4/16 for F.
    kvc += atom_lines("Mn", "MN", (0.0, 0.0, 0.0), p["b_mn"] + 0.3, site_mult[0] / order, (0, 0, 0, c["b_mn"], 0))
    kvc += atom_lines("F", "F", (p["x_f"] + 0.008, p["x_f"] + 0.008, 0.0), p["b_f"] + 0.3, site_mult[1] / order,
                      (c["x_f"], c["x_f"], 0, c["b_f"], 0))
    kvc += profile_lines(c["scale"])
    kvc += ["!-------------------------------------------------------------------------------",
            "!  Data for PHASE number:   2",
            "!-------------------------------------------------------------------------------",
            "MnF2 magnetic: moments along c, + at 0 0 0, - at 1/2 1/2 1/2",
            "!",
            "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
            "   2   0   0 0.0 0.0 1.0   1   0   0   0   0          0.000   0   7   1",
            "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains",
            "   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0",
            "P 1                  <--Space group symbol for hkl generation",
            "!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Rx      Ry      Rz",
            "!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh"]
    for label, (x0, y0, z0), sign in (("Mn1", (0.0, 0.0, 0.0), 1), ("Mn2", (0.5, 0.5, 0.5), -1)):
        # One atom of the magnetic cell: P 1 has one general position, Occ 1.
        kvc += ["%-6s MMN2  1  0  %7.5f %7.5f %7.5f %7.5f  1.00000   0.000   0.000  %6.3f" %
                (label, x0, y0, z0, p["b_mn"] + 0.3, sign * 3.5),
                "                     0.00    0.00    0.00 %7.2f     0.00    0.00    0.00 %7.2f" %
                (c["b_mn"], sign * c["moment"]),
                "     0.000   0.000   0.000   0.000   0.000   0.000  0.00000",
                "     0.00    0.00    0.00    0.00    0.00    0.00     0.00"]
    kvc += profile_lines(c["scale"])
    kvc += ["!  2Th1/TOF1    2Th2/TOF2  Pattern to plot", "%12.3f%12.3f%8d" % (p["thmin"], p["thmax"], 1)]
    return {"mnf2.kvc": "\n".join(kvc) + "\n", "mnf2.dat": data, "true.txt": true_file(truth)}


JOBS = {"kv2k_single_crystal": ("forsterite", single_crystal), "kv2k_tof": ("nickel", time_of_flight),
        "kv2k_magnetic": ("mnf2", magnetic)}


# ---------------------------------------------------------------- files and runs

def all_files():
    rng = np.random.default_rng(SEED)
    return {folder: make(rng) for folder, (_, make) in JOBS.items()}


def write_or_check(files):
    check = "--check" in sys.argv[1:]
    bad = 0
    for folder, content in files.items():
        path = os.path.join(EXAMPLES, folder)
        os.makedirs(path, exist_ok=True)
        for name, text in content.items():
            target = os.path.join(path, name)
            if check:
                old = open(target).read() if os.path.exists(target) else None
                if old != text:
                    print("examples/%s/%s %s the simulation" % (folder, name,
                          "is missing, unlike" if old is None else "differs from"), file=sys.stderr)
                    bad = 1
            else:
                with open(target, "w") as out:
                    out.write(text)
    return bad


def refined_parameters(listing):
    """name -> (value, sigma) of the final list of the listing."""
    out = {}
    for m in re.finditer(r"->  Parameter number +\d+ : +(\S+) +([-+0-9.Ee]+) *\( \+/- +([-+0-9.Ee]+) *\)", listing):
        out[m.group(1)] = (float(m.group(2)), float(m.group(3)))
    return out


def run(kv2k, work):
    failures = []
    for folder, (job, _) in JOBS.items():
        place = os.path.join(work, folder)
        if os.path.isdir(place):
            shutil.rmtree(place)
        shutil.copytree(os.path.join(EXAMPLES, folder), place)
        env = dict(os.environ, OMP_NUM_THREADS=os.environ.get("OMP_NUM_THREADS", "2"))
        r = unattended.run([kv2k, job], cwd=place, capture_output=True, text=True, env=env, time_limit=120)
        with open(os.path.join(place, "screen.log"), "w") as f:
            f.write(r.stdout + r.stderr)
        if r.returncode != 0:
            failures.append("%s: kv2k ended with %d:\n%s" % (folder, r.returncode, r.stdout[-2000:]))
            continue
        listing = open(os.path.join(place, job + ".out"), errors="replace").read()
        got = refined_parameters(listing)
        truth = [line.split() for line in open(os.path.join(place, "true.txt")) if not line.startswith("#")]
        for name, value in truth:
            if name not in got:
                failures.append("%s: %s is not among the refined parameters" % (folder, name))
                continue
            v, s = got[name]
            if not abs(v - float(value)) <= 4 * s:
                failures.append("%s: %s refined to %.6g +- %.2g, made with %s" % (folder, name, v, s, value))
        if len(got) != len(truth):
            failures.append("%s: %d refined parameters, %d made" % (folder, len(got), len(truth)))
        # A single-crystal job's is the Chi2 of the intensities.
        chi2 = [float(c) for c in re.findall(r"Chi2(?:\(Intens\))?:\s+([0-9.]+)", r.stdout) if float(c) > 0]
        if not chi2 or not 0.6 <= chi2[-1] <= 1.6:
            failures.append("%s: the last Chi2 is %s, not near 1" % (folder, chi2[-1:] or "missing"))
    for f in failures:
        print("FAILED: " + f, file=sys.stderr)
    return 1 if failures else 0


def main():
    args = sys.argv[1:]
    if "--run" in args:
        at = args.index("--run")
        return run(os.path.abspath(args[at + 1]), os.path.abspath(args[at + 2]))
    return write_or_check(all_files())


if __name__ == "__main__":
    sys.exit(main())
