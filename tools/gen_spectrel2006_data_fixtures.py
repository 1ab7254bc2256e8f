#!/usr/bin/env python3
"""Writes the data files of the Spectrel-2006 data-file tests: one simulated
powder pattern (numpy, fixed seed: three Gaussian peaks on a sloping
background with Poisson counts) in the layouts that the pattern readers and
xyconv (Debian libxy-bin) both read.

Usage: gen_spectrel2006_data_fixtures.py [--check]
With --check the files are compared with the committed ones (exit 1 when
one differs); 77 when numpy is missing."""
import pathlib
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is not installed (Debian package python3-numpy)")
    sys.exit(77)

OUT = pathlib.Path(__file__).resolve().parent.parent / "spectrel2006" / "tests" / "data" / "patterns"
TITLE = "Simulated pattern seed 7"
LAMBDA1, LAMBDA2 = 1.540560, 1.544390
X0, STEP, N = 10.0, 0.05, 240


def pattern():
    rng = np.random.default_rng(7)
    x = X0 + STEP * np.arange(N)
    mean = 200 + 2 * (x - X0)
    for pos, height, width in ((14.0, 3000, 0.12), (17.5, 1500, 0.15), (20.5, 800, 0.2)):
        mean += height * np.exp(-0.5 * ((x - pos) / width) ** 2)
    y = rng.poisson(mean).astype(int)
    return x, y


def files():
    x, y = pattern()
    xs = [f"{v:.2f}" for v in x]
    sig = [f"{np.sqrt(v):.4f}" for v in y]
    out = {}
    # The x y layouts: a title line, then the columns.
    out["sim.xy"] = f"{TITLE}\n" + "".join(f"{a} {b}\n" for a, b in zip(xs, y))
    out["sim.xye"] = f"{TITLE}\n" + "".join(f"{a} {b} {s}\n" for a, b, s in zip(xs, y, sig))
    out["sim.xys"] = (f"XYDATA\nTITLE {TITLE}\nCOND: xrays_cw-2theta-test\n"
                      f"FILE: sim.xys   Wavelengths: {LAMBDA1:10.5f}{LAMBDA2:10.5f}   0.50000\n"
                      "! 2theta  Y  Sigma\n! -\n" +
                      "".join(f"{a:>14} {b:13.5f} {s:>13}\n" for a, b, s in zip(xs, y, sig)))
    counts = "".join(f"{v:7d}" + ("\n" if i % 8 == 7 else "") for i, v in enumerate(y))
    out["sim.uxd"] = (f"; {TITLE}\n_FILEVERSION=1\n_WL1={LAMBDA1:.6f}\n_WL2={LAMBDA2:.6f}\n_WLRATIO=0.500000\n\n"
                      "; (Data for Range number 1)\n_DRIVE='COUPLED'\n_STEPTIME=1.000000\n"
                      f"_STEPSIZE={STEP:.6f}\n_STEPMODE='C'\n_START={X0:.6f}\n_2THETA={X0:.6f}\n"
                      f"_STEPCOUNT={N}\n_COUNTS\n" + counts + ("" if N % 8 == 0 else "\n"))
    out["sim.xrdml"] = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                        '<xrdMeasurements xmlns="http://www.xrdml.com/XRDMeasurement/1.0">\n'
                        '<xrdMeasurement measurementType="Scan" status="Completed">\n'
                        '<usedWavelength intended="K-Alpha 1">\n'
                        f'<kAlpha1 unit="Angstrom">{LAMBDA1:.7f}</kAlpha1>\n'
                        f'<kAlpha2 unit="Angstrom">{LAMBDA2:.7f}</kAlpha2>\n'
                        '<kBeta unit="Angstrom">1.3922500</kBeta>\n'
                        '<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n</usedWavelength>\n'
                        '<scan appendNumber="0" mode="Continuous" scanAxis="Gonio" status="Completed">\n'
                        '<dataPoints>\n<positions axis="2Theta" unit="deg">\n'
                        f'<startPosition>{X0:.4f}</startPosition>\n'
                        f'<endPosition>{X0 + STEP * (N - 1):.4f}</endPosition>\n</positions>\n'
                        '<commonCountingTime unit="seconds">1.00</commonCountingTime>\n'
                        '<intensities unit="counts">' + " ".join(str(v) for v in y) + '</intensities>\n'
                        '</dataPoints>\n</scan>\n</xrdMeasurement>\n</xrdMeasurements>\n')
    out["sim.cif"] = ("data_sim\n_pd_block_id sim\n_diffrn_radiation_probe x-ray\n"
                      f"_pd_proc_number_of_points {N}\n\nloop_\n_pd_proc_point_id\n_pd_proc_2theta_corrected\n"
                      "_pd_proc_intensity_total\n\n" +
                      "".join(f"{i + 1} {a} {b}({max(1, int(round(np.sqrt(b))))})\n"
                              for i, (a, b) in enumerate(zip(xs, y))))
    ints = "".join(f"{v:8d}" + ("\n" if i % 10 == 9 else "") for i, v in enumerate(y))
    out["sim.dmc"] = (f"{TITLE}\nsecond line\n  {X0:.2f} {STEP:.2f} {X0 + STEP * (N - 1):.2f}\n" + ints +
                      ("" if N % 10 == 0 else "\n"))
    return out


def main():
    check = "--check" in sys.argv[1:]
    bad = 0
    for name, text in files().items():
        path = OUT / name
        if check:
            if not path.exists() or path.read_text() != text:
                print(f"{path} differs from its generator")
                bad += 1
        else:
            OUT.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
