#!/usr/bin/env python3
"""Every command the documentation gives runs as it is written.

The commands are those of the README's table of programs (the "start it"
column) and of every shell block (```sh) of the README, of each
examples/<program>/README.md and of each page of docs/programs/. Each block
starts in the top folder of the repository after the README's first command,
as the README says; a line `cd folder` moves the rest of its block there.

Each document (and each row of the table) runs in a copy of its own: the
repository's files, and a build folder whose entries are links to the real
build's, except `example/`, the working copy the README's first command
makes, which is made once and then copied for each. With --in-turn, every
document's commands (the README's, the table's, the examples', the pages')
run one after the other in one fresh copy instead, each on the files the
commands before it wrote: a recipe that holds only on a shipped file fails
there, as it would for a user who worked through the pages. A command fails the test
when the shell cannot find it, when it ends with an exit code the text does
not predict (a trailing comment "... exit code N" predicts N), or when it does
not end within its time; a window program (a row of the table whose
description says "window") passes when its window is still open after a few
seconds (it runs on Qt's offscreen platform) or when it ended with 0. A
window program started with KORVEL_UI_SCRIPT=script (lib/ui/qt/
scripted_user.hpp: the script plays its user, choosing menu items, answering
file selectors and boxes, the texts a box must hold among them) runs to its
end as a console command does, and its comment's claims are tried as theirs;
a script that cannot be played ends it with exit code 1 and says why (in a
build without Qt the rest of its block is left out).
Whatever a command starts (a plotter a window program opens) is ended with it.

The lines a document shows as a run's result (a block indented by four
blanks after a shell block, before the next one, whose lines begin with
"=>" or "->") are what its last command printed, or wrote into a file of a
folder it names: each such line (its leading blanks aside) must stand whole among the lines of the
screen or of those files, so that a shown result is never left behind by
the program (a line of the run's clock, "CPU-time", changes from run to
run and is not compared).

A command's trailing comment may also say what the command shows, in
clauses separated by ";", each tried after the command ran:
  prints "text"          the screen (standard output and error) holds text
  prints no "text"       the screen does not hold it
  writes file            the file (from the command's folder) was written
  writes no file         the command wrote no such file (none is there, or
                         the one an earlier command left stands as it was)
  file holds "text"      the file holds text
  file holds no "text"   the file is there and does not hold it
(in a text, \" stands for a quote; a clause worded as a claim that none of
these forms reads fails its command). A page thus tries each claim it makes
(a default, a limit, a file name, a message) through its program. After
the runs, no file of the copies outside the build folder may have changed,
gone or appeared, and the real data folder must be as it was.

The README's build commands themselves (.ci/install-deps, cmake --workflow)
are what CI runs; they are left out here.

    check_doc_commands.py [--in-turn] <source folder> <build folder> [document ...]
(documents named as README.md or docs/programs/dunmoor.md: only those run,
the README's table left out unless README.md is among them)
"""
import concurrent.futures
import hashlib
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The build itself: CI runs these, a test cannot.
BUILD_COMMANDS = (".ci/install-deps", "cmake --workflow")
CONSOLE_LIMIT = 120.0  # seconds for a console command
WINDOW_LIMIT = 3.0  # a window still open after this has started
WORKERS = 6  # mostly waiting on windows, not computing
# What the build folder's copy leaves out: the working copy (made fresh) and
# what the tests write there.
NOT_LINKED = {"example", "examples", "Testing"}


def trailing_comment(text):
    """What follows the first "#" of a command line that stands outside
    quotes and starts a word (as the shell takes a comment); "" when none."""
    quote = None
    for i, ch in enumerate(text):
        if quote:
            if ch == "\\" and quote == '"':
                continue
            if ch == quote and not (quote == '"' and i > 0 and text[i - 1] == "\\"):
                quote = None
        elif ch in "'\"":
            quote = ch
        elif ch == "#" and (i == 0 or text[i - 1] in " \t"):
            return text[i + 1:]
    return ""


TEXT = r'"((?:[^"\\]|\\.)*)"'


def unescaped(t):
    return t.replace('\\"', '"').replace("\\\\", "\\")


class Command:
    def __init__(self, where, text, block):
        self.where = where  # "file:line" for the messages
        self.text = text
        self.block = block  # commands of one block share the folder they move to
        self.shown = []  # the result lines the document shows after its block
        comment = trailing_comment(text)
        m = re.search(r"exit code (\d+)", comment)
        self.expected = int(m.group(1)) if m else 0
        # What the comment says the command shows: (kind, file, text).
        self.claims = []
        self.unread = []  # clauses worded as claims that no form reads
        for clause in re.split(r";(?=(?:[^\"]*\"[^\"]*\")*[^\"]*$)", comment):
            c = clause.strip()
            m = re.fullmatch(r"prints no " + TEXT, c)
            if m:
                self.claims.append(("silent", None, unescaped(m.group(1))))
                continue
            m = re.fullmatch(r"prints " + TEXT, c)
            if m:
                self.claims.append(("prints", None, unescaped(m.group(1))))
                continue
            m = re.fullmatch(r"writes no (\S+)", c)
            if m:
                self.claims.append(("absent", m.group(1), None))
                continue
            m = re.fullmatch(r"writes (\S+)", c)
            if m:
                self.claims.append(("writes", m.group(1), None))
                continue
            m = re.fullmatch(r"(\S+) holds no " + TEXT, c)
            if m:
                self.claims.append(("lacks", m.group(1), unescaped(m.group(2))))
                continue
            m = re.fullmatch(r"(\S+) holds " + TEXT, c)
            if m:
                self.claims.append(("holds", m.group(1), unescaped(m.group(2))))
                continue
            # A clause worded as a claim that none of the forms above reads
            # (a text without its quotes, a stray word) would go untried.
            if re.match(r"(prints|writes)\b", c) or re.search(r"\bholds\b", c):
                self.unread.append(c)


def read_blocks(path, rel):
    """The commands of the shell blocks of a document, block by block; the
    result lines shown after a block go with its last command."""
    blocks, current, start, pending = [], None, 0, ""
    shown_for = None  # the last command of the block before, until the next block or heading
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for n, line in enumerate(lines, 1):
        if current is None:
            if line.strip() in ("```sh", "```shell", "```bash"):
                current, pending, shown_for = [], "", None
            elif line.startswith("#"):
                shown_for = None
            elif shown_for is not None and line.startswith("    ") and line[4:].lstrip().startswith(("=>", "->")):
                shown_for.shown.append(line[4:].rstrip())
            continue
        if line.strip() == "```":
            blocks.append(current)
            shown_for = current[-1] if current else None
            current = None
            continue
        text = pending + line.strip()
        if text.endswith("\\"):
            pending = text[:-1] + " "
            if not start:
                start = n
            continue
        pending = ""
        if text and not text.startswith("#"):
            current.append(Command("%s:%d" % (rel, start or n), text, len(blocks)))
        start = 0
    return blocks


def read_table(path, rel):
    """The README's table of programs: (program, is a window, commands)."""
    rows = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    header = None
    for n, line in enumerate(lines, 1):
        if not line.startswith("|"):
            header = None
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if header is None:
            header = cells
            continue
        if "start it" not in header or set(line) <= set("|-: "):
            continue
        cell = cells[header.index("start it")]
        commands = [Command("%s:%d" % (rel, n), c, 0) for c in re.findall(r"`([^`]+)`", cell)]
        rows.append((cells[0], "window" in cells[1], commands))
    return rows


def program_of(command):
    """The program a command line starts (its first word after VAR=value)."""
    try:
        words = shlex.split(command, comments=True)
    except ValueError:
        return ""
    for w in words:
        if not re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", w):
            return os.path.basename(w)
    return ""


def scripted(command):
    """Whether the command plays a user's script on a window program (sets
    KORVEL_UI_SCRIPT before the program's name)."""
    try:
        words = shlex.split(command, comments=True)
    except ValueError:
        return False
    for w in words:
        if not re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", w):
            return False
        if w.startswith("KORVEL_UI_SCRIPT="):
            return True
    return False


def snapshot(top, skip=()):
    """Path -> digest of every file under top, but the folders of skip."""
    out = {}
    for folder, dirs, files in os.walk(top):
        rel = os.path.relpath(folder, top)
        dirs[:] = [d for d in dirs if os.path.normpath(os.path.join(rel, d)) not in skip]
        for name in files:
            p = os.path.join(folder, name)
            if os.path.islink(p) and not os.path.exists(p):
                continue
            with open(p, "rb") as f:
                out[os.path.normpath(os.path.join(rel, name))] = hashlib.sha1(f.read()).hexdigest()
    return out


def make_copy(source, build, target, example=None):
    """The repository's documents, scripts and examples, and a build folder of links."""
    os.makedirs(target)
    shutil.copy2(os.path.join(source, "README.md"), target)
    # The data folder the programs read is the real build's (they find it
    # from their own place); it is compared before and after instead.
    for d in ("docs", "examples", "tools"):
        shutil.copytree(os.path.join(source, d), os.path.join(target, d), symlinks=True,
                        ignore=shutil.ignore_patterns("__pycache__"))
    os.makedirs(os.path.join(target, "build"))
    for entry in os.listdir(build):
        if entry not in NOT_LINKED:
            os.symlink(os.path.join(build, entry), os.path.join(target, "build", entry))
    if example:
        shutil.copytree(example, os.path.join(target, "build", "example"), symlinks=True)


def environment(home):
    env = dict(os.environ)
    # A newcomer's shell: no data folder named, no display, nothing on PATH
    # from the build; plotting off and a home of the test's own (an install
    # into ~, a program's settings).
    for k in ("KORVEL", "DISPLAY", "WAYLAND_DISPLAY", "OMP_WAIT_POLICY"):
        env.pop(k, None)
    env.update({"QT_QPA_PLATFORM": "offscreen", "GNUTERM": "unknown", "MPLBACKEND": "Agg",
                "HOME": home, "OMP_NUM_THREADS": "2"})
    return env


def file_state(path):
    """The digest of a file, None when there is none."""
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def file_written(path):
    """The digest, file number and time of a file, None when there is none:
    a file written again with the same bytes (as a page's command does on
    what an earlier one wrote) is told from one left alone."""
    digest = file_state(path)
    if digest is None:
        return None
    st = os.stat(path)
    return (digest, st.st_ino, st.st_mtime_ns)


def claims_hold(cmd, cwd, screen, before):
    """None when every claim of the command's comment holds, else the first
    that does not."""
    for kind, name, text in cmd.claims:
        path = os.path.join(cwd, name) if name else None
        if kind == "prints" and text not in screen:
            return 'the screen holds no "%s"' % text
        if kind == "silent" and text in screen:
            return 'the screen holds "%s"' % text
        if kind == "writes" and (file_written(path) is None or file_written(path) == before.get(name)):
            return "it did not write %s" % name
        # A file an earlier command wrote may stand there: "writes no" says
        # this command left it as it was.
        if kind == "absent" and os.path.lexists(path) and (before.get(name) is None or file_written(path) != before[name]):
            return "it wrote %s" % name
        if kind in ("holds", "lacks"):
            if not os.path.isfile(path):
                return "there is no %s" % name
            with open(path, encoding="utf-8", errors="replace") as f:
                held = text in f.read()
            if kind == "holds" and not held:
                return '%s holds no "%s"' % (name, text)
            if kind == "lacks" and held:
                return '%s holds "%s"' % (name, text)
    return None


# What a scripted window program says in a build without Qt: the rest of
# its block, which looks at what the session wrote, is left out.
NO_KIT = "no desktop kit"


def run_command(cmd, cwd, env, window):
    """None when the command behaved as written, NO_KIT for a scripted window
    program of a build without Qt, else the reason."""
    before = {name: file_written(os.path.join(cwd, name)) for kind, name, _ in cmd.claims if kind in ("writes", "absent")}
    started = time.time() - 1.0
    kit = window
    window = window and not scripted(cmd.text)
    limit = WINDOW_LIMIT if window else CONSOLE_LIMIT
    # The screen goes to a file, not a pipe: a program the command starts
    # and leaves running (a plotter) must not hold it open.
    with tempfile.TemporaryFile() as screen:
        proc = subprocess.Popen(["/bin/sh", "-c", cmd.text], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                stdout=screen, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            proc.wait(timeout=limit)
            still_open = False
        except subprocess.TimeoutExpired:
            still_open = True
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
        screen.seek(0)
        text = screen.read().decode(errors="replace")
    tail = "\n    | " + "\n    | ".join(text.rstrip().splitlines()[-8:]) if text.strip() else ""
    if still_open:
        return None if window else "still running after %g s%s" % (limit, tail)
    rc = proc.returncode
    if kit and "built without a desktop kit" in text:
        return None if window else NO_KIT  # a build without Qt has no windows to open
    if rc == 127 or re.search(r"^(/bin/sh|sh): .*(not found|No such file)", text, re.M):
        return "command not found (exit %d)%s" % (rc, tail)
    if rc != cmd.expected:
        return "exit code %d, the text says %d%s" % (rc, cmd.expected, tail)
    why = claims_hold(cmd, cwd, text, before) or shown_lines_hold(cmd, cwd, text, started)
    return "%s%s" % (why, tail) if why else None


def shown_lines_hold(cmd, cwd, screen, started):
    """None when every result line the document shows after the command
    stands among the lines of its screen or of the text files it wrote in a
    folder it names, else the first that does not."""
    if not cmd.shown:
        return None
    # The shown lines are compared without their leading blanks: a page may
    # indent a file's lines less than the file does.
    have = set(l.strip() for l in screen.splitlines())
    for word in shlex.split(cmd.text, comments=True):
        folder = os.path.join(cwd, os.path.dirname(word))
        if "/" not in word or not os.path.isdir(folder):
            continue
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            if not os.path.isfile(path) or os.path.getmtime(path) < started or os.path.getsize(path) > (8 << 20):
                continue
            with open(path, "rb") as f:
                data = f.read()
            if b"\0" in data:
                continue
            have.update(l.strip() for l in data.decode(errors="replace").splitlines())
    for line in cmd.shown:
        if re.search(r"CPU[- ]?[Tt]ime", line):
            continue
        if line.strip() not in have:
            return 'the run shows no line "%s" (the document shows it)' % line.strip()
    return None


def run_unit(name, commands, copy, home, windows):
    """Runs one document's commands in order in its copy; the failures."""
    before = snapshot(copy, skip={"build"})
    failures = run_commands(commands, copy, home, windows)
    return failures + unchanged(name, copy, before)


def run_commands(commands, copy, home, windows):
    """Runs commands in order in a copy, a block from its top folder; the failures."""
    os.makedirs(home, exist_ok=True)
    env = environment(home)
    failures, block, cwd, left_out = [], None, copy, None
    for cmd in commands:
        if cmd.block != block:
            block, cwd = cmd.block, copy
        if cmd.block == left_out:
            continue
        m = re.fullmatch(r"cd\s+(\S+)", cmd.text)
        if m:
            cwd = os.path.normpath(os.path.join(cwd, os.path.expanduser(m.group(1))))
            if not os.path.isdir(cwd):
                failures.append("%s: %s: no such folder" % (cmd.where, cmd.text))
                break
            continue
        if cmd.unread:
            failures.append("%s: %s: a claim that cannot be read: %s" % (cmd.where, cmd.text, "; ".join(cmd.unread)))
            continue
        why = run_command(cmd, cwd, env, program_of(cmd.text) in windows)
        if why == NO_KIT:
            left_out = cmd.block
        elif why:
            failures.append("%s: %s: %s" % (cmd.where, cmd.text, why))
    return failures


def unchanged(name, copy, before):
    """Failures for every file of the copy outside build/ that the commands
    changed, removed or wrote."""
    failures = []
    after = snapshot(copy, skip={"build"})
    for p in sorted(set(before) | set(after)):
        if before.get(p) != after.get(p):
            what = "changed" if p in before and p in after else "removed" if p in before else "wrote"
            failures.append("%s: its commands %s %s (only build/ may change)" % (name, what, p))
    return failures


def without_build_commands(cmd):
    """The command with the build's own parts left out ("" when nothing is left)."""
    parts = [p for p in cmd.text.split("&&") if not p.strip().startswith(BUILD_COMMANDS)]
    return " && ".join(p.strip() for p in parts)


def main():
    args = sys.argv[1:]
    in_turn = "--in-turn" in args
    args = [a for a in args if a != "--in-turn"]
    if len(args) < 2:
        print(__doc__)
        return 2
    source, build = (os.path.abspath(a) for a in args[:2])
    only = set(args[2:])
    readme = os.path.join(source, "README.md")
    documents = [("README.md", readme)]
    for d in sorted(os.listdir(os.path.join(source, "examples"))):
        p = os.path.join(source, "examples", d, "README.md")
        if os.path.isfile(p):
            documents.append(("examples/%s/README.md" % d, p))
    for f in sorted(os.listdir(os.path.join(source, "docs", "programs"))):
        if f.endswith(".md"):
            documents.append(("docs/programs/" + f, os.path.join(source, "docs", "programs", f)))

    rows = read_table(readme, "README.md")
    windows = {program_of(c.text) for _, window, cmds in rows if window for c in cmds}
    units = [("README.md table, " + name, cmds) for name, _, cmds in rows if cmds and (not only or "README.md" in only)]
    setup = None
    left_out = 0
    for rel, path in documents:
        commands = [c for b in read_blocks(path, rel) for c in b]
        if rel == "README.md" and commands:
            # The first command builds and makes the working copy: its
            # working copy is made once, for every other command to start from.
            setup, commands = commands[0], commands[1:]
        for c in commands + ([setup] if setup else []):
            c.text = without_build_commands(c)
        left_out += sum(1 for c in commands if not c.text)
        commands = [c for c in commands if c.text]
        if commands and (not only or rel in only):
            units.append((rel, commands))
    if setup is None or not setup.text:
        print("FAILED: README.md: no first command that makes the working copy")
        return 1

    data = os.path.join(source, "data")
    data_before = snapshot(data)
    scratch = tempfile.mkdtemp(prefix="doc_commands_")
    failures = []
    try:
        base = os.path.join(scratch, "base")
        make_copy(source, build, base)
        failures += run_unit("setup", [setup], base, os.path.join(scratch, "home"), windows)
        example = os.path.join(base, "build", "example")
        if failures or not os.path.isdir(example):
            failures.append("%s: %s: made no working copy build/example" % (setup.where, setup.text))
        elif in_turn:
            # One copy, as a user reads: the README, its table, the examples,
            # the pages; none starts afresh.
            copy = os.path.join(scratch, "in_turn")
            make_copy(source, build, copy, example)
            before = snapshot(copy, skip={"build"})
            start = time.monotonic()
            for name, commands in sorted(units, key=lambda u: u[0] != "README.md"):
                failures += run_commands(commands, copy, copy + ".home", windows)
            failures += unchanged("the documents in turn", copy, before)
            print(" => %d commands of %d documents and %d rows of the table in turn in one copy in %.1f s" %
                  (sum(len(u[1]) for u in units), len(documents), len(rows), time.monotonic() - start))
        else:
            def unit(n):
                name, commands = units[n]
                copy = os.path.join(scratch, "u%02d" % n)
                make_copy(source, build, copy, example)
                found = run_unit(name, commands, copy, copy + ".home", windows)
                shutil.rmtree(copy, ignore_errors=True)
                return found

            start = time.monotonic()
            with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
                for found in pool.map(unit, range(len(units))):
                    failures += found
            print(" => %d commands of %d documents and %d rows of the table in %.1f s (%d of the build left out)" %
                  (sum(len(u[1]) for u in units), len(documents), len(rows), time.monotonic() - start, left_out))
        data_after = snapshot(data)
        if data_after != data_before:
            changed = sorted(p for p in set(data_before) | set(data_after) if data_before.get(p) != data_after.get(p))
            failures.append("the data folder changed: " + ", ".join(changed))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for f in failures:
        print("FAILED: " + f)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
