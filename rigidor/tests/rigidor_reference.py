#!/usr/bin/env python3
"""Rigidor against numpy and scipy.

For each framed molecule of the fixture: the frame matrix built in numpy
from P1, P2, P3 and the cell (z along P1-P3, x in the plane with P2-P3);
the molecule's Euler matrix from the frame angles by scipy's ZYZ rotation;
and every interatomic distance of its fractional, Cartesian, spherical and
Z-matrix descriptions (each turned into Cartesian coordinates here) equal
to 1e-4 Angstrom. Then Get_Euler_Matrix of a few triples against
Rotation.from_euler("ZYZ"), with the Euler-angle shift (+90, -90) for "E".
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    from scipy.spatial.transform import Rotation
except ImportError:
    sys.exit(77)


def orthogonal(a, b, c, al, be, ga):
    al, be, ga = np.radians([al, be, ga])
    v = np.sqrt(1 - np.cos(al) ** 2 - np.cos(be) ** 2 - np.cos(ga) ** 2 + 2 * np.cos(al) * np.cos(be) * np.cos(ga))
    return np.array([[a, b * np.cos(ga), c * np.cos(be)],
                     [0, b * np.sin(ga), c * (np.cos(al) - np.cos(be) * np.cos(ga)) / np.sin(ga)],
                     [0, 0, c * v / np.sin(ga)]])


def zmatrix_to_cartesian(rows):
    """Places atoms from (distance, angle, torsion, n1, n2, n3); the torsion
    sign is that of (p - n1) . ((n2 - n1) x (n3 - n2))."""
    xyz = []
    for k, (d, ang, tor, n1, n2, n3) in enumerate(rows):
        if k == 0:
            xyz.append(np.zeros(3))
            continue
        if k == 1:
            xyz.append(xyz[n1 - 1] + np.array([d, 0, 0]))
            continue
        a = xyz[n1 - 1]
        b = xyz[n2 - 1]
        c = xyz[n3 - 1] if k > 2 else a + np.array([0.0, 1.0, 0.0]) + (b - a) * 0.3
        bc = (a - b) / np.linalg.norm(a - b)
        n = np.cross(b - c, bc)
        n /= np.linalg.norm(n)
        m = np.cross(n, bc)
        th, ph = np.radians(ang), np.radians(tor)
        local = np.array([-d * np.cos(th), d * np.sin(th) * np.cos(ph), d * np.sin(th) * np.sin(ph)])
        xyz.append(a + local[0] * bc + local[1] * m + local[2] * n)
    return np.array(xyz)


def distances(x):
    return np.linalg.norm(x[:, None, :] - x[None, :, :], axis=-1)


def main():
    out = unattended.run([sys.argv[1], sys.argv[2]], check=True, capture_output=True, text=True).stdout.splitlines()
    failures = []
    cell = None
    molecules = []
    euler_cases = []
    for line in out:
        w = line.split()
        if w[0] == "CELL":
            cell = orthogonal(*map(float, w[1:7]))
        elif w[0] == "MOLECULE":
            molecules.append({"name": w[2], "kind": w[3], "F": [], "C": [], "S": [], "Z": []})
        elif w[0] == "POINTS":
            molecules[-1]["points"] = np.array(list(map(float, w[1:]))).reshape(3, 3)
        elif w[0] == "ANGLES":
            molecules[-1]["angles"] = np.array(list(map(float, w[1:])))
        elif w[0] == "EULER":
            molecules[-1]["euler"] = np.array(list(map(float, w[1:]))).reshape(3, 3)
        elif w[0] in "FCSZ" and len(w[0]) == 1:
            molecules[-1][w[0]].append([float(v) for v in w[1:4]] + [int(v) for v in w[4:7]])
        elif w[0] == "EULER_OF":
            euler_cases.append((w[1], np.array(list(map(float, w[2:5]))), np.array(list(map(float, w[5:]))).reshape(3, 3)))
    if not molecules:
        failures.append("no framed molecule")
    for m in molecules:
        p1, p2, p3 = m["points"]
        z = cell @ (p1 - p3)
        z /= np.linalg.norm(z)
        v = cell @ (p2 - p3)
        v /= np.linalg.norm(v)
        y = np.cross(z, v)
        y /= np.linalg.norm(y)
        x = np.cross(y, z)
        frame = np.column_stack([x, y, z])
        phi, theta, chi = m["angles"]
        r = Rotation.from_euler("ZYZ", [phi, theta, chi], degrees=True).as_matrix()
        if not np.allclose(r, frame, atol=2e-5):
            failures.append(f"{m['name']}: frame angles do not rebuild the frame\n{r}\n{frame}")
        expected = r if m["kind"] == "P" else Rotation.from_euler("ZYZ", [phi + 90, theta, chi - 90], degrees=True).as_matrix()
        if not np.allclose(m["euler"], expected, atol=2e-5):
            failures.append(f"{m['name']}: Euler matrix\n{m['euler']}\n{expected}")
        frac = np.array([row[:3] for row in m["F"]]) @ cell.T
        cart = np.array([row[:3] for row in m["C"]])
        s = np.array([row[:3] for row in m["S"]])
        t, f = np.radians(s[:, 1]), np.radians(s[:, 2])
        sphe = np.column_stack([s[:, 0] * np.sin(t) * np.cos(f), s[:, 0] * np.sin(t) * np.sin(f), s[:, 0] * np.cos(t)])
        zmat = zmatrix_to_cartesian(m["Z"])
        ref = distances(frac)
        for name, xyz in (("Cartesian", cart), ("spherical", sphe), ("Z-matrix", zmat)):
            diff = np.abs(distances(xyz) - ref).max()
            if diff > 1e-4:
                failures.append(f"{m['name']}: {name} distances differ from the fractional ones by {diff:.2e} A")
    for code, a, got in euler_cases:
        angles = a if code == "P" else a + np.array([90.0, 0.0, -90.0])
        expected = Rotation.from_euler("ZYZ", angles, degrees=True).as_matrix()
        if not np.allclose(got, expected, atol=2e-6):
            failures.append(f"Get_Euler_Matrix {code} {a}:\n{got}\n{expected}")
    for f in failures:
        print(f)
    print(f"{len(molecules)} molecules, {len(euler_cases)} Euler matrices checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
