#!/usr/bin/env python3
"""Writes the step-scan test files of the plotter (the refinement program's
INSTRM 0, 1, 3, 4, 5, 6, 8, 11 and 14 layouts, GSAS banks of the five data
types, the multi-detector and TZ files, TZA scans and XYY tables) with numpy
and fixed formats, from the layouts of these files, independently of any
reader; and, for each file, what a reader must make of it, computed here
from the same arrays.

Usage: gen_spectrel_scan_files.py FOLDER   (writes the files, prints a table)
Each entry of FILES is (format number, file name, writer); a writer returns
the expected slots: a list of dicts with n, x0, xn, a point (index, y,
sigma), kv (the INSTRM code), raw (sigma from the file) and tof."""
import os
import sys

import numpy as np


def counts(n, scale=1.0, seed=3):
    x = np.arange(n)
    y = 50 + 800 * np.exp(-0.5 * ((x - 0.4 * n) / (0.03 * n + 1)) ** 2) + 200 * np.exp(-0.5 * ((x - 0.7 * n) / 3.0) ** 2)
    return np.rint(y * scale).astype(int)


def f32(v):
    return float(np.float32(v))


def grid(start, step, n):
    return (np.float32(start) + np.arange(n, dtype=np.float32) * np.float32(step)).astype(np.float32)


def count_of(start, step, end):
    return int(np.float32((np.float32(end) - np.float32(start)) / np.float32(step)) + np.float32(1.5))


def slot(x, y, e, i, kv, raw, tof=0):
    return {"n": len(x), "x0": f32(x[0]), "xn": f32(x[-1]), "i": i, "y": f32(y[i]), "e": f32(e[i]), "kv": kv,
            "raw": raw, "tof": tof}


def counting(y):
    s = np.sqrt(np.abs(np.asarray(y, dtype=np.float64)))
    return np.where(s > 1e-5, s, 1.0)


def rows(values, per_line, fmt):
    out = []
    for k in range(0, len(values), per_line):
        out.append("".join(fmt % v for v in values[k:k + per_line]))
    return out


def write(folder, name, lines):
    path = os.path.join(folder, name)
    with open(path, "w", newline="") as f:
        f.write("\n".join(lines) + "\n")
    return path


def instrm0(folder, name="instrm0.dat"):
    start, step, end = 10.0, 0.05, 100.0
    n = count_of(start, step, end)  # 1801
    y = counts(n)
    lines = ["! INSTRM 0 file written by the generator", "%.2f %.3f %.2f Fe2O3 at 300K" % (start, step, end)]
    lines += rows(y, 10, "%8d")
    write(folder, name, lines)
    return [slot(grid(start, step, n), y, counting(y), 700, 0, 0)]


def instrm1(folder):
    start, step, end = 10.0, 0.05, 12.0
    n = count_of(start, step, end)
    y = counts(n)
    c = (np.arange(n) % 3 + 1).astype(int)
    c[5] = 0  # a counter number 0 counts as 1
    pairs = [(c[k], y[k]) for k in range(n)]
    lines = ["%.2f %.2f %.2f" % (start, step, end)]
    lines += rows(pairs, 10, "%2d%6d")
    write(folder, "instrm1.dat", lines)
    cc = np.where(c <= 1e-5, 1.0, c)
    return [slot(grid(start, step, n), y, np.sqrt(y / cc), 7, 1, 1)]


def instrm3(folder, name="instrm3.dat", start=20.0, step=0.1, n=25):
    y = counts(n)
    c = np.full(n, 2, dtype=int)
    pairs = [(c[k], y[k]) for k in range(n)]
    lines = ["VR2 scan", "%-32s%s" % ("sample:", "quartz standard"), "line three",
             "1 2 %.3f 4 5 6 7 8 %.3f" % (start, step), "%4d" % n]
    lines += rows(pairs, 10, "%2d%8d")
    write(folder, name, lines)
    return [slot(grid(start, step, n), y, np.sqrt(y / 2.0), 24, 3, 1)]


def instrm4(folder):
    start, step, end = 20.0, 0.1, 22.4
    n = count_of(start, step, end)
    y = counts(n)
    e = np.round(np.sqrt(y) * 1.1, 1)
    lines = ["%.1f %.1f %.1f" % (start, step, end)]
    for k in range(0, n, 10):
        lines += rows(y[k:k + 10], 10, "%8d")
        lines += rows(e[k:k + 10], 10, "%8.1f")
    write(folder, "instrm4.dat", lines)
    return [slot(grid(start, step, n), y, e, 13, 4, 1)]


def instrm5(folder):
    start, step, end = 5.0, 0.2, 15.0
    n = count_of(start, step, end)
    y = counts(n)
    lines = ["TZ3 scan", "free line", "free line", "%6d %10.3f%10.3f%5d%10.1f%10.1f" % (n, 1.0, 2.0, 0, 2000.0, 1000.0),
             "%.1f %.1f %.1f" % (start, step, end)]
    lines += rows(y, 8, " %d")
    write(folder, "instrm5.dat", lines)
    return [slot(grid(start, step, n), y, 2.0 * np.sqrt(y), 30, 5, 0)]


def instrm6(folder):
    step, start = 0.1, 4.0
    y = counts(40)
    c = np.ones(40, dtype=int)
    pairs = [(c[k], y[k]) for k in range(40)]
    lines = ["VR3 scan", "%16s%8.3f" % ("step", step), "%8.3f" % start, "%8.3f%8.3f" % (3000.0, 1000.0)]
    lines += rows(pairs, 10, "%2d%6d")
    lines.append("%2d%6d" % (1, -1000))
    write(folder, "instrm6.dat", lines)
    n = 30  # four data lines: the one before the end line is dropped
    return [slot(grid(start, step, n), y[:n], np.sqrt(y[:n] * 3.0), 29, 6, 1)]


def instrm8(folder):
    start, step, end = 2.0, 0.5, 20.0
    n = count_of(start, step, end)
    y = counts(n)
    e = np.round(np.sqrt(y), 2)
    e[3] = 0.0  # becomes 1
    lines = ["HRPT scan", "second line", "%.1f %.1f %.1f" % (start, step, end)]
    lines += rows(y, 10, " %d") + rows(e, 10, " %.2f")
    write(folder, "instrm8.dat", lines)
    e = np.where(e <= 1e-5, 1.0, e)
    return [slot(grid(start, step, n), y, e, 3, 8, 1)]


def instrm11(folder):
    start, step, end = 10.0, 0.1, 10.2
    t = np.array([2.0, 2.0, 4.0])
    y = np.array([100, 100, 400])
    pairs = [(t[k], y[k]) for k in range(3)]
    lines = ["l1", "l2", "l3", "l4", "%.1f %.1f %.1f" % (start, step, end)] + rows(pairs, 5, "%6.1f%10d")
    write(folder, "instrm11.dat", lines)
    yn = t.mean() * y / t  # 133.33, 133.33, 266.67
    return [slot(grid(start, step, 3), yn, np.sqrt(yn), 2, 11, 1)]


def instrm14(folder, name="instrm14.dat", ralf=False):
    out, lines = [], ["two-bank time-of-flight file"]
    for b, (n, t0, dt) in enumerate([(100, 1000.0, 5.0), (50, 3000.0, 12.0)]):
        x = t0 + dt * np.arange(n)
        y = counts(n) / 1000.0
        e = np.sqrt(counts(n)) / 1000.0
        lines.append("BANK %d%s" % (b + 1, " RALF" if ralf and b == 0 else ""))
        lines.append("# a comment line between")
        lines += ["%10.3f %12.6f %12.6f" % (x[k], y[k], e[k]) for k in range(n)]
        ys, es = np.float32(1000.0) * y.astype(np.float32), np.float32(1000.0) * e.astype(np.float32)
        if ralf:
            d = np.diff(x)
            ys, es, x = ys[:-1] / d, es[:-1] / d, x[:-1]
        out.append(slot(x, ys, es, 10, 14, 1, 1))
    write(folder, name, lines)
    return out


def gsas_std_esd(folder):
    # Bank 1 STD (counter pairs), bank 2 ESD (count, sigma), constant wavelength in centidegrees.
    n1, n2 = 2000, 300
    y1, y2 = counts(n1), counts(n2, 2.0)
    c1 = np.full(n1, 4, dtype=int)
    e2 = np.round(np.sqrt(y2) * 1.5)
    lines = ["GSAS two banks", "BANK 1 %d %d CONST 1000.0 2.0 0 0 STD" % (n1, n1 // 10)]
    lines += rows([(c1[k], y1[k]) for k in range(n1)], 10, "%2d%6d")
    lines.append("BANK 2 %d %d CONST 5000.00 5.00 0 0 ESD" % (n2, n2 // 5))
    lines += rows([(y2[k], e2[k]) for k in range(n2)], 5, "%8d%8d")
    write(folder, "gsas_std_esd.gsa", lines)
    return [slot(grid(10.0, 0.02, n1), y1, np.sqrt(y1 / 4.0), 1999, 12, 1),
            slot(grid(50.0, 0.05, n2), y2, e2, 120, 12, 1)]


def gsas_fxye_fxy(folder):
    n = 200
    x = 1000.0 + 2.0 * np.arange(n)
    y, y2 = counts(n), counts(n, 0.5)
    e = np.round(np.sqrt(y) * 0.9, 2)
    lines = ["GSAS free banks", "BANK 1 %d %d CONST 1000.0 2.0 0 0 FXYE" % (n, n)]
    lines += ["%.2f %d %.2f" % (x[k], y[k], e[k]) for k in range(n)]
    lines.append("BANK 2 %d %d CONST 1000.0 2.0 0 0 FXY" % (n, n))
    lines += ["%.2f %d" % (x[k], y2[k]) for k in range(n)]
    write(folder, "gsas_fxy.gsa", lines)
    xd = (x / 100.0).astype(np.float32)  # centidegrees to degrees
    return [slot(xd, y, e, 77, 12, 1), slot(xd, y2, counting(y2), 77, 12, 1)]


def gsas_alt(folder):
    n = 120
    x32 = np.rint((2000.0 + 3.0 * np.arange(n) + 0.01 * np.arange(n) ** 2) * 32.0)
    y = counts(n) / 1000.0
    e = np.sqrt(counts(n)) / 10000.0
    trip = []
    for k in range(n):
        trip.append("%8d%7d%5d" % (x32[k], np.rint(y[k] * 1e4), np.rint(e[k] * 1e4)))
    lines = ["GSAS ALT bank", "BANK 1 %d %d RALF %d 96 0 0 ALT" % (n, n // 4, x32[0])]
    lines += ["".join(trip[k:k + 4]) for k in range(0, n, 4)]
    write(folder, "gsas_alt.gsa", lines)
    x = (x32 / 32.0).astype(np.float32)
    yr, er = np.rint(y * 1e4) / 1e4, np.rint(e * 1e4) / 1e4
    d = np.diff(x).astype(np.float64)
    d = np.append(d, d[-1])
    return [slot(x, 1000.0 * yr / d, 1000.0 * er / d, 60, 12, 1, 1)]


def tz0(folder):
    n = 30
    y = counts(n)
    y[2] = 0
    lines = ["head", "FILE tz0 0001"] + ["skip %d" % k for k in range(6)]
    lines += ["%.1f 1 2 3 %d" % (1234.0 + 10.0 * k, y[k]) for k in range(n)]
    write(folder, "scan.tz0", lines)
    x = (0.01 * (1234.0 + 10.0 * np.arange(n))).astype(np.float32)
    return [slot(x, y, counting(y), 2, 0, 0)]


def esrf(folder):
    m, n = 10, 40
    x = 5.0 + 0.01 * np.arange(n)
    lines = ["# ESRF multi-analyser scan"]
    ys = [counts(n, 1.0 + 0.1 * k) for k in range(m)]
    for i in range(n):
        lines.append("%.4f 1 0.5 2 " % x[i] + " ".join("%d" % ys[k][i] for k in range(m)) + " 7 8")
    write(folder, "esrf.dat", lines)
    out = [slot(x.astype(np.float32), ys[k], np.zeros(n), 9, 0, 0) for k in (0, 9)]
    out[1]["slot"] = 10
    return out


def tza(folder):
    # Three scans: a Q scan along k with monitors, an angular scan, an omega scan.
    lines = []
    mon = np.array([1000, 2000, 3000, 1000, 2000, 3000, 1000, 2000, 3000, 1000])
    c = np.array([10, 20, 30, 10, 20, 30, 10, 20, 30, 10])
    k = 0.9 + 0.02 * np.arange(10)
    lines += ["FILE 000123 Q scan", "line 2", "10", "line 4", "scan kind : 0", "line 6", "line 7", "1 2 3 4 1.0 1.0 0.0"]
    lines += ["%7.3f%7.3f%7.3f%6d%7d" % (1.0, k[i], 0.0, c[i], mon[i]) for i in range(10)]
    ya = counts(40)
    lines += ["FILE 000124 angular", "line 2", "40", "line 4", "scan kind :1", "line 6", "line 7", "1 2 3 4 2 0 0"]
    lines += ["%d 0 0 0 %d" % (1000 + 5 * i, ya[i]) for i in range(40)]
    yo = counts(25)
    lines += ["FILE 000125 omega", "line 2", "25", "line 4", "scan kind :2", "line 6", "line 7", "1 2 3 4 0 0 2"]
    lines += ["0 %d 0 0 %d" % (1250 + 10 * i, yo[i]) for i in range(25)]
    write(folder, "scans.tza", lines)
    ym = c * mon.mean() / mon  # normalised to the mean monitor
    return [slot(k.astype(np.float32), ym, np.sqrt(c) * mon.mean() / mon, 2, 0, 0),
            slot((0.01 * (1000 + 5 * np.arange(40))).astype(np.float32), ya, counting(ya), 5, 0, 0),
            slot((0.01 * (1250 + 10 * np.arange(25))).astype(np.float32), yo, counting(yo), 5, 0, 0)]


def xyy(folder):
    x1 = 10.0 + 0.5 * np.arange(12)
    y1, e1 = counts(12), np.round(np.sqrt(counts(12)), 3)
    x2 = 11.0 + 0.25 * np.arange(8)
    y2 = counts(8, 0.3)
    lines = ["! XYY file", "!  2theta\t pat1\t sig(pat1)\t pat2"]
    lines += ["%.5f\t%.5f\t%.5f\t" % (x1[i], y1[i], e1[i]) for i in range(12)]
    lines += ["%.5f\t\t\t%.5f" % (x2[i], y2[i]) for i in range(8)]
    write(folder, "table.xyy", lines)
    return [slot(x1, y1, e1, 4, 0, 0), slot(x2, y2, np.zeros(8), 6, 0, 0)]


FILES = [(2, "instrm0.dat", instrm0), (3, "instrm1.dat", instrm1), (4, "instrm3.dat", instrm3),
         (5, "instrm4.dat", instrm4), (6, "instrm5.dat", instrm5), (7, "instrm6.dat", instrm6),
         (8, "instrm8.dat", instrm8), (10, "instrm11.dat", instrm11), (14, "instrm14.dat", instrm14),
         (14, "instrm14_ralf.dat", lambda d: instrm14(d, "instrm14_ralf.dat", True)),
         (11, "gsas_std_esd.gsa", gsas_std_esd), (11, "gsas_fxy.gsa", gsas_fxye_fxy), (11, "gsas_alt.gsa", gsas_alt),
         (55, "scan.tz0", tz0), (51, "esrf.dat", esrf), (57, "scans.tza", tza), (-2, "table.xyy", xyy)]


def generate(folder):
    table = []
    for fmt, name, writer in FILES:
        table.append((fmt, name, writer(folder)))
    return table


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    os.makedirs(sys.argv[1], exist_ok=True)
    for fmt, name, slots in generate(sys.argv[1]):
        for k, s in enumerate(slots):
            print("%4d %-20s slot %d: n %5d  x %.4f .. %.4f  y[%d] %.3f  sigma %.4f  kv %d raw %d" %
                  (fmt, name, k + 1, s["n"], s["x0"], s["xn"], s["i"], s["y"], s["e"], s["kv"], s["raw"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
