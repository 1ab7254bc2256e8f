"""Shared helpers of the chemical-table generators (gen_element_table.py,
gen_xray_form_table.py, gen_anomalous_table.py, gen_magnetic_form_table.py).

Each generator merges the values of a Debian package with the rows kept in
tools/data/*.csv (a filled CSV cell always wins), writes one *_data.cpp, and
with --check regenerates the text and compares it with the committed file.
"""
import csv
import decimal
import importlib
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP = 77  # CTest's "skipped": a package the comparison needs is missing


def require(*modules):
    """Imports the modules, or ends the run as skipped when one is missing."""
    loaded = []
    for name in modules:
        try:
            loaded.append(importlib.import_module(name))
        except ImportError as err:
            print(f"skipped: {name} is not installed ({err})")
            sys.exit(SKIP)
    return loaded


def read_csv(name):
    """Rows of tools/data/<name> as dicts; lines starting with '#' are comments."""
    path = os.path.join(ROOT, "tools", "data", name)
    with open(path, newline="") as f:
        lines = [line for line in f if not line.startswith("#")]
    return list(csv.DictReader(lines))


def cell(row, column):
    """The CSV text of a cell as a float, or None for an empty cell."""
    text = row[column].strip()
    return None if text == "" else float(text)


def as_float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def f32(x):
    """A C++ float literal: the shortest decimal that reads back as the float nearest to x."""
    v = as_float32(x)
    if v == 0:
        return "0.0f"
    for digits in range(1, 10):
        text = f"{v:.{digits}g}"
        if as_float32(float(text)) == v:
            break
    text = format(decimal.Decimal(text), "f")
    return (text if "." in text else text + ".0") + "f"


def c_text(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def finish(target, text, argv, report):
    """Writes the table, or with --check compares it with the committed file.

    report: lines describing where the committed rows differ from the
    package's (the overridden rows), printed in both modes.
    """
    path = os.path.join(ROOT, target)
    for line in report:
        print(line)
    if "--check" in argv:
        try:
            with open(path) as f:
                committed = f.read()
        except OSError as err:
            print(f"FAIL: cannot read {target}: {err}")
            return 1
        if committed == text:
            print(f"ok: {target} matches its sources")
            return 0
        old = committed.splitlines()
        new = text.splitlines()
        shown = 0
        for k in range(max(len(old), len(new))):
            a = old[k] if k < len(old) else "<missing>"
            b = new[k] if k < len(new) else "<missing>"
            if a != b and shown < 20:
                print(f"line {k + 1}:\n  committed: {a}\n  generated: {b}")
                shown += 1
        print(f"FAIL: {target} differs from what its sources give; rerun the generator")
        return 1
    with open(path, "w") as f:
        f.write(text)
    print(f"wrote {target}")
    return 0


def compare(label, fixed, package, report, tol=0.0):
    """Notes the columns where a fixed value differs from the package value."""
    diffs = []
    worst = 0.0
    for name, a, b in zip(fixed[0], fixed[1], package):
        if a is None or b is None:
            continue
        d = abs(a - b)
        if d > tol:
            diffs.append(f"{name} {a:g} (package {b:g})")
            worst = max(worst, d)
    if diffs:
        report.append(f"  overridden {label}: " + ", ".join(diffs))
    return worst
