#!/usr/bin/env python3
"""Values a job may give, as large as a 32-bit integer holds and beyond,
reach the listings and files of the programs whole: never a field of
asterisks, never two values run together.

Usage: check_wide_listing_fields.py WORK FOURIER VALDRIS PAIRWELL

Each case is a worked example with one value given anew (Fourier's F000,
Valdris' Delta of its MAP and BVEL lines, Pairwell's density DNS), run in a
fresh copy under WORK. A run that ends 0 must hold the value in its
listing as written (its digits whole, read back by a free-format reader to
the value given) and nothing it wrote may hold a field of asterisks; a run
that refuses the value must name the file and its line.
"""
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import unattended  # noqa: E402

ROOT = os.path.join(HERE, "..")
BIG = "2147483648"
STARS = re.compile(r"\*\*\*")

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def fresh(work, example, name):
    folder = os.path.join(work, name)
    if os.path.exists(folder):
        shutil.rmtree(folder)
    shutil.copytree(os.path.join(ROOT, "examples", example), folder)
    return folder


def edit(path, change):
    text = open(path).read()
    new = change(text)
    assert new != text, path
    open(path, "w").write(new)


def written_texts(folder, before):
    """The text files a run wrote (or changed), by name."""
    out = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if not os.path.isfile(path) or before.get(name) == os.path.getmtime(path):
            continue
        data = open(path, "rb").read()
        if b"\0" in data[:4096]:
            continue   # a binary map
        out[name] = data.decode("latin-1")
    return out


def run_texts(folder, argv):
    before = {n: os.path.getmtime(os.path.join(folder, n)) for n in os.listdir(folder)}
    r = unattended.run(argv, cwd=folder, capture_output=True, text=True, time_limit=300)
    texts = written_texts(folder, before)
    texts["(screen)"] = r.stdout + r.stderr
    return r, texts


def banner_key(line):
    """A line of asterisks with its digits blanked: a banner's date and time
    change from one run to the next (a run may cross a second), its place
    does not."""
    return re.sub(r"\d", "0", line)


def star_lines(texts):
    return {(name, line.strip()) for name, text in texts.items() for line in text.splitlines() if STARS.search(line)}


def run_case(name, folder, argv, field, baseline):
    """field: a pattern whose first group is the value as a listing shows it;
    baseline: the example's own run, whose lines of asterisks (banners) are
    the program's and not a field the value filled."""
    r, texts = run_texts(folder, argv)
    if r.returncode != 0:
        said = re.search(r"line\s*:?\s*\d+", texts["(screen)"], re.I)
        check(said is not None, "%s: refused (exit %d) without naming the line:\n%s" %
              (name, r.returncode, texts["(screen)"][-800:]))
        return
    banners = {(name, banner_key(line)) for name, line in baseline}
    for file_name, line in sorted(l for l in star_lines(texts) if (l[0], banner_key(l[1])) not in banners):
        check(False, "%s: asterisks in %s: %r" % (name, file_name, line))
    shown = [m.group(1) for t in texts.values() for m in re.finditer(field, t)]
    check(shown != [], "%s: the value is not in the listing" % name)
    for v in shown:
        check(abs(float(v) - float(BIG)) <= 1.0, "%s: the value shown as %s" % (name, v))


def main():
    work, fourier, valdris, pairwell = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)

    def case(name, example, file_name, change, argv, field, small):
        """The example run with the value `small` and with BIG in its place."""
        baseline = set()
        for value in (small, BIG):
            folder = fresh(work, example, "%s_%s" % (name.replace(" ", "_"), value))
            edit(os.path.join(folder, file_name), lambda t: change(t, value))
            if value == small:
                baseline = star_lines(run_texts(folder, argv)[1])
            else:
                run_case(name, folder, argv, field, baseline)

    case("Fourier F000", "fourier", "rutile.inp", lambda t, v: t.replace("\nEND", "\nF000 %s\nEND" % v),
         [fourier, "rutile", "--no-wait"], r"F000 =\s*(\S+)", "76")
    for key in ("MAP", "BVEL"):
        case("Valdris %s Delta" % key, "valdris", "spinel.lcf",
             lambda t, v: t.replace("\nDISTANCE", "\n%s 12 12 12 Mg+2 3.0 %s\nDISTANCE" % (key, v)),
             [valdris, "spinel", "--no-wait"],
             r"(?:Delta \(Output for valence \+/- delta\)|Value of Delta \(for volume calculation\) ):\s*(\S+)", "0.5")
    case("Pairwell DNS", "pairwell", "rutile.lcf", lambda t, v: t.replace("TITLE rutile TiO2\n", "TITLE rutile TiO2\nDNS %s\n" % v),
         [pairwell, "rutile", "calcp", "--no-wait"], r"Mass Density of the compound is\s*(\S+)", "4.25")

    for fault in failures:
        print(fault)
    print("%d faults in the listings of values that fill their fields" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
