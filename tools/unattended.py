"""Starting another program from a test or generator script.

Every program a script starts (a reference program such as cfityk, a probe or
dump program of the suite, one of the suite's programs) runs

- with its standard input closed, or fed the text given as `input`: a program
  that asks a question or waits for Enter ends at once instead of waiting on
  the terminal the tests were started from;
- with plotting off: gnuplot, which reference programs such as fityk start
  after each fit, gets a terminal that draws nothing (GNUTERM=unknown), and
  matplotlib draws off screen;
- in a process group of its own, under a time limit: past it the program and
  whatever it started are killed and the script stops with a message that
  names the command, instead of hanging until the test harness gives up.

    import unattended
    out = unattended.run([dump, path], capture_output=True, text=True, check=True).stdout
    rc = unattended.call([tests, "--gtest_filter=Cases.*"], env=env)

`run` takes the keywords of subprocess.run (but `timeout`: the limit is
`time_limit`, in seconds) and returns its CompletedProcess; `call` returns the
exit code."""
import os
import signal
import subprocess

TIME_LIMIT = 300.0

# What a started program sees instead of a plotter window.
NO_PLOTTING = {"GNUTERM": "unknown", "MPLBACKEND": "Agg"}


def quiet_environment(env=None):
    """The environment given (or this process's) with plotting off."""
    out = dict(os.environ if env is None else env)
    out.update(NO_PLOTTING)
    return out


def _command_text(argv):
    return " ".join(str(a) for a in argv)


def run(argv, *, input=None, capture_output=False, check=False, time_limit=TIME_LIMIT, env=None, **kwargs):
    if "timeout" in kwargs:
        raise TypeError("unattended.run takes time_limit, not timeout")
    if input is None:
        kwargs.setdefault("stdin", subprocess.DEVNULL)
    else:
        kwargs["stdin"] = subprocess.PIPE
    if capture_output:
        kwargs.setdefault("stdout", subprocess.PIPE)
        kwargs.setdefault("stderr", subprocess.PIPE)
    with subprocess.Popen(argv, env=quiet_environment(env), start_new_session=True, **kwargs) as proc:
        try:
            out, err = proc.communicate(input, timeout=time_limit)
        except subprocess.TimeoutExpired:
            _kill_group(proc)
            out, err = proc.communicate()
            raise SystemExit("%s did not end within %g s (killed, with what it started): %s%s"
                             % (os.path.basename(str(argv[0])), time_limit, _command_text(argv),
                                _last_lines(out) + _last_lines(err)))
        except BaseException:
            _kill_group(proc)
            raise
        # Whatever the program left running (a plotter it started) goes with it.
        _kill_group(proc)
    result = subprocess.CompletedProcess(argv, proc.returncode, out, err)
    if check:
        result.check_returncode()
    return result


def call(argv, **kwargs):
    """The exit code of argv, run as run() runs it."""
    return run(argv, **kwargs).returncode


def _last_lines(text, count=10):
    """The end of what a killed program wrote, for the message."""
    if not text:
        return ""
    if isinstance(text, bytes):
        text = text.decode(errors="replace")
    return "\n  | " + "\n  | ".join(text.rstrip().splitlines()[-count:])


def _kill_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
