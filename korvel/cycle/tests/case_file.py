"""The case files of the reference scripts (read by case_file.hpp): one line
per key, the key and its numbers; and the run of a test program on a folder
of them."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402


def put(out, key, values, digits=9):
    """One line: the key and the values, flattened, to the given digits."""
    import numpy as np
    out.write(key + " " + " ".join("%.*g" % (digits, v) for v in np.ravel(values)) + "\n")


def run_on_cases(program, variable, gtest_filter, write_cases, env=None):
    """Writes the cases into a scratch folder (write_cases(folder)) and runs the
    program's tests of gtest_filter with the variable naming the folder; returns
    the program's exit code."""
    with tempfile.TemporaryDirectory() as folder:
        write_cases(folder)
        run_env = dict(os.environ, **(env or {}))
        run_env[variable] = folder
        return unattended.call([program, "--gtest_filter=" + gtest_filter], env=run_env)
