#!/usr/bin/env python3
"""Every program that takes a job, given its job from every kind of folder.

Each road of the table (a console program on the worked example it names,
or a window program that opens the example's file from its command line,
on Qt's offscreen platform with a script as its user) runs once per kind of
folder, each time in a fresh copy of the example:

  in its folder            the job named bare, from its own folder
  from the folder above    job.folder/code
  by absolute path         /.../job/code, from an unrelated empty folder
  through a symlink        link/code, link naming the job's folder
  dot, blank, apostrophe,  a relative path deeper than 150 characters
  non-ASCII, decomposed    through folders whose names hold that character
                           (an accent as its own character, NFD, in the last)
  through a link to a link lnk_two/code, a relative link to a relative
                           link to the job's folder
  ending in a blank        "job /code", the job's folder named with a blank
                           at its end
  in a linked folder       the job named bare, from its folder reached
                           through a symlink (the program sees the real path)
  named like a job file    job.kvc/code, a folder named as the job file is
  named with a blank       "my code", the job's files renamed so, bare
  named a.b, a.b.c         "code.low", "code.10K.low", the job's files
                           renamed so, bare
  named with a backslash,  "back\\code", and the job file named in 250
  named in 250 bytes       bytes (less where a file the run writes would
                           pass the limit of a name), for the programs
                           that write results (kv2k, Valdris, Pairwell,
                           Phaseport, Fourier)
  read-only folder         the job named bare in its folder, which no one
                           may write (as root: a read-only bind mount in a
                           mount namespace of the run's own)
  full disk                the job named bare in its folder, on a disk full
                           once the job's files are on it (as root only: a
                           file system in memory in a mount namespace)

Every run must end with exit code 0 (a window program with its script
played to the end), give the same numbers as the run in
the job's folder (each text file it wrote, its numbers compared after the
path of the job and the times of the run are taken out), write every file
beside the job and nothing in the folder it was started from (nor in the
folders between), and every text file it wrote, and its screen, must name
a file of the job whole: each place where the job's folder begins as it was
given must go on to that whole folder (a name cut by a fixed width anywhere
after its first six characters fails).

A file that names other files for a program reading it from its own folder
(a VESTA scene, a Fourier or Superflip input) must also be the same text
from every folder, and every file it names must be found from its folder.

A renamed job must write every result under its new name (the file the
road names with its code renamed), name itself whole ("my code" never cut
at its blank) and give the same numbers. In a read-only folder or on a full
disk a program that writes must fail (or show a box), naming a file of the folder by its
whole path and the system's reason; one that only reads runs as anywhere.
Every CIF written is read by gemmi, every Fourier input written (a
template of kv2k) is run by fourier in its folder, and every control file,
profile and scene written opens in its folder in the program it is for:
kv2k reads the .kvc whole (and runs it when its data file is beside it),
Spectrel-2006 the .prf with no box of error, and Vistaro the .kvw, whose
atoms it writes again as the file holds them.

Magsgi takes no job file (only answers) and Numfetch writes in the folder
it runs in by design (its -dir is the instrument's data archive); neither
is a road here.

    check_job_roads.py BUILD_FOLDER [ROAD...]

Exit status 0 when every run agrees, 1 otherwise. Programs are started
through tools/unattended.py, each with a time limit, several at once."""
import concurrent.futures
import hashlib
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
EXAMPLES = os.path.join(ROOT, "examples")
sys.path.insert(0, HERE)
import unattended  # noqa: E402

WORKERS = 8  # most runs take well under a second; the slow ones wait, idle
TIME_LIMIT = 120

# A terminal for the window programs that start a console program in one:
# the command after -e, run at once without a window.
XTERM = """#!/bin/sh
while [ $# -gt 0 ] && [ "$1" != "-e" ]; do shift; done
[ $# -gt 0 ] && shift
exec "$@"
"""


class Road:
    """A program on a job: `args` holds "{job}" for the job's folder as given
    (blank in the job's own folder, else ending with '/'); `files` are the
    example's files (paths under examples/, or names of MADE), copied into
    the job's folder; `results` the files the run must write there; `noisy`
    the files whose numbers hold counting noise drawn afresh by each run
    (their names are checked, not their numbers); `same` the files that must
    be the same, byte for byte, but for their lines of times, as the run in
    the job's folder wrote them (a file that names no folder)."""

    def __init__(self, name, program, files, args, results, script=None, noisy=(), slow=False, same=(), job=None,
                 named_inside=False, cut_at_dot=False):
        self.name, self.program, self.files, self.args = name, program, files, args
        self.results, self.script, self.noisy, self.slow, self.same = results, script, noisy, slow, same
        # The job's own file, renamed in the forms that rename the job; its
        # code (the name less its extension) begins the names of its results.
        self.job = job or os.path.basename(files[0])
        # The results are named inside the job file (quillane's OUTFIL), not by its name.
        self.named_inside = named_inside
        # The results are named by the job's name cut at its first dot
        # (rigidor: benzene.low.lcf writes benzene.tkvc).
        self.cut_at_dot = cut_at_dot
        self.code = os.path.splitext(self.job)[0]
        # kv2k finds the data file by the job's code: renamed with it.
        self.renamed = {self.job} | {os.path.basename(f) for f in files
                                     if program in ("kv2k", "wkv2k") and os.path.splitext(os.path.basename(f))[0] ==
                                     self.code and os.path.splitext(f)[1] in (".dat", ".int")}

    def new_name(self, name, rename):
        """A name beginning with the job's code, the code renamed."""
        if rename is None or not name.startswith(self.code):
            return name
        return rename(self.code) + name[len(self.code):]


def ex(folder, *names):
    return [os.path.join(folder, n) for n in names]


CORUNDUM = ["corundum_xray.kvc", "corundum_xray.dat"]
# The corundum job asking for its CIF and VESTA files (Rpa -1) with a
# Fourier template (Fou 3), or for Superflip's and EDMA's inputs (Fou 7).
EXPORTS = {"corundum_cif": (-1, 3), "corundum_flip": (0, 7)}
# Files a road takes from an earlier run of another program, or made from an
# example (made once).
MADE = {"corundum_xray.prf", "corundum_xray1.kvw", "LiFePO4_fch.lcf", "ref.kvc", "abc1.dat", "abc2.dat",
        "temps.txt"} | {c + e for c in EXPORTS for e in (".kvc", ".dat")}
# A series on two copies of the X-ray pattern, its temperatures in a file;
# the control file asks for the distances with restraints (Jdi 3) and the
# powder CIF (Rpa -1).
SERIES = ["ref.kvc", "abc1.dat", "abc2.dat", "temps.txt"]
SERIES_RESULTS = ["abc1_1.dis", "abc2_1.dis", "abc1.prf", "abc2.prf", "abc1_prof.cif", "abc2_prof.cif",
                  "LTCX_Restraints_1.tkvc", "ref_1.dis", "ref.log", "ref.kvc"]

ROADS = [
    Road("kv2k", "kv2k", CORUNDUM, ["{job}corundum_xray"],
         ["corundum_xray.out", "corundum_xray.sum", "corundum_xray.prf", "corundum_xray.kvc.old"],
         same=["corundum_xray.kvc"]),
    Road("kv2k.series", "kv2k", SERIES, ["seq", "{job}ref", "{job}abc", "1", "2", "ynnyn", "-temp", "{job}temps.txt"],
         SERIES_RESULTS, same=["ref.kvc"]),
    Road("kv2k.cif", "kv2k", ["corundum_cif.kvc", "corundum_cif.dat"], ["{job}corundum_cif"],
         ["corundum_cif.vesta", "corundum_cif.cif", "corundum_cif.inp", "corundum_cif.fou"]),
    Road("kv2k.superflip", "kv2k", ["corundum_flip.kvc", "corundum_flip.dat"], ["{job}corundum_flip"],
         ["corundum_flip.spf", "corundum_flip.fou"]),
    Road("kv2k.two_patterns", "kv2k", ["corundum_both.kvc", "corundum_xray.dat", "corundum_neutron.dat"],
         ["{job}corundum_both"], ["corundum_both.out", "corundum_both.sum", "corundum_both.kvc.old"]),
    Road("kv2k.tof", "kv2k", ex("kv2k_tof", "nickel.kvc", "nickel.dat"), ["{job}nickel"],
         ["nickel.out", "nickel.sum", "nickel.prf", "TOF_irf_file.irf"]),
    Road("kv2k.magnetic", "kv2k", ex("kv2k_magnetic", "mnf2.kvc", "mnf2.dat"), ["{job}mnf2"],
         ["mnf2.out", "mnf2.sum", "mnf2.prf", "mnf22.mcif"]),
    Road("kv2k.single_crystal", "kv2k", ex("kv2k_single_crystal", "forsterite.kvc", "forsterite.int"),
         ["{job}forsterite"], ["forsterite.out", "forsterite.sum"]),
    Road("fourier", "fourier", ex("fourier", "rutile.inp", "rutile.fou"), ["{job}rutile"],
         ["rutile.fout", "rutile.pks", "rutile.bin"]),
    Road("pairwell", "pairwell", ex("pairwell", "rutile.lcf", "rutile_gr.dat"), ["{job}rutile", "--no-wait"],
         ["rutile_pdf.out", "rutile_new.lcf", "rutile.prf"]),
    Road("pairwell.new", "pairwell", ex("pairwell", "rutile.lcf", "rutile_gr.dat"),
         ["{job}rutile", "new", "--no-wait"], ["rutile_pdf.out", "rutile_new.lcf"]),
    Road("thermova", "thermova", ex("thermova", "CaTiO3.lcf", "CaTiO3.hkl"), ["--no-wait", "{job}CaTiO3"],
         ["CaTiO3.out", "CaTiO3_sol.lcf"]),
    Road("strativ", "strativ", ex("strativ", "graphite.stvx"), ["--no-wait", "{job}graphite.stvx"],
         ["graphite.out", "graphite.dat"], noisy=["graphite.dat"]),
    Road("valdris", "valdris", ex("valdris", "spinel.lcf"), ["{job}spinel", "--no-wait"],
         ["spinel.bvs", "spinel_sum.bvs", "spinel_gen.cif"]),
    Road("valdris.cif", "valdris", ex("ionwise", "LiFePO4.cif"), ["{job}LiFePO4.cif", "--no-wait"],
         ["LiFePO4.bvs", "LCF_file.lcf"]),
    Road("valdris.bvel", "valdris", ["LiFePO4_fch.lcf"], ["{job}LiFePO4_fch", "--no-wait"],
         ["LiFePO4_fch_str.vesta", "LiFePO4_fch_bvel.pgrid", "LiFePO4_fch_gen.cif"]),
    Road("valdris.list", "valdris", ex("valdris", "spinel.lcf") + ["list.buf"], ["{job}list.buf", "--no-wait"],
         ["list_glb.res", "spinel.bvs"], job="list.buf"),
    Road("ionwise", "ionwise", ex("ionwise", "LiFePO4.cif"), ["{job}LiFePO4.cif", "--no-wait"],
         ["LiFePO4.fch", "LiFePO4_fch.lcf"]),
    Road("ionwise.list", "ionwise", ex("ionwise", "LiFePO4.cif") + ["list.buf"], ["{job}list.buf", "--no-wait"],
         ["LiFePO4.fch", "LiFePO4_fch.lcf", "lcf_buffer.buf"], job="list.buf"),
    Road("quillane", "quillane", ex("quillane", "spinel.red", "spinel.hkl"), ["{job}spinel", "--no-wait"],
         ["spinel.int", "spinel.out"], named_inside=True),
    Road("phaseport", "phaseport", ex("phaseport", "spinel.cif"), ["{job}spinel.cif", "--no-wait"], ["spinel.kvc"]),
    Road("phaseport.buffer", "phaseport", ex("phaseport", "spinel.cif", "calc.buf"),
         ["-file", "{job}calc.buf", "--no-wait"], ["spinel.kvc"], job="calc.buf"),
    Road("magport", "magport", ex("magport", "mnf2.mcif", "inst_kvc.inf"), ["{job}mnf2", "--no-wait"], ["mnf2.kvc"]),
    Road("rigidor", "rigidor", ex("rigidor", "benzene.lcf"), ["{job}benzene", "--no-wait"], ["benzene.tkvc"],
         cut_at_dot=True),
    Road("vectrix", "vectrix", ex("vectrix", "tbmno3.sat"), ["--no-wait", "{job}tbmno3"], ["tbmno3.kup"]),
    # The window programs, each opening its file from the command line.
    Road("wkv2k.series", "wkv2k", SERIES, ["seq", "{job}ref", "{job}abc", "1", "2", "ynnyn", "-temp", "{job}temps.txt"],
         SERIES_RESULTS, script=["menu Exit"], same=["ref.kvc"]),
    Road("wkv2k", "wkv2k", CORUNDUM, ["{job}corundum_xray.kvc"], ["corundum_xray.out", "corundum_xray.prf"],
         script=["menu Run", "menu Exit"]),
    Road("gquillane", "gquillane", ex("quillane", "spinel.red", "spinel.hkl"), ["{job}spinel.red"],
         ["spinel.int", "spinel.out"], script=["menu Run", "close Quillane Text Editor", "menu File > Exit"],
         named_inside=True),
    Road("jorren", "jorren", ex("fourier", "rutile.inp", "rutile.fou"), ["{job}rutile.inp"], ["rutile.bin"],
         script=["menu File > Exit on Graphics part", "menu Quit"]),
    Road("tabrell", "tabrell", CORUNDUM, ["{job}corundum_xray.kvc"], ["corundum_xray.kvc"],
         script=["menu File > Save", "menu File > Exit"]),
    Road("sievra", "sievra", ex("sievra", "spinel.lcf", "spinel.hkl"), ["{job}spinel.lcf"], ["spinel.spg"],
         script=["press Run", "press Exit"]),
    Road("spectrel-2006", "spectrel-2006", ["corundum_xray.prf"], ["{job}corundum_xray.prf"], [],
         script=["box OK: No preferences file", "menu File > Exit"]),
    Road("vistaro", "vistaro", ["corundum_xray1.kvw"], ["{job}corundum_xray1.kvw"], [], script=["menu File > Exit"]),
    Road("tkr", "tkr", CORUNDUM, ["{job}corundum_xray.kvc"], [], script=["menu File > Exit"]),
    Road("spectrel", "spectrel", ["corundum_xray.prf"], ["{job}corundum_xray.prf"], [],
         script=["box OK: environment variable", "menu File > Exit", "box Yes: really want to quit"]),
    Road("gvaldris", "gvaldris", ex("valdris", "spinel.lcf"), ["{job}spinel.lcf"], ["spinel.bvs", "spinel_sum.bvs"],
         script=["menu Run", "close Valdris Text Editor", "menu File > Exit"]),
    # Its text window waits for Enter, which no one gives: it ends by itself
    # after 20 s, its results written.
    Road("supercell", "supercell", ex("supercell", "mnwo4.sat"), ["{job}mnwo4"], ["mnwo4.sup"], slow=True),
]

# What the list roads list: a structure of the job's folder.
LISTS = {"valdris.list": "spinel.lcf\n", "ionwise.list": "LiFePO4.cif\n"}


class Form:
    """A kind of folder: the job's folder, the folder the run starts from,
    the job's folder as the command gives it, and the accepted ways a
    written file may name that folder."""

    def __init__(self, tag, top, job, cwd, given, rename=None, read_only=False, cuts=True, full=False):
        self.tag, self.top, self.job, self.cwd, self.given = tag, top, job, cwd, given
        # cuts: whether a name beginning as the given folder does must go on
        # to all of it (not where the folder is named like the job's files).
        self.cuts = cuts
        # rename: the job's code -> the code it has in this form.
        self.rename, self.read_only, self.full = rename, read_only, full
        # Where every write is refused: the run must say so.
        self.refuses = read_only or full


# The renamed jobs: a blank after a word of its own (so a name cut at its
# blank shows as that word alone), and a point that is no extension.
BLANK_WORD = "Mira"
RENAMES = {"named with a blank": lambda code: BLANK_WORD + " " + code, "named a.b": lambda code: code + ".low",
           "named a.b.c": lambda code: code + ".10K.low"}


# The programs that write results, given a job of a name that is legal
# but unusual.
NAME_PROGRAMS = {"kv2k", "valdris", "pairwell", "phaseport", "fourier"}
# The longest tail a road's run adds to its job's code beyond the results
# listed (a kept copy, a list of refused reflections).
WRITES_LONGER = {"kv2k.series": len("_init_save.kvc"), "kv2k.single_crystal": len("_bad_refl.hkl")}


# Names that begin unlike any other folder a run names (CI's own copy of
# the tree lies in "beamtime 2026.03 ..." folders).
DEEP = {"dot": "scan.0042.d", "blank": "my scans of march", "apostrophe": "O'Hara's scans",
        "non-ASCII": "mesures de Zoë", "decomposed": "mesures de Zoe\u0308"}


def long_pad(road):
    """What the long name adds to the job's code: its file named in 250
    bytes, less where a file the run writes would then pass the limit of a
    name (255 bytes)."""
    pad = 250 - len(road.job.encode()) - 1
    tails = [len(r.encode()) - len(road.code.encode()) for r in road.results if r.startswith(road.code)]
    tails.append(WRITES_LONGER.get(road.name, 0))
    longest = len(road.code.encode()) + 1 + pad + max(tails)
    return pad - max(0, longest - 255)


def make_forms(top, road):
    """The folders of every kind under top (made, empty), for the road's job."""
    forms = []

    def job_in(*parts):
        p = os.path.join(top, *parts)
        os.makedirs(p)
        return p

    here = job_in("here", "job")
    forms.append(Form("in its folder", top, here, here, ""))
    forms.append(Form("from the folder above", top, job_in("above", "job.folder"), os.path.join(top, "above"),
                      "job.folder/"))
    absolute = job_in("absolute", "job")
    forms.append(Form("by absolute path", top, absolute, job_in("elsewhere"), absolute + "/"))
    linked = job_in("linked", "job")
    frm = job_in("through")
    os.symlink(linked, os.path.join(frm, "link"))
    forms.append(Form("through a symlink", top, linked, frm, "link/"))
    # A relative link to a relative link to the folder.
    chained = job_in("chained", "job")
    chain = job_in("chain")
    os.symlink(os.path.join("..", "chained", "job"), os.path.join(chain, "lnk_one"))
    os.symlink("lnk_one", os.path.join(chain, "lnk_two"))
    forms.append(Form("through a link to a link", top, chained, chain, "lnk_two/"))
    forms.append(Form("ending in a blank", top, job_in("blank_end", "job "), os.path.join(top, "blank_end"),
                      "job /"))
    for tag, name in DEEP.items():
        start = job_in(tag.replace("-", "_"))
        rel = []
        while len("/".join(rel)) <= 150:
            rel.append("%s %d" % (name, len(rel)) if " " in name else "%s.%d" % (name, len(rel)))
        rel.append("job")
        forms.append(Form(tag, top, job_in(tag.replace("-", "_"), *rel), start, "/".join(rel) + "/"))
    # The job's folder reached through a link and the run started there: the
    # program finds the real path as its folder, the user typed the linked one.
    job_in("linked_here", "job")
    os.symlink(os.path.join(top, "linked_here", "job"), os.path.join(job_in("through_here"), "link"))
    in_link = os.path.join(top, "through_here", "link")
    forms.append(Form("in a linked folder", top, in_link, in_link, ""))
    forms.append(Form("named like a job file", top, job_in("named", road.job), os.path.join(top, "named"),
                      road.job + "/", cuts=False))
    for tag, rename in RENAMES.items():
        p = job_in(tag.replace(" ", "_").replace(".", "_"), "job")
        forms.append(Form(tag, top, p, p, "", rename=rename))
    # Names the system takes as they stand: a backslash is a character of a
    # name here, and a job file of 250 bytes leaves room for its results.
    if road.program in NAME_PROGRAMS:
        forms.append(Form("named with a backslash", top, job_in("backslash", "job"), os.path.join(top, "backslash", "job"),
                          "", rename=lambda code: "back\\" + code))
        pad = long_pad(road)
        forms.append(Form("named in 250 bytes", top, job_in("long_name", "job"), os.path.join(top, "long_name", "job"),
                          "", rename=lambda code: code + "_" + "n" * pad))
    p = job_in("read_only", "job")
    forms.append(Form("read-only folder", top, p, p, "", read_only=True))
    if os.geteuid() == 0:
        p = job_in("full_disk", "job")
        forms.append(Form("full disk", top, p, p, "", full=True))
    return forms


def environment(work):
    stand_ins = os.path.join(work, "stand-ins")
    env = {k: os.environ[k] for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS") if k in os.environ}
    env.update({"PATH": stand_ins + ":/usr/bin:/bin", "HOME": os.path.join(work, "home"),
                "XDG_RUNTIME_DIR": os.path.join(work, "runtime"), "QT_QPA_PLATFORM": "offscreen",
                "OMP_NUM_THREADS": "1", "OMP_WAIT_POLICY": "passive", "LANG": "C.UTF-8"})
    return env


def snapshot(top, skip=None):
    """Path -> digest of every entry under top (links as their target
    text), but the folder skip."""
    out = {}
    for folder, dirs, files in os.walk(top):
        if skip and os.path.abspath(folder) == skip:
            dirs[:] = []
            continue
        for name in dirs + files:
            p = os.path.join(folder, name)
            rel = os.path.relpath(p, top)
            if os.path.islink(p):
                out[rel] = "link " + os.readlink(p)
            elif os.path.isfile(p):
                with open(p, "rb") as f:
                    out[rel] = hashlib.sha1(f.read()).hexdigest()
            else:
                out[rel] = "folder"
        dirs[:] = [d for d in dirs if not os.path.islink(os.path.join(folder, d))]
    return out


TIMES = re.compile(rb"CPU|[Tt]ime|TIME|[Dd]ate|DATE|[Ss]econds|[Mm]inutes|\b\d\d:\d\d\b|\d{4}-\d\d-\d\d|\b\d\d[-./]\d\d[-./]\d{4}\b|"
                   rb"\b(Mon|Tue|Wed|Thu|Fri|Sat|Sun)\b|\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\b")
NUMBER = re.compile(rb"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eEdD][-+]?\d+)?")


# Files that name other files for a program that reads them from their own
# folder: extension -> the names they give, from their lines.
def vesta_links(lines):
    out = []
    for i, line in enumerate(lines):
        if line.strip() == "IMPORT_STRUCTURE" and i + 1 < len(lines):
            out.append(lines[i + 1].strip())
        if line.startswith("IMPORT_DENSITY"):
            for grid in lines[i + 1:]:
                if not grid.strip():
                    break
                out.append(grid.split(None, 1)[1].strip())
    return out


def word_links(*keys):
    def links(lines):
        out = []
        for line in lines:
            w = line.split()
            n = len(keys)
            if len(w) > n and [k.lower() for k in w[:n]] == list(keys):
                name = line.split(None, n)[n].strip()
                # A name with blanks is written in quotes, and read so.
                if name[:1] in "\"'" and name.find(name[0], 1) > 0:
                    name = name[1:name.find(name[0], 1)]
                out.append(name)
        return out
    return links


LINKS = {".vesta": vesta_links, ".inp": word_links("file", "fou"), ".spf": word_links("fbegin")}


def link_faults(folder, name, data):
    """The files that a file of LINKS names and that are not found from its
    folder: neither there nor, for a file a later program writes (the
    density grid of a Fourier run), named beside it."""
    links = LINKS.get(os.path.splitext(name)[1].lower())
    if links is None:
        return []
    lines = data.decode(errors="replace").splitlines()
    here = os.path.join(folder, os.path.dirname(name))
    faults = []
    for n in links(lines):
        path = os.path.join(here, n)
        if not os.path.isfile(path) and (n.endswith((".cif", ".mcif", ".fou"))
                                         or os.path.normpath(os.path.dirname(path)) != os.path.normpath(here)):
            faults.append("%s names %s, not found from its folder" % (name, n))
    return faults


def is_text(data):
    return b"\0" not in data[:4096]


def numbers(data, names):
    """The numbers of a text, its lines of times left out and every way it
    may name the job's folder taken out first."""
    for n in sorted(names, key=len, reverse=True):
        data = data.replace(n, b"")
    # A CIF block code is a name (cut at 75 characters where the job's is longer).
    data = re.sub(rb"(?m)^data_\S*", b"", data)
    return [m.group(0) for line in data.splitlines() if not TIMES.search(line) for m in NUMBER.finditer(line)]


def cut_names(data, form):
    """Where the text begins the job's folder as given and does not go on to
    all of it (nor to its real or absolute path)."""
    given = form.given.encode()
    whole = [given, (os.path.abspath(form.job) + "/").encode(), (os.path.realpath(form.job) + "/").encode()]
    whole.append(os.path.abspath(form.cwd).encode())  # the folder a run started from
    covered = set()
    for w in whole:
        for m in re.finditer(re.escape(w), data):
            covered.update(range(m.start(), m.end()))
    # The first characters of each form: six of a relative name, the scratch
    # folder and six more of an absolute one (its start is every run's).
    roots = [os.path.abspath(form.top).encode(), os.path.realpath(form.top).encode()]

    def start_of(w):
        root = next((r for r in roots if w.startswith(r)), b"")
        return w[:len(root) + 7] if root else w[:6]

    found = []
    for anchor in {start_of(w) for w in whole[:3] if w}:
        for m in re.finditer(re.escape(anchor), data):
            if m.start() not in covered:
                line = line_at(data, m.start())
                if line not in found:
                    found.append(line)
    return found


def line_at(data, at):
    """The line of a text that holds the place `at`, stripped."""
    line_start = data.rfind(b"\n", 0, at) + 1
    line_end = data.find(b"\n", at)
    return data[line_start:line_end if line_end >= 0 else None].decode(errors="replace").strip()


def prepare(road, form, made):
    def named(base):
        return road.new_name(base, form.rename) if base in road.renamed else base
    for f in road.files:
        base = os.path.basename(f)
        if road.name in LISTS and base == "list.buf":
            continue
        source = made[base] if base in MADE else os.path.join(EXAMPLES, f)
        shutil.copy(source, os.path.join(form.job, named(base)))
    if road.name in LISTS:
        with open(os.path.join(form.job, named("list.buf")), "w") as f:
            f.write(LISTS[road.name])


def road_args(road, form):
    """The road's arguments in this form: the job's folder as given, the
    job's name renamed."""
    out = []
    for a in road.args:
        if a.startswith("{job}"):
            a = "{job}" + road.new_name(a[len("{job}"):], form.rename)
        out.append(a.replace("{job}", form.given))
    return out


def read_only_launcher(folder):
    """The words before a program's own that run it with `folder` read-only,
    or None when this user cannot make one: chmod does it for a user, but
    root writes anywhere, so as root a read-only bind mount of the folder in
    a mount namespace of the run's own."""
    if os.geteuid() != 0:
        os.chmod(folder, 0o555)
        return []
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            # The folder entered again after the mount: the run's folder held
            # before it is the writable one beneath.
            'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" && cd "$(pwd)" && exec "$@"', folder]


def full_disk_launcher(folder):
    """The words before a program's own that run it with `folder` on a disk
    of its own, full once the job's files are on it: a file system in
    memory just large enough for them (its pages), mounted over the folder
    in a mount namespace of the run's own, the files copied onto it from a
    folder beside."""
    stash = os.path.dirname(folder) + ".inputs"
    shutil.copytree(folder, stash, symlinks=True)
    pages = sum(-(-os.path.getsize(os.path.join(d, f)) // 4096) for d, _, fs in os.walk(stash) for f in fs)
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount -t tmpfs -o size=%dk tmpfs "$0" && cp -a "$1"/. "$0"/ && shift && cd "$(pwd)" && exec "$@"'
            % (4 * max(pages, 1)), folder, stash]


REFUSED = re.compile(rb"Permission denied|Read-only file system|No space left on device")


def refusal_faults(shown, form):
    """Why a refusal to write in the read-only folder is no good refusal:
    it must name a file of the folder by its whole path, and the reason."""
    faults = []
    text = shown.decode(errors="replace")
    folders = {os.path.abspath(form.job), os.path.realpath(form.job)}
    if not any(f + "/" in text for f in folders):
        faults.append("the refusal names no file of the folder by its whole path")
    if not REFUSED.search(shown):
        faults.append("the refusal gives no reason")
    return faults


def run_case(build, work, road, form, made):
    """One road in one kind of folder: (numbers of each written file, by
    its name in the job's own folder, or None when the run failed or was
    to fail, failures)."""
    failures = []

    def fail(text):
        failures.append("%s, %s: %s" % (road.name, form.tag, text))

    prepare(road, form, made)
    inputs = snapshot(form.job)
    around = os.path.dirname(form.cwd) if form.cwd == form.job else form.cwd
    before = snapshot(around, skip=os.path.abspath(form.job))
    env = environment(work)
    env["PWD"] = form.cwd  # as a shell that went there sets it
    tag = form.tag.replace(" ", "_")
    if road.script is not None:
        script = os.path.join(work, "scripts", "%s.%s.script" % (road.name, tag))
        with open(script, "w") as f:
            f.write("\n".join(road.script) + "\n")
        env["KORVEL_UI_SCRIPT"] = script
    argv = [os.path.join(build, "bin", road.program)] + road_args(road, form)
    launcher = read_only_launcher(form.job) if form.read_only else full_disk_launcher(form.job) if form.full else []
    screen = os.path.join(work, "screens", "%s.%s" % (road.name, tag))
    with open(screen, "wb") as out:
        try:
            rc = unattended.call(launcher + argv, cwd=form.cwd, env=env, stdout=out, stderr=out,
                                 time_limit=TIME_LIMIT)
        except SystemExit as e:
            fail(str(e))
            return None, failures
        finally:
            if form.read_only and not launcher:
                os.chmod(form.job, 0o755)
    with open(screen, "rb") as f:
        shown = f.read()
    refused = rc != 0 or b"KORVEL_UI_SCRIPT:" in shown
    tail = b"\n".join(shown.splitlines()[-8:]).decode(errors="replace").replace("\n", "\n    | ")
    if form.refuses and road.results:
        # A run that writes: refused, whole path and reason, nothing written.
        changed = sorted(p for p, d in snapshot(form.job).items() if inputs.get(p) != d)
        if changed:
            fail("wrote in the read-only folder: %s" % ", ".join(changed))
        if not refused:
            fail("ended as if it had written its results (exit code 0): %s\n    | %s" % (" ".join(argv), tail))
        for fault in refusal_faults(shown, form):
            fail("%s:\n    | %s" % (fault, tail))
        return None, failures
    if refused:
        fail("exit code %d: %s\n    | %s" % (rc, " ".join(argv), tail))
        return None, failures
    after = snapshot(around, skip=os.path.abspath(form.job))
    stray = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
    if stray:
        fail("wrote outside the job's folder (in %s): %s" % (around, ", ".join(stray)))
    written = {p: d for p, d in snapshot(form.job).items() if inputs.get(p) != d}
    for r in road.results:
        if road.cut_at_dot:
            named = road.new_name(r, form.rename)
            r = named.split(".")[0] + os.path.splitext(named)[1]
        elif not road.named_inside:
            r = road.new_name(r, form.rename)
        if r not in written:
            fail("%s was not written beside the job" % r)
    names = [form.given.encode(), (os.path.abspath(form.job) + "/").encode(),
             (os.path.realpath(form.job) + "/").encode()]
    new_code = form.rename(road.code) if form.rename else road.code

    def as_in_its_folder(p):
        """A written file's name as the job of the road's own name has it."""
        d, n = os.path.split(p)
        return os.path.join(d, road.code + n[len(new_code):]) if n.startswith(new_code) else p
    found = {}
    for p in sorted(written):
        path = os.path.join(form.job, p)
        with open(path, "rb") as f:
            data = f.read()
        for fault in link_faults(form.job, p, data):
            fail(fault)
        if os.path.splitext(p)[1].lower() in (".cif", ".mcif"):
            fault = gemmi_refusal(path)
            if fault:
                fail("%s is refused by gemmi: %s" % (p, fault))
        if form.rename:
            for line in cut_job_names(data, road.code):
                fail("%s names the job cut at its blank: %s" % (p, line))
            data = data.replace(new_code.encode(), road.code.encode())
        key = as_in_its_folder(p)
        if key in road.same:
            found[key] = hashlib.sha1(b"\n".join(l for l in data.splitlines() if not TIMES.search(l))).hexdigest()
        elif os.path.splitext(p)[1].lower() in LINKS:
            # Read from its own folder: the same text from every folder (a
            # renamed job's names may be quoted: its numbers then).
            found[key] = ("links", hashlib.sha1(data).hexdigest(), numbers(data, [n for n in names if n]))
        elif is_text(data):
            found[key] = [] if key in road.noisy else numbers(data, [n for n in names if n])
            if form.given and form.cuts:
                for line in cut_names(data, form):
                    fail("%s names the job's folder cut: %s" % (p, line.strip()))
        else:
            # A binary file holds the job's name in fields of its own: a
            # renamed job's is not compared.
            found[key] = None if form.rename else hashlib.sha1(data).hexdigest()
    if form.given and form.cuts:
        for line in cut_names(shown, form):
            fail("the screen names the job's folder cut: %s" % line.strip())
    if form.rename:
        for line in cut_job_names(shown, road.code):
            fail("the screen names the job cut at its blank: %s" % line)
    # A Fourier input that kv2k wrote runs in fourier, from its folder.
    if road.program in ("kv2k", "wkv2k"):
        for p in sorted(written):
            if p.endswith(".inp"):
                r = unattended.call([os.path.join(build, "bin", "fourier"), "--no-wait", os.path.basename(p)],
                                    cwd=os.path.join(form.job, os.path.dirname(p)), env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, time_limit=TIME_LIMIT)
                if r != 0:
                    fail("fourier refused %s (exit code %d)" % (p, r))
    for p in sorted(written):
        for fault in reopen_faults(build, work, road, form, p, env):
            fail(fault)
    return found, failures


# The written files another program of the suite opens: extension -> that
# program's road (its arguments from the file's name, the script of its user).
REOPENED = {
    # The control file read by kv2k from its folder: a job whose data file is
    # not beside it stops after the control file was read whole.
    ".kvc": ("kv2k", lambda n: [os.path.splitext(n)[0]], None),
    ".prf": ("spectrel-2006", lambda n: [n], ["box OK: No preferences file", "menu File > Exit"]),
    # The scene read, then written again under another name: its atoms
    # must be the ones the written scene holds.
    ".kvw": ("vistaro", lambda n: [n], ["menu File > Save as", "file {again}", "menu File > Exit"]),
}
OPENED = set()  # (program, digest) of the files that opened
NO_DATA = re.compile(rb"Reading intensity file.*\n.*Error opening file CODEFIL\.DAT", re.M)


def scene_atoms(path):
    """The atoms of a scene, magnetic ones as well: label, symbol and
    coordinates in the cell (the viewer may take -0.03 as 0.97)."""
    out = []
    with open(path, errors="replace") as f:
        for line in f:
            w = line.split()
            if len(w) >= 6 and w[0].upper() in ("ATOM", "MATOM"):
                atom = (w[1], w[2]) + tuple(float(x) % 1.0 for x in w[3:6])
                if not any(same_atom(atom, a) for a in out):
                    out.append(atom)
    return sorted(out)


def same_atom(a, b):
    """One atom in two scenes: its label and symbol, and its coordinates to
    1E-4 of the cell (a scene holds each as the float its reader took; a
    coordinate written 0.30645 may come back 0.3064499), 0.9999 and 0 alike."""
    return a[:2] == b[:2] and all(abs((x - y + 0.5) % 1.0 - 0.5) <= 1.0e-4 for x, y in zip(a[2:], b[2:]))


def same_atoms(one, other):
    return len(one) == len(other) and all(any(same_atom(a, b) for b in other) for a in one)


def reopen_faults(build, work, road, form, name, env):
    """Why a file the run wrote does not open in the program it is for,
    started in the file's folder as its user would."""
    kind = REOPENED.get(os.path.splitext(name)[1].lower())
    if kind is None:
        return []
    program, args, script = kind
    folder, base = os.path.split(os.path.join(form.job, name))
    # A profile or a scene names no other file: one that opened, the same
    # text, opens again (the window programs are the slow runs).
    with open(os.path.join(folder, base), "rb") as f:
        opened = (program, hashlib.sha1(f.read()).hexdigest())
    if program != "kv2k" and opened in OPENED:
        return []
    env = dict(env, PWD=folder)
    tag = "%s.%s.%s" % (road.name, form.tag.replace(" ", "_"), hashlib.sha1(name.encode()).hexdigest()[:8])
    again = os.path.join(work, "scripts", tag + ".again.kvw")
    if script is not None:
        env["KORVEL_UI_SCRIPT"] = os.path.join(work, "scripts", tag + ".reopen")
        with open(env["KORVEL_UI_SCRIPT"], "w") as f:
            f.write("\n".join(script).replace("{again}", again) + "\n")
    argv = [os.path.join(build, "bin", program)] + args(base)
    r = unattended.run(argv, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       time_limit=TIME_LIMIT)
    shown = r.stdout
    tail = b"\n".join(shown.splitlines()[-6:]).decode(errors="replace").replace("\n", "\n    | ")
    if r.returncode != 0 and not (program == "kv2k" and NO_DATA.search(shown)):
        return ["%s does not open in %s (exit code %d):\n    | %s" % (name, program, r.returncode, tail)]
    if program == "vistaro":
        if not os.path.isfile(again):
            return ["%s opened in vistaro, which wrote no scene again" % name]
        atoms, back = scene_atoms(os.path.join(folder, base)), scene_atoms(again)
        if not atoms or not same_atoms(atoms, back):
            return ["%s read by vistaro with atoms %s, the file holds %s" % (name, back, atoms)]
    OPENED.add(opened)
    return []


def cut_job_names(data, code):
    """The lines where the job named with a blank is named by its first
    word alone (or by its first word and not its whole code)."""
    word = (BLANK_WORD + " ").encode()
    out = []
    for m in re.finditer(re.escape(word), data):
        if not data.startswith(code.encode(), m.end()):
            line = line_at(data, m.start())
            if line not in out:
                out.append(line)
    return out


def gemmi_refusal(path):
    """Why gemmi refuses a CIF, or None."""
    import gemmi
    try:
        gemmi.cif.read(path)
    except Exception as e:  # gemmi says why in its message
        return str(e).splitlines()[0][:200] if str(e) else type(e).__name__
    return None


def make_inputs(build, work):
    """The files roads take from a kv2k run (its profile and its scene), the
    corundum jobs of EXPORTS, and Ionwise's job for Valdris on LiFePO4."""
    folder = os.path.join(work, "made")
    os.makedirs(folder)
    for f in CORUNDUM:
        shutil.copy(os.path.join(EXAMPLES, f), folder)
    unattended.run([os.path.join(build, "bin", "kv2k"), "corundum_xray"], cwd=folder, env=environment(work),
                   capture_output=True, check=True, time_limit=TIME_LIMIT)
    with open(os.path.join(EXAMPLES, "corundum_xray.kvc")) as f:
        kvc = f.read().splitlines(True)
    at = next(i for i, line in enumerate(kvc) if line.startswith("!Ipr")) + 1
    for code, (rpa, fou) in EXPORTS.items():
        w = kvc[at].split()
        w[11], w[14] = str(rpa), str(fou)
        with open(os.path.join(folder, code + ".kvc"), "w") as f:
            f.write("".join(kvc[:at]) + "".join("%4s" % x for x in w) + "\n" + "".join(kvc[at + 1:]))
        shutil.copy(os.path.join(EXAMPLES, "corundum_xray.dat"), os.path.join(folder, code + ".dat"))
    # Ionwise's job for Valdris: the BVEL map of the mobile ion.
    shutil.copy(os.path.join(EXAMPLES, "ionwise", "LiFePO4.cif"), folder)
    unattended.run([os.path.join(build, "bin", "ionwise"), "LiFePO4.cif", "--no-wait"], cwd=folder,
                   env=environment(work), capture_output=True, check=True, time_limit=TIME_LIMIT)
    with open(os.path.join(EXAMPLES, "corundum_xray.kvc")) as f:
        kvc = f.read().splitlines()
    kvc[6] = kvc[6][:44] + "  -1" + kvc[6][48:]  # Rpa
    at = next(i for i, l in enumerate(kvc) if l.startswith("!Jvi Jdi"))
    kvc[at + 1] = kvc[at + 1][:4] + "   3" + kvc[at + 1][8:]  # Jdi
    kvc[at + 2:at + 2] = ["! Max_dst(dist) (angles)  Bond-Valence Calc.", "      3.0000      2.5000", "!"]
    with open(os.path.join(folder, "ref.kvc"), "w") as f:
        f.write("\n".join(kvc) + "\n")
    for n in (1, 2):
        shutil.copy(os.path.join(EXAMPLES, "corundum_xray.dat"), os.path.join(folder, "abc%d.dat" % n))
    with open(os.path.join(folder, "temps.txt"), "w") as f:
        f.write("abc1.dat TSAMP 300.5\nabc2.dat TSAMP 310.5\n")
    return {m: os.path.join(folder, m) for m in MADE}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    wanted = sys.argv[2:]
    roads = [r for r in ROADS if not wanted or r.name in wanted]
    roads = [r for r in roads if os.path.exists(os.path.join(build, "bin", r.program))]
    work = tempfile.mkdtemp(prefix="job_roads_")
    failures = []
    try:
        for d in ("stand-ins", "home", "runtime", "scripts", "screens"):
            os.makedirs(os.path.join(work, d))
        os.chmod(os.path.join(work, "runtime"), stat.S_IRWXU)
        xterm = os.path.join(work, "stand-ins", "xterm")
        with open(xterm, "w") as f:
            f.write(XTERM)
        os.chmod(xterm, stat.S_IRWXU)
        made = make_inputs(build, work)
        if os.geteuid() == 0:
            # The read-only folders of root need a mount namespace of their own.
            probe = unattended.run(["unshare", "--mount", "--propagation", "private", "true"], capture_output=True,
                                   time_limit=30)
            if probe.returncode != 0:
                failures.append("no read-only folder can be made for root here (unshare --mount: %s)"
                                % probe.stderr.decode(errors="replace").strip())
        cases = []
        # The runs that wait first, so that the others go on beside them.
        for road in sorted(roads, key=lambda r: not r.slow):
            for form in make_forms(os.path.join(work, road.name), road):
                cases.append((road, form))
        with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
            results = list(pool.map(lambda c: run_case(build, work, c[0], c[1], made), cases))
        baseline = {}
        for (road, form), (found, fails) in zip(cases, results):
            failures += fails
            if form.tag == "in its folder":
                baseline[road.name] = found
        for (road, form), (found, _) in zip(cases, results):
            want = baseline.get(road.name)
            if form.tag == "in its folder" or found is None or want is None:
                continue
            if set(found) != set(want):
                failures.append("%s, %s: wrote %s, in its folder %s" % (road.name, form.tag, sorted(found), sorted(want)))
            for p in sorted(set(found) & set(want)):
                a, b = found[p], want[p]
                if a is None or b is None:
                    continue
                if isinstance(a, tuple) and isinstance(b, tuple):
                    # A renamed job's names may be written quoted: its numbers.
                    a, b = (a[2], b[2]) if form.rename else (a[1], b[1])
                if a != b:
                    at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
                    failures.append("%s, %s: %s differs from the run in its folder (number %d: %s, there %s)" % (
                        road.name, form.tag, p, at, a[at:at + 3] if isinstance(a, list) else "bytes",
                        b[at:at + 3] if isinstance(b, list) else "bytes"))
        print(" => %d roads in %d kinds of folder: %d runs" % (len(roads), len(cases) // max(len(roads), 1),
                                                               len(cases)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAILED: " + (f if len(f) < 600 else f[:600] + " ..."))
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
