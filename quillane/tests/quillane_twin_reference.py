"""The final domain matrices of Quillane's twin laws against numpy: kind 1
as given, kind 2 M(d) M(1)^-1, kind 3 D(d) D(1)^-1 (the rows of D the axes
of the domain), kind 4 B^-1 R^T B with R from scipy's Rotation.from_rotvec
and B the Busing-Levy matrix of gemmi's cell; every determinant +-1.

usage: quillane_twin_reference.py QUILLANE_TWIN_DUMP
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

# The run's folders, in one that is removed when the run ends.
SCRATCH = tempfile.TemporaryDirectory(prefix="quillane_twin_")

try:
    import gemmi
    import numpy as np
    from scipy.spatial.transform import Rotation
except ImportError as err:
    print(f"skipped: {err}")
    sys.exit(77)

DUMP = sys.argv[1]
failures = 0


def dump(cell, block):
    folder = tempfile.mkdtemp(dir=SCRATCH.name)
    path = os.path.join(folder, "t.red")
    with open(path, "w") as f:
        f.write("title\nINPUT a\nOUTPUT b\nCELL " + " ".join(map(str, cell)) + "\nTWIN\n" + block + "TWIN_end\n")
    out = unattended.run([DUMP, path], capture_output=True, text=True, check=True).stdout.split("\n")
    kind, n = map(int, out[0].split())
    return kind, [np.array(list(map(float, out[1 + d].split()))).reshape(3, 3) for d in range(n)]


def mat_line(m):
    return "TWIN_mat " + " ".join(f"{x:.10g}" for x in np.asarray(m).ravel()) + "\n"


def compare(name, got, want):
    global failures
    for d, (g, w) in enumerate(zip(got, want), 1):
        if not np.allclose(g, w, atol=2e-5):
            failures += 1
            print(f"FAIL {name} domain {d}:\n{g}\n!=\n{w}")
        if abs(abs(np.linalg.det(g)) - 1.0) > 1e-4:
            failures += 1
            print(f"FAIL {name} domain {d}: det {np.linalg.det(g)}")
    if len(got) != len(want):
        failures += 1
        print(f"FAIL {name}: {len(got)} domains, {len(want)} expected")


tetra = (4.2, 4.2, 9.1, 90, 90, 90)
mats = [np.eye(3), np.diag([1, 1, -1]), np.array([[0, 1, 0], [-1, 0, 0], [0, 0, 1]])]
_, got = dump(tetra, "TWIN_typ 1\n" + "".join(mat_line(m) for m in mats))
compare("kind 1", got, mats)

sup = [np.array([[2, 0, 0], [0, 1, 0], [0, 0, 1]]), np.array([[0, 2, 0], [-1, 0, 0], [0, 0, 1]]),
       np.array([[1, 1, 0], [-1, 1, 0], [0, 0, 1]])]
_, got = dump(tetra, "TWIN_typ 2\n" + "".join(mat_line(m) for m in sup))
compare("kind 2", got, [m @ np.linalg.inv(sup[0]) for m in sup])

# kind 3: domains of the tetragonal cell turned about c by 90 and 30 degrees, and tilted
turns = [Rotation.identity(), Rotation.from_euler("z", 90, degrees=True), Rotation.from_euler("zx", [30, 10], degrees=True)]
axes = [np.diag(tetra[:3]) @ r.as_matrix().T for r in turns]  # rows a, b, c of each domain
_, got = dump(tetra, "TWIN_typ 3\n" + "".join(mat_line(a) for a in axes))
compare("kind 3", got, [a @ np.linalg.inv(axes[0]) for a in axes])

# kind 4 in a monoclinic cell
mono = (5.1, 6.3, 7.4, 90, 104.5, 90)
uc = gemmi.UnitCell(*mono)
rc = uc.reciprocal()
ar, br, cr = rc.a, rc.b, rc.c
alr, ber, gar = (np.radians(x) for x in (rc.alpha, rc.beta, rc.gamma))
B = np.array([[ar, br * np.cos(gar), cr * np.cos(ber)],
              [0, br * np.sin(gar), -cr * np.sin(ber) * np.cos(np.radians(mono[3]))],
              [0, 0, 1 / mono[2]]])
rots = [((0, 0, 1), 90.0), ((1, 1, 0), 180.0), ((0.3, -0.2, 1.0), 37.0)]
_, got = dump(mono, "TWIN_typ 4\n" + "".join(f"TWIN_rot {u} {v} {w} {ang}\n" for (u, v, w), ang in rots))
want = [np.eye(3)]
for axis, ang in rots:
    u = np.array(axis, float) / np.linalg.norm(axis)
    R = Rotation.from_rotvec(np.radians(ang) * u).as_matrix()
    want.append(np.linalg.inv(B) @ R.T @ B)
compare("kind 4", got, want)

print("ok" if not failures else "failed")
sys.exit(1 if failures else 0)
