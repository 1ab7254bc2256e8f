#!/usr/bin/env python3
"""The window programs on their main roads, on the Qt kit offscreen, as a
new user starts them: the program of the build's bin folder, in a fresh copy
of the example its README names, with KORVEL unset (or set to the data folder
where that is the point), no build folder on PATH, a HOME of its own, and a
script for the user (KORVEL_UI_SCRIPT, lib/ui/qt/scripted_user.hpp) that
chooses the menu items, answers the file selectors and the boxes and closes
the editor windows; a box the script does not expect ends the program with
its text. What the program wrote is then checked against the values the
examples were made with (cctbx, gemmi, numpy: the checks of the examples'
generators) and the user's own files against what they held.

  window_roads.py ROAD BUILD_FOLDER WORK_FOLDER
Exit status 0 when the road runs to its end and its results agree, 1
otherwise, 77 when a reference module is missing."""
import math
import os
import re
import shutil
import stat
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import example_support as ex  # noqa: E402
import unattended  # noqa: E402

EXAMPLES = os.path.join(ex.ROOT, "examples")

# A terminal for the roads: the command after -e, run at once without a
# window; each command it ran is noted in xterm.log beside it.
XTERM = """#!/bin/sh
while [ $# -gt 0 ] && [ "$1" != "-e" ]; do shift; done
[ $# -gt 0 ] && shift
printf '%s\\n' "$*" >> "$(dirname "$0")/xterm.log"
exec "$@"
"""

# What a road's program may inherit: the sanitizers' settings of the
# sanitizer build, nothing of the developer's own environment.
KEPT = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")


class Road:
    def __init__(self, build, work, name):
        self.build, self.work = build, os.path.join(work, name)
        if os.path.exists(self.work):
            shutil.rmtree(self.work)
        self.stand_ins = os.path.join(self.work, "stand-ins")
        for d in (self.stand_ins, os.path.join(self.work, "home"), os.path.join(self.work, "runtime")):
            os.makedirs(d)
        os.chmod(os.path.join(self.work, "runtime"), stat.S_IRWXU)
        xterm = os.path.join(self.stand_ins, "xterm")
        with open(xterm, "w") as f:
            f.write(XTERM)
        os.chmod(xterm, stat.S_IRWXU)
        self.checks = ex.Checks()
        # What every start of the road adds to the environment, and leaves out.
        self.extra_env, self.dropped = {}, ()
        # Whether each script first looks that every window shown fits the
        # screen (the "fits" step), once the boxes and file selectors it starts
        # with are answered.
        self.fits_first = False

    def copy_example(self, folder, into=None, only=None):
        """The example's files copied into the road's folder (or `into` below it); that folder."""
        target = os.path.join(self.work, into) if into else self.work
        os.makedirs(target, exist_ok=True)
        source = os.path.join(EXAMPLES, folder) if folder else EXAMPLES
        for name in sorted(os.listdir(source)):
            path = os.path.join(source, name)
            if os.path.isfile(path) and (only is None or name in only):
                shutil.copy(path, target)
        return target

    def program(self, name):
        return os.path.join(self.build, "bin", name)

    def start(self, program, args, script, cwd=None, env=None, tag="run", time_limit=240):
        """The program run with the script as its user (none: no one at
        the screen); its exit code and what it wrote on its screen
        (standard output and error)."""
        full = {k: os.environ[k] for k in KEPT if k in os.environ}
        full.update({"PATH": self.stand_ins + ":/usr/bin:/bin", "HOME": os.path.join(self.work, "home"),
                     "XDG_RUNTIME_DIR": os.path.join(self.work, "runtime"), "QT_QPA_PLATFORM": "offscreen",
                     "OMP_NUM_THREADS": "2", "OMP_WAIT_POLICY": "passive", "LANG": "C.UTF-8"})
        if script is not None and self.fits_first:
            at = next((k for k, step in enumerate(script) if not step.startswith(("box ", "file "))), len(script))
            script = script[:at] + ["fits"] + script[at:]
        if script is not None:
            full["KORVEL_UI_SCRIPT"] = os.path.join(self.work, tag + ".script")
            with open(full["KORVEL_UI_SCRIPT"], "w") as f:
                f.write("\n".join(script) + "\n")
        full.update(env or {})
        full.update(self.extra_env)
        for name in self.dropped:
            full.pop(name, None)
        screen_file = os.path.join(self.work, tag + ".screen")
        # A file, not a pipe: a plotter the program starts (and that is
        # ended with it) must not hold the screen open.
        with open(screen_file, "w") as out:
            rc = unattended.call([self.program(program)] + args, cwd=cwd or self.work, env=full, stdout=out,
                                 stderr=out, time_limit=time_limit)
        return rc, open(screen_file, errors="replace").read()

    def play(self, program, args, script, cwd=None, env=None, tag="run"):
        """The program run with the script as its user; what it wrote on
        its screen, or None when it failed."""
        rc, screen = self.start(program, args, script, cwd, env, tag)
        told = [l for l in screen.splitlines() if l.startswith("KORVEL_UI_SCRIPT:")]
        if not self.checks.check(rc == 0 and not told, "%s %s ended with status %d: %s" % (
                program, " ".join(args), rc, "\n".join(told) or "\n".join(screen.splitlines()[-12:]))):
            return None
        return screen

    def terminal_ran(self, program):
        """The commands the stand-in terminal ran start with env and the
        build's own `program`."""
        log = os.path.join(self.stand_ins, "xterm.log")
        lines = open(log).read().splitlines() if os.path.exists(log) else []
        want = self.program(program)

        def runs_it(line):
            # The program as a file: a folder reached through a link is
            # named by its real path too.
            if not line.startswith("env /"):
                return False
            rest = line[len("env "):]
            ends = [i for i in range(len(rest) + 1) if i == len(rest) or rest[i] == " "]
            return any(ex.same_file(rest[:i], want) for i in ends)
        self.checks.check(lines and all(runs_it(l) for l in lines),
                          "the terminal ran %s, not env %s ..." % (lines, want))


def same_file(path, original, checks):
    with open(path, "rb") as a, open(original, "rb") as b:
        checks.check(a.read() == b.read(), "%s is not the file it was" % path)


# ---------------------------------------------------------------- the roads

def road_dunmoor(r):
    """File > Open the example's structure, Pattern Calculation (which starts
    the plotter), Exit: the report and profile against cctbx."""
    ex.reference_modules("cctbx")
    import make_example_dunmoor as example
    r.copy_example("dunmoor")
    if r.play("dunmoor", [], ["menu File > Open", "file TiO2.lcf", "menu Pattern Calculation",
                               "menu File > Exit"]) is not None:
        example.check_results(r.work, r.checks)


def road_gvaldris(r):
    """gvaldris, File > Open the example, Run (valdris in a terminal, found
    by GValdris itself), the .bvs file shown, Exit: valdris's sums against
    hand sums."""
    ex.reference_modules("cctbx", "numpy")
    import make_example_valdris as example
    r.copy_example("valdris")
    screen = r.play("gvaldris", [], ["menu File > Open...", "file spinel.lcf", "menu Run", "close Valdris Text Editor",
                                     "menu File > Exit"])
    if screen is not None:
        r.terminal_ran("valdris")
        example.check_results(r.work, screen, r.checks)


def road_gquillane(r):
    """gquillane code.red on the example's file, Run, the listing shown,
    Exit: the reduction against cctbx, the control file untouched."""
    ex.reference_modules("cctbx", "numpy")
    import make_example_quillane as example
    r.copy_example("quillane")
    screen = r.play("gquillane", ["spinel.red"], ["menu Run", "close Quillane Text Editor", "menu File > Exit"])
    if screen is not None:
        same_file(os.path.join(r.work, "spinel.red"), os.path.join(EXAMPLES, "quillane", "spinel.red"), r.checks)
        r.checks.failures += example.check_results(r.work, screen)


def road_gquillane_lines_not_read(r):
    """A control file in quillane's own positional layout with a line
    neither program reads, so read by GQuillane only in part: Save over it
    (and Save As on its name) is asked first, naming that line; No keeps the
    file, Yes writes the form."""
    r.copy_example("quillane")
    positional = ["Spinel, the title line", "INPUT spinel.hkl", "OUTPUT spinel", "SPGR F d -3 m",
                  "CELL 8.083 8.083 8.083 90 90 90", "WAVE 0.71073", "HKL_T 0", "REMARK kept by hand"]
    path = os.path.join(r.work, "old.red")
    with open(path, "w") as f:
        f.write("\n".join(positional) + "\n")
    shutil.copy(path, os.path.join(r.work, "old.red.kept"))
    asked = "box %s: line 8: REMARK kept by hand"
    if r.play("gquillane", ["old.red"], ["menu File > Save", asked % "No", "menu File > Exit"],
              tag="no") is not None:
        same_file(path, os.path.join(r.work, "old.red.kept"), r.checks)
    if r.play("gquillane", ["old.red"], ["menu File > Save As", "file old.red", asked % "Yes", "menu File > Exit"],
              tag="yes") is not None:
        text = open(path).read()
        r.checks.check(text.startswith("TITLE Spinel, the title line\nINPFIL spinel.hkl\nOUTFIL spinel\n") and
                       "SPGR F d -3 m" in text and "REMARK" not in text, "old.red after Yes is not the form's file:\n" + text)


def road_gquillane_asks_before_leaving(r):
    """gquillane on the example's file with its title edited: Exit asks
    first, and Yes saves the edit; the main window's close box asks too, and
    No leaves the file as it was; with nothing edited Exit asks nothing; Esc
    in the question is Cancel, the program staying with its edit."""
    r.copy_example("quillane")
    path = os.path.join(r.work, "spinel.red")
    original = open(path).read()
    asked = "The data have changed since they were last saved. Save them before leaving?"
    if r.play("gquillane", ["spinel.red"], ["type Title: = edited, then closed by its close box",
                                             "close GUI Quillane Program", "box No: " + asked], tag="close") is not None:
        r.checks.check(open(path).read() == original, "No to the close box's question changed spinel.red")
    if r.play("gquillane", ["spinel.red"], ["type Title: = edited, then Exit", "menu File > Exit", "box Yes: " + asked],
              tag="exit") is not None:
        r.checks.check("TITLE edited, then Exit" in open(path).read(), "Yes to Exit's question did not save the edit:\n" +
                       open(path).read())
    r.play("gquillane", ["spinel.red"], ["menu File > Exit"], tag="unedited")
    # Esc in the question is its Cancel: the program stays with the edit,
    # and the next Exit asks again.
    original = open(path).read()
    if r.play("gquillane", ["spinel.red"], ["type Title: = edited, then Esc", "menu File > Exit", "key Esc",
                                             "copy Title: > title.txt", "menu File > Exit", "box No: " + asked],
              tag="esc") is not None:
        r.checks.check(open(path).read() == original and
                       open(os.path.join(r.work, "title.txt")).read() == "edited, then Esc",
                       "Esc in Exit's question did not keep the program and its edit")


def road_gquillane_own_layout(r):
    """gquillane on a control file in quillane's own layout (the title, then
    INPUT and OUTPUT lines), Run without an edit: the file left as it was,
    the listing quillane wrote shown; Save As then writes the reflection
    file and the code, and quillane runs the saved file: both reductions
    against cctbx."""
    ex.reference_modules("cctbx", "numpy")
    import make_example_quillane as example
    r.copy_example("quillane", only=("spinel.hkl",))
    own = ["Spinel in quillane's own layout", "INPUT  spinel.hkl", "OUTPUT spinel", "SPGR F d -3 m",
           "CELL 8.083 8.083 8.083 90 90 90", "WAVE 0.71073", "HKL_T 0"]
    path = os.path.join(r.work, "positional.red")
    with open(path, "w") as f:
        f.write("\n".join(own) + "\n")
    shutil.copy(path, path + ".kept")
    screen = r.play("gquillane", ["positional.red"], ["menu Run", "close Quillane Text Editor", "menu File > Save As",
                                                      "file saved.red", "menu File > Exit"])
    if screen is None:
        return
    same_file(path, path + ".kept", r.checks)
    r.checks.failures += example.check_results(r.work, screen)
    saved = ex.read_text(os.path.join(r.work, "saved.red"), r.checks) or ""
    r.checks.check(saved.startswith("TITLE Spinel in quillane's own layout\nINPFIL spinel.hkl\nOUTFIL spinel\n"),
                   "saved.red does not name the reflection file and the code:\n" + saved)
    for name in ("spinel.int", "spinel.rej", "spinel.out"):
        os.remove(os.path.join(r.work, name))
    done = unattended.run([r.program("quillane"), "saved"], cwd=r.work, capture_output=True, text=True,
                          input="\n", time_limit=120)
    if r.checks.check(done.returncode == 0, "quillane did not run saved.red:\n" + done.stdout[-1500:]):
        r.checks.failures += example.check_results(r.work, done.stdout)


def road_dunmoor_second_file(r):
    """File > Open the example's rutile, Pattern Calculation, File > Open a
    hexagonal structure (ZnO, no POWFILE line), Pattern Calculation, View
    Results, Exit: rutile's report and profile still against cctbx, and
    the second's under its own name, its |F|^2 and its strongest peak
    against cctbx."""
    ex.reference_modules("cctbx")
    import make_example_dunmoor as example
    r.copy_example("dunmoor")
    with open(os.path.join(r.work, "zno.lcf"), "w") as f:
        f.write("Title  ZnO wurtzite, neutrons 1.594 A\nJobtype   Neutrons\nLambda  1.594\n"
                "UVWX   0.02  -0.02  0.01  0.0\nPattern  10.0  0.02  120.0\nBackgd  0.0\nSize_LG  99999.0  99999.0\n"
                "Reflist\nCell  %s\nSpgr  %s\n" % (" ".join("%g" % v for v in ZNO_CELL), ZNO_GROUP) +
                "".join("Atom  %-3s %-2s %8.4f %8.4f %8.4f %6.3f %8.5f\n" % (label, el, *x, b, occ)
                        for label, el, x, b, occ in ZNO_ATOMS))
    if r.play("dunmoor", [], ["menu File > Open", "file TiO2.lcf", "menu Pattern Calculation", "menu File > Open",
                              "file zno.lcf", "menu Pattern Calculation", "menu View Results",
                              "close Dunmoor Text Editor", "menu File > Exit"]) is None:
        return
    example.check_results(r.work, r.checks)
    zno_faults(r, example)


# Rutile's group by Hall symbols with a change of basis: the axes permuted,
# the C cell in cctbx's x,y,z form, an origin shift in twelfths.
RUTILE_HALL_SETTINGS = ["-P 4n 2n", "-P 4n 2n (y,z,x)", "-P 4n 2n (1/2*x+1/2*y,-1/2*x+1/2*y,z)", "-P 4n 2n (0 0 3)"]


def road_dunmoor_hall_settings(r):
    """Rutile re-set by cctbx and given by each Hall symbol of
    RUTILE_HALL_SETTINGS on its Spgr line: File > Open, Pattern
    Calculation, File > Save, Exit: each reflection of the report with
    cctbx's |F|^2 and multiplicity, and the Spgr line saved builds cctbx's
    group again."""
    ex.reference_modules("cctbx")
    from cctbx import adptbx, crystal, sgtbx, xray
    from cctbx.array_family import flex
    standard = crystal.symmetry(unit_cell=(4.5937, 4.5937, 2.9587, 90, 90, 90), space_group_symbol="P 42/m n m")
    atoms = flex.xray_scatterer([xray.scatterer("Ti", site=(0, 0, 0), b=0.4, scattering_type="Ti"),
                                 xray.scatterer("O", site=(0.3048, 0.3048, 0), b=0.6, scattering_type="O")])
    for k, hall in enumerate(RUTILE_HALL_SETTINGS):
        info = sgtbx.space_group_info(group=sgtbx.space_group(hall))
        xs = xray.structure(crystal_symmetry=standard, scatterers=atoms).change_basis(
            info.change_of_basis_op_to_reference_setting().inverse())
        xs.scattering_type_registry(table="neutron")
        order, sites = xs.space_group().order_z(), xs.site_symmetry_table()
        code = "rutile%d" % k
        with open(os.path.join(r.work, code + ".lcf"), "w") as f:
            f.write("Title  rutile %s\nJobtype   Neutrons\nLambda  1.594\nUVWX   0.02  -0.02  0.01  0.0\n"
                    "Pattern  10.0  0.02  120.0\nBackgd  0.0\nSize_LG  99999.0  99999.0\nReflist\n" % hall +
                    "Cell  %s\nSpgr  %s\n" % (" ".join("%.6f" % v for v in xs.unit_cell().parameters()), hall) +
                    "".join("Atom  %-3s %-2s %10.6f %10.6f %10.6f %6.3f %10.7f\n" %
                            (sc.label, sc.scattering_type, *sc.site, adptbx.u_as_b(sc.u_iso),
                             sites.get(i).multiplicity() / order) for i, sc in enumerate(xs.scatterers())))
        if r.play("dunmoor", [], ["menu File > Open", "file %s.lcf" % code, "menu Pattern Calculation",
                                  "menu File > Save", "menu File > Exit"], tag=code) is None:
            continue
        F2_faults(r, xs, os.path.join(r.work, code + ".powder"), "%s (%s)" % (code, hall))
        saved = [l.split(None, 1)[1].strip() for l in (ex.read_text(os.path.join(r.work, code + ".lcf"), r.checks)
                                                       or "").splitlines() if l.upper().startswith("SPGR ")]
        if r.checks.check(len(saved) == 1, "%s.lcf saved with Spgr lines %s" % (code, saved)):
            try:
                again = sgtbx.space_group_info(saved[0]).group()
            except (RuntimeError, ValueError):
                again = sgtbx.space_group(saved[0])
            r.checks.check(again == xs.space_group(), "%s.lcf saved with Spgr %s, not the group of %s" %
                           (code, saved[0], hall))


def F2_faults(r, xs, report_path, name):
    """Each reflection the report lists (a row of 12 items, h k l mult
    first, |F|^2 the 11th) has cctbx's |F|^2 (neutron lengths, fm to
    1e-12 cm) and multiplicity; the indices of the strong ones."""
    from cctbx import miller, xray
    from cctbx.array_family import flex
    report = ex.read_text(report_path, r.checks) or ""
    rows = [w for w in (l.split() for l in report.splitlines())
            if len(w) == 12 and all(t.lstrip("-").isdigit() for t in w[:4])]
    if not r.checks.check(len(rows) > 20, "%s: the report lists %d reflections" % (name, len(rows))):
        return []
    ms = miller.set(xs.crystal_symmetry(), flex.miller_index([tuple(int(t) for t in w[:3]) for w in rows]),
                    anomalous_flag=False)
    direct = xray.structure_factors.from_scatterers_direct(xray_structure=xs, miller_set=ms).f_calc().data()
    mult = ms.multiplicities().data()
    strong = []
    for w, fc, m in zip(rows, direct, mult):
        f2 = 0.01 * abs(fc) ** 2
        r.checks.near(float(w[10]), f2, 6e-4 + 1e-3 * f2, "%s: |F|^2 of %s" % (name, " ".join(w[:3])))
        r.checks.check(int(w[3]) == m, "%s: multiplicity of %s: %s, cctbx %d" % (name, " ".join(w[:3]), w[3], m))
        if f2 > 0.05:
            strong.append(tuple(int(t) for t in w[:3]))
    return strong


ZNO_CELL = (3.2495, 3.2495, 5.2069, 90.0, 90.0, 120.0)
ZNO_GROUP = "P 63 m c"
# label, element, position, Biso, site multiplicity over the general one (2b of 12)
ZNO_ATOMS = [("Zn", "Zn", (1 / 3, 2 / 3, 0.0), 0.5, 2 / 12), ("O", "O", (1 / 3, 2 / 3, 0.3819), 0.6, 2 / 12)]


def zno_faults(r, example):
    """zno.powder's |F|^2 and multiplicity of each listed reflection against
    cctbx's (neutron lengths, fm to 1e-12 cm), and every strong peak of
    zno_dunmoor.dat at one of cctbx's positions of ZnO."""
    import math
    from cctbx import crystal, xray
    from cctbx.array_family import flex
    cs = crystal.symmetry(unit_cell=ZNO_CELL, space_group_symbol=ZNO_GROUP)
    sc = flex.xray_scatterer([xray.scatterer(l, site=x, b=b, scattering_type=el) for l, el, x, b, _ in ZNO_ATOMS])
    xs = xray.structure(crystal_symmetry=cs, scatterers=sc)
    xs.scattering_type_registry(table="neutron")
    positions = [2 * math.degrees(math.asin(1.594 / (2 * xs.unit_cell().d(h))))
                 for h in F2_faults(r, xs, os.path.join(r.work, "zno.powder"), "zno.powder")]
    if not positions:
        return
    profile = example.read_profile(os.path.join(r.work, "zno_dunmoor.dat"), r.checks)
    if not profile:
        return
    x, y, _ = profile
    top = max(y)
    peaks = [x[k] for k in range(1, len(y) - 1) if y[k] > y[k - 1] and y[k] >= y[k + 1] and y[k] > 0.2 * top]
    r.checks.check(len(peaks) >= 8, "zno_dunmoor.dat has %d peaks above a fifth of the highest" % len(peaks))
    for p in peaks:
        r.checks.check(min(abs(p - q) for q in positions) < 0.05,
                       "zno_dunmoor.dat has a peak at 2theta = %.2f, where cctbx puts no ZnO reflection" % p)


def road_long_control_line(r):
    """tabrell and wkv2k on a control file with a line of 10 MB: each refuses
    it at once, its box naming the line, and ends when told."""
    corundum(r)
    path = os.path.join(r.work, "corundum_xray.kvc")
    lines = open(path).read().splitlines()
    lines[3] = "1" * 10_000_000
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    import time
    for program, script in (("tabrell", ["box OK: line 4", "menu File > Exit"]),
                            ("wkv2k", ["box OK: Program interrupted", "menu Exit"])):
        start = time.monotonic()
        rc, screen = r.start(program, ["corundum_xray.kvc"], script, tag=program)
        took = time.monotonic() - start
        told = [l for l in screen.splitlines() if l.startswith("KORVEL_UI_SCRIPT:")]
        r.checks.check(rc == 0 and not told, "%s ended with status %d: %s" % (program, rc, "\n".join(told)[:1500]))
        # Well under a second in a build without sanitizers; their build is slower.
        r.checks.check(took < 20, "%s took %.1f s to refuse the line" % (program, took))
        print("%s refused the 10 MB line in %.2f s" % (program, took))


def element_faults(xyz, symbol):
    """The faults of an operator's geometric symbol against cctbx's reading
    of the operator: the kind, order and sense of its element, its screw or
    glide part, and its location: every point of it fixed by the operator
    less that part (the axis of a rotoinversion by its square, the centre
    itself), as many free parameters as the element has dimensions, each
    parameter's coefficients the smallest whole numbers."""
    from fractions import Fraction
    import math
    from cctbx import sgtbx
    op = sgtbx.rt_mx(xyz)
    info = op.r().info()
    part = sgtbx.translation_part_info(op)
    g = [Fraction(v.numerator(), v.denominator()) for v in part.intrinsic_part().as_rational()]
    w = [Fraction(v.numerator(), v.denominator()) for v in op.t().as_rational()]
    rot = op.r().num()
    kind, sense = info.type(), info.sense()
    where = "%s (%s)" % (xyz, symbol)
    head, _, rest = symbol.partition(" ")
    head = head.replace("'", "")
    if kind == 1:
        return [] if head in ("1", "t") else ["%s: not an identity or a translation" % where]
    faults = []
    if kind == -2:
        if head not in ("m", "a", "b", "c", "n", "d", "g", "e"):
            faults.append("%s: not a plane" % where)
    else:
        turn = 1 if head.endswith("+") else -1 if head.endswith("-") and kind != -1 else 0
        order = head if kind == -1 else head[:len(head) - (turn != 0)]
        if order != str(kind):
            faults.append("%s: cctbx reads a %d" % (where, kind))
        if turn != sense:
            faults.append("%s: sense %d, cctbx %d" % (where, turn, sense))
    shown = [Fraction(0)] * 3
    if rest.startswith("("):
        shown = [Fraction(v) for v in rest[1:rest.index(")")].split(",")]
        rest = rest[rest.index(")") + 2:]
    elif head in ("a", "b", "c"):
        shown["abc".index(head)] = Fraction(1, 2)
    if shown != g:
        faults.append("%s: screw or glide part %s, cctbx %s" % (where, shown, g))
    if (head == "m") != (kind == -2 and not any(g)):
        faults.append("%s: a mirror is a plane without a glide" % where)
    location, _, centre = rest.partition("; ")
    const, coef = [Fraction(0)] * 3, {}
    for i, comp in enumerate(location.split(",")):
        for sign, number, letter in re.findall(r"([+-]?)(\d+(?:/\d+)?)?([xyz]?)", comp):
            if not number and not letter:
                continue
            v = (-1 if sign == "-" else 1) * (Fraction(number) if number else Fraction(1))
            if letter:
                coef.setdefault(letter, [Fraction(0)] * 3)[i] += v
            else:
                const[i] += v
    dimension = 2 if kind == -2 else 0 if kind == -1 else 1
    if len(coef) != dimension:
        faults.append("%s: a location of %d free parameters for an element of %d dimensions" %
                      (where, len(coef), dimension))
    for letter, c in coef.items():
        if any(v.denominator != 1 for v in c) or math.gcd(*(int(v) for v in c)) != 1:
            faults.append("%s: the coefficients of %s are not the smallest whole numbers" % (where, letter))
    if kind <= -3:  # the axis of a rotoinversion is the line its square leaves
        rot2 = [sum(rot[3 * i + k] * rot[3 * k + j] for k in range(3)) for i in range(3) for j in range(3)]
        shift = [sum(rot[3 * i + k] * w[k] for k in range(3)) + w[i] for i in range(3)]
    else:
        rot2, shift = rot, [w[i] - g[i] for i in range(3)]
    for trial in ((0, 0), (1, 0), (0, 1), (Fraction(3, 7), Fraction(5, 11))):
        point = list(const)
        for (letter, c), t in zip(sorted(coef.items()), trial):
            point = [p + v * t for p, v in zip(point, c)]
        image = [sum(rot2[3 * i + j] * point[j] for j in range(3)) + shift[i] for i in range(3)]
        if image != point:
            faults.append("%s: the point %s of its location is not on the element" % (where, point))
            break
    if kind <= -3 or kind == -1:
        at = [Fraction(v) for v in (centre or location).split(",")]
        image = [sum(rot[3 * i + j] * at[j] for j in range(3)) + w[i] for i in range(3)]
        if image != at:
            faults.append("%s: the centre %s is not where the operator leaves a point" % (where, at))
    return faults


def listed_symbols(pane):
    """[(operator, symbol)] of a 'SymmOp n: op Symbol: ...' listing."""
    return re.findall(r"SymmOp\s+\d+:\s+(\S+)\s+Symbol:\s*(.+?)\s*$", pane, re.M)


def road_glyptor(r):
    """Glyptor: the example's F d -3 m, then a hexagonal group, P 63/m m c
    (screw axes and glides on hexagonal axes): its number and Hall symbol
    as gemmi has them, its operators gemmi's, each operator's symmetry
    element as cctbx reads it."""
    ex.reference_modules("gemmi", "cctbx", "numpy")
    import gemmi
    import make_example_glyptor as example
    script = ["type Space Group: = F d -3 m", "press Go!", "type Space Group: = P 63/m m c", "press Go!",
              "copy Number of Sp.Group: > number.txt", "copy Hall Symbol: > hall.txt", "press Symbol Operators",
              "copy Other Information > operators.txt", "close Symmetry Calculator"]
    if r.play("glyptor", [], script) is None:
        return
    group = gemmi.find_spacegroup_by_name("P 63/m m c")
    read = {name: (ex.read_text(os.path.join(r.work, name + ".txt"), r.checks) or "").strip()
            for name in ("number", "hall", "operators")}
    r.checks.check(read["number"] == str(group.number), "group number %s, gemmi %d" % (read["number"], group.number))
    r.checks.check(read["hall"] == group.hall.strip(), "Hall symbol %r, gemmi %r" % (read["hall"], group.hall))
    r.checks.check(example.listed_operators(read["operators"]) == example.gemmi_operators("P 63/m m c"),
                   "the operators listed are not gemmi's P 63/m m c")
    listed = listed_symbols(read["operators"])
    r.checks.check(len(listed) == 24, "%d operators listed with their symbols" % len(listed))
    for xyz, symbol in listed:
        r.checks.failures += element_faults(xyz, symbol)


def road_ferrisk(r):
    """Ferrisk: the example's P4_2'/mnm', then a hexagonal magnetic group,
    P6_3'/m'm'c: its operators and time reversals pymatgen's, each
    operator's element as cctbx reads the operator, and the orbit of a
    moment on a general position the one numpy makes with pymatgen's
    operators."""
    ex.reference_modules("numpy", "pymatgen", "cctbx")
    import numpy as np
    import pymatgen.core  # noqa: F401
    from pymatgen.symmetry.maggroups import MagneticSpaceGroup
    symbol = "P6_3'/m'm'c"
    atom = ((0.1, 0.27, 0.3), (1.0, 0.5, 2.5))
    script = ["type Magnetic Space Group: = P4_2'/mnm'", "press Go!", "type Magnetic Space Group: = " + symbol,
              "press Go!", "copy BNS symbol: > bns.txt", "press Symbol Operators",
              "copy Output Information > operators.txt",
              "type mz = " + " ".join("%.6f" % v for v in atom[0] + atom[1]), "press Orbit of an Atom",
              "copy Output Information > orbit.txt", "press Exit"]
    if r.play("ferrisk", [], script) is None:
        return
    group = MagneticSpaceGroup(symbol)
    ops = [(np.array(o.rotation_matrix), np.array(o.translation_vector), int(o.time_reversal))
           for o in group.symmetry_ops]
    bns = (ex.read_text(os.path.join(r.work, "bns.txt"), r.checks) or "").strip()
    r.checks.check(bns == group._data["bns_label"], "BNS symbol %r, pymatgen %r" % (bns, group._data["bns_label"]))
    pane = ex.read_text(os.path.join(r.work, "operators.txt"), r.checks) or ""
    listed = re.findall(r"SymmOp\s+\d+:\s+(\S+?),\s*(-?1)\s+Symbol:\s*(.+?)\s*$", pane, re.M)
    r.checks.check({ex.op_key(*ex.triplet(xyz)) + (int(tr),) for xyz, tr, _ in listed} ==
                   {ex.op_key(w, t) + (theta,) for w, t, theta in ops},
                   "the operators listed are not pymatgen's %s (%d listed)" % (symbol, len(listed)))
    for xyz, _, element in listed:
        r.checks.failures += element_faults(xyz, element)
    got = {}
    for line in (ex.read_text(os.path.join(r.work, "orbit.txt"), r.checks) or "").splitlines():
        v = re.match(r"\s*\d+:\s+(\S+)\s+(\S+)\s+(\S+)\s+M=\s+(\S+)\s+(\S+)\s+(\S+)", line)
        if v:
            f = [float(t) for t in v.groups()]
            got[tuple(np.round(np.mod(f[:3], 1.0), 4) % 1.0)] = np.array(f[3:])
    # x' = W x + t, m' = theta det(W) W m, on a special position averaged
    # over the operators that bring the atom there.
    images = {}
    x, m = np.array(atom[0]), np.array(atom[1])
    for w, t, theta in ops:
        images.setdefault(tuple(np.round(np.mod(w @ x + t, 1.0), 4) % 1.0), []).append(
            theta * round(np.linalg.det(w)) * (w @ m))
    want = {p: np.mean(v, axis=0) for p, v in images.items()}
    r.checks.check(len(want) == 24, "numpy makes %d images of a general position" % len(want))
    r.checks.check(set(got) == set(want) and all(np.allclose(got[p], want[p], atol=2e-5) for p in want),
                   "orbit of %s: %s, numpy %s" % (atom, got, want))


def nias_measurements():
    """Single-crystal intensities of NiAs (P 63/m m c, Ni on 2a, As on 2c)
    made with cctbx: every reflection of the unique part of 6/m m m to
    d = 0.8 A once, with 3 % noise, sigma = sqrt(F^2) + 0.02 F^2 (at least
    1.5), the systematically absent ones weak: [(h, F^2, sigma)]."""
    import numpy as np
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    cs = crystal.symmetry(unit_cell=NIAS_CELL, space_group_symbol="P 63/m m c")
    xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer(
        [xray.scatterer("Ni", site=(0, 0, 0), b=0.5, scattering_type="Ni"),
         xray.scatterer("As", site=(1 / 3, 2 / 3, 0.25), b=0.5, scattering_type="As")]))
    p1 = xs.expand_to_p1()
    # The unique part of the Laue class, absences included.
    laue = crystal.symmetry(unit_cell=NIAS_CELL, space_group_symbol="P 6/m m m")
    indices = miller.build_set(laue, anomalous_flag=False, d_min=0.8).indices()
    f2 = p1.structure_factors(d_min=0.79, algorithm="direct").f_calc()
    f2 = f2.customized_copy(data=flex.abs(f2.data()) ** 2).as_amplitude_array()
    lookup = {tuple(h): v for h, v in zip(f2.indices(), f2.data())}
    rng = np.random.default_rng(194)
    rows = []
    for h in indices:
        v = 0.05 * lookup.get(tuple(h), 0.0)
        if cs.space_group().is_sys_absent(h):
            v = abs(rng.normal(0.0, 0.8))
        else:
            v *= 1 + 0.03 * rng.normal()
        rows.append((tuple(h), v, max(1.5, np.sqrt(abs(v)) + 0.02 * abs(v))))
    return rows


NIAS_CELL = (3.619, 3.619, 5.034, 90.0, 90.0, 120.0)


def road_sievra(r):
    """sievra on the example's spinel file, Run; then a second job typed
    into the dialog, hexagonal NiAs (P 63/m m c) with its reflection file
    chosen through Browse..., Run, Exit: the groups nias.spg lists are the
    hexagonal groups whose operators (gemmi's) leave no strong observed
    reflection absent, each with gemmi's count of the absences it explains,
    P 63/m m c among those that explain the most."""
    ex.reference_modules("gemmi", "cctbx", "numpy")
    import gemmi
    import make_example_sievra as example
    r.copy_example("sievra")
    rows = nias_measurements()
    with open(os.path.join(r.work, "nias.hkl"), "w") as f:
        f.write("".join("%4d%4d%4d%8.2f%8.2f\n" % (*h, v, sig) for h, v, sig in rows))
    script = ["press Run", "type CodeFile: = nias", "type Title: = NiAs, Mo Kalpha, simulated with cctbx",
              "type Cell Parameters: = " + " ".join("%g" % v for v in NIAS_CELL),
              "choose Crystallographic System: = Hexagonal", "press Browse...", "file nias.hkl", "press Run",
              "press Exit"]
    if r.play("sievra", ["spinel.lcf"], script) is None:
        return
    r.checks.check(os.path.exists(os.path.join(r.work, "spinel.spg")), "the first job wrote no spinel.spg")
    report = ex.read_text(os.path.join(r.work, "nias.spg"), r.checks) or ""
    rows = example.reflections(os.path.join(r.work, "nias.hkl"))
    threshold = 0.01 * example.THRESHOLD * max(i for _, i, _ in rows)
    listed = re.findall(r"^\s+(\d+)\s{19}(.{12})\s{10}(.{16})\s*(\d+)\s*$", report, re.M)
    got = {}
    for number, symbol, hall, count in listed:
        n = example.absences(gemmi.symops_from_hall(hall.strip()), rows, threshold)
        got[int(number)] = int(count)
        r.checks.check(n == int(count), "%s (%s): %s absences, gemmi's operators %s" %
                       (symbol.strip(), hall.strip(), count, n))
    want = {}
    for number in range(168, 195):
        n = example.absences(gemmi.find_spacegroup_by_number(number).operations(), rows, threshold)
        if n is not None:
            want[number] = n
    r.checks.check(got == want, "groups listed %s, gemmi allows %s" % (sorted(got), sorted(want)))
    r.checks.check(bool(got) and got.get(194) == max(got.values()),
                   "P 63/m m c (194) does not explain the most absences: %s" % got)


def road_supercell(r):
    """supercell started without a file, which it asks for in its file
    selector: the satellites of a hexagonal cell (a = 5.43, c = 7.87 A,
    k = (0.12, 0.12, 0.31), computed with numpy from the reciprocal metric)
    searched on a grid whose box holds one k of the star; Enter closes it.
    The best k of hexagonal.sup is that k, its satellites at numpy's
    2theta."""
    ex.reference_modules("numpy")
    import math
    import numpy as np
    from make_example_vectrix import best_solution, satellite_faults, satellite_positions
    cell, k, lam, lines, tolerance = (5.43, 5.43, 7.87, 90.0, 90.0, 120.0), np.array([0.12, 0.12, 0.31]), 2.4, 12, 0.05
    a, b, c = cell[:3]
    al, be, ga = np.radians(cell[3:])
    gstar = np.linalg.inv(np.array([[a * a, a * b * math.cos(ga), a * c * math.cos(be)],
                                    [a * b * math.cos(ga), b * b, b * c * math.cos(al)],
                                    [a * c * math.cos(be), b * c * math.cos(al), c * c]]))
    observed = satellite_positions(k, gstar, lam, lines)
    text = ["Hexagonal cell, satellites of k = (0.12, 0.12, 0.31)",
            "! NOBS  TOL(degrees)  Nsol  Idat(1: 2theta)  Ind  Kvt(1: propagation vector)",
            "%d  %.2f  5  1  2  1" % (lines, tolerance), "! a b c alpha beta gamma lambda",
            "%.4f %.4f %.4f %.2f %.2f %.2f %.2f" % (cell + (lam,))] + ["%.3f" % t for t in observed] + [
            "! Lattice_Type (1: P)  Harmonics", "1 0",
            "! axe x=y z=0 y=z x=0 x=z y=0 Conditions (1: the ranges below)", "0 0 0 0 0 0 0 1",
            "! Kx_min Kx_max Ky_min Ky_max Kz_min Kz_max", "0.05 0.15 0.05 0.15 0.25 0.35",
            "! ndiv_a ndiv_b ndiv_c", "10 10 10", "! R_admis (%)", "5.0"]
    with open(os.path.join(r.work, "hexagonal.sat"), "w") as f:
        f.write("\n".join(text) + "\n")
    if r.play("supercell", [], ["file hexagonal.sat", "enter"]) is None:
        return
    sup = os.path.join(r.work, "hexagonal.sup")
    if not r.checks.check(" => List of the best" in (ex.read_text(sup, r.checks) or ""), "hexagonal.sup lists no solution"):
        return
    best, listed = best_solution(sup)
    r.checks.check(np.allclose(best, k, atol=6e-5), "best k %s, the satellites were made with %s" % (best, k))
    if r.checks.check(len(listed) == len(observed) and np.allclose(listed[:, 7], observed, atol=6e-4),
                      "satellites listed at %s, made at %s" % (listed[:, 7] if len(listed) else [], observed)):
        r.checks.failures += satellite_faults(listed, best, gstar, lam, tolerance)


CORUNDUM_SCENE = """!Title: Corundum Al2O3
SPACEG R -3 c
CELL     4.759011    4.759011   12.990970  90.0000  90.0000 120.0000   DISPLAY MULTIPLE
BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15
ATOM Al      Al      0.00000  0.00000  0.35230
ATOM O       O       0.30645  0.00000  0.25000
"""

# MnF2 (P 42/m n m): Mn on 2a with 4.6 muB along c, reversed on the body
# centre (the antiferromagnet), F on 4f.
MNF2_SCENE = """TITLE MnF2, the antiferromagnet
SPACEG P 42/m n m
CELL 4.8734 4.8734 3.3099 90 90 90
BOX -0.1 1.1 -0.1 1.1 -0.1 1.1
ATOM F F 0.3050 0.3050 0.0
{
LATTICE P
K 0.0 0.0 0.0
SYMM x,y,z
MSYM u,v,w,0.0
SYMM -x+1/2,y+1/2,-z+1/2
MSYM -u,v,-w,0.0
MATOM Mn1 Mn 0.0 0.0 0.0 SCALE 1.0 GROUP
SKP 1 1 0.0 0.0 4.6 0.0 0.0 0.0 0.0
}
"""


def road_vistaro(r):
    """vistaro on corundum's scene, then File > Open a tetragonal magnetic
    scene (MnF2), List magnetic moments (the listing shown and written as
    temp.dat of the working folder), Save as, Exit: every Mn the box
    holds, at the positions of gemmi's orbit of 2a in P 42/m n m, with
    4.6 muB along c on the corners and reversed on the body centres, the
    antiferromagnet of MnF2; the saved scene MnF2's, nothing of corundum's."""
    ex.reference_modules("gemmi", "numpy")
    import gemmi
    import numpy as np
    for name, text in (("corundum.kvw", CORUNDUM_SCENE), ("mnf2.kvw", MNF2_SCENE)):
        with open(os.path.join(r.work, name), "w") as f:
            f.write(text)
    script = ["menu File > Open", "file mnf2.kvw", "menu Magnetic structure > List magnetic moments",
              "copy Vistaro Magnetic list > moments.txt", "close Vistaro Magnetic list", "menu File > Save as",
              "file saved.kvw", "menu File > Exit"]
    if r.play("vistaro", ["corundum.kvw"], script) is None:
        return
    listing = (ex.read_text(os.path.join(r.work, "moments.txt"), r.checks) or "").splitlines()
    # The listing shown is temp.dat of the working folder, whole.
    temp = (ex.read_text(os.path.join(r.work, "temp.dat"), r.checks) or "").splitlines()
    r.checks.check(temp == listing and len(listing) > 10, "temp.dat holds %d lines, the window showed %d" %
                   (len(temp), len(listing)))
    got, position = {}, None
    for k, line in enumerate(listing):
        at = re.match(r"\s{0,8}(-?\d+\.\d+)\s+(-?\d+\.\d+)\s+(-?\d+\.\d+)\s*$", line)
        if at:
            position = np.array([float(v) for v in at.groups()])
        t = re.match(r"\s+\(\s*(-?\d+),\s*(-?\d+),\s*(-?\d+)\)\s*$", line)
        if t and position is not None:
            # The total after the components: the line below the dashes.
            total = next(l for l in listing[k + 1:] if l.strip() and not l.strip().startswith("-") and
                         len(l.split()) == 4)
            got[tuple(np.round(position + [int(v) for v in t.groups()], 4))] = np.array(
                [float(v) for v in total.split()[:3]])
    orbit = {tuple(np.round(np.mod(np.array(op.apply_to_xyz([0.0, 0.0, 0.0])), 1.0), 4))
             for op in gemmi.find_spacegroup_by_name("P 42/m n m").operations()}
    want = {}
    for p in orbit:
        for shift in np.ndindex(3, 3, 3):
            q = tuple(np.round(np.array(p) + np.array(shift) - 1, 4))
            if all(-0.1 - 1e-6 <= v <= 1.1 + 1e-6 for v in q):
                centre = abs(p[0] - 0.5) < 1e-6
                want[q] = np.array([0.0, 0.0, -4.6 if centre else 4.6])
    r.checks.check(set(got) == set(want), "the Mn drawn at %s, gemmi's orbit in the box %s" %
                   (sorted(got), sorted(want)))
    for q in set(got) & set(want):
        r.checks.check(np.allclose(got[q], want[q], atol=1e-3), "moment at %s: %s, MnF2's %s" % (q, got[q], want[q]))
    saved = ex.read_text(os.path.join(r.work, "saved.kvw"), r.checks) or ""
    r.checks.check("MATOM Mn1" in saved and re.search(r"ATOM\s+F\s", saved) and "Al" not in saved,
                   "saved.kvw is not MnF2's scene alone:\n" + saved)


def plane_nodes(picture):
    """The nodes of a 2D view in a picture of Orvane's window: the black
    drawing area (the rows and columns mostly black), the blue origin in
    it and the centres of the green dots, in pixels."""
    from PIL import Image
    image = Image.open(picture).convert("RGB")
    w, h = image.size
    px = image.load()
    black = lambda p: p[0] < 16 and p[1] < 16 and p[2] < 16  # noqa: E731
    rows = [y for y in range(h) if sum(black(px[x, y]) for x in range(w)) > 0.6 * w]
    cols = [x for x in range(w) if sum(black(px[x, y]) for y in rows) > 0.6 * len(rows)] if rows else []
    if not rows or not cols:
        return None, []
    green = lambda p: p[1] > 90 and p[1] > p[0] + 40 and p[1] > p[2] + 40  # noqa: E731
    blue = lambda p: p[2] > 120 and p[2] > p[0] + 60 and p[2] > p[1] + 60  # noqa: E731
    seen, origin, dots = set(), None, []
    for y in range(rows[0], rows[-1] + 1):
        for x in range(cols[0], cols[-1] + 1):
            if (x, y) in seen or not (green(px[x, y]) or blue(px[x, y])):
                continue
            kind = blue if blue(px[x, y]) else green
            stack, points = [(x, y)], []
            seen.add((x, y))
            while stack:
                a, b = stack.pop()
                points.append((a, b))
                for q in ((a + 1, b), (a - 1, b), (a, b + 1), (a, b - 1), (a + 1, b + 1), (a - 1, b - 1),
                          (a + 1, b - 1), (a - 1, b + 1)):
                    if cols[0] <= q[0] <= cols[-1] and rows[0] <= q[1] <= rows[-1] and q not in seen and kind(px[q]):
                        seen.add(q)
                        stack.append(q)
            centre = (sum(p[0] for p in points) / len(points), sum(p[1] for p in points) / len(points))
            if kind is blue:
                origin = centre
            else:
                dots.append(centre)
    # The nodes surely in view: within the distance of the origin to the
    # nearest edge of the area.
    if origin is None:
        return None, []
    reach = min(origin[0] - cols[0], cols[-1] - origin[0], origin[1] - rows[0], rows[-1] - origin[1]) - 3
    return origin, [d for d in dots if math.dist(d, origin) < reach]


def plane_faults(picture, cell, group, d_min, what):
    """The dots of the hk0 plane in the picture against the nodes numpy's
    reciprocal metric and cctbx's absences give: the distances of the dots
    from the origin, over the nearest, those of the reflections h k 0 that
    cctbx does not call absent, within the reach of the picture and of
    d_min; and the directions of the nearest ones those of the lattice."""
    import numpy as np
    from cctbx import sgtbx
    origin, dots = plane_nodes(picture)
    if origin is None or len(dots) < 6:
        return ["%s: no plane of nodes in the picture (%d dots)" % (what, len(dots))]
    a, b, c = cell[:3]
    al, be, ga = np.radians(cell[3:])
    gstar = np.linalg.inv(np.array([[a * a, a * b * math.cos(ga), a * c * math.cos(be)],
                                    [a * b * math.cos(ga), b * b, b * c * math.cos(al)],
                                    [a * c * math.cos(be), b * c * math.cos(al), c * c]]))
    sg = sgtbx.space_group_info(group).group()
    nodes = []
    for h in range(-12, 13):
        for k in range(-12, 13):
            v = np.array([h, k, 0])
            s = math.sqrt(v @ gstar @ v)
            if 0 < s <= 1 / d_min + 1e-9 and not sg.is_sys_absent((h, k, 0)):
                nodes.append(s)
    seen = sorted(math.dist(d, origin) for d in dots)
    want = sorted(nodes)
    reach = seen[-1] / seen[0] * want[0]
    want = [s / want[0] for s in want if s <= reach * 1.001]
    seen = [d / seen[0] for d in seen]
    if len(seen) != len(want) or any(abs(x - y) > 0.04 * y for x, y in zip(seen, want)):
        return ["%s: the dots lie at %s of the nearest, numpy and cctbx put the nodes at %s" %
                (what, [round(v, 3) for v in seen], [round(v, 3) for v in want])]
    # The nearest ones: their number and the angles between them.
    near = [d for d in dots if math.dist(d, origin) < 1.03 * min(math.dist(e, origin) for e in dots)]
    step = 360.0 / len(near)
    angles = sorted(math.degrees(math.atan2(-(d[1] - origin[1]), d[0] - origin[0])) % 360 for d in near)
    gaps = [(angles[(i + 1) % len(angles)] - angles[i]) % 360 for i in range(len(angles))]
    if any(abs(g - step) > 2.5 for g in gaps):
        return ["%s: the nearest nodes are %s degrees apart, not %g" % (what, [round(g, 1) for g in gaps], step)]
    return []


def road_orvane(r):
    """orvane, File > Open rock salt (F m -3 m), then File > Open a hexagonal
    structure (ZnO, P 63 m c): in each picture the hk0 plane of nodes that
    numpy's reciprocal metric and cctbx's absences give, four nearest nodes
    at right angles for the first, six at 60 degrees for the second."""
    ex.reference_modules("cctbx", "numpy", "PIL")
    nacl = (5.6402, 5.6402, 5.6402, 90.0, 90.0, 90.0)
    files = {"nacl.lcf": "TITLE NaCl, neutrons 1.0 A\nCell %s\nSpgr F m -3 m\n"
                         "Atom Na  Na  0.0 0.0 0.0  0.50  0.02083\nAtom Cl  Cl  0.5 0.5 0.5  0.60  0.02083\n"
                         "RADIATION neutrons\nWAVE 1.0\nD_MIN 0.8\n" % " ".join("%g" % v for v in nacl),
             "zno.lcf": "TITLE ZnO wurtzite, neutrons 1.0 A\nCell %s\nSpgr %s\n" %
                        (" ".join("%g" % v for v in ZNO_CELL), ZNO_GROUP) +
                        "".join("Atom  %-3s %-2s %8.4f %8.4f %8.4f %6.3f %8.5f\n" % (l, el, *x, b, occ)
                                for l, el, x, b, occ in ZNO_ATOMS) + "RADIATION neutrons\nWAVE 1.0\nD_MIN 0.8\n"}
    for name, text in files.items():
        with open(os.path.join(r.work, name), "w") as f:
            f.write(text)
    if r.play("orvane", [], ["menu File > Open", "file nacl.lcf", "picture nacl.png", "menu File > Open",
                             "file zno.lcf", "picture zno.png", "menu File > Exit"]) is None:
        return
    r.checks.failures += plane_faults(os.path.join(r.work, "nacl.png"), nacl, "F m -3 m", 0.8, "rock salt")
    r.checks.failures += plane_faults(os.path.join(r.work, "zno.png"), ZNO_CELL, ZNO_GROUP, 0.8, "ZnO")


def road_orvane_title_naming_a_cell(r):
    """orvane, File > Open a triclinic input whose title names a cell (and a
    wave and a d-spacing): it opens, with the cell of its CELL line, and
    shows no box; a damaged WAVE value is refused naming its line."""
    with open(os.path.join(r.work, "tric.lcf"), "w") as f:
        f.write("TITLE a triclinic cell, wave 2.0, dmin 9\nCell 5 6 7 80 85 95\nSpgr P -1\n"
                "Atom Fe1 Fe 0 0 0 0.5 1.0\nRADIATION neutrons\nWAVE 1.0\nD_MIN 1.2\n")
    with open(os.path.join(r.work, "bad.lcf"), "w") as f:
        f.write("TITLE a cubic cell\nCell 5 5 5 90 90 90\nSpgr P m -3 m\nAtom Fe1 Fe 0 0 0 0.5 1.0\nWAVE 12x5\n")
    r.play("orvane", [], ["menu File > Open", "file tric.lcf", "picture tric.png", "menu File > Open", "file bad.lcf",
                          "box OK: Error reading the Wavelength (bad.lcf, line 5)", "menu File > Exit"])


def road_jorren(r):
    """jorren on a relative path with a folder, from the folder above it, as
    the README's row does: fourier runs, the plot window opens on the map
    at once, Exit: the map's peaks against cctbx."""
    ex.reference_modules("cctbx")
    import make_example_fourier as example
    folder = r.copy_example("fourier", into=os.path.join("examples", "fourier"))
    if r.play("jorren", [os.path.join("examples", "fourier", "rutile.inp")],
              ["picture map.png", "menu File > Exit on Graphics part", "menu Quit"]) is not None:
        example.check_results(folder, r.checks)
        r.checks.check(os.path.getsize(os.path.join(r.work, "map.png")) > 1000, "no picture of the map")


def road_tkr(r):
    """The toolbar on a CIF file with KORVEL naming the suite's data folder:
    Tools > Phaseport starts the console program in a terminal; its control
    file against gemmi."""
    ex.reference_modules("gemmi", "cctbx")
    import make_example_phaseport as example
    r.copy_example("phaseport")
    data = os.path.join(r.build, "data")
    if r.play("tkr", ["spinel.cif"], ["menu Tools > Phaseport", "wait spinel.kvc", "menu File > Exit"],
              env={"KORVEL": data}) is not None:
        r.terminal_ran("phaseport")
        r.checks.failures += example.check_control_file(r.work)


def refined_against_truth(r, listing):
    """Every refined value of the listing within four of its sigmas of the
    value the pattern was simulated with (examples/corundum_true.txt)."""
    import make_example_kv2k as kv2k_example
    text = ex.read_text(os.path.join(r.work, listing), r.checks) or ""
    got = kv2k_example.refined_parameters(text)
    truth = ex.simulated_values(os.path.join(EXAMPLES, "corundum_true.txt"))["corundum_xray"]
    r.checks.check(len(got) == len(truth), "%d refined parameters, %d simulated" % (len(got), len(truth)))
    for name, value in truth.items():
        if r.checks.check(name in got, "%s is not among the refined parameters" % name):
            v, s = got[name]
            r.checks.check(abs(v - value) <= 4 * s, "%s refined to %.6g +- %.2g, simulated %g" % (name, v, s, value))


def corundum(r):
    r.copy_example(None, only=("corundum_xray.kvc", "corundum_xray.dat"))


def road_tabrell(r):
    """tabrell job.kvc, File > Save, Tools > Korvel (kv2k on the saved file),
    the control file it rewrote reloaded, Exit: the refinement of what
    Tabrell wrote against the simulation."""
    corundum(r)
    if r.play("tabrell", ["corundum_xray.kvc"], ["menu File > Save", "menu Tools > Korvel",
                                                  "box Yes: Re-load KVC File?", "menu File > Exit"]) is not None:
        refined_against_truth(r, "corundum_xray.out")


def road_tabrell_fix_and_refine_all(r):
    """tabrell job.kvc, Refinement > Background > Refine All (or Refinement >
    Instrumental > Fix All), OK, File > Save, Exit, with the example's
    numbering by hand (Aut 0) and with the automatic one (Aut 1), then kv2k
    on the saved file. Aut 1: kv2k runs it, refining the three background
    coefficients more (17 parameters) or the zero shift less (13). Aut 0: the
    save says what kv2k will make of it (the three new codes left fixed; the
    zero's number 7 left without a code, which kv2k refuses), and kv2k does
    so."""
    text = open(os.path.join(EXAMPLES, "corundum_xray.kvc")).read()
    job_line = text.index("\n", text.index("!Job Npr")) + 1
    cases = (("Background", "Refine All", 0, ["box OK: kv2k will leave fixed 3 refined code(s)"], 14, 0),
             ("Background", "Refine All", 1, [], 17, 0),
             ("Instrumental", "Fix All", 0, ["box OK: no refined code has the parameter number(s) 7 "], 14, 1),
             ("Instrumental", "Fix All", 1, [], 13, 0))
    for dialog, button, aut, said, refined, status in cases:
        tag = "%s_aut%d" % (button.split()[0].lower(), aut)
        folder = os.path.join(r.work, tag)
        os.makedirs(folder)
        shutil.copy(os.path.join(EXAMPLES, "corundum_xray.dat"), folder)
        with open(os.path.join(folder, "corundum_xray.kvc"), "w") as f:
            f.write(text[:job_line + 75] + str(aut) + text[job_line + 76:])  # the last field
        if r.play("tabrell", ["corundum_xray.kvc"],
                  ["press Refinement", "press " + dialog, "press " + button, "press OK", "press OK",
                   "menu File > Save"] + said + ["menu File > Exit"], cwd=folder, tag=tag) is None:
            continue
        done = unattended.run([r.program("kv2k"), "corundum_xray"], cwd=folder, capture_output=True, text=True,
                              env=dict(os.environ, OMP_NUM_THREADS="2"), time_limit=240)
        r.checks.check(done.returncode == status, "%s: kv2k on the saved file ended with %d:\n%s" % (
            tag, done.returncode, done.stdout[-1500:]))
        saved = open(os.path.join(folder, "corundum_xray.kvc")).read()
        count = int(re.search(r"^\s*(\d+)\s+!Number of refined parameters", saved, re.M).group(1))
        r.checks.check(count == refined, "%s: the saved file refines %d parameters, not %d" % (tag, count, refined))


def road_wkv2k(r):
    """wkv2k job.kvc, Run, Exit: its refinement against the simulation."""
    corundum(r)
    if r.play("wkv2k", ["corundum_xray.kvc"], ["menu Run", "menu Exit"]) is not None:
        refined_against_truth(r, "corundum_xray.out")


def started_programs(parent_pid):
    """The program files of the processes whose parent is parent_pid."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                stat_line = f.read()
            if int(stat_line[stat_line.rindex(")") + 2:].split()[1]) == parent_pid:
                found.append(os.path.realpath("/proc/%s/exe" % pid))
        except (OSError, ValueError, IndexError):
            pass
    return found


def road_wkv2k_edit_kvc(r):
    """wkv2k job.kvc, Edit KVC, from the build's bin folder and from the
    folder the build makes it in (two levels down), with no build folder on
    PATH: each starts the build's own Tabrell on the job (seen among its
    children, then the user exits)."""
    import subprocess
    import time
    corundum(r)
    real_tabrell = os.path.realpath(os.path.join(r.build, "tabrell", "tabrell"))
    for tag, program in (("bin", r.program("wkv2k")), ("gui", os.path.join(r.build, "korvel", "gui", "wkv2k"))):
        seen = os.path.join(r.work, "tabrell_seen_" + tag)
        script = os.path.join(r.work, tag + ".script")
        with open(script, "w") as f:
            f.write("menu Edit KVC\nwait %s\nmenu Exit\n" % os.path.basename(seen))
        env = {k: os.environ[k] for k in KEPT if k in os.environ}
        env.update({"PATH": r.stand_ins + ":/usr/bin:/bin", "HOME": os.path.join(r.work, "home"),
                    "XDG_RUNTIME_DIR": os.path.join(r.work, "runtime"), "QT_QPA_PLATFORM": "offscreen",
                    "KORVEL_UI_SCRIPT": script, "LANG": "C.UTF-8"})
        with open(os.path.join(r.work, tag + ".screen"), "w") as out:
            proc = subprocess.Popen([program, "corundum_xray.kvc"], cwd=r.work, env=env, stdout=out, stderr=out,
                                    stdin=subprocess.DEVNULL, start_new_session=True)
            started = []
            try:
                limit = time.time() + 120
                while proc.poll() is None and time.time() < limit:
                    started = started or [p for p in started_programs(proc.pid) if p == real_tabrell]
                    if started and not os.path.exists(seen):
                        open(seen, "w").close()
                    time.sleep(0.2)
            finally:
                try:
                    os.killpg(proc.pid, 9)
                except OSError:
                    pass
                proc.wait()
        screen = open(os.path.join(r.work, tag + ".screen"), errors="replace").read()
        r.checks.check(started, "%s: Edit KVC started no Tabrell of the build (%s):\n%s" % (program, real_tabrell,
                                                                                          screen[-1500:]))
        r.checks.check(proc.returncode == 0, "%s ended with status %s:\n%s" % (program, proc.returncode,
                                                                              screen[-1500:]))


def kv2k_profile(r):
    """The profile file of one refinement of the example, made by kv2k."""
    corundum(r)
    done = unattended.run([r.program("kv2k"), "corundum_xray"], cwd=r.work, capture_output=True, text=True,
                          env=dict(os.environ, OMP_NUM_THREADS="2"), time_limit=240)
    return r.checks.check(done.returncode == 0 and os.path.exists(os.path.join(r.work, "corundum_xray.prf")),
                          "kv2k made no profile file:\n" + done.stdout[-1500:])


def plotted(r, picture, colour, near=40):
    """Pixels of the picture within `near` of the colour in each channel."""
    from PIL import Image
    image = Image.open(os.path.join(r.work, picture)).convert("RGB")
    return sum(1 for p in image.getdata() if all(abs(a - b) <= near for a, b in zip(p, colour)))


def road_spectrel2006(r):
    """spectrel-2006 job.prf as the README says, on a first start (no
    preferences yet): the observed, calculated and difference curves in the
    picture of the window."""
    ex.reference_modules("PIL")
    if not kv2k_profile(r):
        return
    if r.play("spectrel-2006", ["corundum_xray.prf"], ["box OK: No preferences file", "picture plot.png",
                                                        "menu File > Exit"]) is not None:
        for name, colour in (("observed (red)", (255, 0, 0)), ("difference (blue)", (0, 0, 255))):
            r.checks.check(plotted(r, "plot.png", colour) > 300, "the %s points are not in the picture" % name)


def road_spectrel(r):
    """spectrel job.prf with KORVEL unset, the (hkl) list of the Rietveld
    plot options, Exit: every reflection of the job inside the pattern in
    bragg.hkl, and the profile in the picture."""
    ex.reference_modules("PIL")
    if not kv2k_profile(r):
        return
    if r.play("spectrel", ["corundum_xray.prf"],
              ["box OK: environment variable", "menu Rietveld plot options > (hkl) list", "picture plot.png",
               "menu File > Exit", "box Yes: really want to quit"]) is None:
        return
    listed = [l for l in (ex.read_text(os.path.join(r.work, "bragg.hkl"), r.checks) or "").splitlines() if l.strip()]
    # The profile's points: the 2theta range of the pattern.
    xs = [float(l.split("\t")[0]) for l in open(os.path.join(r.work, "corundum_xray.prf"))
          if re.match(r"^\s*[0-9.]+\t", l)]
    r.checks.check(len(listed) > 20, "bragg.hkl lists %d reflections" % len(listed))
    for line in listed:
        x = float(line.split()[1])
        r.checks.check(min(xs) - 1 <= x <= max(xs) + 1,
                       "bragg.hkl lists a reflection at %g, outside the pattern's %g..%g" % (x, min(xs), max(xs)))
    r.checks.check(plotted(r, "plot.png", (255, 0, 0)) > 300, "the observed points are not in the picture")


def road_esc_cancels_forms(r):
    """Esc in the forms of the kit, as a user closes them: Tabrell's General
    form with its title edited (Esc is Cancel: the saved file keeps its
    title), Spectrel's Options > Graduations (and every one-line text of
    every window shown whole, as the user looks at them all)."""
    corundum(r)
    kvc = os.path.join(r.work, "corundum_xray.kvc")
    title = open(kvc).readline()
    if r.play("tabrell", ["corundum_xray.kvc"], ["press General", "type Title: = not the title", "key Esc",
                                                  "menu File > Save", "menu File > Exit"], tag="tabrell") is not None:
        r.checks.check(open(kvc).readline() == title, "Esc in the General form did not cancel: the title is now %r" %
                       open(kvc).readline())
    if not kv2k_profile(r):
        return
    r.play("spectrel", ["corundum_xray.prf"],
           ["box OK: environment variable", "menu Options > Graduations", "key Esc", "menu Options > Graduations",
            "press Cancel", "menu File > Exit", "box Yes: really want to quit"], tag="spectrel")


def road_editor_asks_before_overwriting(r):
    """The toolbar's own editor (no editor program set) on a file another
    program appends a line to while it is open: Save asks, Cancel writes
    nothing (the appended line kept), Overwrite writes the text shown (the
    appended line gone, as the user chose), Reload shows the file as it
    now stands and a Save then asks nothing."""
    path = os.path.join(r.work, "notes.txt")
    for answer, kept in (("Cancel", True), ("Overwrite", False), ("Reload", True)):
        with open(path, "w") as f:
            f.write("first line\n")
        script = ["menu Tools > Text Editor", "append notes.txt = appended by another program", "press Save",
                  "box %s: has been changed on disk" % answer]
        script += ["press Save"] if answer == "Reload" else []
        script += ["close Korvel Suite Editor", "menu File > Exit"]
        if r.play("tkr", ["notes.txt"], script, tag="editor_" + answer.lower()) is None:
            continue
        text = open(path).read()
        r.checks.check(("appended by another program" in text) == kept and text.startswith("first line\n"),
                       "after %s the file holds: %r" % (answer, text))


NACL_LCF = ("TITLE NaCl\nCell 5.6402 5.6402 5.6402 90 90 90\nSpgr F m -3 m\n"
            "Atom Na  Na  0.0 0.0 0.0  0.50  0.02083\nRADIATION neutrons\nWAVE 1.0\nD_MIN 0.8\n")

# A number field of each window program's forms: how its form is reached,
# the field's label, what takes the form (the box then names the field),
# and what leaves it.
NUMBER_FIELDS = (
    ("gquillane", "quillane", ["spinel.red"], [], "Wavelength:", ["menu File > Save As"], "Wavelength",
     ["menu File > Exit", "box No: Save them before leaving?"]),
    ("gquillane", "quillane", ["spinel.red"], [], "Scale Factor:", ["menu File > Save As"], "Scale Factor",
     ["menu File > Exit", "box No: Save them before leaving?"]),
    ("vistaro", None, ["corundum.kvw"], ["menu Crystal Structure > Lattice parameters"], "a :", ["press OK"], "a",
     ["menu File > Exit"]),
    ("orvane", None, [], ["menu File > Open", "file nacl.lcf", "menu Crystal > Change d_min"], "D_Min (Angstroms)",
     ["press OK"], "D_Min (Angstroms)", ["press Cancel", "menu File > Exit"]),
    ("dunmoor", "dunmoor", [], ["menu File > Open", "file TiO2.lcf"], "Wavelength:", ["menu Pattern Calculation"],
     "Wavelength", ["menu File > Exit", "box No: Save them before leaving?"]),
)


def road_numbers_refused_naming_the_field(r):
    """A number field of each window program's forms given a number written
    with a comma, a word, and nothing: the form's OK (or the command that
    takes it) refuses it in a box naming the field and what it holds, the
    form staying; nothing is written."""
    for n, (program, example, args, opening, label, take, name, leave) in enumerate(NUMBER_FIELDS):
        for text, said in (("1,5", '"1,5" is not a number'), ("one", '"one" is not a number'),
                           ("", "no number is given")):
            if program == "gquillane" and text == "":
                continue  # ---- a blank wavelength or scale is none given: no line written
            tag = "%s_%d_%s" % (program, n, {"1,5": "comma", "one": "word", "": "empty"}[text])
            folder = os.path.join(r.work, tag)
            r.copy_example(example, into=tag) if example else os.makedirs(folder)
            with open(os.path.join(folder, "corundum.kvw"), "w") as f:
                f.write(CORUNDUM_SCENE)
            with open(os.path.join(folder, "nacl.lcf"), "w") as f:
                f.write(NACL_LCF)
            before = {f: open(os.path.join(folder, f), "rb").read() for f in os.listdir(folder)}
            box = "box OK: %s: %s" % (name, said)
            home = os.path.join(r.work, tag + "_home")
            os.makedirs(home)
            r.play(program, args, opening + ["type %s = %s" % (label, text)] + take + [box] + leave, cwd=folder,
                   env={"HOME": home}, tag=tag)
            for f, data in before.items():
                r.checks.check(open(os.path.join(folder, f), "rb").read() == data,
                               "%s: %s was written after %r was refused" % (program, f, text))


# Each program's File > Save over the file it opened: the example, how it is
# opened, the Save, and what it asks after a save it did not make.
SAVES = (
    ("gquillane", "quillane", "spinel.red", ["spinel.red"], [], ["menu File > Save"], []),
    ("tabrell", None, "corundum_xray.kvc", ["corundum_xray.kvc"], [], ["menu File > Save"],
     ["box No: Re-load KVC File?"]),
    ("gvaldris", "valdris", "spinel.lcf", [], ["menu File > Open...", "file spinel.lcf"], ["menu File > Save"], []),
    ("dunmoor", "dunmoor", "TiO2.lcf", [], ["menu File > Open", "file TiO2.lcf"], ["menu File > Save"], []),
    ("tkr", None, "notes.txt", ["notes.txt"], ["menu Tools > Text Editor"], ["press Save"], []),
    ("vistaro", None, "corundum.kvw", ["corundum.kvw"], [], ["menu File > Save"], []),
)


def road_saves_ask_first(r):
    """Every Save over the file a window program opened: a file the user
    made read-only (mode 444) is not written (the box says so and offers
    another name; No keeps it, bytes and mode); a file another program
    changed on disk since it was opened is written over only on the user's
    word (No keeps the other change, Yes writes the program's own)."""
    for program, example, name, args, opening, save, after_no in SAVES:
        for case in ("read_only", "changed_no", "changed_yes"):
            tag = "%s_%s" % (program, case)
            folder = os.path.join(r.work, tag)
            if example or program not in ("tkr", "vistaro"):
                r.copy_example(example, into=tag)
            if program == "tabrell":
                r.copy_example(None, into=tag, only=("corundum_xray.kvc", "corundum_xray.dat"))
            path = os.path.join(folder, name)
            if program == "vistaro":
                os.makedirs(folder, exist_ok=True)
                with open(path, "w") as f:
                    f.write(CORUNDUM_SCENE)
            if program == "tkr":
                os.makedirs(folder, exist_ok=True)
                with open(path, "w") as f:
                    f.write("first line\n")
            end = ["close Korvel Suite Editor"] if program == "tkr" else []
            # A home of each case's own: no case opens the file a case before
            # it left in the settings.
            home = {"HOME": os.path.join(folder, "home")}
            os.makedirs(home["HOME"], exist_ok=True)
            if case == "read_only":
                os.chmod(path, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
                before = open(path, "rb").read()
                box = "box OK: is read-only" if program == "tkr" else "box No: is read-only"
                if r.play(program, args, opening + save + [box] + end + ["menu File > Exit"], cwd=folder, env=home,
                          tag=tag) is not None:
                    r.checks.check(open(path, "rb").read() == before and stat.S_IMODE(os.stat(path).st_mode) == 0o444,
                                   "%s: Save wrote over the read-only %s" % (program, name))
                os.chmod(path, stat.S_IRUSR | stat.S_IWUSR)
                continue
            answer = "No" if case == "changed_no" else "Yes"
            asked = "box %s: has been changed on disk" % (answer if program != "tkr" else
                                                          ("Cancel" if answer == "No" else "Overwrite"))
            # A first Save taken (so the program has read its file) before
            # another program changes it; the editor has read it as it shows.
            first = [] if program == "tkr" else save + ["idle"]
            script = opening + first + ["append %s = ! appended by another program" % name] + save + [asked]
            script += (after_no if answer == "No" else []) + end + ["menu File > Exit"]
            if r.play(program, args, script, cwd=folder, env=home, tag=tag) is None:
                continue
            kept = "appended by another program" in open(path, errors="replace").read()
            r.checks.check(kept == (answer == "No"), "%s: after %s to the question the file %s the other change" % (
                program, answer, "lost" if answer == "No" else "kept"))


def road_no_one_at_the_screen(r):
    """Window programs offscreen with no script, as a test starts them: the
    box spectrel shows at its start (KORVEL unset) ends it with exit 1 and
    the box's text, well before the time limit, instead of waiting for
    ever; wkv2k on a job refines it, then, idle with no one to close it,
    closes by itself with exit 0."""
    rc, screen = r.start("spectrel", [], None, tag="box", time_limit=120)
    r.checks.check(rc == 1 and "A modal box was shown with no one to answer it" in screen and
                   "KORVEL environment variable has not been set" in screen,
                   "spectrel ended with status %d:\n%s" % (rc, screen[-1500:]))
    corundum(r)
    rc, screen = r.start("wkv2k", ["corundum_xray.kvc"], None, tag="idle", time_limit=120)
    if r.checks.check(rc == 0 and "with no one to give it" in screen,
                      "wkv2k ended with status %d:\n%s" % (rc, screen[-1500:])):
        refined_against_truth(r, "corundum_xray.out")


COMMA_LOCALES = ("de_DE.UTF-8", "fr_FR.UTF-8")


def made_locale(r, name, source, charmap):
    """The environment of locale `name` made with localedef from `source`
    and `charmap` in a folder of the road's own (LOCPATH), so no locale
    needs installing. Exits 77 without localedef or the locales' sources
    (Debian's locales package)."""
    import subprocess
    folder = os.path.join(r.work, "locales")
    os.makedirs(folder, exist_ok=True)
    try:
        done = subprocess.run(["localedef", "-i", source, "-f", charmap, os.path.join(folder, name)],
                              capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
    except OSError as e:
        print("no localedef to make %s: %s" % (name, e), file=sys.stderr)
        sys.exit(77)
    if done.returncode not in (0, 1) or not os.path.isdir(os.path.join(folder, name)):
        print("localedef cannot make %s: %s" % (name, done.stderr), file=sys.stderr)
        sys.exit(77)
    return {"LOCPATH": folder, "LANG": name, "LC_ALL": name}


def locale_answer(env, code):
    """What Python prints of `code` under the locale of `env`."""
    import subprocess
    return subprocess.run([sys.executable, "-c", "import ctypes, locale; locale.setlocale(locale.LC_ALL, ''); " + code],
                          capture_output=True, text=True, env=dict(os.environ, **env), timeout=60,
                          stdin=subprocess.DEVNULL).stdout.strip()


def comma_locales(r):
    """The environment of each comma-decimal locale (made_locale), each
    checked to write its decimal point as a comma."""
    envs = {}
    for name in COMMA_LOCALES:
        env = made_locale(r, name, name.split(".")[0], "UTF-8")
        point = locale_answer(env, "print(locale.localeconv()['decimal_point'])")
        r.checks.check(point == ",", "%s writes its decimal point as %r, not a comma" % (name, point))
        envs[name] = env
    return envs


def folder_files(folder):
    """{relative path: bytes} of every file under the folder."""
    found = {}
    for top, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(top, n)
            found[os.path.relpath(path, folder)] = open(path, "rb").read()
    return found


def road_comma_locales(r):
    """Every worked example through the window programs' own roads under
    de_DE.UTF-8 and fr_FR.UTF-8 (comma decimals, where strtod reads "1.5"
    as 1 and printf writes "1,5"): wkv2k's refinements of corundum, of
    forsterite's single-crystal data, of nickel's time-of-flight pattern and
    of MnF2's magnetic structure, Tabrell's
    save of its control file and its CIF import of spinel, Spectrel's
    command file on the pattern, Dunmoor's calculation of rutile. Each
    writes the same files, byte for byte, as under C; what differs between
    two runs under C (the date and the time of a run) is left out."""
    envs = comma_locales(r)
    base = os.path.join(EXAMPLES, "")

    def job(tag, locale_env):
        top = os.path.join(r.work, tag)
        plans = {
            "wkv2k": (("corundum_xray.kvc", "corundum_xray.dat"), "wkv2k", ["corundum_xray.kvc"],
                      ["menu Run", "menu Exit"]),
            "wkv2k_single_crystal": (("kv2k_single_crystal/forsterite.kvc", "kv2k_single_crystal/forsterite.int"),
                                     "wkv2k", ["forsterite.kvc"], ["menu Run", "menu Exit"]),
            "wkv2k_tof": (("kv2k_tof/nickel.kvc", "kv2k_tof/nickel.dat"), "wkv2k", ["nickel.kvc"],
                          ["menu Run", "menu Exit"]),
            "wkv2k_magnetic": (("kv2k_magnetic/mnf2.kvc", "kv2k_magnetic/mnf2.dat"), "wkv2k", ["mnf2.kvc"],
                               ["menu Run", "menu Exit"]),
            "tabrell": (("corundum_xray.kvc", "corundum_xray.dat"), "tabrell", ["corundum_xray.kvc"],
                        ["menu File > Save", "menu File > Exit"]),
            "tabrell_cif": (("phaseport/spinel.cif",), "tabrell", [],
                            ["button Load CIF file", "file spinel.cif", "press OK", "menu Exit",
                             "box Yes: Save them first?"]),
            "spectrel": (("corundum_xray.dat",), "spectrel", ["job.cmd"], None),
            "dunmoor": (("dunmoor/TiO2.lcf",), "dunmoor", [],
                        ["menu File > Open", "file TiO2.lcf", "menu Pattern Calculation", "menu File > Exit"]),
        }
        for name, (files, program, args, script) in plans.items():
            folder = os.path.join(top, name)
            os.makedirs(folder)
            for f in files:
                shutil.copy(os.path.join(base, f), folder)
            env = dict(locale_env, HOME=os.path.join(r.work, "home_%s_%s" % (tag, name)))
            os.makedirs(env["HOME"])
            if program == "spectrel":
                # The numbers of the command file read as the files' numbers.
                os.makedirs(os.path.join(folder, "own"))
                with open(os.path.join(folder, "job.cmd"), "w") as f:
                    f.write("FILE corundum_xray.dat 1\nSHIFT_X 0.125\nMULTIPLY_Y 1.5\nSAVE_AS_XY\n")
                env["SPECTREL"] = os.path.join(folder, "own")
            rc, screen = r.start(program, args, script, cwd=folder, env=env, tag="%s_%s" % (tag, name))
            r.checks.check(rc == 0, "%s (%s) ended with status %d:\n%s" % (name, tag, rc, screen[-1500:]))
        return {name: folder_files(os.path.join(top, name)) for name in plans}

    first, second = job("c1", {}), job("c2", {})
    for name, files in first.items():
        r.checks.check(len(files) > 1 and all(files.values()), "%s wrote nothing under C: %s" % (name, sorted(files)))
    same_as_under_c(r, first, second, {tag: job(tag, env) for tag, env in envs.items()})


def road_turkish_locales(r):
    """The window programs' own files under tr_TR.UTF-8 and tr_TR.ISO-8859-9,
    where the C library's toupper('i') is 'i' (0xDD in ISO-8859-9): Dunmoor's
    open and save of the shipped TiO2.lcf and its open of a CIF, Sievra's job
    with its keywords in small letters, Tabrell's save and CIF import,
    GQuillane's save of its control file. Each writes the same files, byte for
    byte, as under C (the date and time of a run left out)."""
    envs = turkish_locales(r)
    base = os.path.join(EXAMPLES, "")
    with open(os.path.join(base, "sievra", "spinel.lcf")) as f:
        # Keywords in small letters, with an i in them (file, titl, syst, cent).
        sievra_small = "".join(l[:4].lower() + l[4:] if l[:1].isalpha() else l for l in f.read().splitlines(True))

    def job(tag, locale_env):
        top = os.path.join(r.work, tag)
        plans = {
            "dunmoor": (("dunmoor/TiO2.lcf",), "dunmoor", [],
                        ["menu File > Open", "file TiO2.lcf", "menu File > Save as ...", "file saved.lcf",
                         "menu File > Exit"]),
            "dunmoor_cif": (("phaseport/spinel.cif",), "dunmoor", [],
                            ["menu File > Open", "file spinel.cif", "menu File > Save as ...", "file from_cif.lcf",
                             "menu File > Exit"]),
            "sievra": (("sievra/spinel.hkl",), "sievra", ["small.lcf"], ["press Run", "press Exit"]),
            "tabrell": (("corundum_xray.kvc", "corundum_xray.dat"), "tabrell", ["corundum_xray.kvc"],
                        ["menu File > Save", "menu File > Exit"]),
            "tabrell_cif": (("phaseport/spinel.cif",), "tabrell", [],
                            ["button Load CIF file", "file spinel.cif", "press OK", "menu Exit",
                             "box Yes: Save them first?"]),
            "gquillane": (("quillane/spinel.red", "quillane/spinel.hkl"), "gquillane", ["spinel.red"],
                          ["menu File > Save As", "file saved.red", "menu File > Exit"]),
        }
        for name, (files, program, args, script) in plans.items():
            folder = os.path.join(top, name)
            os.makedirs(folder)
            for f in files:
                shutil.copy(os.path.join(base, f), folder)
            if program == "sievra":
                with open(os.path.join(folder, "small.lcf"), "w") as f:
                    f.write(sievra_small)
            env = dict(locale_env, HOME=os.path.join(r.work, "home_%s_%s" % (tag, name)))
            os.makedirs(env["HOME"])
            rc, screen = r.start(program, args, script, cwd=folder, env=env, tag="%s_%s" % (tag, name))
            told = [l for l in screen.splitlines() if l.startswith("KORVEL_UI_SCRIPT:")]
            r.checks.check(rc == 0 and not told, "%s (%s) ended with status %d:\n%s" % (name, tag, rc,
                                                                                       "\n".join(told) or screen[-1500:]))
        return {name: folder_files(os.path.join(top, name)) for name in plans}

    first, second = job("c1", {}), job("c2", {})
    for name, files in first.items():
        r.checks.check(len(files) > 1 and all(files.values()), "%s wrote nothing under C: %s" % (name, sorted(files)))
    same_as_under_c(r, first, second, {tag: job(tag.replace(".", "_"), env) for tag, env in envs.items()})


def same_as_under_c(r, first, second, others):
    """Every file each job wrote under another locale, line by line as under
    C where two runs under C agree (the date and the time of a run differ)."""
    for tag, got_all in others.items():
        for name, files in first.items():
            got = got_all[name]
            r.checks.check(sorted(got) == sorted(files), "%s under %s wrote %s, under C %s" % (
                name, tag, sorted(got), sorted(files)))
            for path, want in files.items():
                have = got.get(path)
                if have is None:
                    continue
                again = second[name].get(path, b"").split(b"\n")
                lines, other = want.split(b"\n"), have.split(b"\n")
                if len(other) != len(lines):
                    r.checks.check(False, "%s/%s under %s has %d lines, under C %d" % (name, path, tag, len(other),
                                                                                     len(lines)))
                    continue
                for k, (a, b) in enumerate(zip(lines, other)):
                    timed = k > 0 and b"CPU Time" in lines[k - 1] or b"CPU Time" in a
                    steady = k < len(again) and again[k] == a and not timed
                    if steady and a != b:
                        r.checks.check(False, "%s/%s line %d under %s: %r, under C %r" % (name, path, k + 1, tag, b, a))
                        break


TURKISH_LOCALES = (("tr_TR.UTF-8", "UTF-8"), ("tr_TR.ISO-8859-9", "ISO-8859-9"))


def turkish_locales(r):
    """The environment of each Turkish locale (made_locale), each checked to
    case the letter i as Turkish does."""
    envs = {}
    for name, charmap in TURKISH_LOCALES:
        env = made_locale(r, name, "tr_TR", charmap)
        # The C library's own upper case of i under it: never I.
        upper = locale_answer(env, "print(ctypes.CDLL(None).toupper(ord('i')))")
        r.checks.check(upper != str(ord("I")), "%s makes i upper case as I (%s): no Turkish casing to test" % (name, upper))
        envs[name] = env
    return envs


def road_tabrell_job_folder(r):
    """tabrell B/job.kvc started from the folder above, its settings naming
    another folder A as the last one: Save As and Open offer B, the open
    job's folder (a name typed alone lands there), not A."""
    last = os.path.join(r.work, "A")
    job = r.copy_example(None, into="B", only=("corundum_xray.kvc", "corundum_xray.dat"))
    os.makedirs(last)
    os.makedirs(os.path.join(r.work, "home", ".kvs"))
    with open(os.path.join(r.work, "home", ".kvs", "tabrell.set"), "w") as f:
        f.write("! Last Directory Worked\n  LastDirectory = %s\n" % last)
    if r.play("tabrell", ["B/corundum_xray.kvc"], ["menu File > Save As...", "file @saved.kvc", "menu File > Open ...",
                                                    "file @corundum_xray.kvc", "menu File > Exit"]) is None:
        return
    r.checks.check(os.path.exists(os.path.join(job, "saved.kvc")) and not os.path.exists(os.path.join(last, "saved.kvc")),
                   "Save As offered %s, not the job's folder %s" % (os.listdir(last), job))


def road_enter_presses_default(r):
    """Enter in a form, as a user confirms it from the keyboard: Vistaro's
    Lattice parameters with a typed in, Enter, then the scene saved (the new
    cell in it); Tabrell's General form with its title edited, Enter, then
    File > Save (the new title in the file); Tab and Shift+Tab on the way;
    Orvane's XYZ limits, opening with the focus in their grid, closed by
    Enter."""
    with open(os.path.join(r.work, "corundum.kvw"), "w") as f:
        f.write(CORUNDUM_SCENE)
    if r.play("vistaro", ["corundum.kvw"], ["menu Crystal Structure > Lattice parameters", "type a : = 6.25",
                                             "key Shift+Tab", "key Tab", "key Enter", "menu File > Save as",
                                             "file saved.kvw", "menu File > Exit"], tag="vistaro") is not None:
        saved = ex.read_text(os.path.join(r.work, "saved.kvw"), r.checks) or ""
        cell = re.search(r"^CELL\s+(\S+)", saved, re.M)
        r.checks.check(cell and abs(float(cell.group(1)) - 6.25) < 1e-4,
                       "Enter in the Lattice parameters did not apply a = 6.25: %s" % (cell.group(0) if cell else saved))
    corundum(r)
    kvc = os.path.join(r.work, "corundum_xray.kvc")
    if r.play("tabrell", ["corundum_xray.kvc"], ["press General", "type Title: = titled from the keyboard", "key Enter",
                                                  "menu File > Save", "menu File > Exit"], tag="tabrell") is not None:
        r.checks.check("titled from the keyboard" in open(kvc).readline(),
                       "Enter in the General form did not apply the title: %r" % open(kvc).readline())
    # A form that opens with the focus in its grid (no cell being edited):
    # Enter is its OK too, so the menu is reached again.
    with open(os.path.join(r.work, "nacl.lcf"), "w") as f:
        f.write("TITLE NaCl\nCell 5.6402 5.6402 5.6402 90 90 90\nSpgr F m -3 m\n"
                "Atom Na  Na  0.0 0.0 0.0  0.50  0.02083\nRADIATION neutrons\nWAVE 1.0\nD_MIN 0.8\n")
    r.play("orvane", [], ["menu File > Open", "file nacl.lcf", "menu Crystal > Setting Limits in XYZ", "key Enter",
                          "menu File > Exit"], tag="orvane")


def road_command_file_refusal_ends_at_once(r):
    """spectrel on a command file whose FILE names no file, with no one at
    the screen: the refusal ends it at once (well before the 20 s a box
    waits for an answer under test), with exit code 1 and the refusal on
    its screen; a good command file still runs to its end with 0."""
    import time
    os.makedirs(os.path.join(r.work, "own"))
    r.copy_example(None, only=("corundum_xray.dat",))
    for name, text in (("bad.cmd", "FILE absent.dat 1\nSAVE_AS_XY\n"), ("good.cmd", "FILE corundum_xray.dat 1\nSAVE_AS_XY\n")):
        with open(os.path.join(r.work, name), "w") as f:
            f.write(text)
    env = {"SPECTREL": os.path.join(r.work, "own")}
    began = time.time()
    rc, screen = r.start("spectrel", ["bad.cmd"], None, env=env, tag="bad", time_limit=120)
    took = time.time() - began
    r.checks.check(rc == 1 and "absent.dat does not exist" in screen and took < 10,
                   "spectrel bad.cmd ended with status %d after %.1f s:\n%s" % (rc, took, screen[-1500:]))
    rc, screen = r.start("spectrel", ["good.cmd"], None, env=env, tag="good", time_limit=120)
    r.checks.check(rc == 0 and os.path.exists(os.path.join(r.work, "corundum_xray_dat.XY")),
                   "spectrel good.cmd ended with status %d:\n%s" % (rc, screen[-1500:]))


def road_vistaro_moments_unsaved(r):
    """vistaro's List magnetic moments in a folder where temp.dat cannot be
    written (a folder of that name stands there, as a read-only folder
    would refuse it, also to root): the list is shown all the same, headed
    by the file it could not write and why."""
    with open(os.path.join(r.work, "mnf2.kvw"), "w") as f:
        f.write(MNF2_SCENE)
    os.makedirs(os.path.join(r.work, "temp.dat", "in the way"))
    if r.play("vistaro", ["mnf2.kvw"], ["menu Magnetic structure > List magnetic moments",
                                         "copy Vistaro Magnetic list > moments.txt", "close Vistaro Magnetic list",
                                         "menu File > Exit"]) is None:
        return
    shown = ex.read_text(os.path.join(r.work, "moments.txt"), r.checks) or ""
    r.checks.check(shown.startswith(" => This list is not saved: cannot write ") and "temp.dat" in shown.splitlines()[0]
                   and "Atom : Mn1" in shown, "the list shown:\n" + shown[:600])


# The roads of every window program on its worked example.
EXAMPLE_ROADS = ("dunmoor", "gvaldris", "gquillane", "jorren", "tkr", "tabrell", "wkv2k", "spectrel", "spectrel2006",
                 "glyptor", "ferrisk", "sievra", "supercell", "vistaro", "orvane")


def road_main_windows_fit_the_screen(r):
    """Every window program on its example road on a 1024 x 768 screen (the
    offscreen platform's own screen of that size): as it waits for its user
    first, its main window and every window shown lie within the screen,
    and every control of them within reach (inside its window, or inside
    what the scroll area it is in scrolls through)."""
    # Qt takes the platform's arguments as Latin-1 and splits them at colons:
    # the screen file lies in a folder of plain letters of its own (the
    # tree's may hold a blank, a colon or a non-ASCII letter).
    base = tempfile.gettempdir()
    if not re.fullmatch(r"[A-Za-z0-9_./-]+", base):
        base = "/tmp"
    folder = tempfile.mkdtemp(prefix="korvel_screen_", dir=base)
    try:
        screen = os.path.join(folder, "screen_1024x768.json")
        with open(screen, "w") as f:
            f.write('{"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1024, "height": 768, '
                    '"logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}\n')

        def prepare(sub):
            sub.fits_first = True
        every_example_road(r, "small", {"QT_QPA_PLATFORM": "offscreen:configfile=" + screen}, (), prepare)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def every_example_road(r, tag, extra_env, dropped, prepare=None):
    """Each program's road on its example, in a folder of its own, with the
    environment changed so; the failures gathered as the road's own."""
    for name in EXAMPLE_ROADS:
        sub = Road(r.build, r.work, "%s_%s" % (tag, name))
        sub.extra_env, sub.dropped = dict(extra_env), dropped
        if prepare:
            prepare(sub)
        ROADS[name](sub)
        r.checks.failures += ["%s (%s): %s" % (name, tag, f) for f in sub.checks.failures]


def road_home_unset(r):
    """With HOME unset (cron, env -i), and with HOME ".", no program takes
    the folder it runs in for the user's: Tabrell on a job whose folder holds
    a planted .kvs/tabrell.set naming another program as Korvel runs the
    suite's kv2k on Tools > Korvel, not the planted one, says that it has no
    home, and leaves the planted file as it was; then every window program
    runs its worked example with HOME unset and with HOME ".", writing no
    settings of Qt's own into its job folder."""
    planted = "#!/bin/sh\ntouch planted.ran\n"
    for tag, dropped, extra in (("unset", ("HOME",), {}), ("dot", (), {"HOME": "."})):
        folder = os.path.join(r.work, tag)
        os.makedirs(os.path.join(folder, ".kvs"))
        for f in ("corundum_xray.kvc", "corundum_xray.dat"):
            shutil.copy(os.path.join(EXAMPLES, f), folder)
        program = os.path.join(folder, "planted.sh")
        with open(program, "w") as f:
            f.write(planted)
        os.chmod(program, stat.S_IRWXU)
        settings = "! Executable Korvel program\n  Korvel = %s\n" % program
        with open(os.path.join(folder, ".kvs", "tabrell.set"), "w") as f:
            f.write(settings)
        r.extra_env, r.dropped = extra, dropped
        screen = r.play("tabrell", ["corundum_xray.kvc"], ["menu Tools > Korvel", "box Yes: Re-load KVC File?",
                                                            "menu File > Exit"], cwd=folder, tag="planted_" + tag)
        r.extra_env, r.dropped = {}, ()
        if screen is None:
            continue
        r.checks.check(not os.path.exists(os.path.join(folder, "planted.ran")),
                       "HOME %s: Tools > Korvel ran the program a settings file in the job's folder named" % tag)
        r.checks.check(os.path.exists(os.path.join(folder, "corundum_xray.out")),
                       "HOME %s: Tools > Korvel did not run kv2k" % tag)
        r.checks.check(open(os.path.join(folder, ".kvs", "tabrell.set")).read() == settings,
                       "HOME %s: the settings file in the job's folder was rewritten" % tag)
        r.checks.check("tabrell: HOME is not set" in screen, "HOME %s: tabrell did not say it has no home:\n%s" % (
            tag, screen[-800:]))
    every_example_road(r, "unset", {}, ("HOME",))
    every_example_road(r, "dot", {"HOME": "."}, ())
    # Qt's own settings (the file selectors' folder and view) go to no file
    # without a home: none is written into a job folder.
    for top, folders, files in os.walk(r.work):
        r.checks.check(".config" not in folders and "QtProject.conf" not in files,
                       "Qt's own settings were written into the job folder %s" % top)


def road_home_read_only(r):
    """With a home that takes no file (its settings folder .kvs a file, the
    home itself read-only), every window program runs its worked example:
    settings that cannot be saved cost the settings, not the run."""
    def prepare(sub):
        home = os.path.join(sub.work, "home")
        with open(os.path.join(home, ".kvs"), "w") as f:
            f.write("not a folder\n")
        os.chmod(home, stat.S_IRUSR | stat.S_IXUSR)
    every_example_road(r, "read_only", {}, (), prepare)
    for top, folders, _ in os.walk(r.work):
        for d in folders:
            os.chmod(os.path.join(top, d), stat.S_IRWXU)  # so the next run can clear the road's folder


ROADS = {name[len("road_"):]: f for name, f in globals().items() if name.startswith("road_")}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ROADS:
        sys.exit("usage: window_roads.py {%s} BUILD_FOLDER WORK_FOLDER" % ",".join(sorted(ROADS)))
    road = Road(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]), sys.argv[1])
    ROADS[sys.argv[1]](road)
    for f in road.checks.failures:
        print("FAILED: " + f, file=sys.stderr)
    if not road.checks.failures:
        print("window road %s: run to its end, the results agree" % sys.argv[1])
    return 1 if road.checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
