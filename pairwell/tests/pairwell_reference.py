"""G(r) of pairwell's calculation run against a numpy evaluation of the pair
formula on pairs found by brute force over lattice translations; the size
envelope against scipy's quadrature of the sphere envelope over a gamma
distribution of diameters; the Qmax termination against numpy's FFT; a
refinement run on a synthetic pattern of that model with fixed-seed noise
against scipy's least_squares on the same model.

Usage: pairwell_reference.py PAIRWELL"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    from scipy import integrate, optimize
except ImportError:
    sys.exit(77)

PAIRWELL = sys.argv[1]
FAILS = []


def run_job(folder, name, text):
    path = os.path.join(folder, name)
    with open(path + ".lcf", "w") as f:
        f.write(text)
    res = unattended.run([PAIRWELL, path, "calcp"], stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if res.returncode != 0:
        raise RuntimeError(name + ": " + res.stdout + res.stderr)
    prf = np.loadtxt(path + ".prf", skiprows=6)
    gr = np.loadtxt(path + "_cmp_gr.dat", skiprows=7)
    if prf.shape != (len(gr), 4) or np.max(np.abs(prf[:, 3] - gr[:, 1])) > 1e-6 or np.any(prf[:, 1] != prf[:, 3]):
        FAILS.append(name + ": the profile file differs from the calculated G(r)")
    return gr


def orth(a, b, c, al, be, ga):
    al, be, ga = np.radians([al, be, ga])
    v = np.sqrt(1 - np.cos(al) ** 2 - np.cos(be) ** 2 - np.cos(ga) ** 2 + 2 * np.cos(al) * np.cos(be) * np.cos(ga))
    return np.array([[a, b * np.cos(ga), c * np.cos(be)],
                     [0, b * np.sin(ga), c * (np.cos(al) - np.cos(be) * np.cos(ga)) / np.sin(ga)],
                     [0, 0, c * v / np.sin(ga)]])


def sphere_envelope(r, D, n):
    """Sphere envelope averaged over diameters d ~ d^n exp(-d/D)."""
    out = []
    norm = integrate.quad(lambda d: d ** n * np.exp(-d / D), 0, np.inf)[0]
    for x in r:
        f = lambda d: (1 - 1.5 * x / d + 0.5 * (x / d) ** 3) * d ** n * np.exp(-d / D)
        out.append(integrate.quad(f, x, np.inf, limit=200)[0] / norm if x > 0 else 1.0)
    return np.array(out)


def reference_G(A, atoms, b, rmin, dr, rmax, qdamp=0.0, qbroad=0.0, d1=0.0, d2=0.0, rcut=0.0, sratio=1.0,
                size=None, qmax=None):
    """atoms: (frac xyz, species, Ucart 3x3[, occupancy]) of the whole unit
    cell. A partly empty site (the average structure) weights each pair by
    both occupancies, and the pair sum and the number density count the
    atoms present: G(r) = sum_ij c_i c_j b_i b_j / <b>^2 g_ij(r) / (N r) -
    4 pi rho0 r, N = sum c_i, rho0 = N / V."""
    npts = int(round((rmax - rmin) / dr)) + 1
    R = rmin + dr * np.arange(npts)
    acc = np.zeros(npts)
    atoms = [a if len(a) == 4 else tuple(a) + (1.0,) for a in atoms]
    present = sum(a[3] for a in atoms)
    conc = {}
    for _, s, _, c in atoms:
        conc[s] = conc.get(s, 0) + c / present
    bavg = sum(conc[s] * b[s] for s in conc)
    assert abs(sum(conc[s] * conc[t] * b[s] * b[t] for s in conc for t in conc) / bavg ** 2 - 1) < 1e-12
    lim = int(np.ceil((rmax + 4) / min(np.linalg.norm(A, axis=0)))) + 1
    rng = np.arange(-lim, lim + 1)
    T = np.array(np.meshgrid(rng, rng, rng, indexing="ij")).reshape(3, -1).T
    Tc = T @ A.T
    for xi, si, Ui, ci in atoms:
        for xj, sj, Uj, cj in atoms:
            d = Tc + (np.array(xj) - np.array(xi)) @ A.T
            r = np.linalg.norm(d, axis=1)
            keep = (r >= 0.1) & (r <= rmax + 4)
            d, r = d[keep], r[keep]
            u = d / r[:, None]
            s2 = np.einsum("ni,ij,nj->n", u, Ui + Uj, u)
            f = r ** 2 * qbroad ** 2 + 1 - d1 / r - d2 / r ** 2
            ok = (s2 >= 0) & (f >= 0)
            r, s2, f = r[ok], s2[ok], f[ok]
            W = 2.35482 * np.sqrt(s2 * f)
            W = np.where(r < rcut, W * sratio, W)
            w = ci * cj * b[si] * b[sj] / bavg ** 2
            for rr, WW in zip(r, W):
                i1 = int(np.clip(np.floor((rr - 2.15 * WW - rmin) / dr + 0.5), 0, npts - 1))
                i2 = int(np.clip(np.floor((rr + 2.15 * WW - rmin) / dr + 0.5), 0, npts - 1))
                x = R[i1:i2 + 1] - rr
                acc[i1:i2 + 1] += w * 0.93943727 / WW * np.exp(-2.7725887 * x ** 2 / WW ** 2)
    rho0 = present / abs(np.linalg.det(A))
    G = acc / present / R - 4 * np.pi * rho0 * R
    if qdamp:
        G *= np.exp(-0.5 * (qdamp * R) ** 2)
    if size:
        G *= sphere_envelope(R, size[1], size[0])
    if qmax:
        M = 2 * npts - 1
        Z = np.fft.fft(np.concatenate([G, np.zeros(npts - 1)]))
        kmax = int(np.ceil(np.float32(qmax) * np.float32(dr) * np.float32(M) / (2 * np.pi)))
        if kmax <= npts:
            Z[kmax - 1:M - (kmax - 1) + 1] = 0
        G = np.fft.ifft(Z).real[:npts]
        if npts == 1001 and dr == 0.02 and qmax == 25.0:
            assert kmax == 160 and M - (kmax - 1) == 1842
    return R, G


def check(name, got, R, G):
    scale = np.max(np.abs(G))
    err = np.max(np.abs(got[:, 1] - G)) / scale
    if len(got) != len(R) or np.max(np.abs(got[:, 0] - R)) > 1e-5 or err > 1e-5:
        FAILS.append("%s: relative error %.3g" % (name, err))
    print("%-28s max|dG|/max|G| = %.2e" % (name, err))


def refinement(folder, code, job, names, model, obs, sigma, start, truth, job_at=None, **scipy_options):
    """Pairwell's refinement of the job against scipy's least_squares on the
    numpy model from the same start: the values within 1e-3, the deviations
    within 5 %, the values within 3 sigma of the truth. job_at(values), when
    given, is the job started at scipy's minimum: that run reports
    convergence and stays there."""
    with open(os.path.join(folder, code + ".lcf"), "w") as f:
        f.write(job)
    res = unattended.run([PAIRWELL, code], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    got = {}
    if res.returncode == 0:
        for line in open(os.path.join(folder, code + "_pdf.out")):
            w = line.split()
            if len(w) == 4 and w[0] in names:
                got[w[0]] = (float(w[2]), float(w[3]))
    if len(got) != len(names):
        FAILS.append(code + ": the run gave no final values: " + res.stdout[-2000:])
        return
    fit = optimize.least_squares(lambda p: (obs - model(p)) / sigma, start, xtol=1e-12, ftol=1e-12, gtol=1e-12,
                                 **scipy_options)
    chi2 = np.sum(fit.fun ** 2) / (len(obs) - len(names))
    sd = np.sqrt(np.diag(np.linalg.inv(fit.jac.T @ fit.jac)) * max(chi2, 1.0))
    for k, name in enumerate(names):
        v, s_ = got[name]
        print("%-10s pairwell %.6f +- %.6f  scipy %.6f +- %.6f  truth %.6f" % (name, v, s_, fit.x[k], sd[k], truth[k]))
        if abs(v - fit.x[k]) > 1e-3 * abs(fit.x[k]):
            FAILS.append("%s %s: %g against scipy %g" % (code, name, v, fit.x[k]))
        if abs(s_ - sd[k]) > 0.05 * sd[k] + 5e-6:
            FAILS.append("%s %s: sigma %g against scipy %g" % (code, name, s_, sd[k]))
        if abs(v - truth[k]) > 3 * s_ + 1e-6:
            FAILS.append("%s %s: %g more than 3 sigma from the truth %g" % (code, name, v, truth[k]))
    if job_at is None:
        return fit.x
    with open(os.path.join(folder, code + "_min.lcf"), "w") as f:
        f.write(job_at(fit.x))
    res = unattended.run([PAIRWELL, code + "_min"], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                         text=True)
    if res.returncode != 0 or "Convergence reached" not in res.stdout or "Convergence NOT reached" in res.stdout:
        FAILS.append(code + ": the run from scipy's minimum did not report convergence: " + res.stdout[-1500:])
        return
    for line in open(os.path.join(folder, code + "_min_pdf.out")):
        w = line.split()
        if len(w) == 4 and w[0] in names:
            k = names.index(w[0])
            if abs(float(w[2]) - fit.x[k]) > 1e-3 * abs(fit.x[k]):
                FAILS.append("%s from scipy's minimum: %s moved to %s from %g" % (code, w[0], w[2], fit.x[k]))
    return fit.x


def iso(B, A):
    return np.eye(3) * B / (8 * np.pi ** 2)


FCC = [(0, 0, 0), (0, .5, .5), (.5, 0, .5), (.5, .5, 0)]

with tempfile.TemporaryDirectory() as tmp:
    # fcc Ni, X-rays, Uiso 0.005.
    a = 3.524
    A = orth(a, a, a, 90, 90, 90)
    ni = [(x, "Ni", iso(0.394784, A)) for x in FCC]

    def ni_job(range_line, extra_pat="", extra_ph=""):
        return ("PATTERN_1\nRADIATION X\n" + range_line + extra_pat + "PHASE_1 1.0\n" + extra_ph +
                "Cell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\nAtom Ni Ni 0 0 0 0.394784 1.0\n")

    R, G = reference_G(A, ni, {"Ni": 28}, 0.1, 0.01, 10.0)
    check("fcc Ni", run_job(tmp, "ni", ni_job("PDF_RANGE 0.1 0.01 10.0\n")), R, G)
    check("fcc Ni SUPCEL 2 2 2", run_job(tmp, "ni222", ni_job("PDF_RANGE 0.1 0.01 10.0\n", "", "SUPCEL 2 2 2 N\n")), R, G)
    for name, pat, ph, kw in [
            ("Qdamp 0.05", "DAMP 0.05\n", "", dict(qdamp=0.05)),
            ("Qbroad 0.02", "BROAD 0.02\n", "RCUT 20\n", dict(qbroad=0.02)),
            ("delta1 1.0", "", "DELTAS 1.0 0.0\nRCUT 20\n", dict(d1=1.0)),
            ("delta2 1.5", "", "DELTAS 0.0 1.5\nRCUT 20\n", dict(d2=1.5)),
            ("Rcut 3 Sratio 0.7", "", "RCUT 3.0\nSRATIO 0.7\n", dict(rcut=3.0, sratio=0.7)),
            ("size n 5 D 8", "", "SPHSIZE 5 8.0\n", dict(size=(5, 8.0)))]:
        R, G = reference_G(A, ni, {"Ni": 28}, 0.1, 0.01, 10.0, **kw)
        check("fcc Ni " + name, run_job(tmp, "ni_k", ni_job("PDF_RANGE 0.1 0.01 10.0\n", pat, ph)), R, G)
    # Qmax 25 on Npts 1001, Dr 0.02: kmax 160, bins 159 to 1842 zeroed.
    R, G = reference_G(A, ni, {"Ni": 28}, 0.1, 0.02, 20.1, qmax=25.0)
    check("fcc Ni Qmax 25", run_job(tmp, "ni_q", ni_job("PDF_RANGE 0.1 0.02 20.1\n", "QMAX 25\n")), R, G)

    # NaCl with X-ray and neutron weights.
    a = 5.64
    A = orth(a, a, a, 90, 90, 90)
    nacl = [(x, "Na", iso(1.0, A)) for x in FCC] + \
           [(tuple(np.add(x, .5) % 1), "Cl", iso(0.8, A)) for x in FCC]
    for rad, b in [("X", {"Na": 11, "Cl": 17}), ("N", {"Na": 3.63, "Cl": 9.577})]:
        R, G = reference_G(A, nacl, b, 0.5, 0.01, 12.0)
        job = ("PATTERN_1\nRADIATION %s\nPDF_RANGE 0.5 0.01 12.0\nPHASE_1 1.0\nCell 5.64 5.64 5.64 90 90 90\n"
               "Spgr F m -3 m\nAtom Na Na 0 0 0 1.0 1.0\nAtom Cl Cl 0.5 0.5 0.5 0.8 1.0\n" % rad)
        check("NaCl " + rad, run_job(tmp, "nacl", job), R, G)

    # Monoclinic P 1 2 1 with anisotropic U: the image of -x, y, -z turns U.
    a, b, c, beta = 5.0, 6.0, 7.0, 105.0
    A = orth(a, b, c, 90, beta, 90)
    Ainv = np.linalg.inv(A)
    rl = np.linalg.norm(Ainv, axis=1)  # a*, b*, c*
    N = np.diag(rl)
    U1 = np.array([[0.010, 0.002, 0.001], [0.002, 0.015, -0.003], [0.001, -0.003, 0.020]])
    U2 = np.array([[0.020, -0.001, 0.004], [-0.001, 0.012, 0.002], [0.004, 0.002, 0.008]])
    Rm = np.diag([-1, 1, -1])
    cart = lambda U: A @ N @ U @ N @ A.T
    mono = []
    for x, s, U in [((0.1, 0.2, 0.3), "Fe", U1), ((0.35, 0.6, 0.15), "O", U2)]:
        mono.append((x, s, cart(U)))
        mono.append(((-x[0], x[1], -x[2]), s, cart(Rm @ U @ Rm.T)))
    R, G = reference_G(A, mono, {"Fe": 26, "O": 8}, 0.5, 0.01, 10.0)
    job = ("PATTERN_1\nRADIATION X\nPDF_RANGE 0.5 0.01 10.0\nPHASE_1 1.0\nCell 5 6 7 90 105 90\nSpgr P 1 2 1\n"
           "Atom Fe Fe 0.1 0.2 0.3 0.0 1.0\nU_ij 0.010 0.015 0.020 0.002 0.001 -0.003\n"
           "Atom O O 0.35 0.6 0.15 0.0 1.0\nU_ij 0.020 0.012 0.008 -0.001 0.004 0.002\n")
    check("monoclinic anisotropic", run_job(tmp, "mono", job), R, G)

    # Refinement: fcc Ni from the numpy model (scale 1, a 3.524, Biso 0.394784,
    # delta2 0.5, Qdamp 0.05) with noise of sigma 0.02, started shifted.
    truth = np.array([1.0, 3.524, 0.394784, 0.5])

    def model(p):
        A = orth(p[1], p[1], p[1], 90, 90, 90)
        R, G = reference_G(A, [(x, "Ni", iso(p[2], A)) for x in FCC], {"Ni": 28}, 1.0, 0.02, 10.0, qdamp=0.05, d2=p[3])
        return R, p[0] * G

    R, G = model(truth)
    sigma = 0.02
    obs = G + np.random.default_rng(20261220).normal(0.0, sigma, len(G))
    with open(os.path.join(tmp, "ni_obs.dat"), "w") as f:
        f.write("! fcc Ni, synthetic\n")
        for r, g in zip(R, obs):
            f.write("%10.5f %14.8f %10.5f\n" % (r, g, sigma))
    ni_fit = ("PATTERN_1\nRADIATION X\nPDFGETFILE ni_obs.dat\nPDFFORMAT XYSIGMA\nPDF_RANGE 1.0 0.02 10.0\n"
              "SCALE_FACTOR %.8f\nDAMP 0.05\nPHASE_1 1.0\nSUPCEL 2 2 2 N\nDELTAS 0.0 %.8f\n"
              "Cell %.8f %.8f %.8f 90 90 90\nSpgr F m -3 m\nAtom Ni Ni 0 0 0 %.8f 1.0\n"
              "LSQ_CONDITIONS\nMAXCYC 100\nTOL 1.0E-6\nEND\nGVARY Scalef Cell-a_01 delta2\nVARY biso Ni\n")
    best = refinement(tmp, "nifit", ni_fit % (0.9, 0.3, 3.54, 3.54, 3.54, 0.5),
                      ["Scalef_01", "Cell-a_01", "B_Ni", "delta2_01"], lambda p: model(p)[1], obs, sigma,
                      [0.9, 3.54, 0.5, 0.3], truth, job_at=lambda p: ni_fit % (p[0], p[3], p[1], p[1], p[1], p[2]),
                      x_scale=[0.1, 0.01, 0.1, 0.1])

    # Chi2 as B moves over three deviations either side of the minimum: the
    # rise of pairwell's sum (its Gaussians cut on the grid) follows that of
    # the uncut numpy model to 2 % of the rise at one deviation, smooth (a
    # rough sum makes a start at the minimum look like a failure to move).
    if best is not None:
        sd_b = 0.00016
        chi = []
        for t in np.linspace(-3.0, 3.0, 9):
            p = np.array(best, dtype=float)
            p[2] += t * sd_b
            g = run_job(tmp, "niscan", ni_fit.split("LSQ_CONDITIONS")[0] % (p[0], p[3], p[1], p[1], p[1], p[2]))
            chi.append([np.sum(((obs - g[:, 1]) / sigma) ** 2), np.sum(((obs - model(p)[1]) / sigma) ** 2)])
        chi = np.array(chi) - np.array(chi)[4]
        worst = np.max(np.abs(chi[:, 0] - chi[:, 1]))
        print("chi2(B) of pairwell against numpy over +-3 sigma: largest difference of the rise %.3g of %.3g"
              % (worst, chi[0, 1]))
        if not worst <= 0.02 * chi[0, 1] / 9.0:
            FAILS.append("chi2(B) of pairwell departs from numpy's by %g near the minimum" % worst)

    # A partly empty site: NaCl with Cl at 0.85 of its site, made by the
    # formula above with noise of sigma 0.01; Pairwell refines the scale and
    # the Cl occupancy from 0.9 and 1.0, against scipy on the same model and
    # the simulated occupancy.
    a = 5.64
    A = orth(a, a, a, 90, 90, 90)

    def vacancy_model(p):
        atoms = [(x, "Na", iso(1.0, A), 1.0) for x in FCC] + \
                [(tuple(np.add(x, .5) % 1), "Cl", iso(0.8, A), p[1]) for x in FCC]
        R, G = reference_G(A, atoms, {"Na": 11, "Cl": 17}, 1.0, 0.02, 12.0)
        return R, p[0] * G

    vtruth = np.array([1.0, 0.85])
    R, G = vacancy_model(vtruth)
    sigma = 0.01
    obs = G + np.random.default_rng(20261231).normal(0.0, sigma, len(G))
    with open(os.path.join(tmp, "vac_obs.dat"), "w") as f:
        f.write("! NaCl, Cl at 0.85 of its site, synthetic\n")
        for r, g in zip(R, obs):
            f.write("%10.5f %14.8f %10.5f\n" % (r, g, sigma))
    job = ("PATTERN_1\nRADIATION X\nPDFGETFILE vac_obs.dat\nPDFFORMAT XYSIGMA\nPDF_RANGE 1.0 0.02 12.0\n"
           "SCALE_FACTOR 0.9\nPHASE_1 1.0\nCell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\n"
           "Atom Na Na 0 0 0 1.0 1.0\nAtom Cl Cl 0.5 0.5 0.5 0.8 1.0\n"
           "LSQ_CONDITIONS\nMAXCYC 100\nTOL 1.0E-6\nEND\nGVARY Scalef\nVARY occ Cl\n")
    refinement(tmp, "vac", job, ["Scalef_01", "Occ_Cl"], lambda p: vacancy_model(p)[1], obs, sigma, [0.9, 1.0],
               vtruth)

if FAILS:
    print("\n".join(FAILS))
    sys.exit(1)
