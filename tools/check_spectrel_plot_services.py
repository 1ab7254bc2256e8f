#!/usr/bin/env python3
"""Checks the plotter's change of X space and its spline against numpy and
scipy.

X space: for data measured in 2theta, time of flight and energy, every pair
(a, b) of the five spaces (measured, Q, d, sin(theta)/lambda, 1/d): the
points and the plot limits in a and in b against the textbook relations
evaluated in double precision by numpy, and the way back from b to a, all
to a relative 1e-5.

Spline: the spline whose end slopes are those of the end chords, through
y = x^2 on 0..3 and through an uneven table, against
scipy.interpolate.CubicSpline with those end slopes (values inside and
beyond the knots, second derivatives at the knots).

Usage: check_spectrel_plot_services.py <plot_services_dump program>
Exit 0 when all agree, 1 when one does not, 77 when numpy or scipy is
missing."""
import sys

import unattended

try:
    import numpy as np
    from scipy.interpolate import CubicSpline
except ImportError:
    print("numpy or scipy is not installed (Debian packages python3-numpy, python3-scipy)")
    sys.exit(77)

WAVELENGTH = 1.5406
P1 = {"tof": 5000.0, "energy": 60.0}


def q_of_measured(kind, x):
    if kind == "2theta":
        return 4 * np.pi * np.sin(np.radians(x / 2)) / WAVELENGTH
    if kind == "tof":
        return 2 * np.pi / (x / P1["tof"])
    return 2 * np.pi * x / P1["energy"]


def in_space(kind, space, x):
    """The measured values x (float64) expressed in `space`."""
    if space == kind:
        return x
    q = q_of_measured(kind, x)
    return {"q": q, "d": 2 * np.pi / q, "stl": q / (4 * np.pi), "1sd": q / (2 * np.pi)}[space]


def close(got, want, tol=1e-5):
    return np.allclose(got, want, rtol=tol, atol=tol * np.max(np.abs(want)) * 1e-3)


def check_x_space(dump):
    bad = 0
    for kind in ("2theta", "tof", "energy"):
        out = unattended.run([dump, "xspace", kind], capture_output=True, text=True, check=True).stdout.split("\n")
        pairs = 0
        i = 0
        while i < len(out):
            if not out[i].startswith("pair "):
                i += 1
                continue
            _, a, b = out[i].split()
            rows = {}
            for line in out[i + 1:i + 4]:
                tag, *values = line.split()
                v = np.array([float(t) for t in values])
                rows[tag] = (np.sort(v[:2]), v[2:])
            i += 4
            pairs += 1
            a_pts = rows["A"][1]
            # The dump's input grid in the measured space.
            if kind == "2theta":
                measured = np.arange(10, 150.0001, 7.0)
            elif kind == "tof":
                measured = np.arange(3000, 30000.001, 1500.0)
            else:
                measured = np.arange(10, 100.0001, 5.0)
            lim = np.array([measured[0], measured[-1]])
            ok = True
            for tag, space in (("A", a), ("B", b), ("C", a)):
                got_lim, got_pts = rows[tag]
                want_pts = in_space(kind, space, measured)
                want_lim = np.sort(in_space(kind, space, lim))
                if not (close(got_pts, want_pts) and close(got_lim, want_lim)):
                    ok = False
                    print(f"{kind} {a}->{b} {tag} in {space}: got {got_pts[:4]}... limits {got_lim}, "
                          f"reference {want_pts[:4]}... limits {want_lim}")
            if not close(rows["C"][1], a_pts):
                ok = False
                print(f"{kind} {a}->{b}->{a}: the way back differs")
            bad += not ok
        if pairs != 25:
            print(f"{kind}: {pairs} pairs written, 25 expected")
            bad += 1
        print(f"{kind}: {pairs} pairs checked")
    return bad


def check_spline(dump):
    out = unattended.run([dump, "spline"], capture_output=True, text=True, check=True).stdout.split("\n")
    tables = []
    for line in out:
        if line.startswith("table "):
            tables.append((line.split()[1], [], []))
        elif line.startswith("knot "):
            tables[-1][1].append([float(t) for t in line.split()[1:]])
        elif line.startswith("value "):
            tables[-1][2].append([float(t) for t in line.split()[1:]])
    bad = 0
    for name, knots, values in tables:
        k = np.array(knots)
        x, y, y2 = k[:, 0], k[:, 1], k[:, 2]
        slope1 = (y[1] - y[0]) / (x[1] - x[0])
        slopen = (y[-1] - y[-2]) / (x[-1] - x[-2])
        cs = CubicSpline(x, y, bc_type=((1, slope1), (1, slopen)))
        v = np.array(values)
        scale = max(1.0, np.max(np.abs(y)))
        ok_values = np.allclose(v[:, 1], cs(v[:, 0]), rtol=0, atol=1e-5 * scale * 10)
        ok_second = np.allclose(y2, cs(x, 2), rtol=0, atol=1e-4 * scale)
        ok = ok_values and ok_second
        if name == "square":
            ok = ok and abs(slope1 - 1.0) < 1e-12 and abs(slopen - 5.0) < 1e-12
        bad += not ok
        worst = np.max(np.abs(v[:, 1] - cs(v[:, 0])))
        print(f"spline {name}: largest difference {worst:.3g} {'ok' if ok else 'DIFFERS'}")
    if len(tables) != 2:
        print("spline: tables missing")
        bad += 1
    return bad


def main():
    dump = sys.argv[1]
    bad = check_x_space(dump) + check_spline(dump)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
