"""What the generators of the console programs' worked examples
(tools/make_example_<p>.py for strativ, pairwell, fourier, thermova, dunmoor,
valdris and ionwise) share: writing or checking the generated files of
examples/<program>/, running a program on a fresh copy of its example
folder, and collecting failures.

A generator is run three ways:
  make_example_<p>.py            writes its files into examples/<p>/
  make_example_<p>.py --check    rebuilds them in memory and compares
  make_example_<p>.py --run PROGRAM WORK
                                 copies examples/<p>/ to WORK (emptied first),
                                 runs PROGRAM there and checks what it wrote
                                 against the values the input was made with
Exit status 0 when everything agrees, 1 otherwise, 77 when a reference module
is missing (the test is then skipped outside CI).
"""
import os
import shutil
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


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


class Checks:
    """Failures collected over a run; each is printed at the end."""

    def __init__(self):
        self.failures = []

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
        return ok

    def near(self, got, want, tol, what):
        return self.check(abs(got - want) <= tol, "%s: %.6g, expected %.6g (within %.3g)" % (what, got, want, tol))

    def status(self):
        for f in self.failures:
            print("FAILED: " + f, file=sys.stderr)
        return 1 if self.failures else 0


def example_folder(program):
    return os.path.join(ROOT, "examples", program)


def write_or_check(program, files):
    """Writes files (name -> text) into examples/<program>/, or with --check
    compares them with the committed ones. Returns the exit status."""
    folder = example_folder(program)
    if "--check" in sys.argv[1:]:
        bad = 0
        for name, text in files.items():
            path = os.path.join(folder, name)
            old = open(path).read() if os.path.exists(path) else None
            if old != text:
                print("examples/%s/%s %s the generator's" % (program, name,
                      "is missing, unlike" if old is None else "differs from"), file=sys.stderr)
                bad = 1
        return bad
    os.makedirs(folder, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as out:
            out.write(text)
    return 0


def run_arguments():
    """(program, work folder) of --run, or None."""
    args = sys.argv[1:]
    if "--run" not in args:
        return None
    at = args.index("--run")
    if len(args) < at + 3:
        sys.exit("usage: %s --run PROGRAM WORK_FOLDER" % os.path.basename(sys.argv[0]))
    return os.path.abspath(args[at + 1]), os.path.abspath(args[at + 2])


def fresh_copy(program, work):
    """WORK emptied and filled with examples/<program>/ (examples/ itself is
    never written)."""
    if os.path.isdir(work):
        shutil.rmtree(work)
    shutil.copytree(example_folder(program), work)
    return work


def run_program(argv, cwd, checks, env=None, timeout=120, expect_status=0):
    """Runs a program with standard input closed and a time limit; its screen
    goes to <cwd>/screen.log. Returns the screen text (None when it failed)."""
    environment = dict(os.environ)
    environment.update(env or {})
    log = os.path.join(cwd, "screen.log")
    try:
        r = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, timeout=timeout, env=environment)
    except subprocess.TimeoutExpired:
        checks.check(False, "%s did not end within %d s" % (" ".join(argv), timeout))
        return None
    with open(log, "w") as f:
        f.write(r.stdout)
    if not checks.check(r.returncode == expect_status, "%s ended with status %d (screen in %s):\n%s" % (
            " ".join(argv), r.returncode, log, r.stdout[-1500:])):
        return None
    return r.stdout


def read_text(path, checks):
    if not checks.check(os.path.exists(path), "%s was not written" % path):
        return None
    return open(path).read()


def start_run(program, work, argv, env=None):
    """A fresh copy of the example in WORK and the program run there: the
    failures collected so far and the screen (None when the run failed)."""
    checks = Checks()
    fresh_copy(program, work)
    return checks, run_program(argv, work, checks, env=env)


def expect_files(work, names, checks):
    for name in names:
        checks.check(os.path.exists(os.path.join(work, name)), name + " was not written")


def generator_main(program, files, run, run_modules=(), file_modules=(), write=None):
    """The three ways of a generator (see above): --run PROGRAM WORK calls
    run(PROGRAM, WORK) once run_modules import; otherwise files() is written
    or checked (write(files()) when the generator writes more than the
    example folder) once file_modules import."""
    target = run_arguments()
    if target:
        reference_modules(*run_modules)
        return run(*target)
    reference_modules(*file_modules)
    return (write or (lambda f: write_or_check(program, f)))(files())
