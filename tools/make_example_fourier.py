#!/usr/bin/env python3
"""The worked example of fourier: an Fobs synthesis of rutile TiO2
(P 42/m n m, a = 4.5937 A, c = 2.9587 A, O at x = 0.30478: Abrahams and
Bernstein's room-temperature structure) from X-ray structure factors
computed by cctbx to d = 0.6 A (Fobs = Fcalc = |F|, phases 0 or 180).

Writes examples/fourier/rutile.fou (reflections) and rutile.inp
(directives). --check rebuilds both and compares; --run WORK FOURIER runs
fourier on a copy in WORK and checks that the two highest peaks of the map lie
on the Ti and O sites (within 0.05 A, with the site occupancies 2/16 and
4/16 that cctbx's site symmetry gives) and that their densities are those of
cctbx's own fft_map of the same coefficients on the same 32 x 32 x 16 grid.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import example_support as ex  # noqa: E402

CELL = (4.5937, 4.5937, 2.9587, 90.0, 90.0, 90.0)
GROUP = "P 42/m n m"
ATOMS = [("Ti1", "Ti", (0.0, 0.0, 0.0), 0.40), ("O1", "O", (0.30478, 0.30478, 0.0), 0.60)]
D_MIN = 0.6
GRID = (32, 32, 16)  # a/0.25 and c/0.25 raised to powers of two


def structure():
    from cctbx import crystal, xray
    from cctbx.array_family import flex
    cs = crystal.symmetry(unit_cell=CELL, space_group_symbol=GROUP)
    sc = flex.xray_scatterer([xray.scatterer(label, site=x, b=b, scattering_type=el) for label, el, x, b in ATOMS])
    xs = xray.structure(crystal_symmetry=cs, scatterers=sc)
    xs.scattering_type_registry(table="it1992")
    return xs


def reflections(xs):
    """The unique reflections with their phases, rounded as written."""
    fc = xs.structure_factors(d_min=D_MIN, algorithm="direct").f_calc()
    rows = []
    for h, c in zip(fc.indices(), fc.data()):
        rows.append((h, round(abs(c), 4), round(math.degrees(math.atan2(c.imag, c.real)), 2)))
    return rows


def files(xs):
    fou = ["! Rutile TiO2, X-ray structure factors from cctbx (it1992 form factors)",
           "!   h   k   l      Fobs     Fcalc    phase"]
    for h, f, ph in reflections(xs):
        fou.append("%4d%4d%4d %10.4f %10.4f %8.2f" % (h[0], h[1], h[2], f, f, ph))
    inp = ["! Fourier map of rutile TiO2 from its structure factors (rutile.fou)",
           "TITLE Rutile TiO2, Fobs synthesis",
           "CELL %.4f %.4f %.4f %.1f %.1f %.1f" % CELL,
           "SPGR " + GROUP]
    inp += ["ATOM %s %.5f %.5f %.5f" % (label, *x) for label, _, x, _ in ATOMS]
    inp += ["FOUR FOBS", "FILE FOU rutile.fou", "FILE BIN", "SCAN 4", "LIST DIST", "END"]
    return {"rutile.fou": "\n".join(fou) + "\n", "rutile.inp": "\n".join(inp) + "\n"}


def read_peaks(text):
    peaks = []
    for line in text.splitlines():
        w = line.split()
        if w and w[0].startswith("Pk_"):
            peaks.append(tuple(float(v) for v in w[1:6]))
    return peaks


def distance_to_orbit(xs, site, point):
    uc = xs.unit_cell()
    best = 1e9
    for op in xs.space_group().all_ops():
        img = op * site
        d = [(p - q) - round(p - q) for p, q in zip(point, img)]
        best = min(best, uc.length(d))
    return best


def run(work, programs):
    (fourier,) = programs
    checks, screen = ex.start_run(work, [fourier, "rutile"])
    if screen is None:
        return checks.failures
    return check_results(work, checks)


def check_results(work, checks):
    """What a run of fourier left in work, against cctbx; the faults."""
    from cctbx import maptbx
    listing = ex.read_text(os.path.join(work, "rutile.fout"), checks) or ""
    checks.check("Fourier Program finished OK" in listing, "the listing does not end with 'finished OK'")
    ex.expect_files(work, ("rutile.bin", "rutile.vts", "rutile.pdb", "rutile.pgrid"), checks)
    peaks = read_peaks(ex.read_text(os.path.join(work, "rutile.pks"), checks) or "")
    if not checks.check(len(peaks) == 4, "rutile.pks holds %d peaks, not 4" % len(peaks)):
        return checks.failures
    xs = structure()
    fc = xs.structure_factors(d_min=D_MIN, algorithm="direct").f_calc()
    gridding = maptbx.crystal_gridding(unit_cell=xs.unit_cell(), space_group_info=xs.space_group_info(),
                                       pre_determined_n_real=GRID)
    rho = fc.fft_map(crystal_gridding=gridding).apply_volume_scaling().real_map_unpadded()
    general = xs.space_group().order_z()
    site_symmetry = xs.site_symmetry_table()
    for k, ((label, _, x, _), peak, tol) in enumerate(zip(ATOMS, peaks, (0.005, 0.03))):
        d = distance_to_orbit(xs, x, peak[:3])
        checks.check(d < 0.05, "peak %d lies %.3f A from %s" % (k + 1, d, label))
        occ = site_symmetry.get(k).multiplicity() / general
        checks.near(peak[3], occ, 1e-4, "occupancy of the peak at " + label)
        want = rho.tricubic_interpolation(peak[:3])
        checks.near(peak[4], want, tol * want, "density of the peak at " + label)
    checks.check(all(p[4] < 0.25 * peaks[1][4] for p in peaks[2:]), "a ripple peak higher than a quarter of O")
    return checks.failures


def main():
    return ex.main("fourier", lambda: files(structure()), run, ("cctbx",), ("cctbx",))


if __name__ == "__main__":
    sys.exit(main())
