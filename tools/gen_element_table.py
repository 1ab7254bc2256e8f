#!/usr/bin/python3
"""Writes lib/formats/element_tables_elements_data.cpp, the 108 rows of the
built-in element table, from tools/data/element_table.csv and three packages.

The CSV holds what is fixed for every row (symbol, name, row order,
oxidation states with their crystal ionic radii) and the complete numbers of
the rows whose stored values are fixed (older atomic weights such as Fe
55.847, plutonium, the special rows BS, ZE and D, ...). Every empty cell is
filled from a package:

  weight, covalent radius        python3-periodictable
  van der Waals radius, volume   python3-pymatgen (molar volume, cm3/mol)
  Fermi length, absorption       cctbx.eltbx.neutron.neutron_news_1992_table
                                 (real part of b in fm, divided by ten)
  incoherent cross-section       python3-periodictable (el.neutron)
  RA, PA, NP, AM (243), CM (244) all three neutron columns from periodictable
  PO, AT, RN, FR, AC, BK to HA   no neutron data: 0

The 1992 table of cctbx returns the nearest label it knows for an unknown
element (Pa gives P, Cm gives C), so its label is checked before a value is
taken.

Usage:  /usr/bin/python3 tools/gen_element_table.py [--check]
"""
import sys
import warnings

from gen_table_support import cell, c_text, compare, f32, finish, read_csv, require

TARGET = "lib/formats/element_tables_elements_data.cpp"
NO_NEUTRON_DATA = {84, 85, 86, 87, 89} | set(range(97, 106))
# Elements whose neutron columns come from periodictable (isotope for Am, Cm).
PT_NEUTRON = {88: None, 91: None, 93: None, 95: 243, 96: 244}
# Covalent radii the table stores as 0 although the package has a value.
COVALENT_ZERO = {"YB"}
# Printed neutron values that are plain slips (a digit off, or a value left
# out as 0), with the value printed: the CSV holds the published value that
# periodictable carries instead, the generator checks it against the package
# and lists each change. D is the isotope H-2.
CORRECTED = {("NE", "absorption_xs"): 0.0039, ("HF", "absorption_xs"): 74.0,
             ("GD", "incoherent_xs"): 0.0, ("D", "incoherent_xs"): 0.0, ("D", "absorption_xs"): 0.0}


def package_row(z, pt, Element, neutron):
    el = pt.elements[z]
    sym = el.symbol
    weight = float(el.mass) if el.mass else None
    cov = getattr(el, "covalent_radius", None)
    waals = volume = None
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            e = Element(sym)
            waals = e.van_der_waals_radius
            volume = e.molar_volume
    except (ValueError, KeyError, AttributeError):
        pass
    waals = float(waals) if waals is not None else 0.0
    volume = float(volume) if volume is not None else 0.0
    if z in NO_NEUTRON_DATA:
        fermi = incoh = absorb = 0.0
    elif z in PT_NEUTRON:
        iso = PT_NEUTRON[z]
        n = (el[iso] if iso else el).neutron
        fermi, incoh, absorb = n.b_c / 10.0, n.incoherent, n.absorption
    else:
        t = neutron.neutron_news_1992_table(sym)
        if t.label() != sym:
            fermi = absorb = None  # only a fixed row may lack them
        else:
            fermi = round(t.bound_coh_scatt_length().real / 10.0, 6)
            absorb = t.abs_cross_sect()
        incoh = el.neutron.incoherent
    return [weight, float(cov) if cov else 0.0, waals, round(volume, 2),
            fermi, incoh or 0.0, absorb]


COLUMNS = ["weight", "covalent_radius", "waals_radius", "atomic_volume",
           "fermi_length", "incoherent_xs", "absorption_xs"]


def build():
    pt, = require("periodictable")
    require("pymatgen.core.periodic_table", "cctbx.eltbx.neutron")
    from pymatgen.core.periodic_table import Element
    from cctbx.eltbx import neutron

    rows = read_csv("element_table.csv")
    if len(rows) != 108:
        raise SystemExit(f"element_table.csv has {len(rows)} rows, expected 108")
    report = []
    out = []
    for k, r in enumerate(rows, 1):
        if int(r["row"]) != k:
            raise SystemExit(f"element_table.csv: row {r['row']} out of order")
        symb = r["symb"].upper()
        fixed = [cell(r, c) for c in COLUMNS]
        fixed_z = cell(r, "z")
        z = int(fixed_z) if fixed_z is not None else k
        if k <= 105:
            if pt.elements[k].symbol.upper() != symb and k < 104:
                raise SystemExit(f"row {k}: {symb} is not element {k}")
            pkg = package_row(k, pt, Element, neutron) if k < 104 else [None] * 7
        else:
            pkg = [None] * 7
        if symb in COVALENT_ZERO:
            fixed[1] = 0.0
        for column in COLUMNS:
            if (symb, column) in CORRECTED:
                el = pt.elements[1][2] if symb == "D" else pt.elements[k]
                published = {"incoherent_xs": el.neutron.incoherent,
                             "absorption_xs": el.neutron.absorption}[column]
                i = COLUMNS.index(column)
                if fixed[i] is None or abs(fixed[i] - published) > 1e-6 * max(1.0, published):
                    raise SystemExit(f"row {k} {symb}: {column} {fixed[i]} is not the published {published}")
                report.append(f"  corrected {k:3d} {symb}: {column} printed {CORRECTED[(symb, column)]:g},"
                              f" stored {published:g} (periodictable)")
        compare(f"{k:3d} {symb}", (COLUMNS, fixed), pkg, report, tol=1e-6)
        vals = [f if f is not None else p for f, p in zip(fixed, pkg)]
        if any(v is None for v in vals):
            raise SystemExit(f"row {k} {symb}: a value is neither fixed nor in a package")
        states = [int(cell(r, f"ox{i}") or 0) for i in range(1, 6)]
        radii = [cell(r, f"radius{i}") or 0.0 for i in range(1, 6)]
        out.append((symb, r["name"], z, vals, states, radii))
    return out, report


def render(out):
    lines = [
        "// Generated by tools/gen_element_table.py; do not edit.",
        "// Element table: symbol, name, Z, weight, covalent and van der Waals radii,",
        "// atomic volume, oxidation states with ionic radii, Fermi length (1e-12 cm),",
        "// incoherent and absorption cross-sections (barn).",
        '#include "formats/element_tables_data.hpp"',
        "",
        "namespace LTCX_Element_Tables::Data {",
        "",
        "const Element_Row Element_Rows[Num_Element_Info] = {",
    ]
    for symb, name, z, v, states, radii in out:
        lines.append(
            f"    {{{c_text(symb)}, {c_text(name)}, {z}, {f32(v[0])}, {f32(v[1])}, {f32(v[2])}, {f32(v[3])},"
        )
        lines.append(
            "     {" + ", ".join(str(s) for s in states) + "}, {" + ", ".join(f32(x) for x in radii) + "},"
            f" {f32(v[4])}, {f32(v[5])}, {f32(v[6])}}},"
        )
    lines += ["};", "", "}  // namespace LTCX_Element_Tables::Data", ""]
    return "\n".join(lines)


def main():
    out, report = build()
    report.insert(0, f"element table: {len(report)} rows keep fixed values that differ from the packages")
    return finish(TARGET, render(out), sys.argv[1:], report)


if __name__ == "__main__":
    sys.exit(main())
