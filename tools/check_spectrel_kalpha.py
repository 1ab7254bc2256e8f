#!/usr/bin/env python3
"""Checks the plotter's K-alpha doublets (spectrel/spectrel.hpp, K_Alpha_Table)
against the K-L3 and K-L2 line energies of xraylib: each wavelength within
1e-4 angstrom of hc / E. The plotter keeps the older tabulated doublets
(Mo, Co and Cu alpha2 lie 3e-5 to 1e-4 angstrom from xraylib's newer
energies); the tolerance still catches any wrong digit of the table.

Usage: check_spectrel_kalpha.py <source root>
Exit 0 when all agree, 1 when one does not, 77 when xraylib is missing."""
import re
import sys

try:
    import xraylib
except ImportError:
    print("xraylib is not installed (Debian package python3-xraylib)")
    sys.exit(77)

HC_KEV_ANGSTROM = 12.398419843320026  # h c in keV angstrom (CODATA 2018)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    text = open(f"{root}/spectrel/spectrel.hpp", encoding="utf-8").read()
    table = re.search(r"K_Alpha_Table\[4\]\s*=\s*\{(.*?)\};", text, re.S)
    if not table:
        print("K_Alpha_Table not found")
        return 1
    rows = re.findall(r'\{"(\w+)",\s*([0-9.]+),\s*([0-9.]+)\}', table.group(1))
    if len(rows) != 4:
        print(f"K_Alpha_Table: {len(rows)} rows, 4 expected")
        return 1
    bad = 0
    for anode, a1, a2 in rows:
        z = xraylib.SymbolToAtomicNumber(anode.capitalize())
        for line, value, name in ((xraylib.KL3_LINE, float(a1), "alpha1"), (xraylib.KL2_LINE, float(a2), "alpha2")):
            ref = HC_KEV_ANGSTROM / xraylib.LineEnergy(z, line)
            ok = abs(ref - value) <= 1e-4
            bad += not ok
            print(f"{anode} {name}: {value:.6f} reference {ref:.6f} {'ok' if ok else 'DIFFERS'}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
