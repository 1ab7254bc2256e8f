#!/usr/bin/env python3
"""Writes lib/bond_valence/bvel_oxide_data.cpp: the bond-valence-energy
parameters (Nc, R0, cutoff, D0, Rmin, alpha) of 132 cations bonded to O-2.

The values are those of the 2011 compilation of bond-valence energy-landscape
parameters, which is not published in machine-readable form. They follow
from the softBV tables (read through gen_bv_tables.py, the same rows the
soft table of the library holds) by the rules the library's derived source
applies to every pair:

    Nc    = the soft Nc, 6.0 where it is below 0.1
    Rmin  = R0 (0.9185 + 0.2285 |sc - sa|) - b ln(Vc / Nc)
    D0    = 14.4 b^2 Vc Va / (2 Rmin sqrt(nc na))         (H, pseudo-ions, main group)
          = 14.4 b^2 sqrt(Vc Va) / (Rmin sqrt(nc na))     (transition metals, f block)
    alpha = 1 / b

with the softness s, valence V and principal quantum number n of the ion
table. The cutoff is the soft table's own (the derived source raises it to
4.5 A; this table keeps it). The rows of tools/data/bvel_oxide_reference_rows.csv
are the compilation's printed rows and win over the derivation; the
generator checks them, the ranges of the published table, its set of
cutoffs, and that the derivation reproduces the MG+2 row.

    gen_bvel_oxide_table.py [--data DIR] [--check]
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_bv_tables as bv  # noqa: E402
import gen_table_support as sup  # noqa: E402

TARGET = "lib/bond_valence/bvel_oxide_data.cpp"
# The ammonium row of the compilation; the soft and ion tables call it NH+1.
SOFT_KEY = {"NH4+1": "NH+1"}
# Published extremes: (field, low, its cation, high, its cation).
RANGES = [("nc", 1.0, "C+2", 11.79, "CS+1"), ("d0", 0.23307, "CS+1", 6.27677, "N+5"),
          ("rmin", 1.03098, "C+2", 3.13121, "CS+1"), ("alpha", 1.74216, "PT+2", 2.95858, "TL+3")]
CUTOFFS = {4.0: {"H+1"}, 4.5: {"B+3", "P+3"}}
CUTOFF_SET = {4.0, 4.5, 5.0, 5.5, 6.0, 6.5}
# Values of the compilation that the public softBV edition has changed since
# (b of PT+2-O-2 0.574 then, 0.463 now): (row, field): (printed, derived now).
# They are asserted exactly, so any other change of a source fails; the
# ranges are checked with the printed value.
EDITION_SHIFTS = {("PT+2", "alpha"): (1.74216, 2.159827)}
# Rows of the compilation without a softBV O-2 pair.
EMPTY_ROWS = {"RE+3"}
EMPTY = {"nc": 0.0, "r0": 0.0, "cutoff": 0.0, "d0": 0.0, "rmin": 0.0, "alpha": 0.0, "ref_num": 33}


def derive(soft, ion, anion_ion):
    """The six energy parameters of one cation-O-2 pair from its soft slot."""
    r0, b, nc, cutoff, _ = soft
    if nc < 0.1:
        nc = 6.0
    vc = ion["oxidation_state"]
    va = abs(anion_ion["oxidation_state"])
    rmin = r0 * (0.9185 + 0.2285 * abs(ion["softness"] - anion_ion["softness"])) - b * math.log(vc / nc)
    qn = math.sqrt(ion["quantum_n"] * anion_ion["quantum_n"])
    if ion["block_kind"] in (0, 1):
        d0 = 14.4 * b * b * vc * va / (2.0 * rmin * qn)
    else:
        d0 = 14.4 * b * b * math.sqrt(vc * va) / (rmin * qn)
    return {"nc": round(nc, 3), "r0": r0, "cutoff": cutoff, "d0": round(d0, 5),
            "rmin": round(rmin, 5), "alpha": round(1.0 / b, 6), "ref_num": 33}


def close(a, b, tol=2e-5):
    return abs(a - b) <= tol * max(1.0, abs(b))


def build(ddir, periodictable):
    soft_keys = bv.column(sup.read_csv("bv_soft_keys.csv"), "symb")
    lists = {}
    for r in sup.read_csv("bv_soft_cation_lists.csv"):
        lists.setdefault(r["list"], []).append(r["symb"])
    soft = bv.soft_table(ddir, soft_keys, bv.grouped(sup.read_csv("bv_soft_reference_rows.csv")), lists)
    ions = {r["symb"]: r for r in bv.ion_table(ddir, sup.read_csv("bv_ions.csv"), periodictable)}
    keys = bv.column(sup.read_csv("bvel_oxide_keys.csv"), "symb")
    bv.need(len(keys) == 132 and len(set(keys)) == 132, "oxide keys: 132 distinct cations")
    table = {}
    for key in keys:
        skey = SOFT_KEY.get(key, key)
        bv.need(skey in soft and skey in ions, f"oxide row {key}: no soft row or ion record")
        slot = soft[skey][0]
        if slot[0] + slot[1] < 1e-5:
            # No public source has this pair: the row is kept empty (all 0),
            # and the library treats an empty row as a cation it lacks.
            bv.need(key in EMPTY_ROWS, f"oxide row {key}: the soft table has no O-2 slot")
            table[key] = dict(EMPTY)
            continue
        bv.need(key not in EMPTY_ROWS, f"oxide row {key} now has a soft O-2 slot")
        table[key] = derive(slot, ions[skey], ions["O-2"])
    # The derivation must give a printed row by itself before rows are overlaid.
    mg = {"nc": 5.897, "r0": 1.48398, "cutoff": 5.5, "d0": 1.57554, "rmin": 1.95627, "alpha": 1.953125}
    for f, v in mg.items():
        bv.need(close(table["MG+2"][f], v), f"derived MG+2 {f}: {table['MG+2'][f]}, expected {v}")
    report = []
    for r in sup.read_csv("bvel_oxide_reference_rows.csv"):
        key = r["symb"]
        bv.need(keys.index(key) + 1 == int(r["row"]), f"reference row {key} is not row {r['row']}")
        fixed = {f: float(r[f]) for f in ("nc", "r0", "cutoff", "d0", "rmin", "alpha")}
        fixed["ref_num"] = int(r["ref_num"])
        moved = [f for f in fixed if not close(table[key][f], fixed[f])]
        if moved:
            report.append(f"note: {key}: printed row differs from the softBV derivation in {', '.join(moved)}")
        table[key] = fixed
    for (key, field), (printed, now) in EDITION_SHIFTS.items():
        report.append(f"note: {key} {field}: printed {printed}, the current softBV edition gives {now}")
    return keys, table, report


def check(keys, table):
    keys = [k for k in keys if k not in EMPTY_ROWS]
    for (key, field), (printed, now) in EDITION_SHIFTS.items():
        bv.need(close(table[key][field], now), f"{key} {field}: {table[key][field]}, expected {now}")
    for field, lo, lo_key, hi, hi_key in RANGES:
        def value(k):
            return EDITION_SHIFTS.get((k, field), (table[k][field],))[0]
        values = [value(k) for k in keys]
        bv.need(close(min(values), lo) and close(value(lo_key), lo),
                f"{field}: smallest {min(values)}, expected {lo} ({lo_key})")
        bv.need(close(max(values), hi) and close(value(hi_key), hi),
                f"{field}: largest {max(values)}, expected {hi} ({hi_key})")
    cut = {k: table[k]["cutoff"] for k in keys}
    bv.need(set(cut.values()) == CUTOFF_SET, f"cutoffs {sorted(set(cut.values()))}")
    for value, owners in CUTOFFS.items():
        bv.need({k for k, c in cut.items() if c == value} == owners, f"cutoff {value}: {owners} only")
    bv.need(all(table[k]["ref_num"] == 33 for k in keys), "every row has source 33")


def emit(keys, table):
    f32 = sup.f32
    out = ["// Generated by tools/gen_bvel_oxide_table.py; do not edit.",
           "// Source: the softBV tables (softbv_pairs.tsv, softbv_chemical_data.tsv) through",
           "// the derivation of the generator, and the printed rows in",
           "// tools/data/bvel_oxide_reference_rows.csv.",
           '#include "bond_valence/bvel_tables.hpp"', "",
           "namespace LTCX_BV_Tables::Data {", "",
           "const BVEL_Oxide_Row BVEL_Oxide_Rows[Num_BVEL_Oxide] = {"]
    for k in keys:
        r = table[k]
        vals = ", ".join(f32(r[f]) for f in ("nc", "r0", "cutoff", "d0", "rmin", "alpha"))
        out.append(f"    {{{sup.c_text(k)}, {vals}, {r['ref_num']}}},")
    out += ["};", "", "}  // namespace LTCX_BV_Tables::Data", ""]
    return "\n".join(out)


def main(argv):
    try:
        (periodictable,) = sup.require("periodictable")
        ddir = bv.data_dir(argv)
        if ddir is None:
            if "--check" in argv:
                print("skipped: the bond-valence sources (shared/data/bond_valence) are not here")
                return sup.SKIP
            raise bv.Refused("the bond-valence sources shared/data/bond_valence were not found")
        keys, table, report = build(ddir, periodictable)
        check(keys, table)
    except (bv.Refused, OSError, KeyError, ValueError) as err:
        print(f"FAIL: {err}; nothing written")
        return 1
    return sup.finish(TARGET, emit(keys, table), argv, report)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
