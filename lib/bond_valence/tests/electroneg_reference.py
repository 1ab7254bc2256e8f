#!/usr/bin/env python3
"""Compares the committed Pauling electronegativities of the formal-charge
tables (lib/bond_valence/oxid_states_data.cpp) with those of pymatgen
(core/periodic_table.json, field "X"). Three values are known to differ and
stay as committed: Pb 1.87 (pymatgen 2.33), Am 1.13 (1.3), Cm 1.28 (1.3).
Exits 77 (skipped) without pymatgen."""
import json
import math
import pathlib
import re
import sys

try:
    import pymatgen.core
except ImportError:
    sys.exit(77)

KNOWN = {82: (1.87, 2.33), 95: (1.13, 1.3), 96: (1.28, 1.3)}

data = pathlib.Path(__file__).resolve().parents[1] / "oxid_states_data.cpp"
rows = re.findall(r"^\s*\{(\d+), \{[^}]*\}, \{[^}]*\}, ([0-9.]+)\},", data.read_text(), re.M)
ours = {int(z): float(x) for z, x in rows}
if sorted(ours) != list(range(1, 109)):
    sys.exit(f"expected rows for Z = 1 to 108, found {len(ours)}")

table = json.loads((pathlib.Path(pymatgen.core.__file__).parent / "periodic_table.json").read_text())
theirs = {}
for entry in table.values():
    z = entry.get("Atomic no")
    x = entry.get("X")
    if isinstance(z, int) and 1 <= z <= 108:
        theirs[z] = 0.0 if x is None or (isinstance(x, float) and math.isnan(x)) else float(x)

bad = []
agree = 0
for z in range(1, 109):
    mine, ref = ours[z], theirs.get(z, 0.0)
    if z in KNOWN:
        if (mine, ref) != KNOWN[z]:
            bad.append(f"Z {z}: {mine} here, {ref} in pymatgen; expected {KNOWN[z]}")
    elif abs(mine - ref) > 1e-9:
        bad.append(f"Z {z}: {mine} here, {ref} in pymatgen")
    else:
        agree += 1
if bad:
    sys.exit("\n".join(bad))
print(f"{agree} of 108 electronegativities equal pymatgen's; Pb, Am, Cm differ as known")
