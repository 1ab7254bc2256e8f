#!/usr/bin/python3
"""Writes data/Docs/magnetic_data.txt, the database of the 1651 magnetic space groups.

Source: the ISO-MAG listing of the magnetic space groups (BNS and OG
descriptions, after Litvin's Magnetic Group Tables) as Debian's
python3-pymatgen ships it, pymatgen/symmetry/symm_data_magnetic.sqlite. Only
the standard library is used: the sqlite file is read with sqlite3 and its
blobs of signed bytes with array('b').

Mapping:
  point_operators   idx+1, the labels `symbol` and `string`, the matrix
                    (stored row by row) written column by column;
  space_groups      in BNS order (BNS1, BNS2); OG3 is the third part of the OG
                    number, not the running number. Blobs are written in their
                    own order: transform (9 matrix values, 3 origin
                    numerators, denominator), operators (6 each), lattice
                    vectors (4 each), Wyckoff sites (count, then per site m,
                    centring factor f and m x 22 values).
  Site multiplicity = m * f. Site s of n gets the letter chr(ord('a') + n - s),
  the general position the last one; the 27th letter (alpha) does not fit one
  character and is written "A".

The reader takes the 72 point operators and then exactly 1651 groups, so the
provenance goes after the last group (and into data/Docs/README).

Checks (nothing is written when one fails): group types and crystal-system
boundaries; counts within their limits; each BNS operator set closed under
composition modulo its lattice, time inversions multiplying; the general
position lists the operators (twice as many operators in grey groups); every
moment matrix of the general position is time x det R x R; for type 4, the OG
operators become the BNS ones under the OG-BNS transformation.

  /usr/bin/python3 tools/gen_magnetic_data.py            writes the file
  /usr/bin/python3 tools/gen_magnetic_data.py --check    regenerates and compares
  --sqlite PATH                                          another copy of the listing
"""

import argparse
import os
import sqlite3
import sys
from array import array
from fractions import Fraction as F

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "data", "Docs", "magnetic_data.txt")
README = os.path.join(ROOT, "data", "Docs", "README")
SQLITE_NAME = os.path.join("pymatgen", "symmetry", "symm_data_magnetic.sqlite")

MAX_OPS, MAX_LAT, MAX_SITES, MAX_POS = 96, 6, 27, 96
TYPE_COUNTS = {1: 230, 2: 230, 3: 674, 4: 517}
# Last group (1-based, BNS order) of each crystal system, by the last
# space-group number of the system.
SYSTEM_ENDS = [(2, 7), (15, 98), (74, 660), (142, 1230), (167, 1338), (194, 1502), (230, 1651)]


class CheckError(Exception):
    pass


def find_sqlite(explicit):
    if explicit:
        return explicit if os.path.isfile(explicit) else None
    for folder in sys.path + ["/usr/lib/python3/dist-packages"]:
        candidate = os.path.join(folder, SQLITE_NAME)
        if folder and os.path.isfile(candidate):
            return candidate
    return None


def quote(text):
    if '"' in text:
        raise CheckError("text holds a double quote: %r" % text)
    return '"' + text + '"'


def ints(values):
    return " ".join(str(v) for v in values)


def det3(m):
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
            - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
            + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def matmul(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


def matvec(a, v):
    return tuple(sum(a[i][k] * v[k] for k in range(3)) for i in range(3))


def inverse3(m):
    d = F(det3(m))
    if d == 0:
        raise CheckError("singular transformation")
    cof = [[0] * 3 for _ in range(3)]
    for i in range(3):
        for j in range(3):
            rows = [r for r in range(3) if r != i]
            cols = [c for c in range(3) if c != j]
            minor = m[rows[0]][cols[0]] * m[rows[1]][cols[1]] - m[rows[0]][cols[1]] * m[rows[1]][cols[0]]
            cof[i][j] = (-1) ** (i + j) * minor
    return tuple(tuple(F(cof[j][i]) / d for j in range(3)) for i in range(3))


def from_file_order(values):
    """3x3 matrix (row i, column j) from nine values stored first index fastest."""
    return tuple(tuple(values[3 * j + i] for j in range(3)) for i in range(3))


# Translations are integer vectors in units of 1/SCALE, so that the closure
# check runs on integers (the listing's denominators are 1, 2, 3, 4 and 6).
SCALE = 96


def scaled(v):
    out = []
    for x in v:
        y = F(x) * SCALE
        if y.denominator != 1:
            raise CheckError("a translation of denominator %d" % F(x).denominator)
        out.append(int(y))
    return tuple(out)


class Lattice:
    """Translations modulo the lattice that the listed vectors generate."""

    def __init__(self, vectors):
        rows = [list(scaled(v)) for v in vectors]
        # Hermite normal form (upper triangular, positive diagonal): its rows
        # reduce any translation to one representative per coset.
        h = []
        for c in range(3):
            while True:
                live = [r for r in rows if r[c] != 0]
                if len(live) <= 1:
                    break
                pivot = min(live, key=lambda r: abs(r[c]))
                for r in live:
                    if r is not pivot:
                        q = r[c] // pivot[c]
                        for i in range(3):
                            r[i] -= q * pivot[i]
            live = [r for r in rows if r[c] != 0]
            if not live:
                raise CheckError("the lattice vectors span no cell")
            pivot = live[0]
            if pivot[c] < 0:
                pivot[:] = [-x for x in pivot]
            rows = [r for r in rows if r is not pivot]
            h.append(pivot)
        self.rows = h

    def key(self, v):
        v = list(v)
        for c in range(3):
            q = v[c] // self.rows[c][c]
            for i in range(3):
                v[i] -= q * self.rows[c][i]
        return tuple(v)


def split(blob, size, what):
    values = list(array("b", blob))
    if len(values) % size:
        raise CheckError("%s: %d values, not a multiple of %d" % (what, len(values), size))
    return [values[i:i + size] for i in range(0, len(values), size)]


def parse_wyckoff(blob, what):
    values = list(array("b", blob))
    pos = 0

    def take(n):
        nonlocal pos
        if pos + n > len(values):
            raise CheckError("%s: the Wyckoff list ends early" % what)
        chunk = values[pos:pos + n]
        pos += n
        return chunk

    sites = []
    (count,) = take(1)
    for _ in range(count):
        m, f = take(2)
        sites.append((m, f, [take(22) for _ in range(m)]))
    if pos != len(values):
        raise CheckError("%s: %d values after the Wyckoff list" % (what, len(values) - pos))
    return sites


def load(path):
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    points = {0: [], 1: []}
    for idx, hexa, symbol, matrix, string in db.execute(
            "select idx, hex, symbol, matrix, string from point_operators order by hex, idx"):
        m = [int(x) for x in matrix.split(",")]
        points[hexa].append((idx + 1, symbol, string, tuple(tuple(m[3 * i:3 * i + 3]) for i in range(3))))
    groups = []
    for row in db.execute(
            "select magtype, BNS1, BNS2, BNS_label, OG1, OG2, OG3, OG_label, OG_BNS_transform,"
            " BNS_symops, BNS_lattice, BNS_Wyckoff, OG_symops, OG_lattice, OG_Wyckoff"
            " from space_groups order by BNS1, BNS2"):
        (magtype, bns1, bns2, bns_label, og1, og2, og3, og_label,
         transform, bns_ops, bns_lat, bns_wyc, og_ops, og_lat, og_wyc) = row
        what = "group %d.%d" % (bns1, bns2)
        g = {"type": magtype, "bns": (bns1, bns2), "og": (og1, og2, og3),
             "bns_label": bns_label, "og_label": og_label,
             "transform": list(array("b", transform)),
             "descr": [(split(bns_ops, 6, what), split(bns_lat, 4, what), parse_wyckoff(bns_wyc, what))]}
        if magtype == 4:
            g["descr"].append((split(og_ops, 6, what), split(og_lat, 4, what), parse_wyckoff(og_wyc, what)))
        groups.append(g)
    credit = "\n".join(r[0] for r in db.execute("select credit from credit"))
    db.close()
    return points, groups, credit


def seitz(op):
    rot, t1, t2, t3, den, time = op
    if den == 0:
        raise CheckError("an operator of denominator 0")
    return rot, scaled(F(t, den) for t in (t1, t2, t3)), time


def check(points, groups):
    if [len(points[0]), len(points[1])] != [48, 24]:
        raise CheckError("point operators: %d and %d" % (len(points[0]), len(points[1])))
    for hexa in (0, 1):
        for k, (num, _, _, _) in enumerate(points[hexa]):
            if num != k + 1:
                raise CheckError("point operators out of order")
    if len(groups) != 1651:
        raise CheckError("%d groups" % len(groups))
    counts = {}
    for g in groups:
        counts[g["type"]] = counts.get(g["type"], 0) + 1
    if counts != TYPE_COUNTS:
        raise CheckError("group types %s" % counts)
    for last_sg, last_group in SYSTEM_ENDS:
        n = sum(1 for g in groups if g["bns"][0] <= last_sg)
        if n != last_group:
            raise CheckError("groups up to space group %d end at %d, not %d" % (last_sg, n, last_group))

    for g in groups:
        what = "group %d.%d" % g["bns"]
        hexa = 1 if 143 <= g["bns"][0] <= 194 else 0
        rotations = [p[3] for p in points[hexa]]
        index = {r: k + 1 for k, r in enumerate(rotations)}
        grey = g["type"] == 2
        descr = []
        for ops, lat, sites in g["descr"]:
            if not (len(ops) <= MAX_OPS and 3 <= len(lat) <= MAX_LAT and 1 <= len(sites) <= MAX_SITES):
                raise CheckError("%s: counts %d/%d/%d" % (what, len(ops), len(lat), len(sites)))
            for m, f, positions in sites:
                if not 1 <= m <= MAX_POS or f < 1:
                    raise CheckError("%s: a site with %d positions" % (what, m))
            lattice = Lattice([tuple(F(v[i], v[3]) for i in range(3)) for v in lat])
            descr.append((ops, lattice, sites))

        # Closure of the BNS operators modulo the BNS lattice.
        ops, lattice, sites = descr[0]
        table = {}
        for op in ops:
            rot, t, time = seitz(op)
            if not 1 <= rot <= len(rotations):
                raise CheckError("%s: point operator %d" % (what, rot))
            key = (rotations[rot - 1], lattice.key(t), time)
            if key in table:
                raise CheckError("%s: an operator listed twice" % what)
            table[key] = op
        for a in table:
            for b in table:
                r = matmul(a[0], b[0])
                t = tuple(x + y for x, y in zip(matvec(a[0], b[1]), a[1]))
                if (r, lattice.key(t), a[2] * b[2]) not in table:
                    raise CheckError("%s: the operators are not closed" % what)

        # The general position lists the operators; grey groups list each
        # operator primed and unprimed but the position once.
        m, f, positions = sites[0]
        if len(ops) != m * (2 if grey else 1):
            raise CheckError("%s: %d operators, %d general positions" % (what, len(ops), m))
        listed = set()
        for p in positions:
            xyz = from_file_order(p[4:13])
            mom = from_file_order(p[13:22])
            t = scaled(F(p[i], p[3]) for i in range(3))
            times = sorted(k[2] for k in table if k[0] == xyz and k[1] == lattice.key(t))
            if (times != [-1, 1]) if grey else (len(times) != 1):
                raise CheckError("%s: a general position is not an operator" % what)
            d = det3(xyz)
            expected = tuple(tuple(0 if grey else times[0] * d * xyz[i][j] for j in range(3)) for i in range(3))
            if mom != expected:
                raise CheckError("%s: a moment matrix is not time x det R x R" % what)
            listed.add((xyz, lattice.key(t)))
        if len(listed) != m:
            raise CheckError("%s: a general position listed twice" % what)

        if g["type"] == 4:
            tr = g["transform"]
            if len(tr) != 13 or tr[12] == 0:
                raise CheckError("%s: transformation of %d values" % (what, len(tr)))
            P = from_file_order(tr[0:9])
            p = tuple(F(tr[9 + i], tr[12]) for i in range(3))  # origin shift, not scaled
            Pinv = inverse3(P)
            og_ops = descr[1][0]
            if len(og_ops) != len(ops) or len(descr[1][2]) != len(sites):
                raise CheckError("%s: the OG block lists other counts" % what)
            mapped = set()
            for op in og_ops:
                rot, w, time = seitz(op)
                W = rotations[rot - 1]
                W2 = matmul(matmul(Pinv, W), P)
                shift = tuple(F(w[i], SCALE) + sum((W[i][k] - (i == k)) * p[k] for k in range(3))
                              for i in range(3))
                w2 = scaled(matvec(Pinv, shift))
                if W2 not in index:
                    raise CheckError("%s: an OG rotation is no point operator in BNS axes" % what)
                mapped.add((W2, lattice.key(w2), time))
            if mapped != set(table):
                raise CheckError("%s: the OG operators are not the BNS ones" % what)
    return True


def letter(site, count):
    offset = count - site
    return "A" if offset == 26 else chr(ord("a") + offset)


def render(points, groups, source, credit):
    out = []
    for hexa in (0, 1):
        for num, symbol, string, m in points[hexa]:
            column_order = [m[i][j] for j in range(3) for i in range(3)]
            out.append("%d %s %s %s" % (num, quote(symbol), quote(string), ints(column_order)))

    def block(ops, lat, sites):
        out.append(str(len(ops)))
        out.append(ints(v for op in ops for v in op))
        out.append(str(len(lat)))
        out.append(ints(v for vec in lat for v in vec))
        out.append(str(len(sites)))
        for s, (m, f, positions) in enumerate(sites, start=1):
            out.append("%d %d %s" % (m, m * f, quote(letter(s, len(sites)))))
            for p in positions:
                out.append(ints(p))

    for g in groups:
        out.append("%d %d %s %s %d %d %d %s %s" % (
            g["bns"][0], g["bns"][1], quote("%d.%d" % g["bns"]), quote(g["bns_label"]),
            g["og"][0], g["og"][1], g["og"][2], quote("%d.%d.%d" % g["og"]), quote(g["og_label"])))
        out.append(str(g["type"]))
        if g["type"] == 4:
            out.append(ints(g["transform"]))
        block(*g["descr"][0])
        if g["type"] == 4:
            block(*g["descr"][1])
    out.append("")
    out.append("# Written by tools/gen_magnetic_data.py from %s (python3-pymatgen)." % source)
    out.append("# Nothing after the last group is read. Credit of the listing:")
    out.extend(("# " + line).rstrip() for line in credit.splitlines())
    return "\n".join(out) + "\n"


def render_readme(credit):
    return ("magnetic_data.txt: the 1651 magnetic space groups in their BNS and OG\n"
            "descriptions, read by the magnetic database of the Latticore library.\n"
            "Written by tools/gen_magnetic_data.py from pymatgen/symmetry/\n"
            "symm_data_magnetic.sqlite of Debian's python3-pymatgen.\n\n"
            "Credit of the listing, as the source gives it:\n\n" + credit.rstrip() + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the committed files")
    parser.add_argument("--sqlite", help="path of symm_data_magnetic.sqlite")
    args = parser.parse_args()
    path = find_sqlite(args.sqlite)
    if path is None:
        print("symm_data_magnetic.sqlite not found (apt-get install python3-pymatgen)", file=sys.stderr)
        return 77 if args.check else 1
    try:
        points, groups, credit = load(path)
        check(points, groups)
        text = render(points, groups, SQLITE_NAME.replace(os.sep, "/"), credit)
    except CheckError as e:
        print("gen_magnetic_data: check failed: %s" % e, file=sys.stderr)
        return 1
    readme = render_readme(credit)
    if args.check:
        same = True
        for target, content in ((OUTPUT, text), (README, readme)):
            try:
                with open(target, encoding="ascii", newline="") as f:
                    committed = f.read()
            except OSError as e:
                print("gen_magnetic_data: %s" % e, file=sys.stderr)
                return 1
            if committed != content:
                print("gen_magnetic_data: %s differs from its source" % target, file=sys.stderr)
                same = False
        return 0 if same else 1
    os.makedirs(os.path.dirname(OUTPUT), exist_ok=True)
    for target, content in ((OUTPUT, text), (README, readme)):
        with open(target + ".tmp", "w", encoding="ascii", newline="") as f:
            f.write(content)
        os.replace(target + ".tmp", target)
    print("wrote %s (%d bytes)" % (OUTPUT, len(text)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
