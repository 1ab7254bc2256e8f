#!/usr/bin/python3
"""The staged road of published_structures_check.py (Phaseport's control
file, a pattern simulated with cctbx and numpy, scale and background, zero
and cell, widths, positions, displacements, each stage on the file kv2k
wrote back; every refined value within 3 sigma of the simulated one, the
written file run again, its CIF read by gemmi and cctbx) on published
mineral files of Debian's libavogadro-data (/usr/share/avogadro2/crystals,
public domain), chosen for what the COD fixtures do not hold:

- the spinel magnetite Fe3O4 (F d -3 m, origin choice 2, O on x,x,x, all
  anisotropic);
- calcite (R -3 c in hexagonal axes, O on x,0,1/4);
- the zeolite BSV (I a -3 d, a = 17.25 A, three general sites, 288 atoms
  in the cell, 421 independent reflections to 140 degrees; no
  displacements given);
- coesite (C 2/c, five general sites and two special), with Poisson noise;
- beta-Si3N4 (P 63/m, N1 written 0.3333 0.6667 0.25), neutrons;
- alpha-quartz (P 32 2 1, Si on x,0,2/3 written 0.6667; Si4+ and O2-), by
  Phaseport and by Tabrell, and trigonal B2O3
  (P 31 2 1, O2 on x,0,1/3 written 0.3333);
- beryl (P 6/m c c, Al on 2/3,1/3,0 written 0.6667 0.3333);
- weddellite (I 4/m, a hydrate whose waters Wat3 and Wat30 are read as
  oxygen, partly occupied, anisotropic among isotropic hydrogens), by
  Phaseport and by Tabrell;
- hemimorphite (I m m 2, polar: Zn's z the origin, and refined too the run
  must fail naming it; its water Wat5, the hydroxyl labelled O-H3);
- cryolite (P 1 21/n 1, beta 90.28 degrees, anisotropic);
- gypsum (I 1 2/c 1, its U columns in the order U11 U12 U13 U22 U23 U33,
  anisotropic hydrogens of the water, neutrons).

The truth takes the species the control file names: Phaseport
writes the chemical symbol (Si of Si4+), and a water labelled Wat is
oxygen where cctbx takes it for tungsten.

Where the user codes a coordinate that the site fixes (1/3 written 0.3333
among them), kv2k must drop the code: the written file keeps it uncoded at
its published value.

    published_minerals_check.py <kv2k> <phaseport> <tabrell> [work folder]
"""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import published_structures_check as ps  # noqa: E402  (the road: stages, runs and checks)
from cif_roads_sweep_check import AVOGADRO  # noqa: E402

CASES = [
    dict(name="magnetite", cif="oxides/Fe3O4-Magnetite.cif", job=0, range=(15.0, 0.03, 140.0),
         free={"O": "xyz"}),
    dict(name="calcite", cif="carbonates/CaCO3-Calcite.cif", job=0, range=(15.0, 0.03, 130.0),
         free={"O": "xyz"}, move={"O": "x"}, fixed={"O": "yz"}),
    dict(name="bsv", cif="zeolites/BSV.cif", job=0, range=(8.0, 0.02, 140.0),
         free={"O1": "xyz", "O2": "xyz", "T1": "xyz"}, biso=0.8),
    dict(name="coesite", cif="oxides/SiO2-Coesite.cif", job=0, range=(10.0, 0.02, 90.0),
         free={"Si1": "xyz", "Si2": "xyz", "O2": "y", "O3": "xyz", "O4": "xyz", "O5": "xyz"}, noise=True),
    dict(name="cryolite", cif="halides/AlNa3F6-Cryolite.cif", job=0, range=(10.0, 0.02, 100.0),
         free={"Al": "xyz", "Na2": "xyz", "F1": "xyz", "F2": "xyz", "F3": "xyz"}, move={"Al": ""},
         fixed={"Al": "xyz", "Na1": "xyz"}),
    dict(name="si3n4", cif="nitrides/Si3N4-beta.cif", job=1, range=(15.0, 0.04, 140.0),
         free={"N1": "xyz", "N2": "xy", "Si1": "xy"}, move={"N1": ""}, biso=0.5,
         fixed={"N1": "xyz", "N2": "z", "Si1": "z"}),
    dict(name="quartz", cif="oxides/SiO2-Quartz-alpha.cif", job=0, range=(15.0, 0.03, 120.0),
         free={"Si1": "xyz", "O1": "xyz"}, move={"Si1": "x"}, biso=0.6,
         fixed={"Si1": "yz"}),
    dict(name="b2o3", cif="oxides/B2O3.cif", job=0, range=(12.0, 0.03, 130.0),
         free={"O1": "xyz", "O2": "xyz", "B1": "xyz"}, move={"O2": "x"}, biso=0.6,
         fixed={"O2": "yz"}),
    dict(name="beryl", cif="silicates/Be3Al2(SiO3)6-Beryl.cif", job=0, range=(8.0, 0.02, 100.0),
         free={"Al1": "xyz", "Be1": "xyz", "Si1": "xyz", "O1": "xyz", "O2": "xyz"},
         move={"Al1": "", "Be1": "", "Si1": "xy", "O2": "xy"}, biso=0.5,
         fixed={"Al1": "xyz", "Be1": "xyz", "Si1": "z", "O2": "z"}),
    dict(name="weddellite", cif="other/CaC2O6.375H6-Oxalate-Weddellite.cif", job=0, range=(8.0, 0.02, 80.0),
         free={"C": "xyz", "Ca": "xy", "O1": "xyz", "O2": "xyz", "OW1": "xy", "OW2": "xy", "Wat3": "xyz",
               "Wat30": "xyz"}, move={"Wat3": "z", "Wat30": "z"},
         fixed={"Ca": "z", "OW1": "z", "OW2": "z", "Wat3": "xy", "Wat30": "xy"}),
    dict(name="hemimorphite", cif="clays/Zn2SiO5H2-Hemimorphite.cif", job=0, range=(10.0, 0.02, 110.0),
         free={"Zn": "xy", "Si": "xyz", "O1": "xyz", "O2": "xyz", "O-H3": "xyz", "O4": "xyz", "Wat5": "xyz"},
         move={"Si": "yz", "O2": "yz", "O-H3": "xz", "O4": "z", "Wat5": "z"},
         fixed={"Si": "x", "O2": "x", "O-H3": "y", "O4": "xy", "Wat5": "xy"}, polar="Zn"),
    dict(name="gypsum", cif="sulfates/CaSO4-2(H2O)-Gypsum.cif", job=1, range=(10.0, 0.04, 140.0),
         free="heavy", move={"CA1": "y", "S2": "y"}, fixed={"CA1": "xz", "S2": "xz"}),
]
# Weddellite and quartz again from Tabrell's "Load CIF file", the other
# reader of Wat, of ions' type symbols and of sites written rounded.
CASES += [dict(c, name=c["name"] + "_tabrell", road="tabrell") for c in CASES if c["name"] in ("weddellite", "quartz")]


def site_fixed(case, work, failures):
    """The coordinates a site fixes (`fixed`, label -> axes; a site written
    rounded, 0.3333 for 1/3, among them) carry no code in the control file
    kv2k wrote, and keep their published values, whatever the user coded."""
    job = os.path.basename(case["cif"])[:-4]
    published = {sc.label: sc.site for sc in ps.structure(case).scatterers()}
    try:
        kvc = ps.Kvc(os.path.join(work, job + ".kvc"))
        atoms = {label: (f, ps.numbers(kvc.lines[k + 1])) for k, label, f, kb in kvc.atoms()}
    except (OSError, SystemExit) as e:
        failures.append("%s: no written control file to read (%s)" % (case["name"], e))
        return
    for label, axes in case.get("fixed", {}).items():
        f, codes = atoms[label]
        for i, a in enumerate("xyz"):
            if a in axes and (float(codes[i]) != 0.0 or abs(float(f[2 + i]) - published[label][i]) > 1e-4):
                failures.append("%s: %s of %s, fixed by its site, written %s with code %s" %
                                (case["name"], a, label, f[2 + i], codes[i]))


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    if not os.path.isdir(AVOGADRO):
        print("libavogadro-data is needed (%s)" % AVOGADRO, file=sys.stderr)
        return 77
    kv2k, phaseport, tabrell = sys.argv[1:4]
    top = sys.argv[4] if len(sys.argv) > 4 else tempfile.mkdtemp(prefix="minerals_")
    failures = []
    for case in CASES:
        case = dict(case, cif=os.path.join(AVOGADRO, case["cif"]), species=True)
        ps.refine_case(case, kv2k, phaseport, tabrell, os.path.join(top, case["name"]), failures)
        site_fixed(case, os.path.join(top, case["name"]), failures)
    return ps.report(failures, top, len(sys.argv) > 4)


if __name__ == "__main__":
    sys.exit(main())
