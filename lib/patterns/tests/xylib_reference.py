#!/usr/bin/env python3
"""The pattern readers against independent readers.

Each fixture is read by our reader (through pattern_dump) and by xylib's
xyconv; x and y must agree to 1e-6 relative (the scans of an XRDML file are
summed here, as our reader does), also in copies with CR LF line ends and
without the last line end. Real files from public sources are also compared
in their standard deviations and step. The CIF profile is also read with PyCifRW.
GSAS STD/ESD/ALT and JCAMP files are written here with numpy from known
arrays and must read back as those arrays.
Exit 77 when xyconv, numpy or PyCifRW is missing.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    import CifFile
except ImportError as e:
    print("skipped:", e)
    sys.exit(77)
if shutil.which("xyconv") is None:
    print("skipped: xyconv (libxy-bin) not found")
    sys.exit(77)

DUMP, DATA = sys.argv[1], sys.argv[2]
failures = []


def ours(path, mode, with_step=False):
    r = unattended.run([DUMP, path, mode], capture_output=True, text=True)
    if r.returncode != 0:
        failures.append(f"{path}: our reader failed: {r.stderr.strip()}")
        return (None, 0.0) if with_step else None
    lines = r.stdout.splitlines()
    rows = np.array([list(map(float, l.split())) for l in lines[1:]])
    return (rows, float(lines[0].split()[3])) if with_step else rows


def xylib_blocks(path, kind):
    with tempfile.NamedTemporaryFile(suffix=".txt", delete=False) as t:
        out = t.name
    unattended.run(["xyconv", "-t", kind, path, out], check=True, capture_output=True)
    blocks, rows = [], []
    with open(out) as f:
        for line in f:
            if line.startswith("### block"):
                if rows:
                    blocks.append(np.array(rows))
                rows = []
            elif line.strip() and not line.startswith("#"):
                rows.append(list(map(float, line.split())))
    if rows:
        blocks.append(np.array(rows))
    os.unlink(out)
    return blocks


def same(name, got, want_x, want_y):
    if got is None:
        return
    if len(got) != len(want_x):
        failures.append(f"{name}: {len(got)} points, the reference has {len(want_x)}")
        return
    for label, a, b in (("x", got[:, 0], want_x), ("y", got[:, 1], want_y)):
        bad = np.abs(a - b) > 1e-6 * np.maximum(np.abs(b), 1.0)
        if bad.any():
            i = int(np.argmax(bad))
            failures.append(f"{name}: {label}[{i}] = {a[i]}, the reference {b[i]}")


def line_end_variants(path):
    """Copies of the file with CR LF line ends and without its last line end,
    each with the file's own name in a folder of its own: (label, path)."""
    with open(path, "rb") as f:
        raw = f.read().replace(b"\r\n", b"\n")
    work = tempfile.mkdtemp()
    for label, text in (("CR LF", raw.replace(b"\n", b"\r\n")), ("no last line end", raw.rstrip(b"\n"))):
        folder = os.path.join(work, label.replace(" ", "_"))
        os.mkdir(folder)
        copy = os.path.join(folder, os.path.basename(path))
        with open(copy, "wb") as f:
            f.write(text)
        yield label, copy
    shutil.rmtree(work)


# Fixture, our mode, xylib's format; each also with other line ends.
for fixture, mode, kind in [("columns.xy", "XYSIGMA", "text"), ("xydata.xys", "XYSIGMA", "text"),
                            ("free.dat", "DEFAULT", "dbws"), ("threeline.dmc", "DMC", "riet7"),
                            ("scan.uxd", "SOCABIM", "uxd"), ("scan.udf", "PANALYTICAL", "philips_udf"),
                            ("scan.xrdml", "PANALYTICAL", "xrdml"), ("profile.cif", "CIF", "pdcif")]:
    path = os.path.join(DATA, fixture)
    blocks = xylib_blocks(path, kind)
    x = blocks[0][:, 0]
    y = sum(b[:, 1] for b in blocks)  # XRDML: the scans summed
    same(fixture, ours(path, mode), x, y)
    for label, copy in line_end_variants(path):
        same(f"{fixture} ({label})", ours(copy, mode), x, y)

# Real files as instruments and other programs wrote them (data/*/README
# names each source): their points against xylib's, the standard deviations
# too (the variance is the count where the file gives none), and the mean
# step. A plain column file's first line is its title, also
# when it holds numbers: those files give xylib's points from the second on.
def real_file(name, path, mode, kind, title_line):
    ref = xylib_blocks(path, kind)[0][1 if title_line else 0:]
    want_var = ref[:, 2] ** 2 if ref.shape[1] > 2 else np.abs(ref[:, 1])
    got, step = ours(path, mode, with_step=True)
    same(name, got, ref[:, 0], ref[:, 1])
    if got is None or len(got) != len(ref):
        return
    same(name + " (sigma)", got[:, [0, 2]], ref[:, 0], want_var)
    want_step = (ref[-1, 0] - ref[0, 0]) / (len(ref) - 1)
    if abs(step - want_step) > 1e-5 * abs(want_step):
        failures.append(f"{name}: step {step}, the reference {want_step}")


for fixture, mode, kind, title_line in [("fityk/nacl01.dat", "XYSIGMA", "text", True),
                                        ("fityk/SiC_Zn.dat", "XYSIGMA", "text", True)]:
    path = os.path.join(DATA, fixture)
    real_file(fixture, path, mode, kind, title_line)
    for label, copy in line_end_variants(path):
        real_file(f"{fixture} ({label})", copy, mode, kind, title_line)

# The CIF profile through PyCifRW.
cif = CifFile.ReadCif(os.path.join(DATA, "profile.cif"))
block = cif[cif.keys()[0]]
strip = lambda v: float(v.split("(")[0])
same("profile.cif (PyCifRW)", ours(os.path.join(DATA, "profile.cif"), "CIF"),
     np.array([strip(v) for v in block["_pd_proc_2theta_corrected"]]),
     np.array([strip(v) for v in block["_pd_proc_intensity_total"]]))

# Known arrays written with numpy.
work = tempfile.mkdtemp()
rng = np.random.default_rng(7)
n = 47
counts = rng.integers(10, 99999, n)


def record(text):
    return text.ljust(80) + "\n"


def lines_of(fields, per_line):
    return "".join(record("".join(fields[i:i + per_line])) for i in range(0, len(fields), per_line))


# STD, constant wavelength: count in 2 columns, intensity in 6; x in centidegrees.
cw = counts % 999999
std = record("numpy STD") + record(f"BANK 1 {n} 5 CONST 1500.0 2.5 0 0 STD")
std += lines_of([f"{1:2d}{v:6d}" for v in cw], 10)
# ESD: intensity and deviation, 8 columns each.
esd = record("numpy ESD") + record(f"BANK 1 {n} 10 CONST 1500.0 2.5 0 0 ESD")
esd += lines_of([f"{v:8d}{int(np.sqrt(v)):8d}" for v in counts], 5)
# ALT/RALF: x*32 in 8 columns, intensity 7, deviation 5.
xs = (1000.0 + 3.0 * np.arange(n)) * 32
alt = record("numpy ALT") + record(f"BANK 1 {n} 12 RALF {xs[0]:.0f} 96 0 0 ALT")
alt += lines_of([f"{int(x):8d}{int(v) % 9999999:7d}{int(np.sqrt(v)):5d}" for x, v in zip(xs, counts)], 4)
for name, text, mode, want_x, want_y in [
        ("std.gsa", std, "GSAS", 15.0 + 0.025 * np.arange(n), cw.astype(float)),
        ("esd.gsa", esd, "GSAS", 15.0 + 0.025 * np.arange(n), counts.astype(float)),
        ("alt.gsa", alt, "GSASTOF", (xs / 32)[:-1], (counts % 9999999)[:-1] * 1000.0 / np.diff(xs / 32))]:
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(text)
    same(name, ours(path, mode), want_x, want_y)

# JCAMP: five intensities a line after the x of the first.
y = counts.astype(float) + 0.5
jcp = "numpy JCAMP\n## FIRSTX= 20.000\n## LASTX= 22.300\n## DELTAX= 0.050\n"
jcp += f"## NPOINTS= {n}\n## XYDATA= X++<Y..Y>\n"
for i in range(0, n, 5):
    jcp += f"{20.0 + 0.05 * i:9.3f} " + "".join(f"{v:11.3f}" for v in y[i:i + 5]) + "\n"
jcp += "## END=\n"
path = os.path.join(work, "known.jcp")
with open(path, "w") as f:
    f.write(jcp)
same("known.jcp", ours(path, "PANALYTICAL"), np.round(20.0 + 0.05 * np.arange(n), 3), y)
shutil.rmtree(work)

for f in failures:
    print(f)
print("ok" if not failures else f"{len(failures)} failures")
sys.exit(1 if failures else 0)
