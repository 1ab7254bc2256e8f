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


// exp(-a x^2) on L = 8V points at once: the ratio of points L apart is
// itself a geometric sequence, so a wide Gaussian costs two products per
// point in single-precision vector lanes held in registers (GCC vector
// types); the lanes start from double-precision values.
#define PAIRWELL_CLONES __attribute__((target_clones("avx2", "default")))
[[gnu::always_inline]] inline double Squared(double x, int times) {
    while (times-- > 0) x *= x;
    return x;
}
// Inlined into each clone of the caller, so it is compiled for its target.
template <int V>
[[gnu::always_inline]] inline void Gaussian_Lanes(float* out, long n, double x0, double Dr, double a, double amp) {
    constexpr int L = 8 * V, D = 2 * V, LogL = V == 2 ? 4 : 5;
    using V4 = double __attribute__((vector_size(32)));
    using V8 = float __attribute__((vector_size(32)));
    // e1 = exp(-2 a x0 Dr), e2 = exp(-a Dr^2): every ratio is a product of
    // their powers; the first lanes come by vector products, four at a time.
    const double e1 = std::exp(-2.0 * a * x0 * Dr), e2 = std::exp(-a * Dr * Dr);
    const double qq = e2 * e2, q1 = e1 * e2, q2 = q1 * qq, q3 = q2 * qq;
    const double g0 = amp * std::exp(-a * x0 * x0), g1 = g0 * q1, g2 = g1 * q2;
    V4 gd[D], rd[D];
    gd[0] = V4{g0, g1, g2, g2 * q3};
    // Four points ahead: exp(-a (8 x Dr + 16 Dr^2)), changing by e2^8 per lane and e2^32 per step.
    const double s8 = Squared(e2, 3), s4 = Squared(e1, 2) * Squared(e2, 4);
    V4 r4 = V4{s4, s4 * s8, s4 * s8 * s8, s4 * s8 * s8 * s8};
    const double s32 = Squared(e2, 5);
    for (int v = 1; v < D; ++v) {
        gd[v] = gd[v - 1] * r4;
        r4 *= s32;
    }
    // L points ahead: exp(-a (2 L x Dr + L^2 Dr^2)), changing by e2^(2L) per
    // lane and by e2^(2L^2) per step.
    const double lane = Squared(e2, LogL + 1), step = Squared(e2, 2 * LogL + 1);
    const double l0 = Squared(e1, LogL) * Squared(e2, 2 * LogL), lane4 = Squared(lane, 2);
    rd[0] = V4{l0, l0 * lane, l0 * lane * lane, l0 * lane * lane * lane};
    for (int v = 1; v < D; ++v) rd[v] = rd[v - 1] * lane4;
    float gf[L], rf[L];
    for (int v = 0; v < D; ++v)
        for (int m = 0; m < 4; ++m) gf[4 * v + m] = float(gd[v][m]), rf[4 * v + m] = float(rd[v][m]);
    V8 gv[V], rv[V], ov[V];
    for (int v = 0; v < V; ++v) std::memcpy(&gv[v], gf + 8 * v, 32), std::memcpy(&rv[v], rf + 8 * v, 32);
    const float stepf = float(step);
    long k = 0;
    for (; k + L <= n; k += L) {
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v) {
            std::memcpy(&ov[v], out + k + 8 * v, 32);
            ov[v] += gv[v];
            std::memcpy(out + k + 8 * v, &ov[v], 32);
            gv[v] *= rv[v];
            rv[v] *= stepf;
        }
    }
    for (int v = 0; v < V; ++v) std::memcpy(gf + 8 * v, &gv[v], 32);
    for (int m = 0; k + m < n; ++m) out[k + m] += gf[m];
}
PAIRWELL_CLONES
void Add_Gaussian_Lanes(float* out, long n, double x0, double Dr, double a, double amp) {
    // 32 lanes from 64 points on, 16 from 32: the ratios stay far inside the range of floats.
    if (n >= 64) Gaussian_Lanes<4>(out, n, x0, Dr, a, amp);
    else Gaussian_Lanes<2>(out, n, x0, Dr, a, amp);
}

// The points from..to of the grid that a run of Gaussians wrote.
struct Touched {
    long from, to;
    void Add(long a, long b) { from = std::min(from, a), to = std::max(to, b); }
};

// The unit-area Gaussian of FWHM W at r, weight w, on its window of
// +-2.15 W clamped to the grid (a window beyond the grid keeps its end
// point); the points written are added to `touched`.
void Add_Pair_Gaussian(float* out, int npts, double Rmin, double Dr, double inv_Dr, double r, double W, double w,
                       Touched& touched) {
    if (W < 1.0e-3 * Dr) {
        // Too narrow to sample: its unit area goes into the nearest point.
        const double u = (r - Rmin) * inv_Dr;
        const long k = u < 0.0 ? (u > -0.5 ? 0 : -1) : long(u + 0.5);
        if (k >= 0 && k < npts) out[k] += float(w / Dr), touched.Add(k, k);
        return;
    }
    // Far beyond either end of the grid the one point left would be below
    // 1e-17 of the peak (3.75 W out): nothing a float G can show.
    const double Rmax = Rmin + double(npts - 1) * Dr;
    if (r - 3.75 * W > Rmax + Dr || r + 3.75 * W < Rmin - Dr) return;
    // nint halves away from zero; below 0 the window is clamped anyway.
    const double u1 = (r - 2.15 * W - Rmin) * inv_Dr, u2 = (r + 2.15 * W - Rmin) * inv_Dr;
    const long last = npts - 1;
    const long i1 = u1 < 0.0 ? 0 : std::min(last, long(std::min(u1 + 0.5, 4.0e18)));
    const long i2 = u2 < 0.0 ? 0 : std::min(last, long(std::min(u2 + 0.5, 4.0e18)));
    const double inv_W = 1.0 / W, a = 2.7725887 * inv_W * inv_W, amp = w * 0.93943727 * inv_W;
    const double x0 = Rmin + double(i1) * Dr - r;
    const long n = i2 - i1 + 1;
    touched.Add(i1, i2);
    if (n == 1) {
        // A point below 1e-17 of the peak adds nothing a float G can show.
        if (a * x0 * x0 < 39.0) out[i1] += float(amp * std::exp(-a * x0 * x0));
        return;
    }
    if (n >= 32) {
        Add_Gaussian_Lanes(out + i1, n, x0, Dr, a, amp);
        return;
    }
    double g = amp * std::exp(-a * x0 * x0);
    double q = std::exp(-a * (2.0 * x0 * Dr + Dr * Dr));
    const double qq = std::exp(-2.0 * a * Dr * Dr);
    for (long k = i1; k <= i2; ++k) {
        out[k] += float(g);
        g *= q;
        q *= qq;
    }
}

// Pairs of atoms (i, j) are summed by this many tasks, each over a run of
// them in the order of acceptance (i outermost) into an accumulator of its
// own, whatever the number of threads: the sums keep their bits, and the
// accumulators take a few grids. A task's Gaussians are summed in single
// precision (the lanes' own) over this many pairs of atoms at a time, each
// such sum then added to the task's in double: a float sum of a few
// thousand Gaussians loses nothing a float G(r) shows.
constexpr long Pair_Tasks = 64, Chunk_Pairs = 32;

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

int Replicate_Supercell_Atoms(Job& job, int p, const std::vector<std::string>& labels,
                              const std::vector<std::string>& chem, const std::vector<std::string>& sfac,
                              const std::vector<std::string>& thtype, const std::vector<float>& occ,
                              const std::vector<Vec3f>& x, const std::vector<float>& biso,
                              const std::vector<std::array<float, 6>>& u, const std::vector<int>& oper, int n,
                              const PDF_Phase& ph, Atom_List_Type& list) {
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
                    std::string label = labels[q];
                    label.erase(label.find_last_not_of(' ') + 1);
                    at.Label = label + "_" + Two_Digits(i, 2) + Two_Digits(j, 2) + Two_Digits(k, 2);
                    at.Chem_Symbol = chem[q];
                    at.Scatt_Symbol = sfac[q];
                    at.Thermal_Kind = thtype[q];
                    at.X = {(float(i) + x[q][0]) * fa, (float(j) + x[q][1]) * fb, (float(k) + x[q][2]) * fc};
                    at.Biso = biso[q];
                    at.Aniso = u[q];
                    at.Occ = occ[q];
                    at.Mult = 1;
                    gen[std::size_t(c)] = oper[q];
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

double Lattice_Translation_Cells(const Cell_Type& cell, float rmax) {
    const double rhi = double(rmax) + double(Longest_Cell_Diagonal(cell));
    double cells = 1.0;
    for (int a = 0; a < 3; ++a) cells *= 2.0 * (std::round(rhi / double(cell.lengths[std::size_t(a)])) + 2.0) + 1.0;
    return std::isfinite(cells) ? cells : HUGE_VAL;
}

void Get_Lattice_Translations(const Cell_Type& cell, float rmin, float rmax, std::vector<Vec3f>& list, float* Dout) {
    const float D = Longest_Cell_Diagonal(cell);
    if (Dout) *Dout = D;
    list.clear();
    // The readers refuse a job beyond the limit; a cell refined beyond it
    // finds no translation rather than exhausting the memory.
    if (!(Lattice_Translation_Cells(cell, rmax) <= Max_Translation_Cells)) return;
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

void Record_Pairs_Made(const Job& job, int iph, Pairs_Made& made) {
    const Cell_Type& cell = job.Cells[std::size_t(iph)];
    const Cell_Type& super = job.Super_Cells[std::size_t(iph)];
    const auto& A = job.Asym_Atoms[std::size_t(iph)].Atom;
    const auto& B = job.Supercell_Atoms[std::size_t(iph)].Atom;
    made.Phase = iph;
    made.Axes = super.Cr_Orth_cel;
    made.Asym_At.resize(A.size());
    made.Super_At.resize(B.size());
    for (std::size_t i = 0; i < A.size(); ++i) made.Asym_At[i] = Mul(cell, A[i].X);
    for (std::size_t j = 0; j < B.size(); ++j) made.Super_At[j] = Mul(super, B[j].X);
}

bool Pairs_Cover(const Job& job, int iph, const PDF_Pattern& pat) {
    const Pairs_PDF& made = job.PDF_Pairs;
    if (made.Phase != iph || std::size_t(iph) >= job.Super_Cells.size()) return false;
    const double grid_end = double(pat.Rmin) + double(std::max(pat.Npts - 1, 0)) * double(pat.Dr);
    if (!(pat.Rmin >= made.Rmin && grid_end <= double(made.Rmax))) return false;
    return Pairs_Cover_Moves(job, made, iph);
}

bool Pairs_Cover_Moves(const Job& job, const Pairs_Made& made, int iph) {
    if (made.Phase != iph || std::size_t(iph) >= job.Super_Cells.size()) return false;
    const Cell_Type& super = job.Super_Cells[std::size_t(iph)];
    const Cell_Type& cell = job.Cells[std::size_t(iph)];
    // A distance d becomes F d, F = new axes x old axes^-1: |F d| within
    // (1 -+ |F - 1|) |d|.
    double old_axes[3][3], inverse[3][3];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) old_axes[r][k] = made.Axes[std::size_t(r)][std::size_t(k)];
    const double det = old_axes[0][0] * (old_axes[1][1] * old_axes[2][2] - old_axes[1][2] * old_axes[2][1]) -
                       old_axes[0][1] * (old_axes[1][0] * old_axes[2][2] - old_axes[1][2] * old_axes[2][0]) +
                       old_axes[0][2] * (old_axes[1][0] * old_axes[2][1] - old_axes[1][1] * old_axes[2][0]);
    if (!(std::fabs(det) > 0.0)) return false;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            const int r1 = (k + 1) % 3, r2 = (k + 2) % 3, k1 = (r + 1) % 3, k2 = (r + 2) % 3;
            inverse[r][k] = (old_axes[r1][k1] * old_axes[r2][k2] - old_axes[r1][k2] * old_axes[r2][k1]) / det;
        }
    double strain = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            double f = 0.0;
            for (int m = 0; m < 3; ++m) f += double(super.Cr_Orth_cel[std::size_t(r)][std::size_t(m)]) * inverse[m][k];
            strain += (f - (r == k ? 1.0 : 0.0)) * (f - (r == k ? 1.0 : 0.0));
        }
    if (!(std::sqrt(strain) <= Pair_Strain_Margin)) return false;
    // A pair's displacement moves besides the strain by the moves of its two
    // atoms, each beside the strained old place.
    const auto largest_move = [&](const Atom_List_Type& atoms, const Cell_Type& frame,
                                  const std::vector<Vec3f>& before) {
        if (before.size() != atoms.Atom.size()) return HUGE_VAL;
        double worst = 0.0;
        for (std::size_t a = 0; a < before.size(); ++a) {
            const Vec3f now = Mul(frame, atoms.Atom[a].X);
            double d2 = 0.0;
            for (int r = 0; r < 3; ++r) {
                // F applied to the old place: new axes x old fractions.
                double strained = 0.0;
                for (int k = 0; k < 3; ++k)
                    for (int m = 0; m < 3; ++m)
                        strained += double(super.Cr_Orth_cel[std::size_t(r)][std::size_t(m)]) * inverse[m][k] *
                                    double(before[a][std::size_t(k)]);
                d2 += (double(now[std::size_t(r)]) - strained) * (double(now[std::size_t(r)]) - strained);
            }
            worst = std::max(worst, std::sqrt(d2));
        }
        return worst;
    };
    const double moves = largest_move(job.Asym_Atoms[std::size_t(iph)], cell, made.Asym_At) +
                         largest_move(job.Supercell_Atoms[std::size_t(iph)], super, made.Super_At);
    return moves <= Pair_Move_Margin;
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

bool Calc_Pairs_PDF(Job& job, int ipat, int iph, PDF_Pattern& pat, std::string& message, int threads) {
    const std::clock_t start = std::clock();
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

    // Translations of the supercell, brought into Cartesian coordinates.
    if (!(Lattice_Translation_Cells(super, pat.Rmax) <= Max_Translation_Cells)) {
        message = "The supercell of " + who + " reaches more lattice translations than can be searched";
        return false;
    }
    float D = 0.0f;
    Get_Lattice_Translations(super, pat.Rmin, pat.Rmax, job.Lattice_Translations, &D);
    job.N_Translations = int(job.Lattice_Translations.size());
    const float rlo = std::max(pat.Rmin - D, 0.1f), rhi = pat.Rmax + D;
    const float lo2 = rlo * rlo, hi2 = rhi * rhi;
    const int nT = job.N_Translations;
    // Every pair is kept with its key: a job whose numbers exceed the key's
    // fields is refused now, before its pairs take the memory.
    if (!Pair_Keys_Fit(nA, nB, nT, long(kinds.Kinds.size()))) {
        message = "Too many atoms, translations or pair kinds for the pair keys of phase " + std::to_string(iph + 1);
        return false;
    }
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
    // Chosen once per run by the driver; a calculation on its own chooses them here, without the report.
    if (any_sharp && job.Sharp_Pairs.size() != job.Phases.size()) {
        std::vector<int> modes;
        for (const auto& p : job.Phases) modes.push_back(p.Dist_Mode);
        if (!Write_Sharpened_Distances(job, modes, job.Code, false, LTCX_Refcodes::Restraints, message)) return false;
    }
    const char* sharp = any_sharp ? job.Sharp_Pairs[std::size_t(iph)].data() : nullptr;
    const auto& gen = job.Gen_Operator[std::size_t(iph)];
    const bool exponent = ph.Sharp_Model == "EXPONENT";
    for (int i = 0; i < nA; ++i) {
        auto& a = job.Asym_Atoms[std::size_t(iph)].Atom[std::size_t(i)];
        a.Occ_Mult = Occupancy_Multiplier(a, job.SpGs[std::size_t(iph)]);
    }
    const double Dr = pat.Dr, Rmin = pat.Rmin, inv_Dr = 1.0 / Dr;
    const double qb2 = double(pat.Qbroad) * double(pat.Qbroad), d1 = ph.delta1, d2 = ph.delta2;
    const double sharp_factor = ph.Sharpf, rcut = ph.Rcut, sratio = ph.Sratio;
    // The tasks: runs of the pairs of atoms (i, j), i outermost, each with
    // its own accumulator, summed in task order: the same bits for any
    // number of threads.
    const long atom_pairs = long(nA) * long(nB);
    const int ntask = int(std::min(atom_pairs, Pair_Tasks));
    // Work buffers kept in the job: a repeated calculation allocates little.
    // (Each task clears its own accumulator, on its thread.)
    auto& acc = job.Work.Task_G;
    acc.resize(std::size_t(ntask) * std::size_t(npts));
    std::vector<double> sum(static_cast<std::size_t>(npts));
    // The translations by components, for the lanes of the widths.
    std::vector<double> tx(static_cast<std::size_t>(nT)), ty(static_cast<std::size_t>(nT)), tz(static_cast<std::size_t>(nT));
    for (int l = 0; l < nT; ++l) {
        tx[std::size_t(l)] = double(Tc[std::size_t(l)][0]);
        ty[std::size_t(l)] = double(Tc[std::size_t(l)][1]);
        tz[std::size_t(l)] = double(Tc[std::size_t(l)][2]);
    }
    Translation_Finder finder;
    finder.Set(super, job.Lattice_Translations);
    // Far beyond either end of the grid a Gaussian adds nothing a float G
    // can show (Add_Pair_Gaussian's own test, made here first).
    const double grid_end = Rmin + double(npts - 1) * Dr, low_reach = Rmin - Dr, high_reach = grid_end + Dr;
    // What the widths of pair (i, j) need, the same for the count and the
    // sums, from the atoms' own few numbers side by side.
    std::vector<char> iso_A(static_cast<std::size_t>(nA)), iso_B(static_cast<std::size_t>(nB));
    std::vector<double> biso_A(static_cast<std::size_t>(nA)), biso_B(static_cast<std::size_t>(nB));
    // The weight of a pair: Mult_i c_i amp occ_j, c_i the chemical occupancy of i.
    std::vector<double> weight_A(static_cast<std::size_t>(nA)), occ_B(static_cast<std::size_t>(nB));
    for (int i = 0; i < nA; ++i) {
        const auto& ai = A.Atom[std::size_t(i)];
        iso_A[std::size_t(i)] = ai.Thermal_Kind == "isotr";
        biso_A[std::size_t(i)] = ai.Biso;
        weight_A[std::size_t(i)] = double(ai.Mult) * double(ai.Occ / (float(ai.Mult) / multip));
    }
    for (int j = 0; j < nB; ++j) {
        const auto& aj = B.Atom[std::size_t(j)];
        iso_B[std::size_t(j)] = aj.Thermal_Kind == "isotr";
        biso_B[std::size_t(j)] = aj.Biso;
        occ_B[std::size_t(j)] = aj.Occ;
    }
    std::vector<double> amp(kinds.Kinds.size());
    for (std::size_t k = 0; k < amp.size(); ++k) amp[k] = kinds.Kinds[k].Amp;
    const auto terms = [&](int i, int j, Pair_Width_Terms& c) {
        c.iso = iso_A[std::size_t(i)] && iso_B[std::size_t(j)];
        c.s2iso = (biso_A[std::size_t(i)] + biso_B[std::size_t(j)]) * 0.012665148;
        // The symmetric tensor of the pair once: xx, yy, zz, 2xy, 2xz, 2yz.
        const auto& P = UA[std::size_t(i)];
        const auto& S = UB[std::size_t(j)];
        c.Q[0] = P[0] + S[0], c.Q[1] = P[4] + S[4], c.Q[2] = P[8] + S[8];
        c.Q[3] = 2.0 * (P[1] + S[1]), c.Q[4] = 2.0 * (P[2] + S[2]), c.Q[5] = 2.0 * (P[5] + S[5]);
        c.bx = double(Bc[std::size_t(j)][0]) - double(Ac[std::size_t(i)][0]);
        c.by = double(Bc[std::size_t(j)][1]) - double(Ac[std::size_t(i)][1]);
        c.bz = double(Bc[std::size_t(j)][2]) - double(Ac[std::size_t(i)][2]);
        c.lo2 = lo2, c.hi2 = hi2, c.qb2 = qb2, c.d1 = d1, c.d2 = d2, c.rcut = rcut, c.sratio = sratio;
    };
    const auto sharpened = [&](int i, int j) {
        return sharp && gen[std::size_t(j)] == 1 && sharp[std::size_t(j) * std::size_t(nA) + std::size_t(i)];
    };
    // The translations of pair (i, j) that the calculation keeps, by
    // on(l): those whose distance lies within the pair range and within
    // what a Gaussian of the pair, however wide its atoms make it, reaches
    // from the grid with the margin of Pair_Kept; the null translation of
    // a sharpened pair (its width is not bounded so) whenever it lies in the
    // pair range. Found from the lattice points near the pair, not from
    // every translation of the list.
    const double rlo_d = rlo, rhi_d = rhi;
    const double f_bound = hi2 * qb2 + 1.0 + std::max(0.0, -d1) / rlo_d + std::max(0.0, -d2) / (rlo_d * rlo_d);
    const double ratio_bound = std::max(1.0, std::fabs(sratio));
    const auto select = [&](const Pair_Width_Terms& c, bool sharp_j, auto&& on) {
        // sigma^2 is at most the largest eigenvalue of the pair's tensor,
        // itself at most its largest absolute row sum.
        const double s2_bound =
            c.iso ? c.s2iso
                  : std::max({std::fabs(c.Q[0]) + 0.5 * (std::fabs(c.Q[3]) + std::fabs(c.Q[4])),
                              std::fabs(c.Q[1]) + 0.5 * (std::fabs(c.Q[3]) + std::fabs(c.Q[5])),
                              std::fabs(c.Q[2]) + 0.5 * (std::fabs(c.Q[4]) + std::fabs(c.Q[5]))});
        const double reach = 3.75 * 2.35482 * std::sqrt(std::max(s2_bound, 0.0) * f_bound) * ratio_bound * (1.0 + 1.0e-6);
        double hi = (high_reach + reach + Pair_Move_Margin) / (1.0 - Pair_Strain_Margin) * (1.0 + 1.0e-9);
        double lo = (low_reach - reach - Pair_Move_Margin) / (1.0 + Pair_Strain_Margin) * (1.0 - 1.0e-9);
        if (!(hi < rhi_d)) hi = rhi_d * (1.0 + 1.0e-9) + 1.0e-9;
        if (!(lo > rlo_d)) lo = 0.0;
        const double w_hi2 = hi * hi, w_lo2 = lo * lo;
        if (sharp_j) {
            const double r2 = c.bx * c.bx + c.by * c.by + c.bz * c.bz;
            if (!(r2 < c.lo2 || r2 > c.hi2)) on(0);
        }
        finder.Near(c.bx, c.by, c.bz, hi, lo, [&](int l) {
            if (sharp_j && l == 0) return;
            const double dx = c.bx + tx[std::size_t(l)], dy = c.by + ty[std::size_t(l)], dz = c.bz + tz[std::size_t(l)];
            const double r2 = dx * dx + dy * dy + dz * dz;
            if (r2 < c.lo2 || r2 > c.hi2 || r2 > w_hi2 || r2 < w_lo2) return;
            on(l);
        });
    };
    // The pairs go into one list in the order of acceptance, each task's
    // at its place: counted first by their distances alone (a pair then
    // dropped for its width leaves its slot marked empty), so that no list
    // grows and none is joined to another.
    std::vector<std::size_t> task_first(std::size_t(ntask) + 1, 0);
    auto& slots = job.Work.Pair_Slots;
    double memory_needed = 0.0;
    bool too_many = false;
    // What this run may take: the machine's memory, or a limit of the
    // process or of its control group.
    const std::int64_t memory_limit = LTCX_Threads::Usable_Memory();
    // About 40 operations a translation a pair of atoms finds, besides the
    // Gaussians: those within the pair range, at most every translation.
    const double reached = 4.18879 * double(rhi) * double(rhi) * double(rhi) / std::max(double(super.volume), 1.0e-3);
    const long work = long(double(nA) * double(nB) * std::min(double(nT), reached + 1.0) * 40.0);
    const int nthreads = std::min(threads > 0 ? threads : omp_get_max_threads(), LTCX_Threads::Threads_For(work));
    // The translations a pair of atoms keeps, found once: while they take
    // little memory (an int each, far less than the pairs' lists), the
    // count keeps them in order for the sums, which then search no more.
    const bool keep_found = double(work) / 40.0 * sizeof(int) <= double(memory_limit) / 16.0;
    auto& found = job.Work.Pair_Found;
    auto& found_count = job.Work.Pair_Found_Count;
    if (keep_found) {
        found.resize(std::size_t(ntask));
        found_count.resize(std::size_t(atom_pairs));
    }
    const std::size_t words = (std::size_t(nT) + 63) / 64;
    // The translations of pair (i, j) that `select` keeps, in their order, by take(l).
    const auto in_order = [&](const Pair_Width_Terms& c, bool sharp_j, std::vector<std::uint64_t>& marked,
                              auto&& take) {
        return In_Order(marked, [&](auto&& on) { select(c, sharp_j, on); }, take);
    };
#pragma omp parallel num_threads(nthreads) if (work >= LTCX_Threads::Min_Parallel_Work && nthreads > 1)
    {
    std::vector<std::uint64_t> marked(words, 0);
#pragma omp for schedule(dynamic, 1)
    for (int t = 0; t < ntask; ++t) {
        const long q0 = atom_pairs * t / ntask, q1 = atom_pairs * (t + 1) / ntask;
        std::size_t count = 0;
        Pair_Width_Terms c;
        if (keep_found) {
            std::vector<int>& list = found[std::size_t(t)];
            list.clear();
            for (long q = q0; q < q1; ++q) {
                const int i = int(q / nB), j = int(q % nB);
                terms(i, j, c);
                const int n = in_order(c, sharpened(i, j), marked, [&](int l) { list.push_back(l); });
                found_count[std::size_t(q)] = n;
                count += std::size_t(n);
            }
        } else {
            for (long q = q0; q < q1; ++q) {
                const int i = int(q / nB), j = int(q % nB);
                terms(i, j, c);
                select(c, sharpened(i, j), [&](int) { ++count; });
            }
        }
        task_first[std::size_t(t) + 1] = count;
    }
#pragma omp single
    {
        for (int t = 0; t < ntask; ++t) task_first[std::size_t(t) + 1] += task_first[std::size_t(t)];
        // The pair list, the sort's other list and the keys: refused here,
        // before they take the memory, when the machine cannot hold them.
        memory_needed = double(task_first.back()) * double(2 * sizeof(Accepted_Pair) + sizeof(Pair_Key));
        if (memory_needed <= double(memory_limit)) slots.resize(task_first.back());
        else too_many = true;
    }
    if (!too_many) {
    // The translations one pair of atoms keeps in order, their components,
    // distances and widths (found in vector lanes).
    std::vector<int> kept(static_cast<std::size_t>(nT));
    std::vector<double> kx(static_cast<std::size_t>(nT)), ky(static_cast<std::size_t>(nT)), kz(static_cast<std::size_t>(nT));
    std::vector<double> rb(static_cast<std::size_t>(nT)), wb(static_cast<std::size_t>(nT));
    // The float sums of a run of pairs of atoms, and the points they wrote.
    std::vector<float> run(static_cast<std::size_t>(npts), 0.0f);
    float* const out = run.data();
#pragma omp for schedule(dynamic, 1)
    for (int t = 0; t < ntask; ++t) {
        const long q0 = atom_pairs * t / ntask, q1 = atom_pairs * (t + 1) / ntask;
        double* const task_g = acc.data() + std::size_t(t) * std::size_t(npts);
        std::fill(task_g, task_g + npts, 0.0);
        Touched touched{npts, -1};
        Accepted_Pair* slot = slots.data() + task_first[std::size_t(t)];
        Accepted_Pair* const slot_end = slots.data() + task_first[std::size_t(t) + 1];
        Pair_Width_Terms c;
        const int* next_found = keep_found ? found[std::size_t(t)].data() : nullptr;
        for (long q = q0; q < q1; ++q) {
            const int i = int(q / nB), j = int(q % nB);
            const int kind = kinds.Kind[std::size_t(parent[std::size_t(j)] * kinds.nA + i)];
            const double w = weight_A[std::size_t(i)] * amp[std::size_t(kind)] * occ_B[std::size_t(j)];
            terms(i, j, c);
            const bool sharp_j = sharpened(i, j);
            int n = 0;
            const auto take = [&](int l) {
                kept[std::size_t(n)] = l;
                kx[std::size_t(n)] = tx[std::size_t(l)], ky[std::size_t(n)] = ty[std::size_t(l)],
                kz[std::size_t(n)] = tz[std::size_t(l)];
                ++n;
            };
            if (keep_found) {
                for (const int* const end = next_found + found_count[std::size_t(q)]; next_found < end; ++next_found)
                    take(*next_found);
            } else {
                in_order(c, sharp_j, marked, take);
            }
            Pair_Widths(kx.data(), ky.data(), kz.data(), n, c, rb.data(), wb.data());
            // Sharpened: the pair inside the cell with a copy made by the identity.
            if (sharp_j && n > 0 && kept[0] == 0 && wb[0] >= 0.0) {
                const double r = rb[0], sf = exponent ? 1.0 - std::exp(-sharp_factor * r) : sharp_factor;
                wb[0] *= std::fabs(sf);
            }
            for (int m = 0; m < n; ++m) {
                const double W = wb[std::size_t(m)], r = rb[std::size_t(m)];
                if (W < 0.0 || !Pair_Kept(r, W, low_reach, high_reach) || slot == slot_end) continue;
                *slot++ = {float(r), float(W), Pack_Pair_Key(j, i, kept[std::size_t(m)], kind)};
                if (r - 3.75 * W > high_reach || r + 3.75 * W < low_reach) continue;
                Add_Pair_Gaussian(out, npts, Rmin, Dr, inv_Dr, r, W, w, touched);
            }
            // The run's sums into the task's, at the end of each run of
            // Chunk_Pairs pairs of atoms (counted from the first) and of the task.
            if ((q + 1) % Chunk_Pairs == 0 || q + 1 == q1) {
                for (long k = touched.from; k <= touched.to; ++k) {
                    task_g[k] += double(out[k]);
                    out[k] = 0.0f;
                }
                touched = {npts, -1};
            }
        }
        // The slots of pairs dropped for their width or their reach, marked empty.
        for (; slot < slot_end; ++slot) *slot = {0.0f, -1.0f, 0};
    }
    }
    // The task accumulators summed point by point in task order, in chunks
    // of points taken as threads come free (a thread the system holds back
    // leaves its share to the others); each chunk task after task, along
    // the rows.
    constexpr int Chunk = 512;
#pragma omp for schedule(dynamic, 1)
    for (int k0 = 0; k0 < npts; k0 += Chunk) {
        const int k1 = std::min(npts, k0 + Chunk);
        double* const s = sum.data();
        std::fill(s + k0, s + k1, 0.0);
        for (int t = 0; t < ntask; ++t) {
            const double* const row = acc.data() + std::size_t(t) * std::size_t(npts);
            for (int k = k0; k < k1; ++k) s[k] += row[k];
        }
    }
    }
    if (too_many) {
        char text[320];
        std::snprintf(text, sizeof text,
                      "The %.0f pairs of %s up to r = %g Angstroms would take %.0f MB, more than the %.0f MB this "
                      "run may take",
                      double(task_first.back()), who.c_str(), double(pat.Rmax), memory_needed / 1048576.0,
                      double(memory_limit) / 1048576.0);
        message = text;
        return false;
    }
    const std::clock_t hist = std::clock();
    if (!Build_Pair_Histogram(job, iph, pat.Dr, message, nthreads, &slots)) return false;
    job.N_Gaussians = long(job.Pairs.size());
    job.Histogram_Seconds = double(std::clock() - hist) / CLOCKS_PER_SEC;
    Record_Pairs_Made(job, iph, job.PDF_Pairs);
    job.PDF_Pairs.Rmin = pat.Rmin, job.PDF_Pairs.Rmax = float(grid_end);
    std::vector<float> env(std::size_t(npts), 1.0f);
    if (ph.Size > 0.001f) Size_Envelope(pat.R.data(), npts, ph.Size, ph.Size_Order, env.data());
    // Per atom present in the unit cell (the supercell repeats it ncells
    // times), as the number density counts them.
    const double sites = Occupied_Per_Cell(B, ncells);
    pat.G_Calc.assign(std::size_t(npts), 0.0f);
    for (int k = 0; k < npts; ++k) {
        const double R = pat.R[std::size_t(k)];
        double G = R > 0.0 ? sum[std::size_t(k)] / sites / R - 12.566370614359172 * double(ph.Rho0) * R : 0.0;
        if (pat.Qdamp > 0.0f) G *= std::exp(-0.5 * (double(pat.Qdamp) * R) * (double(pat.Qdamp) * R));
        pat.G_Calc[std::size_t(k)] = float(G * double(ph.xfract) * double(pat.Scalef) * double(env[std::size_t(k)]));
    }
    if (pat.Qmax_On && !Terminate_At_Qmax(pat.G_Calc.data(), npts, pat.Qmax, pat.Dr)) {
        message = "The Fourier transform at Qmax failed for " + who;
        return false;
    }
    job.PDF_Seconds = double(std::clock() - start) / CLOCKS_PER_SEC - job.Histogram_Seconds;
    return true;
}

}  // namespace Pairwell
