#!/usr/bin/env python3
"""Fixtures of the data layouts xylib does not read, and what a reader must
make of them, computed with numpy from the values as written.

    multibank.his    ISIS multi-bank file, two banks in RALF binning
    banks.gsa        GSAS file: ALT bank in RALF binning, ESD bank (time of
                     flight), STD bank (hundredths of a degree)
    segmented.dat    segmented scan of AUG86 (two segments, monitor and
                     dead-time correction)

Rows of data_layout_reference.txt: "pattern FILE N npts thmin step thmax
varfac" and "point FILE N i x y var" (patterns numbered in the file).

    gen_data_layout_cases.py OUT           write fixtures and table
    gen_data_layout_cases.py --check OUT   compare the committed ones
"""
import os
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

DEAD_TIME = 2.4621e-6  # seconds per count of the detector


def peaks(x, centres, height, width, base):
    y = np.full_like(x, base, dtype=float)
    for c in centres:
        y += height * np.exp(-(((x - c) / width) ** 2))
    return y


def multibank(rng, rows):
    text = ["Nickel powder at T=10.0K", "Instrument: POLX", "Run number : POLX12345", "fac_y 1000"]
    for bank, (t0, ratio, n) in enumerate([(2000.0, 1.0008, 240), (5000.0, 1.0004, 180)], 1):
        text.append("BANK %d %d %d RALF 2000 32 2000 0.0008 ALT" % (bank, n, n))
        # Quarters of a microsecond: widths exact in single precision.
        tof = np.round(4.0 * t0 * ratio ** np.arange(n)) / 4.0
        y = peaks(tof, tof[[n // 4, n // 2, 3 * n // 4]], 0.05, 6.0, 0.004) * (1 + 0.05 * rng.standard_normal(n))
        s = np.sqrt(np.abs(y)) * 0.01
        lines = ["%12.2f %12.6f %12.6f" % v for v in zip(tof, y, s)]
        text += lines
        # The values as the file holds them, then the RALF conversion.
        v = np.array([[float(w) for w in l.split()] for l in lines])
        x, yy, ss = v[:, 0], 1000.0 * v[:, 1], (1000.0 * v[:, 2]) ** 2
        d = np.diff(x)
        yc, vc = yy[:-1] / d, ss[:-1] / d ** 2
        m = n - 1
        rows.append("pattern multibank.his %d %d %.6f %.6f %.6f %.6f" % (bank, m, x[0], (x[m - 1] - x[0]) / (m - 1),
                                                                            x[m - 1], 1.0))
        for i in range(m):
            rows.append("point multibank.his %d %d %.6f %.8g %.8g" % (bank, i + 1, x[i], yc[i], vc[i]))
    return "\n".join(text) + "\n"


def gsas(rng, rows):
    text = ["GSAS file of three banks", "Instrument parameter file: none"]
    # Bank 1: ALT in RALF binning, times of flight 32 times microseconds.
    n = 120
    tof32 = np.round(32 * 3000.0 * 1.0006 ** np.arange(n)).astype(int)
    y = peaks(tof32 / 32.0, [3100.0, 3150.0], 40.0, 4.0, 5.0) * (1 + 0.03 * rng.standard_normal(n))
    s = 0.05 + 0.01 * np.sqrt(y)
    text.append("BANK 1 %d %d RALF %d %d %d 0.0006 ALT" % (n, (n + 3) // 4, tof32[0], tof32[1] - tof32[0], tof32[0]))
    fields = ["%8d%7.3f%5.3f" % (t, a, b) for t, a, b in zip(tof32, y, s)]
    text += ["".join(fields[i:i + 4]) for i in range(0, n, 4)]
    v = np.array([[float(f[:8]), float(f[8:15]), float(f[15:20])] for f in fields])
    x = v[:, 0] / 32.0
    d = np.diff(x)
    yc = 1000.0 * v[:-1, 1] / d
    vc = (1000.0 * v[:-1, 2] / d) ** 2
    varfac = np.sum(vc / np.maximum(yc, 0.001)) / n
    rows.append("pattern banks.gsa 1 %d %.6f %.6f %.6f %.8g" % (n - 1, tof32[0] / 32.0, (tof32[1] - tof32[0]) / 32.0,
                                                                  x[n - 2], varfac))
    for i in range(n - 1):
        rows.append("point banks.gsa 1 %d %.6f %.8g %.8g" % (i + 1, x[i], yc[i], vc[i]))
    # Bank 2: ESD, time of flight from 4000 by 8 microseconds.
    n = 57
    x = 4000.0 + 8.0 * np.arange(n)
    y = peaks(x, [4200.0], 300.0, 12.0, 20.0) * (1 + 0.02 * rng.standard_normal(n))
    s = np.sqrt(y)
    text.append("BANK 2 %d %d CONST 4000.0 8.0 0 0 ESD" % (n, (n + 4) // 5))
    fields = ["%8.2f%8.2f" % p for p in zip(y, s)]
    text += ["".join(fields[i:i + 5]) for i in range(0, n, 5)]
    v = np.array([[float(f[:8]), float(f[8:])] for f in fields])
    var = v[:, 1] ** 2
    rows.append("pattern banks.gsa 2 %d %.6f %.6f %.6f %.8g" % (n, 4000.0, 8.0, x[-1],
                                                                  np.sum(var / np.maximum(v[:, 0], 0.001)) / n))
    for i in range(n):
        rows.append("point banks.gsa 2 %d %.6f %.8g %.8g" % (i + 1, x[i], v[i, 0], var[i]))
    # Bank 3: STD, constant wavelength from 10 degrees by 0.05; counters 1 to 3.
    n = 43
    x = 10.0 + 0.05 * np.arange(n)
    y = np.round(peaks(x, [11.0], 900.0, 0.1, 60.0) * (1 + 0.02 * rng.standard_normal(n)))
    y[5] = 0
    c = 1 + np.arange(n) % 3
    text.append("BANK 3 %d %d CONST 1000.0 5.0 0 0 STD" % (n, (n + 9) // 10))
    fields = ["%2d%6d" % p for p in zip(c, y.astype(int))]
    text += ["".join(fields[i:i + 10]) for i in range(0, n, 10)]
    # A zero count keeps its value and has the variance of one count.
    var = np.where(y <= 1e-5, 1.0, y) / c
    rows.append("pattern banks.gsa 3 %d %.6f %.6f %.6f %.8g" % (n, 10.0, 0.05, x[-1], 1.0))
    for i in range(n):
        rows.append("point banks.gsa 3 %d %.6f %.8g %.8g" % (i + 1, x[i], y[i], var[i]))
    return "\n".join(text) + "\n"


def segmented(rng, rows):
    m0 = 20000.0
    segs = [(10.0, 0.05, 12.0, 20.0, 150.0, 0.5), (12.0, 0.05, 13.5, 40.0, 250.0, 0.2)]
    text = ["AUG86" + "Silicon, two segments".ljust(56), "%8d%8.0f%10.0f" % (len(segs), m0, 0.0)]
    xs, ys, vs = [], [], []
    for k, (start, step, end, t, mb, cb) in enumerate(segs):
        text.append("".join("%8.3f" % v for v in (start, step, end, t, mb, cb)))
        n = int((end - start) / step + 1.5)
        x = start + step * np.arange(n)
        rate = peaks(x, [11.0, 13.0], 4000.0, 0.08, 50.0)
        counts = np.round(rate * t * (1 + 0.02 * rng.standard_normal(n)))
        mon = np.round(m0 * (1.0 + 0.1 * rng.random(n)) + mb)
        lines = [" " * 51 + "%10.0f %10.0f" % (a, b) for a, b in zip(mon, counts)]
        text += lines
        if k > 0:  # the first point repeats the last of the segment before
            mon, counts = mon[1:], counts[1:]
        r = counts / t
        f = 1.0 - DEAD_TIME * r
        a = t * ((mon - mb) / m0) * f
        xs += list(x if k == 0 else x[1:])
        vs += list(counts / a ** 2)
        ys += list(m0 * (r / f - cb) / (mon - mb))
    n = len(ys)
    ys = np.array(ys)
    ys = np.where(np.abs(ys) < 0.01, 1.0, ys)
    vs = np.array(vs)
    rows.append("pattern segmented.dat 1 %d %.6f %.6f %.6f %.8g" % (n, 10.0, 0.05, 13.5, np.sum(vs / ys) / n))
    for i in range(n):
        rows.append("point segmented.dat 1 %d %.6f %.8g %.8g" % (i + 1, 10.0 + 0.05 * i, ys[i], vs[i]))
    return "\n".join(text) + "\n"


def main():
    out = [a for a in sys.argv[1:] if a != "--check"][0]
    folder = os.path.dirname(os.path.abspath(out))
    rng = np.random.default_rng(20261219)
    rows = ["# pattern FILE N npts thmin step thmax varfac | point FILE N i x y var (gen_data_layout_cases.py, numpy)"]
    status = 0
    for name, make in (("multibank.his", multibank), ("banks.gsa", gsas), ("segmented.dat", segmented)):
        status |= write_or_check(os.path.join(folder, name), make(rng, rows), "numpy")
    return status | write_or_check(out, "\n".join(rows) + "\n", "numpy")


if __name__ == "__main__":
    sys.exit(main())
