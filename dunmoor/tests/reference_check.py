#!/usr/bin/env python3
"""SrTiO3 patterns of the calculation against independent values: structure
factors (modulus and phase) from cctbx with the suite's scattering data,
the whole profile as a numpy sum of the pseudo-Voigt peaks over the dumped
reflections, and the group spglib finds in the expanded supercell atoms.
Argument: the dump program."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    import spglib
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import xray_scattering
except ImportError:
    print("python3-cctbx, numpy and spglib are needed", file=sys.stderr)
    sys.exit(77)

from make_example_pattern import suite_scattering, tch  # noqa: E402

A = 3.905
ATOMS = [("Sr", 0.0, 0.0, 0.0, 0.5), ("Ti", 0.5, 0.5, 0.5, 0.3), ("O", 0.5, 0.5, 0.0, 0.6)]
FAILURES = []


def check(ok, text):
    if not ok:
        FAILURES.append(text)


def dump(*args):
    out = unattended.run([sys.argv[1], *args], check=True, capture_output=True, text=True).stdout
    d = {"R": [], "P": [], "A": []}
    for line in out.splitlines():
        f = line.split()
        if f[0] in d:
            d[f[0]].append(f[1:])
        else:
            d[f[0]] = float(f[1])
    return d


def cctbx_f(radiation, indices):
    scat = suite_scattering(("Sr", "Ti", "O"))
    cs = crystal.symmetry(unit_cell=(A, A, A, 90, 90, 90), space_group_symbol="P m -3 m")
    sps = cs.special_position_settings(min_distance_sym_equiv=0.5)
    scatterers = flex.xray_scatterer()
    registry = {}
    for el, x, y, z, b in ATOMS:
        s = scat[el]
        registry[el] = (xray_scattering.gaussian(s["fermi"]) if radiation == "neutron"
                        else xray_scattering.gaussian(s["a"], s["b"], s["c"]))
        sc = xray.scatterer(label=el, site=(x, y, z), u=b / (8 * math.pi ** 2), occupancy=1.0, scattering_type=el)
        if radiation == "xray":
            sc.fp, sc.fdp = s["fp"], s["fdp"]
        scatterers.append(sc)
    xs = xray.structure(special_position_settings=sps, scatterers=scatterers)
    xs.scattering_type_registry(custom_dict=registry)
    ms = miller.set(cs, flex.miller_index(indices), anomalous_flag=True)
    return list(ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data())


def profile(d, cond):
    lam, U, V, W, X, Ls, Gs = cond
    x = np.array([float(p[0]) for p in d["P"]])
    y = np.zeros_like(x)
    K = lam * 57.29577951308232
    for r in d["R"]:
        mult, s, fc = int(r[3]), float(r[4]), float(r[5])
        st = s * lam
        ct = math.sqrt(abs(1 - st * st))
        tt = st / ct
        centre = 2 * math.degrees(math.asin(st))
        hg = math.sqrt(U * tt * tt + V * tt + W + (K / Gs) ** 2 / ct ** 2)
        hl = X * tt + K / Ls / ct
        h, eta = tch(hg, hl)
        eta = max(eta, 1e-6)
        n = math.floor(10 * eta + 0.5)
        rng = 25 if n <= 2 else 45 if n <= 5 else 60 if n <= 7 else 90
        lo, hi = centre - rng * h, centre + rng * h
        if hi < x[0] or lo > x[-1]:
            continue
        # The grid point at or below each end (bisection of the grid).
        p1 = max(int(np.searchsorted(x, lo, side="left")) - 1, 0)
        p2 = min(max(int(np.searchsorted(x, hi, side="left")) - 1, 0), len(x) - 1)
        dx = x[p1:p2 + 1] - centre
        g = 2 * math.sqrt(math.log(2) / math.pi) / h * np.exp(-4 * math.log(2) * dx * dx / (h * h))
        lz = 2 / (math.pi * h) / (1 + 4 * dx * dx / (h * h))
        y[p1:p2 + 1] += mult * d["SCALE"] * fc * fc * 0.5 / (ct * st * st) * ((1 - eta) * g + eta * lz)
    return y


def spglib_number(d, n):
    names = {"Sr": 38, "Ti": 22, "O": 8}
    pos = [[float(v) for v in a[1:4]] for a in d["A"]]
    num = [names[a[0]] for a in d["A"]]
    lattice = np.eye(3) * A * n
    return spglib.get_symmetry_dataset((lattice, pos, num), symprec=1e-3)["number"]


for radiation in ("neutron", "xray"):
    d = dump(radiation)
    idx = [tuple(int(v) for v in r[:3]) for r in d["R"]]
    ref = cctbx_f(radiation, idx)
    for r, f in zip(d["R"], ref):
        fc, a_, b_ = float(r[5]), float(r[6]), float(r[7])
        check(abs(fc - abs(f)) <= 2e-4 * max(abs(f), 1.0), f"{radiation} |F| {r[:3]} {fc} {abs(f)}")
        check(abs(complex(a_, b_) - f) <= 2e-4 * max(abs(f), 1.0), f"{radiation} F {r[:3]} {a_},{b_} {f}")
    lam = d["LAMBDA"]
    y = profile(d, (lam, 0.02, -0.02, 0.12, 0.0015, 4900.0, 4900.0))
    got = np.array([float(p[1]) for p in d["P"]])
    ymax = y.max()
    # Relative 1e-4 on the flanks and peaks: the shared profile function
    # runs in single precision.
    bad = np.abs(got - y) > 1e-4 * np.maximum(y, 1e-3 * ymax)
    check(not bad.any(), f"{radiation} profile differs at {np.nonzero(bad)[0][:5]}")
    check(len(got) == 2781, f"{radiation} points {len(got)}")

plain = dump("neutron")
for n in (1, 2):
    d = dump("super", str(n), "0")
    check(spglib_number(d, n) == 221, f"supercell {n}: group {spglib_number(d, n)}")
    check(len(d["A"]) == 5 * n ** 3, f"supercell {n}: {len(d['A'])} atoms")
    if n == 1:
        y0 = np.array([float(p[1]) for p in plain["P"]])
        y1 = np.array([float(p[1]) for p in d["P"]])
        check(np.abs(y1 - y0).max() <= 2e-4 * y0.max(), "supercell 1 x 1 x 1 differs from the plain pattern")

if FAILURES:
    print("\n".join(FAILURES[:30]))
    sys.exit(1)
print("reference values agree")
