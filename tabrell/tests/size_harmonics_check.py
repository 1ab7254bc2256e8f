#!/usr/bin/env python3
"""The spherical-harmonic size terms by Laue class (size models 15 to 22):
every term named on the control file's lines (korvel/control_file/phase/
profile_rows.cpp, the one table the editor labels its grids from) must be
invariant under the point operations of its class, and for the classes of
real harmonics the named terms must be all the invariant ones up to their
highest order. The functions are the library's (lib/math harmonics, through
the small program given as the second argument); the operations are built
here from the generators of each class, z the polar axis of the harmonics
and x along a in the hexagonal classes."""
import itertools
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
except ImportError:
    sys.exit(77)

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
PROGRAM = sys.argv[2] if len(sys.argv) > 2 else "tabrell_harmonic_values"
SOURCE = os.path.join(ROOT, "korvel", "control_file", "phase", "profile_rows.cpp")


def rot_z(n):
    a = 2 * np.pi / n
    return np.array([[np.cos(a), -np.sin(a), 0], [np.sin(a), np.cos(a), 0], [0, 0, 1]])


I = -np.eye(3)
C2X = np.diag([1.0, -1, -1])
C2Y = np.diag([-1.0, 1, -1])
C3_111 = np.array([[0.0, 0, 1], [1, 0, 0], [0, 1, 0]])

# Size model: class, generators.
CLASSES = {
    15: ("2/m (2 along the polar b)", [rot_z(2), I]),
    16: ("-3m1", [rot_z(3), I, C2X]),
    17: ("m-3", [rot_z(2), C2X, C3_111, I]),
    18: ("mmm", [C2X, C2Y, rot_z(2), I]),
    19: ("6/m", [rot_z(6), I]),
    20: ("-3", [rot_z(3), I]),
    21: ("4/m", [rot_z(4), I]),
    22: ("-1", [I]),
}


def closure(gens):
    group = [np.eye(3)]
    changed = True
    while changed:
        changed = False
        for g in list(group):
            for h in gens:
                p = g @ h
                if not any(np.allclose(p, q, atol=1e-9) for q in group):
                    group.append(p)
                    changed = True
    return group


def labels():
    """size model -> the term names of its lines."""
    text = open(SOURCE).read()
    rows = {r: re.findall(r'"([^"]*)"', names)
            for r, names in re.findall(r"constexpr auto (\w+) =\s*Coefficients<\d+>\(\w+,\s*\w+,\s*(.*?)\);", text, re.S)}
    out = {}
    for code, body in re.findall(r"constexpr Param_Line Z_(\d+)\[\] = \{(.*?)\};", text, re.S):
        out[int(code)] = [w for line in re.findall(r'L\("![^"]*",\s*\d+,\s*(\w+)\)', body) for w in rows[line]]
    return out


def term(name):
    """('Y', l, m, p) or ('K', l, j); an unsigned Ylm with m > 0 is the sine
    part, as the model's description of model 16 names it (Y63-)."""
    m = re.fullmatch(r"([YK])(\d)(\d)([+-]?).*", name)
    if not m:
        raise SystemExit("unknown term " + name)
    kind, l, n, sign = m.group(1), int(m.group(2)), int(m.group(3)), m.group(4)
    if kind == "K":
        return ("K", l, max(n, 1))
    return ("Y", l, n, 1 if sign == "+" or n == 0 else 0)


class Values:
    """Batches of function values from the library's program."""

    def __init__(self):
        self.lines = []

    def add(self, t, u):
        if t[0] == "Y":
            self.lines.append("Y %d %d %d %.9f %.9f %.9f" % (t[1], t[2], t[3], *u))
        else:
            self.lines.append("K %d %d %.9f %.9f %.9f" % (t[1], t[2], *u))

    def run(self):
        r = unattended.run([PROGRAM], input="\n".join(self.lines) + "\n", capture_output=True, text=True, check=True)
        self.lines = []
        return [float(v) for v in r.stdout.split()]


def invariant(t, group, points):
    """Whether the function t is unchanged by every operation (and not zero)."""
    v = Values()
    for u in points:
        v.add(t, u)
        for g in group:
            v.add(t, g @ u)
    vals = np.array(v.run()).reshape(len(points), len(group) + 1)
    scale = max(np.abs(vals).max(), 1e-12)
    return np.abs(vals[:, 1:] - vals[:, :1]).max() <= 1e-4 * scale and np.abs(vals).max() > 1e-6


def main():
    rng = np.random.default_rng(11)
    points = [p / np.linalg.norm(p) for p in rng.normal(size=(12, 3))]
    names = labels()
    failures = 0
    for code, (cls, gens) in CLASSES.items():
        group = closure(gens)
        terms = [term(n) for n in names.get(code, [])]
        if not terms:
            failures += 1
            print(f"model {code}: no terms")
            continue
        for n, t in zip(names[code], terms):
            if not invariant(t, group, points):
                failures += 1
                print(f"model {code} ({cls}): {n} is not invariant")
        if terms[0][0] == "Y":
            lmax = max(t[1] for t in terms)
            wanted = set()
            for l in range(lmax + 1):
                for m in range(l + 1):
                    for p in ((1,) if m == 0 else (1, 0)):
                        if invariant(("Y", l, m, p), group, points):
                            wanted.add(("Y", l, m, p))
            if wanted != set(terms):
                failures += 1
                print(f"model {code} ({cls}): terms {sorted(terms)} but invariants {sorted(wanted)}")
        print(f"model {code} ({cls}): {len(terms)} terms, {len(group)} operations")
    # K62 is allowed by m-3 only: the fourfold axis of m-3m removes it.
    m3m = closure(CLASSES[17][1] + [rot_z(4)])
    if invariant(("K", 6, 2), m3m, points) or not invariant(("K", 6, 1), m3m, points):
        failures += 1
        print("K62/K61 under m-3m")
    print("checked", len(CLASSES), "models,", failures, "failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
