#!/usr/bin/python3
"""Writes data/data.sfc, the scattering-factor file of strativ.

One record per row of the suite's X-ray form-factor table, in the table's
order (the first record is H): columns 1-4 the ion name in upper case,
then ten fields of 11 columns with 6 decimals (a1, b1, a2, b2, a3, b3, a4,
b4, c of f(s) = sum ai exp(-bi s^2) + c, then the neutron Fermi length of
the ion's element in 1e-12 cm) and the atomic number in columns 115-117.

The values come from the suite's own tables, the committed outputs of
tools/gen_xray_form_table.py (lib/formats/element_tables_xray_data.cpp) and
tools/gen_element_table.py (lib/formats/element_tables_elements_data.cpp).

--check regenerates the file and compares it with the committed one, reads
every record back by its columns and compares it with those tables and,
for the rows International Tables Vol. C Table 6.1.1.4 holds, with
python3-cctbx's it1992 coefficients; f(0) = sum a + c of every neutral atom
must lie within 0.05 of Z (0.06 beyond Z = 80).

Usage:  /usr/bin/python3 tools/gen_sfc_file.py [--check]
"""
import os
import re
import sys

from gen_table_support import ROOT, SKIP, read_csv

TARGET = "data/data.sfc"
XRAY = "lib/formats/element_tables_xray_data.cpp"
ELEMENTS = "lib/formats/element_tables_elements_data.cpp"
VALENCE = {"cv": "C", "siv": "Si"}
HEADER = ("! data.sfc of strativ, written by tools/gen_sfc_file.py: name, a1 b1 a2 b2 a3 b3 a4 b4 c,"
          " Fermi length (1e-12 cm), Z")


def read(path):
    with open(os.path.join(ROOT, path)) as f:
        return f.read()


def xray_rows():
    rows = re.findall(r'\{"([^"]+)", (\d+), \{([^}]*)\}, \{([^}]*)\}, ([-\d.e]+)f\}', read(XRAY))
    out = []
    for key, z, a, b, c in rows:
        a = [float(x.strip().rstrip("f")) for x in a.split(",")]
        b = [float(x.strip().rstrip("f")) for x in b.split(",")]
        out.append((key, int(z), a, b, float(c)))
    if len(out) != 214:
        raise SystemExit(f"{XRAY}: {len(out)} rows read, expected 214")
    return out


def fermi_lengths():
    rows = re.findall(r'\{"([A-Z]+)", "[^"]*", (\d+), [^{]*\{[^}]*\}, \{[^}]*\}, ([^,]+), ([^,]+), ([^}]+)\}',
                      read(ELEMENTS))
    if len(rows) < 100:
        raise SystemExit(f"{ELEMENTS}: only {len(rows)} rows read")
    return {sym: float(fermi.strip().rstrip("f")) for sym, _z, fermi, _inc, _abs in rows}


def element_of(key):
    return VALENCE.get(key, re.match(r"[a-z]+", key).group(0)).upper()


def field(x):
    text = f"{x:11.6f}"
    if len(text) != 11:
        raise SystemExit(f"value {x} does not fit a field of 11 columns")
    return text


def records():
    fermi = fermi_lengths()
    out = []
    for key, z, a, b, c in xray_rows():
        name = key.upper()
        if len(name) > 4:
            raise SystemExit(f"ion name {name} longer than 4 characters")
        coeff = [a[0], b[0], a[1], b[1], a[2], b[2], a[3], b[3], c]
        neutron = fermi.get(element_of(key))
        if neutron is None:
            raise SystemExit(f"no Fermi length for {key}")
        out.append((name, coeff, neutron, z))
    return out


def render(recs):
    lines = [HEADER]
    for name, coeff, neutron, z in recs:
        lines.append(f"{name:<4s}" + "".join(field(v) for v in coeff) + field(neutron) + f"{z:3d}")
    return "\n".join(lines) + "\n"


def parse(text):
    """The records as strativ reads them: 120 columns, fixed fields."""
    out = {}
    for line in text.splitlines():
        rec = line.ljust(120)[:120]
        name = rec[:4].upper()
        if name.startswith("!") or name.strip() == "" or name in out:
            continue
        vals = [float(rec[4 + 11 * k: 15 + 11 * k]) for k in range(10)]
        out[name] = (vals[:9], vals[9], int(rec[114:117]))
    return out


def check(recs, committed):
    problems = []
    if committed != render(recs):
        problems.append(f"{TARGET} differs from what the tables give: run tools/gen_sfc_file.py")
    back = parse(committed)
    if len(back) != len(recs):
        problems.append(f"{len(back)} records read back, expected {len(recs)}")
    first = next(line for line in committed.splitlines() if not line.startswith("!"))
    if first[:4] != "H   ":
        problems.append("the first record is not H")
    for name, coeff, neutron, z in recs:
        got = back.get(name.ljust(4))
        if got is None:
            problems.append(f"{name}: no record")
            continue
        if any(abs(u - v) > 5e-7 for u, v in zip(got[0], coeff)) or abs(got[1] - neutron) > 5e-7 or got[2] != z:
            problems.append(f"{name}: the record differs from the tables")
        # f(0) of a neutral atom is Z. The published fits of Tl and Pb fall
        # 0.059 and 0.051 short (cctbx's it1992 gives the same), so the
        # heaviest rows get 0.06; the all-zero row of no scatterer is none.
        if not re.search(r"[+-]", name) and name not in ("CV", "SIV") and any(coeff):
            f0 = sum(coeff[0:8:2]) + coeff[8]
            if abs(f0 - z) > (0.06 if z > 80 else 0.05):
                problems.append(f"{name}: f(0) = {f0:.4f} is not within 0.05 of Z = {z}")
    # The rows that International Tables holds, against cctbx.
    try:
        from cctbx.eltbx import xray_scattering as xs
    except ImportError as err:
        for p in problems:
            print(p)
        print(f"skipped: cctbx is not installed ({err})")
        return 1 if problems else SKIP
    fixed = {r["key"] for r in read_csv("xray_form_table.csv") if r["a1"].strip() != ""}
    compared = 0
    for (key, _z, _a, _b, _c), (name, coeff, _n, _zz) in zip(xray_rows(), recs):
        if key in fixed:
            continue  # rows the suite's table fixes itself
        label = {"cv": "Cval", "siv": "Sival"}.get(key)
        if label is None:
            m = re.fullmatch(r"([a-z]{1,2})(?:([+-])(\d))?", key)
            label = m.group(1).capitalize() + (m.group(3) + m.group(2) if m.group(2) else "")
        try:
            t = xs.it1992(label, True)
        except RuntimeError:
            continue
        if t.label() != label:
            continue
        f = t.fetch()
        ref = []
        for a, b in zip(f.array_of_a(), f.array_of_b()):
            ref += [a, b]
        ref.append(f.c())
        compared += 1
        got = back[name.ljust(4)][0]
        if any(abs(u - v) > 5e-6 * max(1.0, abs(v)) for u, v in zip(got, ref)):
            problems.append(f"{name}: differs from it1992 {label}")
    if compared < 200:
        problems.append(f"only {compared} records compared with it1992")
    for p in problems:
        print(p)
    print(f"{len(recs)} records; {compared} compared with cctbx it1992")
    return 1 if problems else 0


def main():
    recs = records()
    path = os.path.join(ROOT, TARGET)
    if sys.argv[1:] == ["--check"]:
        with open(path) as f:
            return check(recs, f.read())
    if sys.argv[1:]:
        print(__doc__)
        return 2
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(render(recs))
    print(f"{TARGET}: {len(recs)} records")
    return 0


if __name__ == "__main__":
    sys.exit(main())
