#!/usr/bin/env python3
"""Atoms whose displacement a CIF gives only as the anisotropic tensor (no
_atom_site_U_iso_or_equiv column, or "?" in it for the Uani rows), through
the roads that take atoms from a CIF: the library reader (structure_dump),
valdris (LCF_file.lcf) and ionwise (code_fch.lcf), whose files are read
back. Each atom's displacement, its B plus 8 pi^2 U_eq of its tensor, must
be 8 pi^2 U_eq of cctbx (u_iso_or_equiv with the file's cell): never lost,
never counted twice. The reader's U_eq must be cctbx's, or the file's
U_iso_or_equiv where it gives one.

usage: aniso_only_reference.py STRUCTURE_DUMP VALDRIS IONWISE DATA_DIR   (exit 77: no cctbx)
"""
import json
import math
import os
import re
import shutil
import sys
import tempfile

from reference_python import reference_module

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

iotbx_cif = reference_module("iotbx.cif")
from cctbx import adptbx, uctbx  # noqa: E402

EIGHT_PI2 = 8.0 * math.pi ** 2
# Orthorhombic CaTiO3 with no U_iso_or_equiv column (the aniso loop first, its
# columns in the order 11 12 13 22 23 33); monoclinic paracetamol hydrate
# (beta 96.4, so U13 enters U_eq) with "?" for every Uani row and the same
# file as published, which gives U_iso_or_equiv.
# Ionwise takes ionic structures only (a molecule has cation-cation neighbours).
FIXTURES = [("catio3_aniso_only.cif", ("valdris", "ionwise")), ("paracetamol_hydrate_uani_unknown.cif", ("valdris",)),
            ("paracetamol_hydrate.cif", ("valdris",))]
# The published U_eq of paracetamol hydrate, for the file whose values were
# blanked: ours must agree to the rounding of the published four decimals.
PUBLISHED = "paracetamol_hydrate.cif"

failures = []


def given_uiso(path):
    """label -> U_iso_or_equiv as the file gives it (None for ? or .)."""
    out = {}
    text = open(path, encoding="utf-8").read().split("\n")
    for i, line in enumerate(text):
        if line.strip() != "loop_":
            continue
        names = []
        j = i + 1
        while j < len(text) and text[j].strip().startswith("_"):
            names.append(text[j].strip().lower())
            j += 1
        if "_atom_site_label" not in names or "_atom_site_u_iso_or_equiv" not in names:
            continue
        cl, cu = names.index("_atom_site_label"), names.index("_atom_site_u_iso_or_equiv")
        while j < len(text) and text[j].strip() and not text[j].strip().startswith(("_", "loop_")):
            w = text[j].split()
            v = w[cu]
            out[w[cl]] = None if v in ("?", ".") else float(re.sub(r"\(\d+\)$", "", v))
            j += 1
    return out


def expected_b(path):
    """label -> (8 pi^2 U of the atom, aniso?, U_eq the reader must give): U of
    an anisotropic atom from cctbx and its tensor; the file's U_iso_or_equiv
    stands for the reader's U_eq where it gives one."""
    xs = list(iotbx_cif.reader(file_path=path).build_crystal_structures().values())[0]
    uc = xs.unit_cell()
    given = given_uiso(path)
    out = {}
    for sc in xs.scatterers():
        g = given.get(sc.label)
        aniso = sc.flags.use_u_aniso()
        u = sc.u_iso_or_equiv(uc) if aniso else g
        out[sc.label] = (EIGHT_PI2 * u, aniso, g if g is not None else u)
    return out


def read_back(dump, path):
    """label -> (B + 8 pi^2 U_eq of the tensor, U_eq as read) of what our reader makes of a file;
    U_eq of the tensor by cctbx from the U_ij and the cell."""
    run = unattended.run([dump, path], capture_output=True, text=True)
    if run.returncode != 0:
        return None, run.stderr.strip()
    ours = json.loads(run.stdout)
    uc = uctbx.unit_cell(ours["cell"] + ours["angles"])
    out = {}
    for a in ours["atoms"]:
        b = a["biso"]
        if a["aniso"]:
            b += EIGHT_PI2 * adptbx.u_star_as_u_iso(uc, adptbx.u_cif_as_u_star(uc, a["u"]))
        out[a["label"]] = (b, a["uiso"])
    return out, ""


def compare(road, name, mine, ref, tol, only_aniso=False):
    for label, (b, aniso, _) in ref.items():
        if only_aniso and not aniso:
            continue
        if label not in mine:
            failures.append(f"{road} {name}: no atom {label}")
            continue
        value = mine[label][0]
        if abs(value - b) > tol + 1e-5 * b:
            failures.append(f"{road} {name}: {label} B {value:.5f}, expected {b:.5f}")


def main():
    dump, valdris, ionwise, data = sys.argv[1:5]
    programs = {"valdris": (valdris, "LCF_file.lcf"), "ionwise": (ionwise, "job_fch.lcf")}
    for name, roads in FIXTURES:
        path = os.path.join(data, name)
        ref = expected_b(path)
        mine, why = read_back(dump, path)
        if mine is None:
            failures.append(f"reader {name}: {why}")
        else:
            compare("reader", name, mine, ref, 1e-5)
            for label, (_, aniso, u) in ref.items():
                if aniso and label in mine and abs(mine[label][1] - u) > 2e-7 + 1e-5 * u:
                    failures.append(f"reader {name}: {label} U_eq {mine[label][1]:.6f}, expected {u:.6f}")
        for road in roads:
            program, written = programs[road]
            with tempfile.TemporaryDirectory() as work:
                shutil.copy(path, os.path.join(work, "job.cif"))
                run = unattended.run([program, "job", "--no-wait"], cwd=work, capture_output=True, text=True,
                                     time_limit=30)
                out = os.path.join(work, written)
                if run.returncode != 0 or not os.path.exists(out):
                    failures.append(f"{road} {name}: exit {run.returncode}, no {written}")
                    continue
                mine, why = read_back(dump, out)
                if mine is None:
                    failures.append(f"{road} {name}: {written} does not read back: {why}")
                    continue
                # The LCF writes each beta rounded to the digit of its sigma,
                # which moves B by up to some 3e-3 (an isotropic B likewise:
                # only the tensors here); a lost or doubled one is off by B.
                compare(road, name, mine, ref, 5e-3, only_aniso=True)
    # The blanked file against the values its authors published: U_ij and
    # U_eq both rounded to four decimals put them up to 1e-4 apart.
    published = expected_b(os.path.join(data, PUBLISHED))
    blanked = expected_b(os.path.join(data, "paracetamol_hydrate_uani_unknown.cif"))
    for label, (_, aniso, u) in published.items():
        if aniso and abs(blanked[label][2] - u) > 0.0001:
            failures.append(f"cctbx U_eq of {label} {blanked[label][2]:.5f} against the published {u:.4f}")
    for f in failures:
        print("FAIL", f)
    print(f"{len(FIXTURES)} files through their roads against cctbx: {len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
