// The pair model of G(r): supercell expansion, pair kinds, lattice
// translations, the size envelope, and the sum of one Gaussian per pair.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <omp.h>

#include "formats/element_tables.hpp"
#include "math/fft.hpp"
#include "pairwell/pairwell_job.hpp"
#include "symmetry/orbits.hpp"

namespace Pairwell {

namespace {

std::string Two_Digits(int v, int w) {
    std::string s = std::to_string(v);
    return std::string(std::size_t(std::max(0, w - int(s.size()))), '0') + s;
}

Vec3f Mul(const LTCX_Crystal_Metrics::Cell_Type& c, const Vec3f& f) {
    Vec3f out{};
    for (int r = 0; r < 3; ++r)
        out[std::size_t(r)] = c.Cr_Orth_cel[std::size_t(r)][0] * f[0] + c.Cr_Orth_cel[std::size_t(r)][1] * f[1] +
                              c.Cr_Orth_cel[std::size_t(r)][2] * f[2];
    return out;
}

float Scattering_Power(const std::string& symbol, int radiation) {
    std::string clean;
    int z = 0;
    LTCX_Element_Tables::Get_Element_Z(symbol, clean, z);
    return radiation == 0 ? float(z) : LTCX_Element_Tables::Get_Element_Fermi_Length(clean);
}

}  // namespace

void Expand_Supercell(Job& job, int iph) {
    const Atom_List_Type& atoms = job.Asym_Atoms[std::size_t(iph)];
    const Space_Group_Type& spg = job.SpGs[std::size_t(iph)];
    const auto n = job.Phases[std::size_t(iph)].Supcel;
    const float multip = float(std::max(spg.Multiplicity, 1));
    struct Work {
        Vec3f x;
        std::string label;
        int atom, op;
        std::array<float, 6> U;
        float frac;
    };
    std::vector<Work> work;
    work.reserve(std::size_t(atoms.N_Atoms) * std::size_t(std::max(spg.Multiplicity, 1)));
    std::vector<Vec3f> orb(std::size_t(std::max(spg.Multiplicity, 1)));
    std::vector<int> ops(orb.size());
    for (int i = 0; i < atoms.N_Atoms; ++i) {
        const auto& a = atoms.Atom[std::size_t(i)];
        const float frac = a.Occ / (float(a.Mult) / multip);
        int m = 0;
        LTCX_Crystallographic_Symmetry::Get_Orbit(a.X, spg, m, orb, ops, false, false, true);
        const auto& u = a.Aniso;
        const float Um[3][3] = {{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}};
        for (int k = 0; k < m; ++k) {
            const auto& R = spg.SymOp[std::size_t(std::max(ops[std::size_t(k)], 1) - 1)].Rotation;
            float T[3][3]{};
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q) {
                    float s = 0.0f;
                    for (int r = 0; r < 3; ++r)
                        for (int t = 0; t < 3; ++t)
                            s += float(R[std::size_t(p)][std::size_t(r)]) * Um[r][t] *
                                 float(R[std::size_t(q)][std::size_t(t)]);
                    T[p][q] = s;
                }
            work.push_back({orb[std::size_t(k)], a.Label + "_" + Two_Digits(k + 1, 3), i,
                            std::max(ops[std::size_t(k)], 1),
                            {T[0][0], T[1][1], T[2][2], T[0][1], T[0][2], T[1][2]}, frac});
        }
    }
    Atom_List_Type& out = job.Supercell_Atoms[std::size_t(iph)];
    auto& gen = job.Gen_Operator[std::size_t(iph)];
    auto& parent = job.Parent[std::size_t(iph)];
    const std::size_t total = work.size() * std::size_t(n[0] * n[1] * n[2]);
    out.Atom.clear();
    out.Atom.reserve(total);
    gen.clear();
    parent.clear();
    for (int ia = 0; ia < n[0]; ++ia)
        for (int ib = 0; ib < n[1]; ++ib)
            for (int ic = 0; ic < n[2]; ++ic)
                for (const Work& w : work) {
                    const auto& src = atoms.Atom[std::size_t(w.atom)];
                    LTCX_Atom_Lists::Atom_Type a;
                    a.Label = w.label + "_" + Two_Digits(ia, 2) + Two_Digits(ib, 2) + Two_Digits(ic, 2);
                    a.Chem_Symbol = src.Chem_Symbol;
                    a.Scatt_Symbol = src.Scatt_Symbol;
                    a.Thermal_Kind = src.Thermal_Kind;
                    a.Aniso_Kind = src.Aniso_Kind;
                    a.Biso = src.Biso;
                    a.Aniso = w.U;
                    a.X = {(w.x[0] + float(ia)) / float(n[0]), (w.x[1] + float(ib)) / float(n[1]),
                           (w.x[2] + float(ic)) / float(n[2])};
                    a.Occ = w.frac;
                    a.Mult = 1;
                    out.Atom.push_back(std::move(a));
                    gen.push_back(w.op);
                    parent.push_back(w.atom);
                }
    out.N_Atoms = int(out.Atom.size());
}

bool Set_Scattering_Factors(Job& job, std::string& message) {
    const int npat = int(job.Patterns.size()), nph = int(job.Phases.size());
    job.Scatts.assign(std::size_t(npat), std::vector<Pair_Scatts>(std::size_t(nph)));
    for (int k = 0; k < npat; ++k)
        for (int p = 0; p < nph; ++p) {
            const auto& atoms = job.Asym_Atoms[std::size_t(p)];
            const int rad = job.Patterns[std::size_t(k)].Radiation;
            const auto& avgs = job.Phases[std::size_t(p)].Avg_Scatt;
            const float avg = std::size_t(k) < avgs.size() ? avgs[std::size_t(k)] : 0.0f;
            if (!(std::fabs(avg) > 0.0f)) {
                message = "The mean scattering power of phase " + std::to_string(p + 1) + " in pattern " +
                          std::to_string(k + 1) + " is zero";
                return false;
            }
            Pair_Scatts& t = job.Scatts[std::size_t(k)][std::size_t(p)];
            t.nA = atoms.N_Atoms;
            t.Kind.assign(std::size_t(t.nA * t.nA), 0);
            for (int i = 0; i < t.nA; ++i)
                for (int j = i; j < t.nA; ++j) {
                    const auto& ai = atoms.Atom[std::size_t(i)];
                    const auto& aj = atoms.Atom[std::size_t(j)];
                    Pair_Scatt s;
                    s.Label = ai.Label + "-" + aj.Label;
                    s.bi = Scattering_Power(ai.Chem_Symbol.empty() ? ai.Label : ai.Chem_Symbol, rad);
                    s.bj = Scattering_Power(aj.Chem_Symbol.empty() ? aj.Label : aj.Chem_Symbol, rad);
                    s.Amp = s.bi * s.bj / (avg * avg);
                    const int kind = int(t.Kinds.size());
                    t.Kinds.push_back(s);
                    t.Kind[std::size_t(i * t.nA + j)] = t.Kind[std::size_t(j * t.nA + i)] = kind;
                }
        }
    return true;
}

void Get_Lattice_Translations(const Cell_Type& cell, float rmin, float rmax, std::vector<Vec3f>& list, float* Dout) {
    static constexpr int diag[4][3] = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, -1}};
    float D = 0.0f;
    for (const auto& d : diag) {
        const Vec3f c = Mul(cell, {float(d[0]), float(d[1]), float(d[2])});
        D = std::max(D, std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]));
    }
    if (Dout) *Dout = D;
    const float rlo = std::max(rmin - D, 0.1f), rhi = rmax + D;
    const float lo2 = rlo * rlo, hi2 = rhi * rhi;
    const int Na = int(std::lround(rhi / cell.lengths[0])) + 2, Nb = int(std::lround(rhi / cell.lengths[1])) + 2,
              Nc = int(std::lround(rhi / cell.lengths[2])) + 2;
    std::vector<std::pair<float, Vec3f>> cand;
    cand.push_back({0.0f, {0.0f, 0.0f, 0.0f}});
    for (int i = -Na; i <= Na; ++i)
        for (int j = -Nb; j <= Nb; ++j)
            for (int k = -Nc; k <= Nc; ++k) {
                const Vec3f f{float(i), float(j), float(k)};
                const Vec3f c = Mul(cell, f);
                const float s = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
                if (s >= lo2 && s <= hi2) cand.push_back({s, f});
            }
    std::stable_sort(cand.begin(), cand.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    list.resize(cand.size());
    for (std::size_t m = 0; m < cand.size(); ++m) list[m] = cand[m].second;
}

void Size_Envelope(const float* r, int n_r, float D, int n, float* E, float* dE) {
    // c_m = 1 - 1.5 m/n + 0.5 m(m-1)(m-2)/(n(n-1)(n-2)): the sphere envelope
    // 1 - 1.5 t + 0.5 t^3 averaged over the size distribution of order n.
    std::vector<double> c;
    const double dn = n;
    for (int m = 0; m <= n - 2; ++m) {
        const double dm = m;
        c.push_back(1.0 - 1.5 * dm / dn + 0.5 * dm * (dm - 1.0) * (dm - 2.0) / (dn * (dn - 1.0) * (dn - 2.0)));
    }
    for (int i = 0; i < n_r; ++i) {
        const double x = double(r[i]) / double(D), e = std::exp(-x);
        double S = 0.0, P = 0.0, term = 1.0;  // term = x^m / m!
        for (int m = 0; m <= n - 2; ++m) {
            S += c[std::size_t(m)] * term;
            if (m + 1 <= n - 2) P += c[std::size_t(m + 1)] * term * x;  // c_{m+1} x^{m+1}/m!
            term *= x / double(m + 1);
        }
        const double Ei = n >= 3 ? S * e : 0.0;
        E[i] = float(Ei);
        if (dE) dE[i] = n >= 3 ? float((x * Ei - P * e) / double(D)) : 0.0f;
    }
}

void Gaussian_Array(const float* x, int n, float F, float* g) {
    for (int i = 0; i < n; ++i) g[i] = (0.93943727f / F) * std::exp(-2.7725887f * x[i] * x[i] / (F * F));
}

void Select_Sharpened_Pairs(Job& job) {
    job.Sharp_Pairs.assign(job.Phases.size(), {});
    for (std::size_t p = 0; p < job.Phases.size(); ++p) {
        const auto& A = job.Asym_Atoms[p].Atom;
        const auto& B = job.Supercell_Atoms[p].Atom;
        auto& sharp = job.Sharp_Pairs[p];
        sharp.assign(A.size() * B.size(), 0);
        const int mode = job.Phases[p].Dist_Mode;
        if (mode == 3) std::fill(sharp.begin(), sharp.end(), char(1));
        if (mode != 2) continue;
        const auto dist = [](const Vec3f& a, const Vec3f& b) {
            return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
        };
        for (std::size_t t = 0; t < A.size(); ++t) {
            const Vec3f xt = Mul(job.Cells[p], A[t].X);
            for (std::size_t o = 0; o < B.size(); ++o) {
                const int u = job.Parent[p][o];
                if (job.Gen_Operator[p][o] != 1 || u <= int(t)) continue;
                const float d = dist(Mul(job.Super_Cells[p], B[o].X), xt);
                const float dk = dist(Mul(job.Cells[p], A[std::size_t(u)].X), xt);
                if (std::fabs(dk - d) < 0.5f) sharp[o * A.size() + t] = 1;
            }
        }
    }
}

void Make_Grid(PDF_Pattern& pat) {
    pat.R.resize(std::size_t(pat.Npts));
    for (int k = 0; k < pat.Npts; ++k) pat.R[std::size_t(k)] = pat.Rmin + float(k) * pat.Dr;
    pat.G_Calc.assign(std::size_t(pat.Npts), 0.0f);
}

bool Calc_Pairs_PDF(Job& job, int ipat, int iph, PDF_Pattern& pat, std::string& message, int threads) {
    const PDF_Phase& ph = job.Phases[std::size_t(iph)];
    const Cell_Type& cell = job.Cells[std::size_t(iph)];
    const Cell_Type& super = job.Super_Cells[std::size_t(iph)];
    const auto& A = job.Asym_Atoms[std::size_t(iph)];
    const auto& B = job.Supercell_Atoms[std::size_t(iph)];
    const auto& kinds = job.Scatts[std::size_t(ipat)][std::size_t(iph)];
    const auto& parent = job.Parent[std::size_t(iph)];
    const std::string who = "phase " + std::to_string(iph + 1) + ", pattern " + std::to_string(ipat + 1);
    const int npts = pat.Npts, nA = A.N_Atoms, nB = B.N_Atoms;
    const auto sup = ph.Supcel;
    const int ncells = sup[0] * sup[1] * sup[2];
    if (nB == 0 || nA == 0) {
        message = "No supercell atom in " + who;
        return false;
    }
    if (int(pat.R.size()) != npts) Make_Grid(pat);
    const float multip = float(std::max(job.SpGs[std::size_t(iph)].Multiplicity, 1));
    job.N_Gaussians = 0;

    // Translations of the supercell, brought into Cartesian coordinates.
    Get_Lattice_Translations(super, pat.Rmin, pat.Rmax, job.Lattice_Translations);
    job.N_Translations = int(job.Lattice_Translations.size());
    float D = 0.0f;
    {
        std::vector<Vec3f> scratch;
        Get_Lattice_Translations(super, pat.Rmin, pat.Rmax, scratch, &D);
    }
    const float rlo = std::max(pat.Rmin - D, 0.1f), rhi = pat.Rmax + D;
    const float lo2 = rlo * rlo, hi2 = rhi * rhi;
    const int nT = job.N_Translations;
    std::vector<Vec3f> Tc(static_cast<std::size_t>(nT)), Bc(static_cast<std::size_t>(nB)), Ac(static_cast<std::size_t>(nA));
    for (int l = 0; l < nT; ++l) Tc[std::size_t(l)] = Mul(super, job.Lattice_Translations[std::size_t(l)]);
    for (int j = 0; j < nB; ++j) Bc[std::size_t(j)] = Mul(super, B.Atom[std::size_t(j)].X);
    for (int i = 0; i < nA; ++i) Ac[std::size_t(i)] = Mul(cell, A.Atom[std::size_t(i)].X);
    // Cartesian displacement tensor of each supercell and asymmetric atom (unit-cell U).
    auto Ucart = [&](const std::array<float, 6>& u) {
        std::array<double, 9> out{};
        const double Um[3][3] = {{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}};
        double beta[3][3];
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l)
                beta[k][l] = double(cell.rlengths[std::size_t(k)]) * double(cell.rlengths[std::size_t(l)]) * Um[k][l];
        for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) {
                double s = 0.0;
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l)
                        s += double(cell.Cr_Orth_cel[std::size_t(p)][std::size_t(k)]) * beta[k][l] *
                             double(cell.Cr_Orth_cel[std::size_t(q)][std::size_t(l)]);
                out[std::size_t(p * 3 + q)] = s;
            }
        return out;
    };
    std::vector<std::array<double, 9>> UA(static_cast<std::size_t>(nA)), UB(static_cast<std::size_t>(nB));
    for (int i = 0; i < nA; ++i) UA[std::size_t(i)] = Ucart(A.Atom[std::size_t(i)].Aniso);
    for (int j = 0; j < nB; ++j) UB[std::size_t(j)] = Ucart(B.Atom[std::size_t(j)].Aniso);

    bool any_sharp = false;
    for (const auto& p : job.Phases) any_sharp = any_sharp || p.Sharp_On;
    if (any_sharp && job.Sharp_Pairs.size() != job.Phases.size()) Select_Sharpened_Pairs(job);
    const char* sharp = any_sharp ? job.Sharp_Pairs[std::size_t(iph)].data() : nullptr;
    const auto& gen = job.Gen_Operator[std::size_t(iph)];
    const bool exponent = ph.Sharp_Model == "EXPONENT";
    for (int i = 0; i < nA; ++i) {
        auto& a = job.Asym_Atoms[std::size_t(iph)].Atom[std::size_t(i)];
        a.Occ_Mult = float(a.Mult) / multip;
    }
    const double Dr = pat.Dr, Rmin = pat.Rmin;
    // Tasks of one asymmetric atom and a block of supercell atoms, each with
    // its own accumulator, summed in task order: the same bits for any
    // number of threads.
    const int nJB = std::clamp(nB / 8, 1, 8), ntask = nA * nJB;
    std::vector<double> acc(std::size_t(ntask) * std::size_t(npts), 0.0);
    std::vector<std::vector<Accepted_Pair>> pairs(static_cast<std::size_t>(ntask));
    std::vector<long> counts(static_cast<std::size_t>(ntask), 0);
    const double work = double(nA) * double(nB) * double(nT);
    const int nthreads = threads > 0 ? threads : omp_get_max_threads();
#pragma omp parallel for schedule(dynamic, 1) num_threads(nthreads) if (work > 2.0e5 && nthreads > 1)
    for (int t = 0; t < ntask; ++t) {
        const int i = t / nJB, jb = t % nJB;
        const auto& ai = A.Atom[std::size_t(i)];
        double* out = acc.data() + std::size_t(t) * std::size_t(npts);
        const float ci = ai.Occ / (float(ai.Mult) / multip);
        for (int j = jb * nB / nJB; j < (jb + 1) * nB / nJB; ++j) {
            const auto& aj = B.Atom[std::size_t(j)];
            const int kind = kinds.Kind[std::size_t(parent[std::size_t(j)] * kinds.nA + i)];
            const double w = double(ai.Mult) * double(ci) * double(kinds.Kinds[std::size_t(kind)].Amp) * double(aj.Occ);
            const bool iso = ai.Thermal_Kind == "isotr" && aj.Thermal_Kind == "isotr";
            const double s2iso = (double(ai.Biso) + double(aj.Biso)) * 0.012665148;
            std::array<double, 9> Q{};
            if (!iso)
                for (int q = 0; q < 9; ++q) Q[std::size_t(q)] = UA[std::size_t(i)][std::size_t(q)] + UB[std::size_t(j)][std::size_t(q)];
            const Vec3f base{Bc[std::size_t(j)][0] - Ac[std::size_t(i)][0], Bc[std::size_t(j)][1] - Ac[std::size_t(i)][1],
                             Bc[std::size_t(j)][2] - Ac[std::size_t(i)][2]};
            for (int l = 0; l < nT; ++l) {
                const double dx = double(base[0]) + Tc[std::size_t(l)][0], dy = double(base[1]) + Tc[std::size_t(l)][1],
                             dz = double(base[2]) + Tc[std::size_t(l)][2];
                const double r2 = dx * dx + dy * dy + dz * dz;
                if (r2 < lo2 || r2 > hi2) continue;
                const double r = std::sqrt(r2);
                double s2 = s2iso;
                if (!iso) {
                    const double u[3] = {dx / r, dy / r, dz / r};
                    s2 = 0.0;
                    for (int p = 0; p < 3; ++p)
                        for (int q = 0; q < 3; ++q) s2 += u[p] * Q[std::size_t(p * 3 + q)] * u[q];
                }
                const double f = r2 * double(pat.Qbroad) * double(pat.Qbroad) + 1.0 - double(ph.delta1) / r -
                                 double(ph.delta2) / r2;
                if (s2 < 0.0 || f < 0.0) continue;
                // Sharpened: pairs inside the cell with a copy made by the identity.
                double sf = 1.0;
                if (sharp && l == 0 && gen[std::size_t(j)] == 1 && sharp[std::size_t(j) * std::size_t(nA) + std::size_t(i)])
                    sf = exponent ? 1.0 - std::exp(-double(ph.Sharpf) * r) : double(ph.Sharpf);
                double W = 2.35482 * std::sqrt(sf * sf * s2 * f);
                if (r < double(ph.Rcut)) W *= double(ph.Sratio);
                ++counts[std::size_t(t)];
                pairs[std::size_t(t)].push_back({float(r), float(W), kind, ai.Mult, i, j, l});
                if (W < 1.0e-3 * Dr) {
                    // Too narrow to sample: its unit area goes into the nearest point.
                    const long k = std::lround((r - Rmin) / Dr);
                    if (k >= 0 && k < npts) out[k] += w / Dr;
                    continue;
                }
                long i1 = std::lround((r - 2.15 * W - Rmin) / Dr);
                long i2 = std::lround((r + 2.15 * W - Rmin) / Dr);
                i1 = std::clamp(i1, 0L, long(npts - 1));
                i2 = std::clamp(i2, 0L, long(npts - 1));
                // exp(-a x^2) on the uniform grid by its ratio recurrence.
                const double a = 2.7725887 / (W * W), amp = w * 0.93943727 / W;
                double x = Rmin + double(i1) * Dr - r;
                double g = amp * std::exp(-a * x * x);
                double q = std::exp(-a * (2.0 * x * Dr + Dr * Dr));
                const double qq = std::exp(-2.0 * a * Dr * Dr);
                for (long k = i1; k <= i2; ++k) {
                    out[k] += g;
                    g *= q;
                    q *= qq;
                }
            }
        }
    }
    job.Pairs.clear();
    for (int t = 0; t < ntask; ++t) {
        job.N_Gaussians += counts[std::size_t(t)];
        job.Pairs.insert(job.Pairs.end(), pairs[std::size_t(t)].begin(), pairs[std::size_t(t)].end());
    }
    if (!Build_Pair_Histogram(job, iph, pat.Dr, message)) return false;
    std::vector<float> env(std::size_t(npts), 1.0f);
    if (ph.Size > 0.001f) Size_Envelope(pat.R.data(), npts, ph.Size, ph.Size_Order, env.data());
    // Per unit cell: the supercell repeats the unit cell ncells times.
    const double sites = double(nB) / double(ncells);
    pat.G_Calc.assign(std::size_t(npts), 0.0f);
    for (int k = 0; k < npts; ++k) {
        const double R = pat.R[std::size_t(k)];
        double sum = 0.0;
        for (int t = 0; t < ntask; ++t) sum += acc[std::size_t(t) * std::size_t(npts) + std::size_t(k)];
        double G = R > 0.0 ? sum / sites / R - 12.566370614359172 * double(ph.Rho0) * R : 0.0;
        if (pat.Qdamp > 0.0f) G *= std::exp(-0.5 * (double(pat.Qdamp) * R) * (double(pat.Qdamp) * R));
        pat.G_Calc[std::size_t(k)] = float(G * double(ph.xfract) * double(pat.Scalef) * double(env[std::size_t(k)]));
    }
    if (pat.Qmax_On) {
        const int M = 2 * npts - 1;
        std::vector<LTCX_FFT::Complex> Z(static_cast<std::size_t>(M));
        for (int k = 0; k < npts; ++k) Z[std::size_t(k)] = {pat.G_Calc[std::size_t(k)], 0.0f};
        Z = LTCX_FFT::FFT_1D(Z);
        if (Z.empty()) {
            message = "The Fourier transform at Qmax failed for " + who;
            return false;
        }
        const float prod = pat.Qmax * pat.Dr * float(M);
        const long kmax = long(std::ceil(double(prod) / 6.283185307179586));
        if (kmax <= npts)
            for (long k = std::max(kmax, 1L); k <= std::min(long(M), long(M) - kmax + 2); ++k) Z[std::size_t(k - 1)] = 0.0f;
        Z = LTCX_FFT::FFT_1D(Z, std::nullopt, true);
        if (Z.empty()) {
            message = "The Fourier transform at Qmax failed for " + who;
            return false;
        }
        for (int k = 0; k < npts; ++k) pat.G_Calc[std::size_t(k)] = Z[std::size_t(k)].real();
    }
    return true;
}

}  // namespace Pairwell
