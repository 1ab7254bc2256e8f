#!/usr/bin/env python3
"""Atoms whose displacement a CIF gives only as the anisotropic tensor (no
_atom_site_U_iso_or_equiv column, or "?" in it for the Uani rows), through
the roads that take atoms from a CIF: the library reader (structure_dump),
valdris (LCF_file.lcf) and ionwise (code_fch.lcf), both of which write the
atoms with Write_LCF as the GValdris import does. Each atom's B must be
8 pi^2 U_eq, with U_eq from cctbx (u_iso_or_equiv with the file's cell);
where the file gives U_iso_or_equiv, that value stands.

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
    """label -> (8 pi^2 U, aniso?) from cctbx and the file's own U_iso_or_equiv."""
    xs = list(iotbx_cif.reader(file_path=path).build_crystal_structures().values())[0]
    uc = xs.unit_cell()
    given = given_uiso(path)
    out = {}
    for sc in xs.scatterers():
        g = given.get(sc.label)
        u = g if g is not None else sc.u_iso_or_equiv(uc)
        out[sc.label] = (EIGHT_PI2 * u, sc.flags.use_u_aniso())
    return out


def lcf_biso(path):
    """label -> (Biso, half a unit of its last written digit) of the Atom lines
    of an LCF file: a B written with its sigma is rounded to the sigma's digit."""
    out = {}
    for line in open(path, encoding="utf-8"):
        w = line.split()
        if w and w[0].lower() == "atom":
            text = re.sub(r"\(\d+\)$", "", w[6])
            decimals = len(text.split(".")[1]) if "." in text else 0
            out[w[1]] = (float(text), 0.5 * 10.0 ** -decimals)
    return out


def compare(road, name, mine, ref):
    """mine: label -> (B, how far its text may round it)."""
    for label, (b, aniso) in ref.items():
        if label not in mine:
            failures.append(f"{road} {name}: no atom {label}")
            continue
        value, tol = mine[label]
        if aniso and not value > 0.0:
            failures.append(f"{road} {name}: {label} B {value} (anisotropic atom left without B)")
        elif abs(value - b) > tol + 1e-5 * b:
            failures.append(f"{road} {name}: {label} B {value:.5f}, expected {b:.5f}")


def main():
    dump, valdris, ionwise, data = sys.argv[1:5]
    programs = {"valdris": (valdris, "LCF_file.lcf"), "ionwise": (ionwise, "job_fch.lcf")}
    for name, roads in FIXTURES:
        path = os.path.join(data, name)
        ref = expected_b(path)
        run = unattended.run([dump, path], capture_output=True, text=True)
        if run.returncode != 0:
            failures.append(f"reader {name}: {run.stderr.strip()}")
        else:
            atoms = json.loads(run.stdout)["atoms"]
            compare("reader", name, {a["label"]: (a["biso"], 1e-5) for a in atoms}, ref)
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
                compare(road, name, lcf_biso(out), ref)
    # The blanked file against the values its authors published: U_ij and
    # U_eq both rounded to four decimals put them up to 1e-4 apart.
    published = expected_b(os.path.join(data, PUBLISHED))
    blanked = expected_b(os.path.join(data, "paracetamol_hydrate_uani_unknown.cif"))
    for label, (b, aniso) in published.items():
        if aniso and abs(blanked[label][0] - b) > EIGHT_PI2 * 0.0001:
            failures.append(f"cctbx U_eq of {label} {blanked[label][0] / EIGHT_PI2:.5f} "
                            f"against the published {b / EIGHT_PI2:.4f}")
    for f in failures:
        print("FAIL", f)
    print(f"{len(FIXTURES)} files through their roads against cctbx: {len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
