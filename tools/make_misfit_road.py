#!/usr/bin/python3
"""A laboratory X-ray pattern of anglesite (PbSO4, P n m a) whose peak shape
no model of kv2k reproduces exactly, simulated without any of our code, and
the control file a user starts it from.

The structure: a textbook value set of anglesite (TEXTBOOK, written as a CIF
by cctbx for Phaseport); the sample measured is a little off it (SAMPLE: the
cell 0.02 to 0.03 % and the free coordinates up to 0.006). Intensities:
cctbx's |F|^2 with the X-ray factors of International Tables (it1992) and
Sasaki's f', f'' at Cu Kalpha1, the Friedel mates averaged; the Lorentz-
polarisation factor (1 + Cthm cos^2 2theta) / (2 sin^2 theta cos theta) of a
graphite monochromator; a March-Dollase preferred orientation along c.

The profile of a real diffractometer, in numpy and scipy:
- each emission line a Voigt (scipy's exact voigt_profile) whose Gaussian
  width squared is U tan^2 + V tan + W of the optics plus a size term in
  1/cos^2 theta, and whose Lorentzian width is the size term Y / cos theta, a
  strain term X tan theta and the natural width of the line
  (2 tan theta dlambda / lambda);
- Cu Kalpha1, Kalpha2 at 0.52 of it (the control file says 0.5) and a
  satellite line of the tube at 1.5341 A, 0.8 % of Kalpha1;
- axial divergence (Finger, Cox and Jephcoat's weight W / (h cos 2phi) of
  the cones through the sample and receiving slit of half heights H and S
  over the radius L, taken by Gauss-Legendre nodes in sqrt(2theta - 2phi)),
  which no symmetric profile follows at low angles;
- the specimen displaced (a shift in cos theta) and transparent (a shift in
  sin 2theta), besides the zero;
- a curved background with an amorphous hump of the sample holder, and
  Poisson noise from a fixed seed: peaks of about 4E4 counts over 250 to
  1100 counts of background, 10 to 155 degrees in steps of 0.02 (counts at
  which the misfit keeps Chi2 near 4 once the positions are refined, as on
  a measured laboratory pattern).

    make_misfit_road.py <folder>   writes anglesite.cif and anglesite.dat there
"""
import math
import os
import sys

try:
    import numpy as np
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import sasaki
    from scipy.special import roots_legendre, voigt_profile
except ImportError:
    print("python3-cctbx, numpy and scipy are needed", file=sys.stderr)
    sys.exit(77)

SEED = 20270102
MADE_BY = "tools/make_misfit_road.py"
SYMBOL = "P n m a"
# Anglesite as a textbook gives it: the cell (A) and label, element, x, y, z,
# Biso (A^2).
TEXTBOOK_CELL = (8.482, 5.398, 6.959)
TEXTBOOK = [("Pb", "Pb", 0.1879, 0.25, 0.1670, 1.45), ("S", "S", 0.0633, 0.25, 0.6842, 0.70),
            ("O1", "O", 0.9076, 0.25, 0.5950, 2.10), ("O2", "O", 0.1935, 0.25, 0.5432, 1.80),
            ("O3", "O", 0.0811, 0.0272, 0.8086, 1.50)]
# The sample measured.
SAMPLE_CELL = (8.4797, 5.3968, 6.9573)
SAMPLE = [("Pb", "Pb", 0.1877, 0.25, 0.1675, 1.62), ("S", "S", 0.0645, 0.25, 0.6851, 0.55),
          ("O1", "O", 0.9090, 0.25, 0.5922, 2.40), ("O2", "O", 0.1901, 0.25, 0.5458, 1.55),
          ("O3", "O", 0.0836, 0.0244, 0.8100, 1.75)]

# The tube: wavelength (A), intensity to Kalpha1, natural width (A).
LINES = [(1.540560, 1.0, 0.00046), (1.544390, 0.52, 0.00061), (1.534100, 0.008, 0.0010)]
KA1, KA2, KA2_RATIO = 1.540560, 1.544390, 0.5   # what the control file says
CTHM = 0.7998
RANGE = (10.0, 0.02, 155.0)
# The optics and the sample: Gaussian U V W (deg^2), a Gaussian size term in
# 1/cos^2 theta, Lorentzian X tan theta + Y / cos theta (deg); axial
# divergence: half heights of sample and receiving slit over the radius; the
# specimen's displacement (deg, times cos theta) and transparency (deg, times
# sin 2theta); the zero (deg); March-Dollase r along c.
OPTICS = dict(U=0.0055, V=-0.0040, W=0.0030, IG=0.0009, X=0.018, Y=0.022, H_L=0.018, S_L=0.024,
              displacement=-0.030, transparency=-0.012, zero=0.025, march=0.94)
PEAK_COUNTS = 40000.0
# Axial nodes; the width of the window each peak is computed in (FWHM) and
# the least half window (deg).
NODES = 24
WINDOW = 40.0
LEAST_WINDOW = 1.5


def structure(cell, atoms):
    cs = crystal.symmetry(unit_cell=tuple(cell) + (90, 90, 90), space_group_symbol=SYMBOL)
    sc = flex.xray_scatterer([xray.scatterer(label=label, site=(x, y, z), u=b / (8 * math.pi ** 2),
                                             scattering_type=element) for label, element, x, y, z, b in atoms])
    return xray.structure(crystal_symmetry=cs, scatterers=sc)


def cif_text():
    """The textbook structure as cctbx writes it."""
    import io
    out = io.StringIO()
    structure(TEXTBOOK_CELL, TEXTBOOK).as_cif_simple(out=out, data_name="anglesite")
    return "# Anglesite PbSO4, a textbook value set, written by cctbx (%s)\n" % MADE_BY + out.getvalue()


def reflections(xs, d_min):
    """hkl, d, multiplicity and |F|^2 at Cu Kalpha1 of the unique reflections."""
    xs.scattering_type_registry(table="it1992")
    for sc in xs.scatterers():
        f = sasaki.table(sc.scattering_type).at_angstrom(KA1)
        sc.fp, sc.fdp = f.fp(), f.fdp()
    ms = miller.build_set(xs.crystal_symmetry(), anomalous_flag=True, d_min=d_min)
    i = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().intensities().average_bijvoet_mates()
    return (np.array(list(i.indices()), dtype=float), np.array(list(i.d_spacings().data())),
            np.array(list(i.multiplicities().data()), dtype=float), np.array(list(i.data())))


def march_dollase(hkl, cell, r):
    """The March-Dollase factor along c*, averaged over the reflection's
    equivalents (in P n m a they share |cos| to c*)."""
    q = hkl / np.array(cell)
    cos_a = np.abs(q[:, 2]) / np.sqrt(np.sum(q * q, axis=1))
    return (r * r * cos_a ** 2 + (1.0 - cos_a ** 2) / r) ** -1.5


def axial_kernel(two_theta, h_l, s_l, nodes=NODES):
    """Offsets (deg) and weights of the axial-divergence aberration of a
    peak at two_theta: Finger, Cox and Jephcoat's weight W(2phi) / (h cos 2phi)
    from 2phi_min to 2theta, W = 2 min(H, S) within 2phi_infl and H + S - h
    beyond, h = L sqrt(cos^2 2phi / cos^2 2theta - 1); Gauss-Legendre in
    t = sqrt(2theta - 2phi) on each side of the inflexion (the weight times
    dt finite as 2phi reaches 2theta). Above 90 degrees the mirror image."""
    back = two_theta > 90.0
    t2 = math.radians(180.0 - two_theta if back else two_theta)
    c = math.cos(t2)
    phi_min = math.acos(min(1.0, c * math.sqrt((h_l + s_l) ** 2 + 1.0)))
    phi_infl = math.acos(min(1.0, c * math.sqrt((h_l - s_l) ** 2 + 1.0)))
    if t2 - phi_min < 1e-9:
        return np.zeros(1), np.ones(1)
    x, w = roots_legendre(nodes // 2)
    offsets, weights = [], []
    t_infl, t_min = math.sqrt(max(t2 - phi_infl, 0.0)), math.sqrt(t2 - phi_min)
    for a, b in ((0.0, t_infl), (t_infl, t_min)):
        if b - a < 1e-12:
            continue
        t = 0.5 * (b - a) * x + 0.5 * (b + a)
        phi = t2 - t * t
        h = np.sqrt(np.maximum(np.cos(phi) ** 2 / c ** 2 - 1.0, 1e-30))
        big = np.where(h <= abs(h_l - s_l), 2.0 * min(h_l, s_l), h_l + s_l - h)
        weights.append(0.5 * (b - a) * w * np.maximum(big, 0.0) * 2.0 * t / (h * np.cos(phi)))
        offsets.append(-np.degrees(t * t))
    offsets, weights = np.concatenate(offsets), np.concatenate(weights)
    return (-offsets if back else offsets), weights / weights.sum()


def peak_list(hkl, d, mult, f2, cell, o=OPTICS):
    """Centre, Gaussian and Lorentzian FWHM, axial offsets and weights, and
    area (scale 1) of every peak of every line."""
    out = []
    po = march_dollase(hkl, cell, o["march"])
    for lam, ratio, natural in LINES:
        s = lam / (2 * d)
        for k in np.nonzero(s < 1.0)[0]:
            th = math.asin(s[k])
            tn, cs = math.tan(th), math.cos(th)
            t2 = math.degrees(2 * th)
            lp = (1 + CTHM * math.cos(2 * th) ** 2) / (2 * math.sin(th) ** 2 * cs)
            hg = math.sqrt(max(o["U"] * tn * tn + o["V"] * tn + o["W"] + o["IG"] / (cs * cs), 1e-8))
            hl = o["X"] * tn + o["Y"] / cs + math.degrees(2 * tn * natural / lam)
            centre = t2 + o["zero"] + o["displacement"] * cs + o["transparency"] * math.sin(2 * th)
            off, wt = axial_kernel(t2, o["H_L"], o["S_L"])
            out.append((centre, hg, hl, off, wt, ratio * mult[k] * lp * f2[k] * po[k]))
    return out


def bragg(x, peaks):
    """The Bragg intensity at the points x of the peaks (scale 1)."""
    y = np.zeros_like(x)
    for centre, hg, hl, off, wt, area in peaks:
        half = max(WINDOW * max(hg, hl), LEAST_WINDOW) + float(np.max(np.abs(off)))
        lo, hi = np.searchsorted(x, [centre - half, centre + half])
        if hi <= lo:
            continue
        dx = x[lo:hi, None] - (centre + off[None, :])
        sigma = hg / (2 * math.sqrt(2 * math.log(2)))
        y[lo:hi] += area * (voigt_profile(dx, sigma, 0.5 * hl) @ wt)
    return y


def background(x):
    """A falling background with the amorphous hump of the sample holder."""
    return 260.0 + 900.0 * np.exp(-(x - 10.0) / 18.0) + 160.0 * np.exp(-0.5 * ((x - 24.0) / 4.5) ** 2) + 0.35 * x


def simulate(seed=SEED):
    """The points, the counts and the scale of the pattern."""
    first, step, last = RANGE
    x = first + step * np.arange(int(round((last - first) / step)) + 1)
    xs = structure(SAMPLE_CELL, SAMPLE)
    d_min = max(lam for lam, _, _ in LINES) / (2 * math.sin(math.radians(min(last + 4.0, 179.0) / 2)))
    hkl, d, mult, f2 = reflections(xs, d_min)
    unit = bragg(x, peak_list(hkl, d, mult, f2, SAMPLE_CELL))
    scale = float("%.5g" % (PEAK_COUNTS / unit.max()))
    y = np.random.default_rng(seed).poisson(scale * unit + background(x)).astype(float)
    return x, y, scale


def data_text(x, y, seed=SEED):
    lines = ["XYDATA",
             "Sample: anglesite PbSO4, simulated (%s, seed %d)" % (MADE_BY, seed),
             "Radiation: Cu Kalpha1+2 X-rays, tube satellite, graphite monochromator",
             "Columns: 2theta (degrees), counts, sigma",
             "! cctbx structure factors, Voigt lines with axial divergence, displacement and transparency",
             "!"]
    lines += ["%10.3f %12.1f %10.3f" % (a, b, math.sqrt(max(b, 1.0))) for a, b in zip(x, y)]
    return "\n".join(lines) + "\n"


def main(folder):
    os.makedirs(folder, exist_ok=True)
    x, y, scale = simulate()
    with open(os.path.join(folder, "anglesite.cif"), "w") as f:
        f.write(cif_text())
    with open(os.path.join(folder, "anglesite.dat"), "w") as f:
        f.write(data_text(x, y))
    print("scale %.5g, counts %.0f to %.0f" % (scale, y.min(), y.max()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
