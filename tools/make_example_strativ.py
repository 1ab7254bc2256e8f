#!/usr/bin/env python3
"""The worked example of strativ: graphite 2H (Bernal graphite, AB stacking of
graphene layers, P 63/m m c, a = 2.464 A, interlayer spacing 3.3555 A) built
as a stack of two layer types with stacking probability 1, so without any
fault: its simulated X-ray powder pattern (Cu Kalpha1) must be the Bragg
pattern of the crystal.

Writes examples/strativ/graphite.stvx. --check rebuilds it and compares;
--run WORK STRATIV runs strativ on a copy in WORK (with KORVEL naming the
suite's data folder, where data.sfc is) and checks graphite.dat: every peak
stronger than 2 % of (002) lies at the 2theta that cctbx gives for graphite
2H (C on 2b and 2c), and its integrated intensity relative to (002) is that
of cctbx's m |F|^2 (1 + cos^2 2theta) / (sin^2 theta cos theta), within the
counting noise the simulation adds; the Bragg peaks hold all the intensity.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import example_support as ex  # noqa: E402

A = 2.464
SPACING = 3.3555  # one layer; the 2H cell holds two
BISO = 0.40
LAMBDA = 1.5406
RANGE = (10.0, 100.0, 0.02)
SCALE = 200.0
BACKGROUND = 10.0


def stvx():
    text = f"""TITLE
! Strativ's worked example: a stack without faults is a crystal
Graphite 2H (Bernal, AB stacking), no stacking faults
INSTRUMENTAL
RADIATION X-RAY
WAVELENGTH {LAMBDA:.4f}
! u v w x Dg Dl: narrow Gaussian peaks, no size broadening
PSEUDO-VOIGT 0.01 -0.005 0.004 0.0 100000.0 100000.0
   0.00 0.00 0.00 0.00 0.00 0.00
STRUCTURAL
! a b c(one layer) gamma, then the refinement codes of the four
CELL {A:.3f} {A:.3f} {SPACING:.4f} 120.0
   0.00 0.00 0.00 0.00
SYMM 6/MMM 1.0
NLAYERS 2
LWIDTH INFINITE
! a crystal of six layers, 1 2 1 2 1 2, for the 3D viewer
KVW_CMD SEQ 6 1 2 1 2 1 2
LAYER 1
! the inversion image of C (1/3 2/3 0) is the second atom, (2/3 1/3 0)
LSYM CENTROSYMMETRIC
ATOM C 1 1/3 2/3 0.0 {BISO:.2f} 1.0
   0.00 0.00 0.00 0.00 0.00
LAYER 2 = 1
STACKING
RECURSIVE
INFINITE
TRANSITIONS
! from layer 1: to 1 (never), to 2 (always, shifted by 1/3 2/3)
LT 0.0 0 0 1
   0.00 0.00 0.00 0.00
LT 1.0 1/3 2/3 1
   0.00 0.00 0.00 0.00
! from layer 2: to 1 (always, shifted back by 2/3 1/3), to 2 (never)
LT 1.0 2/3 1/3 1
   0.00 0.00 0.00 0.00
LT 0.0 0 0 1
   0.00 0.00 0.00 0.00
CALCULATION
SIMULATION
REPLACE_FILES
POWDER {RANGE[0]:.1f} {RANGE[1]:.1f} {RANGE[2]:.2f} SCALEF {SCALE:.1f} BCKG_LEVEL {BACKGROUND:.1f}
"""
    return {"graphite.stvx": text}


def bragg():
    """(2theta, m |F|^2 LP) of graphite 2H's unique reflections in range."""
    from cctbx import crystal, xray
    from cctbx.array_family import flex
    cs = crystal.symmetry(unit_cell=(A, A, 2 * SPACING, 90, 90, 120), space_group_symbol="P 63/m m c")
    sc = flex.xray_scatterer([xray.scatterer("C1", site=(0, 0, 0.25), b=BISO, scattering_type="C"),
                              xray.scatterer("C2", site=(1 / 3, 2 / 3, 0.25), b=BISO, scattering_type="C")])
    xs = xray.structure(crystal_symmetry=cs, scatterers=sc)
    xs.scattering_type_registry(table="it1992")
    d_min = LAMBDA / (2 * math.sin(math.radians(RANGE[1] / 2)))
    f = xs.structure_factors(d_min=d_min, algorithm="direct").f_calc()
    out = []
    for h, v, m in zip(f.indices(), f.data(), f.multiplicities().data()):
        theta = math.asin(LAMBDA / (2 * xs.unit_cell().d(h)))
        lp = (1 + math.cos(2 * theta) ** 2) / (math.sin(theta) ** 2 * math.cos(theta))
        out.append((2 * math.degrees(theta), m * abs(v) ** 2 * lp, tuple(h)))
    return sorted(out)


def run(work, programs):
    (strativ,) = programs
    checks, screen = ex.start_run(work, [strativ, "--no-wait", "graphite.stvx"],
                                  env={"KORVEL": os.path.join(ex.ROOT, "data")})
    if screen is None:
        return checks.failures
    checks.check("STRATIV ended normally" in screen, "no normal end on the screen")
    ex.expect_files(work, ("graphite.out", "graphite.kvw", "graphite_stvx.cif"), checks)
    text = ex.read_text(os.path.join(work, "graphite.dat"), checks)
    if text is None:
        return checks.failures
    lines = text.splitlines()
    start, step, end = (float(v) for v in lines[1].split())
    y = [float(v) - BACKGROUND for line in lines[2:] for v in line.split()]
    x = [start + k * step for k in range(len(y))]
    checks.check(abs(x[-1] - end) < 1e-6 and abs(start - RANGE[0]) < 1e-6, "the 2theta grid of graphite.dat")
    peaks = bragg()
    ref = next(p for p in peaks if p[2] == (0, 0, 2))
    halfwidth = 0.3  # degrees: the peaks are under 0.15 wide, the nearest two 2.2 apart
    areas = []
    for tth, intensity, hkl in peaks:
        window = [(a, b) for a, b in zip(x, y) if abs(a - tth) <= halfwidth]
        area = sum(b for _, b in window)
        noise = math.sqrt(sum(abs(b) + BACKGROUND for _, b in window))
        areas.append((tth, intensity, hkl, area, noise, window))
    ref_area = next(a for a in areas if a[2] == (0, 0, 2))[3]
    inside = 0.0
    for tth, intensity, hkl, area, noise, window in areas:
        inside += area
        ratio = intensity / ref[1]
        if ratio < 0.02:
            continue
        centre = sum(a * b for a, b in window) / area
        # within one step: the l integration of an hkl off the 00l row puts
        # its centre up to a step low (it scales with the step)
        checks.near(centre, tth, step, "centre of %s" % (hkl,))
        checks.near(area / ref_area, ratio, 0.02 * ratio + 4 * noise / ref_area, "intensity of %s over (002)" % (hkl,))
    total = sum(y)
    checks.check(inside > 0.98 * total, "%.1f %% of the intensity lies outside the Bragg peaks" %
                 (100 * (1 - inside / total)))
    return checks.failures


def main():
    return ex.main("strativ", stvx, run, ("cctbx",))


if __name__ == "__main__":
    sys.exit(main())
