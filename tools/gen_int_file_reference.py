#!/usr/bin/env python3
"""A 200-reflection intensity file and the statistics of its data, by numpy.

Writes korvel/single_crystal/tests/data/int_200.int and int_200_stats.txt:
F^2 data of a monoclinic phase (P 1 21/c 1, reflections with k odd on 0k0
written anyway and expected to be dropped from the statistics), observation
threshold 3 sigma.

  gen_int_file_reference.py          write the files
  gen_int_file_reference.py --check  compare with the committed files
"""
import os
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "korvel", "single_crystal", "tests", "data")
RMUB = 3.0


def make():
    rng = np.random.default_rng(11)
    hkl = set()
    while len(hkl) < 200:
        h, k, l = (int(v) for v in rng.integers(-6, 7, 3))
        if (h, k, l) != (0, 0, 0):
            hkl.add((h, k, l))
    hkl = sorted(hkl)
    f2 = np.round(rng.exponential(200.0, len(hkl)), 4)
    sig = np.round(np.sqrt(f2) + 1.0, 4)
    lines = ["200 reflections of a monoclinic phase", "(3i4,2f13.4,i3,3f8.4)", "!  Lambda  Itypdata  iPow", "  0.7107  0  0"]
    keep = []
    for (h, k, l), a, s in zip(hkl, f2, sig):
        lines.append(f"{h:4d}{k:4d}{l:4d}{a:13.4f}{s:13.4f}{1:3d}{0:8.4f}{0:8.4f}{0:8.4f}")
        absent = (h == 0 and l == 0 and k % 2 != 0) or (k == 0 and l % 2 != 0)  # 21 along b, c-glide
        keep.append(not absent)
    keep = np.array(keep)
    obs = keep & (f2 >= RMUB * sig)
    stats = {
        "Nref": len(hkl),
        "Nobs": int(obs.sum()),
        "SumF2": float(f2[obs].sum()),
        "SumF2w": float(((f2[obs] / sig[obs]) ** 2).sum()),
        "MeanVar": float((sig[obs] ** 2).sum() / obs.sum()),
        "SumF": float(np.sqrt(f2[obs]).sum()),
    }
    return "\n".join(lines) + "\n", "".join(f"{k} {v!r}\n" for k, v in stats.items())


def main():
    data, stats = make()
    files = {"int_200.int": data, "int_200_stats.txt": stats}
    if "--check" in sys.argv:
        for name, text in files.items():
            with open(os.path.join(DATA, name)) as f:
                if f.read() != text:
                    print(name, "differs from what numpy gives")
                    return 1
        return 0
    for name, text in files.items():
        with open(os.path.join(DATA, name), "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
