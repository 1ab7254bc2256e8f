#!/usr/bin/python3
"""Generates lib/symmetry/wyckoff_data.cpp, the table of special Wyckoff positions.

Source: the Wyckoff tables of International Tables Vol. A as published by
Debian's python3-cctbx (sgtbx), for the reference setting of each group:
letters in ITA order, each position with its special operator. Other settings
are reached from the reference row by the documented coordinate changes:

  first origin choice (":1")   p(:1) = p(:2) - s, with s per group below
  rhombohedral axes (":R")     xR = xH + zH, yR = -xH + yH + zH, zR = -yH + zH
  monoclinic cell choices      (x, y, z) -> (-z, y, x - z), once for the second
                               cell (A for C, N for C glides), twice for the third

Every text is written in the library's canonical triplet form (free parameters
named after the coordinate where they first stand, coefficients by sign,
constants reduced into [0, 1), no blanks).

Inputs from the repository:
  lib/symmetry/spgr_info_data.cpp               keys and Hall symbols of the settings
  lib/symmetry/tests/data/wyckoff_reference.txt  row keys and counts in table order,
                                                 and the rows given in full

Checks before writing (the script refuses to write when one fails):
  * every row has its reference count of positions;
  * every position's orbit, expanded by the operations of the setting's own
    Hall symbol, has the multiplicity of the source position (a third of it on
    rhombohedral axes) and no two positions of a row share an orbit;
  * every row given in full is reproduced: each text there is the same
    Wyckoff position as the generated one of the same letter. Where the
    reference names another member of the same orbit, its text is kept, since
    that is the representative the book lists for that setting.

Run with Debian's interpreter: /usr/bin/python3 tools/gen_wyckoff_table.py
(apt-get install python3-cctbx). Not run by CI; its output is committed.
"""

import os
import re
import sys
from fractions import Fraction as F

from cctbx import sgtbx

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SETTINGS = os.path.join(ROOT, "lib/symmetry/spgr_info_data.cpp")
REFERENCE = os.path.join(ROOT, "lib/symmetry/tests/data/wyckoff_reference.txt")
OUTPUT = os.path.join(ROOT, "lib/symmetry/wyckoff_data.cpp")

# p(:1) = p(:2) - s
ORIGIN_SHIFT = {
    "P N N N": (F(1, 4), F(1, 4), F(1, 4)), "P 4/N N C": (F(1, 4), F(1, 4), F(1, 4)),
    "P B A N": (F(1, 4), F(1, 4), 0), "P M M N": (F(1, 4), F(1, 4), 0), "P 4/N B M": (F(1, 4), F(1, 4), 0),
    "C C C A": (0, F(1, 4), F(1, 4)),
    "P 4/N": (F(-1, 4), F(1, 4), 0), "P 4/N M M": (F(-1, 4), F(1, 4), 0), "P 4/N C C": (F(-1, 4), F(1, 4), 0),
    "P 42/N": (F(-1, 4),) * 3, "P N -3": (F(-1, 4),) * 3, "P N -3 N": (F(-1, 4),) * 3,
    "P N -3 M": (F(-1, 4),) * 3,
    "P 42/N B C": (F(-1, 4), F(1, 4), F(-1, 4)), "P 42/N N M": (F(-1, 4), F(1, 4), F(-1, 4)),
    "P 42/N M C": (F(-1, 4), F(1, 4), F(-1, 4)), "P 42/N C M": (F(-1, 4), F(1, 4), F(-1, 4)),
    "I 41/A": (0, F(-1, 4), F(-1, 8)),
    "I 41/A M D": (0, F(1, 4), F(-1, 8)), "I 41/A C D": (0, F(1, 4), F(-1, 8)),
    "F D D D": (F(-1, 8),) * 3, "F D -3": (F(-1, 8),) * 3, "F D -3 M": (F(-1, 8),) * 3,
    "F D -3 C": (F(1, 8),) * 3,
}
# Letters the source assigns the wrong way round, as (letter, letter) pairs of
# a reference setting; the settings derived from it follow. In P n -3 m the
# source gives i to (1/2,y,-y) and j to (1/2,y,y+1/2); International Tables
# have i = 1/2,y,y+1/2 and j = 1/2,y,-y (both 24-fold, site symmetry ..2, so
# neither the multiplicity nor the orbit checks below can tell them apart).
LETTER_SWAPS = {"P N -3 M": [("i", "j")]}
H_TO_R = ((1, 0, 1), (-1, 1, 1), (0, -1, 1))
CELL_CHANGE = ((0, 0, -1), (0, 1, 0), (1, 0, -1))

# --- affine algebra on (matrix, vector) pairs of Fractions -------------------


def mat_vec(m, v):
    return tuple(sum(F(m[i][j]) * v[j] for j in range(3)) for i in range(3))


def mat_mul(a, b):
    return tuple(tuple(sum(F(a[i][k]) * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


def rref(rows):
    """Reduced row echelon form of direction vectors; returns rows and pivots."""
    rows = [list(r) for r in rows]
    out, pivots, col = [], [], 0
    while rows and col < 3:
        pick = next((r for r in rows if r[col] != 0), None)
        if pick is None:
            col += 1
            continue
        rows.remove(pick)
        pick = [x / pick[col] for x in pick]
        rows = [[a - r[col] * b for a, b in zip(r, pick)] for r in rows]
        out = [[a - o[col] * b for a, b in zip(o, pick)] for o in out]
        out.append(pick)
        pivots.append(col)
        rows = [r for r in rows if any(x != 0 for x in r)]
        col += 1
    return out, pivots


class Subspace:
    """A point, line or plane: origin + span(directions)."""

    def __init__(self, origin, directions):
        dirs, pivots = rref(directions)
        o = list(origin)
        for d, p in zip(dirs, pivots):
            o = [a - o[p] * b for a, b in zip(o, d)]
        self.dirs, self.pivots = dirs, pivots
        self.origin = tuple(x - (x.numerator // x.denominator) for x in o)  # into [0, 1)

    @staticmethod
    def of_operator(rot, tr):
        cols = [tuple(rot[i][j] for i in range(3)) for j in range(3)]
        return Subspace(tr, [c for c in cols if any(x != 0 for x in c)])

    def moved(self, rot, tr):
        o = tuple(a + b for a, b in zip(mat_vec(rot, self.origin), tr))
        return Subspace(o, [mat_vec(rot, d) for d in self.dirs])

    def key(self):
        return (tuple(self.pivots), tuple(tuple(d) for d in self.dirs), self.origin)

    def text(self):
        names = "xyz"
        parts = []
        for k in range(3):
            terms = [(d[k], names[p]) for d, p in zip(self.dirs, self.pivots) if d[k] != 0]
            if len(terms) > 1:
                raise ValueError("component with two variables")
            s = ""
            for c, n in terms:
                if c.denominator != 1:
                    raise ValueError("fractional coefficient")
                c = int(c)
                s += ("-" if c < 0 else "") + ("" if abs(c) == 1 else str(abs(c))) + n
            c = self.origin[k]
            if c != 0:
                s += ("+" if s else "") + str(c)
            parts.append(s or "0")
        return ",".join(parts)


def parse_text(text):
    """A canonical triplet back to a Subspace."""
    dirs = {"x": [0, 0, 0], "y": [0, 0, 0], "z": [0, 0, 0]}
    origin = []
    for k, comp in enumerate(text.split(",")):
        const = F(0)
        for m in re.finditer(r"([+-]?)(\d*)([xyz])|([+-]?)(\d+)(?:/(\d+))?", comp):
            if m.group(3):
                c = int(m.group(2)) if m.group(2) else 1
                dirs[m.group(3)][k] += -c if m.group(1) == "-" else c
            else:
                v = F(int(m.group(5)), int(m.group(6)) if m.group(6) else 1)
                const += -v if m.group(4) == "-" else v
        origin.append(const)
    return Subspace(tuple(origin), [tuple(F(x) for x in d) for d in dirs.values() if any(d)])


# --- groups -------------------------------------------------------------------


def operations(hall):
    group = sgtbx.space_group_info(symbol="Hall: " + hall).group()
    ops = []
    for op in group.all_ops():
        r, t = op.r(), op.t()
        rot = tuple(tuple(F(r.num()[3 * i + j], r.den()) for j in range(3)) for i in range(3))
        ops.append((rot, tuple(F(t.num()[i], t.den()) for i in range(3))))
    return ops


def orbit(sub, ops):
    return {sub.moved(r, t).key() for r, t in ops}


def multiplicity(sub, ops):
    """Images of a generic point of the subspace, counted modulo the lattice."""
    weights = (F(1, 7), F(3, 11))
    p = list(sub.origin)
    for d, w in zip(sub.dirs, weights):
        p = [a + w * b for a, b in zip(p, d)]
    images = set()
    for r, t in ops:
        q = tuple(a + b for a, b in zip(mat_vec(r, p), t))
        images.add(tuple(x - (x.numerator // x.denominator) for x in q))
    return len(images)


def reference_positions(hall, key):
    """Special positions of a reference setting, letter a first: (subspace, multiplicity)."""
    info = sgtbx.space_group_info(symbol="Hall: " + hall)
    if not info.is_reference_setting():
        raise SystemExit("not a reference setting: " + hall)
    table = info.wyckoff_table()
    order = info.group().order_z()
    out = []
    for i in range(table.size()):
        pos = table.position(i)
        if pos.multiplicity() == order:
            continue  # the general position
        op = pos.special_op()
        r, t = op.r(), op.t()
        rot = [[F(r.num()[3 * a + b], r.den()) for b in range(3)] for a in range(3)]
        tr = tuple(F(t.num()[a], t.den()) for a in range(3))
        out.append((pos.letter(), Subspace.of_operator(rot, tr), pos.multiplicity()))
    out.sort(key=lambda x: x[0])
    letters = [l for l, _, _ in out]
    for first, second in LETTER_SWAPS.get(key, []):
        i, j = letters.index(first), letters.index(second)
        if out[i][2] != out[j][2]:
            raise SystemExit("%s: letters %s and %s differ in multiplicity" % (key, first, second))
        out[i], out[j] = (first,) + out[j][1:], (second,) + out[i][1:]
    return [(s, m) for _, s, m in out]


# --- inputs -------------------------------------------------------------------


def read_settings():
    rows = []
    for line in open(SETTINGS):
        m = re.match(r'\s*\{(\d+), "((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)",', line)
        if m:
            rows.append((int(m.group(1)), m.group(2), m.group(3).replace('\\"', '"')))
    if len(rows) != 612:
        raise SystemExit("settings rows read: %d" % len(rows))
    return rows


def read_reference():
    counts, full, current = [], {}, None
    for line in open(REFERENCE):
        if line.startswith("#") or not line.strip():
            continue
        if line.startswith("count "):
            _, n, key = line.rstrip("\n").split(" ", 2)
            counts.append((key, int(n)))
        elif line.startswith("row "):
            current = line[4:].rstrip("\n")
            full[current] = []
        else:
            full[current].append(line.strip())
    return counts, full


def main():
    settings = read_settings()
    hall_of, it_of, first_key = {}, {}, {}
    for it, hm, hall in settings:
        hall_of.setdefault(hm, hall)
        it_of.setdefault(hm, it)
    counts, full = read_reference()
    if len(counts) != 273:
        raise SystemExit("expected 273 rows, read %d" % len(counts))
    keys = [k for k, _ in counts]
    for k in keys:
        first_key.setdefault(it_of[k], k)

    failures, kept = [], []
    table = []
    for key, count in counts:
        hall = hall_of[key]
        ops = operations(hall)
        if key.endswith(":1"):
            source = key[:-2]
            s = ORIGIN_SHIFT[source]
            moves = (((1, 0, 0), (0, 1, 0), (0, 0, 1)), tuple(-F(x) for x in s))
            scale = 1
        elif key.endswith(":R"):
            source = key[:-2]
            moves = (H_TO_R, (0, 0, 0))
            scale = 3
        elif it_of[key] <= 15 and first_key[it_of[key]] != key:
            # A further cell choice of a monoclinic group: second or third.
            source = first_key[it_of[key]]
            rank = [k for k in keys if it_of[k] == it_of[key]].index(key)
            m = CELL_CHANGE if rank == 1 else mat_mul(CELL_CHANGE, CELL_CHANGE)
            moves = (m, (0, 0, 0))
            scale = 1
        else:
            source, moves, scale = key, None, 1
        positions = reference_positions(hall_of[source], source)
        texts = []
        for i, (sub, mult) in enumerate(positions):
            if moves:
                sub = sub.moved(tuple(tuple(F(x) for x in row) for row in moves[0]),
                                tuple(F(x) for x in moves[1]))
            if multiplicity(sub, ops) * scale != mult:
                failures.append("%s position %d: multiplicity %d, source %d" %
                                (key, i + 1, multiplicity(sub, ops) * scale, mult))
            text = sub.text()
            if key in full and i < len(full[key]) and full[key][i] != text:
                listed = parse_text(full[key][i])
                if listed.text() != full[key][i]:
                    failures.append("%s: %s is not in canonical form" % (key, full[key][i]))
                elif listed.key() in orbit(sub, ops):
                    kept.append("%s %d: %s for %s" % (key, i + 1, full[key][i], text))
                    text = full[key][i]  # the book's own representative for this setting
                else:
                    failures.append("%s position %d: %s is not position %s" % (key, i + 1, full[key][i], text))
            texts.append((text, sub))
        if len(texts) != count:
            failures.append("%s: %d positions, expected %d" % (key, len(texts), count))
        seen = set()
        for text, sub in texts:
            o = frozenset(orbit(sub, ops))
            if o & seen:
                failures.append("%s: %s shares an orbit" % (key, text))
            seen |= o
            if len(text) > 15:
                failures.append("%s: %s longer than 15" % (key, text))
        if key in full and [t for t, _ in texts] != full[key]:
            failures.append("%s differs from its full row" % key)
        table.append((key, [t for t, _ in texts]))

    for k in kept:
        print("kept the listed representative:", k)
    if failures:
        sys.stderr.write("\n".join(failures) + "\n")
        raise SystemExit("refusing to write %s: %d failures" % (OUTPUT, len(failures)))

    out = ["// Generated by tools/gen_wyckoff_table.py from the Wyckoff tables of python3-cctbx; do not edit.\n",
           '#include "symmetry/symmetry_tables_data.hpp"\n\n',
           "namespace LTCX_Symmetry_Tables::Data {\n\n",
           "// Key, number of special positions, one representative of each in Wyckoff-letter order.\n",
           "const Wyckoff_Row Wyckoff_Rows[] = {\n"]
    for key, texts in table:
        body = ", ".join('"%s"' % t for t in texts)
        out.append('    {"%s", %d, {%s}},\n' % (key, len(texts), body))
    out.append("};\nstatic_assert(std::size(Wyckoff_Rows) == Wyckoff_Row_Count);\n\n"
               "}  // namespace LTCX_Symmetry_Tables::Data\n")
    with open(OUTPUT, "w") as f:
        f.write("".join(out))
    print("wrote %s: %d rows, %d positions" % (OUTPUT, len(table), sum(len(t) for _, t in table)))


if __name__ == "__main__":
    main()
