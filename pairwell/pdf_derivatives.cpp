// G(r) of every pattern over all phases in one pass, with the derivative of
// every point by every refined parameter: each pair's Gaussian depends on
// its distance r, its width W and its weight w, so a parameter enters
// through dr, dW and dw alone and its column is the sum over the pairs of
// dr dg/dr + dW dg/dW + dw g/w on the pair's window.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <omp.h>

#include "math/threads.hpp"
#include "pairwell/pair_search.hpp"
#include "pairwell/pairwell_job.hpp"

namespace Pairwell {

namespace {

constexpr double Four_Pi = 12.566370614359172, Deg = 3.14159265358979323846 / 180.0;

// One parameter a pair touches: the column and the derivatives of r, W and
// ln w by the parameter.
struct Pair_Term {
    int col;
    double dr, dW, dlnw;
};

// ln V by the six cell parameters (angles in degrees).
std::array<double, 6> Log_Volume_Derivatives(const Cell_Type& c) {
    double ca[3], sa[3];
    for (int k = 0; k < 3; ++k) ca[k] = std::cos(double(c.angles[std::size_t(k)]) * Deg), sa[k] = std::sin(double(c.angles[std::size_t(k)]) * Deg);
    const double q = 1.0 - ca[0] * ca[0] - ca[1] * ca[1] - ca[2] * ca[2] + 2.0 * ca[0] * ca[1] * ca[2];
    std::array<double, 6> d{};
    for (int k = 0; k < 3; ++k) d[std::size_t(k)] = 1.0 / double(c.lengths[std::size_t(k)]);
    // d q / d alpha = 2 sin(alpha) (cos(alpha) - cos(beta) cos(gamma)), ln V = ... + 0.5 ln q
    for (int k = 0; k < 3; ++k) {
        const int m = (k + 1) % 3, n = (k + 2) % 3;
        d[std::size_t(3 + k)] = sa[k] * (ca[k] - ca[m] * ca[n]) / q * Deg;
    }
    return d;
}

// What a refined cell parameter moves once the crystal system has forced
// the cell (as the cell constraints do): row q, the weights of the six
// parameters; a forced parameter moves nothing.
std::array<std::array<double, 6>, 6> Cell_Moves(const Space_Group_Type& g) {
    std::array<std::array<double, 6>, 6> m{};
    for (int q = 0; q < 6; ++q) m[std::size_t(q)][std::size_t(q)] = 1.0;
    std::string sys = g.Crystal_System;
    while (!sys.empty() && sys.back() == ' ') sys.pop_back();
    auto clear = [&](int q) { m[std::size_t(q)] = {}; };
    if (sys == "Monoclinic") {
        const std::string& set = g.Setting_Code;
        if (set.find('b') != std::string::npos) clear(3), clear(5);
        else if (set.find('c') != std::string::npos) clear(3), clear(4);
        else if (set.find('a') != std::string::npos) clear(4), clear(5);
    } else if (sys == "Orthorhombic") {
        clear(3), clear(4), clear(5);
    } else if (sys == "Tetragonal" || sys == "Trigonal" || sys == "Hexagonal") {
        m[0][1] = 1.0;
        clear(1), clear(3), clear(4), clear(5);
    } else if (sys == "Cubic") {
        m[0][1] = m[0][2] = 1.0;
        clear(1), clear(2), clear(3), clear(4), clear(5);
    }
    return m;
}

// What the pairs of one phase are drawn from: Cartesian translations,
// asymmetric and supercell atoms, the atoms' Cartesian U, the sharpened
// pairs (nB x nA, or none).
struct Pair_Geometry {
    const std::vector<std::array<double, 3>>&Tc, &Ac, &Bc;
    const std::vector<std::array<double, 9>>&UA, &UB;
    const char* sharp;
    int nJB;
};

// The largest absolute row sum of a symmetric 3 x 3 tensor: a bound of its
// eigenvalues, so of sigma^2 = d'Ud / d'd, and of a sum's by the parts'.
double Row_Bound(const std::array<double, 9>& U) {
    double b = 0.0;
    for (int r = 0; r < 3; ++r)
        b = std::max(b, std::fabs(U[std::size_t(3 * r)]) + std::fabs(U[std::size_t(3 * r + 1)]) +
                            std::fabs(U[std::size_t(3 * r + 2)]));
    return b;
}

// The widths of phase p as a list of pairs bounds them: per atom (the
// asymmetric ones, then the supercell's) the isotropic and anisotropic
// shares of sigma^2; the bound of the width's factor f = r^2 Qb^2 + 1 -
// d1/r - d2/r^2 over r in [f_lo, f_hi] (the largest Qbroad of the
// patterns); the RCUT ratio's.
struct Width_Bounds {
    std::vector<double> iso, aniso;
    double f = 0.0, ratio = 0.0;
};
Width_Bounds Widths_Of(const Job& job, int p, const Pair_Geometry& g, double f_lo, double f_hi) {
    Width_Bounds w;
    const auto& A = job.Asym_Atoms[std::size_t(p)].Atom;
    const auto& B = job.Supercell_Atoms[std::size_t(p)].Atom;
    // An anisotropic atom's Biso widens no pair.
    const auto iso = [](const LTCX_Atom_Lists::Atom_Type& a) {
        return a.Thermal_Kind == "isotr" ? std::max(0.0, double(a.Biso)) * 0.012665148 : 0.0;
    };
    for (std::size_t i = 0; i < A.size(); ++i) w.iso.push_back(iso(A[i])), w.aniso.push_back(Row_Bound(g.UA[i]));
    for (std::size_t j = 0; j < B.size(); ++j) w.iso.push_back(iso(B[j])), w.aniso.push_back(Row_Bound(g.UB[j]));
    double qb2 = 0.0;
    for (const auto& pat : job.Patterns) qb2 = std::max(qb2, double(pat.Qbroad) * double(pat.Qbroad));
    const PDF_Phase& ph = job.Phases[std::size_t(p)];
    w.f = f_hi * f_hi * qb2 + 1.0 + std::max(0.0, -double(ph.delta1)) / f_lo +
          std::max(0.0, -double(ph.delta2)) / (f_lo * f_lo);
    w.ratio = std::max(1.0, std::fabs(double(ph.Sratio)));
    return w;
}

// Whether the pairs `kept` holds still hold every pair of phase p that can
// reach a grid: made for this phase, its atoms, grids that reach no
// farther, the same sharpened pairs, within the
// strain and moves of Pairs_Cover_Moves, and no width bound beyond its
// margin.
bool Pairs_Hold(const Job& job, int p, const Derivative_Pairs& kept, const Pair_Geometry& g, double low, double high,
                double range_lo, double range_hi) {
    const int nA = job.Asym_Atoms[std::size_t(p)].N_Atoms, nB = job.Supercell_Atoms[std::size_t(p)].N_Atoms;
    if (kept.Made.Phase != p || kept.N_Asym != nA || kept.N_Super != nB || kept.Count.size() != std::size_t(nA) * std::size_t(nB))
        return false;
    if (!(low >= kept.Low && high <= kept.High)) return false;
    if (!(range_lo >= kept.F_Lo && range_hi <= kept.F_Hi)) return false;
    const std::size_t n_sharp = g.sharp ? std::size_t(nA) * std::size_t(nB) : 0;
    if (kept.Sharp.size() != n_sharp || (n_sharp && std::memcmp(kept.Sharp.data(), g.sharp, n_sharp) != 0)) return false;
    if (!Pairs_Cover_Moves(job, kept.Made, p)) return false;
    const Width_Bounds now = Widths_Of(job, p, g, kept.F_Lo, kept.F_Hi);
    const double grow = 1.0 + Pair_Width_Margin;
    if (!(now.f <= kept.F_Bound * grow) || !(now.ratio <= kept.Ratio_Bound)) return false;
    for (std::size_t a = 0; a < now.iso.size(); ++a)
        if (!(now.iso[a] <= kept.Iso_Width[a] * grow) || !(now.aniso[a] <= kept.Aniso_Width[a] * grow)) return false;
    return true;
}

// The place of triple t in the box of `kept`, size_t(-1) outside it or
// where no translation of the kept list lies.
std::size_t Box_Place(const Derivative_Pairs& kept, const Vec3f& t) {
    const auto& h = kept.Half;
    std::size_t place = 0;
    for (int k = 0; k < 3; ++k) {
        const int v = int(t[std::size_t(k)]), n = 2 * h[std::size_t(k)] + 1;
        if (v < -h[std::size_t(k)] || v > h[std::size_t(k)]) return std::size_t(-1);
        place = place * std::size_t(n) + std::size_t(v + h[std::size_t(k)]);
    }
    return place;
}

// rank[m]: the position in `now` of translation m of the kept list (-1 none).
// False when `now` holds a translation the kept list lacks; `same` whether
// every position is the kept one.
bool Rank_Translations(const Derivative_Pairs& kept, const std::vector<Vec3f>& now, std::vector<int>& rank,
                       bool& same) {
    rank.assign(kept.Translations.size(), -1);
    same = now.size() == kept.Translations.size();
    for (std::size_t c = 0; c < now.size(); ++c) {
        const std::size_t place = Box_Place(kept, now[c]);
        const int m = place == std::size_t(-1) ? -1 : kept.Box[place];
        if (m < 0 || kept.Translations[std::size_t(m)] != now[c]) return false;
        rank[std::size_t(m)] = int(c);
        same = same && m == int(c);
    }
    return true;
}

// The kept pairs in the positions of the list as it now stands (`rank`),
// each pair of atoms' in increasing order, per task: as the pass draws
// the pairs of every translation, in the list's order.
void Rank_Pairs(const Derivative_Pairs& kept, const std::vector<int>& rank, int nB, int nJB, int threads,
                std::vector<std::vector<int>>& drawn, std::vector<int>& count) {
    const int ntask = int(kept.Found.size());
    drawn.resize(std::size_t(ntask));
    count.resize(kept.Count.size());
    long work = 0;
    for (const auto& list : kept.Found) work += long(list.size()) * 8;
    const int nthreads = std::min(threads > 0 ? threads : omp_get_max_threads(), LTCX_Threads::Threads_For(work));
#pragma omp parallel for num_threads(nthreads) schedule(dynamic, 1) if (work >= LTCX_Threads::Min_Parallel_Work && nthreads > 1)
    for (int t = 0; t < ntask; ++t) {
        const int i = t / nJB, jb = t % nJB;
        std::vector<int>& out = drawn[std::size_t(t)];
        out.clear();
        const int* from = kept.Found[std::size_t(t)].data();
        for (int j = jb * nB / nJB; j < (jb + 1) * nB / nJB; ++j) {
            const std::size_t q = std::size_t(i) * std::size_t(nB) + std::size_t(j);
            const std::size_t first = out.size();
            bool ordered = true;
            for (const int* const end = from + kept.Count[q]; from < end; ++from) {
                const int c = rank[std::size_t(*from)];
                if (c < 0) continue;
                ordered = ordered && (out.size() == first || out.back() < c);
                out.push_back(c);
            }
            if (!ordered) std::sort(out.begin() + std::ptrdiff_t(first), out.end());
            count[q] = int(out.size() - first);
        }
    }
}

// Makes the pairs of phase p that the pass draws, whose distances lie in
// [range_lo, range_hi] as the cell now stands: of each pair of atoms
// (i, j) the translations of the list that bring it, with a width bound
// Pair_Width_Margin above the widths as they stand, within 3.75 of that
// width of the grids' reach [low, high] once the cell has strained by
// Pair_Strain_Margin and the atoms moved by Pair_Move_Margin; the null
// translation of a sharpened pair (its width is not bounded so) always.
// Found from the lattice points near each pair (Translation_Finder) of a
// list of translations of its own (the widened range as the strain margin
// may move it, or the job's list where that one would be too long), in
// that list's order, task by task of the pass.
void Make_Pairs(Job& job, int p, Derivative_Pairs& kept, const Pair_Geometry& g, double low, double high,
                double range_lo, double range_hi, int threads) {
    const int nA = job.Asym_Atoms[std::size_t(p)].N_Atoms, nB = job.Supercell_Atoms[std::size_t(p)].N_Atoms;
    const int ntask = nA * g.nJB;
    const auto& gen = job.Gen_Operator[std::size_t(p)];
    const auto& A = job.Asym_Atoms[std::size_t(p)].Atom;
    const auto& B = job.Supercell_Atoms[std::size_t(p)].Atom;
    Record_Pairs_Made(job, p, kept.Made);
    kept.Low = low, kept.High = high;
    // The distances of the pairs drawn while these are kept: the range as a
    // strain of the margin may move it (never below its floor of 0.1 A).
    const double f_lo = std::max(range_lo * (1.0 - Pair_Strain_Margin), 0.1 * (1.0 - 1.0e-6));
    const double f_hi = range_hi * (1.0 + Pair_Strain_Margin);
    kept.F_Lo = f_lo, kept.F_Hi = f_hi;
    const Cell_Type& super = job.Super_Cells[std::size_t(p)];
    {
        // A translation of the job's list lies within [F_Lo, F_Hi] while the
        // pairs are kept, so within these bounds now.
        const double D = Longest_Cell_Diagonal(super);
        const double t_lo = f_lo / (1.0 + Pair_Strain_Margin) * (1.0 - 1.0e-6),
                     t_hi = f_hi / (1.0 - Pair_Strain_Margin) * (1.0 + 1.0e-6);
        Get_Lattice_Translations(super, float(t_lo + D), float(t_hi - D), kept.Translations);
    }
    const auto box_of = [&kept] {
        kept.Half = {0, 0, 0};
        for (const Vec3f& t : kept.Translations)
            for (int k = 0; k < 3; ++k)
                kept.Half[std::size_t(k)] = std::max(kept.Half[std::size_t(k)], std::abs(int(t[std::size_t(k)])));
        const auto& h = kept.Half;
        kept.Box.assign(std::size_t(2 * h[0] + 1) * std::size_t(2 * h[1] + 1) * std::size_t(2 * h[2] + 1), -1);
        for (std::size_t m = 0; m < kept.Translations.size(); ++m)
            kept.Box[Box_Place(kept, kept.Translations[m])] = int(m);
    };
    box_of();
    bool all = true;
    for (const Vec3f& t : job.Lattice_Translations) all = all && Box_Place(kept, t) != std::size_t(-1);
    if (!all) {
        kept.Translations = job.Lattice_Translations;
        box_of();
    }
    const int nT = int(kept.Translations.size());
    std::vector<std::array<double, 3>> Tc(kept.Translations.size());
    for (std::size_t m = 0; m < Tc.size(); ++m)
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                Tc[m][std::size_t(r)] += double(super.Cr_Orth_cel[std::size_t(r)][std::size_t(k)]) *
                                         double(kept.Translations[m][std::size_t(k)]);
    kept.Sharp.assign(g.sharp, g.sharp + (g.sharp ? std::size_t(nA) * std::size_t(nB) : 0));
    kept.N_Asym = nA, kept.N_Super = nB;
    const Width_Bounds w = Widths_Of(job, p, g, f_lo, f_hi);
    kept.Iso_Width = w.iso, kept.Aniso_Width = w.aniso, kept.F_Bound = w.f, kept.Ratio_Bound = w.ratio;
    kept.Found.resize(std::size_t(ntask));
    kept.Count.assign(std::size_t(nA) * std::size_t(nB), 0);
    ++job.Deriv_Pairs_Made;
    Translation_Finder finder;
    finder.Set(super, kept.Translations);
    const double grow = 1.0 + Pair_Width_Margin;
    // The farthest a drawn pair may lie: the widened range as the strain may
    // stretch it, moved.
    const double cap = (f_hi + Pair_Move_Margin) / (1.0 - Pair_Strain_Margin) * (1.0 + 1.0e-9) + 1.0e-9;
    // About 40 operations a translation found.
    const double reached = 4.18879 * cap * cap * cap / std::max(double(job.Super_Cells[std::size_t(p)].volume), 1.0e-3);
    const long work = long(double(nA) * double(nB) * std::min(double(nT), reached + 1.0) * 40.0);
    const int nthreads = std::min(threads > 0 ? threads : omp_get_max_threads(), LTCX_Threads::Threads_For(work));
#pragma omp parallel num_threads(nthreads) if (work >= LTCX_Threads::Min_Parallel_Work && nthreads > 1)
    {
        std::vector<std::uint64_t> marked((std::size_t(nT) + 63) / 64, 0);
#pragma omp for schedule(dynamic, 1)
        for (int t = 0; t < ntask; ++t) {
            const int i = t / g.nJB, jb = t % g.nJB;
            std::vector<int>& list = kept.Found[std::size_t(t)];
            list.clear();
            const bool iso_i = A[std::size_t(i)].Thermal_Kind == "isotr";
            for (int j = jb * nB / g.nJB; j < (jb + 1) * nB / g.nJB; ++j) {
                const bool iso = iso_i && B[std::size_t(j)].Thermal_Kind == "isotr";
                const std::size_t aj = std::size_t(nA) + std::size_t(j);
                const double s2 = iso ? w.iso[std::size_t(i)] + w.iso[aj] : w.aniso[std::size_t(i)] + w.aniso[aj];
                const double reach = 3.75 * 2.35482 * std::sqrt(s2 * grow * w.f * grow) * w.ratio * (1.0 + 1.0e-6);
                double hi = (high + reach + Pair_Move_Margin) / (1.0 - Pair_Strain_Margin) * (1.0 + 1.0e-9);
                double lo = (low - reach - Pair_Move_Margin) / (1.0 + Pair_Strain_Margin) * (1.0 - 1.0e-9);
                if (!(hi < cap)) hi = cap;
                if (!(lo > 0.0)) lo = 0.0;
                const double bx = g.Bc[std::size_t(j)][0] - g.Ac[std::size_t(i)][0],
                             by = g.Bc[std::size_t(j)][1] - g.Ac[std::size_t(i)][1],
                             bz = g.Bc[std::size_t(j)][2] - g.Ac[std::size_t(i)][2];
                const bool sharp_j = g.sharp && gen[std::size_t(j)] == 1 &&
                                     g.sharp[std::size_t(j) * std::size_t(nA) + std::size_t(i)];
                const double hi2 = hi * hi, lo2 = lo * lo;
                const auto select = [&](auto&& on) {
                    if (sharp_j) on(0);
                    finder.Near(bx, by, bz, hi, lo, [&](int l) {
                        if (sharp_j && l == 0) return;
                        const auto& T = Tc[std::size_t(l)];
                        const double dx = bx + T[0], dy = by + T[1], dz = bz + T[2];
                        const double r2 = dx * dx + dy * dy + dz * dz;
                        if (r2 <= hi2 && r2 >= lo2) on(l);
                    });
                };
                kept.Count[std::size_t(i) * std::size_t(nB) + std::size_t(j)] =
                    In_Order(marked, select, [&](int l) { list.push_back(l); });
            }
        }
    }
}

}  // namespace

void Compute_PDF_Derivatives(Job& job, LTCX_Math::Matrix<float>* J, int threads, bool plain) {
    const int NP = job.N_Patterns, NF = job.N_Phases;
    std::vector<int> offset(std::size_t(NP) + 1, 0);
    for (int k = 0; k < NP; ++k) {
        PDF_Pattern& pat = job.Patterns[std::size_t(k)];
        if (int(pat.R.size()) != pat.Npts) Make_Grid(pat);
        pat.G_Calc.assign(std::size_t(pat.Npts), 0.0f);
        offset[std::size_t(k) + 1] = offset[std::size_t(k)] + pat.Npts;
    }
    const int T = offset[std::size_t(NP)];
    const int nc = J ? job.N_Refined : 0;
    const auto& na = job.NA_Params.Par;
    const bool have_na = int(na.size()) >= 3 * NP + 11 * NF;
    auto na_code = [&](int e) { return have_na ? na[std::size_t(e)].Code : 0; };
    auto na_mult = [&](int e) { return double(na[std::size_t(e)].Multiplier); };
    job.N_Gaussians = 0;
    // Work per point: damping, the phase G's, envelopes (phase, pattern).
    auto& Dmp = job.Work.Dmp;
    auto& PG = job.Work.Phase_G;
    auto& Env = job.Work.Env;
    auto& dEnv = job.Work.dEnv;
    Dmp.assign(std::size_t(T), 1.0);
    PG.assign(std::size_t(T) * std::size_t(NF), 0.0);
    Env.assign(std::size_t(T) * std::size_t(NF), 1.0);
    dEnv.assign(std::size_t(T) * std::size_t(NF), 0.0);
    for (int k = 0; k < NP; ++k) {
        const PDF_Pattern& pat = job.Patterns[std::size_t(k)];
        if (pat.Qdamp > 0.0f)
            for (int i = 0; i < pat.Npts; ++i) {
                const double x = double(pat.Qdamp) * double(pat.R[std::size_t(i)]);
                Dmp[std::size_t(offset[std::size_t(k)] + i)] = std::exp(-0.5 * x * x);
            }
    }
    bool any_sharp = false;
    for (const auto& p : job.Phases) any_sharp = any_sharp || (p.Sharp_On && !plain);
    if (any_sharp && job.Sharp_Pairs.size() != job.Phases.size()) {
        std::vector<int> modes;
        std::string message;
        for (const auto& p : job.Phases) modes.push_back(p.Dist_Mode);
        if (!Write_Sharpened_Distances(job, modes, job.Code, false, LTCX_Refcodes::Restraints, message))
            job.Sharp_Pairs.assign(job.Phases.size(), {});
    }
    std::vector<float> envf, denvf;
    for (int p = 0; p < NF; ++p) {
        const PDF_Phase& ph = job.Phases[std::size_t(p)];
        const Cell_Type& cell = job.Cells[std::size_t(p)];
        const Cell_Type& super = job.Super_Cells[std::size_t(p)];
        auto& Aatoms = job.Asym_Atoms[std::size_t(p)];
        const auto& A = Aatoms.Atom;
        const auto& B = job.Supercell_Atoms[std::size_t(p)].Atom;
        const auto& parent = job.Parent[std::size_t(p)];
        const auto& gen = job.Gen_Operator[std::size_t(p)];
        const auto& spg = job.SpGs[std::size_t(p)];
        const int nA = Aatoms.N_Atoms, nB = job.Supercell_Atoms[std::size_t(p)].N_Atoms;
        const float multip = float(std::max(spg.Multiplicity, 1));
        for (auto& a : Aatoms.Atom) a.Occ_Mult = Occupancy_Multiplier(a, spg);
        const int size_code = na_code(NA_Phase_Entry(job, p, NA_Size));
        for (int k = 0; k < NP; ++k) {
            const PDF_Pattern& pat = job.Patterns[std::size_t(k)];
            if (plain || ph.Size <= 0.001f || pat.Npts == 0) continue;
            envf.resize(std::size_t(pat.Npts));
            denvf.resize(std::size_t(pat.Npts));
            Size_Envelope(pat.R.data(), pat.Npts, ph.Size, ph.Size_Order, envf.data(), size_code ? denvf.data() : nullptr);
            const std::size_t o = std::size_t(p) * std::size_t(T) + std::size_t(offset[std::size_t(k)]);
            for (int i = 0; i < pat.Npts; ++i) {
                Env[o + std::size_t(i)] = envf[std::size_t(i)];
                if (size_code) dEnv[o + std::size_t(i)] = denvf[std::size_t(i)];
            }
        }
        if (nA == 0 || nB == 0) continue;
        // Translations of the supercell over the job's range.
        float rmin = job.Rmin_Job, rmax = job.Rmax_Job;
        if (rmax <= rmin) {
            rmin = job.Patterns.empty() ? 0.0f : job.Patterns[0].Rmin;
            rmax = 0.0f;
            for (const auto& pt : job.Patterns) rmin = std::min(rmin, pt.Rmin), rmax = std::max(rmax, pt.Rmax);
        }
        float Dw = 0.0f;
        Get_Lattice_Translations(super, rmin, rmax, job.Lattice_Translations, &Dw);
        job.N_Translations = int(job.Lattice_Translations.size());
        const int nT = job.N_Translations;
        // Translation and atom positions: Cartesian, and in unit-cell fractions for the cell derivatives.
        const auto& M = cell.Cr_Orth_cel;
        auto cart = [&](const Cell_Type& c, const Vec3f& f) {
            std::array<double, 3> o{};
            for (int r = 0; r < 3; ++r)
                o[std::size_t(r)] = double(c.Cr_Orth_cel[std::size_t(r)][0]) * f[0] + double(c.Cr_Orth_cel[std::size_t(r)][1]) * f[1] +
                                    double(c.Cr_Orth_cel[std::size_t(r)][2]) * f[2];
            return o;
        };
        const auto sup = ph.Supcel;
        std::vector<std::array<double, 3>> Tc(static_cast<std::size_t>(nT)), Tf(static_cast<std::size_t>(nT)), Bc(static_cast<std::size_t>(nB)), Bf(static_cast<std::size_t>(nB)),
            Ac(static_cast<std::size_t>(nA)), Af(static_cast<std::size_t>(nA));
        for (int l = 0; l < nT; ++l) {
            const Vec3f& t = job.Lattice_Translations[std::size_t(l)];
            Tc[std::size_t(l)] = cart(super, t);
            for (int m = 0; m < 3; ++m) Tf[std::size_t(l)][std::size_t(m)] = double(t[std::size_t(m)]) * sup[std::size_t(m)];
        }
        for (int j = 0; j < nB; ++j) {
            Bc[std::size_t(j)] = cart(super, B[std::size_t(j)].X);
            for (int m = 0; m < 3; ++m) Bf[std::size_t(j)][std::size_t(m)] = double(B[std::size_t(j)].X[std::size_t(m)]) * sup[std::size_t(m)];
        }
        for (int i = 0; i < nA; ++i) {
            Ac[std::size_t(i)] = cart(cell, A[std::size_t(i)].X);
            for (int m = 0; m < 3; ++m) Af[std::size_t(i)][std::size_t(m)] = A[std::size_t(i)].X[std::size_t(m)];
        }
        // Cartesian displacement tensors (the unit cell's U).
        auto Ucart = [&](const std::array<float, 6>& u) {
            std::array<double, 9> out{};
            const double Um[3][3] = {{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}};
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    double s = 0.0;
                    for (int k = 0; k < 3; ++k)
                        for (int l = 0; l < 3; ++l)
                            s += double(M[std::size_t(a)][std::size_t(k)]) * double(cell.rlengths[std::size_t(k)]) * Um[k][l] *
                                 double(cell.rlengths[std::size_t(l)]) * double(M[std::size_t(b)][std::size_t(l)]);
                    out[std::size_t(a * 3 + b)] = s;
                }
            return out;
        };
        std::vector<std::array<double, 9>> UA(static_cast<std::size_t>(nA)), UB(static_cast<std::size_t>(nB));
        for (int i = 0; i < nA; ++i) UA[std::size_t(i)] = Ucart(A[std::size_t(i)].Aniso);
        for (int j = 0; j < nB; ++j) UB[std::size_t(j)] = Ucart(B[std::size_t(j)].Aniso);
        // Cell terms: dG/dq of the metric (angles per degree) and d ln V / dq.
        int cell_code[6];
        for (int q = 0; q < 6; ++q) cell_code[q] = nc ? na_code(NA_Phase_Entry(job, p, NA_Cell + q)) : 0;
        double dGm[6][3][3]{};
        {
            double L[3], ca[3], sa[3];
            for (int k = 0; k < 3; ++k) {
                L[k] = cell.lengths[std::size_t(k)];
                ca[k] = std::cos(double(cell.angles[std::size_t(k)]) * Deg);
                sa[k] = std::sin(double(cell.angles[std::size_t(k)]) * Deg);
            }
            // G = [a^2, ab cg, ac cb; ., b^2, bc ca; ., ., c^2]
            for (int k = 0; k < 3; ++k) {
                const int m = (k + 1) % 3, n = (k + 2) % 3;
                dGm[k][k][k] = 2.0 * L[k];
                // the angle between k and m is the one opposite n
                dGm[k][k][m] = dGm[k][m][k] = L[m] * ca[n];
                dGm[k][k][n] = dGm[k][n][k] = L[n] * ca[m];
                // angle k lies between axes m and n
                dGm[3 + k][m][n] = dGm[3 + k][n][m] = -L[m] * L[n] * sa[k] * Deg;
            }
        }
        const auto dlnV0 = Log_Volume_Derivatives(cell);
        {
            // The forced relations of the crystal system folded in.
            const auto moves = Cell_Moves(spg);
            double folded[6][3][3]{};
            for (int q = 0; q < 6; ++q)
                for (int k = 0; k < 6; ++k)
                    if (moves[std::size_t(q)][std::size_t(k)] != 0.0)
                        for (int a1 = 0; a1 < 3; ++a1)
                            for (int b1 = 0; b1 < 3; ++b1) folded[q][a1][b1] += moves[std::size_t(q)][std::size_t(k)] * dGm[k][a1][b1];
            std::copy(&folded[0][0][0], &folded[0][0][0] + 54, &dGm[0][0][0]);
        }
        std::array<double, 6> dlnV{};
        {
            const auto moves = Cell_Moves(spg);
            for (int q = 0; q < 6; ++q)
                for (int k = 0; k < 6; ++k) dlnV[std::size_t(q)] += moves[std::size_t(q)][std::size_t(k)] * dlnV0[std::size_t(k)];
        }
        // The reciprocal lengths by the cell (a* = b c sin(alpha) / V), for
        // the widths of anisotropic pairs: s2 = D'G N S N G D / D'G D with
        // N = diag(a*, b*, c*) and S the two atoms' U summed.
        double dN[6][3]{};
        {
            double dN0[6][3]{};
            for (int k = 0; k < 3; ++k) {
                const double rl = cell.rlengths[std::size_t(k)];
                const double cot = std::cos(double(cell.angles[std::size_t(k)]) * Deg) /
                                   std::sin(double(cell.angles[std::size_t(k)]) * Deg);
                for (int c = 0; c < 6; ++c) {
                    double dl = -dlnV0[std::size_t(c)];
                    if (c < 3 && c != k) dl += 1.0 / double(cell.lengths[std::size_t(c)]);
                    if (c == 3 + k) dl += cot * Deg;
                    dN0[c][k] = rl * dl;
                }
            }
            const auto moves = Cell_Moves(spg);
            for (int q = 0; q < 6; ++q)
                for (int c = 0; c < 6; ++c)
                    for (int k = 0; k < 3; ++k) dN[q][k] += moves[std::size_t(q)][std::size_t(c)] * dN0[c][k];
        }
        const bool any_cell = std::any_of(cell_code, cell_code + 6, [](int c) { return c != 0; });
        const bool exponent = ph.Sharp_Model == "EXPONENT";
        const char* sharp = any_sharp && std::size_t(p) < job.Sharp_Pairs.size() && !job.Sharp_Pairs[std::size_t(p)].empty()
                                ? job.Sharp_Pairs[std::size_t(p)].data()
                                : nullptr;
        const int d1_code = nc ? na_code(NA_Phase_Entry(job, p, NA_delta1)) : 0;
        const int d2_code = nc ? na_code(NA_Phase_Entry(job, p, NA_delta2)) : 0;
        const int sh_code = nc ? na_code(NA_Phase_Entry(job, p, NA_Sharpf)) : 0;
        const int ncells = sup[0] * sup[1] * sup[2];
        const double sites = Occupied_Per_Cell(job.Supercell_Atoms[std::size_t(p)], ncells);
        const int nJB = std::clamp(nB / 8, 1, 8), ntask = nA * nJB;
        // The pairs drawn: those kept from the last call while they hold
        // every pair that can reach a grid, else made again; with
        // Every_Pair each translation of the list.
        const std::vector<std::vector<int>>* lists = nullptr;
        const std::vector<int>* counts = nullptr;
        if (!job.Every_Pair) {
            double low = HUGE_VAL, high = -HUGE_VAL, range_lo = HUGE_VAL, range_hi = -HUGE_VAL;
            for (const PDF_Pattern& pat : job.Patterns) {
                if (pat.Npts == 0) continue;
                low = std::min(low, double(pat.Rmin) - double(pat.Dr));
                high = std::max(high, double(pat.Rmin) + double(pat.Npts - 1) * double(pat.Dr) + double(pat.Dr));
                range_lo = std::min(range_lo, double(std::max(pat.Rmin - Dw, 0.1f)));
                range_hi = std::max(range_hi, double(pat.Rmax + Dw));
            }
            if (job.Deriv_Pairs.size() != std::size_t(NF)) job.Deriv_Pairs.resize(std::size_t(NF));
            Derivative_Pairs& pairs = job.Deriv_Pairs[std::size_t(p)];
            const Pair_Geometry geometry{Tc, Ac, Bc, UA, UB, sharp, nJB};
            auto& rank = job.Work.Pair_Rank;
            bool same = false;
            if (!Pairs_Hold(job, p, pairs, geometry, low, high, range_lo, range_hi) ||
                !Rank_Translations(pairs, job.Lattice_Translations, rank, same)) {
                Make_Pairs(job, p, pairs, geometry, low, high, range_lo, range_hi, threads);
                Rank_Translations(pairs, job.Lattice_Translations, rank, same);
            }
            if (same) {
                lists = &pairs.Found, counts = &pairs.Count;
            } else {
                Rank_Pairs(pairs, rank, nB, nJB, threads, job.Work.Pair_Drawn, job.Work.Pair_Drawn_Count);
                lists = &job.Work.Pair_Drawn, counts = &job.Work.Pair_Drawn_Count;
            }
        }
        long drawn = 0;  // the pairs each pattern's pass visits
        if (lists)
            for (const auto& list : *lists) drawn += long(list.size());
        else
            drawn = long(nA) * long(nB) * long(nT);
        for (int k = 0; k < NP; ++k) {
            const PDF_Pattern& pat = job.Patterns[std::size_t(k)];
            const int npts = pat.Npts;
            if (npts == 0) continue;
            const int qb_code = nc ? na_code(NA_Pattern_Entry(job, k, NA_Qbroad)) : 0;
            const float rlo = std::max(pat.Rmin - Dw, 0.1f), rhi = pat.Rmax + Dw;
            const double lo2 = double(rlo) * rlo, hi2 = double(rhi) * rhi;
            const double Rmin = pat.Rmin, Dr = pat.Dr, inv_Dr = 1.0 / Dr;
            const double qb = pat.Qbroad, qb2 = qb * qb, d1 = ph.delta1, d2 = ph.delta2, sf = ph.Sharpf;
            // Per task: G, then nc column sums, npts each; the tasks go in
            // waves whose sums take at most Work.Wave_Bytes (a few tasks a
            // thread at least), each wave's added in task order to the sums in
            // double: the bits of one wave.
            const std::size_t stride = std::size_t(npts) * std::size_t(1 + nc);
            long accepted = 0;
            const long work = drawn * (40 + 4 * nc);
            const int nthreads = std::min(threads > 0 ? threads : omp_get_max_threads(), LTCX_Threads::Threads_For(work));
            const int wave = int(std::clamp(job.Work.Wave_Bytes / (double(stride) * sizeof(float)),
                                            std::min(4.0 * nthreads, double(ntask)), double(ntask)));
            auto& acc = job.Work.Deriv_Acc;
            acc.resize(stride * std::size_t(wave));
            auto& total = job.Work.Deriv_Sum;
            total.assign(stride, 0.0);
            // The sums' blocks of points, column by column.
            constexpr int Block = 256;
            const int nsum = 1 + nc, blocks = (npts + Block - 1) / Block;
#pragma omp parallel num_threads(nthreads) if (work >= LTCX_Threads::Min_Parallel_Work && nthreads > 1) reduction(+ : accepted)
            {
                std::vector<Pair_Term> terms;
                terms.reserve(64);
                std::vector<float> gbuf, grbuf, gwbuf;
                for (int t0 = 0; t0 < ntask; t0 += wave) {
                const int t1 = std::min(ntask, t0 + wave);
#pragma omp for schedule(dynamic, 1)
                for (int t = t0; t < t1; ++t) {
                    const int i = t / nJB, jb = t % nJB;
                    float* out = acc.data() + std::size_t(t - t0) * stride;
                    std::fill(out, out + stride, 0.0f);
                    const auto& ai = A[std::size_t(i)];
                    const double occ_scale = double(multip) / double(ai.Mult);  // c_i = occ_i Mg / Mult_i
                    const int* next = lists ? (*lists)[std::size_t(t)].data() : nullptr;
                    for (int j = jb * nB / nJB; j < (jb + 1) * nB / nJB; ++j) {
                        const auto& aj = B[std::size_t(j)];
                        const int pj = parent[std::size_t(j)];
                        const auto& ap = A[std::size_t(pj)];
                        const auto& kinds = job.Scatts[std::size_t(k)][std::size_t(p)];
                        const int kind = kinds.Kind[std::size_t(pj * kinds.nA + i)];
                        const double amp = kinds.Kinds[std::size_t(kind)].Amp;
                        const double w = double(ai.Mult) * (double(ai.Occ) * occ_scale) * amp * double(aj.Occ);
                        const bool iso = ai.Thermal_Kind == "isotr" && aj.Thermal_Kind == "isotr";
                        const double s2iso = (double(ai.Biso) + double(aj.Biso)) * 0.012665148;
                        const auto& P = UA[std::size_t(i)];
                        const auto& S = UB[std::size_t(j)];
                        double Qs[9];
                        for (int m = 0; m < 9; ++m) Qs[m] = P[std::size_t(m)] + S[std::size_t(m)];
                        const bool sharp_j = sharp && gen[std::size_t(j)] == 1 &&
                                             sharp[std::size_t(j) * std::size_t(nA) + std::size_t(i)];
                        const auto& R = spg.SymOp[std::size_t(std::max(gen[std::size_t(j)], 1) - 1)].Rotation;
                        const auto pair = [&](int l) {
                            double d[3], D[3];
                            for (int m = 0; m < 3; ++m) {
                                d[m] = Bc[std::size_t(j)][std::size_t(m)] + Tc[std::size_t(l)][std::size_t(m)] - Ac[std::size_t(i)][std::size_t(m)];
                                D[m] = Bf[std::size_t(j)][std::size_t(m)] + Tf[std::size_t(l)][std::size_t(m)] - Af[std::size_t(i)][std::size_t(m)];
                            }
                            const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                            if (r2 < lo2 || r2 > hi2) return;
                            const double r = std::sqrt(r2);
                            double Qd[3];
                            for (int m = 0; m < 3; ++m) Qd[m] = Qs[m * 3] * d[0] + Qs[m * 3 + 1] * d[1] + Qs[m * 3 + 2] * d[2];
                            const double s2 = iso ? s2iso : (d[0] * Qd[0] + d[1] * Qd[1] + d[2] * Qd[2]) / r2;
                            const double f = r2 * qb2 + 1.0 - d1 / r - d2 / r2;
                            if (s2 < 0.0 || f < 0.0) return;
                            const bool sharpened = sharp_j && l == 0;
                            const double e = sharpened && exponent ? std::exp(-sf * r) : 0.0;
                            const double s = sharpened ? (exponent ? 1.0 - e : sf) : 1.0;
                            const double W = 2.35482 * std::sqrt(s2 * f) * (r < ph.Rcut ? double(ph.Sratio) : 1.0) * std::fabs(s);
                            ++accepted;
                            // The window of +-2.15 W clamped to the grid.
                            const double u1 = (r - 2.15 * W - Rmin) * inv_Dr, u2 = (r + 2.15 * W - Rmin) * inv_Dr;
                            const long last = npts - 1;
                            const long i1 = u1 < 0.0 ? 0 : std::min(last, long(std::min(u1 + 0.5, 4.0e18)));
                            const long i2 = u2 < 0.0 ? 0 : std::min(last, long(std::min(u2 + 0.5, 4.0e18)));
                            if (W <= 0.0) {
                                // Zero width: the unit area on the nearest point, no derivative.
                                const double u = (r - Rmin) * inv_Dr;
                                const long kk = u < 0.0 ? (u > -0.5 ? 0 : -1) : long(u + 0.5);
                                if (kk >= 0 && kk < npts) out[kk] += float(w / Dr);
                                return;
                            }
                            const double inv_W = 1.0 / W, a = 2.7725887 * inv_W * inv_W, g0 = w * 0.93943727 * inv_W;
                            const long n = i2 - i1 + 1;
                            gbuf.resize(std::size_t(n));
                            double x = Rmin + double(i1) * Dr - r;
                            double g = g0 * std::exp(-a * x * x), q = std::exp(-a * (2.0 * x * Dr + Dr * Dr));
                            const double qq = std::exp(-2.0 * a * Dr * Dr);
                            for (long m = 0; m < n; ++m) {
                                gbuf[std::size_t(m)] = float(g);
                                out[i1 + m] += float(g);
                                g *= q;
                                q *= qq;
                            }
                            if (nc == 0) return;
                            // The parameters of this pair: dr, dW, d ln w.
                            terms.clear();
                            const double lnW_f = 0.5 / f, lnW_s2 = s2 > 0.0 ? 0.5 / s2 : 0.0;
                            // d ln W / dr besides sigma^2: through f and the exponent model's s.
                            const double dlnW_dr = lnW_f * (2.0 * r * qb2 + d1 / r2 + 2.0 * d2 / (r2 * r)) +
                                                   (sharpened && exponent ? sf * e / s : 0.0);
                            // A geometric parameter moving d by ed (Cartesian).
                            auto geometric = [&](int col, const double* ed) {
                                const double dr = (d[0] * ed[0] + d[1] * ed[1] + d[2] * ed[2]) / r;
                                double ds2 = 0.0;
                                if (!iso) ds2 = 2.0 * (Qd[0] * ed[0] + Qd[1] * ed[1] + Qd[2] * ed[2]) / r2 - 2.0 * s2 * dr / r;
                                terms.push_back({col, dr, W * (dlnW_dr * dr + lnW_s2 * ds2), 0.0});
                            };
                            if (qb_code) terms.push_back({qb_code - 1, 0.0, W * lnW_f * 2.0 * r2 * qb * na_mult(NA_Pattern_Entry(job, k, NA_Qbroad)), 0.0});
                            if (d1_code) terms.push_back({d1_code - 1, 0.0, -W * lnW_f / r * na_mult(NA_Phase_Entry(job, p, NA_delta1)), 0.0});
                            if (d2_code) terms.push_back({d2_code - 1, 0.0, -W * lnW_f / r2 * na_mult(NA_Phase_Entry(job, p, NA_delta2)), 0.0});
                            if (sh_code && sharpened)
                                terms.push_back({sh_code - 1, 0.0, W * (exponent ? r * e / s : 1.0 / sf) * na_mult(NA_Phase_Entry(job, p, NA_Sharpf)), 0.0});
                            if (any_cell) {
                                // Cell parameters: r^2 = D' G D in unit-cell fractions; an
                                // anisotropic pair's s2 = D'G N S N G D / r^2 moves too.
                                double h[3] = {}, u[3] = {}, vv[3] = {};
                                if (!iso && s2 > 0.0) {
                                    const auto& Ui = ai.Aniso;
                                    const auto& Uj = aj.Aniso;
                                    const double Sf[3][3] = {{double(Ui[0]) + Uj[0], double(Ui[3]) + Uj[3], double(Ui[4]) + Uj[4]},
                                                             {double(Ui[3]) + Uj[3], double(Ui[1]) + Uj[1], double(Ui[5]) + Uj[5]},
                                                             {double(Ui[4]) + Uj[4], double(Ui[5]) + Uj[5], double(Ui[2]) + Uj[2]}};
                                    for (int a1 = 0; a1 < 3; ++a1)
                                        for (int b1 = 0; b1 < 3; ++b1) h[a1] += double(cell.GD[std::size_t(a1)][std::size_t(b1)]) * D[b1];
                                    for (int a1 = 0; a1 < 3; ++a1)
                                        for (int b1 = 0; b1 < 3; ++b1) u[a1] += Sf[a1][b1] * double(cell.rlengths[std::size_t(b1)]) * h[b1];
                                    for (int a1 = 0; a1 < 3; ++a1) vv[a1] = double(cell.rlengths[std::size_t(a1)]) * u[a1];
                                }
                                for (int c = 0; c < 6; ++c) {
                                    if (!cell_code[c]) continue;
                                    double v = 0.0, dnum = 0.0;
                                    for (int a1 = 0; a1 < 3; ++a1)
                                        for (int b1 = 0; b1 < 3; ++b1) {
                                            v += D[a1] * dGm[c][a1][b1] * D[b1];
                                            dnum += 2.0 * D[a1] * dGm[c][a1][b1] * vv[b1];
                                        }
                                    const double mult = na_mult(NA_Phase_Entry(job, p, NA_Cell + c));
                                    const double dr = 0.5 * v / r * mult;
                                    double ds2 = 0.0;
                                    if (!iso && s2 > 0.0) {
                                        for (int k2 = 0; k2 < 3; ++k2) dnum += 2.0 * h[k2] * dN[c][k2] * u[k2];
                                        ds2 = (dnum - s2 * v) / r2 * mult;
                                    }
                                    terms.push_back({cell_code[c] - 1, dr, W * (dlnW_dr * dr + lnW_s2 * ds2), 0.0});
                                }
                            }
                            // Atoms i and the parent of j.
                            for (int c = 0; c < 3; ++c) {
                                if (ai.X_Code[std::size_t(c)]) {
                                    const double ed[3] = {-double(M[0][std::size_t(c)]) * ai.X_Mult[std::size_t(c)],
                                                          -double(M[1][std::size_t(c)]) * ai.X_Mult[std::size_t(c)],
                                                          -double(M[2][std::size_t(c)]) * ai.X_Mult[std::size_t(c)]};
                                    geometric(ai.X_Code[std::size_t(c)] - 1, ed);
                                }
                                if (ap.X_Code[std::size_t(c)]) {
                                    double ed[3];
                                    for (int m = 0; m < 3; ++m) {
                                        double v = 0.0;
                                        for (int n2 = 0; n2 < 3; ++n2) v += double(M[std::size_t(m)][std::size_t(n2)]) * R[std::size_t(n2)][std::size_t(c)];
                                        ed[m] = v * ap.X_Mult[std::size_t(c)];
                                    }
                                    geometric(ap.X_Code[std::size_t(c)] - 1, ed);
                                }
                            }
                            if (ai.Occ_Code && ai.Occ != 0.0f) terms.push_back({ai.Occ_Code - 1, 0.0, 0.0, ai.Occ_Mult / ai.Occ});
                            if (ap.Occ_Code && ap.Occ != 0.0f) terms.push_back({ap.Occ_Code - 1, 0.0, 0.0, ap.Occ_Mult / ap.Occ});
                            if (iso && s2 > 0.0) {
                                if (ai.Biso_Code) terms.push_back({ai.Biso_Code - 1, 0.0, W * lnW_s2 * 0.012665148 * ai.Biso_Mult, 0.0});
                                if (ap.Biso_Code) terms.push_back({ap.Biso_Code - 1, 0.0, W * lnW_s2 * 0.012665148 * ap.Biso_Mult, 0.0});
                            }
                            if (!iso && s2 > 0.0) {
                                // y = M' d; atom i: y_k y_l a*_k a*_l; parent: z = R' (a* y).
                                double y[3], z[3];
                                for (int m = 0; m < 3; ++m)
                                    y[m] = (double(M[0][std::size_t(m)]) * d[0] + double(M[1][std::size_t(m)]) * d[1] + double(M[2][std::size_t(m)]) * d[2]) *
                                           double(cell.rlengths[std::size_t(m)]);
                                for (int m = 0; m < 3; ++m) z[m] = R[0][std::size_t(m)] * y[0] + R[1][std::size_t(m)] * y[1] + R[2][std::size_t(m)] * y[2];
                                static constexpr int ku[6] = {0, 1, 2, 0, 0, 1}, lu[6] = {0, 1, 2, 1, 2, 2};
                                for (int u = 0; u < 6; ++u) {
                                    const double sym = u < 3 ? 1.0 : 2.0;
                                    if (ai.Aniso_Code[std::size_t(u)])
                                        terms.push_back({ai.Aniso_Code[std::size_t(u)] - 1, 0.0,
                                                         W * lnW_s2 * sym * y[ku[u]] * y[lu[u]] / r2 * ai.Aniso_Mult[std::size_t(u)], 0.0});
                                    if (ap.Aniso_Code[std::size_t(u)])
                                        terms.push_back({ap.Aniso_Code[std::size_t(u)] - 1, 0.0,
                                                         W * lnW_s2 * sym * z[ku[u]] * z[lu[u]] / r2 * ap.Aniso_Mult[std::size_t(u)], 0.0});
                                }
                            }
                            if (terms.empty()) return;
                            // dg/dr = g 2a x, dg/dW = g (2a x^2 - 1) / W, x = R - r.
                            grbuf.resize(std::size_t(n));
                            gwbuf.resize(std::size_t(n));
                            {
                                const float x0 = float(Rmin + double(i1) * Dr - r), dxf = float(Dr), a2 = float(2.0 * a),
                                            iw = float(inv_W);
                                float* gr = grbuf.data();
                                float* gw = gwbuf.data();
                                const float* gb = gbuf.data();
                                for (long m = 0; m < n; ++m) {
                                    const float xx = x0 + float(m) * dxf, gm = gb[m];
                                    gr[m] = gm * a2 * xx;
                                    gw[m] = gm * (a2 * xx * xx - 1.0f) * iw;
                                }
                            }
                            for (const Pair_Term& pt : terms) {
                                if (pt.col < 0 || pt.col >= nc) continue;
                                float* col = out + std::size_t(npts) * std::size_t(1 + pt.col) + i1;
                                const float cr = float(pt.dr), cw = float(pt.dW), cl = float(pt.dlnw);
                                const float* gr = grbuf.data();
                                const float* gw = gwbuf.data();
                                const float* gb = gbuf.data();
#pragma omp simd
                                for (long m = 0; m < n; ++m) col[m] += cr * gr[m] + cw * gw[m] + cl * gb[m];
                            }
                        };
                        if (lists) {
                            for (const int* const end = next + (*counts)[std::size_t(i) * std::size_t(nB) + std::size_t(j)];
                                 next < end; ++next)
                                pair(*next);
                        } else {
                            for (int l = 0; l < nT; ++l) pair(l);
                        }
                    }
                }
                // The wave's sums into the totals, task after task.
#pragma omp for schedule(static)
                for (int b = 0; b < nsum * blocks; ++b) {
                    const std::size_t from = std::size_t(b / blocks) * std::size_t(npts) + std::size_t(b % blocks) * Block;
                    const std::size_t to = std::min(from + Block, std::size_t(b / blocks + 1) * std::size_t(npts));
                    for (int t = t0; t < t1; ++t) {
                        const float* const row = acc.data() + std::size_t(t - t0) * stride;
                        for (std::size_t e = from; e < to; ++e) total[e] += double(row[e]);
                    }
                }
                }
            }
            job.N_Gaussians += accepted;
            // The phase G and its columns finished.
            const std::size_t o = std::size_t(offset[std::size_t(k)]), po = std::size_t(p) * std::size_t(T) + o;
            const double fr = ph.xfract, sc = pat.Scalef;
            const long fwork = long(npts) * long(nsum) * 8;
            const int fthreads = std::min(threads > 0 ? threads : omp_get_max_threads(), LTCX_Threads::Threads_For(fwork));
#pragma omp parallel for num_threads(fthreads) schedule(static) if (fwork >= LTCX_Threads::Min_Parallel_Work && fthreads > 1)
            for (int c = 0; c < nsum; ++c) {
                for (int i = 0; i < npts; ++i) {
                    const double v = total[std::size_t(c) * std::size_t(npts) + std::size_t(i)];
                    const double Rr = pat.R[std::size_t(i)];
                    const double factor = Dmp[o + std::size_t(i)] * fr * Env[po + std::size_t(i)];
                    if (c == 0) {
                        PG[po + std::size_t(i)] = Rr > 0.0 ? v / sites / Rr - Four_Pi * double(ph.Rho0) * Rr : 0.0;
                    } else if (Rr > 0.0) {
                        (*J)(o + std::size_t(i), std::size_t(c - 1)) += float(v / sites / Rr * factor * sc);
                    }
                }
            }
            // The number density follows the volume: -4 pi Rho0 R by the cell.
            if (nc)
                for (int c = 0; c < 6; ++c) {
                    if (!cell_code[c] || cell_code[c] > nc) continue;
                    const double dl = dlnV[std::size_t(c)] * na_mult(NA_Phase_Entry(job, p, NA_Cell + c));
                    for (int i = 0; i < npts; ++i) {
                        const double Rr = pat.R[std::size_t(i)];
                        (*J)(o + std::size_t(i), std::size_t(cell_code[c] - 1)) +=
                            float(Four_Pi * double(ph.Rho0) * Rr * dl * Dmp[o + std::size_t(i)] * fr * Env[po + std::size_t(i)] * sc);
                    }
                }
            // A refined occupancy also moves what follows the cell contents: the
            // number density (-4 pi Rho0 R) and the mean scattering power <b>,
            // by which every pair amplitude b_i b_j / <b>^2 is divided.
            if (nc && Occupancy_Refined(job, p)) {
                double count = 0.0;
                for (const auto& a : A) count += double(multip) * double(a.Occ);
                const double avg = std::size_t(k) < ph.Avg_Scatt.size() ? double(ph.Avg_Scatt[std::size_t(k)]) : 0.0;
                const bool follow_b = !ph.Formula_Given && count > 0.0 && avg != 0.0;
                for (const auto& a : A) {
                    if (a.Occ_Code <= 0 || a.Occ_Code > nc) continue;
                    const double dcount = double(multip) * double(a.Occ_Mult);  // cell sites by the parameter
                    const double drho = ph.Dns < 0.0f ? dcount / double(cell.volume) : 0.0;
                    // The pair sum is per atom present: 1 / count moves too.
                    double dlnamp = count > 0.0 ? -dcount / count : 0.0;
                    if (follow_b) {
                        const double b = Scattering_Power(pat.Radiation, a.Chem_Symbol.empty() ? a.Label : a.Chem_Symbol);
                        dlnamp += -2.0 * dcount * (b - avg) / count / avg;
                    }
                    for (int i = 0; i < npts; ++i) {
                        const double Rr = pat.R[std::size_t(i)];
                        const double pairs = PG[po + std::size_t(i)] + Four_Pi * double(ph.Rho0) * Rr;
                        (*J)(o + std::size_t(i), std::size_t(a.Occ_Code - 1)) +=
                            float((dlnamp * pairs - Four_Pi * drho * Rr) * Dmp[o + std::size_t(i)] * fr * Env[po + std::size_t(i)] * sc);
                    }
                }
            }
        }
    }
    // Per pattern: the scale, the pattern and fraction columns, the termination.
    for (int k = 0; k < NP; ++k) {
        PDF_Pattern& pat = job.Patterns[std::size_t(k)];
        const std::size_t o = std::size_t(offset[std::size_t(k)]);
        const double sc = pat.Scalef;
        // G_Calc from the phase sums in double, as the one-phase calculation does.
        for (int i = 0; i < pat.Npts; ++i) {
            double g = 0.0;
            for (int p = 0; p < NF; ++p) {
                const std::size_t po = std::size_t(p) * std::size_t(T) + o + std::size_t(i);
                g += Dmp[o + std::size_t(i)] * double(job.Phases[std::size_t(p)].xfract) * PG[po] * Env[po];
            }
            if (nc) {
                const int c_s = na_code(NA_Pattern_Entry(job, k, NA_Scalef)), c_d = na_code(NA_Pattern_Entry(job, k, NA_Qdamp));
                if (c_s && c_s <= nc) (*J)(o + std::size_t(i), std::size_t(c_s - 1)) += float(g * na_mult(NA_Pattern_Entry(job, k, NA_Scalef)));
                const double Rr = pat.R[std::size_t(i)];
                if (c_d && c_d <= nc)
                    (*J)(o + std::size_t(i), std::size_t(c_d - 1)) +=
                        float(-g * sc * double(pat.Qdamp) * Rr * Rr * na_mult(NA_Pattern_Entry(job, k, NA_Qdamp)));
                for (int p = 0; p < NF; ++p) {
                    const std::size_t po = std::size_t(p) * std::size_t(T) + o + std::size_t(i);
                    const int c_x = na_code(NA_Phase_Entry(job, p, NA_xfract));
                    if (c_x && c_x <= nc && p < NF - 1) {
                        // The last fraction is 1 minus the others.
                        const std::size_t pl = std::size_t(NF - 1) * std::size_t(T) + o + std::size_t(i);
                        (*J)(o + std::size_t(i), std::size_t(c_x - 1)) +=
                            float(Dmp[o + std::size_t(i)] * sc * (Env[po] * PG[po] - Env[pl] * PG[pl]) * na_mult(NA_Phase_Entry(job, p, NA_xfract)));
                    }
                    const int c_z = na_code(NA_Phase_Entry(job, p, NA_Size));
                    if (c_z && c_z <= nc)
                        (*J)(o + std::size_t(i), std::size_t(c_z - 1)) +=
                            float(Dmp[o + std::size_t(i)] * sc * double(job.Phases[std::size_t(p)].xfract) * dEnv[po] * PG[po] *
                                  na_mult(NA_Phase_Entry(job, p, NA_Size)));
                }
            }
            pat.G_Calc[std::size_t(i)] = float(g * sc);
        }
        if (pat.Qmax_On && pat.Npts > 0) {
            Terminate_At_Qmax(pat.G_Calc.data(), pat.Npts, pat.Qmax, pat.Dr);
            for (int c = 0; c < nc; ++c) Terminate_At_Qmax(&(*J)(o, std::size_t(c)), pat.Npts, pat.Qmax, pat.Dr);
        }
    }
}

void Compute_PDF_Derivatives_Plain(Job& job, LTCX_Math::Matrix<float>* J, int threads) {
    Compute_PDF_Derivatives(job, J, threads, true);
}

}  // namespace Pairwell
