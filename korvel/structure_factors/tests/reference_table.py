"""Runs one test of the structure-factor test program that writes a table
for a reference comparison (its path in the environment variable `env`)
and returns the table's rows, split into words; None (after printing the
program's output) when the test failed or wrote nothing."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402


def table_rows(program, test, env_name):
    program = os.path.abspath(program)
    with tempfile.TemporaryDirectory() as folder:
        table = os.path.join(folder, "table.txt")
        env = dict(os.environ, **{env_name: table})
        run = unattended.run([program, "--gtest_filter=" + test], env=env, cwd=folder, capture_output=True, text=True)
        if run.returncode != 0 or not os.path.exists(table):
            print(run.stdout, run.stderr)
            return None
        return [line.split() for line in open(table, encoding="utf-8")]
