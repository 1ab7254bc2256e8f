#!/usr/bin/env python3
"""The systematic absences the plane drawing shows against cctbx: in planes
of P 21/c, F d -3 m, I 41/a m d and R -3 c (hexagonal axes) a node carries
the absence ring, and no dot, exactly when cctbx's space group calls its
indices systematically absent. Argument: the probe program."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    from cctbx import sgtbx
except ImportError:
    print("python3-cctbx is needed", file=sys.stderr)
    sys.exit(77)

PROBE = sys.argv[1]
# cell, d_min, the cctbx symbol, the suite's symbol
GROUPS = [
    ("6.1 7.4 8.3 90 101 90", 1.0, "P 1 21/c 1", "P 21/c"),
    ("8.5 8.5 8.5 90 90 90", 1.0, "F d -3 m :1", "F d -3 m"),
    ("5.0 5.0 9.0 90 90 90", 1.0, "I 41/a m d :1", "I 41/a m d"),
    ("5.0 5.0 14.0 90 90 120", 1.2, "R -3 c :H", "R -3 c"),
]
PLANES = [(1, 0), (1, 1), (2, 0), (2, 1), (3, 0), (3, 1), (3, 2), (3, 3)]

failures = 0
for cell, d_min, ref_symbol, symbol in GROUPS:
    group = sgtbx.space_group_info(ref_symbol).group()
    lines = [f"{cell} {d_min} {d} {layer} {symbol}" for d, layer in PLANES]
    fd, path = tempfile.mkstemp(suffix=".txt")
    with os.fdopen(fd, "w") as f:
        f.write("\n".join(lines) + "\n")
    out = unattended.run([PROBE, "absences", path], capture_output=True, text=True, check=True).stdout.split()
    os.remove(path)
    nodes = absent = 0
    k = 0
    while k < len(out):
        if out[k] == "end":
            k += 1
            continue
        h, kk, l, ring, dot = (int(x) for x in out[k:k + 5])
        k += 5
        expected = group.is_sys_absent((h, kk, l))
        nodes += 1
        absent += expected
        if bool(ring) != expected or bool(dot) == expected:
            failures += 1
            if failures < 20:
                print(f"{symbol} ({h} {kk} {l}): ring {ring} dot {dot}, cctbx absent {expected}")
    print(f"{symbol}: {nodes} nodes, {absent} absent")
    if nodes < 50 or absent == 0:
        print(f"{symbol}: too few nodes or no absence to compare")
        failures += 1
sys.exit(1 if failures else 0)
