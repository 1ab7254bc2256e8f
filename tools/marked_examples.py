#!/usr/bin/env python3
"""The worked examples with a UTF-8 byte-order mark at the start of their
input files, one file at a time.

Many editors write the mark (EF BB BF) at the start of a text file. Each
job of each worked example of tools/damaged_examples.py is run twice as it
stands (the lines that differ between those two runs, the time of day and
such, are not compared), then once for each file it reads with the mark put
before its first byte. Each marked run must end as the example's own does:
exit 0, and the screen and every file it wrote line for line the same but
for the lines that tell the time (no
"\u00ef\u00bb\u00bf" read into a title or a name, no line lost, no mark
written back into a file the program rewrites). The files of a window
session and a file given on standard input are the test's own, not a
program's, and are left as they are.

    marked_examples.py [--jobs N] WORK PROGRAM...

PROGRAM... are the programs the examples' jobs run (by file name); an
example whose program is not given is left out. WORK is emptied and holds
one folder per case that fails. Exit status 0 when every case runs as its
example, 1 otherwise.
"""
import concurrent.futures
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import damaged_examples as dx  # noqa: E402

MARK = b"\xef\xbb\xbf"
# Lines that tell the time a run took or the time of day, whose figures two
# runs need not share.
CLOCK = re.compile(r"(?i)cpu[- ]?time|elapsed|\b(?:seconds|secs?|minutes|hours)\b|\d\d:\d\d:\d\d")


def outputs(sweep, folder, job, texts):
    """(exit code, {name: [lines]}) of one run of `job` in a fresh copy of
    `texts` in `folder`: the screen and each text file it wrote that is not
    a copy of an input."""
    sweep.copy(folder, texts)
    before = dx.snapshot(folder)
    code, screen = sweep.run(folder, job, sweep.argv_of(job))
    inputs = set(texts.values())
    written = dx.written_texts(folder, before, screen, inputs)
    # The folder the run stood in is named by some programs: the same
    # text whichever copy it was.
    return code, {name: text.replace(folder, "FOLDER").splitlines() for name, text in written}


def volatile_lines(a, b):
    """{name: set of line indices} where two runs of the same input differ."""
    out = {}
    for name in set(a) | set(b):
        la, lb = a.get(name, []), b.get(name, [])
        out[name] = {i for i in range(max(len(la), len(lb)))
                     if i >= len(la) or i >= len(lb) or la[i] != lb[i]}
    return out


def differences(base, marked, volatile):
    """What the marked run wrote otherwise than the example's own run."""
    found = []
    for name in sorted(set(base) | set(marked)):
        if name not in marked:
            found.append("%s: not written" % name)
            continue
        if name not in base:
            found.append("%s: written, the example writes no such file" % name)
            continue
        lb, lm = base[name], marked[name]
        if len(lb) != len(lm):
            found.append("%s: %d lines, the example's %d" % (name, len(lm), len(lb)))
            continue
        skip = volatile.get(name, set())
        for i, (x, y) in enumerate(zip(lb, lm)):
            if i not in skip and x != y and not (CLOCK.search(x) and CLOCK.search(y)):
                found.append("%s line %d: %r, the example's %r" % (name, i + 1, y[:120], x[:120]))
                break
    return found


def check_example(name, work, programs, jobs):
    sweep = dx.Sweep(name, os.path.join(work, name), programs, False, jobs, 120)
    faults = []
    for k, job in enumerate(sweep.example.jobs):
        files = [f for f in job.inputs if f not in job.sessions and f != job.stdin and f in sweep.texts]
        if not files:
            continue
        root = os.path.join(work, name, "job%d" % k)
        code, base = outputs(sweep, os.path.join(root, "plain1"), job, sweep.texts)
        if code != 0:
            faults.append("%s job %d: the example itself ended with %s" % (name, k, code))
            continue
        _, again = outputs(sweep, os.path.join(root, "plain2"), job, sweep.texts)
        volatile = volatile_lines(base, again)

        def marked_case(f):
            texts = dict(sweep.texts)
            texts[f] = MARK + texts[f]
            folder = os.path.join(root, "marked_" + f.replace(os.sep, "_"))
            code, got = outputs(sweep, folder, job, texts)
            found = ["exit %s" % code] if code != 0 else []
            found += differences(base, got, volatile)
            if not found:
                shutil.rmtree(folder, ignore_errors=True)
            return f, found

        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for f, found in pool.map(marked_case, files):
                status = "as the example" if not found else "FAULT: " + "; ".join(found[:3])
                print("%-20s job %d  %-28s %s" % (name, k, f, status), flush=True)
                if found:
                    faults.append("%s job %d, %s marked: %s" % (name, k, f, "; ".join(found[:3])))
        for plain in ("plain1", "plain2"):
            shutil.rmtree(os.path.join(root, plain), ignore_errors=True)
    return faults


def command_line(usage):
    """(jobs, work, programs) of a check's command line [--jobs N] WORK
    PROGRAM..., WORK emptied; `usage` said when it is not that."""
    args = sys.argv[1:]
    jobs = int(os.environ.get("KORVEL_SWEEP_JOBS", "4"))
    if "--jobs" in args:
        at = args.index("--jobs")
        jobs = int(args[at + 1])
        del args[at:at + 2]
    if len(args) < 2:
        sys.exit(usage)
    work = os.path.abspath(args[0])
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    return jobs, work, args[1:]


def main():
    jobs, work, programs = command_line(__doc__)
    given = {os.path.basename(p) for p in programs}
    faults, checked = [], 0
    for name, example in dx.EXAMPLES.items():
        needed = {a[1:-1] for job in example.jobs for a in job.argv if a.startswith("{") and a.endswith("}")}
        if not needed <= given:
            continue
        checked += 1
        faults += check_example(name, work, programs, jobs)
    print("%d examples; %d faults" % (checked, len(faults)))
    for f in faults:
        print("  " + f)
    return 1 if faults or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
