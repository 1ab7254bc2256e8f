"""Quillane against cctbx: merging of synthetic P 21 21 21 and P 1 21/c 1
data (equivalents with noise, absences inserted) compared with
miller.array.merge_equivalents and sys_absent_flags, as asymmetric-unit
sets, and a structure's measured HKLF 4 data likewise; and the ShelX-like
(HKL_TYPE 0) and HKLF5 (HKL_TYPE 10) files read by
iotbx.shelx's hkl reader with the same reflections; the q^2 of the HKL_TYPE 8 layout
against numpy.

usage: quillane_cctbx_reference.py QUILLANE_PROGRAM
"""
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

# The run's folders, in one that is removed when the run ends.
SCRATCH = tempfile.TemporaryDirectory(prefix="quillane_ref_")

SKIP = 77
try:
    from cctbx import crystal, miller
    from cctbx.array_family import flex
    import iotbx.shelx.hklf
except ImportError as err:
    print(f"skipped: cctbx is not installed ({err})")
    sys.exit(SKIP)

PROGRAM = sys.argv[1]
failures = 0


def check(ok, what):
    global failures
    if not ok:
        failures += 1
        print("FAIL:", what)


def run(folder, red):
    with open(os.path.join(folder, "job.red"), "w") as f:
        f.write(red)
    p = unattended.run([PROGRAM, os.path.join(folder, "job"), "--no-wait"], capture_output=True, text=True,
                       stdin=subprocess.DEVNULL)
    check(p.returncode == 0, f"quillane exit {p.returncode}: {p.stdout[-500:]}")
    return p.stdout


def synthetic(symbol, cell, rng):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    sg = cs.space_group()
    unique = miller.build_set(cs, anomalous_flag=False, d_min=1.0)
    lines = []
    for h in unique.indices():
        i0 = rng.uniform(20.0, 3000.0)
        for _ in range(rng.randint(1, 4)):
            op = sg(rng.randrange(sg.order_z()))
            hh = op.inverse().r().as_rational().as_float()  # any point operator
            k = tuple(int(round(sum(h[j] * hh[3 * j + c] for j in range(3)))) for c in range(3))
            if rng.random() < 0.5:
                k = tuple(-x for x in k)
            lines.append((k, i0 * (1.0 + rng.gauss(0.0, 0.03)), rng.uniform(1.0, 9.0)))
    # absences
    for h in range(-6, 7):
        for k in range(-6, 7):
            for l in range(-6, 7):
                if (h, k, l) != (0, 0, 0) and sg.is_sys_absent((h, k, l)) and rng.random() < 0.5:
                    lines.append(((h, k, l), rng.uniform(1.0, 30.0), 2.0))
    rng.shuffle(lines)
    text = "".join(f"{h:4d}{k:4d}{l:4d}{i:8.2f}{s:8.2f}\n" for (h, k, l), i, s in lines)
    return cs, text


def read_back(text):
    idx, data, sig = [], [], []
    for line in text.splitlines():
        h, k, l = int(line[0:4]), int(line[4:8]), int(line[8:12])
        idx.append((h, k, l))
        data.append(float(line[12:20]))
        sig.append(float(line[20:28]))
    return idx, data, sig


rng = random.Random(11)
for symbol, cell, name in (("P 21 21 21", (6.1, 7.3, 8.2, 90, 90, 90), "p212121"),
                           ("P 1 21/c 1", (6.1, 7.3, 8.2, 90, 101.5, 90), "p21c")):
    folder = tempfile.mkdtemp(dir=SCRATCH.name)
    cs, text = synthetic(symbol, cell, rng)
    with open(os.path.join(folder, "data.hkl"), "w") as f:
        f.write(text)
    a, b, c, al, be, ga = cell
    run(folder, f"cctbx {name}\nINPUT {folder}/data.hkl\nOUTPUT {folder}/out\nSPGR {symbol}\n"
                f"CELL {a} {b} {c} {al} {be} {ga}\nWAVE 0.7\nHKL_T 0\n")
    idx, data, sig = read_back(text)
    ma = miller.array(miller.set(cs, flex.miller_index(idx), anomalous_flag=False), data=flex.double(data),
                      sigmas=flex.double(sig))
    absent = ma.sys_absent_flags().data()
    want_absent = sorted(set(h for h, f in zip(idx, absent) if f))
    merged = ma.select(~absent).merge_equivalents(algorithm="gaussian").array().map_to_asu()
    want = {tuple(h): v for h, v in zip(merged.indices(), merged.data())}
    # quillane's merged reflections, mapped to cctbx's asymmetric unit
    got_idx, got_val = [], []
    with open(os.path.join(folder, "out.int")) as f:
        rows = f.read().splitlines()[3:]
    for r in rows:
        got_idx.append((int(r[0:4]), int(r[4:8]), int(r[8:12])))
        got_val.append(float(r[12:26]))
    gs = miller.set(cs, flex.miller_index(got_idx), anomalous_flag=False).map_to_asu()
    got = {}
    for h, v in zip(gs.indices(), got_val):
        check(tuple(h) not in got, f"{name}: {tuple(h)} written twice")
        got[tuple(h)] = v
    check(set(got) == set(want), f"{name}: merged sets differ ({len(got)} vs {len(want)})")
    for h, v in want.items():
        if h in got:
            check(abs(got[h] - v) <= 1e-4 * abs(v) + 5e-5, f"{name}: {h} mean {got[h]} vs {v}")
    with open(os.path.join(folder, "out.rej")) as f:
        rej = sorted(set((int(r[0:4]), int(r[4:8]), int(r[8:12])) for r in f.read().splitlines() if r.strip()))
    check(rej == want_absent, f"{name}: absences differ ({len(rej)} vs {len(want_absent)})")
    # the same file through iotbx's hkl reader
    reader = iotbx.shelx.hklf.reader(file_object=open(os.path.join(folder, "data.hkl")))
    check(len(reader.indices()) == len(idx), f"{name}: iotbx reads {len(reader.indices())} reflections")
    print(f"{name}: {len(want)} merged, {len(want_absent)} absent")

# HKLF5: the reflections of the pass-through are those iotbx reads
folder = tempfile.mkdtemp(dir=SCRATCH.name)
hklf5 = "   1   2   3  100.00    5.00  -2\n   1   2   3   50.00    3.00   1\n   1   0   0   10.00    1.00   1\n" \
        "   2   1   1   20.00    2.00   1\n   0   0   0    0.00    0.00   0\n"
with open(os.path.join(folder, "data.hkl"), "w") as f:
    f.write(hklf5)
out = run(folder, f"hklf5\nINPUT {folder}/data.hkl\nOUTPUT {folder}/out\nSPGR P 21 21 21\nCELL 5 6 7 90 90 90\n"
                  f"WAVE 0.7\nHKL_T 10\n")
reader = iotbx.shelx.hklf.reader(file_object=open(os.path.join(folder, "data.hkl")))
with open(os.path.join(folder, "out.int")) as f:
    rows = f.read().splitlines()[3:]
check([(int(r[0:4]), int(r[4:8]), int(r[8:12])) for r in rows] == [tuple(h) for h in reader.indices()],
      "HKLF5: indices differ from iotbx's")
check([abs(int(r[40:45])) for r in rows] == [abs(b) for b in reader.batch_numbers()], "HKLF5: domain codes")

# A structure's measured data as cctbx ships it (thpp, HKLF 4 with negative
# intensities, P 1 21/n 1): every reflection read, the same absences and the
# same merged set as cctbx's, and the same weighted means for the groups
# whose observations all have I > 0 and sigma > 0 (the others are raised to a
# small part of their sigma before the merge).
import smtbx  # noqa: E402  (part of cctbx)
thpp = os.path.join(os.path.dirname(smtbx.__file__), "regression", "test_data", "thpp.hkl")
folder = tempfile.mkdtemp(dir=SCRATCH.name)
cell = (6.9196, 14.5749, 9.7248, 90, 90.637, 90)  # CELL of thpp.ins
out = run(folder, f"thpp\nINPUT {thpp}\nOUTPUT {folder}/out\nSPGR P 1 21/n 1\n"
                  f"CELL {' '.join(str(v) for v in cell)}\nWAVE 0.71073\nHKL_T 0\n")
reader = iotbx.shelx.hklf.reader(file_name=thpp)
cs = crystal.symmetry(unit_cell=cell, space_group_symbol="P 1 21/n 1")
ma = miller.array(miller.set(cs, reader.indices(), anomalous_flag=False), data=reader.data(), sigmas=reader.sigmas())
check(f"reflections read:  {ma.size()}" in out, f"thpp: not {ma.size()} reflections read")
absent = ma.sys_absent_flags().data()
with open(os.path.join(folder, "out.rej")) as f:
    rej = [(int(r[0:4]), int(r[4:8]), int(r[8:12])) for r in f.read().splitlines() if r.strip()]
check(sorted(rej) == sorted(tuple(h) for h, a in zip(ma.indices(), absent) if a),
      f"thpp: {len(rej)} absences, cctbx {absent.count(True)}")
present = ma.select(~absent)
merged = present.merge_equivalents(algorithm="gaussian").array().map_to_asu()
positive = present.select((present.data() > 0) & (present.sigmas() > 0)).map_to_asu()
unchanged = set(tuple(h) for h in merged.indices())
counts = {}
for h in present.map_to_asu().indices():
    counts[tuple(h)] = counts.get(tuple(h), 0) + 1
for h in positive.indices():
    counts[tuple(h)] -= 1
unchanged = {h for h in unchanged if counts.get(h) == 0}
with open(os.path.join(folder, "out.int")) as f:
    rows = f.read().splitlines()[3:]
gs = miller.set(cs, flex.miller_index([(int(r[0:4]), int(r[4:8]), int(r[8:12])) for r in rows]),
                anomalous_flag=False).map_to_asu()
got = {tuple(h): float(r[12:28]) for h, r in zip(gs.indices(), rows)}
check(set(got) == set(tuple(h) for h in merged.indices()), f"thpp: {len(got)} merged, cctbx {merged.size()}")
for h, v in zip(merged.indices(), merged.data()):
    if tuple(h) in unchanged and tuple(h) in got:
        check(abs(got[tuple(h)] - v) <= 1e-4 * abs(v) + 5e-5, f"thpp: {tuple(h)} mean {got[tuple(h)]} vs {v}")
print(f"thpp: {len(got)} merged ({len(unchanged)} means compared), {len(rej)} absent")

# HKL_TYPE 8: q^2 of every line against numpy's normal-beam scattering vector
import numpy as np
folder = tempfile.mkdtemp(dir=SCRATCH.name)
vr4 = [(101, (1, 0, 0), 10.0, 30.0, 5.0), (102, (0, 1, 0), 20.0, 40.0, 10.0), (103, (0, 0, 1), 30.0, 50.0, -15.0),
       (104, (1, 1, 0), -40.0, 62.5, 21.0)]
with open(os.path.join(folder, "data.bpbres"), "w") as f:
    for n, (h, k, l), om, ga, nu in vr4:
        f.write(f"{n:8d}{h:8.3f}{k:8.3f}{l:8.3f}{om:8.3f}{ga:8.3f}{nu:8.3f}{1.2:10.2f}{0.05:10.2f}\n")
run(folder, f"vr4\nINPUT {folder}/data.bpbres\nOUTPUT {folder}/out\nSPGR P 1\nCELL 5 6 7 90 90 90\nWAVE 0.84\nHKL_T 8\n")
with open(os.path.join(folder, "out.int")) as f:
    rows = f.read().splitlines()[4:]
q2 = {(int(r[0:4]), int(r[4:8]), int(r[8:12])): float(r[37:45]) for r in rows}
for n, h, om, ga, nu in vr4:
    g, w, v = np.radians([ga, om, nu])
    rz = np.array([[np.cos(w), -np.sin(w), 0], [np.sin(w), np.cos(w), 0], [0, 0, 1]])
    z = rz @ np.array([np.sin(g) * np.cos(v), np.cos(g) * np.cos(v) - 1, np.sin(v)]) / 0.84
    want = 1 - z[2] ** 2 / (z @ z)
    check(h in q2 and abs(q2[h] - want) < 1e-5, f"q^2 of {h}: {q2.get(h)} vs {want:.5f}")

print("ok" if not failures else "failed")
sys.exit(1 if failures else 0)
