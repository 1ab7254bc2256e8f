#!/usr/bin/env python3
"""Writes the laboratory diffractometer test files of the plotter (CPI,
Rigaku text and ASC, PANalytical UDF, JCP, CSV and XRDML, old Philips
scans, UXD single and multi-range, DQL) with numpy and fixed formats, from
the keyword layouts of these files, independently of any reader.

Usage: gen_spectrel_lab_files.py FOLDER   (writes the files, prints their names)
The counts are a fixed pattern: two Gaussian peaks on a flat background,
rounded to whole counts, so every reader is checked on the same numbers."""
import os
import sys

import numpy as np


def counts(x, scale=1.0):
    y = 40 + 900 * np.exp(-0.5 * ((x - x.mean()) / 0.08) ** 2) + 300 * np.exp(-0.5 * ((x - x.min() - 0.3) / 0.05) ** 2)
    return np.rint(y * scale).astype(int)


def grid(start, step, n):
    return start + step * np.arange(n)


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w", newline="") as f:
        f.write(text)
    return path


def cpi(folder):
    x = grid(10.0, 0.02, 101)
    y = counts(x)
    lines = ["SIETRONICS XRD SCAN", "10.00", "12.00", "0.02", "Cu", "1.54056", "01/01/2026", "0", "SCANDATA"]
    lines += ["%d" % v for v in y]
    return write(folder, "scan.cpi", "\r\n".join(lines) + "\r\n")


def asc(folder):
    n = 61
    y = counts(grid(20.0, 0.05, n))
    head = ["*TYPE\t\t=  Raw", "*GROUP_COUNT\t=  1", "*BEGIN", "*SAMPLE\t\t=  quartz", "*WAVE_LENGTH1\t=  1.54056", "*WAVE_LENGTH2\t=  1.54439",
            "*START\t\t=  20.0000", "*STOP\t\t=  23.0000", "*STEP\t\t=  0.0500", "*COUNT\t\t=  %d" % n]
    rows = [", ".join("%d" % v for v in y[k:k + 4]) for k in range(0, n, 4)]
    return write(folder, "scan.asc", "\n".join(head + rows + ["*END", "*EOF"]) + "\n")


def rigaku_txt(folder):
    x = grid(5.0, 0.04, 30)
    y = counts(x)
    head = ["Sample\tcorundum", "Start\t5.0000", "Stop\t6.1600", "Step\t0.0400"]
    rows = ["%.4f\t%d" % (a, b) for a, b in zip(x, y)]
    return write(folder, "scan.txt", "\n".join(head + rows) + "\n")


def udf(folder, n_lines=4, rest=5):
    n = 8 * n_lines + rest
    step = 0.02
    start, end = 10.0, 10.0 + step * (n - 1)
    y = counts(grid(start, step, n))
    head = ["SampleIdent,Sample5 ,/", "Title1,Dat2rit program ,/", "DiffrType,PW1710,/", "LabdaAlpha1, 1.54060,/",
            "LabdaAlpha2, 1.54439,/", "RatioAlpha21, 0.50000,/", "MonochromatorUsed,NO ,/",
            "DataAngleRange, %.4f, %.4f,/" % (start, end), "ScanStepSize, %.3f,/" % step, "RawScan"]
    # Eight fields of 8 columns, a comma in the column after each but the last.
    rows = []
    for k in range(0, n, 8):
        chunk = y[k:k + 8]
        fields = ["%8d" % v for v in chunk]
        last = k + 8 >= n
        rows.append(",".join(fields) + ("/" if last else ","))
    return write(folder, "scan.udf", "\n".join(head + rows) + "\n"), start, step, y


def jcp(folder, npoints=13):
    step = 0.05
    x = grid(15.0, step, npoints)
    y = counts(x) + 0.25  # fractions: the three implied decimals are tested too
    head = ["##TITLE= JCAMP test", "## TITLE=jcp scan", "##$WAVELENGTH ALPHA1=1.54060", "##$WAVELENGTH ALPHA2=1.54439",
            "##$INTENSITY RATIO ALPHA2/ALPHA1=0.5", "## FIRSTX=15.000", "## LASTX= %.3f" % x[-1], "## DELTAX=%.3f" % step,
            "## NPOINTS=%d" % npoints, "## XYDATA= X++<Y..Y>"]
    rows = []
    for k in range(0, npoints, 5):
        ys = list(y[k:k + 5]) + [0.0] * (5 - len(y[k:k + 5]))
        # The last line's blank-filled fields are written as zeros.
        rows.append("%9.3f " % x[k] + "".join("%11.3f" % v for v in ys))
    return write(folder, "scan.jcp", "\n".join(head + rows + ["## END="]) + "\n"), x, y


def csv(folder):
    x = grid(30.0, 0.025, 41)
    y = counts(x)
    head = ["[Measurement conditions]", "Title 1,csv scan", "K-Alpha1 wavelength,1.5405980", "K-Alpha2 wavelength,1.5444260",
            "Ratio K-Alpha2/K-Alpha1,0.5", "Data angle range,30.0000,31.0000", "Scan step size,0.025",
            "No. of points,%d" % len(x), "[Scan points]", "Angle,Intensity"]
    rows = ["%.4f,%d" % (a, b) for a, b in zip(x, y)]
    return write(folder, "scan.csv", "\r\n".join(head + rows) + "\r\n")


def old_philips(folder):
    lines = []
    for scan, (a, b, n, mon) in enumerate([(100, 200, 100, 1000), (200, 260, 30, 2000)], start=1):
        lines += ["%d" % n, "%d" % scan, "%d" % mon, "%d" % a, "%d" % b]
        lines += ["%d" % v for v in counts(np.linspace(a / 10, b / 10, n + 1))]
    return write(folder, "philips", "\n".join(lines) + "\n")


def xrdml(folder, name, scans, kalpha2=True, intended="K-Alpha 1 and 2"):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<xrdMeasurements xmlns="http://www.xrdml.com/XRDMeasurement/1.5" status="Completed">',
           '\t<comment>', '\t\t<entry>Diffractometer system=XPERT-PRO</entry>', '\t</comment>',
           '\t<xrdMeasurement measurementType="Scan" status="Completed">',
           '\t\t<usedWavelength intended="%s">' % intended, '\t\t\t<kAlpha1 unit="Angstrom">1.5405980</kAlpha1>']
    if kalpha2:
        out += ['\t\t\t<kAlpha2 unit="Angstrom">1.5444260</kAlpha2>', '\t\t\t<kBeta unit="Angstrom">1.3922500</kBeta>',
                '\t\t\t<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>']
    out += ['\t\t</usedWavelength>']
    for k, (start, end, n, time) in enumerate(scans, start=1):
        y = counts(np.linspace(start, end, n), 1 + 0.5 * k)
        out += ['\t\t<scan appendNumber="%d" mode="Continuous" scanAxis="Gonio" status="Completed">' % (k - 1),
                '\t\t\t<dataPoints>', '\t\t\t\t<positions axis="2Theta" unit="deg">',
                '\t\t\t\t\t<startPosition>%.6f</startPosition>' % start,
                '\t\t\t\t\t<endPosition>%.6f</endPosition>' % end, '\t\t\t\t</positions>',
                '\t\t\t\t<commonCountingTime unit="seconds">%.4f</commonCountingTime>' % time,
                '\t\t\t\t<intensities unit="counts">' + " ".join("%d" % v for v in y) + '</intensities>',
                '\t\t\t</dataPoints>', '\t\t</scan>']
    out += ['\t</xrdMeasurement>', '</xrdMeasurements>']
    return write(folder, name, "\n".join(out) + "\n")


THREE_SCANS = [(10.0, 20.0, 501, 1.0), (15.0, 30.0, 751, 3.0), (25.0, 40.0, 301, 2.0)]


def uxd(folder, name, ranges):
    out = ["; generated scan", "_FILEVERSION=1", "_SAMPLE='uxd sample'", "_WL1=1.540600", "_WL2=1.544390",
           "_WLRATIO=0.500000", ";"]
    for k, (start, step, n, time, theta) in enumerate(ranges, start=1):
        y = counts(grid(start, step, n))
        out += ["; range %d" % k, "_DRIVE='COUPLED'", "_STEPTIME=%.2f" % time, "_STEPSIZE=%.4f" % step,
                "_STEPMODE='C'", "_START=%.4f" % start, "_STEPCOUNT=%d" % n]
        if theta:
            out += ["_2THETACOUNTS"] + ["%10.4f %8d" % (start + step * j, v) for j, v in enumerate(y)]
        else:
            out += ["_COUNTS"] + [" ".join("%8d" % v for v in y[j:j + 8]) for j in range(0, n, 8)]
        out += [";"] if k < len(ranges) else []
    return write(folder, name, "\n".join(out) + "\n")


def dql(folder):
    x = grid(10.0, 0.1, 12)
    y = counts(x)
    rows = ["[Parameters]", "Alpha1=1.5406", "[Data]", "Angle,Counts,ESD"] + ["%.2f,%d,0" % (a, b) for a, b in zip(x, y)]
    return write(folder, "scan.dql", "\n".join(rows) + "\n")


def pdcif(folder):
    x = grid(20.0, 0.05, 40)
    yo, yc = counts(x), counts(x, 0.98)
    out = ["data_global", "_pd_block_diffractogram_id", "  PROFILE_1", "", "data_profile_1", "_pd_block_id  PROFILE_1",
           "_diffrn_radiation_wavelength  1.5406", "loop_", "_pd_proc_2theta_corrected", "_pd_proc_intensity_total",
           "_pd_calc_intensity_total"]
    out += ["%.4f %d %d" % (a, b, c) for a, b, c in zip(x, yo, yc)]
    out += ["", "loop_", "_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_d_spacing",
            "   1   0   0  2.0000", "   1   1   0  1.8000", "   2   0   0  1.6000", ""]
    return write(folder, "profile.cif", "\n".join(out) + "\n")


# The profiles of other refinement programs and the microstructure file:
# each returns its path and the arrays a reader must give back
# (x, observed, calculated, reflection positions).
def profile_arrays(n=25):
    x = grid(15.0, 0.1, n)
    return x, counts(x).astype(float), counts(x, 0.97).astype(float), np.array([15.55, 16.25, 17.05])


def jana(folder):
    x, yo, yc, r = profile_arrays()
    lines = ["2 0 0 1 3"]
    for k, pos in enumerate(r):
        lines.append("%4d%4d%4d%5.0f%4d%10.4f%10.4f" % (k + 1, k, 0, 1.0, 1, pos + 0.01, 0.01))
    lines.append(" 999")
    lines += ["%10.4f %10.2f %10.2f %8.3f %10.4f" % (a, b, c, np.sqrt(b), a) for a, b, c in zip(x, yo, yc)]
    return write(folder, "jana.prf", "\n".join(lines + ["999."]) + "\n"), (x, yo, yc, r)


def rietan(folder):
    x, yo, yc, r = profile_arrays()
    lines = ["IGOR", "WAVES/O twoth, yobs, ycal, delta, bg", "BEGIN"]
    lines += ["%.4f %.2f %.2f %.2f 10" % (a, b, c, b - c) for a, b, c in zip(x, yo, yc)]
    lines += ["END", "WAVES/O xphase_1", "BEGIN"] + ["%.4f 0 0" % v for v in r] + ["END"]
    lines += ["WAVES/B/O h_1", "BEGIN"] + ["%3d%4d%4d" % (k + 1, k, 0) for k in range(len(r))] + ["END", "X SetScale"]
    return write(folder, "rietan.pat", "\n".join(lines) + "\n"), (x, yo, yc, r)


def debvin(folder):
    x, yo, yc, _ = profile_arrays()
    lines = ["%.4f %.2f %.2f %.2f" % (a, b, c, 10.0) for a, b, c in zip(x, yo, yc)]
    return write(folder, "debvin.gra", "\n".join(lines) + "\n"), (x, yo, yc, x)


def xnd(folder):
    x, yo, yc, r = profile_arrays()
    lines = ["# xnd profile"] + ["%.4f %.2f %.2f" % (a, b, c) for a, b, c in zip(x, yo, yc)]
    path = write(folder, "xnd.PLG", "\n".join(lines) + "\n")
    hkl = ["xnd reflections", "phase h k l wave position"]
    hkl += ["      0 %3d%3d%3d  1 %8.4f" % (k + 1, k, 0, v) for k, v in enumerate(r)]
    write(folder, "xnd.hkl", "\n".join(hkl) + "\n")
    return path, (x, yo, yc, r)


def mic(folder):
    dstar = np.array([0.25, 0.4, 0.55, 0.7])
    beta = np.array([1.5, 1.9, 2.4, 3.1])
    fmt = "%10.4f" * 9 + "%10.2f%10.4f" + "%6d" * 3 + "  " + "%8.4f" * 3 + "%10.2f" * 2 + "%10.4f"
    lines = ["! microstructure"]
    for k, (a, b) in enumerate(zip(dstar, beta)):
        lines.append(fmt % (a, .01, .02, .03, .04, .05, .06, b, .07, 250.0, 12.5, k + 1, 0, 0, 20.0, .1, .5, 1e3, 990.0, .08))
    lines += ["", "  average apparent size and strain"]
    return write(folder, "micro.mic", "\n".join(lines) + "\n"), (dstar, beta)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    made = [cpi(folder), asc(folder), rigaku_txt(folder), udf(folder)[0], jcp(folder)[0], csv(folder), old_philips(folder),
            xrdml(folder, "single.xrdml", THREE_SCANS[:1]), xrdml(folder, "three.xrdml", THREE_SCANS),
            xrdml(folder, "nok2.xrdml", THREE_SCANS[:1], kalpha2=False),
            uxd(folder, "single.uxd", [(10.0, 0.02, 60, 1.0, False)]),
            uxd(folder, "multi.uxd", [(10.0, 0.02, 60, 1.0, False), (10.5, 0.02, 40, 3.0, True)]), dql(folder),
            pdcif(folder), jana(folder)[0], rietan(folder)[0], debvin(folder)[0], xnd(folder)[0], mic(folder)[0]]
    for m in made:
        print(m)


if __name__ == "__main__":
    main()
