#!/usr/bin/env python3
"""Small profile files of the plotter's further layouts, written from the
layouts of the refinement program (fixed-column file, single-crystal list)
and of the pair-distribution program (G(r) file and its pairs file), with
the values a reader must find in them, computed here with numpy.

    gen_spectrel_profile_fixtures.py           writes spectrel2006/tests/data/
    gen_spectrel_profile_fixtures.py --check   compares with the committed files
"""
import os
import sys
import tempfile

try:
    import numpy as np
except ImportError:  # a skip on a developer's machine, a failure in CI
    print("numpy is not installed")
    sys.exit(77)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "spectrel2006", "tests", "data")


def F(x, w, d):
    # Fw.d; with no decimals the number still ends with its point.
    t = f"{x:{w}.{d}f}" if d > 0 else f"{x:{w - 1}.0f}."
    return "*" * w if len(t) > w else t


def I(n, w):
    t = f"{n:{w}d}"
    return "*" * w if len(t) > w else t


def code(phase, lam, h, k, l):
    c = (h + 128) * 65536 + (k + 128) * 256 + (l + 128) + lam * 2**24
    return c + phase * 2**27 if phase <= 8 else -(c + (phase - 8) * 2**27)


def blocks(values, per, fmt):
    out = []
    for i in range(0, len(values), per):
        out.append("".join(fmt(v) for v in values[i:i + per]) + "\n")
    return out


def fixed_column():
    """Two phases, 30 points from 20 degrees, one excluded region, a vector."""
    thmin, step, n = 20.0, 0.25, 30
    glb1, glb8, glb9 = 0.05, 0.1, -0.02
    x = thmin + step * np.arange(n)
    yobs = np.round(100 + 900 * np.exp(-0.5 * ((x - 23.0) / 0.3) ** 2))
    ycal = np.round(98 + 880 * np.exp(-0.5 * ((x - 23.0) / 0.31) ** 2))
    refl = [(1, 1, 0, -1, 23.0), (2, 2, 1, 0, 24.5), (1, 0, 0, 6, 26.0)]
    lines = ["Fixed layout  CELL: 4.76 4.76 12.99\n", "3111   1.0000   0.0500\n",
             F(x[-1], 8, 3) + F(thmin, 8, 3) + F(step, 8, 5) + I(8, 8) + "\n",
             I(2, 3) + I(n, 7) + F(1.5406, 10, 5) + F(1.5444, 10, 5) + F(glb1, 10, 5) + F(glb8, 10, 5) +
             F(glb9, 10, 5) + "\n",
             I(2, 5) + I(1, 5) + I(1, 5) + I(0, 5) + "\n"]
    lines += blocks(list(yobs), 8, lambda v: F(v, 7, 0) + " ")
    lines += blocks(list(ycal), 8, lambda v: F(v, 7, 0) + " ")
    lines += blocks([code(p, 1, h, k, l) for p, h, k, l, _ in refl], 8, lambda v: I(v, 10))
    lines += blocks([pos for *_, pos in refl], 10, lambda v: F(v, 8, 3))
    lines += [I(1, 8) + "\n", F(26.5, 8, 2) + F(27.5, 8, 2) + "\n"]
    lines += [F(0.5, 10, 5) + F(0.0, 10, 5) + F(0.5, 10, 5) + "\n"]
    lines += blocks([1, 0, 0], 24, lambda v: I(v, 3))
    shift = lambda v: v - (glb1 + glb8 * np.cos(np.radians(v / 2)) + glb9 * np.sin(np.radians(v / 2)))
    expect = ["points " + str(n) + "\n"]
    expect += [f"{shift(a):.6f} {b:.1f} {c:.1f}\n" for a, b, c in zip(x, yobs, ycal)]
    expect += ["reflections " + str(len(refl)) + "\n"]
    expect += [f"{p} {h} {k} {l} {pos:.3f}\n" for p, h, k, l, pos in refl]
    lo, hi = shift(26.5), shift(27.5)
    expect += [f"excluded {lo:.6f} {hi:.6f}\n"]
    xs = shift(x)  # points and limits both corrected
    inside = (xs >= lo) & (xs <= hi)
    expect += [f"ymax {max(yobs[~inside].max(), ycal[~inside].max()):.1f}\n"]
    return "".join(lines), "".join(expect)


def single_crystal():
    s = np.array([0.12, 0.25, 0.31, 0.44])
    fo = np.array([250.0, 120.5, 80.25, 40.0])
    fc = np.array([248.0, 118.0, 83.0, 41.5])
    sig = np.array([3.0, 2.5, 1.5, 1.25])
    hkl = [(0, 0, 3), (1, 0, -1), (0, 0, 6), (1, 1, 0)]
    lines = ["Corundum single crystal\n", " Sin(theta)/lambda   Fobs    Fcalc   Sigma   Fobs-Fcalc  h  k  l\n"]
    for a, b, c, d, (h, k, l) in zip(s, fo, fc, sig, hkl):
        lines.append(f"{a:10.5f}{b:10.3f}{c:10.3f}{d:10.3f}{b - c:10.3f}{h:4d}{k:4d}{l:4d}\n")
    expect = ["points 4\n"] + [f"{a:.5f} {b:.3f} {c:.3f} {d:.3f} {h} {k} {l}\n"
                                for a, b, c, d, (h, k, l) in zip(s, fo, fc, sig, hkl)]
    return "".join(lines), "".join(expect)


def pair_distribution():
    r = np.round(np.arange(1, 21) * 0.15, 3)
    g = np.round(np.sin(r * 2.5) * 0.8, 5)
    sg = np.full(r.shape, 0.02)
    gc = np.round(np.sin(r * 2.5) * 0.78, 5)
    lines = ["Nickel G(r)\n", "# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)\n",
             "# Pairs of phase 1:ni.pairs\n", f"# Number of points in the file: {len(r)}\n", "#\n",
             "#    R        Gobs       Sigma      Gcalc\n"]
    lines += [f"{a:10.3f}{b:12.5f}{c:12.5f}{d:12.5f}\n" for a, b, c, d in zip(r, g, sg, gc)]
    kinds = [("Ni-Ni", [(2.4920, 0.05, 12), (3.5240, 0.06, 6)]), ("Ni-O", [(1.9000, 0.04, 4)])]
    pairs = ["Pairs of nickel\n", f"# Number of different kind of pairs: {len(kinds)}\n", "# pairs of each kind\n"]
    pairs += [I(len(p), 8) + "\n" for _, p in kinds]
    for name, p in kinds:
        pairs += ["#----\n", f"{name} pairs within 4 A\n", "#  N    Rij    width  mult\n"]
        pairs += [f"{i + 1:5d}{d:10.4f}{w:8.3f}{m:6d}\n" for i, (d, w, m) in enumerate(p)]
    expect = [f"points {len(r)}\n"] + [f"{a:.3f} {1000 * b:.3f} {1000 * c:.3f} {1000 * d:.3f}\n"
                                       for a, b, c, d in zip(r, g, sg, gc)]
    expect += ["pairs 3\n"] + [f"{d:.4f} {k + 1} {name} {m}\n" for k, (name, p) in enumerate(kinds) for d, _, m in p]
    return "".join(lines), "".join(pairs), "".join(expect)


def files():
    fixed, fixed_expect = fixed_column()
    sc, sc_expect = single_crystal()
    gr, pairs, gr_expect = pair_distribution()
    return {"fixed_column.prf": fixed, "fixed_column.expect": fixed_expect,
            "single_crystal.prf": sc, "single_crystal.expect": sc_expect,
            "ni_gr.prf": gr, "ni.pairs": pairs, "ni_gr.expect": gr_expect}


def main():
    check = "--check" in sys.argv[1:]
    out = files()
    if not check:
        os.makedirs(DATA, exist_ok=True)
        for name, text in out.items():
            with open(os.path.join(DATA, name), "w", newline="\n") as f:
                f.write(text)
        return 0
    bad = []
    for name, text in out.items():
        path = os.path.join(DATA, name)
        if not os.path.exists(path) or open(path, newline="").read() != text:
            bad.append(name)
    if bad:
        print("differ from the generator:", ", ".join(bad))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
