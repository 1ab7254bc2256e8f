#!/usr/bin/env python3
"""Time of cctbx's fft_map on the data of fourier_bench (128^3 grid): 50,000
reflections of P 21/c and 20,000 of F m -3 m, random amplitudes and phases.

usage: /usr/bin/python3 cctbx_fft_map_time.py
"""
import random
import time

from cctbx import crystal, maptbx, miller
from cctbx.array_family import flex


def timed(symbol, cell, indices):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    rng = random.Random(7)
    ms = miller.set(cs, flex.miller_index(indices), anomalous_flag=False)
    data = flex.polar(flex.double([rng.uniform(1, 100) for _ in indices]),
                      flex.double([rng.uniform(0, 360) for _ in indices]), True)
    ma = miller.array(ms, data)
    cg = maptbx.crystal_gridding(unit_cell=cs.unit_cell(), space_group_info=cs.space_group_info(),
                                 pre_determined_n_real=(128, 128, 128))
    best = 1e9
    for _ in range(5):
        t = time.perf_counter()
        ma.fft_map(crystal_gridding=cg).apply_volume_scaling().real_map_unpadded()
        best = min(best, time.perf_counter() - t)
    print(f"{symbol}: {len(indices)} reflections, 128^3: {best * 1000:.1f} ms")


p21c = [(h, k, l) for h in range(-30, 31) for k in range(31) for l in range(31)][:50000]
fm3m = [(h, k, l) for h in range(0, 60) for k in range(h + 1) for l in range(k + 1)][:20000]
timed("P 21/c", (20, 25, 22, 90, 100, 90), [i for i in p21c if i != (0, 0, 0)])
timed("F m -3 m", (30, 30, 30, 90, 90, 90), fm3m[1:])
