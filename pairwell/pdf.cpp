// The pair model of G(r): supercell expansion, pair kinds, lattice
// translations, the size envelope, and the sum of one Gaussian per pair.
#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numeric>
#include <omp.h>

#include "math/fft.hpp"
#include "math/math_general.hpp"
#include "math/threads.hpp"
#include "pairwell/pair_search.hpp"
#include "pairwell/pair_widths.hpp"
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
    // Each image carries Occ over Mult/Multip, so the images must be those
    // Mult counts: closer than 1e-3 they are one (a site written to four
    // decimals near a special position), else the site weighs double.
    const LTCX_Math_General::Scoped_Epsg tolerance(LTCX_Crystallographic_Symmetry::Site_Tolerance);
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

int Replicate_Supercell_Atoms(Job& job, int p, const Cell_Atom_Columns& atoms, const PDF_Phase& ph,
                              Atom_List_Type& list) {
    const int n = atoms.n;
    const auto s = ph.Supcel;
    const int ncell = std::max(s[0], 0) * std::max(s[1], 0) * std::max(s[2], 0);
    const int total = n > 0 ? ncell * n : 0;
    list = Atom_List_Type{};
    LTCX_Atom_Lists::Allocate_Atom_List(total, list);
    if (job.Gen_Operator.size() <= std::size_t(p)) job.Gen_Operator.resize(std::size_t(p) + 1);
    auto& gen = job.Gen_Operator[std::size_t(p)];
    if (total > 0) gen.assign(std::size_t(total), 0);
    const float fa = 1.0f / float(std::max(s[0], 1)), fb = 1.0f / float(std::max(s[1], 1)),
                fc = 1.0f / float(std::max(s[2], 1));
    int c = 0;
    for (int i = 0; i < s[0]; ++i)
        for (int j = 0; j < s[1]; ++j)
            for (int k = 0; k < s[2]; ++k)
                for (int a = 0; a < n; ++a, ++c) {
                    auto& at = list.Atom[std::size_t(c)];
                    const std::size_t q = std::size_t(a);
                    std::string label = atoms.labels[q];
                    label.erase(label.find_last_not_of(' ') + 1);
                    at.Label = label + "_" + Two_Digits(i, 2) + Two_Digits(j, 2) + Two_Digits(k, 2);
                    at.Chem_Symbol = atoms.chem[q];
                    at.Scatt_Symbol = atoms.sfac[q];
                    at.Thermal_Kind = atoms.thtype[q];
                    const Vec3f& x = atoms.x[q];
                    at.X = {(float(i) + x[0]) * fa, (float(j) + x[1]) * fb, (float(k) + x[2]) * fc};
                    at.Biso = atoms.biso[q];
                    at.Aniso = atoms.u[q];
                    at.Occ = atoms.occ[q];
                    at.Mult = 1;
                    gen[std::size_t(c)] = atoms.oper[q];
                }
    list.N_Atoms = c;
    return c;
}

float Longest_Cell_Diagonal(const Cell_Type& cell) {
    static constexpr int diag[4][3] = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, -1}};
    float D = 0.0f;
    for (const auto& d : diag) {
        const Vec3f c = Mul(cell, {float(d[0]), float(d[1]), float(d[2])});
        D = std::max(D, std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]));
    }
    return D;
}

namespace {

// How far the search box reaches along axis k: nint(rhi / length) + 2, and
// never less than the lattice planes within rhi (rhi over their spacing),
// which an oblique cell needs.
double Box_Half(const Cell_Type& cell, double rhi, int k) {
    const double by_length = std::round(rhi / double(cell.lengths[std::size_t(k)])) + 2.0;
    return std::max(by_length, std::ceil(rhi * double(cell.rlengths[std::size_t(k)])));
}

}  // namespace

double Lattice_Translation_Cells(const Cell_Type& cell, float rmax) {
    const double rhi = double(rmax) + double(Longest_Cell_Diagonal(cell));
    double cells = 1.0;
    for (int a = 0; a < 3; ++a) cells *= 2.0 * Box_Half(cell, rhi, a) + 1.0;
    return std::isfinite(cells) ? cells : HUGE_VAL;
}

namespace {

// visit(f, s) for the null translation and every translation f of the
// search box whose squared length s lies in [max(rmin - D, 0.1)^2, (rmax +
// D)^2]; false when the box is beyond the search's limit.
template <class Visit>
bool For_Lattice_Translations(const Cell_Type& cell, float rmin, float rmax, Visit&& visit) {
    const float D = Longest_Cell_Diagonal(cell);
    // The readers refuse a job beyond the limit; a cell refined beyond it
    // finds no translation rather than exhausting the memory.
    if (!(Lattice_Translation_Cells(cell, rmax) <= Max_Translation_Cells)) return false;
    const float rlo = std::max(rmin - D, 0.1f), rhi = rmax + D;
    const float lo2 = rlo * rlo, hi2 = rhi * rhi;
    const int Na = int(Box_Half(cell, rhi, 0)), Nb = int(Box_Half(cell, rhi, 1)), Nc = int(Box_Half(cell, rhi, 2));
    visit(Vec3f{0.0f, 0.0f, 0.0f}, 0.0f);
    for (int i = -Na; i <= Na; ++i)
        for (int j = -Nb; j <= Nb; ++j)
            for (int k = -Nc; k <= Nc; ++k) {
                const Vec3f f{float(i), float(j), float(k)};
                const Vec3f c = Mul(cell, f);
                const float s = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
                if (s >= lo2 && s <= hi2) visit(f, s);
            }
    return true;
}

}  // namespace

void Get_Lattice_Translations(const Cell_Type& cell, float rmin, float rmax, std::vector<Vec3f>& list, float* Dout) {
    if (Dout) *Dout = Longest_Cell_Diagonal(cell);
    list.clear();
    std::vector<std::pair<float, Vec3f>> cand;
    For_Lattice_Translations(cell, rmin, rmax, [&](const Vec3f& f, float s) { cand.push_back({s, f}); });
    std::stable_sort(cand.begin(), cand.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    list.resize(cand.size());
    for (std::size_t m = 0; m < cand.size(); ++m) list[m] = cand[m].second;
}

void Pair_Translations(const Cell_Type& super, float rlo, float rhi, std::vector<Vec3f>& list) {
    Get_Lattice_Translations(super, rlo * (1.0f - 1.0e-5f) - 1.0e-3f, rhi * (1.0f + 1.0e-5f) + 1.0e-3f, list);
}

double Pair_Translation_Cells(const Cell_Type& super, float rhi) {
    return Lattice_Translation_Cells(super, rhi * (1.0f + 1.0e-5f) + 1.0e-3f);
}

long Pair_Translation_Count(const Cell_Type& super, float rlo, float rhi) {
    long n = 0;
    For_Lattice_Translations(super, rlo * (1.0f - 1.0e-5f) - 1.0e-3f, rhi * (1.0f + 1.0e-5f) + 1.0e-3f,
                             [&](const Vec3f&, float) { ++n; });
    return n;
}

void Size_Envelope(const float* r, int n_r, float D, int n, float* E, float* dE) {
    // c_m = 1 - 1.5 m/n + 0.5 m(m-1)(m-2)/(n(n-1)(n-2)): the sphere envelope
    // 1 - 1.5 t + 0.5 t^3 (t = r/d) averaged over diameters d distributed as
    // d^n exp(-d/D). The cubic term is added: it is the t^3 of the sphere's
    // own envelope, and it makes c vanish at m = n-1 and n, so the series
    // ends at n-2; subtracted, E would be no average of any sphere's
    // envelope (it turns negative for large n).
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

void Make_Grid(PDF_Pattern& pat) {
    pat.R.resize(std::size_t(pat.Npts));
    for (int k = 0; k < pat.Npts; ++k) pat.R[std::size_t(k)] = pat.Rmin + float(k) * pat.Dr;
    pat.G_Calc.assign(std::size_t(pat.Npts), 0.0f);
}

bool Terminate_At_Qmax(float* g, int npts, float qmax, float dr) {
    const int M = 2 * npts - 1;
    std::vector<LTCX_FFT::Complex> Z(static_cast<std::size_t>(M));
    for (int k = 0; k < npts; ++k) Z[std::size_t(k)] = {g[k], 0.0f};
    Z = LTCX_FFT::FFT_1D(Z);
    if (Z.empty()) return false;
    // In double precision: a Qmax beyond the grid's reach (kmax > npts) cuts
    // nothing, however large.
    const double kmax_d = std::ceil(double(qmax) * double(dr) * double(M) / 6.283185307179586);
    const long kmax = kmax_d <= double(npts) ? long(kmax_d) : long(npts) + 1;
    if (kmax <= npts)
        for (long k = std::max(kmax, 1L); k <= std::min(long(M), long(M) - kmax + 2); ++k) Z[std::size_t(k - 1)] = 0.0f;
    Z = LTCX_FFT::FFT_1D(Z, std::nullopt, true);
    if (Z.empty()) return false;
    for (int k = 0; k < npts; ++k) g[k] = Z[std::size_t(k)].real();
    return true;
}

}  // namespace Pairwell
