"""The straight line y = b1 + b2 x^3 on 100 points with x up to 1200: the
data (a line with Gaussian noise of deviation 0.007, seed fixed) and the
linear least-squares solution by numpy.linalg.lstsq, written in the format
of the NIST problems of tests/data.

usage: cubic_line.py <file>           writes the problem
       cubic_line.py --check <file>   recomputes lstsq from the file's data
Exit 77 when numpy is missing (a skip on a developer's machine, a failure
in CI)."""
import os
import sys

try:
    import numpy as np
except ImportError:
    print("numpy not installed", file=sys.stderr)
    sys.exit(77 if os.environ.get("CI") != "true" else 1)


def solve(x, y):
    a = np.column_stack([np.ones_like(x), x**3])
    b, rss, _, _ = np.linalg.lstsq(a, y, rcond=None)
    rss = float(rss[0])
    sd = np.sqrt(np.diag(np.linalg.inv(a.T @ a)) * rss / (len(x) - 2))
    return b, sd, rss


def write(path):
    x = np.linspace(12.0, 1200.0, 100)
    rng = np.random.default_rng(20240517)
    y = np.round(1.25 + 1.5e-9 * x**3 + rng.normal(0.0, 0.007, x.size), 5)
    b, sd, rss = solve(x, y)
    with open(path, "w") as f:
        f.write("# y = b1 + b2 x^3, solution by numpy.linalg.lstsq (tests/cubic_line.py)\n")
        f.write("problem cubic_line\nstart 1 1e-8\nstart 100 1e-6\n")
        for v, s in zip(b, sd):
            f.write(f"certified {v!r} {s!r}\n")
        f.write(f"rss {rss!r}\ndata\n")
        for xv, yv in zip(x, y):
            f.write(f"{xv!r} {yv!r}\n")


def check(path):
    b_file, sd_file, rss, x, y, data = [], [], None, [], [], False
    for line in open(path):
        w = line.split()
        if not w or w[0].startswith("#"):
            continue
        if data:
            x.append(float(w[0]))
            y.append(float(w[1]))
        elif w[0] == "certified":
            b_file.append(float(w[1]))
            sd_file.append(float(w[2]))
        elif w[0] == "rss":
            rss = float(w[1])
        elif w[0] == "data":
            data = True
    b, sd, rss_now = solve(np.array(x), np.array(y))
    ok = (np.allclose(b, b_file, rtol=1e-12) and np.allclose(sd, sd_file, rtol=1e-12)
          and abs(rss_now - rss) <= 1e-12 * rss)
    if not ok:
        print(f"{path}: lstsq gives b {b}, sd {sd}, rss {rss_now}", file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    if sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2]))
    write(sys.argv[1])
