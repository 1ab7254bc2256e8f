#!/usr/bin/env python3
"""The plot's HPGL file rendered by hp2xx without error: frame records,
a circle marker, labels ending in ETX, and a non-empty picture."""
import os
import shutil
import sys
import tempfile

import unattended


def main():
    tool = sys.argv[1]
    hp2xx = shutil.which("hp2xx")
    if hp2xx is None:
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        data = os.path.join(folder, "example.dat")
        with open(data, "w") as f:
            for i in range(100):
                f.write(f"{10 + 0.2 * i:.3f} {100 + (i % 25) * 4:.3f}\n")
        unattended.run([tool, data, "hgl"], check=True)
        hgl = data + ".HGL"
        with open(hgl, "rb") as f:
            text = f.read().decode("latin-1")
        for record in (" IN; PS4;SP1;RO 0;", " PU 1500., 1200.", " PD 1500., 6500.", " PD10500., 6500.", " CI  20.00;"):
            if record not in text.splitlines():
                failures.append(f"missing record {record!r}")
        labels = [l for l in text.splitlines() if l.startswith(" LB ")]
        if not labels or any(not l.endswith("\x03;") for l in labels):
            failures.append(f"labels not ended by ETX: {labels!r}")
        out = os.path.join(folder, "example.eps")
        r = unattended.run([hp2xx, "-q", "-m", "eps", "-f", out, hgl], capture_output=True, text=True)
        if r.returncode != 0 or not os.path.exists(out) or os.path.getsize(out) < 200:
            failures.append(f"hp2xx: {r.returncode} {r.stderr[:300]}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
