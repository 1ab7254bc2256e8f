#!/usr/bin/env python3
"""The exporters' files read by independent readers: the .vts by VTK's
vtkXMLStructuredGridReader (points in Cartesian coordinates, values), the
.pdb by gemmi.read_structure (cell, symbol, one atom per orbit point, and
SCALE x Cartesian = fractional), the grid header with numpy.fromfile.

usage: grid_reference.py WRITER_DUMP   (exit 77: no vtk, gemmi or numpy)
"""
import json
import math
import os
import sys
import tempfile

from reference_python import reference_module

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

np = reference_module("numpy")
gemmi = reference_module("gemmi")
vtk = reference_module("vtk")
from vtk.util.numpy_support import vtk_to_numpy  # noqa: E402

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def orth_matrix(cell, angles):
    a, b, c = cell
    al, be, ga = (math.radians(x) for x in angles)
    ca, cb, cg, sg = math.cos(al), math.cos(be), math.cos(ga), math.sin(ga)
    v = a * b * c * math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)
    return np.array([[a, b * cg, c * cb], [0, b * sg, c * (ca - cb * cg) / sg], [0, 0, v / (a * b * sg)]])


def main():
    with tempfile.TemporaryDirectory() as d:
        run = unattended.run([sys.argv[1], d], capture_output=True, text=True)
        if run.returncode != 0:
            print("writer_dump failed:", run.stderr)
            return 1
        meta = json.load(open(os.path.join(d, "structures.json")))
        g = meta["grids"][0]
        nx, ny, nz = g["n"]
        reader = vtk.vtkXMLStructuredGridReader()
        reader.SetFileName(os.path.join(d, "grid.vts"))
        reader.Update()
        out = reader.GetOutput()
        check(out.GetDimensions() == (nx, ny, nz), f"vts dimensions {out.GetDimensions()}")
        pts = vtk_to_numpy(out.GetPoints().GetData()).astype(float)
        vals = vtk_to_numpy(out.GetPointData().GetArray("density")).astype(float)
        orth = orth_matrix(g["cell"], g["angles"])
        want = []
        for k in range(nz):
            for j in range(ny):
                for i in range(nx):
                    f = [g["from"][0] + i * (g["to"][0] - g["from"][0]) / nx,
                         g["from"][1] + j * (g["to"][1] - g["from"][1]) / ny,
                         g["from"][2] + k * (g["to"][2] - g["from"][2]) / nz]
                    want.append(orth @ np.array(f))
        # Our Cartesian frame is a rotation of the textbook one (a along x):
        # lengths from the origin agree, and so do all scalar products.
        want = np.array(want)
        check(pts.shape == want.shape and np.allclose(pts @ pts.T, want @ want.T, atol=1e-3),
              "vts points are not the fractional grid in Cartesian coordinates")
        check(np.allclose(vals, np.array(g["values"])), "vts values differ")

        head = np.fromfile(os.path.join(d, "grid.pgrid"), dtype="<i4", count=4)
        check(list(head) == [3, 0, 0, 0], f"grid header {list(head)}")
        raw = open(os.path.join(d, "grid.pgrid"), "rb").read()
        check(raw[16:95].decode().rstrip() == "Bond Valence Map" and raw[95:96] == b"\n", "grid title")
        ints = np.frombuffer(raw[96:128], dtype="<i4")
        check(list(ints) == [1, 0, 1, 3, nx, ny, nz, nx * ny * nz], f"grid integers {list(ints)}")
        reals = np.frombuffer(raw[128:152], dtype="<f4")
        check(np.allclose(reals, g["cell"] + g["angles"]), "grid cell")
        check(np.allclose(np.frombuffer(raw[152:], dtype="<f4"), g["values"]), "grid values")

        for p in meta["pdb"]:
            st = gemmi.read_structure(os.path.join(d, p["file"]))
            c = st.cell
            for k, v in enumerate(p["cell"] + p["angles"]):
                check(abs(c.parameters[k] - v) < 2e-3, f"{p['file']}: cell {k} {c.parameters[k]}")
            check(st.spacegroup_hm.replace(" ", "") == p["symbol"].replace(" ", "")[:11].replace(" ", ""),
                  f"{p['file']}: symbol {st.spacegroup_hm!r}")
            atoms = [a for ch in st[0] for r in ch for a in r]
            check(len(atoms) == p["atoms"], f"{p['file']}: {len(atoms)} atoms, orbits hold {p['atoms']}")
            # SCALE x Cartesian gives fractions that the textbook frame (a along x)
            # takes to the same scalar products, and that lie in the cell.
            scale = np.array([[float(v) for v in line[10:40].split()]
                              for line in open(os.path.join(d, p["file"])) if line.startswith("SCALE")])
            orth = orth_matrix(p["cell"], p["angles"])
            cart = np.array([a.pos.tolist() for a in atoms])
            frac = cart @ scale.T
            textbook = frac @ orth.T
            check(np.allclose(textbook @ textbook.T, cart @ cart.T, atol=5e-3),
                  f"{p['file']}: SCALE x Cartesian is not the fractional position")
            check(np.all(frac > -1e-3) and np.all(frac < 1 + 1e-3), f"{p['file']}: atoms outside the cell")
    for f in failures:
        print("FAIL", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


sys.exit(main())
