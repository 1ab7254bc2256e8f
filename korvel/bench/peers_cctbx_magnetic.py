#!/usr/bin/python3
"""The nuclear part of the Shubnikov kernel against cctbx's direct sum.

The same 30 atoms in I m -3 m (a = 8.1, 96 operators), the same 2,000
reflections and a constant scattering length: cctbx's
`structure_factors.from_scatterers` with algorithm="direct" is timed on one
thread (15 runs, the median), ours by the benchmark
BM_StfacCrystalMag_Nuclear/1 of structure_factors_bench (its nuclear-only
reflections, no derivatives). Ours must not be slower.

    korvel/bench/peers_cctbx_magnetic.py [path/to/structure_factors_bench]
"""
import json
import statistics
import subprocess
import sys
import time

try:
    from cctbx import crystal, miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import xray_scattering
except ImportError:
    print("cctbx not installed")
    sys.exit(77)

RUNS = 15
N_ATOMS = 30
N_REFL = 2000


def reflections():
    out = []
    for h in range(20):
        for k in range(h + 1):
            for l in range(k + 1):
                if h + k + l > 0 and len(out) < N_REFL:
                    out.append((h, k, l))
    return out


def peer_seconds():
    cs = crystal.symmetry(unit_cell=(8.1, 8.1, 8.1, 90, 90, 90), space_group_symbol="I m -3 m")
    sps = crystal.special_position_settings(cs, min_distance_sym_equiv=0.0)
    scatterers = flex.xray_scatterer()
    for j in range(N_ATOMS):
        site = (0.013 + 0.019 * j, 0.071 + 0.013 * j, 0.29 + 0.007 * j)
        scatterers.append(xray.scatterer(label="Fe%d" % (j + 1), site=site, u=0.0, occupancy=1.0,
                                         scattering_type="Fe"))
    xs = xray.structure(special_position_settings=sps, scatterers=scatterers)
    xs.scattering_type_registry(custom_dict={"Fe": xray_scattering.gaussian(0.945)})
    ms = miller.set(cs, flex.miller_index(reflections()), anomalous_flag=False)
    times = []
    for _ in range(RUNS):
        t0 = time.perf_counter()
        xray.structure_factors.from_scatterers(miller_set=ms)(
            xray_structure=xs, miller_set=ms, algorithm="direct").f_calc()
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def our_seconds(bench):
    out = subprocess.run([bench, "--benchmark_filter=BM_StfacCrystalMag_Nuclear/1/", "--benchmark_format=json",
                          "--benchmark_repetitions=%d" % RUNS, "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
            return b["real_time"] * unit
    raise RuntimeError("no median in the benchmark's output")


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/korvel/structure_factors_bench"
    ours, peer = our_seconds(bench), peer_seconds()
    ratio = ours / peer
    print(f"{'nuclear direct sum, 30 atoms x 96 operators':<48} {ours * 1e3:9.2f} {peer * 1e3:9.2f} ms {ratio:6.2f}"
          f"  (target <= 1: {'met' if ratio <= 1 else 'not met'})", flush=True)
    return 0 if ratio <= 1 else 1


if __name__ == "__main__":
    sys.exit(main())
