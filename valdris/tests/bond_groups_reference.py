#!/usr/bin/env python3
"""Bond-length distributions of a random 500-atom P 1 structure: the groups
of CALC_PDB against a numpy reimplementation from the same distances
(ordered species pairs in order of first appearance, upper case; sorted
distances grouped while within 0.001 of the group's first).

usage: bond_groups_reference.py VALDRIS_REFERENCE_DUMP
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
except ImportError:
    sys.exit(77)

out = unattended.run([sys.argv[1], "pdb", "500", "7"], capture_output=True, text=True, check=True).stdout
pairs = [l.split() for l in out.splitlines() if l.startswith("pair ")]
report = [l for l in out.splitlines() if not l.startswith("pair ")]

want = {}
for _, a, b, d in pairs:
    want.setdefault((a.upper(), b.upper()), []).append(np.float32(d))

got = {}
current = None
for line in report:
    if line.startswith(" Bond type: "):
        h, t = line[12:14].strip(), line[17:19].strip()
        current = (h, t)
        got[current] = []
    elif current and line.strip() and line.strip()[0].isdigit():
        n, d = line.split()
        got[current].append((int(n), float(d)))

failures = 0
for key, d in want.items():
    d = np.sort(np.array(d, dtype=np.float32))
    groups = []
    i = 0
    while i < len(d):
        j = i + 1
        while j < len(d) and d[j] - d[i] <= np.float32(0.001):
            j += 1
        groups.append((j - i, round(float(d[i]), 4)))
        i = j
    g = [(n, round(x, 4)) for n, x in got.get(key, [])]
    same = len(g) == len(groups) and all(a[0] == b[0] and abs(a[1] - b[1]) < 6e-5 for a, b in zip(g, groups))
    if not same:
        print("MISMATCH", key, g[:5], groups[:5])
        failures += 1
print(f"{len(want)} species pairs, {sum(len(v) for v in want.values())} distances compared")
sys.exit(1 if failures or not want else 0)
