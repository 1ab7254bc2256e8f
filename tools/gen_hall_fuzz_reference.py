#!/usr/bin/python3
"""Writes lib/symmetry/tests/data/hall_fuzz_reference.txt: the Hall symbols
of the library's settings table (lib/symmetry/spgr_info_data.cpp, read for
its symbols alone), and Hall symbols made by mutating them (another lattice letter, a centre added or
taken away, another axis, order, screw digit or translation letter, a word
dropped, repeated or added, an origin shift), each with what cctbx makes of
it.

Source: python3-cctbx (sgtbx.space_group of the symbol, its lattice
translations and every operator), an independent reader of Hall symbols.

One line a symbol, fields separated by " | ":
  symbol | refused
  symbol | other lattice | number of lattice translations
      (cctbx closes the generators to a group whose lattice translations are
      not those of the symbol's lattice letter: the group is not the one the
      symbol writes)
  symbol | group | number of operators | operators
  symbol | tabulated | number of operators | operators
      (a tabulated symbol), each operator its nine rotation entries as
      "-", "0" or "+" row by row and its three translations in 24ths (0 to
      23) as the letters a to x ("+000+000+amm" is x,y+1/2,z+1/2),
      operators separated by ";", sorted.
  symbol | explicit | the symbol with its axes written | one of the above
      cctbx reads the symbol otherwise than with the default axes of the
      library's reader (z for the first generator; x for the second, the
      prime for a twofold after a threefold or sixfold; the asterisk for a
      threefold third, else x; x for the fourth; an order 1 with an axis, or
      a bare 1 beside other generators, the identity): the judgement is
      cctbx's of the symbol with those axes written out.

  gen_hall_fuzz_reference.py           write the file
  gen_hall_fuzz_reference.py --check   compare with the committed file
                                       (exit 1 when it differs, 77 when
                                       cctbx cannot be imported)
"""
import os
import random
import re
import sys
from fractions import Fraction

try:
    from cctbx import sgtbx
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "lib", "symmetry", "tests", "data", "hall_fuzz_reference.txt")
SETTINGS = os.path.join(ROOT, "lib", "symmetry", "spgr_info_data.cpp")

LATTICES = "PABCIRF"
CENTRING = {"P": 1, "A": 2, "B": 2, "C": 2, "I": 2, "R": 3, "F": 4}
AXES = ["", "x", "y", "z", "'", '"', "*"]
ORDERS = "12346"
LETTERS = "abcnuvwd"
COUNT = 1500
# The faults of the issue that found them, kept whatever the random draw.
KEPT = ['P 3 2"a', "R 4", "I -3", "B 3", "-C 3", "P 3 2\"", "R 3", "-R 3", "I 4", "-F 4 2 3", "P 6c 2c",
        "P 2 -1u", "P 2 2 -1n", "-P 2 -1n", "P 4 -1n", "-I 3", "A 4", "F 6", "P 31 2\"a", "-P 3* 2"]


def tabulated():
    """The distinct Hall symbols of the settings table, in its order."""
    out = []
    text = r'"((?:[^"\\]|\\.)*)"'
    for m in re.finditer(r'^\s*\{\d+, ' + text + ', ' + text, open(SETTINGS).read(), re.M):
        h = " ".join(m.group(2).replace('\\"', '"').split())
        if h not in out:
            out.append(h)
    return out


def word(rng):
    w = "-" if rng.random() < 0.3 else ""
    order = rng.choice(ORDERS)
    w += order
    if order in "346" and rng.random() < 0.3:
        w += str(rng.randint(1, int(order) - 1))
    w += rng.choice(AXES)
    for _ in range(rng.choice([0, 0, 1, 2])):
        w += rng.choice(LETTERS)
    return w


def mutate(symbol, rng):
    shift = ""
    if "(" in symbol:
        symbol, shift = symbol[:symbol.index("(")].strip(), " " + symbol[symbol.index("("):]
    words = symbol.split()
    lattice = words[0]
    gens = words[1:]
    kind = rng.randrange(9)
    if kind == 0:
        lattice = lattice.replace(lattice.lstrip("-"), rng.choice(LATTICES))
    elif kind == 1:
        lattice = lattice[1:] if lattice.startswith("-") else "-" + lattice
    elif kind == 2 and gens:
        i = rng.randrange(len(gens))
        w = gens[i]
        j = rng.randrange(len(w))
        if w[j] in "".join(AXES):
            w = w[:j] + rng.choice(AXES) + w[j + 1:]
        elif w[j] in LETTERS:
            w = w[:j] + rng.choice(LETTERS + " ").strip() + w[j + 1:]
        else:
            w = w[:j + 1] + rng.choice(LETTERS) + w[j + 1:]
        gens[i] = w if w and w not in ("-",) else gens[i]
    elif kind == 3 and gens:
        gens.pop(rng.randrange(len(gens)))
    elif kind == 4 and gens:
        gens.insert(rng.randrange(len(gens) + 1), rng.choice(gens))
    elif kind == 5 and len(gens) < 3:
        gens.insert(rng.randrange(len(gens) + 1), word(rng))
    elif kind == 6 and gens:
        gens[rng.randrange(len(gens))] = word(rng)
    elif kind == 7:
        shift = " (%d %d %d)" % (rng.randint(-6, 6), rng.randint(-6, 6), rng.randint(-6, 6))
    else:
        lattice = lattice.replace(lattice.lstrip("-"), rng.choice(LATTICES))
        if gens:
            gens[rng.randrange(len(gens))] = word(rng)
    if not gens:
        gens = [word(rng)]
    return " ".join([lattice] + gens) + shift


def operator_text(op):
    r = op.r().num()
    t = [Fraction(x.numerator(), x.denominator()) % 1 for x in op.t().as_rational()]
    assert op.r().den() == 1 and all((x * 24).denominator == 1 for x in t), op.as_xyz()
    assert all(v in (-1, 0, 1) for v in r), op.as_xyz()
    return "".join("-0+"[v + 1] for v in r) + "".join(chr(ord("a") + int(x * 24)) for x in t)


def explicit(symbol):
    """The symbol with the default axes of its generators written out, an
    order 1 without its axis, a bare 1 among other generators dropped."""
    shift = ""
    if "(" in symbol:
        symbol, shift = symbol[:symbol.index("(")].strip(), " " + symbol[symbol.index("("):]
    words = symbol.split()
    out, first_order = [words[0]], None
    gens = words[1:]
    for i, w in enumerate(gens):
        sign = "-" if w.startswith("-") else ""
        body = w[len(sign):]
        if not body or body[0] not in ORDERS:
            return None
        order, rest = body[0], body[1:]
        if order == "1":
            rest = "".join(c for c in rest if c not in "xyz")
            if not rest and not sign and len(gens) > 1:
                continue
            out.append(sign + order + rest)
            continue
        screw = rest[0] if rest and rest[0].isdigit() else ""
        rest = rest[len(screw):]
        if not any(c in "xyz'\"*" for c in rest):
            if i == 0:
                axis = "z"
            elif i == 1:
                axis = "'" if order == "2" and first_order in ("3", "6") else "x"
            elif i == 2:
                axis = "*" if order == "3" else "x"
            else:
                axis = "x"
            rest = axis + rest
        if i == 0:
            first_order = order
        out.append(sign + order + screw + rest)
    return " ".join(out) + shift


def judged_as(symbol):
    try:
        group = sgtbx.space_group(symbol)
    except RuntimeError:
        return "%s | refused" % symbol
    letter = symbol.lstrip("-")[0].upper()
    if group.n_ltr() != CENTRING[letter]:
        return "%s | other lattice | %d" % (symbol, group.n_ltr())
    ops = sorted(operator_text(op) for op in group.all_ops())
    return "%s | group | %d | %s" % (symbol, len(ops), ";".join(ops))


def judged(symbol):
    verdict = judged_as(symbol)
    written = explicit(symbol)
    if written is None or written == symbol:
        return verdict
    own = judged_as(written).split(" | ", 1)[1]
    if own == verdict.split(" | ", 1)[1]:
        return verdict
    return "%s | explicit | %s | %s" % (symbol, written, own)


def main():
    rng = random.Random(241)
    base = tabulated()
    symbols = list(KEPT)
    while len(symbols) < COUNT:
        s = mutate(rng.choice(base), rng)
        if s not in symbols and s not in base:
            symbols.append(s)
    lines = [judged(s).replace(" | group | ", " | tabulated | ") for s in base]
    lines += [judged(s) for s in symbols]
    return write_or_check(OUT, "\n".join(lines) + "\n", "cctbx's reading of the mutated Hall symbols")


if __name__ == "__main__":
    sys.exit(main())
