#!/usr/bin/python3
"""The reading of an XY-sigma pattern file of 100,000 points against
numpy.loadtxt of the same file.

The text is the one patterns_bench's BM_ReadPattern reads (x, y and its
deviation a line after a title and a comment line), written once to a
temporary file. Ours: Read_Pattern of the file (open, read, checks of every
point, header completion), timed by `peers_bench --time xy:PATH 1 R`; the
floor: getline and std::from_chars over the words of each line
(`peers_bench --time xy-floor:PATH 1 R`); the peer: numpy.loadtxt(PATH,
skiprows=2) timed inside one Python call, so the peer is not charged for
Python. The three alternate, 15 runs each of as many passes as the peer's
timing makes, and the medians are compared: on a shared machine all see the
same load. Our Google Benchmark of the same text (BM_ReadPattern/1/100000)
is printed beside them for the record.

    bench/peers_numpy.py [path/to/peers_bench [path/to/patterns_bench]]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

try:
    import numpy as np
except ImportError:
    print("numpy not installed")
    sys.exit(77)

RUNS = 15
POINTS = 100000
OUR_ENV = dict(os.environ, OPENBLAS_NUM_THREADS="1")


def load():
    with open("/proc/loadavg") as f:
        return f.read().strip()


def ours(bench, kind, reps):
    out = subprocess.run([bench, "--time", kind, "1", str(reps)], check=True, capture_output=True, text=True,
                         env=OUR_ENV).stdout
    return float(out.split()[0])


def one_time(fn, reps):
    t0 = time.perf_counter()
    for _ in range(reps):
        fn()
    return (time.perf_counter() - t0) / reps


def row(name, our_s, peer_s, target=None):
    ratio = our_s / peer_s
    verdict = ("(for the record)" if target is None
               else f"(target <= {target}: {'met' if ratio <= target else 'not met'})")
    print(f"{name:<52} {our_s * 1e3:10.3f} {peer_s * 1e3:10.3f} ms {ratio:7.2f}  {verdict}", flush=True)


def google_benchmark(patterns_bench):
    """The median of 5 repetitions of BM_ReadPattern/1/100000, in seconds."""
    out = subprocess.run([patterns_bench, "--benchmark_filter=^BM_ReadPattern/1/100000$",
                          "--benchmark_repetitions=5", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            return b["real_time"] * {"ms": 1e-3, "us": 1e-6, "ns": 1e-9}[b["time_unit"]]
    return None


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/bench/peers_bench"
    patterns_bench = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(bench), "patterns_bench")
    text = subprocess.run([bench, "--xy-text", str(POINTS)], check=True, capture_output=True, text=True).stdout
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "pattern.xy")
        with open(path, "w") as f:
            f.write(text)
        def peer():
            a = np.loadtxt(path, skiprows=2)
            assert a.shape == (POINTS, 3)
        reps = max(1, round(0.2 / one_time(peer, 1)))
        print(f"load before: {load()}")
        print(f"{'row (medians of 15 alternating runs)':<52} {'ours':>10} {'numpy':>10}    {'ratio':>7}")
        mine, floor, theirs = [], [], []
        for _ in range(RUNS):
            mine.append(ours(bench, "xy:" + path, reps))
            floor.append(ours(bench, "xy-floor:" + path, reps))
            theirs.append(one_time(peer, reps))
        our_s, floor_s, peer_s = (statistics.median(t) for t in (mine, floor, theirs))
        row(f"Read_Pattern XYSIGMA, {POINTS} points", our_s, peer_s, 1.0)
        row("getline + from_chars (the floor), same file", floor_s, peer_s)
        row("Read_Pattern XYSIGMA against the floor", our_s, floor_s)
        if os.path.exists(patterns_bench):
            g = google_benchmark(patterns_bench)
            if g is not None:
                row("BM_ReadPattern/1/100000 (Google Benchmark)", g, peer_s)
        print(f"load after: {load()}")


if __name__ == "__main__":
    main()
