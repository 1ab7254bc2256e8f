#!/usr/bin/python3
"""Ferrisk's system lists and orbits against independent references:
pymatgen's magnetic space-group table (python3-pymatgen) for the groups of
each crystal system and type and every type-4 OG-BNS transformation, and
a numpy application of pymatgen's operators for the orbits with moments
(m' = theta det(R) R m, positions reduced modulo the lattice).

usage: reference_check.py REFERENCE_DUMP KORVEL_DATA
Exit 77 when pymatgen or numpy is not installed."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from pymatgen_magnetic import og_bns_transform, setting, table  # noqa: E402
import unattended  # noqa: E402

try:
    import numpy as np
    import pymatgen.core  # noqa: F401  (loads the package in the order it needs)
    from pymatgen.symmetry.maggroups import MagneticSpaceGroup
except ImportError as e:
    print("reference module missing:", e, file=sys.stderr)
    sys.exit(77)

SYSTEMS = [(1, 7), (8, 98), (99, 660), (661, 1230), (1231, 1338), (1339, 1502), (1503, 1651)]
NAMES = ["Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal", "Hexagonal", "Cubic"]


def run(*args):
    env = dict(os.environ, KORVEL=sys.argv[2])
    return unattended.run([sys.argv[1], *args], capture_output=True, text=True, env=env, check=True).stdout


def lists_check(rows):
    out = run("lists")
    blocks = re.split(r"\r?\n(?=\r?\n List of Magnetic Space Group)", out)
    head = re.compile(r" List of Magnetic Space Group of (?:all types|type: (\d)) for Crystal System: (\S+)")
    line = re.compile(r"  #\s*(\d+) -> Number:\s*(\d+) BNS: (\S+)\s+(\S+)\s+OG: (\S+)\s+(\S+)\s+Type:(\d)")
    trf = re.compile(r"^\s+OG-BNS transformation: (.*\S)")
    seen = set()
    bad = 0
    transforms = {}
    for b in blocks:
        h = head.search(b)
        if not h:
            continue
        t = int(h.group(1) or 0)
        sys_index = NAMES.index(h.group(2)) + 1
        seen.add((sys_index, t))
        first, last = SYSTEMS[sys_index - 1]
        want = [(i, r) for i, r in enumerate(rows, 1) if first <= i <= last and (t == 0 or r[0] == t)]
        got = []
        last_group = None
        for l in b.splitlines():
            m = line.search(l)
            if m:
                got.append(m.groups())
                last_group = int(m.group(2))
                continue
            m = trf.search(l)
            if m and t == 0:
                transforms[last_group] = m.group(1)
        exp = [(str(k), str(i), "%d.%d" % (r[1], r[2]), r[3], "%d.%d.%d" % (r[4], r[5], r[6]), r[7], str(r[0]))
               for k, (i, r) in enumerate(want, 1)]
        if got != exp:
            print("%s type %d: %d groups listed, %d expected" % (NAMES[sys_index - 1], t, len(got), len(exp)))
            for a, e in zip(got, exp):
                if a != e:
                    print(" got", a, "\n want", e)
                    break
            bad = 1
    if len(seen) != 35:
        print("only %d of the 35 system and type lists were found" % len(seen))
        bad = 1
    type4 = [i for i, r in enumerate(rows, 1) if r[0] == 4]
    if sorted(transforms) != type4:
        print("%d type-4 transformations listed, %d expected" % (len(transforms), len(type4)))
        bad = 1
    wrong = 0
    for i in type4:
        label = rows[i - 1][3]
        ref = og_bns_transform(label)
        if i in transforms and setting(transforms[i]) != setting(ref):
            if not wrong:
                print("group %d %s: transformation %s, pymatgen %s" % (i, label, transforms[i], ref))
            wrong += 1
    if wrong:
        print("%d type-4 transformations differ" % wrong)
        bad = 1
    if not bad:
        print("35 lists of %d groups and %d type-4 transformations agree" % (len(rows), len(type4)))
    return bad


def reduce(p):
    p = np.mod(p, 1.0)
    p[np.abs(p - 1.0) < 1e-5] = 0.0
    return p


def same_site(p, q):
    d = np.abs(p - q)
    return bool(np.all(np.minimum(d, 1 - d) < 1e-5))


def numpy_orbit(ops, pos, mom):
    orbit = []
    for o in ops:
        r = np.array(o.rotation_matrix, float)
        q = reduce(r @ pos + np.array(o.translation_vector, float))
        m = o.time_reversal * round(np.linalg.det(r)) * (r @ mom)
        for p2, m2 in orbit:
            if same_site(q, p2):
                if not np.allclose(m, m2, atol=1e-5):
                    return None  # the moment is not invariant under the site symmetry
                break
        else:
            orbit.append((q, m))
    return orbit


def orbit_check(symbol, label, pos, mom):
    out = run("orbit", symbol, *map(str, pos + mom))
    rows = [list(map(float, m.groups())) for m in
            map(re.compile(r"^\s*\d+:\s+(\S+)\s+(\S+)\s+(\S+)\s+M=\s+(\S+)\s+(\S+)\s+(\S+)").search, out.splitlines())
            if m]
    if not rows:
        print("%s: no orbit listed" % symbol)
        return 1
    ops = MagneticSpaceGroup(label).symmetry_ops
    first = np.array(rows[0][3:])
    want = numpy_orbit(ops, np.array(pos, float), first)
    if want is None:
        print("%s: the listed moment %s is not invariant under the site symmetry" % (symbol, first))
        return 1
    got = [(reduce(np.array(r[:3])), np.array(r[3:])) for r in rows]
    bad = len(got) != len(want)
    for q, m in want:
        hit = [g for g in got if np.all(np.minimum(np.abs(g[0] - q), 1 - np.abs(g[0] - q)) < 2e-6)]
        if len(hit) != 1 or not np.allclose(hit[0][1], m, atol=2e-6):
            bad = True
    if bad:
        print("%s at %s: %d positions listed, %d from the operators" % (symbol, pos, len(got), len(want)))
        return 1
    # The listed moment is the given one projected onto the moments the
    # site allows: the mean of theta det(R) R m over the site's stabiliser.
    p0 = np.array(pos, float)
    stab = [o for o in ops if same_site(reduce(np.array(o.rotation_matrix, float) @ p0 +
                                               np.array(o.translation_vector, float)), reduce(p0))]
    proj = sum(o.time_reversal * round(np.linalg.det(np.array(o.rotation_matrix, float))) *
               np.array(o.rotation_matrix, float) for o in stab) / len(stab)
    if not np.allclose(first, proj @ np.array(mom, float), atol=2e-6):
        print("%s at %s: moment %s listed, %s allowed by the site's %d operators" %
              (symbol, pos, first, proj @ np.array(mom, float), len(stab)))
        return 1
    print("%s at %s: %d positions agree" % (symbol, pos, len(got)))
    return 0


def main():
    rows = table()
    if rows is None:
        print("pymatgen's magnetic table is not installed", file=sys.stderr)
        return 77
    bad = lists_check(rows)
    cases = [
        ("Pn'ma'", "Pn'ma'", [0.1234, 0.2345, 0.3456], [1.0, 2.0, 3.0]),  # type III, general position
        ("Pn'ma'", "Pn'ma'", [0.1234, 0.25, 0.3456], [1.0, 2.0, 3.0]),    # on the mirror: constrained
        ("C_c2/c", "C_c2/c", [0.1234, 0.2345, 0.3456], [1.0, 2.0, 3.0]),  # type IV, centred
        ("C_c2/c", "C_c2/c", [0.0, 0.2345, 0.25], [1.0, 2.0, 3.0]),       # on the two-fold axis
        ("P_c4_2/mcm", "P_c4_2/mcm", [0.1, 0.1, 0.0], [1.0, 2.0, 3.0]),  # type IV on a special site
    ]
    for symbol, label, pos, mom in cases:
        bad |= orbit_check(symbol, label, pos, mom)
    return bad


if __name__ == "__main__":
    sys.exit(main())
