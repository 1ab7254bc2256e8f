#!/usr/bin/env python3
"""Valdris on a P 1 supercell of 20,160 atoms, through its input file: the
MgCr2O4 spinel (F d -3 m, origin choice 2) expanded by gemmi to its 56 atoms
and repeated 6 x 6 x 10 times. Every atom of the supercell has the
bond-valence sum of its site in the cell searched with the 192 operators,
both are the sums of the first coordination shells that gemmi's neighbour
search gives with the parameters Valdris lists, the normalised instability
indices of the two runs agree, and the supercell's run holds less than 1 GB
(its neighbour tables once grew with the square of the atoms: 10 GB here).

usage: supercell_reference.py VALDRIS
"""
import math
import os
import re
import resource
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import gemmi
except ImportError:
    sys.exit(77)

VALDRIS = sys.argv[1]
A, U = 8.333, 0.2612  # MgCr2O4: Mg on 8a, Cr on 16d, O on 32e (u, u, u)
SITES = (("Mg", "Mg2+", 0.125, 8), ("Cr", "Cr3+", 0.5, 16), ("O", "O2-", U, 32))
REPEAT = (6, 6, 10)
LIMIT_KB = 1024 * 1024
# Address space of the runs: a search that grew with the square of the
# atoms again would fail at once rather than take the machine's memory.
ADDRESS_SPACE = 4 << 30

failures = 0


def fail(message):
    global failures
    failures += 1
    print("FAIL:", message)


def cell_structure():
    small = gemmi.SmallStructure()
    small.cell = gemmi.UnitCell(A, A, A, 90, 90, 90)
    small.spacegroup_hm = "F d -3 m:2"
    for element, _, x, _ in SITES:
        site = gemmi.SmallStructure.Site()
        site.label = element
        site.type_symbol = element
        site.element = gemmi.Element(element)
        site.fract = gemmi.Fractional(x, x, x)
        small.add_site(site)
    small.setup_cell_images()
    return small


def write_inputs(small):
    with open("cell.lcf", "w") as f:
        f.write("TITLE MgCr2O4 spinel\nCELL %.4f %.4f %.4f 90 90 90\nSPGR F d -3 m:2\n" % (A, A, A))
        for element, species, x, mult in SITES:
            f.write("ATOM %s1 %s %.5f %.5f %.5f 0.40 %.6f\n" % (element, species, x, x, x, mult / 192.0))
    species = {element: s for element, s, _, _ in SITES}
    n1, n2, n3 = REPEAT
    k = 0
    with open("super.lcf", "w") as f:
        f.write("TITLE MgCr2O4 spinel, %d x %d x %d cells in P 1\n" % REPEAT)
        f.write("CELL %.4f %.4f %.4f 90 90 90\nSPGR P 1\n" % (A * n1, A * n2, A * n3))
        for site in small.get_all_unit_cell_sites():
            w = site.fract.wrap_to_unit()
            for i in range(n1):
                for j in range(n2):
                    for l in range(n3):
                        k += 1
                        f.write("ATOM %s%d %s %.7f %.7f %.7f 0.40 1.0\n" % (
                            site.label, k, species[site.label], (w.x + i) / n1, (w.y + j) / n2, (w.z + l) / n3))
    return k


def sanitized(program):
    """True for a build with AddressSanitizer, whose shadow memory reserves
    terabytes of address space at start: there only the resident peak tells."""
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def sums(code):
    """(element, bond-valence sum text) of each atom in order (the summary
    cuts labels to four characters), and the normalised GII lines."""
    out, gii = [], []
    for line in open(code + "_sum.bvs"):
        m = re.match(r"^\s+([A-Za-z]+)\d*\s+[\d.]+\s.*\s(-?[\d.]+)\(\s*\d+\)\s*$", line)
        if m:
            out.append((m.group(1), m.group(2)))
        elif "Normalized" in line:
            gii.append(line.strip())
    return out, gii


def parameters(code):
    """(cation, anion) element -> (d0, B0) as the listing gives them."""
    p = {}
    for line in open(code + ".bvs"):
        m = re.search(r"Type\s+\d+:\s+(\w+?)[+-]\d\s+with type\s+\d+:\s+(\w+?)[+-]\d\s+d0=\s*([\d.]+)\s+B0=\s*([\d.]+)",
                      line)
        if m:
            p[(m.group(1).capitalize(), m.group(2).capitalize())] = (float(m.group(3)), float(m.group(4)))
    return p


with tempfile.TemporaryDirectory() as tmp:
    os.chdir(tmp)
    small = cell_structure()
    n_atoms = write_inputs(small)
    if n_atoms != 56 * REPEAT[0] * REPEAT[1] * REPEAT[2]:
        fail("the supercell has %d atoms" % n_atoms)
    run = unattended.run([VALDRIS, "super", "--no-wait"], capture_output=True, text=True, preexec_fn=None if sanitized(VALDRIS) else limited)
    peak_kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    if run.returncode != 0:
        fail("Valdris on the supercell ended with %d: %s" % (run.returncode, run.stdout[-400:] + run.stderr[-400:]))
        sys.exit(1)
    unattended.run([VALDRIS, "cell", "--no-wait"], capture_output=True, check=True)
    print("Valdris on %d atoms: peak resident memory %.0f MB" % (n_atoms, peak_kb / 1024.0))
    if peak_kb >= LIMIT_KB:
        fail("the supercell's run held %.0f MB" % (peak_kb / 1024.0))

    cell_sums, cell_gii = sums("cell")
    super_sums, super_gii = sums("super")
    if len(super_sums) != n_atoms:
        fail("%d sums for %d atoms" % (len(super_sums), n_atoms))
    by_element = dict(cell_sums)
    if sorted(by_element) != sorted(element for element, _, _, _ in SITES):
        fail("the cell's sums: %s" % cell_sums)
    differ = [k for k, (element, value) in enumerate(super_sums) if value != by_element.get(element)]
    if differ:
        fail("%d atoms of the supercell, atom %d first, differ from the cell" % (len(differ), differ[0] + 1))
    if cell_gii != super_gii or len(cell_gii) != 3:
        fail("normalised instability indices: cell %s, supercell %s" % (cell_gii, super_gii))

    # The sums from the first shells: cation-anion pairs within 2.6 A (the
    # next shell of spinel lies beyond 3.3 A), by gemmi.
    par = parameters("cell")
    ns = gemmi.NeighborSearch(small, 3.0).populate()
    for site in small.sites:
        total, shell = 0.0, 0
        for mark in ns.find_site_neighbors(site, 0.1, 2.6):
            other = mark.to_site(small).label
            pair = (site.label, other) if site.label != "O" else (other, site.label)
            if (site.label == "O") == (other == "O"):
                continue
            d = small.cell.find_nearest_image(small.cell.orthogonalize(site.fract), mark.pos(),
                                              gemmi.Asu.Any).dist()
            d0, b0 = par[pair]
            total += math.exp((d0 - d) / b0)
            shell += 1
        want_shell = {"Mg": 4, "Cr": 6, "O": 4}[site.label]
        got = float(by_element[site.label])
        print("%-2s: %d neighbours, sum %.4f from gemmi, %.3f from Valdris" % (site.label, shell, total, got))
        if shell != want_shell:
            fail("%s has %d neighbours in its first shell" % (site.label, shell))
        if abs(total - got) > 0.0006:
            fail("%s: sum %.3f, gemmi's distances give %.4f" % (site.label, got, total))

sys.exit(1 if failures else 0)
