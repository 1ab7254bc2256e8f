#!/usr/bin/env python3
"""Writes the 16-point Gauss-Legendre rule of strativ's integration along l
(strativ/engine/gauss_legendre_16.cpp): the 8 positive abscissae, largest
first, and their weights, to 17 significant digits.

The nodes are refined by Newton's method on P16 in 40-digit decimal
arithmetic from numpy's leggauss(16); --check compares the committed file
with the computed rule, with numpy.polynomial.legendre.leggauss(16) and
with the published largest pair (0.9894009349916499, 0.027152459411754096).
"""
import decimal
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TARGET = ROOT / "strativ" / "engine" / "gauss_legendre_16.cpp"
PRINTED = (0.9894009349916499, 0.027152459411754096)
D = decimal.Decimal


def legendre(n, x):
    p0, p1 = D(1), x
    for k in range(2, n + 1):
        p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
    dp = n * (x * p1 - p0) / (x * x - 1)
    return p1, dp


def rule(start):
    decimal.getcontext().prec = 40
    pairs = []
    for x0 in start:
        x = D(repr(float(x0)))
        for _ in range(8):
            p, dp = legendre(16, x)
            x -= p / dp
        _, dp = legendre(16, x)
        w = 2 / ((1 - x * x) * dp * dp)
        pairs.append((float(x), float(w)))
    return pairs


def start_values():
    try:
        import numpy
    except ImportError:
        return None
    x, w = numpy.polynomial.legendre.leggauss(16)
    return [(float(a), float(b)) for a, b in zip(x[::-1][:8], w[::-1][:8])]


def text(pairs):
    xs = ",\n    ".join("%.17g" % x for x, _ in pairs)
    ws = ",\n    ".join("%.17g" % w for _, w in pairs)
    return (
        "// Written by tools/gen_gauss_legendre.py: the 16-point Gauss-Legendre rule on\n"
        "// [-1, 1], the positive abscissae from the largest down, and their weights.\n"
        '#include "strativ/engine/engine.hpp"\n\n'
        "namespace Strativ {\n\n"
        "const std::array<double, 8> Gauss_Legendre_16_X = {\n    " + xs + "};\n"
        "const std::array<double, 8> Gauss_Legendre_16_W = {\n    " + ws + "};\n\n"
        "}  // namespace Strativ\n")


def main():
    check = "--check" in sys.argv[1:]
    numpy_pairs = start_values()
    if numpy_pairs is None:
        print("numpy is missing")
        return 77
    pairs = rule([x for x, _ in numpy_pairs])
    bad = []
    for (x, w), (xn, wn) in zip(pairs, numpy_pairs):
        if abs(x - xn) > 1e-14 or abs(w - wn) > 1e-14 * max(wn, 1e-3):
            bad.append("numpy differs: %r %r against %r %r" % (x, w, xn, wn))
    if abs(pairs[0][0] - PRINTED[0]) > 2e-16 or abs(pairs[0][1] - PRINTED[1]) > 1e-17:
        bad.append("the printed pair differs: %r" % (pairs[0],))
    if check:
        if TARGET.read_text() != text(pairs):
            bad.append("%s is not what the generator writes" % TARGET)
        for line in bad:
            print(line)
        return 1 if bad else 0
    if bad:
        for line in bad:
            print(line)
        return 1
    TARGET.write_text(text(pairs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
