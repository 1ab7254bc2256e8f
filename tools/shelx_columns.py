"""A SHELX file as SHELX reads it: 80 columns of each line, so that a value
or a continuation mark written beyond them is lost for the reader too."""


def as_shelx_reads(path):
    """The name of a copy of `path` whose lines are cut to 80 columns."""
    cut = path[:-4] + "_80.res"
    with open(cut, "w") as f:
        f.writelines(line.rstrip("\n")[:80] + "\n" for line in open(path))
    return cut
