#!/usr/bin/env python3
"""The worked example of dunmoor: the neutron powder pattern of rutile TiO2
(P 42/m n m, a = 4.5937 A, c = 2.9587 A, O at x = 0.3048; Ti on 2a, O on
4f; Ti scatters neutrons with a negative length) at 1.594 A, with a narrow,
nearly Gaussian resolution.

Writes examples/dunmoor/TiO2.lcf. --check rebuilds it and compares;
--run WORK DRIVER opens a copy in WORK with Dunmoor's own window code
(DRIVER: File > Open, Pattern Calculation) and checks the report and the
profile against cctbx: each reflection's |F|^2 (cctbx's neutron lengths,
converted from fm to the 1e-12 cm of the report), and each peak's position
(cctbx's 2theta) and integrated intensity, m |F|^2 / (2 V cos(theta)
sin^2(theta)) above the background.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import example_support as ex  # noqa: E402

CELL = (4.5937, 4.5937, 2.9587, 90.0, 90.0, 90.0)
GROUP = "P 42/m n m"
# label, element, position, Biso, site multiplicity
ATOMS = [("Ti", "Ti", (0.0, 0.0, 0.0), 0.40, 2), ("O", "O", (0.3048, 0.3048, 0.0), 0.60, 4)]
GENERAL = 16
LAMBDA = 1.594
UVWX = (0.02, -0.02, 0.01, 0.0)
RANGE = (10.0, 0.02, 150.0)
BACKGROUND = 0.0  # the peaks are small: |F|^2 in 1e-24 cm^2, scale 1/V
SIZE = 99999.0  # no size broadening


def lcf():
    lines = ["Title  Rutile TiO2, neutrons 1.594 A", "Jobtype   Neutrons", "Lambda  %12.5f" % LAMBDA,
             "UVWX  %15.5f%15.5f%15.5f%15.5f" % UVWX, "Pattern  %12.2f%12.2f%12.2f" % RANGE,
             "Backgd  %12.3f" % BACKGROUND, "Size_LG  %10.2f%10.2f" % (SIZE, SIZE), "Reflist",
             "Cell  %10.4f%10.4f%10.4f%10.2f%10.2f%10.2f" % CELL, "Spgr  " + GROUP]
    for label, el, x, b, m in ATOMS:
        lines.append("Atom  %-4s %-2s %8.4f %8.4f %8.4f %8.4f %8.4f" % (label, el, *x, b, m / GENERAL))
    return {"TiO2.lcf": "\n".join(lines) + "\n"}


def cctbx_reflections():
    """(h, multiplicity, d, |F|^2 in 1e-24 cm^2) of the unique reflections to
    theta = 80 degrees, the limit of the program's list."""
    from cctbx import crystal, xray
    from cctbx.array_family import flex
    cs = crystal.symmetry(unit_cell=CELL, space_group_symbol=GROUP)
    sc = flex.xray_scatterer([xray.scatterer(label, site=x, b=b, scattering_type=el) for label, el, x, b, _ in ATOMS])
    xs = xray.structure(crystal_symmetry=cs, scatterers=sc)
    xs.scattering_type_registry(table="neutron")
    d_min = LAMBDA / (2 * math.sin(math.radians(80.0)))
    f = xs.structure_factors(d_min=d_min, algorithm="direct").f_calc()
    uc = xs.unit_cell()
    # fm to 1e-12 cm: |F|^2 a hundred times smaller
    return [(h, m, uc.d(h), 0.01 * abs(v) ** 2) for h, v, m in zip(f.indices(), f.data(), f.multiplicities().data())], uc


def Family(h):
    """The key of a reflection's family in 4/m m m: |h| and |k| in any order, |l|."""
    h, k, l = (abs(v) for v in h)
    return (min(h, k), max(h, k), l)


def read_profile(path, checks):
    text = ex.read_text(path, checks)
    if text is None:
        return None
    lines = text.splitlines()
    start, step, end = (float(v) for v in lines[1].split())
    y = [float(v) for line in lines[2:] for v in line.split()]
    return [start + k * step for k in range(len(y))], y, step


def run(work, programs):
    (driver,) = programs
    checks, screen = ex.start_run(work, [driver, "TiO2.lcf", "true"])
    if screen is None:
        return checks.failures
    return check_results(work, checks)


def check_results(work, checks):
    """The report and the profile that a calculation wrote in work, against
    cctbx; the faults."""
    refl, uc = cctbx_reflections()
    # The report's list: |Fc|^2 of every reflection.
    report = ex.read_text(os.path.join(work, "TiO2.powder"), checks) or ""
    listed = {}
    for line in report.splitlines():
        w = line.split()
        if len(w) == 12 and all(t.lstrip("-").isdigit() for t in w[:4]):
            listed[Family(int(t) for t in w[:3])] = (int(w[3]), float(w[10]))
    checks.check(len(listed) == len(refl), "the report lists %d reflections, cctbx %d" % (len(listed), len(refl)))
    for h, m, d, f2 in refl:
        key = Family(h)
        if checks.check(key in listed, "%s is not in the report" % (h,)):
            checks.check(listed[key][0] == m, "multiplicity of %s: %d, cctbx %d" % (h, listed[key][0], m))
            checks.near(listed[key][1], f2, 6e-4 + 1e-3 * f2, "|F|^2 of %s" % (h,))
    # The profile: position and area of each peak (reflections of one d together).
    prof = read_profile(os.path.join(work, "TiO2_dunmoor.dat"), checks)
    if prof is None:
        return checks.failures
    x, y, step = prof
    u, v, w, _ = UVWX
    peaks = []  # (2theta, fwhm, m |F|^2, theta)
    for h, m, d, f2 in refl:
        theta = math.asin(LAMBDA / (2 * d))
        fwhm = math.sqrt(u * math.tan(theta) ** 2 + v * math.tan(theta) + w)
        peaks.append((2 * math.degrees(theta), fwhm, m * f2, theta))
    peaks.sort()
    # Reflections closer than three widths are one peak; each peak is summed
    # over four widths on each side, but never past half-way to the next.
    clusters = []
    for p in peaks:
        if clusters and p[0] - clusters[-1][-1][0] < 3 * p[1]:
            clusters[-1].append(p)
        else:
            clusters.append([p])
    strongest = max(p[2] / (2 * uc.volume() * math.cos(p[3]) * math.sin(p[3]) ** 2) for p in peaks)
    checked = 0
    for k, c in enumerate(clusters):
        lo, hi = c[0][0] - 4 * c[0][1], c[-1][0] + 4 * c[-1][1]
        if k > 0:
            lo = max(lo, 0.5 * (clusters[k - 1][-1][0] + c[0][0]))
        if k + 1 < len(clusters):
            hi = min(hi, 0.5 * (c[-1][0] + clusters[k + 1][0][0]))
        want = sum(i / (2 * uc.volume() * math.cos(t) * math.sin(t) ** 2) for _, _, i, t in c)
        # The weakest peaks sit on the Lorentzian tails of their neighbours.
        if hi > 130.0 or lo < RANGE[0] or want < 0.02 * strongest:
            continue
        window = [(a, b - BACKGROUND) for a, b in zip(x, y) if lo <= a <= hi]
        area = sum(b for _, b in window) * step
        checks.near(area, want, 0.006 * want, "integrated intensity of the peak at 2theta = %.3f" % c[0][0])
        if len(c) == 1:
            centre = sum(a * b for a, b in window) / sum(b for _, b in window)
            checks.near(centre, c[0][0], 0.003, "centre of the peak at 2theta = %.3f" % c[0][0])
        checked += 1
    checks.check(checked >= 20, "only %d peaks were compared" % checked)
    return checks.failures


def main():
    return ex.main("dunmoor", lcf, run, ("cctbx",))


if __name__ == "__main__":
    sys.exit(main())
