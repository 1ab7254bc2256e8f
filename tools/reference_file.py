"""Writing or checking a committed reference file made by a generator in tools/."""
import os
import sys


def write_or_check(path, text, what):
    """Writes text to path, or with --check on the command line compares it
    with the committed file; returns the exit code of the generator."""
    if "--check" in sys.argv[1:]:
        old = open(path).read() if os.path.exists(path) else ""
        if old != text:
            print("%s differs from %s" % (os.path.basename(path), what), file=sys.stderr)
            return 1
        return 0
    with open(path, "w") as f:
        f.write(text)
    return 0
