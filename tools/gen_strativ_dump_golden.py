#!/usr/bin/python3
"""Writes strativ/tests/data/clay_dump.golden: the listing echo of the model
file strativ/tests/data/clay.stvx as Debian gfortran writes its items with
the echo's edit descriptors (tools/data/strativ_dump.f90).

  gen_strativ_dump_golden.py           write the file
  gen_strativ_dump_golden.py --check   compare with the committed file
                                       (exit 1 when it differs, 77 when
                                       gfortran is missing)
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

import unattended

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "..", "strativ", "tests", "data", "clay_dump.golden")


def listing():
    compiler = shutil.which("gfortran")
    if compiler is None:
        sys.exit(77)
    with tempfile.TemporaryDirectory() as work:
        program = os.path.join(work, "strativ_dump")
        unattended.run([compiler, "-O0", "-o", program, os.path.join(HERE, "data", "strativ_dump.f90")], check=True)
        return unattended.run([program], check=True, capture_output=True, text=True).stdout


if __name__ == "__main__":
    sys.exit(write_or_check(GOLDEN, listing(), "gfortran's listing of tools/data/strativ_dump.f90"))
