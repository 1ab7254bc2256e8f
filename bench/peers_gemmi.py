#!/usr/bin/python3
"""Space groups, neighbour search and sorted P 1 reflections against gemmi.

Each gemmi row is timed inside one call over all its inputs (15 runs, the
median); where the row is a loop of calls, the cost of a trivial call is
measured and subtracted per call, so the peer is never charged for Python.
Our side is timed by `peers_bench --time KIND N`, the same 15 medians.

    bench/peers_gemmi.py [path/to/peers_bench]
"""
import statistics
import subprocess
import sys
import time

try:
    import gemmi
    import numpy as np
except ImportError:
    print("gemmi or numpy not installed")
    sys.exit(77)

RUNS = 15


def median_time(fn, reps):
    times = []
    for _ in range(RUNS):
        t0 = time.perf_counter()
        for _ in range(reps):
            fn()
        times.append((time.perf_counter() - t0) / reps)
    return statistics.median(times)


def ours(bench, kind):
    out = subprocess.run([bench, "--time", kind, str(RUNS)], check=True, capture_output=True, text=True).stdout
    return statistics.median(float(x) for x in out.split())


def row(name, our_s, peer_s, target, unit="us", scale=1e6):
    ratio = our_s / peer_s
    print(f"{name:<44} {our_s * scale:10.3f} {peer_s * scale:10.3f} {unit} {ratio:7.2f}"
          f"  (target <= {target}: {'met' if ratio <= target else 'not met'})", flush=True)


def space_groups(bench):
    halls = subprocess.run([bench, "--list-hall"], check=True, capture_output=True, text=True).stdout.splitlines()
    usable = []
    for h in halls:
        try:
            gemmi.symops_from_hall(h)
            usable.append(h)
        except Exception:
            pass
    # Per call: the operator group of the setting.
    def peer():
        for h in usable:
            gemmi.symops_from_hall(h)
    trivial = "P 1"
    def overhead():
        for _ in usable:
            gemmi.symops_from_hall(trivial)
    peer_s = (median_time(peer, 3) - median_time(overhead, 3)) / len(usable)
    our_s = ours(bench, "sg") / len(halls)
    row(f"Set_SpaceGroup by Hall, per setting ({len(usable)}/{len(halls)})", our_s, peer_s, 3.0)


def neighbours(bench):
    # The structure of the benchmark program: 100 random atoms in P 1,
    # a = 20, b = 21, c = 22 A, every pair with d <= 3.5 A.
    rng = np.random.default_rng(14)
    st = gemmi.Structure()
    st.cell = gemmi.UnitCell(20, 21, 22, 90, 90, 90)
    st.spacegroup_hm = "P 1"
    model = gemmi.Model("1")
    chain = gemmi.Chain("A")
    for k, xyz in enumerate(rng.random((100, 3))):
        res = gemmi.Residue()
        res.name = "HOH"
        res.seqid = gemmi.SeqId(k + 1, " ")
        atom = gemmi.Atom()
        atom.name = "O"
        atom.element = gemmi.Element("O")
        atom.pos = st.cell.orthogonalize(gemmi.Fractional(*xyz))
        res.add_atom(atom)
        chain.add_residue(res)
    model.add_chain(chain)
    st.add_model(model)
    st.setup_entities()
    search = gemmi.ContactSearch(3.5)
    search.ignore = gemmi.ContactSearch.Ignore.Nothing
    def peer():
        ns = gemmi.NeighborSearch(st[0], st.cell, 5).populate()
        search.find_contacts(ns)
    row("Calc_Distances_Angles, 100 atoms P 1, 3.5 A", ours(bench, "nb"), median_time(peer, 20), 2.0)


def reflections(bench):
    # P 1 (Laue -1) in a 20 A cube to sin(theta)/lambda = 1 (d = 0.5 A),
    # sorted by resolution.
    cell = gemmi.UnitCell(20, 20, 20, 90, 90, 90)
    sg = gemmi.SpaceGroup("P 1")
    def peer():
        hkl = gemmi.make_miller_array(cell, sg, 0.5, 0, True)
        d = cell.calculate_d_array(hkl)
        hkl[np.argsort(-d, kind="stable")]
    row("Hkl_Uni_Reflect P 1, a = 20 A, s <= 1, sorted", ours(bench, "refl"), median_time(peer, 1), 1.0,
        "ms", 1e3)


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/bench/peers_bench"
    print(f"{'row (medians of 15 runs)':<44} {'ours':>10} {'gemmi':>10}    {'ratio':>7}")
    space_groups(bench)
    neighbours(bench)
    reflections(bench)


if __name__ == "__main__":
    main()
