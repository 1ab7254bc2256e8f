#!/usr/bin/env python3
"""Published structures in other settings, through Phaseport and kv2k, against cctbx.

Each structure (rutile, rock salt, anatase and corundum from their published
parameters; thpp and cu3182sup1, the published CIFs that come with cctbx) is
re-set by cctbx (the origin moved, the axes permuted to y,z,x, a centred
cell on primitive axes, the P 1 expansion) and written with cctbx's own CIF
writer. Phaseport makes a control file of two calculated patterns from it
(Cu Kalpha X-rays, 1.5942 A neutrons); kv2k, asked for its reflection list
with F^2 (Hkl 5) and its symmetry file (Sym 1), calculates them. Then:

- the group kv2k built (every operator of its symmetry file) is cctbx's
  group of the re-set structure, as a set of operators;
- every F^2 of both lists is cctbx's direct sum for the same indices,
  within 1e-3 relative above 1 % of the strongest: X-rays with the
  International Tables form factors and the anomalous terms of Cu Kalpha1
  from cctbx's Sasaki table, neutrons with the bound coherent lengths
  (kv2k's unit, 1e-12 cm, is 10 fm);
- the reflections listed cover every reflection of cctbx's list above 1 % of
  the strongest, with their multiplicities: the multiplicities of the listed
  reflections that cctbx's group makes equivalent add up to cctbx's.

Where Phaseport writes the operators, the same is asked of the forms a user
may give them in instead: generators (GEN lines), generators as if they were
the whole list (SYMM lines), and every operator of the group listed, those
that the centring and the inversion of the count line repeat included.
"""
import math
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import iotbx.cif
    import smtbx
    from cctbx import adptbx, crystal, miller, sgtbx, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import neutron, sasaki
except ImportError:
    sys.exit(77)

CU_KA1 = 1.540598          # Phaseport's calculated X-ray pattern (Job 2)
NEUTRON = 1.5942           # and its calculated neutron pattern (Job 3)
TWO_THETA_MAX = 120.0
RELATIVE, FLOOR = 1.0e-3, 0.01

# Two calculated patterns (no data files): Job 0 becomes 2, Job 1 becomes 3.
BUFFER = """{cif}
NPATT 2
IRF_FILE: 0 0
DAT_FILE: 10 0
IRF_FILE: 0 1
DAT_FILE: 10 0
"""
# The patterns by number: radiation and wavelength.
RADIATIONS = ((1, "xray", CU_KA1), (2, "neutron", NEUTRON))


def structure(name, cell, symbol, atoms):
    """An xray.structure of (label, element, x, y, z, Uiso) in cell and group."""
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    sc = flex.xray_scatterer()
    for label, element, x, y, z, u in atoms:
        sc.append(xray.scatterer(label=label, site=(x, y, z), u=u, scattering_type=element))
    return xray.structure(crystal_symmetry=cs, scatterers=sc)


def published_cif(path, block=None):
    xs = iotbx.cif.reader(file_path=path).build_crystal_structures()
    return xs[block] if block else next(iter(xs.values()))


def structures():
    cctbx_data = os.path.join(os.path.dirname(iotbx.__file__), "regression", "data")
    smtbx_data = os.path.join(os.path.dirname(smtbx.__file__), "regression", "test_data")
    return {
        # Baur 1956 / Burdett et al. 1987
        "rutile": structure("rutile", (4.5937, 4.5937, 2.9587, 90, 90, 90), "P 42/m n m",
                            [("Ti1", "Ti", 0, 0, 0, 0.0053), ("O1", "O", 0.30478, 0.30478, 0, 0.0076)]),
        "nacl": structure("nacl", (5.6402, 5.6402, 5.6402, 90, 90, 90), "F m -3 m",
                          [("Na1", "Na", 0, 0, 0, 0.0150), ("Cl1", "Cl", 0.5, 0.5, 0.5, 0.0115)]),
        # Horn et al. 1972, origin choice 1
        "anatase": structure("anatase", (3.7842, 3.7842, 9.5146, 90, 90, 90), "I 41/a m d :1",
                             [("Ti1", "Ti", 0, 0, 0, 0.0048), ("O1", "O", 0, 0, 0.2081, 0.0072)]),
        # Lewis et al. 1982
        "corundum": structure("corundum", (4.7602, 4.7602, 12.9933, 90, 90, 120), "R -3 c :H",
                              [("Al1", "Al", 0, 0, 0.35216, 0.0030), ("O1", "O", 0.30624, 0, 0.25, 0.0035)]),
        "thpp": published_cif(os.path.join(smtbx_data, "thpp.cif")),
        "cu3182": published_cif(os.path.join(cctbx_data, "cu3182sup1.cif")),
    }


def resettings(xs):
    """The settings a case names: as given, origin moved, axes y,z,x, primitive, P 1."""
    return {
        "given": lambda: xs,
        "origin": lambda: xs.change_basis(sgtbx.change_of_basis_op("x-1/4,y-1/6,z-1/12")),
        "yzx": lambda: xs.change_basis(sgtbx.change_of_basis_op("y,z,x")),
        "primitive": lambda: xs.primitive_setting(),
        "p1": lambda: xs.expand_to_p1(append_number_to_labels=True),
    }


CASES = [("rutile", "origin"), ("rutile", "yzx"), ("nacl", "primitive"), ("anatase", "primitive"),
         ("anatase", "origin"), ("corundum", "yzx"), ("corundum", "primitive"), ("thpp", "given"),
         ("thpp", "p1"), ("cu3182", "given")]


def write_cif(xs, path, name):
    model = iotbx.cif.model.cif()
    model[name] = xs.as_cif_block()
    with open(path, "w") as f:
        f.write(str(model))


def set_value(lines, i, header, name, value):
    """Field `name` of the values on line i, under header line `header`."""
    body, bang, note = lines[i].partition("!")
    values = body.split()
    values[header[1:].split().index(name)] = value
    lines[i] = "".join("%4s" % v for v in values) + ("  " + bang + note if bang else "")


def set_flags(kvc):
    """Sym 1 (the symmetry file) and, for each pattern, Hkl 5 (the F^2 list)."""
    lines = open(kvc).read().splitlines()
    i = next(i for i, line in enumerate(lines) if line.startswith("!Mat Kvc NLI Rpa Sym Sho"))
    set_value(lines, i + 1, lines[i], "Sym", "1")
    i = next(i for i, line in enumerate(lines) if line.startswith("!Ipr Ppl Ioc Ls1"))
    for n, _, _ in RADIATIONS:
        set_value(lines, i + n, lines[i], "Hkl", "5")
    open(kvc, "w").write("\n".join(lines) + "\n")


def kv2k_group(sym_file):
    """The operators of the last full list of the symmetry file, as a cctbx group."""
    text = open(sym_file).read()
    block = text[text.rindex("List of all Symmetry Operators"):]
    group = sgtbx.space_group()
    ops = re.findall(r"=> SYMM\(\s*\d+\): (\S+)", block)
    for op in ops:
        group.expand_smx(sgtbx.rt_mx(op))
    return group, len(ops)


def kv2k_reflections(hkl_file, pattern):
    """{(h, k, l): (mult, F^2)} of pattern's block of an Hkl 5 reflection file."""
    out, mine = {}, False
    for line in open(hkl_file).read().splitlines():
        w = line.split()
        if line.startswith(" Pattern#"):
            mine = int(w[1]) == pattern
        elif mine and len(w) == 9 and all(re.fullmatch(r"-?\d+", v) for v in w[:4]):
            out[tuple(int(v) for v in w[:3])] = (int(w[3]), float(w[8]))
    return out


def reference(xs, radiation):
    """cctbx's structure with kv2k's scattering: IT gaussians with Cu f', f'' or 1e-12 cm lengths.

    Two conventions of kv2k are taken over: its f', f'' are Sasaki's rounded to
    three decimals, and an atom within 0.001 of an earlier one of the same
    displacement kind (the two halves of a disordered site) takes that atom's
    position."""
    xs = xs.deep_copy_scatterers()
    sc = xs.scatterers()
    for i in range(len(sc)):
        for j in range(i):
            if sc[i].flags.use_u_aniso() == sc[j].flags.use_u_aniso() and \
                    all(abs(a - b) <= 0.001 for a, b in zip(sc[i].site, sc[j].site)):
                sc[i].site = sc[j].site
                break
    if radiation == "xray":
        xs.scattering_type_registry(table="it1992")
        for sc in xs.scatterers():
            if sc.scattering_type != "H":   # beyond Sasaki's table, and nothing at Cu Kalpha
                t = sasaki.table(sc.scattering_type).at_angstrom(CU_KA1)
                sc.fp, sc.fdp = round(t.fp(), 3), round(t.fdp(), 3)
    else:
        reg = xs.scattering_type_registry(table="neutron")
        for element in reg.type_index_pairs_as_dict():
            b = neutron.neutron_news_1992_table(element).bound_coh_scatt_length().real / 10.0
            reg.assign(element, xray.eltbx.xray_scattering.gaussian(b))
    return xs


def friedel_mean_f2(ref, indices):
    """(|F(h)|^2 + |F(-h)|^2) / 2, 0 where the group extinguishes h."""
    both = flex.miller_index(list(indices) + [(-h, -k, -l) for h, k, l in indices])
    ms = miller.set(ref.crystal_symmetry(), both, anomalous_flag=True)
    f2 = flex.norm(ms.structure_factors_from_scatterers(ref, algorithm="direct").f_calc().data())
    # cctbx's sum is that of the asymmetric unit: 0 for what its group extinguishes.
    f2.set_selected(ms.sys_absent_flags().data(), 0.0)
    n = len(indices)
    return (f2[:n] + f2[n:]) / 2


def compare(case, radiation, lam, xs, listed):
    faults = []
    ref = reference(xs, radiation)
    indices = flex.miller_index(list(listed))
    ms = miller.set(ref.crystal_symmetry(), indices, anomalous_flag=False)
    f2 = friedel_mean_f2(ref, indices)
    strongest = max(f2)
    for hkl, ref_f2 in zip(indices, f2):
        ours = listed[hkl][1]
        big = max(ours, ref_f2) > FLOOR * strongest
        if big and abs(ours - ref_f2) > RELATIVE * max(ours, ref_f2):
            faults.append("%s %s %s: F2 %.5f, cctbx %.5f" % (case, radiation, hkl, ours, ref_f2))
    # Every reflection of cctbx's list is there, with its multiplicity.
    d_min = lam / (2 * math.sin(math.radians(TWO_THETA_MAX / 2)))
    full = miller.build_set(ref.crystal_symmetry(), anomalous_flag=False, d_min=d_min * 1.0001)
    full_f2 = friedel_mean_f2(ref, full.indices())
    asu = ms.map_to_asu()
    summed = {}
    for (h, (m, _)), a in zip(listed.items(), asu.indices()):
        summed[a] = summed.get(a, 0) + m
    for hkl, m, value in zip(full.indices(), full.multiplicities().data(), full_f2):
        if value > FLOOR * strongest and summed.get(hkl) != m:
            faults.append("%s %s %s: multiplicity %s listed, cctbx %d" % (case, radiation, hkl, summed.get(hkl), m))
    return faults


# The cases whose operators are also given in the user's other forms.
FORM_CASES = {("rutile", "origin"), ("anatase", "origin"), ("nacl", "primitive"), ("corundum", "yzx")}
FORMS = ("gen", "symm_generators", "every_operator")


def generators(group):
    """Operators of group, each outside the group the earlier ones generate."""
    made, out = sgtbx.space_group(), []
    for op in group.all_ops():
        if not made.contains(op):
            made.expand_smx(op)
            out.append(op)
    assert made == group
    return out


def operator_form(text, form, group):
    """The control file with Phaseport's operator lines replaced by `form` of group."""
    lines = text.splitlines()
    i = next(i for i, line in enumerate(lines) if line.startswith("!Nsym Cen Laue MagMat"))
    cen, laue = lines[i + 1].split()[1:3]
    end = next(k for k in range(i + 3, len(lines)) if not lines[k].startswith("SYMM"))
    if form == "every_operator":
        ops, key = list(group.all_ops()), "SYMM"
    else:
        ops, key, cen = generators(group), "GEN" if form == "gen" else "SYMM", "1"
    block = ["%4d%4s%4s   0" % (len(ops), cen, laue), "!"] + ["%s %s" % (key, op) for op in ops]
    return "\n".join(lines[:i + 1] + block + lines[end:]) + "\n"


def kv2k_faults(work, kv2k, case, xs):
    """kv2k on case.kvc: its group and both F^2 lists against cctbx's."""
    r = unattended.run([kv2k, case], cwd=work, capture_output=True, text=True)
    if r.returncode != 0 or "Normal end" not in r.stdout:
        return ["%s: kv2k exit %d\n%s" % (case, r.returncode, r.stdout[-2000:])]
    faults = []
    group, count = kv2k_group(os.path.join(work, case + ".sym"))
    theirs = xs.space_group()
    if count != theirs.order_z() or group != theirs:
        faults.append("%s: kv2k's group (%d operators) is not cctbx's %s (%d)" %
                      (case, count, xs.space_group_info(), theirs.order_z()))
    # The reflections of phase 1, pattern by pattern.
    for n, radiation, lam in RADIATIONS:
        listed = kv2k_reflections(os.path.join(work, case + "_1.hkl"), n)
        faults += compare(case, radiation, lam, xs, listed)
    return faults


def run_case(work, phaseport, kv2k, name, setting, xs):
    case = "%s_%s" % (name, setting)
    cif = case + ".cif"
    write_cif(xs, os.path.join(work, cif), case)
    # The reference is the structure the CIF holds, its numbers as written.
    xs = published_cif(os.path.join(work, cif))
    with open(os.path.join(work, case + ".buf"), "w") as f:
        f.write(BUFFER.format(cif=cif))
    r = unattended.run([phaseport, "-file", case + ".buf", "--no-wait"], cwd=work, capture_output=True, text=True)
    kvc = os.path.join(work, case + ".kvc")
    if r.returncode != 0 or "Unknown" in open(kvc).read():
        return ["%s: phaseport exit %d\n%s" % (case, r.returncode, r.stdout)]
    set_flags(kvc)
    text = open(kvc).read()
    faults = kv2k_faults(work, kv2k, case, xs)
    if (name, setting) in FORM_CASES:
        if "SYMM " not in text:
            return faults + ["%s: Phaseport wrote no operators" % case]
        for form in FORMS:
            with open(os.path.join(work, "%s_%s.kvc" % (case, form)), "w") as f:
                f.write(operator_form(text, form, xs.space_group()))
            faults += kv2k_faults(work, kv2k, "%s_%s" % (case, form), xs)
    return faults


def main():
    phaseport, kv2k = sys.argv[1], sys.argv[2]
    everything = structures()
    faults = []
    with tempfile.TemporaryDirectory() as work:
        for name, setting in CASES:
            xs = resettings(everything[name])[setting]()
            faults += run_case(work, phaseport, kv2k, name, setting, xs)
    for f in faults:
        print(f)
    print("%d structures in other settings compared with cctbx" % len(CASES))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
