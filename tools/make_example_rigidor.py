#!/usr/bin/env python3
"""The example of Rigidor: a benzene molecule (D6h, C-C 1.397 A, C-H
1.084 A) at the origin of the orthorhombic cell of crystalline benzene
(a = 7.39, b = 9.42, c = 6.81 A), turned by a fixed rotation, written in
fractional coordinates as a MOLEX block of an LCF file, with the reference
frame P1 = C1, P2 = C2, P3 = the ring centre. Coordinates by numpy and
scipy.

--run WORK rigidor: in a fresh copy `rigidor benzene` must write
benzene.tkvc whose three rigid-body blocks give, for every atom, the
fractional position of the file, the ring centre as X0 Y0 Z0 and
orientation angles whose ZYZ rotation (scipy) is the frame built from P1,
P2, P3 (z along P1-P3, x in the plane of P2-P3; for the Z-matrix block
atom 1 and the frame of atoms 1, 2, 3), the Cartesian and spherical
internal coordinates of the atom in that frame, and the distance, bond
angle and torsion of the Z-matrix computed by numpy from the file's
coordinates.
"""
import math
import sys

try:
    import numpy as np
    from scipy.spatial.transform import Rotation
except ImportError:
    print("python3-numpy and python3-scipy are needed", file=sys.stderr)
    sys.exit(77)

import example_support as ex

NAME = "rigidor"
CELL = (7.39, 9.42, 6.81, 90.0, 90.0, 90.0)
CC, CH = 1.397, 1.084
TURN = Rotation.from_euler("zyx", [25.0, 40.0, -15.0], degrees=True)
# Z-matrix connectivity of each atom (the atoms it is placed from).
CONNECT = [(0, 0, 0), (1, 0, 0), (2, 1, 0), (3, 2, 1), (4, 3, 2), (5, 4, 3),
           (1, 2, 3), (2, 1, 6), (3, 2, 1), (4, 3, 2), (5, 4, 3), (6, 5, 4)]


def orthogonal():
    a, b, c = CELL[:3]   # the cell is orthogonal
    return np.diag([a, b, c])


def atoms():
    """[(label, species, fractional position)] of the molecule as written."""
    ring = []
    for k in range(6):
        u = np.array([math.cos(math.radians(60 * k)), math.sin(math.radians(60 * k)), 0.0])
        ring.append(("C%d" % (k + 1), "C", CC * u))
    ring += [("H%d" % (k + 1), "H", (CC + CH) * np.array(
        [math.cos(math.radians(60 * k)), math.sin(math.radians(60 * k)), 0.0])) for k in range(6)]
    inv = np.linalg.inv(orthogonal())
    return [(label, sp, np.round(inv @ TURN.apply(x), 6)) for label, sp, x in ring]


def lcf():
    lines = ["TITLE Benzene C6H6 at the origin of the cell of crystalline benzene",
             "CELL %.4f %.4f %.4f %.2f %.2f %.2f" % CELL,
             "SPGR P b c a",
             "! MOLEX  number of atoms  name  coordinates (F: fractional)",
             "MOLEX 12 benzene F",
             "! centre x y z, angles phi theta chi, Euler kind (P), no TLS tensors (NON)",
             "  0.0 0.0 0.0  0.0 0.0 0.0  P  NON",
             "! their refinement codes",
             "  0 0 0 0 0 0",
             "! label species  x y z  Z-matrix connectivity N1 N2 N3  Biso Occ"]
    for (label, sp, x), (n1, n2, n3) in zip(atoms(), CONNECT):
        lines.append("%-3s %-2s %10.6f %10.6f %10.6f  %2d %2d %2d  %.1f 1.0" % (label, sp, *x, n1, n2, n3,
                                                                                  3.0 if sp == "C" else 4.0))
    c1, c2 = atoms()[0][2], atoms()[1][2]
    lines.append("! the reference frame: P1 (C1), P2 (C2), P3 (the ring centre)")
    lines.append("XYZ_Frame %.6f %.6f %.6f  %.6f %.6f %.6f  0 0 0" % (*c1, *c2))
    return "\n".join(lines) + "\n"


def make_files():
    return {"benzene.lcf": lcf()}


def read_blocks(path):
    """{title word: [atom rows]} of the rigid-body blocks of a .tkvc: per atom
    the fractional x y z and the three internal coordinates, with the first
    atom's THETA, PHI, X0, Y0, Z0, CHI and each atom's connectivity."""
    lines = open(path).read().splitlines()
    blocks = {}
    for i, l in enumerate(lines):
        for word in ("Spherical", "Cartesian", "Z-matrix"):
            if l.startswith(" => " + word):
                j = i + 4   # title, blank, two comment lines
                rows = []
                while j + 3 < len(lines) and lines[j].strip() and not lines[j].startswith(" =>"):
                    first = [lines[j][k:k + 9] for k in (11, 20, 29)]
                    row = {"label": lines[j][:4].strip(), "x": np.array([float(v) for v in first]),
                           "internal": np.array([float(lines[j + 2][k:k + 9]) for k in (2, 11, 20)])}
                    if not rows:
                        row["theta_phi"] = float(lines[j][65:74]), float(lines[j][74:83])
                        row["centre"] = np.array([float(lines[j + 2][k:k + 9]) for k in (29, 38, 47)])
                        row["chi"] = float(lines[j + 2][56:65])
                    elif word == "Z-matrix":
                        row["connect"] = tuple(int(lines[j][k:k + 4]) for k in (64, 68, 72))
                    rows.append(row)
                    j += 4
                blocks[word] = rows
    return blocks


def dihedral(p, a, b, c):
    """The torsion p-a-b-c in degrees, of the sign of (p - a) . ((b - a) x (c - b))."""
    b0, b1, b2 = a - p, b - a, c - b
    n1, n2 = np.cross(b0, b1), np.cross(b1, b2)
    x = np.dot(n1, n2)
    y = np.dot(np.cross(n1, n2), b1 / np.linalg.norm(b1))
    t = math.degrees(math.atan2(y, x))
    return math.copysign(abs(t), np.dot(p - a, np.cross(b - a, c - b))) if abs(abs(t) - 180) > 1e-6 else abs(t)


def angle_diff(a, b):
    return abs((a - b + 180.0) % 360.0 - 180.0)


def run_checks(work, programs):
    rigidor, = programs
    ex.run([rigidor, "benzene"], work)
    blocks = read_blocks(work + "/benzene.tkvc")
    faults = []
    if sorted(blocks) != ["Cartesian", "Spherical", "Z-matrix"]:
        return ["blocks written: %s" % sorted(blocks)]
    mol = atoms()
    g = orthogonal()
    cart = np.array([g @ x for _, _, x in mol])
    p1, p2, p3 = cart[0], cart[1], np.zeros(3)
    z = (p1 - p3) / np.linalg.norm(p1 - p3)
    y = np.cross(z, p2 - p3)
    y /= np.linalg.norm(y)
    frame = np.column_stack([np.cross(y, z), y, z])
    local = (cart - p3) @ frame   # each atom in the frame
    # A Z-matrix places atom 1 at its origin, atom 2 along x and atom 3 in
    # the xy plane on the side of +y: its block carries that frame.
    zx = (cart[1] - cart[0]) / np.linalg.norm(cart[1] - cart[0])
    zz = np.cross(zx, cart[2] - cart[0])
    zz /= np.linalg.norm(zz)
    frames = {"Spherical": (frame, np.zeros(3)), "Cartesian": (frame, np.zeros(3)),
              "Z-matrix": (np.column_stack([zx, np.cross(zz, zx), zz]), mol[0][2])}
    r = np.linalg.norm(local, axis=1)
    spherical = np.column_stack([r, np.degrees(np.arccos(local[:, 2] / r)),
                                 np.degrees(np.arctan2(local[:, 1], local[:, 0]))])
    for word, rows in blocks.items():
        if [row["label"] for row in rows] != [a[0] for a in mol]:
            faults.append("%s block: atoms %s" % (word, [row["label"] for row in rows]))
            continue
        first = rows[0]
        theta, phi = first["theta_phi"]
        if not np.allclose(Rotation.from_euler("ZYZ", [phi, theta, first["chi"]], degrees=True).as_matrix(),
                           frames[word][0], atol=1e-4):
            faults.append("%s block: the angles %s do not give the frame" % (word, (phi, theta, first["chi"])))
        if not np.allclose(first["centre"], frames[word][1], atol=1e-5):
            faults.append("%s block: centre %s" % (word, first["centre"]))
        for k, (row, (label, _, x)) in enumerate(zip(rows, mol)):
            if not np.allclose(row["x"], x, atol=6e-6):
                faults.append("%s %s: position %s / %s" % (word, label, row["x"], x))
            v = row["internal"]
            if word == "Cartesian":
                bad = not np.allclose(v, local[k], atol=6e-4)
                want = local[k]
            elif word == "Spherical":
                # The azimuth of a point on the z axis is free.
                want = spherical[k]
                bad = abs(v[0] - want[0]) > 6e-5 or angle_diff(v[1], want[1]) > 2e-3 or \
                    (abs(local[k][0]) + abs(local[k][1]) > 1e-4 and angle_diff(v[2], want[2]) > 2e-3)
            else:
                n1, n2, n3 = row.get("connect", (0, 0, 0))
                want = [np.linalg.norm(cart[k] - cart[n1 - 1]) if n1 else 0.0, 0.0, 0.0]
                if n2:
                    u, w = cart[k] - cart[n1 - 1], cart[n2 - 1] - cart[n1 - 1]
                    want[1] = math.degrees(math.acos(np.dot(u, w) / np.linalg.norm(u) / np.linalg.norm(w)))
                if n3:
                    want[2] = dihedral(cart[k], cart[n1 - 1], cart[n2 - 1], cart[n3 - 1])
                bad = (k > 0 and abs(v[0] - want[0]) > 6e-5) or angle_diff(v[1], want[1]) > 2e-3 or \
                    angle_diff(v[2], want[2]) > 2e-3
            if bad:
                faults.append("%s %s: %s, numpy %s" % (word, label, v, np.round(want, 5)))
    return faults


if __name__ == "__main__":
    sys.exit(ex.main(NAME, make_files, run_checks))
