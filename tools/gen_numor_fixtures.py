#!/usr/bin/env python3
"""Numor fixtures for lib/instruments' tests, written in the block grammar of
numor files from values chosen here, with the calibration files of the four
calibrated instruments, ".Z" copies made by compress (Debian ncompress),
single-crystal numors and instrument definition files.

Every file goes to lib/instruments/tests/data/; expected.tsv lists, per
powder fixture, each field the readers must give (fixture, field, value),
and the lines holding numeric fields (for the damaged-field tests);
expected_sxtal.tsv does the same for the single-crystal numors,
expected_instrm.tsv for the instrument files, and frame_images.tsv holds
the detector images of a VR9 frame made by numpy transposes and flips.

    gen_numor_fixtures.py           rewrite the fixtures
    gen_numor_fixtures.py --check   rebuild in memory and compare; check that
                                    gzip -dc turns each .Z into its source
    gen_numor_fixtures.py --vr9-big DIR
                                    write a VR9 numor of 2,000 frames, too
                                    large to commit, and its expected values
                                    into DIR (for the tests' CTest run)
"""
import math
import random
import shutil
import sys
from pathlib import Path

import unattended

DATA = Path(__file__).resolve().parent.parent / "lib" / "instruments" / "tests" / "data"
W = 80


def pad(s):
    assert len(s) <= W, s
    return s.ljust(W)


class Numor:
    """The lines of one numor file and the expected values read from it."""

    def __init__(self, name):
        self.name = name
        self.lines = []
        self.expect = []
        self.numeric = []

    def marker(self, letter):
        self.lines.append(letter * 10 + " " * (W - 10))

    def header(self, fields, width=8, count=10):
        f = list(fields) + [0] * (count - len(fields))
        self.numeric.append(len(self.lines) + 1)
        self.lines.append(pad("".join("%*d" % (width, v) for v in f)))

    def text(self, lines):
        for t in lines:
            self.lines.append(pad(t))

    def R(self, numor, third=0, texts=("run line",)):
        self.marker("R")
        self.header([numor, len(texts), third])
        self.text(texts)

    def A(self, chars, texts=()):
        self.marker("A")
        self.header([len(chars), len(texts)])
        self.text(texts)
        for i in range(0, len(chars), W):
            self.lines.append(pad(chars[i:i + W]))

    def S(self, values=(1, 2, 3, 4), sixth=6, texts=()):
        # The powder readers do not read S blocks: not among the numeric lines.
        self.marker("S")
        self.header(list(values) + [len(texts), sixth])
        self.numeric.pop()
        self.text(texts)

    def F(self, values, texts=()):
        self.marker("F")
        self.header([len(values), len(texts)])
        self.text(texts)
        for i in range(0, len(values), 5):
            self.numeric.append(len(self.lines) + 1)
            self.lines.append(pad("".join("%16.8E" % v for v in values[i:i + 5])))

    def I(self, values, texts=()):
        self.marker("I")
        self.header([len(values), len(texts)])
        self.text(texts)
        for i in range(0, len(values), 10):
            self.numeric.append(len(self.lines) + 1)
            self.lines.append(pad("".join("%8d" % v for v in values[i:i + 10])))

    def J(self, values, texts=()):
        self.marker("J")
        self.header([len(values), len(texts)], count=8)
        self.text(texts)
        for i in range(0, len(values), 8):
            self.numeric.append(len(self.lines) + 1)
            self.lines.append(pad("".join("%10d" % v for v in values[i:i + 8])))

    def want(self, field, value):
        self.expect.append((field, value))

    def content(self):
        return "\n".join(self.lines) + "\n"


def f32(x):
    """The value as the file holds it (8 decimals in exponent form)."""
    return float("%.8E" % x)


def reals(rng, n, lo=0.0, hi=100.0):
    return [f32(rng.uniform(lo, hi)) for _ in range(n)]


def a1(instrument, exp, date):
    return instrument.ljust(4)[:4] + exp.ljust(10)[:10] + date.ljust(18)[:18]


def header_of(exp, date):
    """The numor header: experiment (10 columns), three blanks, the date."""
    return (exp.ljust(10)[:10] + "   " + date).rstrip()


def a_text(chars, length):
    """The text of an A block as its reader joins the character lines: each
    line after the text without its trailing blanks, then a line feed."""
    t = ""
    for i in range(0, len(chars), W):
        t = (t.rstrip(" ") + chars[i:i + W].ljust(W) + "\n")[:length]
    return t.rstrip(" ")


def tab_items(text):
    """The (name, value) items of a long VR0 A block closed by TABs."""
    items = []
    while "\t" in text:
        t = text.index("\t")
        item, text = text[:min(t, 80)], text[t + 1:]
        c = item.find(":")
        items.append(("", item.rstrip(" ")) if c < 0 else (item[:c][:40], item[c + 1:].rstrip(" ")))
    return items


def vr0_title(text):
    title = ""
    i = text.find("Title :")
    if i >= 0:
        j = text.find("Local")
        if j >= i + 8:
            title = text[i + 7:j - 1]
        title = title[:32].rstrip(" ")
    k = text.find("SAMPLE             :")
    if k >= 0:
        l_ = text.find("Experimentalist")
        sample = text[k + 20:l_ - 1] if l_ >= k + 21 else ""
        title = sample.rstrip(" ") + "--" + title.rstrip(" ")
    return title[:32].rstrip(" ")


def vr1(rng):
    n = Numor("vr1_000815")
    npix, nang, nfr = 25, 2, 3
    n.R(815)
    n.A(a1("VR1", "EXP-815", "19-Dec-26 10:00:00"))
    n.A("Sillimanite at 300K")
    n.S()
    ints = [0] * 31
    ints[3], ints[4], ints[6], ints[23] = 1, nang, nfr, npix
    n.I(ints)
    fl = reals(rng, 50)
    n.F(fl)
    frames = []
    for k in range(nfr):
        mon, ms, tt, ang2 = 10000 + 7 * k, 60000 + k, 10000 + 50 * k, 1234
        counts = [rng.randint(0, 9999) for _ in range(npix)]
        frames += [mon, ms, tt, ang2] + counts
        n.want("Per_Frame_Values(1,%d)" % (k + 1), 0.001 * ms)
        n.want("Per_Frame_Values(2,%d)" % (k + 1), mon)
        n.want("Per_Frame_Values(3,%d)" % (k + 1), 0.001 * tt)
        for j, c in enumerate(counts):
            n.want("Counts(%d,%d)" % (j + 1, k + 1), c)
    n.I(frames)
    n.want("Numor", 815)
    n.want("Instrument", "VR1")
    n.want("Header", header_of("EXP-815", "19-Dec-26 10:00:00"))
    n.want("Title", "Sillimanite at 300K")
    n.want("Scan_Type", "2theta")
    n.want("N_Pixels", npix)
    n.want("N_Angles", nang)
    n.want("N_Frames", nfr)
    n.want("Principal_Angle", 1)
    n.want("Wave", fl[17])
    for i in range(5):
        n.want("Conditions(%d)" % (i + 1), fl[45 + i])
    n.want("Time", 0.001 * sum(60000 + k for k in range(nfr)))
    n.want("Monitor", sum(10000 + 7 * k for k in range(nfr)) / nfr)
    return n


def vr2(rng, layout, numor):
    n = Numor("vr2_l%d_%06d" % (layout, numor))
    n.R(numor)
    n.A(a1("VR2", "EXP-%d" % layout, "01-Mar-09 08:30:00"))
    n.A("Corundum layout %d" % layout)
    n.S()
    ints = [rng.randint(0, 9) for _ in range(31)]
    npix = 40
    fl = reals(rng, 50)
    n.want("Numor", numor)
    n.want("Instrument", "VR2")
    n.want("Title", "Corundum layout %d" % layout)
    n.want("Scans(2)", 0.2 if numor < 102577 else 0.1)
    n.want("Wave", fl[17])
    counts = [rng.randint(0, 50000) for _ in range(npix)]
    if layout == 1:
        nang = 2
        ints[4], ints[23] = nang, npix
        n.I(ints)
        n.F(fl)
        f2 = [f32(120000.0), f32(5000.0), f32(sum(counts)), f32(12345.0), f32(678.0)]
        n.F(f2)
        n.I(counts)
        n.want("Data_Codes(1)", ints[24])
        n.want("Data_Codes(7)", ints[30])
        n.want("Scans(1)", fl[6])
        n.want("Time", 120.0)
        n.want("Monitor", 5000.0)
        n.want("Per_Frame_Values(4,1)", 12.345)
        n.want("Conditions(5)", fl[49])
        n.want("N_Pixels", npix)
    elif layout == 2:
        n.I(ints)
        n.F(fl)
        n.I([7000, 90000, 4500] + counts)
        n.want("Data_Codes(1)", ints[7])
        n.want("Monitor", 7000.0)
        n.want("Time", 90.0)
        n.want("Scans(1)", 4.5)
        n.want("Conditions(3)", fl[47])
        n.want("N_Pixels", npix)
    else:
        n.I(ints)
        n.F(fl)
        n.F([float(c) for c in counts])
        n.want("Monitor", fl[0])
        n.want("Time", fl[1])
        n.want("Scans(1)", fl[2])
        n.want("Conditions(1)", fl[14])
        n.want("N_Pixels", npix)
    for j, c in enumerate(counts):
        n.want("Counts(%d,1)" % (j + 1), c)
    return n


def vr3(rng):
    n = Numor("vr3_000321")
    npix, nang, nfr = 30, 2, 2
    n.R(321)
    n.A(a1("VR3", "EXP-321", "02-Jan-26 12:00:00"))
    n.A("Garnet texture".ljust(72) + "omega")
    n.S()
    ints = [rng.randint(0, 9) for _ in range(31)]
    ints[3], ints[4], ints[6], ints[8], ints[23] = 2, nang, nfr, 3, npix
    n.I(ints)
    fl = reals(rng, 50)
    n.F(fl)
    mons = []
    for k in range(nfr):
        fv = [f32(2000.0 + k), f32(100.0 + k), f32(50.0), f32(45000.0 + k), f32(9000.0)]
        counts = [rng.randint(0, 999) for _ in range(npix)]
        n.F(fv)
        n.I(counts)
        mons.append(fv[1])
        n.want("Per_Frame_Values(4,%d)" % (k + 1), 45.0 + 0.001 * k)
        n.want("Counts(%d,%d)" % (npix, k + 1), counts[-1])
    n.want("Numor", 321)
    n.want("Scan_Type", "omega")
    n.want("Title", "Garnet texture")
    n.want("Calc_Angle_Type", 3)
    n.want("Data_Codes(1)", ints[24])
    n.want("Scans(1)", fl[35])
    n.want("Scans(3)", fl[37])
    n.want("Time", 2.0 + 2.001)
    n.want("Monitor", sum(mons) / nfr)
    return n


def vr5(rng):
    n = Numor("vr5_004711")
    n.R(4711)
    n.A(a1("vr5", "EXP-4711", "05-May-26 09:15:00"))
    n.A("Title: Y2O3 standard    Subtitle: none")
    n.S()
    f1 = reals(rng, 40)
    f2 = reals(rng, 5, 1.0, 300.0)
    n.F(f1)
    n.F(f2)
    for b in range(9):
        counts = [rng.randint(0, 65000) for _ in range(64)]
        n.I(counts)
        n.want("Counts(1,%d)" % (b + 1), counts[0])
        n.want("Counts(64,%d)" % (b + 1), counts[63])
    n.want("Numor", 4711)
    n.want("Instrument", "VR5")
    n.want("Header", header_of("EXP-4711", "05-May-26 09:15:00"))
    n.want("Title", " Y2O3 standard")
    n.want("Scan_Type", "2Theta")
    n.want("Monitor", f1[0])
    n.want("Time", f1[1])
    n.want("Wave", f1[4])
    n.want("Scans(1)", f1[11])
    n.want("Per_Frame_Values(3,1)", f1[10])
    n.want("Per_Frame_Values(12,1)", f1[38])
    n.want("Conditions(1)", f2[2])
    n.want("Conditions(3)", f2[0])
    return n


def vr0(rng):
    n = Numor("vr0_123456")
    n.R(123456)
    n.A(a1("VR0", "EXP-VR0", "07-Jul-26 07:07:07"))
    info = ("Title : Lattice test  Local\tSAMPLE             : NaCl powder  Experimentalist\t"
            "Proposal:9-99-999\tNoColonItem\tTail text")
    n.A(info)
    n.S()
    blocks = []
    for j, size in enumerate([10, 12, 22, 7, 55, 8]):
        vals = reals(rng, size)
        names = ["P%d_%d" % (j + 1, i + 1) for i in range((size + 4) // 5 * 5)]
        texts = ["block %d" % (j + 1)] + ["".join(nm.ljust(16) for nm in names[i:i + 5])
                                          for i in range(0, len(names), 5)]
        n.F(vals, texts)
        blocks.append((vals, names))
    counts = [rng.randint(0, 99999) for _ in range(160)]
    n.J(counts)
    n.want("Numor", 123456)
    n.want("Instrument", "VR0")
    text = a_text(info, 1024)
    items = tab_items(text)
    n.want("Title", vr0_title(text))
    n.want("Wave", blocks[0][0][3])
    n.want("Monitor", blocks[4][0][50])
    n.want("Time", blocks[4][0][51])
    n.want("Conditions(1)", blocks[5][0][1])
    n.want("Scans(1)", blocks[5][0][4])
    n.want("Scans(2)", 1.0)
    n.want("N_Pixels", 160)
    for j in (1, 80, 160):
        n.want("Counts(%d,1)" % j, counts[j - 1])
    n.want("Info.Sample_Info.N", len(items))
    for i, (name, value) in enumerate(items):
        n.want("Info.Sample_Info.Names(%d)" % (i + 1), name)
        n.want("Info.Sample_Info.Values(%d)" % (i + 1), value)
    n.want("Info.Optics.N", 10)
    n.want("Info.Optics.Names(7)", "P1_7")
    n.want("Info.Diff_Motors.Names(22)", "P3_22")
    n.want("Info.Acq_Params.Values(51)", blocks[4][0][50])
    n.want("Info.Counts_Info.N", 160)
    return n


def vr5_smooth():
    """A VR5 numor of smooth counts and the resampled pattern of its banks by
    scipy's cubic spline with the end slopes of the first and last intervals
    (grid of 0.125 degrees from the first cell, single-precision angles).
    Bank b is offset by a calibration of 0.03 b degrees (efficiencies 1), so
    that the cells of banks 2 to 9 fall between the grid points."""
    import numpy as np
    n = Numor("vr5_smooth_000999")
    n.R(999)
    n.A(a1("VR5", "SMOOTH", "05-May-26 09:15:00"))
    n.A("Title: smooth    Subtitle:")
    n.S()
    f1 = [0.0] * 40
    f1[0], f1[1], f1[10] = 2.0e5, 600.0, 10.0
    n.F(f1)
    n.F([f32(300.0)] * 5)
    banks = []
    for b in range(9):
        counts = [int(round(1000 + 400 * math.sin(0.11 * c + b) + 3 * c)) for c in range(64)]
        n.I(counts)
        banks.append(counts)
    ref = None
    try:
        from scipy.interpolate import CubicSpline
    except ImportError:
        return n, None
    f = np.float32
    offset = [f(0.03 * (b + 1)) for b in range(9)]
    xmin = f(f(10.0) + offset[0])
    rows = []
    last = f(f(f(f(8) * f(15.0)) + f(10.0)) + offset[8]) + f(63) * f(0.125)
    npts = int(math.floor((float(last) - float(xmin)) * 8.0 + 0.5)) + 1
    for b, counts in enumerate(banks):
        start = f(f(f(b) * f(15.0)) + f(10.0)) + offset[b]
        x = np.array([start + f(k) * f(0.125) for k in range(64)], dtype=np.float32).astype(float)
        y = np.array(counts, dtype=float)
        s0 = (y[1] - y[0]) / (x[1] - x[0])
        s1 = (y[-1] - y[-2]) / (x[-1] - x[-2])
        cs = CubicSpline(x, y, bc_type=((1, s0), (1, s1)))
        for p in range(npts):
            xp = float(xmin + f(p) * f(0.125))
            if x[0] <= xp <= x[-1]:
                rows.append("%d\t%r" % (p, float(cs(xp))))
    ref = "\n".join(rows) + "\n"
    return n, ref


def calibrations(rng):
    files = {}
    pos = [f32(-6.0 * i + rng.uniform(-0.01, 0.01)) for i in range(25)]
    eff = [round(rng.uniform(0.8, 1.2), 4) for _ in range(25)]
    eff[4] = -1.0
    files["cal_vr1.cal"] = ("VR1 calibration\n" + " ".join("%.6f" % p for p in pos) + "\n" +
                            " ".join("%.4f" % e for e in eff) + "\n")
    lines = ["VR3 detector angles"]
    angles = [round(1.25 * i, 3) for i in range(128)]
    for i in range(0, 128, 6):
        lines.append(" ".join("%.3f" % a for a in angles[i:i + 6]))
    lines.append("active zones")
    for t in range(64):
        lines.append("%d %d %d %d" % ((1, 64, 193, 256) if t == 0 else (3, 120, 140, 250)))
    lines.append("efficiencies")
    for d in range(128):
        e = [round(0.5 + 0.001 * (d + j), 4) for j in range(128)]
        for i in range(0, 126, 6):
            lines.append(" ".join("%.4f" % v for v in e[i:i + 6]))
        lines.append(" ".join("%.4f" % v for v in e[126:128]))
    files["cal_vr3.cal"] = "\n".join(lines) + "\n"
    lines = ["# VR5 calibration", "bank angles"]
    for b in range(9):
        lines.append("%d %.4f" % (b + 1, 0.01 * (b + 1)))
    lines += ["", "# cells", "effic"]
    for b in range(9):
        for c in range(64):
            lines.append("%d %d %.4f" % (b + 1, c + 1, -1.0 if (b, c) == (2, 63) else 1.0 + 0.001 * c))
    files["cal_vr5.cal"] = "\n".join(lines) + "\n"
    files["cal_vr0.cal"] = "VR0 detector cells (3)\n10.0 20.0 15.0\n2.0 0.0 0.5\n"
    return files


def sxtal(rng, ins, numor, nang, npix, frames, scan, point=2):
    """A single-crystal numor; `frames` lists the F values of each frame (their
    count is the frame's). VR9 frames each start with an S marker block."""
    n = Numor("%s_%06d" % (ins.lower(), numor))
    exp, date = "EXP-%d" % numor, "19-Dec-26 21:00:00"
    n.R(numor)
    n.A(a1(ins, exp, date))
    title = "%s crystal %d" % (ins, numor)
    n.A(title.ljust(72) + scan)
    if ins != "VR9":
        n.S()
    ints = [rng.randint(0, 9) for _ in range(31)]
    ints[1], ints[3], ints[4], ints[6], ints[8], ints[23] = point, 3, nang, len(frames), 4, npix
    n.I(ints)
    fl = reals(rng, 50, -1.0, 1.0)
    n.F(fl)
    counts_of = []
    for k, fv in enumerate(frames):
        if ins == "VR9":
            n.S([k + 1, 0, 0, 0], 0)
        counts = [rng.randint(0, 30000) for _ in range(npix)]
        n.F(fv)
        n.I(counts)
        counts_of.append(counts)
        rows = nang + 3
        for r, v in enumerate(fv[:rows]):
            n.want("Per_Frame_Values(%d,%d)" % (r + 1, k + 1), v if r in (1, 2) else 0.001 * v)
        for j, c in enumerate(counts):
            n.want("Counts(%d,%d)" % (j + 1, k + 1), c)
    n.want("Numor", numor)
    n.want("Instrument", ins)
    n.want("Header", header_of(exp, date))
    n.want("Title", title)
    n.want("Principal_Angle", 3)
    n.want("N_Angles", nang)
    n.want("N_Frames", len(frames))
    n.want("Calc_Angle_Type", 4)
    n.want("N_Pixels", npix)
    for i in range(7):
        n.want("Data_Codes(%d)" % (i + 1), ints[24 + i])
    for i in range(3):
        n.want("HKL_Min(%d)" % (i + 1), fl[i])
        n.want("HKL_Max(%d)" % (i + 1), fl[21 + i])
        n.want("Delta_HKL(%d)" % (i + 1), fl[24 + i])
        n.want("Scans(%d)" % (i + 1), fl[35 + i])
        for j in range(3):
            n.want("UB(%d,%d)" % (i + 1, j + 1), fl[8 + 3 * i + j])
    for i in range(5):
        n.want("Angles(%d)" % (i + 1), fl[3 + i])
        n.want("Conditions(%d)" % (i + 1), fl[45 + i])
    n.want("Wave", fl[17])
    n.want("Aux_Real", fl[29])
    n.want("Preset", fl[38])
    n.want("Coupling_Factor", fl[42])
    return n, counts_of


def sxtal_numors(rng):
    def fv(count):
        return [f32(rng.uniform(1.0, 9000.0)) for _ in range(count)]
    # VR6: a frame of six values (one more than its rows) makes a q-scan; a
    # frame without values keeps a zero column.
    vr6, _ = sxtal(rng, "VR6", 601, 2, 32, [fv(5), fv(6), []], "omega")
    vr6.want("Scan_Type", "q-scan")
    # VR7: four values a frame, a blank scan type.
    vr7, _ = sxtal(rng, "VR7", 702, 1, 20, [fv(4), fv(4)], "")
    vr7.want("Scan_Type", "q-scan")
    vr8, _ = sxtal(rng, "VR8", 803, 2, 16, [fv(5), fv(5)], "phi")
    vr8.want("Scan_Type", "phi")
    vr9, counts = sxtal(rng, "VR9", 4711, 2, 8, [fv(5) for _ in range(5)], "omega")
    vr9.want("Scan_Type", "omega")
    return [vr6, vr7, vr8, vr9], counts


def frame_images(counts, alphas, nh, nv):
    """Images of each frame in orientations 1 to 4 (image[j, i], horizontal
    first) by numpy, and orientation 1 weighted by the efficiencies."""
    import numpy as np
    rows = []
    for k, c in enumerate(counts):
        c = np.array(c, dtype=float)
        one = c.reshape(nv, nh).T          # along the horizontal first
        three = c.reshape(nh, nv)[::-1, :]  # along the vertical, from the last column
        four = c[::-1].reshape(nv, nh).T   # half a turn
        images = {1: one, 2: one, 3: three, 4: four, 5: one * alphas}
        for o, im in images.items():
            for j in range(nh):
                for i in range(nv):
                    rows.append("%d\t%d\t%d\t%d\t%r" % (k + 1, o, j + 1, i + 1, float(im[j, i])))
    return "\n".join(rows) + "\n"


class Instrument:
    """An instrument definition file and the fields it must give."""

    def __init__(self, name):
        self.name, self.lines, self.expect = name, [], []

    def want(self, field, value):
        self.expect.append((field, value))


def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def four_circle():
    t = Instrument("instr_4c.ins")
    ub = [[-0.0989455, 0.0045075, -0.1588914], [0.0671905, -0.1487497, -0.0460609],
          [-0.1005396, -0.0642365, 0.0607861]]
    e = [[0.0, 1.0, 0.0], [-1.0, 0.0, 0.0], [0.0, 0.0, 1.0]]  # columns e1, e2, e3
    setting = [[e[j][i] for j in range(3)] for i in range(3)]
    alphas = [[0.9 + 0.01 * (h + 4 * v) for h in range(4)] for v in range(2)]
    t.lines = [
        "! a four-circle diffractometer",
        "# with every keyword",
        "",
        "info   Test Four-Circle of the Lab  ",
        "NAME D9-test",
        "GEOM 2 4C-Diff High-Chi",
        "BLFR z-up",
        "DIST_UNITS mm",
        "ANGL_UNITS deg",
        "DET_TYPE Flat_rect ipsd 3",
        "DIST_DET 488.5",
        "wave 1.54",
        "WAVE_LIMITS 0.8, 3.2",
        "DIM_XZ 64 32 4 2",
        "GAPS_DET 2.5 2.25",
        "GN_CENTRE 0.5 -0.25",
        "ROT_ORDER zyx",
        "TILT_ANGLES 0.00011 0 0",
        "RESOL 0.75",
        "GAM+_LIMITS 0 140",
        "GAM-_LIMITS -120 -2",
        "NU_LIMITS -15 15",
        "X_LIMITS 0 40",
        "Z_LIMITS -5 45",
        "UBMAT",
        "  %r %r %r" % tuple(ub[0]),
        "  %r %r" % tuple(ub[1][:2]),
        "  %r" % ub[1][2],
        "  %r %r %r" % tuple(ub[2]),
        "SETTING " + " ".join("%r" % x for col in e for x in col),
        "NUM_ANG 4",
        "NUM_DISP 2",
        "ANG_LIMITS",
        "  2Theta 2.0 130.0 0.1 1.5",
        "  Omega 1.0 49.0 -0.2 2.0",
        "  'Chi axis' 77.0 202.0",
        "      0.0 3.0",
        "  Phi -180.0 180.0 0.0 4.0",
        "DISP_LIMITS",
        "  X -10 10 0.5",
        "  Y -20 20 -0.5",
        "DET_OFF 0.1 0.2 0.3",
        "RANGE_TIME",
        "! the comments pass before a motor line",
        "2Theta 3",
        "  10.0 1.0",
        "  20.0 2.0",
        "  30.0 3.0",
        "Omega 0",
        "Chi 1",
        "  5.0 0.5",
        "Phi 2",
        "  90.0 9.0",
        "  180.0 18.0",
        "DET_ALPHAS",
    ] + ["  " + " ".join("%r" % a for a in row) for row in alphas]
    w = t.want
    w("Info", "Test Four-Circle of the Lab")
    w("Name", "D9-test")
    w("Geom", "4C-Diff High-")
    w("Igeom", 2)
    w("Det_Type", "Flat_rect ipsd 3")
    w("Ipsd", 3)
    w("Rot_Order", "zyx")
    w("Dist_SDetr", 488.5)
    w("Wave", 1.54)
    w("Wave_Min", 0.8)
    w("Wave_Max", 3.2)
    w("Orient_Wave", 2.0)
    w("Horiz", 64.0)
    w("Vert", 32.0)
    w("Np_Horiz", 4)
    w("Np_Vert", 2)
    w("Anode_Gap", 2.5)
    w("Cathode_Gap", 2.25)
    w("Gamma_Centre", 0.5)
    w("Nu_Centre", -0.25)
    w("Tilted", 1)
    w("D_Min", 0.75)
    w("Limits_Given", 1)
    w("Gam_Neg_Min", -120.0)
    w("Z_Min", -5.0)
    w("Num_Ang", 4)
    w("Num_Disp", 2)
    for m, (name, lo, hi, off, vel) in enumerate([("2Theta", 2, 130, 0.1, 1.5), ("Omega", 1, 49, -0.2, 2),
                                                 ("Chi axis", 77, 202, 0, 3), ("Phi", -180, 180, 0, 4)]):
        w("Ang_Names(%d)" % (m + 1), name)
        w("Ang_Limits(%d,1)" % (m + 1), float(lo))
        w("Ang_Limits(%d,2)" % (m + 1), float(hi))
        w("Ang_Offsets(%d)" % (m + 1), float(off))
        w("Ang_Velocity(%d)" % (m + 1), float(vel))
    w("Disp_Names(2)", "Y")
    w("Disp_Limits(2,1)", -20.0)
    w("Disp_Offsets(1)", 0.5)
    w("Det_Offsets(3)", 0.3)
    w("Has_Range_Time", 1)
    for m, pairs in enumerate([[(10, 1), (20, 2), (30, 3)], [], [(5, 0.5)], [(90, 9), (180, 18)]]):
        for p in range(10):
            r, tm = pairs[p] if p < len(pairs) else (0, 0)
            w("Range_Time(1,%d,%d)" % (p + 1, m + 1), float(r))
            w("Range_Time(2,%d,%d)" % (p + 1, m + 1), float(tm))
    for v in range(2):
        for h in range(4):
            w("Alphas(%d,%d)" % (h + 1, v + 1), alphas[v][h])
    for i in range(3):
        for j in range(3):
            w("Setting(%d,%d)" % (i + 1, j + 1), setting[i][j])
    su = matmul(setting, ub)
    for i in range(3):
        for j in range(3):
            w("UB(%d,%d)" % (i + 1, j + 1), su[i][j])
    return t, alphas


def laue():
    t = Instrument("instr_laue.ins")
    t.lines = [
        "INFO Laue camera",
        "NAME LaueCam",
        "GEOM 3 Laue",
        "DET_TYPE Cylinder ipsd 3",
        "DIST_DET 159.155",
        "WAV_LIMITS 0.8 3.2",
        "DIM_XZP 800 400 100 50",
        "NUM_ANG 1",
        "ANG_LIMITS",
        "  Phi -180 180 0 10",
    ]
    w = t.want
    w("Geom", "Laue")
    w("Igeom", 3)
    w("Ipsd", 3)
    w("Wave_Min", 0.8)
    w("Wave_Max", 3.2)
    w("Np_Horiz", 100)
    w("Np_Vert", 50)
    w("Tilted", 0)
    w("Limits_Given", 0)
    w("Num_Ang", 1)
    w("Ang_Names(1)", "Phi")
    w("Has_Range_Time", 0)
    return t


def table(items):
    rows = []
    for name, expect in items:
        for field, value in expect:
            if isinstance(value, float):
                value = repr(value)
            value = str(value).replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")
            rows.append("%s\t%s\t%s" % (name, field, value))
    return "\n".join(rows) + "\n"


def build():
    rng = random.Random(76)
    numors = [vr1(rng), vr2(rng, 1, 102576), vr2(rng, 2, 102577), vr2(rng, 3, 4711), vr3(rng), vr5(rng),
              vr0(rng)]
    smooth, spline_ref = vr5_smooth()
    numors.append(smooth)
    files = {n.name: n.content() for n in numors}
    if spline_ref is not None:
        files["vr5_smooth_spline.tsv"] = spline_ref
    files.update(calibrations(rng))
    rows = []
    for n in numors:
        for field, value in n.expect:
            if isinstance(value, float):
                value = repr(value)
            value = str(value).replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")
            rows.append("%s\t%s\t%s" % (n.name, field, value))
        rows.append("%s\tnumeric_lines\t%s" % (n.name, " ".join(map(str, n.numeric))))
    files["expected.tsv"] = "\n".join(rows) + "\n"
    sx, counts = sxtal_numors(random.Random(77))
    for n in sx:
        files[n.name] = n.content()
    files["expected_sxtal.tsv"] = table([(n.name, n.expect + [("numeric_lines", " ".join(map(str, n.numeric)))])
                                         for n in sx])
    four, alphas = four_circle()
    instruments = [four, laue()]
    for t in instruments:
        files[t.name] = "\n".join(t.lines) + "\n"
    files["expected_instrm.tsv"] = table([(t.name, t.expect) for t in instruments])
    import numpy as np
    files["frame_images.tsv"] = frame_images(counts, np.array(alphas).T, 4, 2)
    # A long text of poorly compressible characters: compress widens its
    # codes to 16 bits, fills its table and clears it.
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \n"
    big = "".join(rng.choice(letters) for _ in range(150000))
    files["lzw_text.txt"] = big
    return files


def compressed(text):
    if not shutil.which("compress"):
        return None
    r = unattended.run(["compress", "-c", "-b", "16"], input=text.encode(), capture_output=True, check=True)
    return r.stdout


def vr9_big(folder):
    """A VR9 numor of 2,000 frames of 2 x 2 pixels, and the fields of a few
    frames (frame, field, value) in vr9_big_expected.tsv."""
    rng = random.Random(2000)
    frames = [[f32(rng.uniform(1.0, 9000.0)) for _ in range(5)] for _ in range(2000)]
    n, _ = sxtal(rng, "VR9", 2000, 2, 4, frames, "omega")
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / n.name).write_text(n.content())
    keep = {1, 2, 3, 1000, 1500, 1999, 2000}
    rows = []
    for field, value in n.expect:
        if field.startswith(("Counts(", "Per_Frame_Values(")):
            frame = int(field.rstrip(")").split(",")[1])
            if frame in keep:
                rows.append("%s\t%s\t%r" % (n.name, field, float(value)))
        elif field in ("N_Frames", "N_Pixels", "Numor"):
            rows.append("%s\t%s\t%s" % (n.name, field, value))
    (folder / "vr9_big_expected.tsv").write_text("\n".join(rows) + "\n")
    return 0


def main():
    if "--vr9-big" in sys.argv:
        return vr9_big(sys.argv[sys.argv.index("--vr9-big") + 1])
    check = "--check" in sys.argv
    try:
        import scipy  # noqa: F401  the spline reference
    except ImportError:
        print("scipy (python3-scipy) not found", file=sys.stderr)
        return 77
    files = build()
    z_sources = {"vr2_l1_102576": "vr2_l1_102576.Z", "lzw_text.txt": "lzw_text.txt.Z"}
    bad = []
    for name, text in files.items():
        path = DATA / name
        if check:
            if not path.exists() or path.read_text() != text:
                bad.append(name)
        else:
            path.write_text(text)
    for source, zname in z_sources.items():
        zpath = DATA / zname
        if check:
            if not shutil.which("gzip"):
                return 77
            if not zpath.exists():
                bad.append(zname)
                continue
            r = unattended.run(["gzip", "-dc"], input=zpath.read_bytes(), capture_output=True)
            if r.returncode != 0 or r.stdout != files[source].encode():
                bad.append(zname + " (gzip -dc)")
        else:
            z = compressed(files[source])
            if z is None:
                print("compress (ncompress) not found: .Z fixtures not rewritten", file=sys.stderr)
                return 77
            zpath.write_bytes(z)
    if bad:
        print("differ from the generator:", ", ".join(bad), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
