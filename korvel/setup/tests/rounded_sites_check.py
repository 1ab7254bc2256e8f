#!/usr/bin/python3
"""Sites written to four (or three) decimals near a special position, refined
by kv2k with automatic constraints, against the same sites written exactly
and against cctbx's site_symmetry.

For each site of the table kv2k runs a control file with x, y, z and the six
betas refined (Aut 1, Sym 1, two cycles on the GaN pattern of the console
tests; only the constraints matter, not the fit) once with the rounded site
and once with the site written to five decimals. The refinement codes the run
writes back into the control file must be the same for both; the number of
free coordinates and betas must be cctbx's count of independent parameters of
the exact site; the multiplicity in the listing and the images of the orbit
in the symmetry file must be cctbx's; and after the cycles the atom must
still be on its site (cctbx's special operator gives the refined position
back to within the rounding).

    rounded_sites_check.py <kv2k> <pattern.dat>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    from cctbx import sgtbx, uctbx
except ImportError:
    print("python3-cctbx is not installed")
    sys.exit(77)

HEX = (3.192189, 3.192189, 5.179815, 90, 90, 120)

# kv2k's symbol, cctbx's symbol, cell, the rounded site, the exact site.
SITES = [
    ("P 63/m m c", "P 63/m m c", HEX, ("0.3333", "0.6667", "0.2500"), ("0.33333", "0.66667", "0.25000")),  # 2c
    ("P 63/m m c", "P 63/m m c", HEX, ("0.3333", "0.6667", "0.7500"), ("0.33333", "0.66667", "0.75000")),  # 2d
    ("P 63/m m c", "P 63/m m c", HEX, ("0.333", "0.667", "0.250"), ("0.33333", "0.66667", "0.25000")),     # 2c
    ("P 63/m m c", "P 63/m m c", HEX, ("0.3333", "0.6667", "0.0621"), ("0.33333", "0.66667", "0.06210")),  # 4f
    ("P 63/m m c", "P 63/m m c", HEX, ("0.1234", "0.2469", "0.2500"), ("0.12345", "0.24690", "0.25000")),  # 6h
    ("P 63/m m c", "P 63/m m c", HEX, ("0.8333", "0.6667", "0.0625"), ("0.83333", "0.66667", "0.06250")),  # 12k
    ("P 6/m m m", "P 6/m m m", HEX, ("0.167", "0.333", "0.000"), ("0.16667", "0.33333", "0.00000")),      # 6l
    ("P -3 m 1", "P -3 m 1", HEX, ("0.3333", "0.6667", "0.2194"), ("0.33333", "0.66667", "0.21940")),      # 2d
    ("P 3", "P 3", HEX, ("0.6667", "0.3333", "0.1000"), ("0.66667", "0.33333", "0.10000")),                # 1c
    ("P a -3", "P a -3", (5.4, 5.4, 5.4, 90, 90, 90), ("0.3852", "0.3852", "0.3852"),
     ("0.38520", "0.38520", "0.38520")),                                                                    # 8c
    ("F m -3 m", "F m -3 m", (5.4, 5.4, 5.4, 90, 90, 90), ("0.2500", "0.2500", "0.2500"),
     ("0.25000", "0.25000", "0.25000")),                                                                    # 8c
    ("F d -3 m", "F d -3 m", (8.08, 8.08, 8.08, 90, 90, 90), ("0.2625", "0.2625", "0.2625"),
     ("0.26250", "0.26250", "0.26250")),                                                                    # 32e
    ("P 4/m m m", "P 4/m m m", (4.0, 4.0, 6.0, 90, 90, 90), ("0.5000", "0.5000", "0.3333"),
     ("0.50000", "0.50000", "0.33330")),                                                                    # 2h, 4mm
    ("P 42/m n m", "P 42/m n m", (4.873, 4.873, 3.310, 90, 90, 90), ("0.3053", "0.3053", "0.0000"),
     ("0.30530", "0.30530", "0.00000")),                                                                    # 4f
    ("I 4/m m m", "I 4/m m m", (4.0, 4.0, 9.0, 90, 90, 90), ("0.0000", "0.5000", "0.2500"),
     ("0.00000", "0.50000", "0.25000")),                                                                    # 4d
    ("C 2/c", "C 1 2/c 1", (9.7, 8.9, 5.3, 90, 105.5, 90), ("0.0000", "0.1234", "0.2500"),
     ("0.00000", "0.12340", "0.25000")),                                                                    # 4e
]

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATE = os.path.join(HERE, "data", "rounded_site.kvc")


def control_file(group, cell, site):
    text = open(TEMPLATE).read()
    text = text.replace("GROUP", "%-21s" % group)
    text = text.replace("CELL", "".join("%11.6f" % v for v in cell))
    text = text.replace("XYZ", " ".join("%8s" % v for v in site))
    return text


def numbers(line):
    return [float(v) for v in line.split()]


def run(kv2k, data, group, cell, site, where):
    with open(os.path.join(where, "site.kvc"), "w") as f:
        f.write(control_file(group, cell, site))
    shutil.copy(data, os.path.join(where, "pattern.dat"))
    done = subprocess.run([kv2k, "site", "pattern"], cwd=where, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    if done.returncode != 0:
        raise RuntimeError("kv2k ended with %d:\n%s" % (done.returncode, done.stdout.decode()[-2000:]))
    lines = open(os.path.join(where, "site.kvc")).read().splitlines()
    k = next(i for i, l in enumerate(lines) if l.startswith("Ca "))
    atom = lines[k].split()
    x = [float(v) for v in atom[2:5]]
    xyz_codes = numbers(lines[k + 1])[:3]
    beta_codes = numbers(lines[k + 3])[:6]
    listing = open(os.path.join(where, "site.out")).read()
    first = listing[listing.index("Initial parameters"):]
    row = next(l for l in first.splitlines() if l.split()[:1] == ["Ca"])
    sym = open(os.path.join(where, "site.sym")).read()
    images = len(re.findall(r"^ +Ca\( *\d+\)", sym[sym.index("Complete orbit"):], re.M))
    return x, xyz_codes, beta_codes, int(row.split()[-1]), images


def free(codes):
    return len({int(abs(c) // 10) for c in codes if abs(c) > 0.001})


def main(kv2k, data):
    kv2k, data = os.path.abspath(kv2k), os.path.abspath(data)
    bad = 0
    for group, cctbx_group, cell, rounded, exact in SITES:
        name = "%s (%s)" % (group, ", ".join(rounded))
        try:
            with tempfile.TemporaryDirectory() as one, tempfile.TemporaryDirectory() as two:
                xr, pr, br, mr, nr = run(kv2k, data, group, cell, rounded, one)
                xe, pe, be, me, ne = run(kv2k, data, group, cell, exact, two)
        except (RuntimeError, OSError, ValueError, StopIteration, IndexError) as e:
            print("%-36s %s" % (name, e))
            bad += 1
            continue
        info = sgtbx.space_group_info(cctbx_group)
        ss = sgtbx.site_symmetry(uctbx.unit_cell(cell), info.group(), [float(v) for v in exact],
                                 min_distance_sym_equiv=0.05)
        faults = []
        if (pr, br) != (pe, be):
            faults.append("codes %s %s, exactly written %s %s" % (pr, br, pe, be))
        if mr != ss.multiplicity() or me != ss.multiplicity():
            faults.append("multiplicity %d (exact %d), cctbx %d" % (mr, me, ss.multiplicity()))
        if nr != ss.multiplicity():
            faults.append("%d images in the orbit listing, cctbx %d" % (nr, ss.multiplicity()))
        if free(pr) != ss.site_constraints().n_independent_params():
            faults.append("%d free coordinates, cctbx %d" % (free(pr), ss.site_constraints().n_independent_params()))
        if free(br) != ss.adp_constraints().n_independent_params():
            faults.append("%d free betas, cctbx %d" % (free(br), ss.adp_constraints().n_independent_params()))
        back = ss.special_op() * xr
        if max(abs(a - b - round(a - b)) for a, b in zip(back, xr)) > 1.5e-3:
            faults.append("refined to %s, off its site (%s)" % (xr, ss.special_op_simplified()))
        print("%-36s mult %2d, codes %s %s%s" % (name, mr, pr, br, "" if not faults else ": " + "; ".join(faults)))
        bad += bool(faults)
    print("%d sites, %d wrong" % (len(SITES), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
