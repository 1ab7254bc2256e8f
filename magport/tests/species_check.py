#!/usr/bin/env python3
"""The species of a magnetic CIF's nonmagnetic atoms, through magport and kv2k.

data/hydrate.mcif types its oxygens as other programs do: "O2-" (an ion),
"Ow" (a water oxygen) and a row with no type whose label "Wat" alone names
it. Magport must name each by its element, O, in the control file, and
kv2k must then compute the F^2 of that structure: for every reflection of
its reflection file (Hkl 5) the direct sum over the four atoms of the cell,
|sum b exp(2 pi i h.x) T|^2 + |F_M - (F_M.e)e|^2 with
F_M = 0.26954 <j0>(Q) M exp(2 pi i h.x) T on the Fe site, T the
displacement factor exp(-B (sin theta/lambda)^2) of the file's B, b the
bound coherent lengths of Sears's table (Neutron News 3 (1992) 26; Fe 9.45,
O 5.803 fm) and <j0> of Fe3+ from python3-periodictable. A tungsten where the label reads "Wat", or a
refusal of "Ow", fails it.
"""
import math
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import unattended  # noqa: E402

try:
    import periodictable
except ImportError:
    sys.exit(77)

CELL = (3.9012, 4.1034, 2.9210)  # orthorhombic
# label, element, position, B, moment along c (Bohr magnetons)
ATOMS = [("Fe1", "Fe", (0.0, 0.0, 0.0), 0.35, 3.52),
         ("O1", "O", (0.5, 0.5, 0.5), 0.52, 0.0),
         ("Ow1", "O", (0.5, 0.0, 0.0), 1.20, 0.0),
         ("Wat", "O", (0.0, 0.5, 0.0), 1.50, 0.0)]
MAGNETIC_LENGTH = 0.26954
FERMI = {"Fe": 0.945, "O": 0.5803}  # 10^-12 cm


def main():
    magport, kv2k = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(HERE, "data", "hydrate.mcif"), work)
        unattended.run([magport, "hydrate.mcif", "--no-wait"], cwd=work, check=True, capture_output=True)
        lines = open(os.path.join(work, "hydrate.kvc")).read().splitlines()
        species = {}
        for line in lines:
            w = line.split()
            if len(w) >= 2 and w[0] in {a[0] for a in ATOMS}:
                species[w[0]] = w[1]
        want = {"Fe1": "MFE3", "O1": "O", "Ow1": "O", "Wat": "O"}
        if species != want:
            failures.append(f"species in the control file {species} / {want}")

        flags = next(i for i, line in enumerate(lines) if line.startswith("!Ipr")) + 1
        w = lines[flags].split()
        w[13] = "5"
        lines[flags] = "".join(f"{v:>4}" for v in w)
        with open(os.path.join(work, "hydrate_f2.kvc"), "w") as out:
            out.write("\n".join(lines) + "\n")
        run = unattended.run([kv2k, "hydrate_f2", "--no-wait"], cwd=work, capture_output=True, text=True)
        if run.returncode != 0:
            failures.append(f"kv2k failed: {run.stdout[-400:]}")
        rows = []
        path = os.path.join(work, "hydrate_f2.hkl")
        for line in open(path) if os.path.exists(path) else []:
            w = line.split()
            if len(w) == 9 and all(v.lstrip("-").isdigit() for v in w[:4]):
                rows.append(([int(v) for v in w[:3]], float(w[8])))
        if len(rows) < 20:
            failures.append(f"{len(rows)} reflections in the reflection file")
        j0 = periodictable.Fe.ion[3].magnetic_ff[3].j0_Q
        for hkl, f2 in rows:
            g = [h / a for h, a in zip(hkl, CELL)]
            g2 = sum(v * v for v in g)
            s2 = g2 / 4.0  # (sin theta / lambda)^2 = 1 / (2d)^2
            q = 2.0 * math.pi * math.sqrt(g2)
            fn, fm = 0j, 0j
            for _, element, x, b, moment in ATOMS:
                t = math.exp(-b * s2) * complex(math.cos(2 * math.pi * sum(h * v for h, v in zip(hkl, x))),
                                                math.sin(2 * math.pi * sum(h * v for h, v in zip(hkl, x))))
                fn += FERMI[element] * t
                fm += MAGNETIC_LENGTH * j0(q) * moment * t
            along_c = (g[2] * g[2]) / g2  # (e.c)^2: the moments lie along c
            expected = abs(fn) ** 2 + abs(fm) ** 2 * (1.0 - along_c)
            if not math.isclose(f2, expected, rel_tol=2e-5, abs_tol=2e-5):
                failures.append(f"F^2 of {hkl}: {f2} / {expected:.5f}")
    for f in failures:
        print(f)
    if failures:
        sys.exit(1)
    print(f"{len(rows)} reflections of hydrate.mcif through magport and kv2k")


if __name__ == "__main__":
    main()
