#!/usr/bin/env python3
"""Sites at, near and just beyond special positions, through Phaseport and kv2k, against cctbx.

For thirty groups (every crystal system, both settings of rhombohedral
groups, both origin choices where a group has two) every Wyckoff position
that cctbx's tables give is taken at a point of generic free parameters,
and a site is put there three ways: at it (written to six decimals), near
it (a little off in a general direction: every image of the site comes
back within 0.0004 of the cell, well inside the site tolerance of 0.001)
and just beyond it (0.002 to 0.004 off in a general direction: every
image at least 0.002 away). The sites of the issue that found the fault
are added, between half and one tolerance off the position (Fe at (x,0,0)
of I 4/m with x = 0.0006 to 0.0009, (0.333333, 0.667507, -0.0046) of
P 6/m c c): they may count as on it or off it, but as one or the other.

Each way is a CIF of the group's cell, symbol and operators (one atom per
position), listed in a buffer file that Phaseport turns into a control
file of one phase per way; kv2k, asked for its symmetry file (Sym 1),
runs it. Then, for every site:

- Phaseport's occupancy is cctbx's multiplicity over the group's order
  (the site fraction m/M);
- kv2k's multiplicity is cctbx's (sgtbx.site_symmetry with a distance
  tolerance of 0.012 A, a tenth of a percent of cells of 9 to 12 A: the
  near sites snap to the position, the sites beyond stay off it);
- kv2k's multiplicity times the order of the site group it lists is the
  group's order, and the orbit it lists has that many points;
- for the sites of the issue, the multiplicity is cctbx's of the exact
  position or of the site off it (an orbit), with the same product.
"""
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    from cctbx import sgtbx, uctbx
except ImportError:
    sys.exit(77)

TOLERANCE = 0.012          # A: cctbx's min_distance_sym_equiv for the reference
GENERIC = (0.1173, 0.2291, 0.3407)
NEAR = (0.00011, -0.00007, 0.00013)
BEYOND = (0.0031, -0.0023, 0.0027)

CELLS = {
    "triclinic": (9.1, 10.2, 11.3, 81.0, 97.0, 104.0),
    "monoclinic": (9.1, 10.2, 11.3, 90.0, 104.0, 90.0),
    "orthorhombic": (9.1, 10.2, 11.3, 90.0, 90.0, 90.0),
    "tetragonal": (9.1, 9.1, 10.3, 90.0, 90.0, 90.0),
    "trigonal": (9.1, 9.1, 11.3, 90.0, 90.0, 120.0),
    "hexagonal": (9.1, 9.1, 11.3, 90.0, 90.0, 120.0),
    "cubic": (10.1, 10.1, 10.1, 90.0, 90.0, 90.0),
    "rhombohedral": (9.1, 9.1, 9.1, 71.0, 71.0, 71.0),
}

# (cctbx's symbol, the symbol the CIF names it by)
GROUPS = [
    ("P -1", "P -1"), ("C 1 2/m 1", "C 1 2/m 1"), ("P 1 21/c 1", "P 1 21/c 1"), ("I 1 2/a 1", "I 1 2/a 1"),
    ("P m m m", "P m m m"), ("C m c m", "C m c m"), ("F d d d :1", "F d d d:1"), ("F d d d :2", "F d d d:2"),
    ("I m m a", "I m m a"), ("P n n n :1", "P n n n:1"),
    ("I 4/m", "I 4/m"), ("P 4/n m m :1", "P 4/n m m:1"), ("P 4/n m m :2", "P 4/n m m:2"),
    ("I 41/a m d :2", "I 41/a m d:2"), ("P -4 2 m", "P -4 2 m"), ("P 42/m n m", "P 42/m n m"),
    ("P -3", "P -3"), ("R -3 m :H", "R -3 m:H"), ("R -3 m :R", "R -3 m:R"), ("P -3 m 1", "P -3 m 1"),
    ("P 31 2 1", "P 31 2 1"), ("R 3 c :R", "R 3 c:R"),
    ("P 6/m c c", "P 6/m c c"), ("P 63/m m c", "P 63/m m c"), ("P -6 2 m", "P -6 2 m"),
    ("I -4 3 d", "I -4 3 d"), ("F m -3 m", "F m -3 m"), ("F d -3 m :1", "F d -3 m:1"), ("P a -3", "P a -3"),
    ("I a -3 d", "I a -3 d"),
]
# The sites of the issue: (group, site, the exact position they lie near).
ISSUE_SITES = [("I 4/m", (x, 0.0, 0.0), (0.0, 0.0, 0.0)) for x in (0.0006, 0.0007, 0.0008, 0.0009)] + [
    ("P 6/m c c", (0.333333, 0.667507, -0.0046), (1.0 / 3.0, 2.0 / 3.0, -0.0046))]


def cell_of(info):
    if info.symbol_and_number().find(":R") >= 0 or info.type().hall_symbol().startswith(("P 3*", "-P 3*")):
        return CELLS["rhombohedral"]
    return CELLS[info.group().crystal_system().lower()]


def sites_of(symbol):
    """(label, way, site, cctbx multiplicity, alternatives) for every position."""
    info = sgtbx.space_group_info(symbol)
    group = info.group()
    uc = uctbx.unit_cell(cell_of(info))
    out = []
    table = info.wyckoff_table()
    for k in range(table.size()):
        pos = table.position(k)
        exact = pos.special_op() * GENERIC
        exact = tuple(v - int(v // 1) for v in exact)
        label = "S%d%s" % (k + 1, pos.letter() if pos.letter().isalpha() else "A")  # "@" for the 27th
        for way, offset in (("at", (0, 0, 0)), ("near", NEAR), ("beyond", BEYOND)):
            site = tuple(round(e + o, 6) for e, o in zip(exact, offset))
            ss = sgtbx.site_symmetry(uc, group, site, min_distance_sym_equiv=TOLERANCE,
                                     assert_min_distance_sym_equiv=False)
            out.append((label, way, site, ss.multiplicity(), None))
    return info, uc, out


def write_cif(path, info, uc, cif_symbol, atoms):
    lines = ["data_%s" % os.path.splitext(os.path.basename(path))[0]]
    for name, v in zip(("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"),
                       uc.parameters()):
        lines.append("_cell_%s %.4f" % (name, v))
    lines += ["_symmetry_space_group_name_H-M '%s'" % cif_symbol, "loop_", "_symmetry_equiv_pos_as_xyz"]
    lines += ["'%s'" % op.as_xyz() for op in info.group().all_ops()]
    lines += ["loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
              "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_U_iso_or_equiv", "_atom_site_occupancy"]
    for label, site in atoms:
        lines.append("%s Fe %.6f %.6f %.6f 0.0100 1" % ((label,) + tuple(site)))
    open(path, "w").write("\n".join(lines) + "\n")


def set_sym(kvc):
    lines = open(kvc).read().splitlines()
    i = next(i for i, line in enumerate(lines) if line.startswith("!Ipr Ppl Ioc"))
    names = lines[i][1:].split()
    values = lines[i + 1].split()
    values[names.index("Sym")] = "1"
    lines[i + 1] = "".join("%4s" % v for v in values)
    open(kvc, "w").write("\n".join(lines) + "\n")


def phaseport_occupancies(kvc):
    """{(phase, label): occupancy} of the control file."""
    out, phase = {}, 0
    for line in open(kvc).read().splitlines():
        if line.startswith("!Nat Dis Ang"):
            phase += 1
        w = line.split()
        if len(w) >= 7 and re.fullmatch(r"S\d+\w|Fe\d+", w[0]) and w[1] == "Fe":
            out[(phase, w[0])] = float(w[6])
    return out


def kv2k_sites(sym_file):
    """{(phase, label): (multiplicity, site group order, orbit points)} of the symmetry file."""
    out, phase, current = {}, 0, None
    for line in open(sym_file).read().splitlines():
        m = re.search(r"INFORMATION ON SITE SYMMETRY OF ATOMS IN PHASE:\s*(\d+)", line)
        if m:
            phase, current = int(m.group(1)), None
            continue
        m = re.search(r"-> Information on Atom:\s+(\S+)\s+at position:.*Multiplicity:\s+(\d+)", line)
        if m:
            current = (phase, m.group(1))
            out[current] = [int(m.group(2)), 1, 0]
        elif current is not None and re.match(r"\s+Operator\s+\d+:", line):
            out[current][1] += 1
        elif current is not None and re.match(r"\s+%s\(\s*\d+\)" % re.escape(current[1]), line):
            out[current][2] += 1
    return {k: tuple(v) for k, v in out.items()}


def run_case(work, phaseport, kv2k, name, info, uc, cif_symbol, ways):
    """Phaseport on the CIFs of the ways listed (phase p of the control file
    is way p), then kv2k; the faults against the reference of each site."""
    faults = []
    cifs = []
    for p, (way, atoms) in enumerate(ways):
        cif = "%s_%s.cif" % (name, way)
        write_cif(os.path.join(work, cif), info, uc, cif_symbol, [(a[0], a[1]) for a in atoms])
        cifs.append(cif)
    open(os.path.join(work, name + ".buf"), "w").write("\n".join(cifs) + "\n")
    open(os.path.join(work, name + "_calc.buf"), "w").write(name + ".buf\nNPATT 1\nIRF_FILE: 0 0\nDAT_FILE: 10 0\n")
    r = unattended.run([phaseport, "-file", name + "_calc.buf", "--no-wait"], cwd=work, capture_output=True,
                       text=True)
    kvc = os.path.join(work, name + ".kvc")
    if r.returncode != 0 or not os.path.exists(kvc):
        return ["%s: phaseport exit %d\n%s" % (name, r.returncode, r.stdout[-800:])]
    occupancy = phaseport_occupancies(kvc)
    set_sym(kvc)
    r = unattended.run([kv2k, name, "--no-wait"], cwd=work, capture_output=True, text=True)
    sym = os.path.join(work, name + ".sym")
    if r.returncode != 0 or not os.path.exists(sym):
        return ["%s: kv2k exit %d\n%s" % (name, r.returncode, r.stdout[-800:])]
    listed = kv2k_sites(sym)
    order = info.group().order_z()
    for p, (way, atoms) in enumerate(ways, start=1):
        for label, site, mult, alternatives in atoms:
            case = "%s %s %s %s" % (name, way, label, site)
            allowed = alternatives or (mult,)
            occ = occupancy.get((p, label))
            if occ is None:
                faults.append("%s: no atom in Phaseport's control file" % case)
            elif not any(abs(occ - m / order) < 1e-5 for m in allowed):
                faults.append("%s: Phaseport's Occ %.5f, cctbx %s/%d" % (case, occ, allowed, order))
            got = listed.get((p, label))
            if got is None:
                faults.append("%s: no site in kv2k's symmetry file" % case)
                continue
            m, site_order, points = got
            if m not in allowed:
                faults.append("%s: kv2k's multiplicity %d, cctbx %s" % (case, m, allowed))
            if m * site_order != order or points != m:
                faults.append("%s: multiplicity %d, site group of %d, orbit of %d points, group of %d"
                              % (case, m, site_order, points, order))
    return faults


def main():
    phaseport, kv2k = (os.path.abspath(a) for a in sys.argv[1:3])
    work = tempfile.mkdtemp(prefix="special_sites_")
    faults, sites = [], 0
    try:
        for n, (symbol, cif_symbol) in enumerate(GROUPS):
            info, uc, table = sites_of(symbol)
            ways = []
            for way in ("at", "near", "beyond"):
                atoms = [(label, site, mult, alt) for label, w, site, mult, alt in table if w == way]
                ways.append((way, atoms))
                sites += len(atoms)
            faults += run_case(work, phaseport, kv2k, "g%02d" % (n + 1), info, uc, cif_symbol, ways)
        for n, (symbol, site, exact) in enumerate(ISSUE_SITES):
            info = sgtbx.space_group_info(symbol)
            uc = uctbx.unit_cell(cell_of(info))
            group = info.group()
            on = sgtbx.site_symmetry(uc, group, exact, min_distance_sym_equiv=0.001,
                                     assert_min_distance_sym_equiv=False).multiplicity()
            off = sgtbx.site_symmetry(uc, group, site, min_distance_sym_equiv=0.001,
                                      assert_min_distance_sym_equiv=False).multiplicity()
            faults += run_case(work, phaseport, kv2k, "issue%d" % (n + 1), info, uc, symbol,
                               [("band", [("Fe1", site, on, (on, off))])])
            sites += 1
    finally:
        if not faults:
            shutil.rmtree(work, ignore_errors=True)
    for f in faults:
        print(f)
    print("%d sites in %d groups, %d faults%s" % (sites, len(GROUPS), len(faults),
                                                  "" if not faults else " (files in %s)" % work))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
