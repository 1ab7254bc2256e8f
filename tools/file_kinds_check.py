#!/usr/bin/env python3
"""Every reader of the worked examples given what is no plain text of its
kind in place of its file, or one record of it damaged.

The readers are those of tools/mutate_readers.py: every input file of every
job of the worked examples (kv2k's control and data files, the structure
files, Fourier's .inp, the numors, the files of Quillane, Thermova, Rigidor,
Phaseport ...), the SHELX reader through Phaseport and the plotters' pattern
readers through their console drivers. Each file is put in turn as

  a folder, a link to /dev/zero, the text in UTF-16 (little- and
  big-endian, with the mark), the text followed by a hole to 2 GiB (where
  the file system keeps holes), nothing at all:
      the run must be refused (a nonzero exit) naming the file and what
      it is (a folder, a device, UTF-16, sparse), never read as an empty
      or endless file (Numfetch's listing goes on without the numor,
      naming it, as without a missing one);
  commas: one record (the middle line of the file's longest run of lines of
  numbers) with a comma in place of the last blank between its numbers,
  and cut: that record without its last number, where every word of it is
  a number (a keyword line may leave its last values to their defaults):
      the run must be refused naming the file and the line, or read the
      record as the format writes it: the screen and every file the run
      writes line for line those of the example (but for the lines two
      runs of the example write differently: the time); a record cut may
      also be taken with the line named (a warning).

A crash, a run past the time limit, a refusal that does not name the file
or the line, and a damaged record read into other results in silence are
faults, listed at the end.

    file_kinds_check.py [--jobs N] WORK PROGRAM...

PROGRAM... are the programs the readers' jobs run (by file name); a reader
whose program is not given is left out. WORK is emptied and holds one
folder per case that fails. Exit status 0 when no case fails, 1 otherwise.
"""
import concurrent.futures
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import marked_examples as mx  # noqa: E402
import mutate_readers as mr  # noqa: E402

dx = mr.de
HOLE = 2 << 30
# Each kind with what a refusal says of it, a pattern (for nothing: the
# reader's own words, "contains nothing", "empty", no line ...).
KINDS = {"a folder": "folder|directory", "a link to /dev/zero": "device", "UTF-16 little-endian": "UTF-16",
         "UTF-16 big-endian": "UTF-16", "a hole to 2 GiB after the text": "sparse", "nothing": ""}

# Files whose values flow over their lines against a count a head line
# gives, as Fortran's list-directed reads take them: a value cut is seen
# where the count runs out, or at the line that gives it, and a refusal
# naming the file with either is enough.
FLOWING = {"free.dat", "monitor.tz5", "scan.uxd", "sim.uxd", "timevar.dat"}

# Readers known to refuse a kind naming the file but not what it is: (reader,
# what happens). Reported as known, not failed; one no longer seen is said,
# to be taken off the list.
KNOWN = {"pairwell:rutile_gr.dat": "the G(r) file is named as one that cannot be read"}


def listing(job):
    """Numfetch's listing (-inf) goes on without a numor it cannot have,
    naming it, as it does without a missing one."""
    return "-inf" in job.argv


def utf16(data, big):
    text = data.decode("latin-1")
    return (b"\xfe\xff" + text.encode("utf-16-be")) if big else (b"\xff\xfe" + text.encode("utf-16-le"))


def plant(path, kind, data):
    """The file at `path` made the kind `kind` of the text `data`."""
    if os.path.lexists(path):
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
    if kind == "a folder":
        os.makedirs(path)
    elif kind == "a link to /dev/zero":
        os.symlink("/dev/zero", path)
    elif kind.startswith("UTF-16"):
        with open(path, "wb") as f:
            f.write(utf16(data, "big" in kind))
    elif kind.startswith("a hole"):
        with open(path, "wb") as f:
            f.write(data)
            f.truncate(HOLE)
    else:
        open(path, "wb").close()


def holes_kept(folder):
    """Whether a sparse file in `folder` keeps its hole (else the case would
    write 2 GiB of NUL bytes)."""
    probe = os.path.join(folder, "hole_probe")
    plant(probe, "a hole to 2 GiB after the text", b"x")
    try:
        with open(probe, "rb") as f:
            return os.lseek(f.fileno(), 0, os.SEEK_HOLE) < HOLE
    except OSError:
        return False
    finally:
        os.remove(probe)


def numbers_of(line):
    comment = line.find("!")
    return [m for m in dx.NUMBER.finditer(line) if comment < 0 or m.start() < comment]


def record_line(job, name, data):
    """The index of the middle line of the file's longest run of lines of
    the same layout holding two numbers or more (no comment, no free
    text), or None."""
    lines = data.decode("latin-1").split("\n")
    text = [re.compile(p) for p in [dx.COMMENT] + job.text.get(name, [])]

    def record(l):
        return len(numbers_of(l)) >= 2 and not any(p.search(l) for p in text)

    best, i = None, 0
    while i < len(lines):
        if not record(lines[i]):
            i += 1
            continue
        j = i
        while j + 1 < len(lines) and record(lines[j + 1]) and dx.shape(lines[j + 1]) == dx.shape(lines[i]):
            j += 1
        if best is None or j - i > best[1] - best[0]:
            best = (i, j)
        i = j + 1
    return None if best is None else (best[0] + best[1]) // 2


def damaged_record(line, how):
    """The record `line` with a comma in place of the last blank between
    its last two numbers, or cut before its last number; None where the
    line's last two words are not numbers (a value inside a word, an
    operator's translation) or, for a cut, where it holds a word that is no
    number: a keyword line may leave its last values to their defaults."""
    words = line.split()
    if len(words) < 2 or not all(dx.WHOLE_NUMBER.match(w) for w in words[-2:]):
        return None
    if how == "cut":
        if not all(dx.WHOLE_NUMBER.match(w) for w in words):
            return None
        return line[:line.rstrip().rfind(words[-1])].rstrip()
    end = line.rstrip().rfind(words[-1])
    if line[end - 1] not in " \t":
        return None
    return line[:end - 1] + "," + line[end:]


class Check:
    def __init__(self, work, programs, jobs):
        self.work, self.programs, self.jobs = work, programs, jobs
        self.sweeps, self.bases = {}, {}
        given = {os.path.basename(p) for p in programs}
        self.readers = [r for r in mr.readers()
                        if r.file not in r.job.sessions and r.file != r.job.stdin
                        and {a[1:-1] for a in r.job.argv if a.startswith("{") and a.endswith("}")} <= given]
        self.holes = holes_kept(work)

    def sweep_of(self, reader):
        if reader.example not in self.sweeps:
            self.sweeps[reader.example] = dx.Sweep(reader.example, os.path.join(self.work, "_" + reader.example),
                                                   self.programs, False, 1, 60)
        return self.sweeps[reader.example]

    def base_of(self, reader):
        """The example's own run of the reader's job, twice: its outputs and
        the lines the two write differently."""
        key = (reader.example, id(reader.job))
        if key not in self.bases:
            s = self.sweep_of(reader)
            root = os.path.join(self.work, reader.name.replace(":", "_") + ".plain")
            code, base = mx.outputs(s, os.path.join(root, "1"), reader.job, s.texts)
            _, again = mx.outputs(s, os.path.join(root, "2"), reader.job, s.texts)
            shutil.rmtree(root, ignore_errors=True)
            self.bases[key] = (code, base, mx.volatile_lines(base, again))
        return self.bases[key]

    def cases(self):
        out = []
        for r in self.readers:
            data = self.sweep_of(r).texts[r.file]
            for kind in KINDS:
                if kind.startswith("a hole") and not self.holes:
                    continue
                out.append((r, kind, None, None))
            at = record_line(r.job, r.file, data)
            if at is None:
                continue
            line = data.decode("latin-1").split("\n")[at]
            for how in ("commas", "cut"):
                damaged = damaged_record(line, how)
                if damaged is not None:
                    out.append((r, how, at, damaged))
        return out

    def run_case(self, k, case):
        reader, kind, at, damaged = case
        s = self.sweep_of(reader)
        folder = os.path.join(self.work, "%04d" % k)
        texts = dict(s.texts)
        if damaged is not None:
            lines = texts[reader.file].decode("latin-1").split("\n")
            lines[at] = damaged
            texts[reader.file] = "\n".join(lines).encode("latin-1")
        s.copy(folder, texts)
        if damaged is None:
            plant(os.path.join(folder, reader.file), kind, texts[reader.file])
        before = dx.snapshot(folder)
        code, screen = s.run(folder, reader.job, s.argv_of(reader.job), 60)
        inputs = set(texts.values())
        written = dx.written_texts(folder, before, screen, inputs)
        fault = self.judge(reader, kind, at, folder, code, screen, written)
        what = "%s as %s" % (reader.name, kind) if damaged is None else "%s line %d %s: %s" % (
            reader.name, at + 1, kind, damaged.strip()[:60])
        if fault is None:
            shutil.rmtree(folder, ignore_errors=True)
            return what, None
        with open(os.path.join(folder, "case.txt"), "w") as f:
            f.write("%s\n%s\n%s\n\n%s\n" % (" ".join(s.argv_of(reader.job)), what, fault, screen))
        tail = "\n".join("      | " + l for l in screen.rstrip().splitlines()[-4:])
        return what, "%s (exit %s)\n%s" % (fault, code, tail)

    def judge(self, reader, kind, at, folder, code, screen, written):
        if code is None:
            return "no end: " + screen.splitlines()[0]
        report = dx.SANITIZER.search(screen)
        if report:
            return "sanitizer report: " + screen[report.start():].splitlines()[0][:200]
        if code < 0:
            return "killed by signal %d" % -code
        path = os.path.join(os.path.abspath(folder), reader.file)
        named = any(dx.ex.names_path(t, path) for _, t in written) or dx.mentions_file(written, reader.file)
        if at is None:
            if code == 0 and not (listing(reader.job) and named):
                return "read as a file of its kind"
            if not named:
                return "refused without naming %s" % reader.file
            said = re.compile(KINDS[kind])
            return None if any(said.search(t) for _, t in written) else "refused without saying it is %s" % kind
        place, lines = dx.names_place(written, reader.file, at + 1)
        if place or (code != 0 and kind == "cut" and reader.file in FLOWING and lines):
            return None
        if code != 0:
            return "refused without naming %s line %d" % (reader.file, at + 1)
        base_code, base, volatile = self.base_of(reader)
        got = {name: text.replace(folder, "FOLDER").splitlines() for name, text in written}
        found = mx.differences(base, got, volatile)
        return "read otherwise than the line was written: " + "; ".join(found[:2]) if found else None


def main():
    jobs, work, programs = mx.command_line(__doc__)
    check = Check(work, programs, jobs)
    cases = check.cases()
    for r in check.readers:
        check.base_of(r)
    faults, known_seen = [], set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for (reader, kind, _, _), (what, fault) in zip(cases, pool.map(lambda kc: check.run_case(*kc),
                                                                       enumerate(cases))):
            known = reader.name in KNOWN and fault is not None and fault.startswith("refused without saying")
            status = "as it must" if fault is None else ("known (%s)" % KNOWN[reader.name] if known else "FAULT: ")
            print("%-70s %s" % (what[:70], status + (fault.splitlines()[0] if fault and not known else "")),
                  flush=True)
            if known:
                known_seen.add(reader.name)
            elif fault is not None:
                faults.append("%s: %s" % (what, fault))
    for name in sorted(set(KNOWN) - known_seen):
        if any(r.name == name for r in check.readers):
            print("known case no longer seen (take it off the list): %s" % name)
    print("%d readers, %d cases; %d faults" % (len(check.readers), len(cases), len(faults)))
    for f in faults:
        print("  " + f)
    return 1 if faults or not cases else 0


if __name__ == "__main__":
    sys.exit(main())
