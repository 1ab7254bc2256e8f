#!/usr/bin/env python3
"""Writes lib/bond_valence/bv_tables_data.cpp: the built-in tables of the
bond-valence module.

- the classic table of bond-valence parameters (246 cations x 14 anions),
  from the accumulated table of bond-valence parameters, 2009 edition
  (../shared/data/bond_valence/bvparm2009.cif): for each cation and anion
  the first row of that pair among the sources a to af;
- the soft bond-valence table (168 cations x 14 anions) and the softness,
  principal quantum number, group and block of the ion properties table
  (183 ions), from the published softBV tables (softbv_pairs.tsv,
  softbv_chemical_data.tsv);
- atomic numbers and masses from python3-periodictable.

The row keys, the ionic radii and the reference rows printed with the tables
are kept in tools/data/bv_*.csv; a reference row always wins over the
sources. The generator refuses to write when a source file is missing or a
reference row or an invariant of the tables does not hold. Where the public
sources are known to fall short of the tables as published (pairs whose
only source is unpublished, a later edition of the softBV values), the
shortfall is asserted exactly, so any other change of a source fails too.

    gen_bv_tables.py [--data DIR] [--check]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_table_support as sup  # noqa: E402

TARGET = "lib/bond_valence/bv_tables_data.cpp"
ANIONS = ["O-2", "F-1", "CL-1", "BR-1", "I-1", "S-2", "SE-2", "TE-2",
          "N-3", "P-3", "AS-3", "H-1", "O-1", "SE-1"]
# Source letters of the accumulated table, in the order of BV_References 1-31.
LETTERS = [chr(ord("a") + k) for k in range(26)] + ["aa", "ab", "ac", "ae", "af"]


class Refused(Exception):
    pass


def need(cond, text):
    if not cond:
        raise Refused(text)


def data_dir(argv):
    """--data DIR, else the first shared/data/bond_valence beside the checkout
    or one of its parents (../shared/data/bond_valence for the main checkout)."""
    if "--data" in argv:
        return argv[argv.index("--data") + 1]
    here = os.path.dirname(sup.ROOT)
    while True:
        candidate = os.path.join(here, "shared", "data", "bond_valence")
        if os.path.isdir(candidate):
            return candidate
        if os.path.dirname(here) == here:
            return None
        here = os.path.dirname(here)


def source(path):
    need(os.path.isfile(path), f"missing source file {path}")
    with open(path, encoding="latin-1") as f:
        return f.read().splitlines()


def column(rows, name):
    return [r[name] for r in rows]


def symbol(element, charge):
    """Species key: upper-case element, sign, one digit ("FE+3", "O-2", "AR-0")."""
    c = int(charge)
    return f"{element.upper()}{'-' if c <= 0 else '+'}{abs(c)}"


# ------------------------------------------------------------- classic table

def classic_table(ddir, keys, reference):
    lines = source(os.path.join(ddir, "bvparm2009.cif"))
    row_re = re.compile(r"^([A-Z][a-zA-Z]?)\s+(\d+)\s+([A-Z][a-z]?)\s+(-\d+)\s+(\S+)\s+(\S+)\s+(\S+)")
    in_loop = False
    pairs = {}
    for line in lines:
        if line.strip().startswith("_valence_param_details"):
            in_loop = True
            continue
        if not in_loop:
            continue
        m = row_re.match(line)
        if not m:
            continue  # blank lines and details continued over lines
        el, val, an, anval, r0, b, ref = m.groups()
        if ref not in LETTERS:
            continue
        key = "NH+1" if el == "NH" else symbol(el, val)
        anion = symbol(an, anval)
        if anion not in ANIONS:
            continue
        pairs.setdefault((key, anion), (float(r0.replace(",", ".")), float(b),
                                        LETTERS.index(ref) + 1))
    need(len(pairs) > 1000, "bvparm2009.cif: the parameter loop was not found")
    table = {}
    for key in keys:
        slots = []
        for anion in ANIONS:
            slots.append(pairs.get((key, anion), (0.0, 0.37, 0)))
        table[key] = slots
    from_source = sum(1 for k in keys for s in table[k] if s[2])
    # Reference rows win; their unlisted slots are empty.
    for key, rows in reference.items():
        need(key in table, f"reference row {key} is not a row key")
        table[key] = [(0.0, 0.37, 0)] * len(ANIONS)
        for r in rows:
            table[key][ANIONS.index(r["anion"])] = (float(r["r0"]), float(r["b_par"]),
                                                   int(r["ref_num"]))
    return table, from_source


# Pairs of the table as published that no public source gives (BI+2, O+2 and
# SN+3 have no row in the 2009 and 2011 editions; TC+7 and W+5 with O-2 come
# only from later sources): their slots stay empty.
CLASSIC_SHORT_PER_ANION = {"O-2": 4, "CL-1": 2, "BR-1": 1, "S-2": 2, "N-3": 2}
CLASSIC_SOURCE_DELTA = {1: -3, 2: +2, 5: -9, 32: -1}
CLASSIC_PER_ANION = [182, 169, 142, 125, 99, 128, 78, 70, 109, 68, 68, 68, 1, 4]
CLASSIC_PER_SOURCE = {1: 131, 2: 794, 4: 2, 5: 267, 7: 1, 9: 1, 10: 19, 11: 2, 12: 7,
                      13: 1, 15: 6, 16: 68, 17: 1, 18: 1, 19: 3, 20: 1, 23: 1,
                      26: 1, 27: 2, 32: 1, 34: 1}
CLASSIC_SINGLE_B = {0.34: {("CR+9", "O-2"), ("V+9", "O-2")}, 0.30: {("MO+9", "O-2")},
                    0.38: {("FE+9", "O-2")}, 0.42: {("CO+9", "O-2")},
                    0.49: {("PB+2", "O-2")}, 0.519: {("U+6", "O-2")},
                    0.558: {("H+1", "F-1")}, 0.94: {("H+1", "O-2")}}


def check_classic(keys, table, from_source):
    need(len(keys) == 246 and keys == sorted(keys) and len(set(keys)) == 246,
         "classic keys: 246 distinct keys in ascending order")
    filled = [(k, ANIONS[a], s) for k in keys for a, s in enumerate(table[k]) if s[0] != 0.0]
    for k in keys:
        for s in table[k]:
            need((s[0] != 0.0) == (s[2] != 0), f"{k}: source 0 exactly where R0 is 0")
            if s[0] == 0.0:
                need(s[1] == 0.37, f"{k}: an empty slot has B0 0.37")
    short = sum(CLASSIC_SHORT_PER_ANION.values())
    need(len(filled) == 1311 - short, f"classic pairs {len(filled)}, expected 1311 - {short}")
    need(from_source == 1298, f"pairs read from bvparm2009.cif {from_source}, expected 1298")
    for a, anion in enumerate(ANIONS):
        n = sum(1 for f in filled if f[1] == anion)
        want = CLASSIC_PER_ANION[a] - CLASSIC_SHORT_PER_ANION.get(anion, 0)
        need(n == want, f"classic pairs with {anion}: {n}, expected {want}")
    sources = {}
    for f in filled:
        sources[f[2][2]] = sources.get(f[2][2], 0) + 1
    for ref in set(sources) | set(CLASSIC_PER_SOURCE):
        want = CLASSIC_PER_SOURCE.get(ref, 0) + CLASSIC_SOURCE_DELTA.get(ref, 0)
        need(sources.get(ref, 0) == want,
             f"classic pairs of source {ref}: {sources.get(ref, 0)}, expected {want}")
    r0 = [f[2][0] for f in filled]
    need(min(r0) == 0.569 and max(r0) == 3.18, "classic R0 range 0.569 to 3.18")
    need(("H+1", "O-2") in [(f[0], f[1]) for f in filled if f[2][0] == 0.569], "R0 0.569 is H+1-O-2")
    need(("CS+1", "I-1") in [(f[0], f[1]) for f in filled if f[2][0] == 3.18], "R0 3.18 is CS+1-I-1")
    for b, where in CLASSIC_SINGLE_B.items():
        got = {(f[0], f[1]) for f in filled if f[2][1] == b}
        need(got == where, f"classic B0 {b} at {sorted(got)}, expected {sorted(where)}")
    # As published 1180, 66 and 56; the pairs without a public source have
    # B0 0.37 (8 of them) or 0.35 (3).
    for b, want in ((0.37, 1180 - 8), (0.35, 66 - 3), (0.40, 56)):
        got = sum(1 for f in filled if f[2][1] == b)
        need(got == want, f"classic B0 {b} in {got} pairs, expected {want}")
    need(sum(1 for k in keys if k.endswith("+9")) == 41, "41 keys with charge digit 9")
    return [f"classic table: {len(filled)} pairs ({from_source} from bvparm2009.cif), "
            f"{short} pairs without a public source left empty"]


# ---------------------------------------------------------------- soft table

SOFT_ELEMENT_ANIONS = {"O": "O-2", "F": "F-1", "Cl": "CL-1", "Br": "BR-1", "I": "I-1",
                       "S": "S-2", "Se": "SE-2", "Te": "TE-2", "N": "N-3"}
SOFT_SOURCE_35 = {("H+1", "F-1"), ("H+1", "S-2"), ("MO+2", "CL-1"), ("MO+2", "S-2"),
                  ("MO+3", "F-1"), ("MO+3", "CL-1"), ("MO+3", "BR-1"), ("MO+3", "S-2"),
                  ("MO+4", "CL-1")}
SOFT_PER_ANION = [148, 103, 92, 54, 47, 88, 55, 41, 21, 0, 0, 0, 0, 0]
# The public softBV tables are a later edition than the one the table was
# published with: a few more pairs per anion, and no TA+3-N-3. Asserted
# exactly, so that any other change of the source is caught.
SOFT_PER_ANION_DELTA = {"CL-1": +1, "BR-1": +1, "I-1": +3, "SE-2": +1, "TE-2": +4, "N-3": -1}
# The same later edition gives B+3-N-3 a softness of 0.301 (the table's
# range starts at 0.315) and HX+1-S-2 an R0 0.094 below that of H+1.
SOFT_LATER_B_LOW = {("B+3", "N-3")}
SOFT_LATER_B_MIN = 0.301
SOFT_LATER_HX = {"S-2"}
SOFT_LATER_NC_ZERO = 35
EMPTY_SOFT = (0.0, 0.0, 0.0, 0.0, 0)


def soft_table(ddir, keys, reference, lists):
    pairs = {}
    for line in source(os.path.join(ddir, "softbv_pairs.tsv"))[1:]:
        fields = line.split("!")[0].split()
        if not fields:
            continue
        need(len(fields) == 8, f"softbv_pairs.tsv: bad line {line!r}")
        el, val, an, _, r0, b, cn, cut = fields
        if an not in SOFT_ELEMENT_ANIONS:
            continue
        key = symbol(el, val)
        pairs[(key, SOFT_ELEMENT_ANIONS[an])] = (float(r0), float(b), round(float(cn), 3),
                                                float(cut))
    need(len(pairs) > 500, "softbv_pairs.tsv: too few pairs")
    o2_only = set(lists["o2_only"])
    n3 = set(lists["n3"])
    table = {}
    for key in keys:
        slots = []
        for anion in ANIONS:
            p = pairs.get((key, anion))
            keep = p is not None and (anion == "O-2" or key not in o2_only) and \
                (anion != "N-3" or key in n3) and not (key in ("D+1", "HX+1") and anion == "N-3")
            if not keep:
                slots.append(EMPTY_SOFT)
                continue
            if (key, anion) in SOFT_SOURCE_35:
                ref = 35
            elif anion == "O-2" and key not in ("D+1", "HX+1"):
                ref = 33
            else:
                ref = 34
            nc = p[2]
            if key in ("D+1", "HX+1"):
                nc = 1.923 if anion == "O-2" else 0.0  # the coordination of H+1 by O-2
            slots.append((p[0], p[1], nc, p[3], ref))
        table[key] = slots
    for key, rows in reference.items():
        need(key in table, f"soft reference row {key} is not a row key")
        table[key] = [EMPTY_SOFT] * len(ANIONS)
        for r in rows:
            table[key][ANIONS.index(r["anion"])] = (float(r["r0"]), float(r["b_par"]),
                                                   float(r["nc"]), float(r["cutoff"]),
                                                   int(r["ref_num"]))
    return table


def check_soft(keys, table, lists):
    need(len(keys) == 168 and keys == sorted(keys) and len(set(keys)) == 168,
         "soft keys: 168 distinct keys in ascending order")
    filled = [(k, ANIONS[a], s) for k in keys for a, s in enumerate(table[k]) if s[0] != 0.0]
    for k in keys:
        for a, s in enumerate(table[k]):
            if s[0] == 0.0:
                need(s == EMPTY_SOFT, f"soft {k}: an empty slot is all zero")
            else:
                need(s[1] != 0 and s[3] != 0 and s[4] != 0, f"soft {k}: a filled slot has b, cutoff, source")
            if a >= 9:
                need(s[0] == 0.0, f"soft {k}: slots 10 to 14 are empty")
    for a, anion in enumerate(ANIONS):
        n = sum(1 for f in filled if f[1] == anion)
        want = SOFT_PER_ANION[a] + SOFT_PER_ANION_DELTA.get(anion, 0)
        need(n == want, f"soft pairs with {anion}: {n}, expected {want}")
    def with_anion(anion):
        return {f[0] for f in filled if f[1] == anion}
    need(not (with_anion("O-2") & set(lists["no_o2"])), "soft: no O-2 for the no_o2 cations")
    need(len(with_anion("O-2")) == 148, "soft: 148 cations with O-2")
    for k in lists["o2_only"]:
        need({f[1] for f in filled if f[0] == k} == {"O-2"}, f"soft {k}: O-2 only")
    need(with_anion("N-3") == set(lists["n3"]) - {"TA+3"}, "soft: the N-3 cations")
    r0 = [f[2][0] for f in filled]
    need(min(r0) == 0.66653 and max(r0) == 2.82304, f"soft R0 range {min(r0)} to {max(r0)}")
    need([(f[0], f[1]) for f in filled if f[2][0] == 0.66653] == [("HX+1", "F-1")], "soft min R0")
    need([(f[0], f[1]) for f in filled if f[2][0] == 2.82304] == [("BI+3", "TE-2")], "soft max R0")
    b = [f[2][1] for f in filled]
    b_low = {(f[0], f[1]) for f in filled if f[2][1] < 0.315}
    need(b_low == SOFT_LATER_B_LOW and min(b) == SOFT_LATER_B_MIN and max(b) == 0.786,
         f"soft b range {min(b)} to {max(b)}, below 0.315 at {sorted(b_low)}")
    need(all(f[2][2] == 0 or 1 <= f[2][2] <= 12.75 for f in filled), "soft Nc 1 to 12.75")
    # The later edition gives a coordination number for most pairs: 35 are
    # left without one (205 in the table as published).
    nc0 = sum(1 for f in filled if f[2][2] == 0)
    need(nc0 == SOFT_LATER_NC_ZERO, f"soft pairs without Nc: {nc0}, expected {SOFT_LATER_NC_ZERO}")
    need(all(4.0 <= f[2][3] <= 8.0 and (2 * f[2][3]).is_integer() for f in filled),
         "soft cutoff 4.0 to 8.0 in steps of 0.5")
    cut4 = {(f[0], f[1]) for f in filled if f[2][3] == 4.0}
    need(cut4 == {("AU+1", "SE-2"), ("B+3", "N-3"), ("D+1", "O-2"), ("H+1", "O-2"), ("HX+1", "O-2")},
         f"soft cutoff 4.0 pairs {sorted(cut4)}")
    need({(f[0], f[1]) for f in filled if f[2][4] == 35} == SOFT_SOURCE_35, "soft source 35 pairs")
    need(all(f[2][4] in (33, 34, 35) for f in filled), "soft sources 33 to 35")
    h, d, hx = table["H+1"], table["D+1"], table["HX+1"]
    for a in range(len(ANIONS)):
        if ANIONS[a] == "N-3":
            need(d[a][0] == 0.0 and hx[a][0] == 0.0, "D+1, HX+1: no N-3")
            continue
        need((d[a][0] != 0.0) == (h[a][0] != 0.0), f"D+1 slots of H+1 ({ANIONS[a]})")
        if h[a][0] == 0.0:
            continue
        want = 0.87141 if ANIONS[a] == "O-2" else h[a][0]
        need(d[a][0] == want and d[a][1] == h[a][1] and d[a][3] == h[a][3] and d[a][4] == 34,
             f"D+1 with {ANIONS[a]}: values of H+1")
        need(d[a][2] == (1.923 if ANIONS[a] == "O-2" else 0.0), f"D+1 Nc with {ANIONS[a]}")
        if hx[a][0] != 0.0:
            need((0.04 - 1e-9 <= h[a][0] - hx[a][0] <= 0.09 + 1e-9) != (ANIONS[a] in SOFT_LATER_HX),
                 f"HX+1 R0 with {ANIONS[a]}")
            need(hx[a][1] == h[a][1] and hx[a][3] == h[a][3] and hx[a][4] == 34, f"HX+1 with {ANIONS[a]}")
    per_source = {r: sum(1 for f in filled if f[2][4] == r) for r in (33, 34, 35)}
    return [f"soft table: {len(filled)} pairs (sources 33/34/35: {per_source[33]}/{per_source[34]}/"
            f"{per_source[35]}; the table as published has 116/524/9)"]


# ------------------------------------------------------------ ion properties

def ion_table(ddir, rows, periodictable):
    chem = {}
    for line in source(os.path.join(ddir, "softbv_chemical_data.tsv"))[1:]:
        f = line.split("\t")
        if len(f) < 10 or line.startswith("#"):
            continue
        chem[symbol(f[1], f[2])] = f
    table = []
    first_state = {}
    for r in rows:
        key = r["symb"]
        el = re.match(r"[A-Z]+", key).group(0)
        state = int(key[len(el):])
        chem_el = ELEMENT_ALIAS.get(el, el)
        first_state.setdefault(el, state)
        rec = {"symb": key, "oxidation_state": state, "element_valence": first_state[el],
               "ion_radius": float(r["ion_radius"])}
        if el in ("NH", "DU"):
            rec["z"], mass = -1, 0.0
        elif el == "D":
            rec["z"], mass = 1, periodictable.D.mass
        else:
            e = getattr(periodictable, chem_el.capitalize())
            rec["z"], mass = e.number, e.mass
        rec["atomic_mass"] = mass
        c = chem.get(key)
        if el in ELEMENT_ALIAS:
            c = chem.get(chem_el + key[len(el):])  # a second entry of the element: its data
        if key == "DU-1":
            c = [None, "du", "-1", "-1", "1.0079", "1", "1", "0", "UNDEF", "UNDEF"]
        need(c is not None, f"softbv_chemical_data.tsv has no {key}")
        rec["quantum_n"], rec["group_number"], rec["block_kind"] = int(c[5]), int(c[6]), int(c[7])
        soft = c[9].strip()
        rec["softness"] = 0.0 if soft == "UNDEF" else float(soft)
        if c[8] != "UNDEF":
            need(abs(float(c[8]) - rec["ion_radius"]) < 1e-6 or key in ION_RADIUS_DIFFERS,
                 f"{key}: radius {c[8]} in softbv_chemical_data.tsv, {rec['ion_radius']} in the table")
        table.append(rec)
    # Reference rows win, for every record of their element.
    fields = ["z", "oxidation_state", "element_valence", "atomic_mass", "quantum_n",
              "group_number", "block_kind", "softness"]
    by_element = {}
    for r in rows:
        if r["z"]:
            by_element[re.match(r"[A-Z]+", r["symb"]).group(0)] = float(r["atomic_mass"])
    for rec, r in zip(table, rows):
        el = re.match(r"[A-Z]+", rec["symb"]).group(0)
        el = ELEMENT_ALIAS.get(el, el)
        if el in by_element:
            rec["atomic_mass"] = by_element[el]
        if r["z"]:
            for name in fields:
                v = float(r[name]) if name in ("atomic_mass", "softness") else int(r[name])
                rec[name] = v
    return table


# Second entries of an element (a second hydrogen, oxygen in another role).
ELEMENT_ALIAS = {"HX": "H", "OX": "O"}

# Ions whose radius in the table differs from the covalent radius that the
# softBV data lists for them (checked here so that the list stays exact).
ION_RADIUS_DIFFERS = set()


def check_ions(table):
    need(len(table) == 183, "183 ions")
    for rec in table:
        key, el = rec["symb"], re.match(r"[A-Z]+", rec["symb"]).group(0)
        same = [t for t in table if re.match(r"[A-Z]+", t["symb"]).group(0) == el]
        need(all(t["element_valence"] == same[0]["element_valence"] and
                 t["atomic_mass"] == same[0]["atomic_mass"] for t in same),
             f"{key}: valence and mass the same for the whole element")
        need(0 <= rec["block_kind"] <= 3 and 0 <= rec["group_number"] <= 8, f"{key}: group, block")
        if "+" in key:
            need(all(t["ion_radius"] == rec["ion_radius"] for t in same if "+" in t["symb"]),
                 f"{key}: one radius for the cations of an element")
    for rec in table:
        z, key = rec["z"], rec["symb"]
        if z < 1:
            continue
        f_block = 57 <= z <= 70 or z in (90, 92)
        transition = 21 <= z <= 30 or 39 <= z <= 48 or 71 <= z <= 80
        hydrogen = re.match(r"[A-Z]+", key).group(0) in ("H", "HX", "D")
        block = 0 if hydrogen else 3 if f_block else 2 if transition else 1
        need(rec["block_kind"] == block, f"{key}: block {rec['block_kind']}, expected {block}")
        need((rec["group_number"] == 0) == f_block, f"{key}: group 0 exactly for La to Yb, Th, U")
        period = next(p for p, last in enumerate([2, 10, 18, 36, 54, 86, 118], 1) if z <= last)
        want = 1 if key in ("LI+1", "B+3") else period
        need(rec["quantum_n"] == want, f"{key}: principal quantum number {rec['quantum_n']}, expected {want}")
    soft0 = {t["symb"] for t in table if t["softness"] == 0.0}
    need(soft0 == {"H+1", "HX+1", "D+1", "DU-1"}, f"softness 0 for {sorted(soft0)}")
    unknown = {t["symb"] for t in table if t["softness"] == 0.99999}
    need(unknown == {"AR-0", "KR-0", "TB+4"}, f"softness unknown for {sorted(unknown)}")
    qn = {t["symb"]: t["quantum_n"] for t in table}
    need(qn["LI+1"] == 1 and qn["B+3"] == 1 and qn["NH+1"] == 4 and qn["DU-1"] == 1, "quantum numbers")
    return [f"ion table: {len(table)} ions"]


# ------------------------------------------------------------------- output

def emit(classic, soft, ions, refs):
    f32 = sup.f32
    out = ["// Generated by tools/gen_bv_tables.py; do not edit.",
           "// Sources: the accumulated table of bond-valence parameters (2009 edition,",
           "// bvparm2009.cif), the softBV tables (softbv_pairs.tsv, softbv_chemical_data.tsv),",
           "// python3-periodictable, and the reference rows in tools/data/bv_*.csv.",
           '#include "bond_valence/bv_tables_data.hpp"', "",
           "namespace LTCX_BV_Tables::Data {", "",
           "const char* const Reference_Texts[36] = {",
           '    "Unknown  (provided by the user)",']
    for k in range(1, 36):
        out.append(f"    {sup.c_text(refs[k])},")
    out += ["};", "", "const BV_Param_Row BV_Param_Rows[Num_BV_Param] = {"]
    for key, slots in classic:
        out.append(f"    {{{sup.c_text(key)},")
        out.append("     {" + ", ".join(f32(s[0]) for s in slots) + "},")
        out.append("     {" + ", ".join(f32(s[1]) for s in slots) + "},")
        out.append("     {" + ", ".join(str(s[2]) for s in slots) + "}},")
    out += ["};", "", "const Soft_BVS_Row Soft_BVS_Rows[Num_Soft_BVS] = {"]
    for key, slots in soft:
        out.append(f"    {{{sup.c_text(key)},")
        for i in range(4):
            out.append("     {" + ", ".join(f32(s[i]) for s in slots) + "},")
        out.append("     {" + ", ".join(str(s[4]) for s in slots) + "}},")
    out += ["};", "", "const Atomic_Properties_Row Atomic_Properties_Rows[Num_Atomic_Properties] = {"]
    for r in ions:
        out.append(f"    {{{r['z']}, {sup.c_text(r['symb'])}, {r['oxidation_state']}, "
                   f"{r['element_valence']}, {f32(r['atomic_mass'])}, {r['quantum_n']}, "
                   f"{r['group_number']}, {r['block_kind']}, {f32(r['ion_radius'])}, "
                   f"{f32(r['softness'])}}},")
    out += ["};", "", "}  // namespace LTCX_BV_Tables::Data", ""]
    return "\n".join(out)


def grouped(rows):
    g = {}
    for r in rows:
        g.setdefault(r["symb"], []).append(r)
    return g


def main(argv):
    try:
        (periodictable,) = sup.require("periodictable")
        ddir = data_dir(argv)
        if ddir is None:
            if "--check" in argv:
                print("skipped: the bond-valence sources (shared/data/bond_valence) are not here")
                return sup.SKIP
            raise Refused("the bond-valence sources shared/data/bond_valence were not found")
        classic_keys = column(sup.read_csv("bv_param_keys.csv"), "symb")
        soft_keys = column(sup.read_csv("bv_soft_keys.csv"), "symb")
        lists = {}
        for r in sup.read_csv("bv_soft_cation_lists.csv"):
            lists.setdefault(r["list"], []).append(r["symb"])
        refs = {int(r["index"]): r["source"] for r in sup.read_csv("bv_references.csv")}
        need(sorted(refs) == list(range(1, 36)) and all(len(t) <= 80 for t in refs.values()),
             "references 1 to 35, at most 80 characters")
        classic, from_source = classic_table(ddir, classic_keys,
                                             grouped(sup.read_csv("bv_param_reference_rows.csv")))
        report = check_classic(classic_keys, classic, from_source)
        soft = soft_table(ddir, soft_keys, grouped(sup.read_csv("bv_soft_reference_rows.csv")), lists)
        report += check_soft(soft_keys, soft, lists)
        ions = ion_table(ddir, sup.read_csv("bv_ions.csv"), periodictable)
        report += check_ions(ions)
    except (Refused, OSError, KeyError, ValueError) as err:
        print(f"FAIL: {err}; nothing written")
        return 1
    text = emit([(k, classic[k]) for k in classic_keys], [(k, soft[k]) for k in soft_keys], ions, refs)
    return sup.finish(TARGET, text, argv, report)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
