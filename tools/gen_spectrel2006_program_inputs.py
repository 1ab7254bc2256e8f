#!/usr/bin/env python3
"""Golden input files of the indexing programs (DICVOL06 .dic, ITO15 .ito,
TREOR90 .inp) and of the propagation-vector search Vectrix (.sat), written
from their fixed layouts by this small writer of Fortran edit descriptors,
for the byte-for-byte checks of the plotter's writers.

One fixed profile (file, instrument, wavelength, title) and three picked
peaks; the dialogs' presets as they stand. DICVOL06, ITO15 and TREOR90 for
each peak type 1 (the profile's wavelength), 2 (Cu), 3 (Mo), 4 (Co): every
program is offered the Kalpha1 line, the "! WAVE:" line gives Kalpha1,
Kalpha2 and 0.5 (Co Kalpha2 1.79285). Vectrix for four x spaces, with the
output choice and the special-k box varied.

Usage: gen_spectrel2006_program_inputs.py [--check]
Files go to spectrel2006/tests/data/program_inputs; with --check they are
compared with the committed ones (exit 1 when one differs)."""
import decimal
import pathlib
import struct
import sys

OUT = pathlib.Path(__file__).resolve().parent.parent / "spectrel2006" / "tests" / "data" / "program_inputs"


def f32(v):
    """The single-precision value the program holds."""
    return struct.unpack("f", struct.pack("f", v))[0]


def F(v, w, d):
    """Fw.d: rounded half away from zero on the exact binary value; the
    leading zero of |v| < 1 only when the field has room; stars when the
    number does not fit."""
    q = decimal.Decimal(v).quantize(decimal.Decimal(1).scaleb(-d), rounding=decimal.ROUND_HALF_UP)
    neg = q < 0
    s = format(abs(q), "f")
    if d == 0:
        s += "."
    if neg:
        s = "-" + s
    if len(s) > w and s.lstrip("-").startswith("0."):
        s = s.replace("0.", ".", 1)
    if len(s) > w:
        return "*" * w
    return s.rjust(w)


def I(v, w):
    s = str(v)
    return "*" * w if len(s) > w else s.rjust(w)


FILE, FOLDER, INSTRUMENT = "sample.dat", "/data/run7", "D1B"
LAMBDA1 = f32(1.2345)
TITLE = "Test pattern CELL:  5.4310 5.4310 5.4310 90.0 90.0 90.0 SPGR: F d -3 m"
PEAKS = [(f32(28.44312), f32(1234.5), f32(56.25)), (f32(47.30125), f32(800.75), f32(60.5)),
         (f32(56.1221), f32(412.25), f32(62.0))]
DATE = " 5/ 3/2026 at  7: 8: 9 "
# Kalpha1, Kalpha2 and the ratio of each peak type.
WAVES = {1: (LAMBDA1, LAMBDA1, 1.0), 2: (f32(1.540599), f32(1.54439), 0.5), 3: (f32(0.70926), f32(0.71354), 0.5),
         4: (f32(1.78892), f32(1.79285), 0.5)}


def wave_line(t):
    l1, l2, r = WAVES[t]
    return "! WAVE: " + "".join(" " + F(v, 8, 5) for v in (l1, l2, r))


def dicvol(t):
    wave = WAVES[t][0]
    n = len(PEAKS)
    lines = ["# Input file for WDICVOL06", "# created by Spectrel-2006:" + DATE.rstrip(), "! DATA FILE: " + FILE,
             "! INSTRM: " + INSTRUMENT, wave_line(t), " " + TITLE[:30].rstrip(),
             "".join(" " + I(v, 3) for v in (n, 2, 1, 1, 1, 1, 0, 0)) + " " * 22 + "! N,ITYPE,JC,JT,JH,JO,JM,JTR",
             F(25, 6, 1) * 3 + F(0, 9, 1) + F(2500, 9, 1) + F(90, 6, 1) + F(125, 6, 1) + " " * 6 +
             "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX",
             " " + F(wave, 8, 5) + "".join(" " + F(0, 8, 3) for _ in range(3)) + " " * 18 + "! WAVE,POIMOL,DENS,DELDEN",
             " " + F(f32(0.03), 8, 3) + " " + F(10, 8, 3) + "".join(I(v, 4) for v in (0, 0, 1, 0, 2)) + " " * 16 +
             "! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, DICVOL06_OPTION, ISUP"]
    lines += [F(p, 14, 5) + F(i, 16, 3) + F(b, 16, 3) for p, i, b in PEAKS]
    return lines


def ito(t):
    wave = WAVES[t][0]
    control = "0" + "0" + " " + "4" + " 0" * 3 + F(3.0, 5, 2) + F(4.5, 5, 2) + F(wave, 10, 5) + " 0" + "0" + "0" + \
        "".join(I(v, 2) for v in (3, 6, 6, 6, 0))
    assert len(control) == 44
    lines = [TITLE[:30].rstrip(), control, F(0, 10, 5) + F(4, 10, 5) + F(14, 10, 5) + F(0, 10, 5)]
    lines += [F(p, 10, 5) for p, _, _ in PEAKS]
    return lines + ["0.0 ", "END"]


def treor(t):
    wave = WAVES[t][0]
    lines = ["! DATA FILE: " + FILE, "! INSTRM: " + INSTRUMENT, wave_line(t), TITLE[:30].rstrip()]
    lines += ["".join("  " + F(v, 12, 5) for v in peak) for peak in PEAKS]
    return lines + [" ", "  CHOICE=3,", "  WAVE=" + F(wave, 8, 5) + ",", "  MONO=" + F(125, 6, 2) + ",",
                    "  VOL=" + F(1500, 7, 0) + ",", "  CEM=" + F(20, 5, 0) + ",", "  MERIT=" + F(10, 5, 0) + ",",
                    "  END*"]


VECTRIX_CASES = [("2theta", "----"), ("TOF", "TOF"), ("2theta", "d-space"), ("2theta", "Q-space")]


def vectrix(v):
    scat, xspace = VECTRIX_CASES[v - 1]
    cell = TITLE.index("CELL:")
    spgr = TITLE.index("SPGR:")
    tol = "  0.300 " if scat.lower() == "2theta" else " 2000.00 "
    lines = ["! Input file for VECTRIX", "! created by Spectrel-2006:" + DATE.rstrip(),
             "! Data file : " + FOLDER + "/" + FILE, "TITLE " + TITLE[:cell].rstrip(), "SPGR    " + TITLE[spgr + 5:].rstrip(),
             "CELL    " + TITLE[cell + 5:spgr].rstrip()]
    output = v % 4  # the radio button chosen: none, short, long, none of the intermediate results
    if output:
        lines.append(["", "SHORT-OUTPUT", "LONG-OUTPUT", "NO-OUTPUT"][output])
    if v % 2 == 0:
        lines.append("K_COMMENSURATE")
    lines.append(("TOFTOL " if scat == "TOF" else "CWTOL ") + F(LAMBDA1, 14, 5).rstrip() + "  " + tol.rstrip())
    lines += ["K_RANGE " + "   0.0  0.5    0.0  0.5    0.0  0.5", "K_DIV   " + "      100         100         100",
              "! peak_position  peak_intensity  peak_background"]
    name = {"2theta": "2THETA_LIST  ", "----": "2THETA_LIST  ", "tof": "TOF_LIST  ", "d-space": "D_LIST  ",
            "q-space": "Q_LIST  ", "s-space": "D*_LIST  "}[xspace.lower()]
    lines.append(name + I(len(PEAKS), 5))
    lines += ["".join(F(x, 15, 5) for x in peak) for peak in PEAKS]
    return lines


def files():
    for t in (1, 2, 3, 4):
        yield f"dicvol_{t}.dic", dicvol(t)
        yield f"ito_{t}.ito", ito(t)
        yield f"treor_{t}.inp", treor(t)
        yield f"vectrix_{t}.sat", vectrix(t)


def main():
    check = "--check" in sys.argv[1:]
    bad = 0
    OUT.mkdir(parents=True, exist_ok=True)
    for name, lines in files():
        text = "\n".join(lines) + "\n"
        path = OUT / name
        if check:
            if not path.exists() or path.read_text() != text:
                print("differs:", path)
                bad += 1
        else:
            path.write_text(text)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
