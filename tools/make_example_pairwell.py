#!/usr/bin/env python3
"""The worked example of pairwell: the X-ray pair distribution function G(r)
of rutile TiO2 (P 42/m n m, a = 4.5937 A, c = 2.9587 A, O at x = 0.30478;
Ti Biso 0.40, O Biso 0.60), computed in numpy from the textbook formula

    G(r) = 1/N sum_i sum_j (Z_i Z_j / <Z>^2) g_ij(r - r_ij) / r - 4 pi rho0 r

(all pairs of the N atoms of the cell with every atom of the crystal, g_ij
a unit Gaussian of variance (B_i + B_j) / (8 pi^2), rho0 = N / V) on r = 1
to 12 A in steps of 0.01 A, with Gaussian noise of 0.01 from a fixed seed.
The job file starts from a cell 0.4 % too large and a scale 0.9.

Writes examples/pairwell/rutile_gr.dat (r, G, sigma) and rutile.lcf.
--check rebuilds both and compares; --run WORK PAIRWELL refines a copy in
WORK and checks the refined cell and scale against the true values and the
refined file rutile_new.lcf against them as well.
"""
import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import example_support as ex  # noqa: E402

CELL = (4.5937, 4.5937, 2.9587)
X_O = 0.30478
ATOMS = [("Ti", 22, 0.40), ("O", 8, 0.60)]
R_MIN, R_STEP, R_MAX = 1.0, 0.01, 12.0
NOISE = 0.01
SEED = 20261229
START_CELL = (4.6120, 4.6120, 2.9700)
START_SCALE = 0.9


def cell_atoms():
    """The six atoms of rutile's cell: (fractional position, Z, Biso)."""
    x = X_O
    ti = [(0.0, 0.0, 0.0), (0.5, 0.5, 0.5)]
    o = [(x, x, 0.0), (-x, -x, 0.0), (0.5 + x, 0.5 - x, 0.5), (0.5 - x, 0.5 + x, 0.5)]
    return [(p, 22, ATOMS[0][2]) for p in ti] + [(p, 8, ATOMS[1][2]) for p in o]


def reference_gr(np):
    atoms = cell_atoms()
    a, b, c = CELL
    r = R_MIN + R_STEP * np.arange(int(round((R_MAX - R_MIN) / R_STEP)) + 1)
    n = len(atoms)
    mean_z = sum(z for _, z, _ in atoms) / n
    acc = np.zeros_like(r)
    span = [range(-4, 5), range(-4, 5), range(-6, 7)]
    shifts = np.array([(i, j, k) for i in span[0] for j in span[1] for k in span[2]], dtype=float)
    for pi, zi, bi in atoms:
        for pj, zj, bj in atoms:
            d = (np.array(pj) - np.array(pi) + shifts) * np.array(CELL)
            dist = np.sqrt((d ** 2).sum(axis=1))
            sigma = math.sqrt((bi + bj) / (8 * math.pi ** 2))
            for rij in dist[(dist > 0.1) & (dist < R_MAX + 1.0)]:
                acc += zi * zj / mean_z ** 2 * np.exp(-0.5 * ((r - rij) / sigma) ** 2) / (sigma * math.sqrt(2 * math.pi))
    rho0 = n / (a * b * c)
    return r, acc / n / r - 4 * math.pi * rho0 * r


def files():
    import numpy as np
    r, g = reference_gr(np)
    rng = np.random.default_rng(SEED)
    g = g + rng.normal(0.0, NOISE, g.shape)
    data = ["! rutile TiO2, X-ray G(r) from the pair formula (numpy), noise %.2f" % NOISE,
            "!      r          G(r)      sigma"]
    data += ["%10.4f %12.6f %10.5f" % (x, y, NOISE) for x, y in zip(r, g)]
    lcf = f"""! Pairwell job: refine rutile's cell and the scale against an observed G(r)
PATTERN_1
TITLE rutile TiO2, X-ray G(r)
RADIATION X
PDFGETFILE rutile_gr.dat
PDFFORMAT XYSIGMA
PDF_RANGE {R_MIN:.2f} {R_STEP:.2f} {R_MAX:.2f}
SCALE_FACTOR {START_SCALE:.2f}
PHASE_1 1.0
TITLE rutile TiO2
Cell {START_CELL[0]:.4f} {START_CELL[1]:.4f} {START_CELL[2]:.4f} 90 90 90
Spgr P 42/m n m
! occupancies relative to the first atom, in proportion to the site multiplicity: O (4f) 2 x Ti (2a)
Atom Ti Ti 0.0 0.0 0.0 {ATOMS[0][2]:.2f} 1.0
Atom O  O  {X_O:.5f} {X_O:.5f} 0.0 {ATOMS[1][2]:.2f} 2.0
LSQ_CONDITIONS
MAXCYC 30
TOL 1.0E-6
END
GVARY Scalef Cell-a_01 Cell-c_01
! the last line of the file belongs to no block
"""
    return {"rutile_gr.dat": "\n".join(data) + "\n", "rutile.lcf": lcf}


def refined(listing_or_lcf, checks, where):
    """The cell and scale of a refined LCF file."""
    cell = re.search(r"^\s*Cell\s+([0-9.]+)\S*\s+([0-9.]+)\S*\s+([0-9.]+)", listing_or_lcf, re.M | re.I)
    scale = re.search(r"^\s*SCALE_FACTOR\s+([0-9.]+)", listing_or_lcf, re.M | re.I)
    if not checks.check(cell is not None and scale is not None, "no Cell or SCALE_FACTOR line in " + where):
        return None
    return tuple(float(cell.group(k)) for k in (1, 2, 3)), float(scale.group(1))


def run(work, programs):
    (pairwell,) = programs
    checks, screen = ex.start_run(work, [pairwell, "rutile"])
    if screen is None:
        return checks.failures
    ex.expect_files(work, ("rutile_pdf.out", "rutile.prf", "rutile.cif", "rutile.vesta"), checks)
    lcf = ex.read_text(os.path.join(work, "rutile_new.lcf"), checks)
    values = refined(lcf or "", checks, "rutile_new.lcf")
    if values:
        (a, b, c), scale = values
        checks.near(a, CELL[0], 0.001, "refined a")
        checks.near(b, CELL[1], 0.001, "refined b")
        checks.near(c, CELL[2], 0.001, "refined c")
        checks.near(scale, 1.0, 0.01, "refined scale")
    # The profile file: observed and calculated G(r) agree within the noise.
    prf = ex.read_text(os.path.join(work, "rutile.prf"), checks) or ""
    pts = []  # r, Gobs, sigma, Gcalc
    for line in prf.splitlines():
        try:
            r, obs, _, calc = (float(v) for v in line.split())
            pts.append((r, obs, calc))
        except ValueError:
            continue
    if checks.check(len(pts) > 1000, "rutile.prf holds %d points" % len(pts)):
        rms = math.sqrt(sum((o - c) ** 2 for _, o, c in pts) / len(pts))
        checks.check(rms < 1.5 * NOISE, "observed minus calculated G(r): rms %.4f, noise %.4f" % (rms, NOISE))
    return checks.failures


def main():
    return ex.main("pairwell", files, run, ("numpy",), ("numpy",))


if __name__ == "__main__":
    sys.exit(main())
