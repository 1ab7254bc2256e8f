#!/usr/bin/python3
"""Magsgi's look-ups by OG serial number and its changes of setting against
spglib's magnetic space-group database (python3-spglib): every OG serial
number finds the group spglib gives that number to, and the general
position in a new setting is spglib's operators transformed by numpy
(W' = P^-1 W P, t' = P^-1 (t + (W - I) p), the moment part theta det(W') W').
Ferrisk's operators after a look-up in the same setting are the same set.

usage: spglib_reference.py MAGSGI FERRISK_REFERENCE_DUMP KORVEL_DATA
Exit 77 when spglib or numpy is not installed."""
import os
import re
import subprocess
import sys
import tempfile
from fractions import Fraction

try:
    import numpy as np
    import spglib
except ImportError as e:
    print("reference module missing:", e, file=sys.stderr)
    sys.exit(77)

# (BNS label, setting, direct): basis changes of determinant 1 combined with
# origin shifts, in every crystal family, of all four types.
CASES = [
    ("62.448", "b,c,a;1/4,0,0", True),
    ("62.448", "b,c,a;1/4,0,0", False),
    ("14.79", "c,a,b;0,1/4,1/4", True),
    ("15.89", "a+c,b,-a;0,1/2,1/4", True),
    ("2.7", "b,c,a;1/2,0,1/4", False),
    ("63.464", "-b,a,c;1/4,1/4,0", True),
    ("129.416", "-b,a,c;1/4,1/4,1/2", True),
    ("136.499", "b,a,-c;1/2,0,1/4", False),
    ("167.108", "-b,a-b,c;0,0,1/4", True),
    ("194.268", "-b,a-b,c;1/3,2/3,1/4", True),
    ("227.131", "b,c,a;1/8,1/8,1/8", True),
    ("221.97", "c,a,b;1/2,0,1/2", False),
]


def run(program, args, script, cwd):
    env = dict(os.environ, KORVEL=sys.argv[3])
    return subprocess.run([program, *args], input=script, capture_output=True, text=True, cwd=cwd, env=env,
                          check=True).stdout


def number(text):
    return float(Fraction(text))


def parse_component(text, letters):
    """One component of a triplet ("-x+y+1/2", "2v", "mx-my"): its row and constant."""
    row, const = [0.0, 0.0, 0.0], 0.0
    for sign, body in re.findall(r"([+-]?)([^+-]+)", text.replace(" ", "")):
        s = -1.0 if sign == "-" else 1.0
        for i, letter in enumerate(letters):
            if body.endswith(letter):
                coef = body[: -len(letter)].rstrip("*")
                row[i] += s * (number(coef) if coef else 1.0)
                break
        else:
            const += s * number(body)
    return row, const


def parse_triplet(text, letters):
    parts = text.split(",")
    if len(parts) != 3:
        raise ValueError("not a triplet: " + text)
    rows, consts = zip(*(parse_component(p, letters) for p in parts))
    return np.array(rows), np.array(consts)


def key(w, t, u):
    t = np.mod(np.round(t, 5), 1.0)
    t[np.abs(t - 1.0) < 1e-4] = 0.0
    return (tuple(np.round(w).astype(int).ravel()), tuple(np.round(t, 4)), tuple(np.round(u).astype(int).ravel()))


def transformation(setting):
    """(P, p) of a setting text: the columns of P are the new axes."""
    basis, origin = setting.split(";")
    rows, _ = parse_triplet(basis, "abc")
    return rows.T, np.array([number(x) for x in origin.split(",")])


# The database describes the groups of two origin choices with the second,
# as the published BNS tables do; spglib's default is the first.
SECOND_ORIGIN = {t["number"]: h for h, t in ((h, spglib.get_spacegroup_type(h)) for h in range(1, 531))
                 if t["choice"] == "2"}


def reference_set(uni, P, p):
    number = spglib.get_magnetic_spacegroup_type(uni)["number"]
    d = spglib.get_magnetic_symmetry_from_database(uni, SECOND_ORIGIN.get(number, 0))
    Q = np.linalg.inv(P)
    out = set()
    for w, t, tr in zip(d["rotations"], d["translations"], d["time_reversals"]):
        wn = Q @ w @ P
        tn = Q @ (t + (w - np.eye(3)) @ p)
        theta = -1 if tr else 1
        out.add(key(wn, tn, theta * round(np.linalg.det(wn)) * wn))
    return out


def magsgi_positions(results):
    """The general position and the setting text of the last non-standard report."""
    start = results.rfind("in non-standard setting")
    block = results[start:]
    setting = re.search(r"transformed from the standard setting to: \((.*); (.*)\)", block)
    positions = []
    in_site = False
    for line in block.splitlines():
        if re.match(r"\s+Wyckoff site #\s*1:", line):
            in_site = True
            continue
        if in_site:
            m = re.match(r"\s+#\s*\d+: \((.*);(.*)\)\s*$", line)
            if m:
                positions.append(m.groups())
            elif positions:
                break
    return setting.groups() if setting else None, positions


def main():
    magsgi, dump = sys.argv[1], sys.argv[2]
    bad = 0
    with tempfile.TemporaryDirectory() as work:
        # Every OG serial number, in order, against spglib's Litvin (OG) numbers.
        litvin = {spglib.get_magnetic_spacegroup_type(u)["litvin_number"]: u for u in range(1, 1652)}
        script = "1\n" + "".join("1\n%d\n\n" % n for n in range(1, 1652))
        run(magsgi, ["--no-wait"], script, work)
        with open(os.path.join(work, "magsgi_results.txt")) as f:
            found = [int(g) for g in re.findall(r"Group Ordering Number \(BNS\):\s*(\d+)", f.read())]
        want = [litvin[n] for n in range(1, 1652)]
        if found != want:
            missed = [n for n in range(1, 1652) if n > len(found) or found[n - 1] != want[n - 1]]
            print("OG serial numbers: %d reports for 1651 numbers, first wrong %s" % (len(found), missed[:5]))
            bad = 1
        else:
            print("every OG serial number 1 to 1651 finds spglib's group")

        for label, setting, direct in CASES:
            script = "1\n5\n%s\n%s\n%s\n" % (label, setting, "d" if direct else "i")
            run(magsgi, ["--no-wait"], script, work)
            with open(os.path.join(work, "magsgi_results.txt")) as f:
                results = f.read()
            uni = int(re.search(r"Group Ordering Number \(BNS\):\s*(\d+)", results).group(1))
            if spglib.get_magnetic_spacegroup_type(uni)["bns_number"] != label:
                print("%s: Magsgi reports group %d, which spglib numbers %s" %
                      (label, uni, spglib.get_magnetic_spacegroup_type(uni)["bns_number"]))
                bad = 1
                continue
            P, p = transformation(setting)
            if not direct:
                P, p = np.linalg.inv(P), -np.linalg.inv(P) @ p
            want = reference_set(uni, P, p)
            text, positions = magsgi_positions(results)
            name = "%s %s (%s)" % (label, setting, "direct" if direct else "inverse")
            # The heading names the transformation applied.
            origin, basis = text
            rows, _ = parse_triplet(basis, "abc")
            shown = np.array([number(x) for x in origin.split(",")])
            if not (np.allclose(rows.T, P) and np.allclose(shown, p)):
                print("%s: heading (%s; %s), applied %s %s" % (name, origin, basis, P.T.tolist(), p))
                bad = 1
            got = set()
            for xyz, uvw in positions:
                w, t = parse_triplet(xyz, "xyz")
                u, _ = parse_triplet(uvw, "uvw")
                got.add(key(w, t, u))
            lattice = [k[1] for k in want if k[0] == (1, 0, 0, 0, 1, 0, 0, 0, 1) and k[2] == k[0]]
            closed = {key(np.array(w).reshape(3, 3), np.array(t) + np.array(c), np.array(u).reshape(3, 3))
                      for w, t, u in got for c in lattice}
            if not got <= want or closed != want:
                print("%s: %d positions listed, %d of them not spglib's, %d operators from spglib" %
                      (name, len(got), len(got - want), len(want)))
                for g in sorted(got - want)[:3]:
                    print("   listed, not in spglib:", g)
                bad = 1
                continue
            if direct:
                out = run(dump, ["operators", str(uni), setting], "", work)
                ops = re.findall(r"SymmOp\s*\d+:\s+(.*?),\s*(-?1)\s*Symbol:", out)
                ferrisk = set()
                for xyz, phase in ops:
                    w, t = parse_triplet(xyz, "xyz")
                    ferrisk.add(key(w, t, int(phase) * round(np.linalg.det(w)) * w))
                if ferrisk != want:
                    print("%s: Ferrisk lists %d operators, %d of them not spglib's, %d from spglib" %
                          (name, len(ferrisk), len(ferrisk - want), len(want)))
                    bad = 1
                    continue
            print("%s: %d positions agree with spglib%s" % (name, len(got), " and Ferrisk" if direct else ""))
    return bad


if __name__ == "__main__":
    sys.exit(main())
