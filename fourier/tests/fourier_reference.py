#!/usr/bin/env python3
"""The maps of the fourier program against independent references.

For NaCl (F m -3 m), a P 21/c structure and NiAs (P 63/m m c) cctbx gives the
structure factors of the asymmetric unit, written as .fou files; fourier runs
on them and its binary map is read with numpy.fromfile at the offset of the
layout (85 + the three records + 744). The Fc map is compared with cctbx's
fft_map (volume scaling) on the same grid; Fo-Fc, A/B and both Pattersons
with numpy's inverse FFT of the same coefficients expanded to P1 in numpy.
Peaks of the Fc map must lie within 0.05 A of the atoms, every atom must be
paired with a peak in the atoms-and-peaks list, and the exports must hold
the map (.pgrid by numpy, .vts by VTK) and the orbits (.pdb by gemmi).
A maximum-entropy density file covering half of a P 2/m cell, completed by
symmetry, must equal the whole map made in numpy from the same density.

usage: fourier_reference.py FOURIER   (exit 77: no cctbx, numpy, gemmi or vtk)
"""
import math
import os
import struct
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "lib", "formats", "tests"))
from reference_python import reference_module  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

np = reference_module("numpy")
cctbx = reference_module("cctbx")
gemmi = reference_module("gemmi")
vtk = reference_module("vtk")
from cctbx import crystal, maptbx, xray  # noqa: E402
from cctbx.array_family import flex  # noqa: E402
from vtk.util.numpy_support import vtk_to_numpy  # noqa: E402

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


STRUCTURES = [
    ("nacl", (5.64, 5.64, 5.64, 90, 90, 90), "F m -3 m",
     [("Na1", "Na", (0.0, 0.0, 0.0)), ("Cl1", "Cl", (0.5, 0.5, 0.5))], 32),
    ("p21c", (7.1, 9.3, 6.2, 90, 105, 90), "P 21/c",
     [("Br1", "Br", (0.12, 0.23, 0.34)), ("O1", "O", (0.31, 0.08, 0.72)), ("N1", "N", (0.65, 0.41, 0.18))], 64),
    ("nias", (3.62, 3.62, 5.03, 90, 90, 120), "P 63/m m c",
     [("Ni1", "Ni", (0.0, 0.0, 0.0)), ("As1", "As", (1 / 3, 2 / 3, 0.25))], 32),
]


def xray_structure(cell, symbol, atoms, shift=None):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    scatterers = flex.xray_scatterer()
    for k, (label, element, x) in enumerate(atoms):
        if shift is not None and k == 0:
            x = tuple(v + s for v, s in zip(x, shift))
        scatterers.append(xray.scatterer(label=label, site=x, b=1.0, scattering_type=element))
    return xray.structure(crystal_symmetry=cs, scatterers=scatterers)


def read_binary_map(path):
    """Header fields and density of a binary map, walking the layout."""
    raw = open(path, "rb").read()
    pos = 85 + 297  # title, release, cell record
    start_sg = pos
    pos += 4 + 20 + 16 + 12 + 5 + 5 + 5 + 90 + 4 + 1 + 2
    nlat = struct.unpack_from("<i", raw, pos)[0]
    pos += 4 + 12 * nlat + 51 + 80 + 4 + 12 + 4
    mult = struct.unpack_from("<i", raw, pos)[0]
    pos += 4 + 4 + mult * (36 + 12 + 50) + 24
    norb = struct.unpack_from("<i", raw, pos)[0]
    pos += 4
    for _ in range(norb):
        npts = struct.unpack_from("<i", raw, pos)[0]
        pos += 4 + 40 + 40 * npts
    sg_size = pos - start_sg
    natoms = struct.unpack_from("<i", raw, pos)[0]
    pos += 4 + 599 * natoms
    offset = 85 + 297 + sg_size + 4 + 599 * natoms + 744
    head = pos + 600
    columns = struct.unpack_from("<9i", raw, head)
    kind = struct.unpack_from("<i", raw, head + 36 + 4 + 20)[0]
    npeaks = struct.unpack_from("<i", raw, head + 36 + 4 + 20 + 4 + 12)[0]
    grid = struct.unpack_from("<3i", raw, head + 36 + 4 + 20 + 4 + 12 + 4)
    n = grid[0] * grid[1] * grid[2]
    rho = np.fromfile(path, dtype="<f4", count=n, offset=offset)
    # x fastest in the file; indexed [i, j, k] here.
    rho = rho.reshape(grid[2], grid[1], grid[0]).transpose(2, 1, 0)
    merged = []
    if npeaks > 0:
        p = offset + 4 * n
        count = struct.unpack_from("<i", raw, p)[0]
        p += 4
        for _ in range(count):
            merged.append(raw[p:p + 599])
            p += 599
        check(p == len(raw), f"{path}: {len(raw) - p} bytes after the atoms-and-peaks list")
    else:
        check(offset + 4 * n == len(raw), f"{path}: size {len(raw)} is not {offset} + 4 N")
    return {"columns": columns, "kind": kind, "npeaks": npeaks, "grid": grid, "rho": rho, "merged": merged}


def p1_expansion(xs, coeffs, grid, shifted):
    """The coefficients at every h R and at their Friedel mates, on the grid."""
    g = np.zeros(grid, dtype=complex)
    ops = xs.space_group().all_ops()
    for h, c in coeffs:
        for op in ops:
            r = np.array(op.r().as_double()).reshape(3, 3)
            t = np.array(op.t().as_double())
            hr = np.rint(np.array(h) @ r).astype(int)
            v = c * (np.exp(-2j * math.pi * np.dot(h, t)) if shifted else 1.0)
            g[tuple(hr % grid)] = v
            g[tuple(-hr % grid)] = np.conj(v)
    return g


def numpy_map(g, volume):
    # rho(x) = (1/V) sum F(h) exp(-2 pi i h.x): the conjugate of the inverse
    # transform of the conjugates, times N.
    n = g.size
    return (n * np.fft.ifftn(np.conj(g))).real / volume


def run_fourier(exe, d, name, lines):
    open(os.path.join(d, name + ".inp"), "w").write("\n".join(lines) + "\n")
    run = unattended.run([exe, name], cwd=d, capture_output=True, text=True)
    listing = open(os.path.join(d, name + ".fout")).read() if os.path.exists(os.path.join(d, name + ".fout")) else ""
    check(run.returncode == 0 and "Fourier Program finished OK" in listing,
          f"{name}: exit {run.returncode}\n{listing[-2000:]}")
    return read_binary_map(os.path.join(d, name + ".bin"))


def min_distance_to_orbit(xs, site, point):
    uc = xs.unit_cell()
    best = 1e9
    for op in xs.space_group().all_ops():
        img = op * site
        d = [(p - q) - round(p - q) for p, q in zip(point, img)]
        for t in [(a, b, c) for a in (-1, 0, 1) for b in (-1, 0, 1) for c in (-1, 0, 1)]:
            best = min(best, uc.length([d[0] + t[0], d[1] + t[1], d[2] + t[2]]))
    return best


def mem_density(exe, d):
    """Half of a P 2/m cell in the file, the rest by symmetry."""
    nx, ny, nz = 16, 12, 10
    rng = np.random.default_rng(3)
    raw = rng.uniform(-1.0, 5.0, (nx, ny, nz))
    i, j, k = np.meshgrid(np.arange(nx), np.arange(ny), np.arange(nz), indexing="ij")
    # The group's average: (x,y,z), (-x,y,-z), (-x,-y,-z), (x,-y,z).
    sym = (raw + raw[-i % nx, j, -k % nz] + raw[-i % nx, -j % ny, -k % nz] + raw[i, -j % ny, k]) / 4.0
    half = sym[: nx // 2]
    text = ["MEM density of a P 2/m cell", f"{nx // 2:4d}{ny:4d}{nz:4d}"]
    text.append("%6.3f%6.3f  %6.3f%6.3f%6.3f" % (0.0, 0.5, 1, 0, 0))
    text.append("%6.3f%6.3f  %6.3f%6.3f%6.3f" % (0.0, 1.0, 0, 1, 0))
    text.append("%6.3f%6.3f  %6.3f%6.3f%6.3f" % (0.0, 1.0, 0, 0, 1))
    text.append("values, first axis fastest")
    flat = half.transpose(2, 1, 0).ravel()
    words = ["%10.3E" % v for v in flat]
    text += ["".join(words[n:n + 8]) for n in range(0, len(words), 8)]
    open(os.path.join(d, "half.mem"), "w").write("\n".join(text) + "\n")
    written = np.array([float(w) for w in words]).reshape(nz, ny, nx // 2).transpose(2, 1, 0)
    # Whole map: the file's half, the other half through (-x, y, -z); the
    # plane x = 1/2 is its own image and no file point reaches it.
    want = np.zeros((nx, ny, nz))
    want[: nx // 2] = written
    for a in range(nx // 2 + 1, nx):
        want[a] = written[nx - a][:, -np.arange(nz) % nz]
    m = run_fourier(exe, d, "mem", ["titl mem", "cell 5 6 7 90 100 90", "spgr P 1 2/m 1",
                                    "four fobs mem half.mem", "file bin"])
    check(m["grid"] == (nx, ny, nz), f"mem: grid {m['grid']}")
    check(np.allclose(m["rho"], want, atol=1e-6, rtol=1e-6),
          f"mem: max difference {np.abs(m['rho'] - want).max():.3g}")


def main():
    exe = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as d:
        for name, cell, symbol, atoms, n in STRUCTURES:
            xs = xray_structure(cell, symbol, atoms)
            fc = xs.structure_factors(d_min=0.7, algorithm="direct").f_calc()
            obs = xray_structure(cell, symbol, atoms, shift=(0.01, 0.02, 0.0)).structure_factors(
                d_min=0.7, algorithm="direct").f_calc()
            fo_amp = dict(zip(obs.indices(), flex.abs(obs.data())))
            hkl = list(fc.indices())
            fcs = list(fc.data())
            with open(os.path.join(d, name + ".fou"), "w") as f:
                f.write("! h k l Fobs Fcalc phase\n")
                for h, c in zip(hkl, fcs):
                    ph = math.degrees(math.atan2(c.imag, c.real))
                    f.write(f"{h[0]:4d}{h[1]:4d}{h[2]:4d} {fo_amp[h]:12.5f} {abs(c):12.5f} {ph:10.4f}\n")
            with open(os.path.join(d, name + "_ab.fou"), "w") as f:
                for h, c in zip(hkl, fcs):
                    f.write(f"{h[0]:4d}{h[1]:4d}{h[2]:4d} {c.real:12.5f} {c.imag:12.5f}\n")
            base = [f"titl {name} reference", "cell " + " ".join(str(v) for v in cell), f"spgr {symbol}",
                    f"grid {n} {n} {n}", "file bin"]
            atom_lines = [f"atom {label} {x[0]:.6f} {x[1]:.6f} {x[2]:.6f}" for label, _, x in atoms]
            grid = (n, n, n)
            volume = xs.unit_cell().volume()

            # Fc against cctbx's fft_map on the same grid.
            m = run_fourier(exe, d, name + "_fc", base + atom_lines + [
                "four fcal", f"file fou {name}.fou", f"scan {len(atoms)}", "list dist"])
            cg = maptbx.crystal_gridding(unit_cell=xs.unit_cell(), space_group_info=xs.space_group_info(),
                                         pre_determined_n_real=grid)
            ref = fc.fft_map(crystal_gridding=cg).apply_volume_scaling().real_map_unpadded().as_numpy_array()
            top = np.abs(ref).max()
            check(m["grid"] == grid, f"{name}: grid {m['grid']}")
            check(np.abs(m["rho"] - ref).max() <= 1e-4 * top,
                  f"{name} Fc: max difference {np.abs(m['rho'] - ref).max():.3g} of {top:.3g}")
            # Peaks on the atoms, and each atom paired with its peak.
            pks = [line.split() for line in open(os.path.join(d, name + "_fc.pks")) if line.strip().startswith("Pk_")]
            check(len(pks) == len(atoms), f"{name}: {len(pks)} peaks")
            for label, _, x in atoms:
                dist = min(min_distance_to_orbit(xs, x, [float(v) for v in p[1:4]]) for p in pks)
                check(dist < 0.05, f"{name}: atom {label} {dist:.3f} A from the nearest peak")
            paired = sum(1 for rec in m["merged"] if b"Peak:" in rec)
            check(paired == len(atoms) and len(m["merged"]) == len(atoms),
                  f"{name}: {paired} atoms paired in a list of {len(m['merged'])}")

            # Exports of the Fc map.
            raw = open(os.path.join(d, name + "_fc.pgrid"), "rb").read()
            check(np.allclose(np.frombuffer(raw[152:], dtype="<f4"), m["rho"].transpose(2, 1, 0).ravel()),
                  f"{name}: .pgrid values")
            reader = vtk.vtkXMLStructuredGridReader()
            reader.SetFileName(os.path.join(d, name + "_fc.vts"))
            reader.Update()
            out = reader.GetOutput()
            vals = vtk_to_numpy(out.GetPointData().GetArray(0)).astype(float)
            check(out.GetDimensions() == grid and np.allclose(vals, m["rho"].transpose(2, 1, 0).ravel(), atol=1e-6),
                  f"{name}: .vts values")
            st = gemmi.read_structure(os.path.join(d, name + "_fc.pdb"))
            n_pdb = sum(1 for ch in st[0] for r in ch for a in r)
            n_cell = sum(len(xs.sites_frac()[k:k + 1]) * xs.site_symmetry_table().get(k).multiplicity()
                         for k in range(len(atoms)))
            check(n_pdb == n_cell, f"{name}: .pdb holds {n_pdb} atoms, the cell {n_cell}")

            # Fo-Fc, both Pattersons and A/B against numpy.
            phases = {h: c / abs(c) if abs(c) > 0 else 1.0 for h, c in zip(hkl, fcs)}
            cases = [
                ("diff", "four diff", f"file fou {name}.fou",
                 [(h, (fo_amp[h] - abs(c)) * phases[h]) for h, c in zip(hkl, fcs)], True),
                ("pfo", "four patt fosq", f"file fou {name}.fou", [(h, fo_amp[h] ** 2) for h in hkl], False),
                ("pfc", "four patt fcsq", f"file fou {name}.fou", [(h, abs(c) ** 2) for h, c in zip(hkl, fcs)], False),
                ("ab", "four aabb", f"file fou {name}_ab.fou", list(zip(hkl, fcs)), True),
            ]
            for tag, four, fou, coeffs, shifted in cases:
                extra = ["form h k l a b"] if tag == "ab" else []
                mm = run_fourier(exe, d, f"{name}_{tag}", base + [four, fou] + extra)
                want = numpy_map(p1_expansion(xs, coeffs, grid, shifted), volume)
                top = np.abs(want).max()
                check(np.abs(mm["rho"] - want).max() <= 1e-4 * top,
                      f"{name} {tag}: max difference {np.abs(mm['rho'] - want).max():.3g} of {top:.3g}")
                if tag == "pfc":
                    # The origin peak, and a peak at an interatomic vector: the
                    # first atom and its image through the centre of symmetry,
                    # or the second atom when that image is the atom itself.
                    (l1, _, x1), (l2, _, x2) = atoms[0], atoms[1]
                    u = [(2 * a) % 1.0 for a in x1]
                    if max(min(v, 1 - v) for v in u) < 1e-6:
                        u = [((a - b) % 1.0) for a, b in zip(x1, x2)]
                    else:
                        l2 = "-" + l1
                    rho = mm["rho"]
                    # The grid point nearest to the vector, or one beside it.
                    near = max(rho[tuple(int(math.floor(v * n + o)) % n for v, o in zip(u, off))]
                               for off in [(a, b, c) for a in (0, 1) for b in (0, 1) for c in (0, 1)])
                    check(rho[0, 0, 0] == rho.max(), f"{name}: Patterson maximum not at the origin")
                    check(near > 0.1 * rho.max() and near > rho.mean() + 3 * rho.std(),
                          f"{name}: no Patterson peak at the vector {l1}-{l2}")
        mem_density(exe, d)
    for f in failures:
        print("FAIL", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


sys.exit(main())
