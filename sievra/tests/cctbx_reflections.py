#!/usr/bin/env python3
"""Published reflection files read by Sievra and by cctbx: every
reflection, in the file's order, with the same h k l, F^2 and sigma.
SHELX HKLF 4 (a structure's data shipped with cctbx) against
iotbx.shelx.hklf; CIF reflection loops (a COD entry, an IUCr supplement
named .hkl) against iotbx.cif.

usage: cctbx_reflections.py SIEVRA_REFLECTION_DUMP DATA_DIR   (exit 77: no cctbx)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib", "formats", "tests"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from reference_python import reference_module  # noqa: E402
import unattended  # noqa: E402

iotbx_cif = reference_module("iotbx.cif")
smtbx = reference_module("smtbx")
from iotbx.shelx import hklf  # noqa: E402

SHELX, CIF = 0, 2
# The HKLF 4 file is the one cctbx installs (400 kB: not copied here).
THPP_HKL = os.path.join(os.path.dirname(smtbx.__file__), "regression", "test_data", "thpp.hkl")
FIXTURES = [(THPP_HKL, SHELX), ("cod_2201530_paracetamol_hydrate_fobs.cif", CIF),
            ("iucr_cu3182_isup2.hkl", CIF)]

failures = []


def reference(path, code):
    if code == SHELX:
        r = hklf.reader(file_name=path)
        # Sievra keeps the closing 0 0 0 record as a reflection of its list.
        return list(r.indices()) + [(0, 0, 0)], list(r.data()) + [0.0], list(r.sigmas()) + [0.0]
    for array in iotbx_cif.reader(file_path=path).as_miller_arrays():
        if array.info().labels[1:] == ["_refln_F_squared_meas", "_refln_F_squared_sigma"]:
            return list(array.indices()), list(array.data()), list(array.sigmas())
    raise SystemExit(f"{path}: cctbx finds no F_squared_meas array")


def compare(dump, path, code):
    where = os.path.basename(path)
    run = unattended.run([dump, path, str(code)], capture_output=True, text=True, time_limit=60)
    if run.returncode != 0:
        failures.append(f"{where}: our reader failed: {run.stderr.strip()}")
        return
    mine = [line.split() for line in run.stdout.splitlines()]
    hkl, f2, sigma = reference(path, code)
    if len(mine) != len(hkl):
        failures.append(f"{where}: {len(mine)} reflections, cctbx {len(hkl)}")
    for n, (row, h, i, s) in enumerate(zip(mine, hkl, f2, sigma)):
        ours_h = tuple(int(v) for v in row[:3])
        ours_i, ours_s = float(row[3]), float(row[4])
        # Single precision holds the file's values to 6 digits.
        if ours_h != tuple(h) or abs(ours_i - i) > 1e-6 * max(1.0, abs(i)) or abs(ours_s - s) > 1e-6 * max(1.0, s):
            failures.append(f"{where}: reflection {n + 1} {row}, cctbx {h} {i} {s}")
            if len(failures) > 20:
                return


def main():
    dump, data = sys.argv[1], sys.argv[2]
    for name, code in FIXTURES:
        compare(dump, os.path.join(data, name), code)
    for f in failures:
        print("FAIL", f)
    print(f"{len(FIXTURES)} reflection files compared with cctbx: {len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
