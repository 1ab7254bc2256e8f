#!/usr/bin/python3
"""Writes lib/refinement_codes/tests/data/listing_reference.txt and
listing_families_reference.txt: the listings of the fixtures of
lib/refinement_codes/tests/listing_test.cpp as Debian gfortran writes the same
items with the listings' edit descriptors (absolute tabs, later items over
earlier ones, asterisks for numbers too wide).

The items are in tools/data/refcodes_listing.f90 and
refcodes_listing_families.f90; this script compiles and runs them.

  gen_refcodes_listing_reference.py           write the file
  gen_refcodes_listing_reference.py --check   compare with the committed file
                                              (exit 1 when it differs, 77
                                              when gfortran is missing)
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

import unattended

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "lib", "refinement_codes", "tests", "data")
LISTINGS = [("refcodes_listing.f90", "listing_reference.txt"),
            ("refcodes_listing_families.f90", "listing_families_reference.txt")]


def listing(source):
    compiler = shutil.which("gfortran")
    if compiler is None:
        sys.exit(77)
    with tempfile.TemporaryDirectory() as work:
        program = os.path.join(work, "refcodes_listing")
        unattended.run([compiler, "-O0", "-o", program, os.path.join(HERE, "data", source)], check=True)
        return unattended.run([program], check=True, capture_output=True, text=True).stdout


def main():
    status = 0
    for source, out in LISTINGS:
        status = max(status, write_or_check(os.path.join(DATA, out), listing(source),
                                            "gfortran's listing of tools/data/" + source))
    return status


if __name__ == "__main__":
    sys.exit(main())
