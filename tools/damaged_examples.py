#!/usr/bin/env python3
"""The worked examples, damaged one thing at a time.

Every number of every input a job of a worked example reads is replaced in
turn by each of VALUES (beyond single precision either way, not a number,
infinity, below the smallest normal float, beyond an int, beyond a 32-bit
int, a word that is no number), and every file the job names is removed in
turn. Each damaged job is run in a fresh copy of its example and must end in
one of two ways:

  refused   a nonzero exit with a message that names the damaged file and
            its line (a typed answer: the damaged text; a command-line value:
            its option; a window's field: a message box; 1e-45, which any
            field may hold, the file alone, as what it makes of the whole
            is no fault of its line; a block refused as a whole, such as a
            CIF loop of operators that form no group, its first line; 2^31,
            a count or scale of some unit, a fit that fails saying so), or
            the removed file by its whole path;
  sound     exit 0 and no NaN, infinity or field of asterisks in anything it
            wrote (screen and files; a copy of an input, such as the control
            file kept as .old, is the input's) that the undamaged run did
            not write as well.

A crash, a run beyond the time limit, a refusal that does not say where, a
result that is not finite and the run of a job whose named file is missing
reported as a success are faults, listed at the end.

The keywords of a program's page that its worked example does not write
(KEYWORDS lists of the jobs) are put into the example's job one at a time:
the job with the line as the page writes it must run as the example does,
and each number of the line is damaged like the example's own, a sample
of VALUES each (every value for a line of one number). --keywords runs
these cases alone.

Long runs of lines of the same layout (the points of a pattern, the
reflections of a list, the operators of a CIF loop) are damaged at their
first, middle and last line; --all-lines damages every line (the whole cross
product, for a run by hand). Comment lines, what follows a "!" on a line,
and free texts (titles) hold no numbers that a reader takes.

    damaged_examples.py [--all-lines] [--keywords] [--jobs N] EXAMPLE WORK PROGRAM...
    damaged_examples.py --list [--all-lines]

PROGRAM... are the programs the example's jobs run (by file name: kv2k,
thermova, example_kit_session ...). WORK is emptied and holds one folder per
case that fails (with case.txt saying what was damaged). KORVEL_SWEEP_JOBS
sets the number of cases run at once (default: the processors, at most 8),
KORVEL_SWEEP_TIME_LIMIT the limit of one run in seconds (default 60).
Exit status 0 when every case ends in one of the two ways (or is a known
case, see KNOWN), 1 otherwise.
"""
import concurrent.futures
import os
import re
import shutil
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import example_support as ex  # noqa: E402
import unattended  # noqa: E402

# The values a number is replaced by; None stands for the word made of the
# number itself (an 'x' in its middle: 2.4x93).
VALUES = ("1e39", "-1e39", "nan", "inf", "1e-45", "9e18", "2147483648", None)
TINY = "1e-45"
# 2^31 (and 9e18 read through a field of implied decimals, 9e14 to 9e16) is
# a count, a scale factor or a background term of some unit, or a spike:
# valid data. What a fit makes of it (a divergence, a singular matrix, a
# cell or values that leave the numbers) is no fault of its line, and a fit
# that fails saying so, writing no results, is enough.
COUNT_VALUES = ("2147483648", "9e18")
FIT_FAILED = re.compile(r"no results (?:are )?written|Singular [Mm]atrix|Refinement diverged|Strong DIVERGENCE|"
                        r"is impossible: the reciprocal metric")

NUMBER = re.compile(r"(?<![\w.])[-+]?(?:\d+\.?\d*|\.\d+)(?:[eEdD][-+]?\d+)?(?![\w.])")
WHOLE_NUMBER = re.compile(r"^[-+]?(?:\d+\.?\d*|\.\d+)(?:[eEdD][-+]?\d+)?(?:\(\d+\))?$")
COMMENT = r"^\s*[!#]"
NOT_FINITE = re.compile(r"(?i)(?<![\w.])[-+]?(?:nan|inf|infinity)(?![\w])")
ASTERISKS = re.compile(r"\*\*")
# Labels that hold two asterisks themselves (a power), on lines whose
# numbers may change sign with the damage.
LABEL_MARKS = (re.compile(r"Ynet\*\*2"),)
SANITIZER = re.compile(r"runtime error:|ERROR: AddressSanitizer|ERROR: LeakSanitizer|WARNING: ThreadSanitizer")
LINE_NUMBER = re.compile(r"(?i)\bline\b\s*(?:no\.?|number|#)?\s*:?\s*(\d+)")


def word_of(token):
    k = max(1, len(token) // 2)
    return token[:k] + "x" + token[k:]


class Job:
    """One run of an example: argv (a program by its file name in braces,
    {kv2k}), the files it reads that are damaged (a file's free-text lines
    given by a pattern in `text`), the files it names (removed in turn;
    by default the damaged ones), the removed files a run may do without
    (`optional`), a file given on standard input, the files that are a
    window session (a refusal there is a message box), whether the numbers
    of argv are damaged too, changes made to every copy before the damage
    (`prepare`: file -> [(old, new)], to make a long run short), added
    variables of the environment (None takes one out), the lines where
    asterisks are a mark the program writes by design (`marks`)."""

    def __init__(self, argv, inputs, named=None, optional=(), stdin=None, sessions=(), text=None,
                 argv_fields=False, prepare=None, env=None, marks=(), keywords=()):
        self.keywords = list(keywords)
        self.marks = [re.compile(m) for m in marks]
        self.argv, self.inputs = argv, list(inputs)
        self.named = list(self.inputs if named is None else named)
        self.optional, self.stdin, self.sessions = set(optional), stdin, set(sessions)
        self.text = text or {}
        self.argv_fields, self.prepare, self.env = argv_fields, prepare or {}, env or {}


class Keyword:
    """A line of the program's page that the worked example does not write:
    `text` (one line, or several joined by newlines when a keyword needs
    the lines around it) put into `file` in place of the text `replace`, or
    after the first line that matches `after`, or at the end of the file;
    with `file` None, words put into the job's command line before its
    "--no-wait" (or at its end). The job with the line must run as the
    example does; then each number of the line is damaged like the
    example's own, a sample of VALUES each (all of them for a line of one
    number), so that every keyword meets every damage. `also` holds the
    changes elsewhere in the file that the keyword needs (charges on the
    atoms for a bond-valence term)."""

    def __init__(self, file, text, after=None, replace=None, also=()):
        self.file, self.text, self.after, self.replace = file, text, after, replace
        self.also = list(also)  # (old, new) changes of the file the keyword needs, not damaged

    def describe(self):
        return " ".join(self.text.split())[:60] if self.file else " ".join(self.text)


class Keyword_Table:
    """The keywords of a program whose table prints the lines that try
    them (`program --keywords`: KEYWORD, its block and the lines, one
    keyword a line, the line ends written \\n): each put into `file` in
    place of the line that starts with the word one of its lines starts
    with (the example's own opti or ALGOR_T line), else after the line that
    matches `after` (a pattern, or a pattern for each block, keyed by the
    block the program names: "" the file's own lines), else at the end of
    the file. `also` as for Keyword, for the lines that match `also_for`
    (the terms that need charges on the atoms)."""

    def __init__(self, program, file, after, also=(), also_for=None):
        self.program, self.file, self.after, self.also = program, file, after, list(also)
        self.also_for = re.compile(also_for) if also_for else None

    def keywords(self, programs, texts):
        path = programs.get(self.program)
        if path is None:
            raise SystemExit("damaged_examples: no program %s among %s" % (self.program, sorted(programs)))
        r = unattended.run([path, "--keywords"], capture_output=True, text=True, time_limit=30)
        if r.returncode != 0:
            raise SystemExit("damaged_examples: %s --keywords ended with %d" % (path, r.returncode))
        firsts = {}
        for line in texts[self.file].decode(errors="replace").split("\n"):
            words = line.split()
            if words:
                firsts.setdefault(words[0].lower(), line)
        out = []
        for row in r.stdout.splitlines():
            keyword, block, sample = row.split("\t", 2)
            if not sample:
                continue  # a keyword listed without a line that tries it
            sample = sample.replace("\\n", "\n")
            own = next((firsts[l.split()[0].lower()] for l in sample.split("\n")
                        if l.split() and l.split()[0].lower() in firsts), None)
            also = self.also if self.also_for and self.also_for.search(sample) else []
            after = self.after.get(block) if isinstance(self.after, dict) else (None if block else self.after)
            if own is not None:
                out.append(Keyword(self.file, sample, replace=own, also=also))
            else:
                out.append(Keyword(self.file, sample, after=after, also=also))
        return out


def resolve_keywords(example, programs, texts):
    """The example's jobs with the keyword tables of their programs read."""
    for job in example.jobs:
        resolved = []
        for k in job.keywords:
            resolved.extend(k.keywords(programs, texts) if isinstance(k, Keyword_Table) else [k])
        job.keywords = resolved


class Example:
    """An example: its files (a folder of examples/, or names in examples/)
    and its jobs."""

    def __init__(self, jobs, folder=None, files=None):
        self.jobs, self.folder, self.files = jobs, folder, files


DATA = os.path.join(ex.ROOT, "data")
# The free texts of the control files (the title, the phase names) and of
# the patterns' heads.
KV2K_TEXT = {"kvc": [r"^COMM", r"^MnF2 (nuclear|magnetic)", r"^Forsterite", r"^Nickel", r"^Corundum"],
             "dat": [r"^(Sample|Radiation|Columns):"]}


def kv2k_text(job_files):
    out = {}
    for f in job_files:
        out[f] = KV2K_TEXT["kvc"] if f.endswith(".kvc") else KV2K_TEXT["dat"]
    return out


# The keywords of the programs' pages that their worked examples do not
# write, each put into the example's job (with the lines it needs around
# it) and its numbers damaged.
VALDRIS_KEYWORDS = [Keyword_Table("valdris", "spinel.lcf", after=None)]

# Charges on the atoms, for the bond-valence terms some keywords try.
THERMOVA_CHARGES = [(" CA    ", " CA2+  "), (" TI    ", " TI4+  "), (" O     ", " O2-   ")]
THERMOVA_KEYWORDS = [Keyword_Table("thermova", "CaTiO3.lcf", after=r"^HKL-OBS", also=THERMOVA_CHARGES,
                                   also_for=r"bond-valence|bvs_coulomb|anti_bump")]

PAIRWELL_KEYWORDS = [Keyword_Table("pairwell", "rutile.lcf", after={
    "PATTERN_": r"^SCALE_FACTOR", "PHASE_": r"^TITLE rutile TiO2$", "LSQ_CONDITIONS": r"^TOL 1.0E-6", "": r"^GVARY"})]

VECTRIX_KEYWORDS = [Keyword("tbmno3.sat", "HARMONIC 2", after=r"^K_DIV"),
                    Keyword("tbmno3.sat", "LONG-OUTPUT", replace="SHORT-OUTPUT"),
                    Keyword("tbmno3.sat", "NO-OUTPUT", replace="SHORT-OUTPUT"),
                    Keyword("tbmno3.sat", "K_COMMENSURATE", after=r"^K_DIV")] + [
    Keyword("tbmno3.sat", text) for text in (
        "TOFTOL 5000 20\nTOF_LIST 2\n20000\n10000",
        "D_LIST 2\n3.0\n1.5",
        "D*_LIST 2\n0.33\n0.66",
        "Q_LIST 2\n2.1\n4.2",
    )]

FOURIER_KEYWORDS = [Keyword_Table("fourier", "rutile.inp", after=r"^SCAN")]

PV_LINES = "PSEUDO-VOIGT 0.01 -0.005 0.004 0.0 100000.0 100000.0\n   0.00 0.00 0.00 0.00 0.00 0.00"
LT_12 = "LT 1.0 1/3 2/3 1\n   0.00 0.00 0.00 0.00"
STRATIV_KEYWORDS = [
    Keyword("graphite.stvx", "WAVELENGTH 1.5406 1.5444 0.5", replace="WAVELENGTH 1.5406"),
    Keyword("graphite.stvx", PV_LINES + "\nABERRATIONS 0.01 0.002 0.001\n   0.00 0.00 0.00", replace=PV_LINES),
    Keyword("graphite.stvx", "GAUSSIAN 0.01 -0.005 0.004 0.0 100000.0\n   0.00 0.00 0.00 0.00 0.00", replace=PV_LINES),
    Keyword("graphite.stvx", "LORENTZIAN 0.01 -0.005 0.004 0.01 100000.0\n   0.00 0.00 0.00 0.00 0.00",
            replace=PV_LINES),
    Keyword("graphite.stvx", "PSEUDO-VOIGT 0.01 -0.005 0.004 0.0 100000.0 100000.0 TRIM",
            replace="PSEUDO-VOIGT 0.01 -0.005 0.004 0.0 100000.0 100000.0"),
    Keyword("graphite.stvx", "LWIDTH 500 500\n   0.00 0.00", replace="LWIDTH INFINITE"),
    Keyword("graphite.stvx", "SYMM UNKNOWN", replace="SYMM 6/MMM 1.0"),
    Keyword("graphite.stvx", "SPGR P 63/m m c\nAVERCELL 2.464 2.464 6.711 90 90 120", after=r"^LWIDTH"),
    Keyword("graphite.stvx", "CALCAVERCELL 2\n1 2", after=r"^LWIDTH"),
    Keyword("graphite.stvx", "RECURSIVE\n 100\n   0.00", replace="RECURSIVE\nINFINITE"),
    Keyword("graphite.stvx", "EXPLICIT\nRANDOM 60", replace="RECURSIVE\nINFINITE"),
    Keyword("graphite.stvx", LT_12 + "\nFW 0.1 0.1 0.1 0 0 0\n   0.00 0.00 0.00 0.00 0.00 0.00", replace=LT_12),
    Keyword("graphite.stvx", "STREAK 1 1 0 0.05 2.95 0.01", replace="POWDER 10.0 100.0 0.02 SCALEF 200.0 BCKG_LEVEL 10.0"),
    Keyword("graphite.stvx", "STREAK 1 1 0 0.05 2.95 0.01\nUNBROADEN",
            replace="POWDER 10.0 100.0 0.02 SCALEF 200.0 BCKG_LEVEL 10.0"),
    Keyword("graphite.stvx", "SADP 1 1.0 0 10", replace="POWDER 10.0 100.0 0.02 SCALEF 200.0 BCKG_LEVEL 10.0"),
]

DUNMOOR_KEYWORDS = [Keyword("TiO2.lcf", text, after=r"^Size_LG") for text in (
    "SupCel  2 2 2 N",
    "SupCel  2 2 1 Y\nRandomB  0.1",
    "Powfile  rutile_pattern.dat",
)]

SIEVRA_KEYWORDS = [Keyword("spinel.lcf", "WAVE 0.71073", replace="LAMB 0.71073"),
                   Keyword("spinel.lcf", "ANGM 100.0\nDFWH 2.0", after=r"^LAMB")]
MAGPORT_KEYWORDS = [Keyword("inst_kvc.inf", "uvwxy 0.176002 -0.197806 0.091452 0.0 0.030076")]
NUMFETCH_KEYWORDS = [Keyword(None, words) for words in (
    ["-zer", "0.05"], ["-xmin", "10", "-xmax", "100"], ["-tor", "60"], ["-dex", "3", "5"], ["-cex", "5"],
    ["-fmt", "0"], ["-fmt", "2"], ["-det", "2"], ["-lab", "T"], ["-add", "N", "2"], ["-yc", "2014", "2"],
)]

RIGIDOR_MOLEX = ("MOLEX 12 benzene F\n! centre x y z, angles phi theta chi, Euler kind (P), no TLS tensors (NON)\n"
                 "  0.0 0.0 0.0  0.0 0.0 0.0  P  NON\n! their refinement codes\n  0 0 0 0 0 0")
RIGIDOR_KEYWORDS = [
    Keyword("benzene.lcf", "MOLE 12 benzene F", replace=RIGIDOR_MOLEX),
    Keyword("benzene.lcf", "  0.0 0.0 0.0  10.0 20.0 30.0  E  NON", replace="  0.0 0.0 0.0  0.0 0.0 0.0  P  NON"),
    Keyword("benzene.lcf", "MOLEX 12 benzene C", replace="MOLEX 12 benzene F"),
]

QUILLANE_KEYWORDS = [Keyword_Table("quillane", "spinel.red", after=r"^HKL_T")]

NUMORS = ["123401", "123402", "123403", "123404"]
# The text lines of the numors' A blocks (run, instrument and date, title).
NUMOR_TEXT = {"123401": [r"^run line", r"^VR2 ", r"^MgAl2O4"]}
EXAMPLES = {
    # A peak on no atom is listed with the species "**".
    "fourier": Example([Job(["{fourier}", "rutile"], ["rutile.inp", "rutile.fou"],
                           text={"rutile.inp": [r"^TITLE"]}, marks=[r"^\s*Pk_\d+\s+\*\*\s"],
                           keywords=FOURIER_KEYWORDS)], folder="fourier"),
    "valdris": Example([Job(["{valdris}", "spinel"], ["spinel.lcf"], text={"spinel.lcf": [r"^TITLE"]},
                            keywords=VALDRIS_KEYWORDS)], folder="valdris"),
    "ionwise": Example([Job(["{ionwise}", "LiFePO4.cif", "--no-wait"], ["LiFePO4.cif"],
                            keywords=[Keyword(None, ["softbvs"])])], folder="ionwise"),
    "dunmoor": Example([Job(["{dunmoor_open_and_calculate}", "TiO2.lcf", "true"], ["TiO2.lcf"],
                            text={"TiO2.lcf": [r"^Title"]}, keywords=DUNMOOR_KEYWORDS)], folder="dunmoor"),
    "strativ": Example([Job(["{strativ}", "--no-wait", "graphite.stvx"], ["graphite.stvx"],
                            env={"KORVEL": DATA}, keywords=STRATIV_KEYWORDS)], folder="strativ"),
    "pairwell": Example([Job(["{pairwell}", "rutile"], ["rutile.lcf", "rutile_gr.dat"],
                             text={"rutile.lcf": [r"^TITLE"]}, keywords=PAIRWELL_KEYWORDS)], folder="pairwell"),
    # Fewer temperatures and cycles than the example's: the annealing runs
    # its whole road in a tenth of the time.
    "thermova": Example([Job(["{thermova}", "--no-wait", "CaTiO3"], ["CaTiO3.lcf", "CaTiO3.hkl"],
                             text={"CaTiO3.lcf": [r"^Title"]},
                             prepare={"CaTiO3.lcf": [("TEMPARM 20.0 0.92 80", "TEMPARM 20.0 0.92 4"),
                                                     ("ALGOR_T 0 1 200 5 0.01", "ALGOR_T 0 1 40 5 0.01")]},
                             keywords=THERMOVA_KEYWORDS, marks=[r"\(dmin/d\)\*\*power"])],
                        folder="thermova"),
    "phaseport": Example([Job(["{phaseport}", "spinel.cif"], ["spinel.cif"]),
                          Job(["{phaseport}", "-file", "calc.buf", "--no-wait"], ["calc.buf"],
                              named=["calc.buf", "spinel.cif"])], folder="phaseport"),
    "magport": Example([Job(["{magport}", "mnf2"], ["mnf2.mcif", "inst_kvc.inf"],
                            optional=["inst_kvc.inf"], keywords=MAGPORT_KEYWORDS)], folder="magport"),
    "rigidor": Example([Job(["{rigidor}", "benzene"], ["benzene.lcf"], keywords=RIGIDOR_KEYWORDS)], folder="rigidor"),
    "vectrix": Example([Job(["{vectrix}", "tbmno3"], ["tbmno3.sat"], keywords=VECTRIX_KEYWORDS)], folder="vectrix"),
    "quillane": Example([Job(["{quillane}", "spinel"], ["spinel.red", "spinel.hkl"],
                             text={"spinel.red": [r"^TITLE"]}, keywords=QUILLANE_KEYWORDS)], folder="quillane"),
    # The four numors have one layout: the first is damaged, each removed.
    "numfetch": Example([Job(["{numfetch}", "-ins", "vr2", "-dir", ".", "-num", "123401", "123404", "-add", "-nor",
                              "100000", "-cod", "spinel", "--no-wait"], NUMORS[:1], named=NUMORS, argv_fields=True,
                             text=NUMOR_TEXT, keywords=NUMFETCH_KEYWORDS),
                         Job(["{numfetch}", "-ins", "vr2", "-dir", ".", "-num", "123401", "123404", "-inf",
                              "--no-wait"], NUMORS[:1], named=[], text=NUMOR_TEXT)], folder="numfetch"),
    "magsgi": Example([Job(["{magsgi}", "--no-wait"], ["answers.txt"], named=[], stdin="answers.txt",
                           env={"KORVEL": None})], folder="magsgi"),
    "glyptor": Example([Job(["{example_kit_session}", "glyptor", "session.txt"], ["session.txt"], named=[],
                            sessions=["session.txt"])], folder="glyptor"),
    "ferrisk": Example([Job(["{example_kit_session}", "ferrisk", "session.txt"], ["session.txt"], named=[],
                            sessions=["session.txt"], env={"KORVEL": None})], folder="ferrisk"),
    "sievra": Example([Job(["{example_kit_session}", "sievra", "session.txt", "spinel.lcf"],
                           ["spinel.lcf", "spinel.hkl"], keywords=SIEVRA_KEYWORDS)], folder="sievra"),
    "supercell": Example([Job(["{example_kit_session}", "supercell", "answers.txt", "mnwo4.sat"], ["mnwo4.sat"],
                              text={"mnwo4.sat": [r"^MnWO4"]})], folder="supercell"),
    "kv2k_magnetic": Example([Job(["{kv2k}", "mnf2"], ["mnf2.kvc", "mnf2.dat"],
                                  text=kv2k_text(["mnf2.kvc", "mnf2.dat"]))], folder="kv2k_magnetic"),
    "kv2k_single_crystal": Example([Job(["{kv2k}", "forsterite"], ["forsterite.kvc", "forsterite.int"],
                                        text={"forsterite.kvc": KV2K_TEXT["kvc"], "forsterite.int": [r"^Forsterite"]})],
                                   folder="kv2k_single_crystal"),
    "kv2k_tof": Example([Job(["{kv2k}", "nickel"], ["nickel.kvc", "nickel.dat"],
                             text=kv2k_text(["nickel.kvc", "nickel.dat"]))], folder="kv2k_tof"),
    # The README's first run: the job of both patterns is damaged; the two
    # jobs of one pattern each, whose control files hold the same lines, lose
    # their files in turn.
    "corundum": Example([Job(["{kv2k}", "corundum_both"], ["corundum_both.kvc", "corundum_xray.dat",
                                                            "corundum_neutron.dat"],
                             text=kv2k_text(["corundum_both.kvc", "corundum_xray.dat", "corundum_neutron.dat"])),
                         Job(["{kv2k}", "corundum_xray"], [], named=["corundum_xray.kvc", "corundum_xray.dat"]),
                         Job(["{kv2k}", "corundum_neutron"], [],
                             named=["corundum_neutron.kvc", "corundum_neutron.dat"])],
                        files=["corundum_both.kvc", "corundum_xray.kvc", "corundum_neutron.kvc", "corundum_xray.dat",
                               "corundum_neutron.dat"]),
}

# Cases known and not yet mended: (example, file, lines (None: every line
# and the file's removal), values (None: every value), what happens, and for
# a keyword's case a part of the keyword's text). They
# are reported as known, and do not fail the sweep; a known case no longer
# seen is reported too, to be taken off the list.
KNOWN = []


def shape(line):
    return " ".join("N" if WHOLE_NUMBER.match(w) else "W" for w in line.split())


def lines_to_damage(lines, all_lines):
    """The indices of the lines whose numbers are damaged."""
    if all_lines:
        return list(range(len(lines)))
    keep, i = [], 0
    while i < len(lines):
        j = i
        while j + 1 < len(lines) and lines[j + 1].strip() and shape(lines[j + 1]) == shape(lines[i]):
            j += 1
        keep.extend(range(i, j + 1) if j - i < 4 else sorted({i, (i + j) // 2, j}))
        i = j + 1
    return keep


class Case:
    def __init__(self, job, kind, file=None, line=None, start=None, end=None, value=None, arg=None, variant=None):
        self.job, self.kind, self.file, self.line = job, kind, file, line
        self.start, self.end, self.value, self.arg = start, end, value, arg
        self.variant = variant  # the Variant of a keyword's case, None for the example's own
        self.echo = None
        self.block_start = None

    def describe(self, original):
        if self.variant is not None and self.kind == "undamaged":
            return "the keyword %s, undamaged" % self.variant.keyword.describe()
        if self.kind == "remove":
            return "%s removed" % self.file
        keyword = " (the keyword %s)" % self.variant.keyword.describe() if self.variant else ""
        if self.kind == "argv":
            return "argument %d (%s) replaced by %s%s" % (self.arg, original, self.value, keyword)
        if self.kind == "joined":
            return "%s line %d: two numbers run together%s" % (self.file, self.line, keyword)
        return "%s line %d: %s replaced by %s%s" % (self.file, self.line, original, self.value, keyword)


def example_files(example):
    if example.folder:
        folder = ex.example_folder(example.folder)
        return {n: os.path.join(folder, n) for n in sorted(os.listdir(folder)) if n != "README.md"}
    return {n: os.path.join(ex.ROOT, "examples", n) for n in example.files}


def prepared_texts(example):
    """{file: text} of the example's files as every case starts from."""
    texts = {}
    for name, path in example_files(example).items():
        with open(path, "rb") as f:
            texts[name] = f.read()
    for job in example.jobs:
        for name, changes in job.prepare.items():
            t = texts[name].decode()
            for old, new in changes:
                if old not in t:
                    raise SystemExit("damaged_examples: %r is not in %s" % (old, name))
                t = t.replace(old, new)
            texts[name] = t.encode()
    return texts


class Variant:
    """The example's files and a job's command line with one keyword put in:
    `texts` as prepared_texts gives them, `argv` the job's words, `lines`
    the lines (from 1) of `file` the keyword's text stands on, `words` the
    indices of argv it put in."""

    def __init__(self, job, keyword, texts):
        self.job, self.keyword = job, keyword
        self.texts, self.argv, self.lines, self.words = dict(texts), list(job.argv), [], []
        if keyword.file is None:
            at = job.argv.index("--no-wait") if "--no-wait" in job.argv else len(job.argv)
            self.argv[at:at] = list(keyword.text)
            self.words = list(range(at, at + len(keyword.text)))
            return
        text = texts[keyword.file].decode(errors="replace")
        for old, new in keyword.also:
            if old not in text:
                raise SystemExit("damaged_examples: %r is not in %s" % (old, keyword.file))
            text = text.replace(old, new)
        lines = text.split("\n")
        new = keyword.text.split("\n")
        if keyword.replace is not None and "\n" in keyword.replace:
            # A text of several lines, replaced where it starts a line.
            at_char = text.find(keyword.replace)
            if at_char < 0 or (at_char > 0 and text[at_char - 1] != "\n"):
                raise SystemExit("damaged_examples: %r is not in %s" % (keyword.replace, keyword.file))
            at = text.count("\n", 0, at_char)
            lines = (text[:at_char] + keyword.text + text[at_char + len(keyword.replace):]).split("\n")
        elif keyword.replace is not None:
            at = next((i for i, l in enumerate(lines) if keyword.replace in l), None)
            if at is None:
                raise SystemExit("damaged_examples: %r is not in %s" % (keyword.replace, keyword.file))
            head, tail = lines[at].split(keyword.replace, 1)
            new = (head + keyword.text + tail).split("\n")
            lines[at:at + 1] = new
        elif keyword.after is not None:
            at = next((i for i, l in enumerate(lines) if re.search(keyword.after, l)), None)
            if at is None:
                raise SystemExit("damaged_examples: no line of %s matches %r" % (keyword.file, keyword.after))
            at += 1
            lines[at:at] = new
        else:
            at = len(lines) - 1 if lines and lines[-1] == "" else len(lines)
            lines[at:at] = new
        self.lines = list(range(at + 1, at + 1 + len(new)))
        self.texts[keyword.file] = "\n".join(lines).encode()


def sampled_values(count, j):
    """The damages of number j (from 0) of a keyword's `count` numbers."""
    if count == 1:
        return VALUES
    return [VALUES[(4 * j + s) % len(VALUES)] for s in range(4)]


def keyword_cases(job, variant):
    cases = [Case(job, "undamaged", variant.keyword.file, variant=variant)]
    if variant.keyword.file is None:
        numbers = [k for k in variant.words if NUMBER.fullmatch(variant.argv[k])]
        for j, k in enumerate(numbers):
            for v in sampled_values(len(numbers), j):
                cases.append(Case(job, "argv", arg=k, value=v or word_of(variant.argv[k]), variant=variant))
        return cases
    lines = variant.texts[variant.keyword.file].decode(errors="replace").split("\n")
    found = []
    for n in variant.lines:
        comment = lines[n - 1].find("!")
        for m in NUMBER.finditer(lines[n - 1]):
            if 0 <= comment < m.start():
                break
            found.append((n, m))
    for j, (n, m) in enumerate(found):
        for v in sampled_values(len(found), j):
            cases.append(Case(job, "field", variant.keyword.file, n, m.start(), m.end(), v or word_of(m.group()),
                              variant=variant))
    for n in variant.lines:
        for c in joined_cases(job, variant.keyword.file, n, lines[n - 1], [m for k, m in found if k == n]):
            c.variant = variant
            cases.append(c)
    return cases


def joined_cases(job, name, line_number, line, numbers):
    """Two neighbouring numbers of a line run together where both have a
    point and the second no sign ("0.125 0.125" as "0.1250.125"), the blanks
    between them taken out:
    a word with two points is no number, and each such case must be refused
    at its line (read through the second point it would be one value where
    the file wrote two, every later value in its neighbour's place)."""
    out = []
    for a, b in zip(numbers, numbers[1:]):
        gap = line[a.end():b.start()]
        # A signed second number stands apart by its sign ("0.52-0.28", as
        # fields of fixed columns touch): that is no damage of this kind.
        if "." in a.group() and "." in b.group() and b.group()[0] not in "+-" and gap and not gap.strip(" \t"):
            out.append(Case(job, "joined", name, line_number, a.end(), b.start(), ""))
    return out


def cases_of(example, texts, all_lines):
    cases = []
    for job in example.jobs:
        for keyword in job.keywords:
            cases.extend(keyword_cases(job, Variant(job, keyword, texts)))
    for job in example.jobs:
        for name in job.inputs:
            lines = texts[name].decode(errors="replace").split("\n")
            text = [re.compile(p) for p in [COMMENT] + job.text.get(name, [])]
            for i in lines_to_damage(lines, all_lines):
                if any(p.search(lines[i]) for p in text):
                    continue
                comment = lines[i].find("!")
                numbers = []
                for m in NUMBER.finditer(lines[i]):
                    if 0 <= comment < m.start():
                        break
                    numbers.append(m)
                    for v in VALUES:
                        cases.append(Case(job, "field", name, i + 1, m.start(), m.end(), v or word_of(m.group())))
                cases.extend(joined_cases(job, name, i + 1, lines[i], numbers))
        if job.argv_fields:
            for k, a in enumerate(job.argv):
                if k > 0 and NUMBER.fullmatch(a):
                    for v in VALUES:
                        cases.append(Case(job, "argv", arg=k, value=v or word_of(a)))
        for name in job.named:
            cases.append(Case(job, "remove", name))
    return cases


def snapshot(folder):
    out = {}
    for name in os.listdir(folder):
        p = os.path.join(folder, name)
        if os.path.isfile(p):
            s = os.stat(p)
            out[name] = (s.st_mtime_ns, s.st_size)
    return out


def written_texts(folder, before, screen, inputs=()):
    """[(name, text)] of the screen and of every text file the run wrote,
    but for a copy of an input (a control file kept as .old)."""
    out = [("the screen", screen)]
    for name, state in sorted(snapshot(folder).items()):
        if before.get(name) == state or name == "case.txt":
            continue
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        if b"\0" not in data and data not in inputs:
            out.append((name, data.decode("latin-1")))
    return out


def skeleton(line):
    return re.sub(r"\s+", " ", re.sub(r"\d", "0", line)).strip()


def unsound_lines(texts, baseline, echo=None, marks=()):
    """The lines with a NaN, an infinity or a field of asterisks that are
    not lines of the undamaged run's kind, nor an echo of the damaged input
    (`echo`: its damaged word with what stands around it, as a refusal or a
    listing of the input quotes it)."""
    bad = []
    for name, text in texts:
        for line in text.splitlines():
            if (NOT_FINITE.search(line) or (ASTERISKS.search(line) and not any(m.search(line) for m in (*marks, *LABEL_MARKS)))) \
                    and skeleton(line) not in baseline and not (echo and echo in line):
                bad.append("%s: %s" % (name, line.strip()[:160]))
    return bad


def echo_of(line, start, end):
    """The damaged word of an input line with its neighbours up to the
    blanks around it (",0,nan,0" of "b,c,a;0,nan,0"): what an echo of the
    input holds and no computed value does."""
    a = line.rfind(" ", 0, start) + 1
    b = line.find(" ", end)
    word = line[a:b if b >= 0 else len(line)].strip("'\"")
    return word if len(word) > end - start else None


def block_start(lines, line):
    """The first line (from 1) of the run of lines without a blank one that
    holds `line`."""
    k = line - 1
    while k > 0 and lines[k - 1].strip():
        k -= 1
    return k + 1


def names_place(texts, file, line):
    """Whether a line of what was written names `file` together with its
    line `line` (on that line or the one before); the other line numbers
    named with it, when it does not."""
    other = set()
    base = os.path.basename(file)
    for _, text in texts:
        lines = text.splitlines()
        for k, l in enumerate(lines):
            numbers = [int(n) for n in LINE_NUMBER.findall(l)]
            if not numbers:
                continue
            if base in l or (k > 0 and base in lines[k - 1]):
                if line in numbers:
                    return True, other
                other.update(numbers)
    return False, other


def mentions_file(texts, file):
    """Whether the screen names `file`: by its name, or as a program names
    its job's file by the code ("Control file *.kvc: nickel")."""
    base = os.path.basename(file)
    stem, ext = os.path.splitext(base)
    pattern = r"(?<![\w.])" + re.escape(base) + r"(?![\w])"
    if ext:
        pattern += r"|\*" + re.escape(ext) + r"\s*:\s*" + re.escape(stem) + r"\b"
    return any(re.search(pattern, text, re.I) for name, text in texts if name == "the screen")


def mentions(texts, *words):
    return any(all(w in l for w in words) for _, text in texts for l in text.splitlines())


class Sweep:
    def __init__(self, name, work, programs, all_lines, jobs, time_limit, keywords_only=False):
        self.keywords_only = keywords_only
        self.name, self.example = name, EXAMPLES[name]
        self.work, self.all_lines, self.jobs, self.time_limit = work, all_lines, jobs, time_limit
        self.programs = {os.path.basename(p): os.path.abspath(p) for p in programs}
        self.texts = prepared_texts(self.example)
        resolve_keywords(self.example, self.programs, self.texts)
        self.baseline = set()
        self.lock = threading.Lock()
        self.done = 0

    def argv_of(self, job, words=None):
        out = []
        for a in (job.argv if words is None else words):
            m = re.fullmatch(r"\{(\w+)\}", a)
            if m:
                if m.group(1) not in self.programs:
                    raise SystemExit("damaged_examples: no program %s among %s" % (m.group(1), sorted(self.programs)))
                a = self.programs[m.group(1)]
            out.append(a)
        return out

    def copy(self, folder, texts):
        if os.path.exists(folder):
            shutil.rmtree(folder)
        os.makedirs(folder)
        for name, data in texts.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)

    def run(self, folder, job, argv, time_limit=None):
        """(exit code or None past the time limit, the sweep's or the one given, screen)"""
        stdin = None
        if job.stdin:
            with open(os.path.join(folder, job.stdin), errors="replace") as f:
                stdin = f.read()
        env = dict(os.environ)
        env["OMP_NUM_THREADS"] = "1"
        for k, v in job.env.items():
            if v is None:
                env.pop(k, None)
            else:
                env[k] = v
        try:
            r = unattended.run(limited(argv), cwd=folder, input=stdin, capture_output=True, text=True,
                               errors="replace", env=env, time_limit=time_limit or self.time_limit)
        except SystemExit as e:
            return None, str(e)
        return r.returncode, r.stdout + r.stderr

    def baseline_run(self):
        for k, job in enumerate(self.example.jobs):
            folder = os.path.join(self.work, "undamaged%d" % k)
            self.copy(folder, self.texts)
            before = snapshot(folder)
            code, screen = self.run(folder, job, self.argv_of(job))
            texts = written_texts(folder, before, screen)
            if code != 0:
                raise SystemExit("damaged_examples: the undamaged job %s ended with %s:\n%s"
                                 % (" ".join(job.argv), code, "\n".join(screen.splitlines()[-15:])))
            for _, text in texts:
                for line in text.splitlines():
                    if NOT_FINITE.search(line) or ASTERISKS.search(line):
                        self.baseline.add(skeleton(line))
            shutil.rmtree(folder)

    def judge(self, case, code, screen, texts, original):
        """None when the case ends in one of the two ways, else the fault."""
        if code is None:
            return "no end: " + screen.splitlines()[0]
        report = SANITIZER.search(screen)
        if report:
            return "sanitizer report: " + screen[report.start():].splitlines()[0][:200]
        if code < 0:
            return "killed by signal %d" % -code
        baseline = self.baseline
        if case.kind == "undamaged":
            # The job with a keyword as its page writes it runs as the
            # example does, as soundly.
            if code != 0:
                return "the job with this keyword, undamaged, ended with %s" % code
            bad = unsound_lines(texts, baseline, None, case.job.marks)
            return "exit 0 with what is not finite: " + "; ".join(bad[:3]) if bad else None
        if case.kind == "remove":
            if code == 0:
                if case.file in case.job.optional:
                    bad = unsound_lines(texts, baseline, None, case.job.marks)
                    return "not finite: " + bad[0] if bad else None
                return "success without the file"
            path = os.path.join(os.path.abspath(case.folder), case.file)
            return None if any(ex.names_path(t, path) for _, t in texts) else "refused without naming %s" % path
        if code == 0 and case.kind == "joined":
            return "two numbers run together read as data"
        if code == 0:
            bad = unsound_lines(texts, baseline, case.echo, case.job.marks)
            return "exit 0 with what is not finite: " + "; ".join(bad[:3]) if bad else None
        if case.kind == "argv":
            words = case.variant.argv if case.variant else case.job.argv
            option = next((a for a in reversed(words[:case.arg]) if a.startswith("-")), "")
            return None if mentions(texts, option, case.value) else "refused without naming %s %s" % (option,
                                                                                                    case.value)
        if case.file in case.job.sessions:
            return None if "message box:" in screen else "refused without a message box"
        if case.file == case.job.stdin:
            answer = case.echo if case.kind == "joined" else case.value
            return None if mentions(texts, answer) else "refused without naming the answer %s" % answer
        ok, other = names_place(texts, case.file, case.line)
        if ok:
            return None
        # 1e-45 is a number any field may hold (nearly 0): what it makes of
        # the structure or the fit (no neighbours, a singular matrix) is no
        # fault of its line, and a refusal that names the file is enough.
        if case.value == TINY and mentions_file(texts, case.file):
            return None
        if case.value in COUNT_VALUES and FIT_FAILED.search(screen):
            return None
        # A block refused as a whole (a CIF loop whose operators form no
        # group) is named by its first line.
        if case.block_start in other:
            return None
        if other:
            return "refused naming %s line %s, not line %d" % (case.file, ",".join(map(str, sorted(other))), case.line)
        return "refused without naming %s and line %d" % (case.file, case.line)

    def run_case(self, index, case):
        folder = os.path.join(self.work, "%05d" % index)
        case.folder = folder
        texts = dict(case.variant.texts if case.variant else self.texts)
        argv = self.argv_of(case.job, case.variant.argv if case.variant else None)
        original = None
        if case.kind in ("field", "joined"):
            t = texts[case.file].decode(errors="replace").split("\n")
            line = t[case.line - 1]
            original = line[case.start:case.end]
            t[case.line - 1] = line[:case.start] + case.value + line[case.end:]
            case.block_start = block_start(t, case.line)
            case.echo = echo_of(t[case.line - 1], case.start, case.start + len(case.value))
            texts[case.file] = "\n".join(t).encode()
        elif case.kind == "argv":
            original = argv[case.arg]
            argv[case.arg] = case.value
        elif case.kind == "remove":
            del texts[case.file]
        self.copy(folder, texts)
        before = snapshot(folder)
        code, screen = self.run(folder, case.job, argv)
        written = written_texts(folder, before, screen, set(texts.values()))
        fault = self.judge(case, code, screen, written, original)
        with self.lock:
            self.done += 1
        if fault is None:
            shutil.rmtree(folder)
            return None
        what = case.describe(original)
        tail = "\n".join("      | " + l for l in screen.rstrip().splitlines()[-6:])
        with open(os.path.join(folder, "case.txt"), "w") as f:
            f.write("%s\n%s\n%s\n\n%s\n" % (" ".join(argv), what, fault, screen))
        return "%s [%s]: %s (exit %s)\n%s" % (what, " ".join(case.job.argv[1:]), fault, code, tail)

    def sweep(self):
        if os.path.exists(self.work):
            shutil.rmtree(self.work)
        os.makedirs(self.work)
        self.baseline_run()
        cases = cases_of(self.example, self.texts, self.all_lines)
        if self.keywords_only:
            cases = [c for c in cases if c.variant is not None]
        faults, known_seen = [], set()
        with concurrent.futures.ThreadPoolExecutor(self.jobs) as pool:
            futures = [pool.submit(self.run_case, k, c) for k, c in enumerate(cases)]
            for c, f in zip(cases, futures):
                fault = f.result()
                if fault is None:
                    continue
                known = known_case(self.name, c)
                if known is not None:
                    known_seen.add(known)
                    print("known (%s): %s" % (known[4], fault.splitlines()[0]))
                else:
                    faults.append(fault)
        for k in KNOWN:
            if k[0] == self.name and k not in known_seen and (not self.keywords_only or len(k) > 5):
                print("known case no longer seen (take it off the list): %s %s lines %s values %s" % k[:4])
        for f in faults:
            print("FAULT: " + f)
        print("example %s: %d damaged jobs, %d faults" % (self.name, len(cases), len(faults)))
        return 1 if faults else 0


def known_case(name, case):
    for k in KNOWN:
        example, file, lines, values = k[:4]
        if example != name or file != case.file or case.kind == "argv":
            continue
        keyword = k[5] if len(k) > 5 else None
        if (keyword is None) != (case.variant is None) or (keyword and keyword not in case.variant.keyword.text):
            continue
        if lines is None or (case.kind == "field" and case.line in lines
                             and (values is None or case.value in values)):
            return k
    return None


PRLIMIT = shutil.which("prlimit")


def limited(argv):
    """argv under limits: no damaged run fills the disk, or the memory
    (where no sanitizer reserves its shadow)."""
    if not PRLIMIT:
        return argv
    limits = ["--fsize=%d" % (512 << 20)]
    if "ASAN_OPTIONS" not in os.environ:
        limits.append("--as=%d" % (8 << 30))
    return [PRLIMIT] + limits + ["--"] + argv


def main():
    args = sys.argv[1:]
    all_lines = "--all-lines" in args
    keywords_only = "--keywords" in args
    args = [a for a in args if a not in ("--all-lines", "--keywords")]
    jobs = int(os.environ.get("KORVEL_SWEEP_JOBS", min(8, os.cpu_count() or 1)))
    if "--jobs" in args:
        at = args.index("--jobs")
        jobs = int(args[at + 1])
        del args[at:at + 2]
    if args == ["--list"]:
        total = 0
        # The programs of the build beside the sources, for the keyword tables.
        built = {}
        for root, _, files in os.walk(os.path.join(ex.ROOT, "build")):
            for f in files:
                if os.access(os.path.join(root, f), os.X_OK):
                    built.setdefault(f, os.path.join(root, f))
        for name, example in EXAMPLES.items():
            texts = prepared_texts(example)
            if any(isinstance(k, Keyword_Table) and k.program not in built for j in example.jobs for k in j.keywords):
                print("%-22s (its program is not built)" % name)
                continue
            resolve_keywords(example, built, texts)
            cases = cases_of(example, texts, all_lines)
            n = len(cases)
            total += n
            print("%-22s %6d  (%d of the keywords no worked example writes)" %
                  (name, n, sum(1 for c in cases if c.variant is not None)))
        print("%-22s %6d" % ("all", total))
        return 0
    if len(args) < 3 or args[0] not in EXAMPLES:
        sys.exit(__doc__)
    time_limit = float(os.environ.get("KORVEL_SWEEP_TIME_LIMIT", "60"))
    return Sweep(args[0], os.path.abspath(args[1]), args[2:], all_lines, jobs, time_limit, keywords_only).sweep()


if __name__ == "__main__":
    sys.exit(main())
