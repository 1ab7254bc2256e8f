#!/usr/bin/python3
"""Space groups, neighbour search, sorted P 1 reflections and the reading of
a large CIF against gemmi.

The space groups and the neighbour search are compared with gemmi's C++ in
one process by peers_gemmi_bench, which holds their targets; here they are
rows for the record of what a Python caller of gemmi sees.

Each gemmi row is timed inside one call over all its inputs; where the row
is a loop of calls, the cost of a trivial call is measured and subtracted
per call, so the peer is never charged for Python. Our side is timed by
`peers_bench --time KIND 1 R`, over as many passes R as the peer's timing
makes. The two alternate, 15 runs each, and the medians are compared: on a
shared machine both sides see the same load, for timings of the same length.

    bench/peers_gemmi.py [path/to/peers_bench]
"""
import math
import os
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
# Our passes call no BLAS: OpenBLAS's idle threads, started when the program
# loads, would only spin beside the timed pass and take its processor.
OUR_ENV = dict(os.environ, OPENBLAS_NUM_THREADS="1")


def one_time(fn, reps):
    t0 = time.perf_counter()
    for _ in range(reps):
        fn()
    return (time.perf_counter() - t0) / reps


def side_by_side(bench, kind, peers):
    """Medians of RUNS alternating runs: ours (one pass of KIND, timed over
    as many passes as the first peer's timing), then one timing of each
    (fn, reps) in peers."""
    our, theirs = [], [[] for _ in peers]
    for _ in range(RUNS):
        out = subprocess.run([bench, "--time", kind, "1", str(peers[0][1])], check=True, capture_output=True,
                             text=True, env=OUR_ENV).stdout
        our.append(float(out.split()[0]))
        for k, (fn, reps) in enumerate(peers):
            theirs[k].append(one_time(fn, reps))
    return statistics.median(our), [statistics.median(t) for t in theirs]


def row(name, our_s, peer_s, target=None, unit="us", scale=1e6):
    ratio = our_s / peer_s
    verdict = ("(for the record)" if target is None
               else f"(target <= {target}: {'met' if ratio <= target else 'not met'})")
    print(f"{name:<44} {our_s * scale:10.3f} {peer_s * scale:10.3f} {unit} {ratio:7.2f}  {verdict}", flush=True)


def space_groups(bench):
    # Ours: a whole group record per setting (operators, centring, classes;
    # texts and orbits are made when read). gemmi: the operator group of the
    # Hall symbol; for an H-M symbol its table entry and operator group. An
    # H-M spelling gemmi does not know ("P M 3", "B 1 21/M 1") is looked up by
    # the name gemmi gives the same setting, or, for a setting outside its
    # table, built from the Hall symbol: both sides time the same 612 settings.
    halls = subprocess.run([bench, "--list-hall"], check=True, capture_output=True, text=True).stdout.splitlines()
    hms = subprocess.run([bench, "--list-hm"], check=True, capture_output=True, text=True).stdout.splitlines()

    def by_hall(h):
        return gemmi.symops_from_hall(h)

    def by_name(s):
        return gemmi.find_spacegroup_by_name(s).operations()

    peer_hm, renamed, from_hall = [], 0, 0
    for hm, hall in zip(hms, halls):
        if gemmi.find_spacegroup_by_name(hm) is not None:
            peer_hm.append((by_name, hm))
            continue
        g = gemmi.find_spacegroup_by_ops(gemmi.symops_from_hall(hall))
        if g is not None:
            peer_hm.append((by_name, g.xhm()))
            renamed += 1
        else:
            peer_hm.append((by_hall, hall))
            from_hall += 1

    rows = (("sg", "Hall", [(by_hall, h) for h in halls], ""),
            ("sg-hm", "H-M", peer_hm, f", {renamed} by gemmi's name, {from_hall} by Hall"))
    for kind, name, calls, note in rows:
        def peer():
            for fn, s in calls:
                fn(s)
        def overhead():
            for fn, _ in calls:
                fn("P 1")
        our_s, (peer_all, trivial) = side_by_side(bench, kind, [(peer, 3), (overhead, 3)])
        peer_s = (peer_all - trivial) / len(calls)
        row(f"Set_SpaceGroup by {name}, per setting ({len(calls)})", our_s / len(calls), peer_s)
        if note:
            print(f"    (gemmi: {note[2:]})", flush=True)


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
    our_s, (peer_s,) = side_by_side(bench, "nb", [(peer, 20)])
    row("Calc_Distances_Angles, 100 atoms P 1, 3.5 A", our_s, peer_s)


def reflections(bench):
    # P 1 (Laue -1) in a 20 A cube to sin(theta)/lambda = 1 (d = 0.5 A),
    # sorted by resolution.
    cell = gemmi.UnitCell(20, 20, 20, 90, 90, 90)
    sg = gemmi.SpaceGroup("P 1")
    def peer():
        hkl = gemmi.make_miller_array(cell, sg, 0.5, 0, True)
        d = cell.calculate_d_array(hkl)
        hkl[np.argsort(-d, kind="stable")]
    our_s, (peer_s,) = side_by_side(bench, "refl", [(peer, 1)])
    row("Hkl_Uni_Reflect P 1, a = 20 A, s <= 1, sorted", our_s, peer_s, 1.0, "ms", 1e3)


def cif_reading(bench):
    # The generated P 1 21/c 1 structure of 5,000 and 50,000 anisotropic
    # atoms (Bench_Inputs::Large_CIF): gemmi parses the text and makes its
    # small structure (cell, group, sites with their U_ij); ours reads cell,
    # group and atoms with their anisotropic loop. The two sizes give each
    # side's cost exponent in the number of atoms.
    times = {}
    for atoms in (5000, 50000):
        text = subprocess.run([bench, "--cif-text", str(atoms)], check=True, capture_output=True,
                              text=True).stdout
        def peer():
            small = gemmi.make_small_structure_from_block(gemmi.cif.read_string(text).sole_block())
            assert len(small.sites) == atoms
        our_s, (peer_s,) = side_by_side(bench, f"cif:{atoms}", [(peer, 1)])
        times[atoms] = (our_s, peer_s)
        row(f"CIF of {atoms} anisotropic atoms read", our_s, peer_s, 1.0, "ms", 1e3)
    ours = math.log(times[50000][0] / times[5000][0]) / math.log(10)
    theirs = math.log(times[50000][1] / times[5000][1]) / math.log(10)
    print(f"{'CIF reading: cost exponent in the atoms':<44} {ours:10.2f} {theirs:10.2f}")


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/bench/peers_bench"
    print(f"{'row (medians of 15 alternating runs)':<44} {'ours':>10} {'gemmi':>10}    {'ratio':>7}")
    space_groups(bench)
    neighbours(bench)
    reflections(bench)
    cif_reading(bench)


if __name__ == "__main__":
    main()
