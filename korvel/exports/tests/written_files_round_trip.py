#!/usr/bin/env python3
"""Every file a kv2k run writes for another program, opened by that program
or by gemmi and cctbx, gives back the structure the run held.

Usage: written_files_round_trip.py KV2K MAGPORT FOURIER SPECTREL2006_DATA_DUMP VISTARO_PROBE EXAMPLES

The structure: MnF2 of Magport's worked example (P4_2'/mnm', the moment of
Mn along c), made by Magport into a control file of a calculated neutron
pattern, and given there what a refined structure holds: Mn anisotropic
with its moment (N_type 3) and a Biso beside its betas, F anisotropic
(N_type 2) on a site 90 % occupied. The betas are written from U_ij by
cctbx's conversion (adptbx). kv2k runs it with the report CIF (Rpa -1),
the F^2 list (Hkl 5), the profile file (Prf -3), and the SHELX files
(Fou 2) or the Fourier template (Fou 4); the magnetic CIF, the VESTA files
and the scene file come with every run. Then:

- the report CIF and the magnetic CIF, read by gemmi and by cctbx: every
  U_ij is cctbx's U of the betas plus the Biso (Biso is applied on top of
  the betas by the structure factors), Ueq the trace of U_cart over 3, the
  positions and occupancies those given, the moment of Mn 4.6 along c;
- the SHELX instruction file, read by cctbx: the same U_ij, the sites and
  the occupancies;
- the F^2 list of a run without the moment (nuclear scattering alone):
  every F^2 is cctbx's of the structure the report CIF holds, within 1e-3
  of the strongest, each line's fields apart;
- the Fourier template and its reflection file: Fourier reads them, its
  listing names every reflection of the file, and the strongest peaks of
  its map lie on the F sites (neutrons: Mn scatters negatively);
- the profile file, read by Spectrel-2006 as the user opens it: every
  point of the pattern; the scene file, read by Vistaro: the cell and the
  atoms at their positions; each VESTA file imports a structure file the
  run wrote.
Exit 77 when a reference module is missing.
"""
import math
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import gemmi
    import iotbx.cif
    from cctbx import adptbx, crystal, miller, xray
    from cctbx.array_family import flex
    import cctbx_neutron
except ImportError as e:
    print("skipped:", e)
    sys.exit(77)

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


CELL = (4.8734, 4.8734, 3.3099, 90.0, 90.0, 90.0)
UNIT_CELL = crystal.symmetry(unit_cell=CELL, space_group_symbol="P 42/m n m").unit_cell()
# The sites (2a and 4f of P 42/m n m): position, fraction of the site held,
# Biso and U_ij (11 22 33 12 13 23) as the site symmetry allows them.
ATOMS = {
    "Mn1": ((0.0, 0.0, 0.0), 1.0, 0.30, (0.0060, 0.0060, 0.0045, 0.0008, 0.0, 0.0)),
    "F1": ((0.305, 0.305, 0.0), 0.9, 0.45, (0.0090, 0.0090, 0.0065, -0.0025, 0.0, 0.0)),
}
MOMENT = 4.6


def betas(u_cif):
    return adptbx.u_star_as_beta(adptbx.u_cif_as_u_star(UNIT_CELL, u_cif))


def expected_u(label):
    """U_ij of the betas with the Biso on top, as cctbx forms them."""
    _, _, biso, u = ATOMS[label]
    iso = adptbx.u_iso_as_u_cif(UNIT_CELL, adptbx.b_as_u(biso))
    return [a + b for a, b in zip(u, iso)]


def u_equivalent(u_cif):
    return adptbx.u_cart_as_u_iso(adptbx.u_cif_as_u_cart(UNIT_CELL, u_cif))


def betas_lines(label):
    b = betas(ATOMS[label][3])
    return ["".join("%10.6f" % v for v in b) + " <-Betas", "".join("%10.2f" % 0 for _ in b)]


def control_file(text, fou, moment=True):
    """Magport's control file with the anisotropic atoms and the outputs asked for."""
    lines = text.splitlines()
    out = []
    k = 0
    while k < len(lines):
        line = lines[k]
        w = line.split()
        if line.startswith("!Ipr Ppl Ioc"):
            out.append(line)
            v = lines[k + 1].split()
            names = line[1:].split()
            for name, value in (("Rpa", "-1"), ("Hkl", "5"), ("Fou", str(fou)), ("Prf", "-3")):
                v[names.index(name)] = value
            out.append("".join("%4s" % x for x in v))
            k += 2
            continue
        if w and w[0] == "Mn1" and len(w) >= 10:
            w[9] = "3"
            out.append(" ".join(w[:11]))
            out.append(lines[k + 1])
            mag = lines[k + 2]
            if not moment:
                mag = re.sub(r"4\.60000", "0.00000", mag)
            out += [mag, lines[k + 3]] + betas_lines("Mn1")
            k += 4
            continue
        if w and w[0] == "F1" and len(w) >= 10:
            w[9] = "2"
            w[8] = "%.5f" % (0.25 * ATOMS["F1"][1])
            out.append(" ".join(w[:11]))
            out.append(lines[k + 1])
            out += betas_lines("F1")
            k += 2
            continue
        out.append(line)
        k += 1
    return "\n".join(out) + "\n"


def run(argv, cwd, what):
    r = unattended.run(argv, cwd=cwd, capture_output=True, text=True)
    check(r.returncode == 0, "%s: exit %d\n%s" % (what, r.returncode, (r.stdout + r.stderr)[-2000:]))
    return r


def number(text):
    return float(re.sub(r"\(.*\)", "", text))


def check_sites(what, labels, position, occupancy, u_cif, u_iso=None):
    """The atoms of a structure file: position, occupancy, U_ij and Ueq of each."""
    for label in ATOMS:
        check(label in labels, "%s: no atom %s" % (what, label))
    for label in labels:
        if label not in ATOMS:
            check(False, "%s: an atom %s not in the structure" % (what, label))
            continue
        xyz, frac, _, _ = ATOMS[label]
        check(all(abs(a - b) < 2e-5 for a, b in zip(position(label), xyz)),
              "%s %s: position %s, given %s" % (what, label, position(label), xyz))
        check(abs(occupancy(label) - frac) < 2e-4, "%s %s: occupancy %s, given %s" % (what, label, occupancy(label), frac))
        want = expected_u(label)
        got = u_cif(label)
        check(all(abs(a - b) < 2e-5 for a, b in zip(got, want)),
              "%s %s: U_ij %s, cctbx's U of the betas and Biso %s" % (what, label, got, want))
        if u_iso:
            check(abs(u_iso(label) - u_equivalent(want)) < 2e-5,
                  "%s %s: Ueq %s, cctbx %s" % (what, label, u_iso(label), u_equivalent(want)))


def check_cif(path, what):
    doc = gemmi.cif.read(path)
    block = next((b for b in doc if b.find_value("_cell_length_a")), None)
    check(block is not None, "%s: no block with a cell" % what)
    if block is None:
        return
    site = block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z", "occupancy", "U_iso_or_equiv"])
    aniso = block.find("_atom_site_aniso_", ["label", "U_11", "U_22", "U_33", "U_12", "U_13", "U_23"])
    rows = {r[0]: [r[i] for i in range(6)] for r in site}
    arow = {r[0]: [number(r[i]) for i in range(1, 7)] for r in aniso}
    for label in ATOMS:
        check(label in arow, "%s: no aniso row for %s" % (what, label))
    if not all(label in arow for label in ATOMS):
        return
    # The file's occupancy of a site is the fraction of it held.
    check_sites("%s (gemmi)" % what, list(rows), lambda a: [number(v) for v in rows[a][1:4]],
                lambda a: number(rows[a][4]), lambda a: arow[a], lambda a: number(rows[a][5]))
    # cctbx's reading of the same file.
    structures = iotbx.cif.reader(file_path=path).build_crystal_structures()
    xs = next(iter(structures.values()))
    sc = {s.label: s for s in xs.scatterers()}
    check_sites("%s (cctbx)" % what, list(sc), lambda a: sc[a].site, lambda a: sc[a].occupancy,
                lambda a: adptbx.u_star_as_u_cif(xs.unit_cell(), sc[a].u_star))
    return xs


def check_mcif(path, moment):
    doc = gemmi.cif.read(path)
    block = doc.sole_block()
    aniso = block.find("_atom_site_aniso_", ["label", "U_11", "U_22", "U_33", "U_12", "U_13", "U_23"])
    arow = {r[0]: [number(r[i]) for i in range(1, 7)] for r in aniso}
    for label in ATOMS:
        check(label in arow, "%s: no aniso row for %s" % (path, label))
        if label in arow:
            want = expected_u(label)
            check(all(abs(a - b) < 2e-5 for a, b in zip(arow[label], want)),
                  "%s %s: U_ij %s, cctbx %s" % (path, label, arow[label], want))
    loop = block.find("_atom_site_moment.", ["label", "crystalaxis_x", "crystalaxis_y", "crystalaxis_z"])
    m = {r[0]: [number(r[i]) for i in range(1, 4)] for r in loop}
    want = (0.0, 0.0, MOMENT if moment else 0.0)
    check(all(abs(a - b) < 1e-3 for a, b in zip(m.get("Mn1", [9, 9, 9]), want)),
          "%s: moment of Mn1 %s, given %s" % (path, m.get("Mn1"), want))


def check_shelx(path):
    xs = xray.structure.from_shelx(filename=path, strictly_shelxl=False)
    # SHELX labels are read in upper case; cctbx takes the sof over the site factor m/M.
    names = {a.upper(): a for a in ATOMS}
    sc = {names.get(s.label, s.label): s for s in xs.scatterers()}
    check_sites("%s (cctbx)" % path, list(sc), lambda a: sc[a].site, lambda a: sc[a].occupancy,
                lambda a: adptbx.u_star_as_u_cif(xs.unit_cell(), sc[a].u_star))


def check_f2_list(path, xs):
    listed = {}
    for line in open(path):
        w = line.split()
        if len(w) >= 4 and all(re.fullmatch(r"-?\d+", v) for v in w[:4]):
            check(len(w) == 9, "%s: a reflection line of %d fields: %r" % (path, len(w), line))
            if len(w) == 9:
                listed[tuple(int(v) for v in w[:3])] = float(w[8])
    check(len(listed) >= 15, "%s: %d reflections" % (path, len(listed)))
    ref = cctbx_neutron.kv2k_neutron_lengths(xs.deep_copy_scatterers())
    indices = flex.miller_index(list(listed))
    f2 = flex.norm(miller.set(ref.crystal_symmetry(), indices, anomalous_flag=False)
                   .structure_factors_from_scatterers(ref, algorithm="direct").f_calc().data())
    strongest = max(f2)
    for hkl, want in zip(indices, f2):
        got = listed[hkl]
        check(abs(got - want) <= 1e-3 * strongest, "%s %s: F^2 %.5f, cctbx %.5f" % (path, hkl, got, want))


def check_fourier(work, fourier, inp):
    run([fourier, inp, "--no-wait"], work, "fourier " + inp)
    code = os.path.splitext(inp)[0]
    fou = [l for l in open(os.path.join(work, code + ".fou")) if re.match(r"\s*-?\d+\s+-?\d+\s+-?\d+\s", l)]
    listing = os.path.join(work, code + ".fout")
    text = open(listing).read() if os.path.exists(listing) else ""
    used = re.search(r"Reflections used:\s+(\d+)", text)
    check(used and int(used.group(1)) == len(fou),
          "fourier read %s reflections, the file holds %d" % (used.group(1) if used else "no", len(fou)))
    peaks = [[float(v) for v in m.groups()] for m in
             re.finditer(r"^\s*Pk_\d+\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s*$",
                         text, re.M)]
    check(len(peaks) >= 2, "fourier listed %d peaks" % len(peaks))
    if len(peaks) < 2:
        return
    # Neutrons: F scatters positively, Mn negatively; at this resolution
    # (d of 1.36 A) a maximum lies within 0.3 A of its atom.
    sym = crystal.symmetry(unit_cell=CELL, space_group_symbol="P 42/m n m")
    for label, peak in (("F1", max(peaks, key=lambda p: p[4])), ("Mn1", min(peaks, key=lambda p: p[4]))):
        orbit = [op * ATOMS[label][0] for op in sym.space_group().all_ops()]
        d = min(sym.unit_cell().distance(peak[:3], o) for o in orbit)
        check(d < 0.3, "fourier's extreme density %.4f at %s is %.3f A from the nearest %s site" % (peak[4], peak[:3], d, label))


def check_profile(dump, path):
    r = unattended.run([dump, "--profile", path], capture_output=True, text=True)
    points = [l.split() for l in r.stdout.splitlines() if re.fullmatch(r"\s*-?[\d.eE+-]+\s+-?[\d.eE+-]+\s*", l)]
    want = round((125.0 - 5.0) / 0.05) + 1
    check(r.returncode == 0 and len(points) == want,
          "Spectrel-2006 read %d points of %s, the pattern has %d (exit %d)\n%s" %
          (len(points), path, want, r.returncode, r.stdout[-600:]))
    check(all(math.isfinite(float(p[1])) for p in points), "%s: a point that is not finite" % path)


def check_scene(probe, path):
    r = unattended.run([probe], input="scene %s\n" % path, capture_output=True, text=True)
    cell = re.search(r"^cell (.*)$", r.stdout, re.M)
    check(cell and all(abs(float(a) - b) < 1e-4 for a, b in zip(cell.group(1).split(), CELL)),
          "%s: Vistaro's cell %s" % (path, cell.group(1) if cell else r.stdout[-400:]))
    atoms = {m.group(1): [float(v) for v in m.group(2).split()]
             for m in re.finditer(r"^(?:atom|magatom) (\S+) (.*)$", r.stdout, re.M)}
    for label, (xyz, _, _, _) in ATOMS.items():
        check(label in atoms and all(abs(a - b) < 1e-4 for a, b in zip(atoms[label], xyz)),
              "%s: Vistaro's %s at %s, given %s" % (path, label, atoms.get(label), xyz))


def check_vesta(work):
    for name in os.listdir(work):
        if not name.endswith(".vesta"):
            continue
        text = open(os.path.join(work, name)).read()
        m = re.search(r"^IMPORT_STRUCTURE\s*\n?\s*(\S+)", text, re.M)
        check(m and os.path.exists(os.path.join(work, m.group(1))),
              "%s imports %s, not a file of the run" % (name, m.group(1) if m else "nothing"))


def main():
    kv2k, magport, fourier, dump, probe, examples = sys.argv[1:7]
    with tempfile.TemporaryDirectory() as work:
        for f in ("mnf2.mcif", "inst_kvc.inf"):
            shutil.copy(os.path.join(examples, "magport", f), work)
        run([magport, "mnf2", "--no-wait"], work, "magport")
        template = open(os.path.join(work, "mnf2.kvc")).read()
        for code, fou, moment in (("aniso", 2, True), ("template", 4, True), ("nuclear", 0, False)):
            with open(os.path.join(work, code + ".kvc"), "w") as f:
                f.write(control_file(template, fou, moment))
            r = run([kv2k, code], work, "kv2k " + code)
            if r.returncode != 0:
                continue
            xs = check_cif(os.path.join(work, code + ".cif"), code + ".cif")
            check_mcif(os.path.join(work, code + "1.mcif"), moment)
            check_profile(dump, os.path.join(work, code + ".prf"))
            check_scene(probe, os.path.join(work, code + "1.kvw"))
            if fou == 2:
                check_shelx(os.path.join(work, code + ".ins"))
            if fou == 4:
                check_fourier(work, fourier, code + ".inp")
            if not moment and xs is not None:
                check_f2_list(os.path.join(work, code + ".hkl"), xs)
        check_vesta(work)
    for f in failures:
        print(f)
    print("%d faults in the files kv2k wrote for other programs" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
