#!/usr/bin/env python3
"""Percolation of synthetic landscapes: PERCOL_ANALYSIS and the refined
percolation energies against an independent reference on the grid itself
(scipy.ndimage.label of the region below the level, labels merged across the
periodic faces, each merged cluster unwrapped over the unit cells: a cluster
that meets itself shifted by a lattice vector is infinite along it).

usage: percolation_reference.py VALDRIS_REFERENCE_DUMP
"""
import os
import struct
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    from scipy import ndimage
except ImportError:
    sys.exit(77)

DUMP = sys.argv[1]
N = 24


def grid(f, n=N):
    x = np.arange(n) / n
    X, Y, Z = np.meshgrid(x, x, x, indexing="ij")
    return f(X, Y, Z).astype(np.float32)


def write_pgrid(path, m):
    nx, ny, nz = m.shape
    with open(path, "wb") as out:
        out.write(b"pgrid-reference!")
        out.write(b"synthetic landscape".ljust(79) + b"\n")
        out.write(struct.pack("<4i", 3, 1, 0, 0))
        out.write(struct.pack("<3i", nx, ny, nz))
        out.write(struct.pack("<i", nx * ny * nz))
        out.write(struct.pack("<6f", 10, 10, 10, 90, 90, 90))
        out.write(m.transpose(2, 1, 0).astype("<f4").tobytes())  # first index fastest


def percolating_axes(m, level):
    """Axes along which the region m < level is infinite."""
    mask = m < level
    lab, n = ndimage.label(mask)
    edges = []  # (from label, to label, axis): crossing the face adds +1 along axis
    for a in range(3):
        last = np.take(lab, -1, axis=a)
        first = np.take(lab, 0, axis=a)
        both = (last > 0) & (first > 0)
        for l1, l2 in set(zip(last[both].tolist(), first[both].tolist())):
            edges.append((l1, l2, a))
    adj = {}
    for l1, l2, a in edges:
        e = np.zeros(3, int)
        e[a] = 1
        adj.setdefault(l1, []).append((l2, e))
        adj.setdefault(l2, []).append((l1, -e))
    offset = {}
    found = [False, False, False]
    for start in adj:
        if start in offset:
            continue
        offset[start] = np.zeros(3, int)
        stack = [start]
        while stack:
            u = stack.pop()
            for v, e in adj[u]:
                want = offset[u] + e
                if v not in offset:
                    offset[v] = want
                    stack.append(v)
                else:
                    for k in range(3):
                        if want[k] != offset[v][k]:
                            found[k] = True
    return found


def scan(m, start, end, step):
    """First scanned level (float32 accumulation, as the program) per axis."""
    e = [None, None, None]
    level = np.float32(start)
    while True:
        f = percolating_axes(m, level)
        for k in range(3):
            if f[k] and e[k] is None:
                e[k] = float(level)
        level = np.float32(level + np.float32(step))
        if all(v is not None for v in e) or level > np.float32(end):
            return e


def run_dump(*args):
    out = unattended.run([DUMP, *map(str, args)], capture_output=True, text=True, check=True).stdout
    found, energies = out.splitlines()[:2]
    f = [bool(int(v)) for v in found.split()[1:]]
    e = [float(v) for v in energies.split()[1:]]
    return [e[k] if f[k] else None for k in range(3)]


pi2 = 2 * np.pi
cases = {
    # c opens at -1.5, a and b at -0.5
    "network": lambda x, y, z: -np.cos(pi2 * x) - np.cos(pi2 * y) - 0.5 * np.cos(pi2 * z),
    # a closed well across the face x = 0
    "pocket": lambda x, y, z: (np.minimum(x, 1 - x) ** 2 + (y - 0.5) ** 2 + (z - 0.5) ** 2) / 0.04 - 1.0,
    # two channels: along c (barrier 0.305) and along a (barrier 0.805)
    "two_channels": lambda x, y, z: np.minimum(
        ((x - 0.25) ** 2 + (y - 0.25) ** 2) / 0.01 + 0.305 * np.sin(np.pi * z) ** 2,
        ((y - 0.75) ** 2 + (z - 0.75) ** 2) / 0.01 + 0.805 * np.sin(np.pi * x) ** 2) - 1.2,
}
scans = {
    "network": [(-2.43, -0.62, 0.1), (-2.43, 0.5, 0.1)],
    "pocket": [(-0.97, 0.9, 0.1)],
    "two_channels": [(-1.17, 0.0, 0.05)],
}

failures = 0
with tempfile.TemporaryDirectory() as tmp:
    os.chdir(tmp)
    for name, f in cases.items():
        m = grid(f)
        path = name + ".pgrid"
        write_pgrid(path, m)
        for start, end, step in scans[name]:
            got = run_dump("percol", path, start, end, step)
            want = scan(m, start, end, step)
            ok = all((g is None and w is None) or (g is not None and w is not None and abs(g - w) < 1e-5)
                     for g, w in zip(got, want))
            print(f"{name} {start}..{end} step {step}: program {got} reference {want}", "" if ok else "MISMATCH")
            failures += not ok
    # Refined energies of the two channels: within 0.01 eV of the critical
    # level found by bisection on the reference test.
    m = grid(cases["two_channels"])
    write_pgrid("two.pgrid", m)
    unattended.run([DUMP, "energies", "two.pgrid", "1.5"], capture_output=True, text=True, check=True)
    listing = open("reference_dump_listing.txt").read()
    m0 = m - m.min()
    refined = {}
    axis = None
    for line in listing.splitlines():
        if line.strip() in ("a-axis", "b-axis", "c-axis"):
            axis = "abc".index(line.strip()[0])
        elif axis is not None and "Isosurface for VESTA" in line:
            refined[axis] = float(line.split(":")[1].split("eV")[0])
    for axis in (0, 2):
        lo, hi = 0.0, 1.5
        for _ in range(40):
            mid = 0.5 * (lo + hi)
            if percolating_axes(m0, mid)[axis]:
                hi = mid
            else:
                lo = mid
        ok = axis in refined and abs(refined[axis] - hi) <= 0.0101
        print(f"axis {'abc'[axis]}: refined {refined.get(axis)} reference critical level {hi:.4f}", "" if ok else "MISMATCH")
        failures += not ok
    ok = 1 not in refined
    print("axis b not refined" if ok else "axis b refined: MISMATCH")
    failures += not ok

sys.exit(1 if failures else 0)
