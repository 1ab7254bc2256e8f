#!/usr/bin/env python3
"""Checks the plotter's crystal tools against gemmi and its calculations
against numpy:
- the reflection list of one group of every crystal system up to 2theta
  150 degrees (positions to 1e-3 degree, multiplicities), with the
  reflections gemmi finds allowed, unique under the Laue group;
- each of the 230 symbols of the space-group list read by gemmi as the
  group of its number (the old cubic notation "m 3" being "m -3");
- the cell volume against gemmi's UnitCell.volume;
- the straight-line fit against numpy.polyfit, the packed real transform
  and the complex transform against numpy.fft (exp(+2 pi i isign j k / n),
  no normalisation);
- the reflection list written in a scratch folder of the run's own, never
  one standing under a name another run could have taken, and removed.

Usage: check_spectrel_crystal.py <crystal_dump program>
Exit 0 when all agree, 1 when one does not, 77 when gemmi or numpy is
missing."""
import math
import os
import re
import sys
import tempfile

import unattended

try:
    import gemmi
    import numpy as np
except ImportError:
    print("gemmi or numpy is not installed (Debian packages python3-gemmi, python3-numpy)")
    sys.exit(77)

DUMP = sys.argv[1]
WAVELENGTH = 1.5406
TWO_THETA_MAX = 150.0
# One group of every crystal system: number, gemmi's symbol, cell.
GROUPS = [
    (2, "P -1", (5.1, 6.2, 7.3, 80.0, 95.0, 105.0)),
    (14, "P 1 21/c 1", (5.5, 6.5, 7.5, 90.0, 103.0, 90.0)),
    (62, "P n m a", (5.6, 7.7, 5.4, 90.0, 90.0, 90.0)),
    (141, "I 41/a m d:1", (3.78, 3.78, 9.51, 90.0, 90.0, 90.0)),
    (167, "R -3 c:H", (4.7588, 4.7588, 12.991, 90.0, 90.0, 120.0)),
    (194, "P 63/m m c", (3.21, 3.21, 5.21, 90.0, 90.0, 120.0)),
    (227, "F d -3 m:1", (5.431, 5.431, 5.431, 90.0, 90.0, 90.0)),
]


def run(*args):
    return unattended.run([DUMP] + [str(a) for a in args], check=True, capture_output=True, text=True).stdout


def gemmi_list(symbol, cell):
    sg = gemmi.SpaceGroup(symbol)
    uc = gemmi.UnitCell(*cell)
    ops = sg.operations()
    dmin = WAVELENGTH / (2 * math.sin(math.radians(TWO_THETA_MAX / 2)))
    lim = [int(2 * x / dmin) + 2 for x in cell[:3]]
    seen, out = set(), []
    for h in range(-lim[0], lim[0] + 1):
        for k in range(-lim[1], lim[1] + 1):
            for l in range(-lim[2], lim[2] + 1):
                hkl = (h, k, l)
                if hkl == (0, 0, 0) or hkl in seen:
                    continue
                d = uc.calculate_d(list(hkl))
                if d < dmin or ops.is_systematically_absent(list(hkl)):
                    continue
                equiv = set()
                for op in ops.sym_ops:
                    e = tuple(op.apply_to_hkl(list(hkl)))
                    equiv.add(e)
                    equiv.add(tuple(-x for x in e))
                seen |= equiv
                tt = 2 * math.degrees(math.asin(WAVELENGTH / (2 * d)))
                out.append((tt, len(equiv)))
    return sorted(out)


def check_lists():
    bad = 0
    for number, symbol, cell in GROUPS:
        text = run("hkl", number, *cell, WAVELENGTH, TWO_THETA_MAX)
        rows = [l.split() for l in text.splitlines()[15:] if l.strip()]
        ours = sorted((float(r[7]), int(r[4])) for r in rows)
        ref = gemmi_list(symbol, cell)
        if len(ours) != len(ref):
            print(f"group {number}: {len(ours)} reflections, gemmi {len(ref)}")
            bad += 1
            continue
        for (t1, m1), (t2, m2) in zip(ours, ref):
            if abs(t1 - t2) > 1.0e-3 + 5.0e-4 or m1 != m2:  # 3 decimals printed
                print(f"group {number}: 2theta {t1} mult {m1}, gemmi {t2:.4f} mult {m2}")
                bad += 1
                break
    return bad


def check_scratch():
    """The hkl lists are written in a folder made anew for the run: a file
    standing in the temporary folder under the name the run's process number
    would give (another run's, another user's) changes nothing, and nothing
    is left there afterwards."""
    number, _, cell = GROUPS[-1]
    args = [DUMP, "hkl", number, *cell, WAVELENGTH, TWO_THETA_MAX]
    expected = run(*args[1:])
    with tempfile.TemporaryDirectory(prefix="crystal_dump_check_") as tmp:

        def plant():
            with open(os.path.join(tmp, f"crystal_dump_{os.getpid()}"), "w") as f:
                f.write("left by another run\n")

        r = unattended.run([str(a) for a in args], capture_output=True, text=True, env=dict(os.environ, TMPDIR=tmp),
                           preexec_fn=plant)
        # The planted file is the one file; anything else is the run's.
        left = sorted(n for n in os.listdir(tmp) if not os.path.isfile(os.path.join(tmp, n)))
        if r.returncode != 0 or r.stdout != expected:
            print(f"hkl beside a planted file: exit code {r.returncode}, {'same' if r.stdout == expected else 'other'}"
                  f" list\n{r.stderr[-500:]}")
            return 1
        if left or len(os.listdir(tmp)) != 1:
            print(f"hkl left {left} in its temporary folder")
            return 1
    return 0


def check_symbols():
    bad = 0
    for line in run("symbols").splitlines():
        number, symbol = line.split(" ", 1)
        tried = [symbol, re.sub(r"^([PCIFR]) ([MNAD]) 3", r"\1 \2 -3", symbol)]
        found = None
        for t in tried:
            try:
                found = gemmi.find_spacegroup_by_name(t)
            except ValueError:
                found = None
            if found is not None:
                break
        if found is None or found.number != int(number):
            print(f"{number} {symbol}: gemmi reads {found.number if found else None}")
            bad += 1
    return bad


def check_volumes():
    bad = 0
    for cell in [(5.431, 5.431, 5.431, 90, 90, 90), (3, 3, 5, 90, 90, 120), (5.1, 6.2, 7.3, 80, 95, 105)]:
        ours = float(run("volume", *cell))
        ref = gemmi.UnitCell(*cell).volume
        if abs(ours - ref) > 2.0e-3:  # three decimals of a float volume
            print(f"volume {cell}: {ours}, gemmi {ref:.4f}")
            bad += 1
    return bad


def check_numpy():
    bad = 0
    x = np.array([1.0, 2.0, 3.0, 4.5, 7.0])
    y = np.array([1.0, 3.0, 5.5, 7.0, 13.0])
    a, b, chi2 = (float(v) for v in run("fit", *[v for p in zip(x, y) for v in p]).split())
    ra, rb = np.polyfit(x, y, 1)
    rchi2 = float(np.sum((y - (ra * x + rb)) ** 2))
    if abs(a - ra) > 1e-5 or abs(b - rb) > 1e-5 or abs(chi2 - rchi2) > 1e-4:
        print(f"line fit {a} {b} {chi2}, numpy {ra} {rb} {rchi2}")
        bad += 1
    rng = np.random.default_rng(7)
    n = 64
    data = rng.normal(size=n).astype(np.float32)
    packed = np.array([float(v) for v in run("realft", *data).split()])
    full = np.conj(np.fft.fft(data.astype(np.float64)))  # sum y_j exp(+2 pi i j k / n)
    ref = np.empty(n)
    ref[0], ref[1] = full[0].real, full[n // 2].real
    ref[2::2], ref[3::2] = full[1:n // 2].real, full[1:n // 2].imag
    if np.max(np.abs(packed - ref)) > 1e-4 * np.max(np.abs(ref)):
        print(f"realft: largest difference {np.max(np.abs(packed - ref))}")
        bad += 1
    z = (rng.normal(size=32) + 1j * rng.normal(size=32)).astype(np.complex64)
    for sign in (1, -1):
        flat = np.empty(64, dtype=np.float32)
        flat[0::2], flat[1::2] = z.real, z.imag
        got = np.array([float(v) for v in run("fourier", sign, *flat).split()])
        ours = got[0::2] + 1j * got[1::2]
        ref = np.fft.fft(z.astype(np.complex128)) if sign < 0 else 32 * np.fft.ifft(z.astype(np.complex128))
        if np.max(np.abs(ours - ref)) > 1e-4 * np.max(np.abs(ref)):
            print(f"fourier {sign}: largest difference {np.max(np.abs(ours - ref))}")
            bad += 1
    return bad


def main():
    bad = check_lists() + check_scratch() + check_symbols() + check_volumes() + check_numpy()
    if bad:
        print(f"{bad} disagreements")
        return 1
    print("crystal tools and calculations agree with gemmi and numpy")
    return 0


if __name__ == "__main__":
    sys.exit(main())
