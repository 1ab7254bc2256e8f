#!/usr/bin/env python3
"""Published reflection files read by Sievra and by cctbx: every
reflection, in the file's order, with the same h k l, F^2 and sigma.
SHELX HKLF 4 (a structure's data shipped with cctbx) against
iotbx.shelx.hklf; CIF reflection loops (a COD entry, an IUCr supplement
named .hkl) against iotbx.cif. Then reflections written by cctbx itself
(export_as_shelx_hklf, and the CIF loops of as_cif_simple and of the core
CIF names) from F^2 of published structures, against the written array.

usage: cctbx_reflections.py SIEVRA_REFLECTION_DUMP DATA_DIR   (exit 77: no cctbx)
"""
import os
import sys
import tempfile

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


def write_hklf(array, path):
    with open(path, "w") as f:
        array.export_as_shelx_hklf(f)


def write_cif_simple(array, path):
    with open(path, "w") as f:
        array.as_cif_simple(array_type="meas", out=f)


def write_cif_core(array, path):
    model = iotbx_cif.model.cif()
    model["written"] = iotbx_cif.miller_arrays_as_cif_block(array, array_type="meas", format="coreCIF").cif_block
    with open(path, "w") as f:
        print(model, file=f)


# writer, its function, Sievra's format code
WRITERS = [("export_as_shelx_hklf", write_hklf, SHELX), ("as_cif_simple", write_cif_simple, CIF),
           ("core CIF names", write_cif_core, CIF)]
# Structures and the resolution of their F^2 (the molecular ones give
# intensities that the HKLF columns hold only scaled down).
WRITTEN = [("magnesite_h.cif", 1.0), ("cod_9008878_wurtzite.cif", 0.8), ("cod_7103910_paracetamol.cif", 1.2),
           ("thpp.cif", 1.5)]


def compare_written(dump, data, tmp):
    for name, d_min in WRITTEN:
        xs = list(iotbx_cif.reader(file_path=os.path.join(data, name)).build_crystal_structures().values())[0]
        f2 = xs.structure_factors(d_min=d_min).f_calc().as_intensity_array()
        # Measured-like values: weak ones pushed below zero, sigmas of their own.
        sigma = f2.data() * 0.03 + 0.5
        f2 = f2.customized_copy(data=f2.data() - 2.0 * sigma * (f2.data() < 1.0).as_double(), sigmas=sigma)
        f2.set_observation_type_xray_intensity()
        for writer, write, code in WRITERS:
            where = f"{writer}, {name}"
            path = os.path.join(tmp, f"{writer[:4]}_{name}")
            write(f2, path)
            run = unattended.run([dump, path, str(code)], capture_output=True, text=True, time_limit=60)
            if run.returncode != 0:
                failures.append(f"{where}: our reader failed: {run.stderr.strip()}")
                continue
            mine = [line.split() for line in run.stdout.splitlines()]
            hkl, values, sigmas = list(f2.indices()), list(f2.data()), list(f2.sigmas())
            if code == SHELX:
                # The HKLF columns (f8.2) round the values, or hold them
                # scaled down to fit: the values as cctbx's reader reads
                # the written file, its indices those of the array.
                ref_hkl, values, sigmas = reference(path, SHELX)
                if ref_hkl[:-1] != hkl:
                    failures.append(f"{where}: cctbx wrote other indices than its array's")
                hkl = ref_hkl
            if len(mine) != len(hkl):
                failures.append(f"{where}: {len(mine)} reflections, cctbx {len(hkl)}")
                continue
            for row, h, i, s in zip(mine, hkl, values, sigmas):
                ours_i, ours_s = float(row[3]), float(row[4])
                if tuple(int(v) for v in row[:3]) != tuple(h) or abs(ours_i - i) > 1e-5 * max(1.0, abs(i)) \
                        or abs(ours_s - s) > 1e-5 * max(1.0, s):
                    failures.append(f"{where}: {row}, cctbx {h} {i} {s}")
                    break


def main():
    dump, data = sys.argv[1], sys.argv[2]
    for name, code in FIXTURES:
        compare(dump, os.path.join(data, name), code)
    with tempfile.TemporaryDirectory() as tmp:
        compare_written(dump, data, tmp)
    for f in failures:
        print("FAIL", f)
    print(f"{len(FIXTURES)} reflection files and {len(WRITERS) * len(WRITTEN)} written by cctbx compared with cctbx: "
          f"{len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
