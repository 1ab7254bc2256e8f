#!/usr/bin/python3
"""Writes lib/refinement_codes/tests/data/listing_reference.txt: the listing of
the fixture of lib/refinement_codes/tests/listing_test.cpp as Debian gfortran
writes the same items with the listing's edit descriptors (absolute tabs,
later items over earlier ones, asterisks for numbers too wide).

The items are in tools/data/refcodes_listing.f90; this script compiles and
runs it.

  gen_refcodes_listing_reference.py           write the file
  gen_refcodes_listing_reference.py --check   compare with the committed file
                                              (exit 1 when it differs, 77
                                              when gfortran is missing)
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "data", "refcodes_listing.f90")
OUT = os.path.join(HERE, "..", "lib", "refinement_codes", "tests", "data", "listing_reference.txt")


def listing():
    compiler = shutil.which("gfortran")
    if compiler is None:
        sys.exit(77)
    with tempfile.TemporaryDirectory() as work:
        program = os.path.join(work, "refcodes_listing")
        subprocess.run([compiler, "-O0", "-o", program, SOURCE], check=True)
        return subprocess.run([program], check=True, capture_output=True, text=True).stdout


def main():
    return write_or_check(OUT, listing(), "gfortran's listing of tools/data/refcodes_listing.f90")


if __name__ == "__main__":
    sys.exit(main())
