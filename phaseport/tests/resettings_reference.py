#!/usr/bin/env python3
"""Published structures in other settings, through Phaseport and kv2k, against cctbx.

Each structure (rutile, rock salt, anatase, corundum, tetragonal BaTiO3 and
CsCl from their published parameters, a monoclinic C 2/m test structure;
thpp and cu3182sup1, the published CIFs that come with cctbx) is re-set by
cctbx (the origin moved, the axes permuted to y,z,x, a centred cell on
primitive axes, a tetragonal P cell on its C cell, the reverse setting of a
rhombohedral group, a supercell, the P 1 expansion) and written with cctbx's
own CIF writer. Phaseport makes a control file of two calculated patterns
from it (Cu Kalpha X-rays, 1.5942 A neutrons), in the form the setting asks
for: an H-M symbol, a Hall symbol where only one names the setting, or the
operators. kv2k, asked for its reflection list with F^2 (Hkl 5) and its
symmetry file (Sym 1), calculates them. Then:

- the group kv2k built (every operator of its symmetry file) is cctbx's
  group of the re-set structure, as a set of operators;
- every F^2 of both lists is cctbx's direct sum for the same indices,
  within 1e-3 relative above 1 % of the strongest: X-rays with the
  International Tables form factors and the anomalous terms of Cu Kalpha1
  from cctbx's Sasaki table, neutrons with the bound coherent lengths
  (kv2k's unit, 1e-12 cm, is 10 fm);
- the reflections listed are cctbx's list of allowed reflections: none that
  cctbx's group extinguishes, no two equivalent, and every reflection of
  cctbx's list to the end of the pattern there once, with cctbx's
  multiplicity.

Where Phaseport writes the operators, the same is asked of the forms a user
may give them in instead: generators on GEN lines as the documentation
writes them (one blank after GEN), generators as if they were the whole list
(SYMM lines), and every operator of the group listed, those that the
centring and the inversion of the count line repeat included. A group of
more than 384 operators (rock salt in a cell of eight times the volume) is
refused by Phaseport with a message that names the file and line, says the
group is too large and gives the limit.

Every control file so made, in each of those forms, is then a structure
file itself: Phaseport's list mode reads it (and then the control file that
made, of one pattern) and kv2k's group of what it wrote is again cctbx's.
The settings a Hall symbol names with its change of basis are also given
to Phaseport by a CIF whose only symmetry item is that symbol, in cctbx's
x,y,z form ("-P 4n 2n (1/2*x+1/2*y,-1/2*x+1/2*y,z)") and, for an origin
shift in twelfths, in Hall's numeric form ("-P 4n 2n (0 0 -3)"); kv2k's
group and F^2 of what it wrote are again cctbx's. The same symbol in each
form stands on the HALL line of a control file, read by kv2k (its group
and F^2) and by Phaseport's structure reader, and on the SPGR line of an
LCF read by Phaseport: kv2k's group of each file written is cctbx's.

A group line it cannot read (a HALL line without its symbol, an operator
that does not read, no operators counted) is refused with the file and line.
"""
import math
import os
import re
import shutil
import sys
import tempfile
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import iotbx.cif
    import smtbx
    from cctbx import adptbx, crystal, miller, sgtbx, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import sasaki
    import cctbx_neutron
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
        # Kwei et al. 1993, room temperature
        "batio3": structure("batio3", (3.9945, 3.9945, 4.0335, 90, 90, 90), "P 4 m m",
                            [("Ba1", "Ba", 0, 0, 0, 0.0051), ("Ti1", "Ti", 0.5, 0.5, 0.4818, 0.0043),
                             ("O1", "O", 0.5, 0.5, 0.0160, 0.0063), ("O2", "O", 0.5, 0, 0.5150, 0.0070)]),
        "cscl": structure("cscl", (4.123, 4.123, 4.123, 90, 90, 90), "P m -3 m",
                          [("Cs1", "Cs", 0, 0, 0, 0.0230), ("Cl1", "Cl", 0.5, 0.5, 0.5, 0.0240)]),
        # A test structure of C 2/m with atoms on the mirror, the axis and in
        # general positions.
        "c2m": structure("c2m", (9.6, 5.6, 6.3, 90, 107.2, 90), "C 1 2/m 1",
                         [("Ti1", "Ti", 0, 0.333, 0, 0.006), ("Al1", "Al", 0.057, 0, 0.169, 0.005),
                          ("S1", "S", 0.75, 0, 0.25, 0.007), ("O1", "O", 0.25, 0.17, 0.25, 0.007)]),
        "thpp": published_cif(os.path.join(smtbx_data, "thpp.cif")),
        "cu3182": published_cif(os.path.join(cctbx_data, "cu3182sup1.cif")),
    }


def resettings(xs):
    """The settings a case names: as given, origins moved, axes y,z,x, primitive,
    a C cell on tetragonal axes, the reverse rhombohedral setting, 2a 2b 2c, P 1."""
    basis = {"origin": "x-1/4,y-1/6,z-1/12", "origin_c": "x,y,z-1/4", "origin_quarter": "x-1/4,y-1/4,z-1/4",
             "origin_ab": "x-1/4,y-1/4,z", "yzx": "y,z,x", "c_cell": "a-b,a+b,c", "reverse": "-a,-b,c",
             "supercell": "2*a,2*b,2*c"}
    out = {
        "given": lambda: xs,
        "primitive": lambda: xs.primitive_setting(),
        "p1": lambda: xs.expand_to_p1(append_number_to_labels=True),
    }
    for name, op in basis.items():
        out[name] = lambda op=op: xs.change_basis(sgtbx.change_of_basis_op(op))
    return out


# Structure, setting, and the form of the group Phaseport writes for it: an
# H-M symbol, a Hall symbol (a setting that only a Hall symbol names) or
# the operators.
CASES = [("rutile", "origin", "SYMM"), ("rutile", "yzx", "SYMM"), ("nacl", "primitive", "SYMM"),
         ("anatase", "primitive", "SYMM"), ("anatase", "origin", "SYMM"), ("corundum", "yzx", "SYMM"),
         ("corundum", "primitive", "HM"), ("thpp", "given", "HM"), ("thpp", "p1", "HM"), ("cu3182", "given", "HM"),
         ("rutile", "origin_c", "HALL"), ("nacl", "origin_quarter", "HALL"), ("corundum", "origin_c", "HALL"),
         ("rutile", "c_cell", "HALL"), ("batio3", "c_cell", "HALL"), ("c2m", "origin_ab", "HALL"),
         ("anatase", "c_cell", "HALL"), ("corundum", "reverse", "SYMM"), ("cscl", "supercell", "SYMM")]
# Settings that a Hall symbol names with its change of basis, given to
# Phaseport by that symbol alone: in cctbx's x,y,z form and, for an origin
# shift in twelfths, in Hall's numeric form too.
HALL_ONLY = [("rutile", "origin_c"), ("rutile", "origin"), ("rutile", "yzx"), ("rutile", "c_cell"),
             ("nacl", "origin_quarter"), ("corundum", "origin_c"), ("corundum", "yzx"), ("anatase", "c_cell"),
             ("batio3", "c_cell"), ("c2m", "origin_ab"), ("c2m", "yzx")]
# Refused: the group of the setting has more than 384 operators.
TOO_LARGE = [("nacl", "supercell")]


def write_cif(xs, path, name):
    model = iotbx.cif.model.cif()
    model[name] = xs.as_cif_block()
    with open(path, "w") as f:
        f.write(str(model))


def hall_only_cif(xs, path, name, hall):
    """A CIF of xs whose only symmetry item is the Hall symbol `hall`."""
    block = xs.as_cif_block()
    for loop in list(block.loops.keys()):
        if loop.startswith("_space_group_symop") or loop.startswith("_symmetry_equiv"):
            del block[loop]
    for key in list(block.keys()):
        if key.startswith("_space_group") or key.startswith("_symmetry"):
            del block[key]
    block["_space_group.name_Hall"] = "'%s'" % hall
    model = iotbx.cif.model.cif()
    model[name] = block
    with open(path, "w") as f:
        f.write(str(model))


def numeric_hall(hall):
    """Hall's numeric form of an origin shift in twelfths, or None."""
    m = re.fullmatch(r"(.*) \(x([+-]\d+/\d+)?,y([+-]\d+/\d+)?,z([+-]\d+/\d+)?\)", hall)
    if not m:
        return None
    twelfths = [Fraction(v or "0") * 12 for v in m.groups()[1:]]
    if any(t.denominator != 1 for t in twelfths):
        return None
    return "%s (%s)" % (m.group(1), " ".join(str(int(t)) for t in twelfths))


def hall_only_faults(work, phaseport, kv2k, name, setting, xs):
    """Phaseport on a CIF that gives the group by its Hall symbol alone; kv2k's group and F^2 of what it wrote."""
    hall = xs.space_group_info().type().hall_symbol()
    faults, forms = [], [("xyz", hall)]
    if "(" not in hall:
        return ["%s %s: cctbx's Hall symbol %s has no change of basis" % (name, setting, hall)]
    if numeric_hall(hall):
        forms.append(("twelfths", numeric_hall(hall)))
    for form, symbol in forms:
        case = "%s_%s_hall_%s" % (name, setting, form)
        hall_only_cif(xs, os.path.join(work, case + ".cif"), case, symbol)
        with open(os.path.join(work, case + ".buf"), "w") as f:
            f.write(BUFFER.format(cif=case + ".cif"))
        r = unattended.run([phaseport, "-file", case + ".buf", "--no-wait"], cwd=work, capture_output=True, text=True)
        kvc = os.path.join(work, case + ".kvc")
        if r.returncode != 0 or not os.path.exists(kvc):
            faults.append("%s (%s): phaseport exit %d\n%s" % (case, symbol, r.returncode, r.stdout[-800:]))
            continue
        set_flags(kvc)
        given = published_cif(os.path.join(work, case + ".cif"))
        faults += kv2k_faults(work, kv2k, case, given)
        # The same symbol on the control file's HALL line, read by kv2k and
        # by Phaseport's structure reader, and on an LCF's SPGR line.
        line_case = case + "_line"
        with open(os.path.join(work, line_case + ".kvc"), "w") as f:
            f.write(hall_line_control_file(open(kvc).read(), symbol))
        faults += kv2k_faults(work, kv2k, line_case, given)
        faults += structure_file_faults(work, phaseport, kv2k, line_case, given)
        lcf_case = case + "_spgr"
        with open(os.path.join(work, lcf_case + ".lcf"), "w") as f:
            f.write(lcf_text(given, symbol))
        faults += structure_file_faults(work, phaseport, kv2k, lcf_case, given, lcf_case + ".lcf")
    return faults


def hall_line_control_file(text, hall):
    """The control file with its group given as `HALL hall` (Isy 0) in
    place of the symbol line and the operators after it."""
    lines = text.splitlines()
    i = next(i for i, line in enumerate(lines) if "<--Space group symbol" in line or line.startswith("HALL "))
    end = next(j for j in range(i, len(lines)) if lines[j].startswith("!Atom"))
    flags = max(k for k in range(i) if lines[k].startswith("!Nat "))
    values = lines[flags + 1].split()
    values[lines[flags][1:].split().index("Isy")] = "0"
    lines[flags + 1] = "   " + "   ".join(values)
    return "\n".join(lines[:i] + ["HALL " + hall] + lines[end:]) + "\n"


def lcf_text(xs, spgr):
    """An LCF of xs whose group is the SPGR line given (occupancies as the
    site fraction m/M that the file holds)."""
    a, b, c, al, be, ga = xs.unit_cell().parameters()
    out = ["TITLE %s" % spgr, "CELL %.6f %.6f %.6f %.4f %.4f %.4f" % (a, b, c, al, be, ga), "SPGR " + spgr]
    table = xs.site_symmetry_table()
    order = xs.space_group().order_z()
    for i, sc in enumerate(xs.scatterers()):
        m = table.get(i).multiplicity()
        out.append("ATOM %s %s %.6f %.6f %.6f %.5f %.7f" % (sc.label, sc.scattering_type, sc.site[0], sc.site[1],
                                                              sc.site[2], adptbx.u_as_b(sc.u_iso_or_equiv(xs.unit_cell())),
                                                              sc.occupancy * m / order))
    return "\n".join(out) + "\n"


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
        cctbx_neutron.kv2k_neutron_lengths(xs)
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
    # Only reflections the group allows, each orbit once.
    seen = {}
    for hkl, a, absent in zip(indices, ms.map_to_asu().indices(), ms.sys_absent_flags().data()):
        if absent:
            faults.append("%s %s %s: listed, and cctbx's group extinguishes it" % (case, radiation, hkl))
        if a in seen:
            faults.append("%s %s %s and %s: both listed, equivalent in cctbx's group" % (case, radiation, seen[a], hkl))
        seen[a] = hkl
    # Every reflection of cctbx's list is there, with its multiplicity.
    d_min = lam / (2 * math.sin(math.radians(TWO_THETA_MAX / 2)))
    full = miller.build_set(ref.crystal_symmetry(), anomalous_flag=False, d_min=d_min * 1.0001)
    for hkl, m in zip(full.indices(), full.multiplicities().data()):
        if hkl not in seen:
            faults.append("%s %s %s: in cctbx's list, not listed" % (case, radiation, hkl))
        elif listed[seen[hkl]][0] != m:
            faults.append("%s %s %s: multiplicity %d listed, cctbx %d" % (case, radiation, hkl, listed[seen[hkl]][0], m))
    return faults


# The cases whose operators are also given in the user's other forms.
FORM_CASES = {("rutile", "origin"), ("anatase", "origin"), ("nacl", "primitive"), ("corundum", "yzx"),
              ("corundum", "reverse")}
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


def group_form(text):
    """How the control file gives the group of its phase."""
    if re.search(r"^HALL ", text, re.M):
        return "HALL"
    return "SYMM" if re.search(r"^SYMM ", text, re.M) else "HM"


def phaseport_run(work, phaseport, case, xs):
    cif = case + ".cif"
    write_cif(xs, os.path.join(work, cif), case)
    with open(os.path.join(work, case + ".buf"), "w") as f:
        f.write(BUFFER.format(cif=cif))
    return unattended.run([phaseport, "-file", case + ".buf", "--no-wait"], cwd=work, capture_output=True, text=True)


def run_case(work, phaseport, kv2k, name, setting, form, xs):
    case = "%s_%s" % (name, setting)
    r = phaseport_run(work, phaseport, case, xs)
    # The reference is the structure the CIF holds, its numbers as written.
    xs = published_cif(os.path.join(work, case + ".cif"))
    kvc = os.path.join(work, case + ".kvc")
    if r.returncode != 0 or "Unknown" in open(kvc).read():
        return ["%s: phaseport exit %d\n%s" % (case, r.returncode, r.stdout)]
    set_flags(kvc)
    text = open(kvc).read()
    faults = kv2k_faults(work, kv2k, case, xs)
    if group_form(text) != form:
        faults.append("%s: Phaseport gave the group as %s, the case is one of %s" % (case, group_form(text), form))
    faults += structure_file_faults(work, phaseport, kv2k, case, xs)
    if (name, setting) in FORM_CASES:
        if "SYMM " not in text:
            return faults + ["%s: Phaseport wrote no operators" % case]
        for form in FORMS:
            with open(os.path.join(work, "%s_%s.kvc" % (case, form)), "w") as f:
                f.write(operator_form(text, form, xs.space_group()))
            faults += kv2k_faults(work, kv2k, "%s_%s" % (case, form), xs)
            faults += structure_file_faults(work, phaseport, kv2k, "%s_%s" % (case, form), xs)
    return faults


def list_mode(work, phaseport, source, out):
    """Phaseport's list mode on the structure file `source` (a control file
    when it has no extension), written as out.kvc."""
    with open(os.path.join(work, out + ".buf"), "w") as f:
        f.write(source + ("" if os.path.splitext(source)[1] else ".kvc") + "\n")
    return unattended.run([phaseport, out + ".buf", "--no-wait"], cwd=work, capture_output=True, text=True)


def structure_file_faults(work, phaseport, kv2k, case, xs, source=None):
    """case.kvc (or the structure file `source`) read as a structure file,
    and the control file that makes read again: kv2k's group of each file
    written is cctbx's."""
    faults, source = [], source or case
    for n in (1, 2):
        out = "%s_as_structure%d" % (case, n)
        r = list_mode(work, phaseport, source, out)
        kvc = os.path.join(work, out + ".kvc")
        if r.returncode != 0 or "finished normally" not in r.stdout or not os.path.exists(kvc):
            return faults + ["%s read as a structure: phaseport exit %d\n%s" % (source, r.returncode, r.stdout[-800:])]
        # One calculated X-ray pattern, and the symmetry file.
        lines = open(kvc).read().splitlines()
        for header, name, value in (("!Job Npr", "Job", "2"), ("!Ipr Ppl", "Sym", "1")):
            i = next(i for i, line in enumerate(lines) if line.startswith(header))
            set_value(lines, i + 1, lines[i], name, value)
        open(kvc, "w").write("\n".join(lines) + "\n")
        run = unattended.run([kv2k, out], cwd=work, capture_output=True, text=True)
        if run.returncode != 0 or "Normal end" not in run.stdout:
            return faults + ["%s: kv2k exit %d\n%s" % (out, run.returncode, run.stdout[-2000:])]
        group, count = kv2k_group(os.path.join(work, out + ".sym"))
        theirs = xs.space_group()
        if count != theirs.order_z() or group != theirs:
            faults.append("%s: kv2k's group (%d operators) of the structure read from %s.kvc is not cctbx's %s (%d)" %
                          (out, count, source, xs.space_group_info(), theirs.order_z()))
        source = out
    return faults


# Group lines of a control file that the structure reader refuses: the
# change to the text Phaseport wrote for a case, and what the message says.
UNREADABLE = [
    ("rutile_origin_c", r"^HALL .*$", "HALL", r"HALL line without its Hall symbol"),
    ("rutile_origin", r"^SYMM .*$", "SYMM x,y,q", r"symmetry operator"),
    ("rutile_origin", r"^(\s*)\d+(\s+\d+\s+\d+\s+\d+\s*)$", r"\g<1>0\2", r"number of operators must be 1 to 384"),
    ("rutile_yzx", r"^\s*\d+(\s+\d+\s+\d+\s+\d+\s*)$", r" 900\1", r"number of operators must be 1 to 384"),
    ("thpp_given", r"<--Space group symbol", "", r"No space-group line"),
]


def unreadable_faults(work, phaseport):
    faults = []
    for k, (case, pattern, replacement, said) in enumerate(UNREADABLE):
        text = open(os.path.join(work, case + ".kvc")).read()
        broken, n = re.subn(pattern, replacement, text, count=1, flags=re.M)
        if n != 1:
            faults.append("%s: nothing to break for %r" % (case, said))
            continue
        source = "broken%d" % k
        open(os.path.join(work, source + ".kvc"), "w").write(broken)
        r = list_mode(work, phaseport, source, source + "_out")
        line = next(i for i, (a, b) in enumerate(zip(text.splitlines(), broken.splitlines())) if a != b) + 1
        where = re.search(r"ERROR: .*%s.*\(%s\.kvc, line (\d+)\)" % (said, source), r.stdout)
        if r.returncode != 1 or not where or os.path.exists(os.path.join(work, source + "_out.kvc")):
            faults.append("%s: %r: phaseport exit %d\n%s" % (source, said, r.returncode, r.stdout[-600:]))
        elif said != "No space-group line" and int(where.group(1)) != line:
            faults.append("%s: %r named line %s, the line changed is %d" % (source, said, where.group(1), line))
    return faults


def main():
    phaseport, kv2k = sys.argv[1], sys.argv[2]
    everything = structures()
    faults = []
    with tempfile.TemporaryDirectory() as work:
        for name, setting, form in CASES:
            xs = resettings(everything[name])[setting]()
            faults += run_case(work, phaseport, kv2k, name, setting, form, xs)
        for name, setting in TOO_LARGE:
            case = "%s_%s" % (name, setting)
            xs = resettings(everything[name])[setting]()
            r = phaseport_run(work, phaseport, case, xs)
            said = re.search(r"ERROR: .*too large.*384.*\(%s\.cif, line \d+\)" % case, r.stdout)
            if r.returncode != 1 or not said or os.path.exists(os.path.join(work, case + ".kvc")):
                faults.append("%s: a group of %d operators: phaseport exit %d\n%s" %
                              (case, xs.space_group().order_z(), r.returncode, r.stdout[-600:]))
        faults += unreadable_faults(work, phaseport)
        for name, setting in HALL_ONLY:
            xs = resettings(everything[name])[setting]()
            faults += hall_only_faults(work, phaseport, kv2k, name, setting, xs)
    for f in faults:
        print(f)
    print("%d structures in other settings and %d given by a Hall symbol alone compared with cctbx" %
          (len(CASES), len(HALL_ONLY)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
