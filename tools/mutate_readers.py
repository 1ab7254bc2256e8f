#!/usr/bin/env python3
"""The programs' readers fed mutated files.

Every input file of every job of the worked examples (tools/damaged_examples.py
lists them: kv2k's control files and data files, the structure files LCF,
CIF, mCIF and SHELX, Fourier's .inp, the numors, the files of Quillane,
Sievra, Valdris, Pairwell, Thermova, Phaseport, Magport, Rigidor, Vectrix,
Strativ ...) is a reader here. Each reader gets COUNT files made from its
worked example by one to three random mutations (a number replaced by a value
beyond any range, a line removed, repeated, swapped, cut or emptied, bytes
flipped or inserted, the file truncated, a word moved), and each mutated file
is run through the Release program of its job in a fresh copy of the example.
A run must end in one of two ways:

  sound     exit 0, and nothing it wrote (screen and files) holds a NaN, an
            infinity or a field of asterisks that the unmutated run did not
            write as well, nor an echo of the mutated input;
  refused   a non-zero exit with a message that names the mutated file.

A crash (a signal, a sanitizer report), a run past the time limit (10 s by
default) and a refusal that names no file are faults, but for a run past
the time limit on a count that the file asks for: a whole number of the
example made 99999999 (cycles, temperatures, peaks ...) is a request to
honour, and the run is told from a hang by the same file with that count at
four times the example's, which must end in time and soundly (such runs are
listed as long runs asked for); and any other run past the time limit is run
again with six times the limit: one that then ends soundly is a slow run (a
lost line that leaves an expensive default in force), listed, not a fault.
Each fault is kept in WORK/<reader>/<number>/ with the mutated file, case.txt
saying what was done and the screen, and listed at the end.

    mutate_readers.py [--count N] [--jobs N] [--seed S] [--time-limit T]
                      [--findings DIR] [--severe-only] [--only READER...] WORK PROGRAM...
    mutate_readers.py --list

--severe-only counts only crashes, sanitizer reports and hangs as faults
(the quick CTest run, mutate_readers.short). --findings keeps one reproducer of each kind of fault (the fault and the
program's last message) under DIR/<reader>/<number>/. PROGRAM... are the
Release programs (kv2k, fourier, example_kit_session ...);
readers whose program is not given are left out. A reader is named
example:file (fourier:rutile.inp). Exit status 0 when every run ended in one
of the two ways, 1 otherwise. The runs are reproducible: the mutations of a
reader depend only on the seed, the reader and the file's number.
"""
import concurrent.futures
import os
import random
import re
import shutil
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import damaged_examples as de  # noqa: E402

# What a number may become: beyond single precision, not a number, an
# infinity, below the smallest normal float, beyond a 32-bit int, negative,
# zero, and a count no file holds.
EXTREMES = ("1e39", "-1e39", "nan", "inf", "-inf", "1e-45", "9e18", "2147483648", "-2147483649", "-1", "0",
            "99999999", "-99999999", "1E30", "5E29", "0.0")
WORD = re.compile(rb"\S+")
NUMBER = re.compile(rb"(?<![\w.])[-+]?(?:\d+\.?\d*|\.\d+)(?:[eEdD][-+]?\d+)?(?![\w.])")


def mutate(data, rng):
    """One mutation of the bytes of a file, and what it did."""
    lines = data.split(b"\n")
    n = len(lines)
    kind = rng.randrange(12)
    if kind <= 2:
        spots = [(i, m) for i, l in enumerate(lines) for m in NUMBER.finditer(l)]
        if spots:
            i, m = rng.choice(spots)
            v = rng.choice(EXTREMES).encode()
            lines[i] = lines[i][:m.start()] + v + lines[i][m.end():]
            return b"\n".join(lines), "line %d: %s -> %s" % (i + 1, m.group().decode(), v.decode())
    if kind == 3 and n > 1:
        i = rng.randrange(n)
        del lines[i]
        return b"\n".join(lines), "line %d removed" % (i + 1)
    if kind == 4:
        i, k = rng.randrange(n), rng.choice((1, 2, 5, 50))
        lines[i:i + 1] = [lines[i]] * (k + 1)
        return b"\n".join(lines), "line %d repeated %d times" % (i + 1, k)
    if kind == 5 and n > 1:
        i, j = rng.randrange(n), rng.randrange(n)
        lines[i], lines[j] = lines[j], lines[i]
        return b"\n".join(lines), "lines %d and %d swapped" % (i + 1, j + 1)
    if kind == 6:
        i = rng.randrange(n)
        c = rng.randrange(len(lines[i]) + 1)
        lines[i] = lines[i][:c]
        return b"\n".join(lines), "line %d cut at column %d" % (i + 1, c)
    if kind == 7:
        i = rng.randrange(n)
        lines[i] = b""
        return b"\n".join(lines), "line %d emptied" % (i + 1)
    if kind == 8 and data:
        b = bytearray(data)
        at = rng.randrange(len(b))
        b[at] = rng.randrange(256)
        return bytes(b), "byte %d set to %d" % (at, b[at])
    if kind == 9:
        at = rng.randrange(len(data) + 1)
        extra = bytes(rng.choice(b" \t,.-+/()!#=*0123456789eEdDxyzabcABC\n\r\"'") for _ in range(rng.randrange(1, 8)))
        return data[:at] + extra + data[at:], "%r inserted at byte %d" % (extra.decode("latin-1"), at)
    if kind == 10 and data:
        at = rng.randrange(len(data))
        return data[:at], "truncated at byte %d" % at
    words = [m for l in lines for m in WORD.finditer(l)]
    if words:
        i = rng.randrange(n)
        w = rng.choice(words).group()
        at = rng.randrange(len(lines[i]) + 1)
        lines[i] = lines[i][:at] + b" " + w + b" " + lines[i][at:]
        return b"\n".join(lines), "word %s put into line %d" % (w.decode("latin-1"), i + 1)
    return data + b"\n", "a line added"


# A run past the time limit that ends soundly within SLOW times it is slow, not hung.
SLOW = 6

COUNT = re.compile(r"line \d+: (\d+) -> (99999999)(?:;|$)")


def asked_for_count(data, what):
    """The mutated file with its count put back at four times the example's,
    when a mutation made a whole number of the example the count 99999999 (the
    largest extreme that is still a 32-bit whole number, so a value a reader
    may take) and the file holds that count once; else None."""
    m = COUNT.search(what)
    if not m or int(m.group(1)) < 1:
        return None
    spots = [s for s in NUMBER.finditer(data) if s.group() == m.group(2).encode()]
    if len(spots) != 1:
        return None
    return data[:spots[0].start()] + str(4 * int(m.group(1))).encode() + data[spots[0].end():]


def mutated(data, rng):
    what = []
    for _ in range(rng.choice((1, 1, 1, 2, 3))):
        data, w = mutate(data, rng)
        what.append(w)
    return data, "; ".join(what)


# Readers that no worked example feeds, seeded with a fixture of the tree:
# the SHELX reader (through Phaseport's list of phases). {name: (Example,
# {file: path from the tree's root})}; a file that is no fixture is text.
EXTRA = {
    "phaseport_shelx": (de.Example([de.Job(["{phaseport}", "glycine.buf", "--no-wait"], ["glycine.res"],
                                           named=["glycine.buf", "glycine.res"])]),
                        {"glycine.res": "lib/formats/tests/data/glycine.res", "glycine.buf": b"glycine.res\n"}),
}


def _plotter_readers():
    """The plotters' pattern readers through their console drivers: Spectrel's
    spectrel_xy_dump (a format number; -x: a refusal ends with status 1) and
    Spectrel-2006's spectrel2006_data_dump (the extension decides, or the
    button of the format dialog)."""
    spectrel = [(1, "xydata.xys"), (2, "free.dat"), (6, "monitor.tz5"), (7, "multidet.vr1"), (9, "scan.uxd"),
                (10, "timevar.dat"), (11, "bank.gsa"), (13, "scan.xrdml"), (13, "scan.udf"), (13, "scan.jcp"),
                (13, "scan.csv")]
    out = {}
    for fmt, name in spectrel:
        out["spectrel_%d_%s" % (fmt, name.replace(".", "_"))] = (
            de.Example([de.Job(["{spectrel_xy_dump}", "-x", "-f", str(fmt), name], [name])]),
            {name: "lib/patterns/tests/data/" + name})
    spectrel2006 = [("sim.cif", None), ("sim.dmc", "1008"), ("sim.uxd", None), ("sim.xrdml", None), ("sim.xy", None),
                    ("sim.xye", None), ("sim.xys", None)]
    spectrel2006 = [(n, b, "spectrel2006/tests/data/patterns/") for n, b in spectrel2006] + [
        (n, b, "lib/patterns/tests/data/") for n, b in (("bank.gsa", "1011"), ("free.dat", "1002"),
                                                        ("monitor.tz5", "1005"), ("timevar.dat", "1600"),
                                                        ("scan.jcp", None), ("scan.udf", None), ("scan.csv", None))]
    for name, button, folder in spectrel2006:
        out["spectrel2006_" + name.replace(".", "_")] = (
            de.Example([de.Job(["{spectrel2006_data_dump}", name] + ([button] if button else []), [name])]),
            {name: folder + name})
    return out


EXTRA.update(_plotter_readers())
EXTRA_FILES = {}
for _name, (_example, _files) in EXTRA.items():
    de.EXAMPLES[_name] = _example
    EXTRA_FILES[id(_example)] = _files


def prepared_texts(example):
    files = EXTRA_FILES.get(id(example))
    if files is None:
        return _prepared_texts(example)
    out = {}
    for n, v in files.items():
        if isinstance(v, bytes):
            out[n] = v
        else:
            with open(os.path.join(de.ex.ROOT, v), "rb") as f:
                out[n] = f.read()
    return out


_prepared_texts = de.prepared_texts
de.prepared_texts = prepared_texts


class Reader:
    """One input file of one job of an example."""

    def __init__(self, example, job, file):
        self.example, self.job, self.file = example, job, file
        self.name = "%s:%s" % (example, file)
        if len([j for j in de.EXAMPLES[example].jobs if file in j.inputs]) > 1:
            self.name += ":" + str(de.EXAMPLES[example].jobs.index(job) + 1)


def readers():
    """Every input of every job but a window session's script: that is what
    a test types into the windows, no file of a user's (damaged_examples.py
    damages its fields)."""
    out = []
    for name, example in de.EXAMPLES.items():
        for job in example.jobs:
            for f in job.inputs:
                if f not in job.sessions:
                    out.append(Reader(name, job, f))
    return out


class Fault:
    """A run that ended in neither way; its kind is the fault with the
    program's last message, numbers and names taken out, so that one
    reproducer stands for all the runs of one kind."""

    def __init__(self, reader, k, what, fault, screen, folder):
        self.reader, self.k, self.what, self.fault, self.folder = reader, k, what, fault, folder
        last = [l for l in screen.splitlines() if l.strip() and "Program" not in l and "CPU" not in l]
        message = last[-1].strip() if last else ""
        self.kind = re.sub(r"[-+]?\d[\d.eE+-]*", "N", re.sub(r":.*", "", fault) + " | " + message)[:160]

    def __str__(self):
        return "%s #%d (%s): %s" % (self.reader.name, self.k, self.what, self.fault)

    def keep(self, findings):
        """The mutated file and its case.txt under findings/<reader>/<number>/."""
        out = os.path.join(findings, self.reader.name.replace(":", "_"), "%05d" % self.k)
        os.makedirs(out, exist_ok=True)
        shutil.copy(os.path.join(self.folder, self.reader.file), out)
        with open(os.path.join(self.folder, "case.txt")) as f:
            lines = f.read().splitlines()
        # The command with the program by its name, not this machine's path.
        lines[0] = " ".join([os.path.basename(lines[0].split()[0])] + lines[0].split()[1:])
        with open(os.path.join(out, "case.txt"), "w") as f:
            f.write("\n".join(lines[:4] + [l for l in lines[4:] if l.strip()][-12:]) + "\n")


class Loop:
    def __init__(self, work, programs, count, jobs, seed, time_limit, findings=None, severe_only=False):
        self.findings, self.severe_only = findings, severe_only
        self.work, self.count, self.jobs, self.seed, self.time_limit = work, count, jobs, seed, time_limit
        self.programs = programs
        self.long_runs = []  # past the time limit on a count the file asks for
        self.slow_runs = []  # past the time limit, and within SLOW times it
        self.lock = threading.Lock()
        self.sweeps = {}

    def sweep_of(self, reader):
        """The example's sweep: its files, its undamaged run's marks and the runner."""
        if reader.example not in self.sweeps:
            s = de.Sweep(reader.example, os.path.join(self.work, "_" + reader.example), self.programs, False, 1,
                         self.time_limit)
            os.makedirs(s.work, exist_ok=True)
            s.baseline_run()
            self.sweeps[reader.example] = s
        return self.sweeps[reader.example]

    def judge(self, sweep, reader, code, screen, written, data):
        if code is None:
            return "no end within %g s" % self.time_limit
        report = de.SANITIZER.search(screen)
        if report:
            return "sanitizer report: " + screen[report.start():].splitlines()[0][:200]
        if code < 0:
            return "killed by signal %d" % -code
        if self.severe_only:
            return None
        if code == 0:
            text = data.decode("latin-1")
            frames = {re.sub(r"[^*!]+", " ", b).strip() for b in sweep.baseline}
            bad = [l for l in de.unsound_lines(written, sweep.baseline, None, reader.job.marks)
                   if not echoed(l, text, frames)]
            return "exit 0 with what is not finite: " + "; ".join(bad[:3]) if bad else None
        if reader.file == reader.job.stdin:
            return None  # the answers typed: a refusal names the answer, not a file
        return None if de.mentions_file(written, reader.file) else "exit %d without naming %s" % (code, reader.file)

    def attempt(self, sweep, reader, folder, texts, data, time_limit=None):
        """(fault or None, seconds, exit code, screen) of one run of a mutated file."""
        texts = dict(texts)
        texts[reader.file] = data
        sweep.copy(folder, texts)
        before = de.snapshot(folder)
        start = time.monotonic()
        code, screen = sweep.run(folder, reader.job, sweep.argv_of(reader.job), time_limit)
        seconds = time.monotonic() - start
        written = de.written_texts(folder, before, screen, set(texts.values()))
        return self.judge(sweep, reader, code, screen, written, data), seconds, code, screen

    def run_one(self, sweep, reader, k):
        rng = random.Random("%s/%s/%d" % (self.seed, reader.name, k))
        texts = dict(sweep.texts)
        data, what = mutated(texts[reader.file], rng)
        folder = os.path.join(self.work, reader.name.replace(":", "_"), "%05d" % k)
        fault, seconds, code, screen = self.attempt(sweep, reader, folder, texts, data)
        if code is None:
            smaller = asked_for_count(data, what)
            if smaller is not None:
                # A count of cycles (or of anything a run repeats) that the
                # file asks for is a request, not damage: the run takes the
                # time the count asks. It is told from a hang by the same file
                # with the count a few times the example's: that run must end
                # in time and soundly, or the time was not the count's.
                check, _, _, _ = self.attempt(sweep, reader, folder, texts, smaller)
                if check is None:
                    with self.lock:
                        self.long_runs.append("%s #%d (%s)" % (reader.name, k, what))
                    shutil.rmtree(folder)
                    return None, seconds
                fault += "; with the count a few times the example's: " + check
                texts[reader.file] = data
                sweep.copy(folder, texts)  # the reproducer is the mutated file
            else:
                # A line lost that leaves a program's own default in force
                # (Vectrix's 200 divisions of each k range when K_DIV goes)
                # asks for the default's time, on one thread. It is told from
                # a hang by a second run given SLOW times the limit: one that
                # then ends soundly is a slow run, listed, not a fault.
                again, seconds_again, code_again, _ = self.attempt(sweep, reader, folder, texts, data,
                                                                   SLOW * self.time_limit)
                if code_again is not None and again is None:
                    with self.lock:
                        self.slow_runs.append("%s #%d (%s): %.0f s" % (reader.name, k, what, seconds_again))
                    shutil.rmtree(folder)
                    return None, seconds
        if fault is None:
            shutil.rmtree(folder)
            return None, seconds
        with open(os.path.join(folder, "case.txt"), "w") as f:
            f.write("%s\n%s: %s\n%s (exit %s)\n\n%s\n" % (" ".join(sweep.argv_of(reader.job)), reader.file, what,
                                                          fault, code, screen))
        return Fault(reader, k, what, fault, screen, folder), seconds

    def loop(self, chosen):
        os.makedirs(self.work, exist_ok=True)
        faults, total = [], 0
        for reader in chosen:
            sweep = self.sweep_of(reader)
            start = time.monotonic()
            with concurrent.futures.ThreadPoolExecutor(self.jobs) as pool:
                results = list(pool.map(lambda k: self.run_one(sweep, reader, k), range(self.count)))
            found = [r[0] for r in results if r[0]]
            kinds = {}
            for f in found:
                kinds.setdefault(f.kind, f)
            slowest = max(r[1] for r in results) if results else 0.0
            total += len(results)
            faults += found
            print("%-40s %6d files %5d faults of %3d kinds  %7.1f s (slowest run %.1f s)"
                  % (reader.name, len(results), len(found), len(kinds), time.monotonic() - start, slowest), flush=True)
            for f in kinds.values():
                print("    %s" % f, flush=True)
                if self.findings:
                    f.keep(self.findings)
        for s in self.sweeps.values():
            shutil.rmtree(s.work, ignore_errors=True)
        for r in self.long_runs:
            print("    a long run asked for (a count of the file, honoured): %s" % r)
        for r in self.slow_runs:
            print("    a slow run (ended soundly within %d times the limit): %s" % (SLOW, r))
        print("%d mutated files, %d handled, %d faults" % (total, total - len(faults), len(faults)))
        return 1 if faults else 0


def ascii(text):
    return re.sub(r"[^\x20-\x7e]", "", text)


def echoed(line, text, baseline):
    """Whether a written line's not-finite word (or one with asterisks) stands
    in the mutated input (a title or an answer that the program repeats,
    compared without the bytes that are no printable ASCII), or its asterisks frame a text as in the
    unmutated run ("!****  title  ****!")."""
    body = line.split(": ", 1)[-1]
    plain = ascii(text)
    if any(ascii(m.group()) in plain for m in re.finditer(r"\S*(?:(?i:nan|inf)|\*\*)\S*", body)):
        return True
    # Asterisks that the mutation put into a title the program repeats.
    stars = re.findall(r"[^\w\s]*\*\*[^\w\s]*", body)
    if stars and not de.NOT_FINITE.search(body) and all(ascii(w) in plain for w in stars):
        return True
    frame = re.sub(r"[^*!]+", " ", body).strip()
    if "**" in frame and not de.NOT_FINITE.search(body) and frame in baseline:
        return True
    # A title between the frame's "!****" and "****!" (the program's own
    # default title, or one that holds a "!" of its own) is text too.
    return not de.NOT_FINITE.search(body) and "**" not in re.sub(r"!\*{4}|\*{4}!", " ", body)


def main():
    args = sys.argv[1:]
    if args == ["--list"]:
        for r in readers():
            print(r.name)
        return 0
    options = {"--count": 2000, "--jobs": 4, "--seed": 1, "--time-limit": 10.0, "--findings": ""}
    only = []
    severe_only = "--severe-only" in args
    args = [a for a in args if a != "--severe-only"]
    while args and args[0].startswith("--"):
        if args[0] == "--":
            args.pop(0)
            break
        if args[0] == "--only":
            args.pop(0)
            while args and not args[0].startswith("--") and ":" in args[0]:
                only.append(args.pop(0))
            continue
        key = args.pop(0)
        if key not in options or not args:
            sys.exit(__doc__)
        options[key] = type(options[key])(args.pop(0))
    if len(args) < 2:
        sys.exit(__doc__)
    work, programs = os.path.abspath(args[0]), args[1:]
    given = {os.path.basename(p) for p in programs}
    chosen = [r for r in readers() if (not only or r.name in only)
              and all(re.fullmatch(r"\{(\w+)\}", a).group(1) in given for a in r.job.argv if a.startswith("{"))]
    if not chosen:
        sys.exit("mutate_readers: no reader has its program among " + " ".join(sorted(given)))
    loop = Loop(work, programs, options["--count"], options["--jobs"], options["--seed"], options["--time-limit"],
                os.path.abspath(options["--findings"]) if options["--findings"] else None, severe_only)
    return loop.loop(chosen)


if __name__ == "__main__":
    sys.exit(main())
