#!/usr/bin/python3
"""The rigid-body mass table against python3-periodictable.

Every row of korvel/exports/rigid_mass_table.hpp is compared with the
element's (D: deuterium's) mass in periodictable to 0.1 u. Elements without
a standard atomic weight carry the mass number of one isotope in both, and
the isotope chosen may differ: those are compared to 3 u.

    mass_table_reference.py <path to rigid_mass_table.hpp>
"""
import re
import sys

try:
    import periodictable
except ImportError:
    print("python3-periodictable is not installed")
    sys.exit(77)


def main(path):
    rows = re.findall(r'\{"([A-Z ]{2})", ([0-9.]+)f\}', open(path, encoding="utf-8").read())
    if len(rows) != 98:
        print(f"{path}: {len(rows)} rows, 98 expected")
        return 1
    bad = 0
    for symbol, mass in rows:
        symbol = symbol.strip().capitalize()
        ref = periodictable.D if symbol == "D" else periodictable.elements.symbol(symbol)
        weight = float(ref.mass)
        radioactive = abs(weight - round(weight)) < 1e-9 or symbol in ("Tc", "Pm", "Po", "At", "Fr", "Ra", "Ac", "Np")
        tol = 3.0 if radioactive else 0.1
        if abs(float(mass) - weight) > tol:
            print(f"{symbol}: table {mass}, periodictable {weight}")
            bad += 1
    print(f"{len(rows)} rows, {bad} outside the tolerance")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
