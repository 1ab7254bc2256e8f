#!/usr/bin/env python3
"""Checks the P1 magnetic CIF against gemmi, PyCifRW and numpy.

Runs the P1McifReference test of the output test program, which writes
ref1.mcif (and the entries the library's mCIF reader read back) into a
scratch folder; then both CIF readers must parse the file, and the positions
and moments must equal numpy's expansion R cos(theta) + I sin(theta) of the
same phase over its operators and the lattice translations of the cell.
    p1_mcif_reference.py <korvel_output_tests>
Exits 77 (skipped) when a module is missing.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    import gemmi
    import CifFile
except ImportError:
    sys.exit(77)

# The phase of the test: P 1 2 1, k = (1/2, 0, 1/2), Cartesian moments,
# no magnetic matrices (every operator carries the moment unchanged).
K = np.array([0.5, 0.0, 0.5])
M = np.array([2, 1, 2])
OPS = [(np.eye(3), np.zeros(3)), (np.diag([-1.0, 1.0, -1.0]), np.zeros(3))]
ATOMS = [("Fe1", np.array([0.1, 0.2, 0.3]), np.array([1.5, -0.5, 2.0]), np.array([0.3, 0.4, -0.7]), 0.125),
         ("Co2", np.array([0.0, 0.4, 0.0]), np.array([0.5, 0.0, 1.0]), np.zeros(3), 0.0)]


def expected():
    entries = []
    for label, r, R, I, phase in ATOMS:
        for rot, tr in OPS:
            rp = rot @ r + tr
            for i1 in range(M[0]):
                for i2 in range(M[1]):
                    for i3 in range(M[2]):
                        t = np.array([i1, i2, i3], dtype=float)
                        th = 2 * np.pi * (K @ t + phase)
                        x = (rp + t) / M
                        if any(np.abs(x - e[1]).sum() <= 1e-3 for e in entries):
                            continue
                        entries.append((label, x, R * np.cos(th) + I * np.sin(th)))
    return entries


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, KORVEL_MCIF_OUT=folder)
        rc = unattended.call([program, "--gtest_filter=P1McifReference.*"], env=env)
        if rc != 0:
            return rc
        name = os.path.join(folder, "ref1.mcif")
        want = expected()

        doc = gemmi.cif.read_file(name)
        block = doc.sole_block()
        if block.name != "ref1":
            failures.append("block name %r" % block.name)
        labels = list(block.find_loop("_atom_site_label"))
        xs = np.array([[gemmi.cif.as_number(v) for v in block.find_loop("_atom_site_fract_" + c)] for c in "xyz"]).T
        ms = np.array([[gemmi.cif.as_number(v) for v in block.find_loop("_atom_site_moment.crystalaxis_" + c)]
                       for c in "xyz"]).T
        if len(labels) != len(want):
            failures.append("gemmi: %d entries, numpy %d" % (len(labels), len(want)))
        counters = {}
        for k, (label, x, m) in enumerate(want):
            if k >= len(labels):
                break
            counters[label] = counters.get(label, 0) + 1
            if labels[k] != "%s_%d" % (label, counters[label]):
                failures.append("label %s against %s_%d" % (labels[k], label, counters[label]))
            if np.abs(xs[k] - x).max() > 1e-5 or np.abs(ms[k] - m).max() > 2e-5:
                failures.append("%s: %s %s against %s %s" % (labels[k], xs[k], ms[k], x, m))
        a = gemmi.cif.as_number(block.find_value("_cell_length_a"))
        if abs(a - 2 * 5.1) > 1e-4:
            failures.append("cell a %s" % a)

        cf = CifFile.ReadCif(name)
        pb = cf[cf.keys()[0]]
        if [str(v) for v in pb["_atom_site_label"]] != labels:
            failures.append("PyCifRW labels differ")
        if abs(float(pb["_cell_length_c"]) - 2 * 7.3) > 1e-4:
            failures.append("PyCifRW cell c %s" % pb["_cell_length_c"])

        # The library's reader kept every entry with its values.
        back = [line.split() for line in open(os.path.join(folder, "read_back.txt"))]
        if [b[0] for b in back] != labels:
            failures.append("read back labels %s" % [b[0] for b in back])
        for b, (_, x, m) in zip(back, want):
            v = np.array([float(t) for t in b[1:]])
            if np.abs(v[:3] - x).max() > 1e-5 or np.abs(v[3:] - m).max() > 2e-5:
                failures.append("read back %s" % b)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
