"""What the generators of the worked examples (tools/make_example_<p>.py,
one per folder examples/<p>/) share: writing or checking the folder, a fresh
copy of it to run in, the runs of the programs and the faults found.

A generator is called in one of three ways:
  make_example_X.py                       writes examples/X/
  make_example_X.py --check               compares examples/X/ with what it makes
  make_example_X.py --run WORK PROGRAM... runs the example in a fresh copy
                                          under WORK and checks the results
                                          against the values the input was
                                          made with
Exit status 0 when everything agrees, 1 otherwise, 77 when a reference module
is missing (the test is then skipped outside CI).
"""
import os
import re
import shutil
import subprocess
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from reference_file import write_or_check as write_or_check_file  # noqa: E402


def reference_modules(*names):
    """Imports the modules, or exits 77; under another python3 the script
    first runs again under /usr/bin/python3, whose Debian packages they are."""
    import importlib
    try:
        return [importlib.import_module(n) for n in names]
    except ImportError as e:
        if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3" \
                and not os.environ.get("KORVEL_REEXEC"):
            os.environ["KORVEL_REEXEC"] = "1"
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
        print("missing reference module: %s" % e, file=sys.stderr)
        sys.exit(77)


def same_file(a, b):
    """Whether two spellings of a path (through a link, by the real path)
    name the same file or folder."""
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def names_path(text, path):
    """Whether the text names the file `path` by its whole path, however it
    is spelt: through a link or by the real path (a program names the folder
    it is in as the system gives it). The file itself may be missing (a run
    refused for its want): its folder is compared, and its name."""
    folder, name = os.path.split(os.path.abspath(path))
    for line in text.splitlines():
        at = line.find("/" + name)
        while at >= 0:
            end = at + 1 + len(name)
            if end == len(line) or not (line[end].isalnum() or line[end] in "_."):
                # Every "/" before the name may begin the path (folders may hold blanks).
                for start in [i for i in range(at + 1) if line[i] == "/"]:
                    if same_file(line[start:at] or "/", folder):
                        return True
            at = line.find("/" + name, at + 1)
    return False


def example_folder(name):
    return os.path.join(ROOT, "examples", name)


def write_or_check(name, files):
    """The generated files of examples/name written, or compared (--check)."""
    folder = example_folder(name)
    os.makedirs(folder, exist_ok=True)
    bad = 0
    for file_name, text in files.items():
        bad |= write_or_check_file(os.path.join(folder, file_name), text, "what %s generates" % os.path.basename(sys.argv[0]))
    return bad


def fresh_copy(name, work):
    """examples/name copied to work (emptied first; examples/ itself is never
    written); returns work."""
    if os.path.exists(work):
        shutil.rmtree(work)
    shutil.copytree(example_folder(name), work)
    return work


class Run_Failed(Exception):
    pass


def run(argv, cwd, answers=None, timeout=60, env=None, log=None):
    """Runs one program in cwd; answers (a text) goes to its standard input,
    which is otherwise closed, so that no prompt waits on the terminal; env
    adds variables to the environment, or takes them out where its value is
    None. Returns the screen (stdout and stderr together), also written to
    the file log when one is named; a failing status or a run beyond the time
    limit raises Run_Failed with the end of the screen."""
    full_env = dict(os.environ)
    for k, v in (env or {}).items():
        if v is None:
            full_env.pop(k, None)
        else:
            full_env[k] = v
    try:
        done = subprocess.run(argv, cwd=cwd, input=answers, stdin=None if answers is not None else subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=timeout,
                              env=full_env)
    except subprocess.TimeoutExpired as e:
        raise Run_Failed("%s did not end within %d s" % (" ".join(argv), timeout)) from e
    if log:
        with open(log, "w") as f:
            f.write(done.stdout)
    if done.returncode != 0:
        tail = "\n".join(done.stdout.splitlines()[-15:])
        raise Run_Failed("%s ended with status %d%s:\n%s" % (" ".join(argv), done.returncode,
                                                            " (screen in %s)" % log if log else "", tail))
    return done.stdout


class Checks:
    """Faults collected over a run, for a check that goes on after the
    first one."""

    def __init__(self):
        self.failures = []

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
        return ok

    def near(self, got, want, tol, what):
        return self.check(abs(got - want) <= tol, "%s: %.6g, expected %.6g (within %.3g)" % (what, got, want, tol))


def run_program(argv, cwd, checks, env=None, timeout=120):
    """A run whose failure joins the faults: its screen, also kept in
    <cwd>/screen.log, or None when it failed."""
    try:
        return run(argv, cwd, timeout=timeout, env=env, log=os.path.join(cwd, "screen.log"))
    except Run_Failed as e:
        checks.check(False, str(e))
        return None


def start_run(work, argv, env=None):
    """The program run in the fresh copy WORK: the faults collected from
    here on and the screen (None when the run failed)."""
    checks = Checks()
    return checks, run_program(argv, work, checks, env=env)


def read_text(path, checks):
    if not checks.check(os.path.exists(path), "%s was not written" % path):
        return None
    return open(path).read()


def expect_files(work, names, checks):
    for name in names:
        checks.check(os.path.exists(os.path.join(work, name)), name + " was not written")


def simulated_values(path):
    """{job: {parameter: value}} of a file of the values a pattern was
    simulated with (examples/corundum_true.txt: "job NAME" lines, then one
    "parameter value" a line; "#" comments)."""
    values, job = {}, None
    for line in open(path):
        w = line.split()
        if not w or w[0].startswith("#"):
            continue
        if w[0] == "job":
            job = w[1]
            values[job] = {}
        else:
            values.setdefault(job, {})[w[0]] = float(w[1])
    return values


def sections(text):
    """[(field name, text)] of what example_kit_session printed, in order."""
    out = []
    for part in text.split("=== ")[1:]:
        name, _, body = part.partition("\n")
        out.append((name, body))
    return out


def number(t):
    return float(Fraction(t))


def triplet(text):
    """'x+1/2,-y,z' -> (W, t) as numpy arrays."""
    import numpy as np
    w, t = np.zeros((3, 3)), np.zeros(3)
    for i, comp in enumerate(text.replace(" ", "").split(",")):
        for sign, body in re.findall(r"([+-]?)([^+-]+)", comp):
            s = -1.0 if sign == "-" else 1.0
            if body[-1] in "xyz":
                w[i, "xyz".index(body[-1])] += s * (number(body[:-1].rstrip("*")) if body[:-1] else 1.0)
            else:
                t[i] += s * number(body)
    return w, t


def op_key(w, t):
    """An operator (W, t) as a hashable key, t reduced into the cell."""
    import numpy as np
    t = np.round(np.mod(t, 1.0), 4) % 1.0
    return tuple(np.round(w).astype(int).ravel()) + tuple(t)


def main(name, make_files, run_checks, run_modules=(), file_modules=(), write=None):
    """The generator's entry: make_files() gives {file name: text}, written
    or checked (by write(files) when the generator writes more than the
    example folder) once file_modules import; run_checks(work, programs)
    runs the example in the fresh copy work, once run_modules import, and
    returns a list of faults."""
    args = sys.argv[1:]
    if "--run" in args:
        at = args.index("--run")
        if len(args) < at + 3:
            sys.exit("usage: %s --run WORK_FOLDER PROGRAM..." % os.path.basename(sys.argv[0]))
        reference_modules(*run_modules)
        work, programs = os.path.abspath(args[at + 1]), [os.path.abspath(p) for p in args[at + 2:]]
        try:
            faults = run_checks(fresh_copy(name, work), programs)
        except Run_Failed as e:
            faults = [str(e)]
        for f in faults:
            print("FAILED: " + f, file=sys.stderr)
        if not faults:
            print("example %s: the results agree with the values the input was made with" % name)
        return 1 if faults else 0
    reference_modules(*file_modules)
    return (write or (lambda f: write_or_check(name, f)))(make_files())
