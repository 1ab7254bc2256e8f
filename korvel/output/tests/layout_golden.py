#!/usr/bin/env python3
"""Writes the golden files of the profile layouts from their fixed formats.

The fixtures are the ones profile_layouts_test.cpp builds; the lines are put
together here from the edit descriptors alone (Fw.d rounded half away from
zero on the single-precision value, Iw right-aligned, asterisks when a value
does not fit), so the files do not come from the writers they check.
Run it by hand after a deliberate change of a fixture:
    python3 layout_golden.py data/layouts
"""
import struct
import sys
from decimal import Decimal, ROUND_HALF_UP
from pathlib import Path


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def F(x, w, d):
    v = Decimal(f32(x)).quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_UP)
    s = f"{abs(v):.{d}f}"
    if d == 0:
        s += "."
    neg = x < 0 and v == 0 or v < 0
    if neg:
        s = "-" + s
    if len(s) > w and s.lstrip("-").startswith("0."):
        s = s.replace("0.", ".", 1)
    return "*" * w if len(s) > w else s.rjust(w)


def I(n, w):
    s = str(n)
    return "*" * w if len(s) > w else s.rjust(w)


def code(h, k, l, c, phase):
    """The packed reflection code: l, k, h + 128 in bytes 0 to 2, a 3-bit
    code in bits 24-26, the phase from bit 27; phases 9 to 16 negative."""
    u = ((phase - 8 if phase > 8 else phase) << 27) | (c << 24) | ((h + 128) << 16) | ((k + 128) << 8) | (l + 128)
    return -u if phase > 8 else u


def block(values, per_line, fmt):
    if not values:
        return "\n"
    out = ""
    for i in range(0, len(values), per_line):
        out += "".join(fmt(v) for v in values[i:i + per_line]) + "\n"
    return out


# ---- the fixture of the fixed-column profile file -----------------------------------
TITLE = (" Si standard" + "  " + "  CELL: " + F(5.43088, 10, 5) * 3 + F(90.0, 10, 4) * 3 + "   SPGR: "
         + "F d -3 m".ljust(20) + "   TEMP:  " + F(295.5, 8, 2))
N = 10
Y = [100.0 + 10.5 * i for i in range(1, N + 1)]
YC = [98.25 + 10.0 * i for i in range(1, N + 1)]
REFL = [((1, 1, 1), 0, 1, 10.234, 0), ((2, 0, 0), 1, 1, 10.5, 0), ((1, 0, -1), 0, 2, 10.75, 1)]
ZERO, DTT1, DTT2 = 0.0125, 0.01, -0.02
LAMBDA = (1.5406, 1.5444)


def fixed_prf(ymax):
    d = 4 if ymax < 100 else 3 if ymax < 1000 else 2 if ymax < 10000 else 1 if ymax < 100000 else 0
    s = TITLE + "\n"
    s += "3111   1.0000" + F(ZERO, 9, 4) + "\n"
    s += F(10.9, 8, 3) + F(10.0, 8, 3) + F(0.1, 8, 5) + I(8, 8) + I(0, 8) + "\n"
    s += I(2, 3) + I(N, 7) + F(LAMBDA[0], 10, 5) + F(LAMBDA[1], 10, 5) + F(ZERO, 10, 5) + F(DTT1, 10, 5) \
        + F(DTT2, 10, 5) + "\n"
    s += I(2, 5) + I(1, 5) + I(0, 5) + I(1, 5) + "\n"
    s += block(Y, 8, lambda v: F(v, 7, d) + " ")
    s += block(YC, 8, lambda v: F(v, 7, d) + " ")
    s += block([code(*r[0], r[1], r[2]) for r in REFL], 8, lambda v: I(v, 10))
    s += block([r[3] for r in REFL], 10, lambda v: F(v, 8, 3))
    s += I(1, 8) + "\n" + F(10.45, 8, 2) + F(10.55, 8, 2) + "\n"
    s += F(0.5, 10, 5) + F(0.0, 10, 5) + F(0.5, 10, 5) + "\n"
    s += block([r[4] for r in REFL], 24, lambda v: I(v, 3))
    return s


# ---- the profile listing of 500 points ------------------------------------------------
def listing(npts, title):
    x = [5.0 + 0.25 * i for i in range(1, npts + 1)]
    y = [1000.25 + 7.0 * i for i in range(1, npts + 1)]
    yc = [990.0 + 7.0 * i for i in range(1, npts + 1)]
    var = [10.0 + 3.0 * i for i in range(1, npts + 1)]
    xd = 0 if title.startswith(("T.O.F.", "Energy")) else 3

    def group(i):
        return " " + F(x[i - 1], 7, xd) + F(y[i - 1], 8, 0) + F(yc[i - 1], 8, 0) + F(var[i - 1], 8, 0)

    heading = "1 " + title * 4
    pages = npts // 240
    s = "" if pages else heading + "\n \n"
    for q in range(pages):
        s += heading + "\n"
        for r in range(1, 61):
            s += "".join(group(240 * q + 60 * g + r) for g in range(4)) + "\n"
        s += "\n"
    rest = npts - 240 * pages
    if rest > 0:
        s += "\n" + heading + "\n"
        full, more = divmod(rest, 60)
        for r in range(1, 61):
            groups = full + 1 if r <= more else full
            s += "".join(group(240 * pages + 60 * (g - 1) + r) for g in range(1, groups + 1)) + "\n"
    return s


# ---- the IGOR file of the fixture, ymax 1000 -------------------------------------------
DATE, TIME = "19/12/2026", "20:30:15.1"


def igor():
    yc = list(YC)
    yc[4] = 1000.0
    x = [10.0 + 0.1 * i for i in range(N)]
    k, q = 33, 8                       # int(1000 / 30), k / 4
    dmax = max(Y[i] - yc[i] for i in range(N))
    s = "IGOR\nWAVES     TwoTheta,       Iobs,   Icalc,  Diff\nBEGIN\n"
    for i in range(N):
        s += F(x[i], 12, 3) + F(Y[i], 12, 2) + F(yc[i], 12, 2) + F(f32(Y[i]) - f32(yc[i]), 12, 2) + "\n"
    s += "END\n"
    for p in (1, 2):
        s += "WAVES     Phase%d, tik%d\nBEGIN\n" % (p, p)
        for r in REFL:
            if r[2] == p:
                s += F(f32(r[3]) + f32(ZERO), 12, 3) + " " + I(-k, 10) + "\n"
        s += "END\n"
    bar = -(2 * k + q)
    s += "WAVES Excrg1, excl1\nBEGIN\n" + F(10.45, 12, 2) + " " + I(bar, 10) + "\n" + F(10.55, 12, 2) + " " \
        + I(bar, 10) + "\nEND\n"
    s += "X Silent 1\nX DefaultFont Times\nX Display Iobs, Icalc, Diff vs TwoTheta\n"
    s += "X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)\n"
    s += "X SetAxis bottom " + F(10.0, 8, 2) + ", " + F(10.9, 8, 2) + "\nX Modify lsize(Iobs)=2\n"
    s += "X Modify offset(Diff)={0," + I(-int(dmax + 2 * (k + q)), 7) + "}\n"
    s += "X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)\n"
    s += "X Modify mirror(left)=2, mirror(bottom)=2\nX Modify gfSize=12\n"
    s += "X Append excl1 vs Excrg1\nX Modify mode(excl1)=7, hbFill(excl1)=4\nX Modify rgb(excl1)=(6421,62320,64794)\n"
    s += "X Append tik1 vs Phase1\nX Modify mode(tik1)=1\nX Append tik2 vs Phase2\nX Modify mode(tik2)=1\n"
    s += "X Modify offset(tik2)={0," + I(-(k + q), 6) + "}\n"
    s += ('X TextBox /F=2/S=3/A=RT "Files: si_job\\rDate of fit: \\Z09 ' + DATE + "/ " + TIME
          + "\\Z12\\rSilicon\\rMagnetic phase\\rChi2 = " + F(1.234, 7, 2) + '"\n')
    s += 'X Label left "\\Z14Intensity"\nX Label bottom "\\Z142-Theta (in degrees)"\n'
    s += "X TileWindows/O=1/C\nX ShowInfo\nX | Title of data set:  Si standard\n"
    s += "X | Date of run: " + DATE + " / " + TIME + "\nX Beep\nX Beep\n"
    return s


# ---- the .bac and .sim files: 12 points from 10 (step 0.1), zero 0.05 --------------------
BZ = 0.05
BX = [10.0 + 0.1 * i for i in range(12)]
BB = [50.25 + 2.0 * i for i in range(12)]            # background
BY = [60.0 + 3.5 * i for i in range(12)]
BYC = [12.25 + 1.0 * i for i in range(12)]           # without the background at this step
BVAR = [60.0 + 3.0 * i for i in range(12)]
BY[3] = BB[3] + BYC[3] - 2.5                        # a difference of -2.5


def nint(v):
    return int(Decimal(f32(v)).to_integral_value(rounding=ROUND_HALF_UP))


def bac(ppl, const_step):
    data, job = "si_data".ljust(512), "si_job".ljust(512)
    diff = [f32(f32(BY[i]) - f32(BB[i])) - f32(BYC[i]) for i in range(12)]
    if ppl == 4:
        s = "XYDATA\nZero-corrected difference pattern + background of:" + job + "\n"
        s += "INTER   1.0  1.0  0" + F(0.1, 14, 6) + "\nTEMP  " + F(295.5, 12, 4) + "\n"
        s += "2Theta/TOF/E(KeV)     Intensity         Sigma\n" + "-" * 45 + "\n"
        for i in range(12):
            s += F(f32(BX[i]) - f32(BZ), 17, 4) + F(f32(BY[i]) - f32(BYC[i]), 14, 2) + F(BVAR[i] ** 0.5, 14, 2) + "\n"
        return s
    values = BB if ppl == 2 else diff
    if const_step:
        s = F(10.0 - BZ, 16, 6) + F(0.1, 16, 6) + F(f32(11.1) - f32(BZ), 16, 6)
        s += ("  Background of: " + data if ppl == 2 else "  Difference of: " + job) + "\n"
        s += block([nint(v) for v in values], 10, lambda v: I(v, 8))
        return s
    s = ("!  Background of: " + data if ppl == 2 else "!  Difference pattern for : " + job) + "\n"
    for i in range(12):
        s += F(f32(BX[i]) - f32(BZ), 14, 4) + F(values[i], 14, 4) + "\n"
    return s


def sim():
    title = "COMM Si simulation".ljust(150)
    s = F(10.0, 16, 6) + F(0.1, 16, 6) + F(11.1, 16, 6) + "  " + title[4:150] + "\n"
    return s + block([nint(v) for v in BY], 8, lambda v: I(v, 10))


# ---- the plot-group file: two curves of three points ----------------------------------------
def sgf():
    s = "\n# .SGF (Spectrel Graphics file) created by Korvel:\n# 19-12-2026  at 20:30:15\n#\n"
    s += "# X SPACE:           1  0\n# MAIN LEGEND TEXT:  COMM anomalous test\n"
    s += "# X LEGEND TEXT   : SinTheta/Lambda (1/Angtr.)\n# Y LEGEND TEXT   : Dif-Intensity (a.u.)\n"
    s += "# XMIN XMAX: " + F(0.25, 14, 6) + F(0.75, 14, 6) + F(0.25, 14, 6) + F(0.75, 14, 6) + I(1, 4) + I(1, 4) + "\n"
    s += "# YMIN YMAX: " + F(-12.5, 14, 6) + F(2.0e7, 14, 6) + F(-12.5, 14, 6) + F(2.0e7, 14, 6) + I(1, 4) + I(1, 4) + "\n"
    for line in ["# X AND Y GRADUATIONS:   6  8  5  5",
                 "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1",
                 "# GRID (X and Y):            0  0",
                 "# FRAME FEATURES:           0.70    3    3    1    4    3",
                 "# DRAW ERROR BARRS       :  N",
                 "# MAIN TITLE COLOR       :  RGB(  0,  0,  0)",
                 "# X LEGEND COLOR         :  RGB(  0,  0,  0)",
                 "# Y LEGEND COLOR         :  RGB(  0,  0,  0)",
                 "# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
                 "# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
                 "# BACKGROUND SCREEN COLOR:  RGB(240,202,166)",
                 "# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)",
                 "# BACKGROUND PLOT COLOR  :  RGB(255,255,255)",
                 "# PLOT FRAME COLOR       :  RGB(  0,  0,  0)"]:
        s += line + "\n"
    s += "# NUMBER OF PATTERNS:            2          \n"
    curves = [(" Observed: a minus b", " Delta{Yobs(res)-Yobs(nres)} ", "1.0", "RGB(  0,  0,255)", "0", [1.5, -2.25, 2.0e7]),
              (" Calculated: a minus b", " Delta{Ycal(res)-Ycal(nres)}", "0.0", "RGB(  0,  0,  0) ", "1", [0.0, -12.5, -1.0e6])]
    for i, (name, title, size, rgb, style, y) in enumerate(curves, 1):
        s += "#" + "-" * 128 + "\n# >>>>>>>> PATTERN #: " + I(i, 6) + "\n"
        s += "#        FILE NAME  : " + name + "\n#            TITLE  : " + title + "\n"
        s += "#  NUMBER OF POINTS : " + I(len(y), 10) + "\n#            MARKER : 4\n"
        s += "#              SIZE : " + size + "\n#          RGBCOLOR : " + rgb + "\n"
        s += "#             STYLE : " + style + "\n#         PEN WIDTH : 1\n#        DATA: X Y  \n"
        for j, v in enumerate(y):
            s += F(f32(0.25) + f32(j * f32(0.25)), 10, 6) + F(v, 14, 6) + "\n"
    return s + "# END OF FILE \n"


# ---- the Grace project of the fixture -------------------------------------------------------
def grace(blocks, ymax):
    import json
    import numpy as np
    b = json.loads(blocks.read_text())
    f = np.float32
    x = [float(f(10.0) + f(0.1) * f(i)) for i in range(N)]
    yc = [f(v) for v in YC]
    e, inside = [], []
    for i in range(N):
        out = 10.45 <= f(x[i]) <= 10.55
        inside.append(out)
        e.append(f((f(0.0) if out else f(Y[i]) - yc[i])) - f(0.25) * f(ymax))
    dmin = min(e)
    d, ty = (4, 100) if ymax < 1000 else (3, 1000) if ymax < 10000 else (2, 10000)
    while int(Decimal((ymax - float(dmin)) / ty).to_integral_value(rounding=ROUND_HALF_UP)) >= 10:
        ty *= 2
    s = "".join(l + "\n" for l in b["b1"])
    s += '@timestamp def  "    Date: 19/12/2026  Time: 20:30:15.123" \n'
    s += "".join(b["b2"][i][r] + "\n" for r in range(5) for i in range(7))
    s += "".join(l + "\n" for l in b["b3"])
    s += "@    world xmin " + F(x[0], 14, 5) + "\n@    world xmax " + F(x[-1], 14, 5) + "\n"
    s += "@    world ymin " + F(dmin, 14, 2) + "\n@    world ymax " + F(ymax, 14, 2) + "\n"
    s += "".join(l + "\n" for l in b["b4"])
    s += '@    title "  Si standard " \n' + "".join(l + "\n" for l in b["b5"]) + "".join(l + "\n" for l in b["b6"])
    for i in range(51):
        s += b["b7"][i][0] + (I(10, 8) if i == 15 else "") + "\n"
    for i in range(51):
        s += b["b7"][i][1] + (I(ty, 8) if i == 15 else "") + "\n"
    s += "".join(l + "\n" for l in b["b8"])
    s += "".join("@    s%d %s\n" % (k, b["b9"][i][k]) for k in range(4) for i in range(49))
    for k, values in enumerate([Y, yc, e]):
        s += "@target G0.S%d\n@type xy\n" % k
        s += "".join(F(x[i], 12, 5) + F(values[i], 12, d) + "\n" for i in range(N) if not inside[i])
    s += "@target G0.S3\n@type xy\n"
    h = int(f(ymax) * f(0.0625))
    for (hkl, c, phase, x0, ivk) in REFL:
        t = f(x0) / f(57.2958)
        pos = f(f(f(f(x0) + f(ZERO)) + f(0.0)) + f(DTT1) * np.cos(f(0.5) * t)) + f(DTT2) * np.sin(t)
        if not 10.45 <= f(pos) <= 10.55:
            s += F(float(pos), 12, 5) + I(h * (1 - phase), 10) + "\n"
    return s


def main():
    out = Path(sys.argv[1])
    (out / "fixed_ymax205.prf").write_text(fixed_prf(205.0))
    (out / "igor_ymax1000.prf").write_text(igor())
    for ppl in (2, 3, 4):
        for const_step in (True, False):
            (out / ("ppl%d_%s.bac" % (ppl, "constant" if const_step else "variable"))).write_text(bac(ppl, const_step))
    (out / "simulated.sim").write_text(sim())
    (out / "two_curves.sgf").write_text(sgf())
    (out / "grace_ymax1000.agr").write_text(grace(out / "grace_blocks.json", 1000.0))
    (out / "grace_ymax9000.agr").write_text(grace(out / "grace_blocks.json", 9000.0))
    (out / "listing_500.txt").write_text(listing(500, "2THETA   YOBS    YCALC VARIANCE "))
    (out / "listing_25_energy.txt").write_text(listing(25, "Energy   YOBS    YCALC VARIANCE "))


if __name__ == "__main__":
    main()
