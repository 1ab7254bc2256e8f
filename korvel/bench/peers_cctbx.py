#!/usr/bin/python3
"""The integrated-intensity cycle's kernel part against cctbx.

The structure and reflections of BM_CalcIntint (korvel/bench/
single_crystal_bench.cpp): 40 anisotropic atoms in P 1 21/c 1, 10,000
reflections. cctbx computes the structure factors by the direct sum and the
gradients of a least-squares target with respect to the same 400 parameters
(sites, u_aniso, occupancies) with xray.structure_factors.gradients; the
median of 7 runs is printed beside BM_CalcIntint_Kernels, which our
benchmark program reports.

The Laue cycle likewise: the structure of BM_CalcIntintLaue (30 atoms with
Biso 0.5 in the same cell and group) and its 6,000 generated reflections
(the first unique ones by sin(theta)/lambda from 0.02); cctbx's direct
structure factors and the gradients of sites and u_iso (120 parameters, more
than the 80 the benchmark refines) beside one whole Laue cycle on one thread
(which also forms the 20,000 observations' corrections and rows).

The search's cost (korvel/bench/search_bench.cpp): cctbx's direct F of the
structures of BM_CalcCostTrial (24 isotropic atoms of Fe, Si, O in
P 21 21 21, the first 1,000 reflections h, k, l >= 0) and BM_StfacCrystalND
(50 anisotropic atoms in P m -3 m, 48 operators, 2,000 reflections), beside
a full evaluation and the kernel on one thread (positions differ, the work
does not).

The symmetry-mode and modulated kernels (korvel/bench/structure_factors_bench.cpp):
cctbx's direct F of the distorted structure of BM_StfacModes and of the
sevenfold supercell of BM_ModStfac beside those benchmarks on one thread.

    korvel/bench/peers_cctbx.py [path/to/single_crystal_bench [path/to/search_bench
                                 [path/to/structure_factors_bench]]]
"""
import math
import re
import statistics
import subprocess
import sys
import time

try:
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
except ImportError:
    print("python3-cctbx is not installed")
    sys.exit(77)

RUNS = 7
N_ATOMS, N_REFL = 40, 10000
CELL = (10.2, 12.9, 14.1, 90, 101.5, 90)
ELEMENTS = ["Fe", "O", "Si", "Ca", "Mg"]


def structure():
    cs = crystal.symmetry(unit_cell=CELL, space_group_symbol="P 1 21/c 1")
    sc = flex.xray_scatterer()
    beta = (0.004, 0.003, 0.005, 0.0004, -0.0003, 0.0002)
    u_star = tuple(b / (2 * math.pi ** 2) for b in beta)
    for j in range(N_ATOMS):
        site = ((0.013 + 0.023 * j) % 1, (0.071 + 0.017 * j) % 1, (0.29 + 0.011 * j) % 1)
        sc.append(xray.scatterer(label="A%d" % j, site=site, u=u_star, occupancy=1.0,
                                 scattering_type=ELEMENTS[j % 5]))
    xs = xray.structure(special_position_settings=cs.special_position_settings(min_distance_sym_equiv=0.0),
                        scatterers=sc)
    xs.scattering_type_registry(table="it1992")
    for s in xs.scatterers():
        s.flags.set_grad_site(True)
        s.flags.set_grad_u_aniso(True)
        s.flags.set_grad_occupancy(True)
    indices = flex.miller_index()
    for h in range(13):
        for k in range(16):
            for l in range(-16, 17):
                if len(indices) < N_REFL and h + k + abs(l) > 0:
                    indices.append((h, k, l))
    return xs, miller.set(cs, indices, anomalous_flag=False)


def cctbx_time():
    return direct_time(*structure())


def direct_time(xs, ms):
    """Median time of cctbx's direct structure factors and gradients."""
    times = []
    for _ in range(RUNS):
        t0 = time.perf_counter()
        f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
        d = flex.complex_double(f.size(), 1.0 + 0.0j)
        g = xray.structure_factors.gradients(miller_set=ms)(
            xray_structure=xs, u_iso_refinable_params=None, miller_set=ms, d_target_d_f_calc=d,
            n_parameters=xs.n_parameters(), algorithm="direct")
        g.packed()
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def rigid_peer_time():
    """The peer of BM_StfacRigid_ValueOnly: the 45 atoms of its three groups
    as free isotropic atoms in P 1 21/c 1, direct F of 2,000 reflections."""
    cs = crystal.symmetry(unit_cell=CELL, space_group_symbol="P 1 21/c 1")
    sc = flex.xray_scatterer()
    for j in range(45):
        site = ((0.17 + 0.021 * j) % 1, (0.28 + 0.013 * j) % 1, (0.39 + 0.017 * j) % 1)
        sc.append(xray.scatterer(label="R%d" % j, site=site, u=0.3 / (8 * math.pi ** 2), occupancy=1.0,
                                 scattering_type=("C", "N", "O")[j % 3]))
    xs = xray.structure(special_position_settings=cs.special_position_settings(min_distance_sym_equiv=0.0),
                        scatterers=sc)
    xs.scattering_type_registry(table="it1992")
    indices = flex.miller_index()
    for h in range(20):
        for k in range(h + 1):
            for l in range(k + 1):
                if len(indices) < 2000 and h + k + l > 0:
                    indices.append((h, k, l))
    return f_only_time(xs, miller.set(cs, indices, anomalous_flag=False))


def laue_structure():
    cs = crystal.symmetry(unit_cell=CELL, space_group_symbol="P 1 21/c 1")
    sc = flex.xray_scatterer()
    for j in range(30):
        site = ((0.013 + 0.023 * j) % 1, (0.071 + 0.017 * j) % 1, (0.29 + 0.011 * j) % 1)
        sc.append(xray.scatterer(label="A%d" % j, site=site, u=0.5 / (8 * math.pi ** 2), occupancy=1.0,
                                 scattering_type=ELEMENTS[j % 5]))
    xs = xray.structure(special_position_settings=cs.special_position_settings(min_distance_sym_equiv=0.0),
                        scatterers=sc)
    xs.scattering_type_registry(table="it1992")
    for s in xs.scatterers():
        s.flags.set_grad_site(True)
        s.flags.set_grad_u_iso(True)
    ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2 * 0.8))
    stol = ms.sin_theta_over_lambda_sq().data()
    order = flex.sort_permutation(stol)
    ms = ms.select(order)
    keep = flex.bool([s2 >= 0.02 ** 2 for s2 in ms.sin_theta_over_lambda_sq().data()])
    ms = ms.select(keep)
    return xs, ms.select(flex.size_t(range(min(6000, ms.size()))))


def laue_time():
    return direct_time(*laue_structure())


def ours_laue(bench):
    return median_of(bench, "BM_CalcIntintLaue/1/", r"BM_CalcIntintLaue/1/real_time_median")


def ours(bench):
    return median_of(bench, "BM_CalcIntint_Kernels", r"BM_CalcIntint_Kernels_median")


def median_of(bench, name, pattern):
    """The median time of benchmark `name` in seconds."""
    out = subprocess.run([bench, "--benchmark_filter=" + name, "--benchmark_repetitions=%d" % RUNS,
                          "--benchmark_report_aggregates_only=true"], check=True, capture_output=True,
                         text=True).stdout
    m = re.search(pattern + r"\s+([0-9.]+) (ms|us|ns)", out)
    scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9}
    return float(m.group(1)) * scale[m.group(2)] if m else float("nan")


def search_structure(group, cell, n_atoms, n_refl, beta):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    sc = flex.xray_scatterer()
    for j in range(n_atoms):
        site = ((0.013 + 0.0231 * j) % 1, (0.071 + 0.0173 * j) % 1, (0.29 + 0.0119 * j) % 1)
        u = tuple(b / (2 * math.pi ** 2) for b in beta) if beta else 0.8 / (8 * math.pi ** 2)
        sc.append(xray.scatterer(label="S%d" % j, site=site, u=u, occupancy=1.0,
                                 scattering_type=("Fe", "Si", "O")[j % 3]))
    xs = xray.structure(special_position_settings=cs.special_position_settings(min_distance_sym_equiv=0.0),
                        scatterers=sc)
    xs.scattering_type_registry(table="it1992")
    indices = flex.miller_index()
    for h in range(40):
        for k in range(40):
            for l in range(40):
                if len(indices) < n_refl and h + k + l > 0:
                    indices.append((h, k, l))
    return xs, miller.set(cs, indices, anomalous_flag=False)


def f_only_time(xs, ms):
    times = []
    for _ in range(RUNS):
        t0 = time.perf_counter()
        ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def search_peers(bench):
    cost = f_only_time(*search_structure("P 21 21 21", (7.123, 9.348, 10.477, 90, 90, 90), 24, 1000, None))
    print("cctbx direct F, 24 atoms P 21 21 21, 1,000 reflections (BM_CalcCostTrial's peer): %.2f ms" % (1000 * cost))
    nd = f_only_time(*search_structure("P m -3 m", (9.8, 9.8, 9.8, 90, 90, 90), 50, 2000,
                                       (0.004, 0.003, 0.005, 0.0004, -0.0003, 0.0002)))
    print("cctbx direct F, 50 atoms P m -3 m, 2,000 reflections (BM_StfacCrystalND's peer): %.2f ms" % (1000 * nd))
    if bench:
        full = median_of(bench, "BM_CalcCostTrial/0", r"BM_CalcCostTrial/0_median") * 1000.0
        move = median_of(bench, "BM_CalcCostTrial/1", r"BM_CalcCostTrial/1_median") * 1000.0
        # (search_bench sets one thread itself for the trials)
        mine = median_of(bench, "BM_StfacCrystalND", r"BM_StfacCrystalND_median")
        print("korvel CALC_COST, one thread: full %.3f ms, one-atom move %.3f ms" % (full, move))
        print("korvel STFAC_CRYSTAL_ND, one thread: %.1f ms" % (1000 * mine))


def modulated_structure():
    """The sevenfold supercell of BM_ModStfac: 20 atoms in P 4/m m m, each
    in seven cells along a, displaced by its wave; 2,000 reflections. The
    wave along a keeps only P m m m of the supercell: the 4-fold's images of
    the atoms are listed as atoms of their own (the same 2,240 terms a
    reflection)."""
    cs = crystal.symmetry(unit_cell=(7 * 12.1, 12.1, 9.3, 90, 90, 90), space_group_symbol="P m m m")
    sc = flex.xray_scatterer()
    for j in range(20):
        x, y, z = (0.013 + 0.019 * j) % 1, (0.071 + 0.013 * j) % 1, (0.29 + 0.007 * j) % 1
        for image, (u, v) in enumerate(((x, y), (y, -x % 1))):
            for l in range(7):
                arg = 2 * math.pi * (l / 7.0 + 0.07)
                site = (((u + 0.01 * math.cos(arg) / 12.1) % 1 + l) / 7.0, v, z)
                sc.append(xray.scatterer(label="M%d_%d_%d" % (j, image, l), site=site, u=0.3 / (8 * math.pi ** 2),
                                         occupancy=1.0, scattering_type=ELEMENTS[j % 5]))
    xs = xray.structure(special_position_settings=cs.special_position_settings(min_distance_sym_equiv=0.0),
                        scatterers=sc)
    xs.scattering_type_registry(table="it1992")
    indices = flex.miller_index()
    for h in range(140):
        for k in range(20):
            for l in range(20):
                if len(indices) < 2000 and h + k + l > 0:
                    indices.append((h, k, l))
    return xs, miller.set(cs, indices, anomalous_flag=False)


def mode_peers(bench):
    """cctbx's direct F of the distorted structure of BM_StfacModes and of the
    sevenfold supercell of BM_ModStfac, beside those benchmarks on one thread."""
    distorted = f_only_time(*search_structure("P m -3 m", (12.1, 12.1, 12.1, 90, 90, 90), 40, 2000, None))
    print("cctbx direct F, 40 atoms P m -3 m, 2,000 reflections (BM_StfacModes's peer): %.2f ms" % (1000 * distorted))
    modulated = f_only_time(*modulated_structure())
    print("cctbx direct F, sevenfold supercell of 280 atoms, 2,000 reflections (BM_ModStfac's peer): %.2f ms"
          % (1000 * modulated))
    if bench:
        modes = median_of(bench, "BM_StfacModes/1/", r"BM_StfacModes/1/real_time_median")
        mod = median_of(bench, "BM_ModStfac/1/0/", r"BM_ModStfac/1/0/real_time_median")
        print("korvel STFAC_MODES with 60 amplitude derivatives, one thread: %.1f ms" % (1000 * modes))
        print("korvel MOD_STFAC values only, one thread: %.1f ms" % (1000 * mod))


def main():
    peer = cctbx_time()
    print("cctbx direct F + gradients of 400 parameters, 10,000 reflections: %.1f ms" % (1000 * peer))
    print("cctbx direct F of 45 free atoms, 2,000 reflections (BM_StfacRigid_ValueOnly's peer): %.2f ms"
          % (1000 * rigid_peer_time()))
    if len(sys.argv) > 1:
        mine = ours(sys.argv[1])
        print("korvel CALC_F2_REFL with 400 derivatives, one thread:           %.1f ms" % (1000 * mine))
    peer = laue_time()
    print("cctbx direct F + gradients of 120 parameters, 6,000 reflections:  %.1f ms" % (1000 * peer))
    if len(sys.argv) > 1:
        mine = ours_laue(sys.argv[1])
        print("korvel CALC_INTINT_LAUE (80 parameters, 20,000 observations), one thread: %.1f ms" % (1000 * mine))
    search_peers(sys.argv[2] if len(sys.argv) > 2 else None)
    mode_peers(sys.argv[3] if len(sys.argv) > 3 else None)
    return 0


if __name__ == "__main__":
    sys.exit(main())
