#!/usr/bin/env python3
"""Checks the plotter's value formatter (the shortest fixed-point text of a
single-precision value, at most 8 decimals) against numpy's shortest
float32 text, and its decimal count with at most 4 decimals against the
same text rounded to 4 decimals.

Usage: check_spectrel_formats.py <format_values program>
Exit 0 when all agree, 1 when one does not, 77 when numpy is missing."""
import sys

import unattended

try:
    import numpy as np
except ImportError:
    print("numpy is not installed (Debian package python3-numpy)")
    sys.exit(77)

VALUES = ["12.5", "3.0", "-0.75", "0.0", "100", "-2.0", "1500.25", "2.25", "0.005", "0.1", "0.3333333",
          "-123.456", "7.125", "0.00004", "65536.5", "1e-3", "-0.0625", "42.42"]


def shortest(x):
    t = np.format_float_positional(np.float32(x), trim="-", unique=True)
    return "0" if t in ("-0", "0") else t


def decimals(x, nmax):
    t = np.format_float_positional(np.float32(x), precision=nmax, unique=True, trim="-")
    return len(t.split(".")[1]) if "." in t else 0


def main():
    out = unattended.run([sys.argv[1], *VALUES], capture_output=True, text=True, check=True).stdout.split("\n")
    bad = 0
    for value, line in zip(VALUES, out):
        _, text, d4 = line.split()
        want, want4 = shortest(value), decimals(value, 4)
        ok = text == want and int(d4) == want4
        bad += not ok
        print(f"{value}: {text} ({d4}) reference {want} ({want4}) {'ok' if ok else 'DIFFERS'}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
