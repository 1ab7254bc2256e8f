// G(r) of every pattern over all phases in one pass, with the derivative of
// every point by every refined parameter: each pair's Gaussian depends on
// its distance r, its width W and its weight w, so a parameter enters
// through dr, dW and dw alone and its column is the sum over the pairs of
// dr dg/dr + dW dg/dW + dw g/w on the pair's window.
//
// The parts: the cell's terms of a phase (Cell_Terms_Of); the pairs a
// phase draws, kept from call to call (Make_Pairs, Pairs_Hold); one pair's
// Gaussian and terms (Draw_Pair, Pair_Terms); a phase's pass on one
// pattern in tasks and waves (Draw_Phase); its G and columns finished
// (Finish_Phase); each pattern's scale, fractions and termination
// (Finish_Patterns).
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

// The codes and multipliers of the non-atomic parameters (none when the
// list was not made for the job).
struct NA_Codes {
    const Job& job;
    bool have;
    explicit NA_Codes(const Job& j)
        : job(j), have(int(j.NA_Params.Par.size()) >= 3 * j.N_Patterns + 11 * j.N_Phases) {}
    int Code(int e) const { return have ? job.NA_Params.Par[std::size_t(e)].Code : 0; }
    double Mult(int e) const { return double(job.NA_Params.Par[std::size_t(e)].Multiplier); }
};

// ln V by the six cell parameters (angles in degrees).
std::array<double, 6> Log_Volume_Derivatives(const Cell_Type& c) {
    double ca[3], sa[3];
    for (int k = 0; k < 3; ++k)
        ca[k] = std::cos(double(c.angles[std::size_t(k)]) * Deg), sa[k] = std::sin(double(c.angles[std::size_t(k)]) * Deg);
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

// The cell's part of the derivatives of phase p: the codes and multipliers
// of its six cell parameters, the metric G by each (angles per degree),
// the reciprocal lengths a* by each and ln V by each, with the relations
// its crystal system forces folded in.
struct Cell_Terms {
    int code[6]{};
    double mult[6]{};
    double dG[6][3][3]{};
    double dN[6][3]{};
    std::array<double, 6> dlnV{};
    bool any = false;
};

Cell_Terms Cell_Terms_Of(const Job& job, int p, int nc, const NA_Codes& na) {
    Cell_Terms t;
    const Cell_Type& cell = job.Cells[std::size_t(p)];
    for (int q = 0; q < 6; ++q) {
        t.code[q] = nc ? na.Code(NA_Phase_Entry(job, p, NA_Cell + q)) : 0;
        t.mult[q] = t.code[q] ? na.Mult(NA_Phase_Entry(job, p, NA_Cell + q)) : 0.0;
        t.any = t.any || t.code[q] != 0;
    }
    double dG0[6][3][3]{};
    double L[3], ca[3], sa[3];
    for (int k = 0; k < 3; ++k) {
        L[k] = cell.lengths[std::size_t(k)];
        ca[k] = std::cos(double(cell.angles[std::size_t(k)]) * Deg);
        sa[k] = std::sin(double(cell.angles[std::size_t(k)]) * Deg);
    }
    // G = [a^2, ab cg, ac cb; ., b^2, bc ca; ., ., c^2]
    for (int k = 0; k < 3; ++k) {
        const int m = (k + 1) % 3, n = (k + 2) % 3;
        dG0[k][k][k] = 2.0 * L[k];
        // the angle between k and m is the one opposite n
        dG0[k][k][m] = dG0[k][m][k] = L[m] * ca[n];
        dG0[k][k][n] = dG0[k][n][k] = L[n] * ca[m];
        // angle k lies between axes m and n
        dG0[3 + k][m][n] = dG0[3 + k][n][m] = -L[m] * L[n] * sa[k] * Deg;
    }
    const auto dlnV0 = Log_Volume_Derivatives(cell);
    // The reciprocal lengths by the cell (a* = b c sin(alpha) / V), for the
    // widths of anisotropic pairs: s2 = D'G N S N G D / D'G D with N =
    // diag(a*, b*, c*) and S the two atoms' U summed.
    double dN0[6][3]{};
    for (int k = 0; k < 3; ++k) {
        const double rl = cell.rlengths[std::size_t(k)];
        const double cot = std::cos(double(cell.angles[std::size_t(k)]) * Deg) / std::sin(double(cell.angles[std::size_t(k)]) * Deg);
        for (int c = 0; c < 6; ++c) {
            double dl = -dlnV0[std::size_t(c)];
            if (c < 3 && c != k) dl += 1.0 / double(cell.lengths[std::size_t(c)]);
            if (c == 3 + k) dl += cot * Deg;
            dN0[c][k] = rl * dl;
        }
    }
    const auto moves = Cell_Moves(job.SpGs[std::size_t(p)]);
    for (int q = 0; q < 6; ++q)
        for (int c = 0; c < 6; ++c) {
            const double w = moves[std::size_t(q)][std::size_t(c)];
            if (w == 0.0) continue;
            for (int a = 0; a < 3; ++a) {
                for (int b = 0; b < 3; ++b) t.dG[q][a][b] += w * dG0[c][a][b];
                t.dN[q][a] += w * dN0[c][a];
            }
            t.dlnV[std::size_t(q)] += w * dlnV0[std::size_t(c)];
        }
    return t;
}

// The widths of phase p as a list of pairs bounds them: per atom (the
// asymmetric ones, then the supercell's) the isotropic and anisotropic
// shares of sigma^2; the bound of the width's factor f = r^2 Qb^2 + 1 -
// d1/r - d2/r^2 over r in [f_lo, f_hi] (the largest Qbroad of the
// patterns); the ratio's: RCUT's and that of a sharpening factor beyond 1.
struct Width_Bounds {
    std::vector<double> iso, aniso;
    double f = 0.0, ratio = 0.0;
};
Width_Bounds Widths_Of(const Job& job, int p, const Pair_Atoms& atoms, bool sharp, double f_lo, double f_hi) {
    Width_Bounds w;
    // An anisotropic atom's Biso widens no pair.
    const auto iso = [](char is, double biso) { return is ? std::max(0.0, biso) * 0.012665148 : 0.0; };
    for (std::size_t i = 0; i < atoms.UA.size(); ++i)
        w.iso.push_back(iso(atoms.Iso_A[i], atoms.Biso_A[i])), w.aniso.push_back(Row_Bound(atoms.UA[i]));
    for (std::size_t j = 0; j < atoms.UB.size(); ++j)
        w.iso.push_back(iso(atoms.Iso_B[j], atoms.Biso_B[j])), w.aniso.push_back(Row_Bound(atoms.UB[j]));
    double qb2 = 0.0;
    for (const auto& pat : job.Patterns) qb2 = std::max(qb2, double(pat.Qbroad) * double(pat.Qbroad));
    const PDF_Phase& ph = job.Phases[std::size_t(p)];
    w.f = f_hi * f_hi * qb2 + 1.0 + std::max(0.0, -double(ph.delta1)) / f_lo +
          std::max(0.0, -double(ph.delta2)) / (f_lo * f_lo);
    double s = 1.0;
    if (sharp) {
        const double f = ph.Sharpf;
        s = ph.Sharp_Model == "EXPONENT" ? (f >= 0.0 ? 1.0 : std::max(1.0, std::expm1(-f * f_hi)))
                                         : std::max(1.0, std::fabs(f));
    }
    w.ratio = std::max(1.0, std::fabs(double(ph.Sratio))) * s;
    return w;
}

// Where the grids of the patterns reach, a step beyond either end ([low,
// high]), and the widened range of distances their pairs are drawn from.
struct Grid_Reach {
    double low = HUGE_VAL, high = -HUGE_VAL, range_lo = HUGE_VAL, range_hi = -HUGE_VAL;
};

// Whether the pairs `kept` holds still hold every pair of phase p that can
// reach a grid: made for this phase, its atoms and tasks, grids that reach
// no farther, the same sharpened pairs, within the strain and moves of
// Pairs_Cover_Moves, and no width bound beyond its margin.
bool Pairs_Hold(const Job& job, int p, const Derivative_Pairs& kept, const Pair_Atoms& atoms, const char* sharp,
                int ntask, const Grid_Reach& g) {
    const double low = g.low, high = g.high, range_lo = g.range_lo, range_hi = g.range_hi;
    const int nA = int(atoms.UA.size()), nB = int(atoms.UB.size());
    if (kept.Made.Phase != p || kept.N_Asym != nA || kept.N_Super != nB || kept.Found.size() != std::size_t(ntask))
        return false;
    if (!(low >= kept.Low && high <= kept.High)) return false;
    if (!(range_lo >= kept.F_Lo && range_hi <= kept.F_Hi)) return false;
    const std::size_t n_sharp = sharp ? std::size_t(nA) * std::size_t(nB) : 0;
    if (kept.Sharp.size() != n_sharp || (n_sharp && std::memcmp(kept.Sharp.data(), sharp, n_sharp) != 0)) return false;
    if (!Pairs_Cover_Moves(job, kept.Made, p, atoms.Frame)) return false;
    const Width_Bounds now = Widths_Of(job, p, atoms, sharp != nullptr, kept.F_Lo, kept.F_Hi);
    const double grow = 1.0 + Pair_Width_Margin;
    if (!(now.f <= kept.F_Bound * grow) || !(now.ratio <= kept.Ratio_Bound)) return false;
    for (std::size_t a = 0; a < now.iso.size(); ++a)
        if (!(now.iso[a] <= kept.Iso_Width[a] * grow) || !(now.aniso[a] <= kept.Aniso_Width[a] * grow)) return false;
    return true;
}

// The reach of a Gaussian of sigma^2 bound s2 beyond its centre, with the
// width margin, and the distances [lo, hi] from which it reaches the grids
// [low, high] once the cell has strained by Pair_Strain_Margin and the atoms
// moved by Pair_Move_Margin (hi at most cap).
void Reach_Bounds(double s2, const Width_Bounds& w, double low, double high, double cap, double& lo, double& hi) {
    const double grow = 1.0 + Pair_Width_Margin;
    const double reach = 3.75 * 2.35482 * std::sqrt(s2 * grow * w.f * grow) * w.ratio * (1.0 + 1.0e-6);
    hi = (high + reach + Pair_Move_Margin) / (1.0 - Pair_Strain_Margin) * (1.0 + 1.0e-9);
    lo = (low - reach - Pair_Move_Margin) / (1.0 + Pair_Strain_Margin) * (1.0 - 1.0e-9);
    if (!(hi < cap)) hi = cap;
    if (!(lo > 0.0)) lo = 0.0;
}

// Makes the pairs of phase p that the pass draws, whose distances lie in
// [range_lo, range_hi] as the cell now stands: the pairs (i, j, t), found
// from the bins of the supercell's atoms near atom i, whose width bound
// Pair_Width_Margin above the widths as they stand brings them within 3.75
// of that width of the grids' reach [low, high] once the cell has strained
// by Pair_Strain_Margin and the atoms moved by Pair_Move_Margin; each
// atom's by (j, t), task by task of the pass.
void Make_Pairs(Job& job, int p, Derivative_Pairs& kept, const Pair_Atoms& atoms, const char* sharp, int nJB,
                const Grid_Reach& g, int threads) {
    const double low = g.low, high = g.high, range_lo = g.range_lo, range_hi = g.range_hi;
    const int nA = int(atoms.UA.size()), nB = int(atoms.UB.size());
    const Pair_Frame& frame = atoms.Frame;
    Record_Pairs_Made(job, p, frame, kept.Made);
    kept.Low = low, kept.High = high;
    // The distances of the pairs drawn while these are kept: the range as a
    // strain of the margin may move it (never below its floor of 0.1 A).
    const double f_lo = std::max(range_lo * (1.0 - Pair_Strain_Margin), 0.1 * (1.0 - 1.0e-6));
    const double f_hi = range_hi * (1.0 + Pair_Strain_Margin);
    kept.F_Lo = f_lo, kept.F_Hi = f_hi;
    kept.Sharp.assign(sharp, sharp + (sharp ? std::size_t(nA) * std::size_t(nB) : 0));
    kept.N_Asym = nA, kept.N_Super = nB;
    const Width_Bounds w = Widths_Of(job, p, atoms, sharp != nullptr, f_lo, f_hi);
    kept.Iso_Width = w.iso, kept.Aniso_Width = w.aniso, kept.F_Bound = w.f, kept.Ratio_Bound = w.ratio;
    kept.Found.assign(std::size_t(nA) * std::size_t(nJB), {});
    ++job.Deriv_Pairs_Made;
    double iso_B = 0.0, aniso_B = 0.0;
    for (int j = 0; j < nB; ++j)
        iso_B = std::max(iso_B, w.iso[std::size_t(nA + j)]), aniso_B = std::max(aniso_B, w.aniso[std::size_t(nA + j)]);
    // The farthest a drawn pair may lie: the widened range as the strain may
    // stretch it, moved.
    const double cap = (f_hi + Pair_Move_Margin) / (1.0 - Pair_Strain_Margin) * (1.0 + 1.0e-9) + 1.0e-9;
    const Cell_Type& super = job.Super_Cells[std::size_t(p)];
    const double density = double(nB) / std::max(double(super.volume), 1.0e-3);
    Pair_Cells cells;
    cells.Set(frame, std::max(2.0, std::cbrt(6.0 / std::max(density, 1.0e-12))));
    // About 40 operations a pair found.
    const long work = long(double(nA) * std::min(double(nB) * 1.0e4, density * 4.18879 * cap * cap * cap + 1.0) * 40.0);
    const int nthreads = std::min(threads > 0 ? threads : omp_get_max_threads(), LTCX_Threads::Threads_For(work));
#pragma omp parallel num_threads(nthreads) if (work >= LTCX_Threads::Min_Parallel_Work && nthreads > 1)
    {
        std::vector<std::uint64_t> found;
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < nA; ++i) {
            found.clear();
            const bool iso_i = atoms.Iso_A[std::size_t(i)];
            double lo_i = 0.0, hi_i = 0.0;
            Reach_Bounds(std::max(iso_i ? w.iso[std::size_t(i)] + iso_B : 0.0, w.aniso[std::size_t(i)] + aniso_B), w,
                         low, high, cap, lo_i, hi_i);
            cells.Near(frame.A[std::size_t(i)], hi_i, lo_i, [&](int j, const Triple& t, double, double, double, double r2) {
                const std::size_t aj = std::size_t(nA) + std::size_t(j);
                const bool iso = iso_i && atoms.Iso_B[std::size_t(j)];
                double lo = 0.0, hi = 0.0;
                Reach_Bounds(iso ? w.iso[std::size_t(i)] + w.iso[aj] : w.aniso[std::size_t(i)] + w.aniso[aj], w, low,
                             high, cap, lo, hi);
                // (A translation beyond the packed field lies beyond any cell the
                // readers take.)
                if (r2 <= hi * hi && r2 >= lo * lo && std::abs(t[0]) < Packed_T_Half &&
                    std::abs(t[1]) < Packed_T_Half && std::abs(t[2]) < Packed_T_Half)
                    found.push_back(Pack_Pair(j, t));
            });
            std::sort(found.begin(), found.end());
            // Each run of supercell atoms to its task.
            std::size_t from = 0;
            for (int jb = 0; jb < nJB; ++jb) {
                const int j_end = int(long(jb + 1) * nB / nJB);
                std::size_t to = from;
                while (to < found.size() && Packed_J(found[to]) < j_end) ++to;
                kept.Found[std::size_t(i) * std::size_t(nJB) + std::size_t(jb)].assign(found.begin() + std::ptrdiff_t(from),
                                                                                        found.begin() + std::ptrdiff_t(to));
                from = to;
            }
        }
    }
}

// What every pair of phase p takes in the pass: its atoms and their frame,
// the cell's terms, the codes of its deltas and sharpening, the pairs drawn
// (kept, or with every_t each translation for each pair of atoms), the
// tasks (atom i, a run of supercell atoms).
struct Phase_Pass {
    const Job* job = nullptr;
    int p = 0, nA = 0, nB = 0, nc = 0, nJB = 1, ntask = 0;
    const Pair_Atoms* atoms = nullptr;
    const Cell_Type* cell = nullptr;
    const Space_Group_Type* spg = nullptr;
    Cell_Terms cells;
    int d1_code = 0, d2_code = 0, sh_code = 0;
    double d1_mult = 0.0, d2_mult = 0.0, sh_mult = 0.0;
    double rcut = 0.0, sratio = 1.0, sf = 1.0;
    bool exponent = false;
    const char* sharp = nullptr;
    float multip = 1.0f;
    std::array<int, 3> sup{1, 1, 1};
    const std::vector<std::vector<std::uint64_t>>* kept = nullptr;
    std::vector<Triple> every_t;  // by triple
};

// One pattern's part: its grid, its pair range and broadening.
struct Pattern_Pass {
    int k = 0, npts = 0, qb_code = 0;
    double Rmin = 0.0, Dr = 0.0, inv_Dr = 0.0, lo2 = 0.0, hi2 = 0.0, qb = 0.0, qb2 = 0.0, qb_mult = 0.0;
    double d1 = 0.0, d2 = 0.0;
};

// The pairs of task t by (j, t): f(j, t).
template <class F>
void Task_Pairs(const Phase_Pass& P, int t, F&& f) {
    if (P.kept) {
        for (const std::uint64_t e : (*P.kept)[std::size_t(t)]) f(Packed_J(e), Packed_T(e));
        return;
    }
    const int jb = t % P.nJB;
    for (int j = int(long(jb) * P.nB / P.nJB), e = int(long(jb + 1) * P.nB / P.nJB); j < e; ++j)
        for (const Triple& tr : P.every_t) f(j, tr);
}

// What a pair of atoms (i, j) gives every pair it makes: the parent of j,
// the weight, the widths' tensor or Biso sum, whether it is sharpened (at
// the translation as the job writes it), the operator that made j.
struct Atom_Pair {
    int i = 0, j = 0, pj = 0;
    double w = 0.0, s2iso = 0.0, Qs[9]{};
    bool iso = false, sharp_j = false;
    Triple written{};
    const LTCX_Math::Mat3<int>* R = nullptr;
};

Atom_Pair Atom_Pair_Of(const Phase_Pass& P, const Pattern_Pass& Q, int i, int j) {
    const Job& job = *P.job;
    const auto& A = job.Asym_Atoms[std::size_t(P.p)].Atom;
    const auto& B = job.Supercell_Atoms[std::size_t(P.p)].Atom;
    const auto& gen = job.Gen_Operator[std::size_t(P.p)];
    Atom_Pair a;
    a.i = i, a.j = j, a.pj = job.Parent[std::size_t(P.p)][std::size_t(j)];
    const auto& ai = A[std::size_t(i)];
    const auto& kinds = job.Scatts[std::size_t(Q.k)][std::size_t(P.p)];
    const int kind = kinds.Kind[std::size_t(a.pj * kinds.nA + i)];
    const double occ_scale = double(P.multip) / double(ai.Mult);  // c_i = occ_i Mg / Mult_i
    a.w = double(ai.Mult) * (double(ai.Occ) * occ_scale) * double(kinds.Kinds[std::size_t(kind)].Amp) *
          double(B[std::size_t(j)].Occ);
    a.iso = P.atoms->Iso_A[std::size_t(i)] && P.atoms->Iso_B[std::size_t(j)];
    a.s2iso = (P.atoms->Biso_A[std::size_t(i)] + P.atoms->Biso_B[std::size_t(j)]) * 0.012665148;
    for (int m = 0; m < 9; ++m) a.Qs[m] = P.atoms->UA[std::size_t(i)][std::size_t(m)] + P.atoms->UB[std::size_t(j)][std::size_t(m)];
    a.sharp_j = P.sharp && gen[std::size_t(j)] == 1 && P.sharp[std::size_t(j) * std::size_t(P.nA) + std::size_t(i)];
    a.written = P.atoms->Frame.Written(i, j);
    a.R = &P.spg->SymOp[std::size_t(std::max(gen[std::size_t(j)], 1) - 1)].Rotation;
    return a;
}

// One pair as it stands: its Cartesian displacement d, the same in
// unit-cell fractions D, its distance, sigma^2 along it (and U d), the
// broadening factor f, the sharpening factor s (e = exp(-sf r) for
// EXPONENT) and the width W.
struct Pair_Shape {
    double d[3], D[3], r2, r, Qd[3], s2, f, e, s, W;
    bool sharpened;
};

// False for a pair out of its pattern's range or dropped (s2 < 0 or f < 0).
bool Shape_Of(const Phase_Pass& P, const Pattern_Pass& Q, const Atom_Pair& a, const Triple& t, Pair_Shape& g) {
    const Pair_Frame& fr = P.atoms->Frame;
    const Vec3d tc = fr.Cartesian(t);
    const Vec3d &bj = fr.B[std::size_t(a.j)], &ai = fr.A[std::size_t(a.i)];
    const Vec3d &fj = fr.B_Frac[std::size_t(a.j)], &fi = fr.A_Frac[std::size_t(a.i)];
    for (int m = 0; m < 3; ++m) {
        g.d[m] = bj[std::size_t(m)] + tc[std::size_t(m)] - ai[std::size_t(m)];
        g.D[m] = (fj[std::size_t(m)] + t[std::size_t(m)] - fi[std::size_t(m)]) * P.sup[std::size_t(m)];
    }
    g.r2 = g.d[0] * g.d[0] + g.d[1] * g.d[1] + g.d[2] * g.d[2];
    if (g.r2 < Q.lo2 || g.r2 > Q.hi2) return false;
    g.r = std::sqrt(g.r2);
    for (int m = 0; m < 3; ++m) g.Qd[m] = a.Qs[m * 3] * g.d[0] + a.Qs[m * 3 + 1] * g.d[1] + a.Qs[m * 3 + 2] * g.d[2];
    g.s2 = a.iso ? a.s2iso : (g.d[0] * g.Qd[0] + g.d[1] * g.Qd[1] + g.d[2] * g.Qd[2]) / g.r2;
    g.f = g.r2 * Q.qb2 + 1.0 - Q.d1 / g.r - Q.d2 / g.r2;
    if (g.s2 < 0.0 || g.f < 0.0) return false;
    g.sharpened = a.sharp_j && t == a.written;
    g.e = g.sharpened && P.exponent ? std::exp(-P.sf * g.r) : 0.0;
    g.s = g.sharpened ? (P.exponent ? 1.0 - g.e : P.sf) : 1.0;
    g.W = 2.35482 * std::sqrt(g.s2 * g.f) * (g.r < P.rcut ? P.sratio : 1.0) * std::fabs(g.s);
    return true;
}

// What the width of a pair gives every parameter: d ln W by ln f and by
// sigma^2, and by r besides sigma^2 (through f and the EXPONENT model's s).
struct Width_Logs {
    double f, s2, dr;
};
Width_Logs Width_Logs_Of(const Phase_Pass& P, const Pattern_Pass& Q, const Pair_Shape& g) {
    Width_Logs l;
    l.f = 0.5 / g.f, l.s2 = g.s2 > 0.0 ? 0.5 / g.s2 : 0.0;
    l.dr = l.f * (2.0 * g.r * Q.qb2 + Q.d1 / g.r2 + 2.0 * Q.d2 / (g.r2 * g.r)) +
           (g.sharpened && P.exponent ? P.sf * g.e / g.s : 0.0);
    return l;
}

// A geometric parameter moving the pair's displacement by ed (Cartesian).
Pair_Term Geometric_Term(const Atom_Pair& a, const Pair_Shape& g, const Width_Logs& l, int col, const double* ed) {
    const double dr = (g.d[0] * ed[0] + g.d[1] * ed[1] + g.d[2] * ed[2]) / g.r;
    double ds2 = 0.0;
    if (!a.iso) ds2 = 2.0 * (g.Qd[0] * ed[0] + g.Qd[1] * ed[1] + g.Qd[2] * ed[2]) / g.r2 - 2.0 * g.s2 * dr / g.r;
    return {col, dr, g.W * (l.dr * dr + l.s2 * ds2), 0.0};
}

// The widths' own parameters: Qbroad, the deltas, the sharpening.
void Width_Terms_Of(const Phase_Pass& P, const Pattern_Pass& Q, const Pair_Shape& g, const Width_Logs& l,
                    std::vector<Pair_Term>& terms) {
    const double r = g.r, r2 = g.r2, W = g.W;
    if (Q.qb_code) terms.push_back({Q.qb_code - 1, 0.0, W * l.f * 2.0 * r2 * Q.qb * Q.qb_mult, 0.0});
    if (P.d1_code) terms.push_back({P.d1_code - 1, 0.0, -W * l.f / r * P.d1_mult, 0.0});
    if (P.d2_code) terms.push_back({P.d2_code - 1, 0.0, -W * l.f / r2 * P.d2_mult, 0.0});
    if (P.sh_code && g.sharpened)
        terms.push_back({P.sh_code - 1, 0.0, W * (P.exponent ? r * g.e / g.s : 1.0 / P.sf) * P.sh_mult, 0.0});
}

// The cell's parameters.
void Cell_Pair_Terms(const Phase_Pass& P, const Atom_Pair& a, const Pair_Shape& g, const Width_Logs& l,
                     std::vector<Pair_Term>& terms) {
    const Job& job = *P.job;
    const auto& ai = job.Asym_Atoms[std::size_t(P.p)].Atom[std::size_t(a.i)];
    const auto& aj = job.Supercell_Atoms[std::size_t(P.p)].Atom[std::size_t(a.j)];
    const Cell_Type& cell = *P.cell;
    const double r = g.r, r2 = g.r2, W = g.W, s2 = g.s2;
    const double dlnW_dr = l.dr, lnW_s2 = l.s2;
    // Cell parameters: r^2 = D' G D in unit-cell fractions; an
    // anisotropic pair's s2 = D'G N S N G D / r^2 moves too.
    const auto& D = g.D;
    double h[3] = {}, u[3] = {}, vv[3] = {};
    if (!a.iso && s2 > 0.0) {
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
        if (!P.cells.code[c]) continue;
        double v = 0.0, dnum = 0.0;
        for (int a1 = 0; a1 < 3; ++a1)
            for (int b1 = 0; b1 < 3; ++b1) {
                v += D[a1] * P.cells.dG[c][a1][b1] * D[b1];
                dnum += 2.0 * D[a1] * P.cells.dG[c][a1][b1] * vv[b1];
            }
        const double mult = P.cells.mult[c];
        const double dr = 0.5 * v / r * mult;
        double ds2 = 0.0;
        if (!a.iso && s2 > 0.0) {
            for (int k2 = 0; k2 < 3; ++k2) dnum += 2.0 * h[k2] * P.cells.dN[c][k2] * u[k2];
            ds2 = (dnum - s2 * v) / r2 * mult;
        }
        terms.push_back({P.cells.code[c] - 1, dr, W * (dlnW_dr * dr + lnW_s2 * ds2), 0.0});
    }
}

// The parameters of atom i and of the parent of j: positions, occupancies,
// Biso or U.
void Atom_Pair_Terms(const Phase_Pass& P, const Atom_Pair& a, const Pair_Shape& g, const Width_Logs& l,
                     std::vector<Pair_Term>& terms) {
    const Job& job = *P.job;
    const auto& A = job.Asym_Atoms[std::size_t(P.p)].Atom;
    const auto& ai = A[std::size_t(a.i)];
    const auto& ap = A[std::size_t(a.pj)];
    const Cell_Type& cell = *P.cell;
    const auto& M = cell.Cr_Orth_cel;
    const auto& R = *a.R;
    const double r2 = g.r2, W = g.W, s2 = g.s2, lnW_s2 = l.s2;
    const auto geometric = [&](int col, const double* ed) { terms.push_back(Geometric_Term(a, g, l, col, ed)); };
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
    if (a.iso && s2 > 0.0) {
        if (ai.Biso_Code) terms.push_back({ai.Biso_Code - 1, 0.0, W * lnW_s2 * 0.012665148 * ai.Biso_Mult, 0.0});
        if (ap.Biso_Code) terms.push_back({ap.Biso_Code - 1, 0.0, W * lnW_s2 * 0.012665148 * ap.Biso_Mult, 0.0});
    }
    if (!a.iso && s2 > 0.0) {
        // y = M' d; atom i: y_k y_l a*_k a*_l; parent: z = R' (a* y).
        double y[3], z[3];
        for (int m = 0; m < 3; ++m)
            y[m] = (double(M[0][std::size_t(m)]) * g.d[0] + double(M[1][std::size_t(m)]) * g.d[1] +
                    double(M[2][std::size_t(m)]) * g.d[2]) *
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
}

// The parameters a pair moves: dr, dW and d ln w of each.
void Pair_Terms(const Phase_Pass& P, const Pattern_Pass& Q, const Atom_Pair& a, const Pair_Shape& g,
                std::vector<Pair_Term>& terms) {
    terms.clear();
    const Width_Logs l = Width_Logs_Of(P, Q, g);
    Width_Terms_Of(P, Q, g, l, terms);
    if (P.cells.any) Cell_Pair_Terms(P, a, g, l, terms);
    Atom_Pair_Terms(P, a, g, l, terms);
}

// A thread's work arrays for one pair's window: g, dg/dr and dg/dW.
struct Pair_Scratch {
    std::vector<Pair_Term> terms;
    std::vector<float> g, gr, gw;
};

// The Gaussian of pair (a, t) onto out (G, then one sum per column, npts
// each) and its derivative terms onto the columns; false when it is not
// drawn (out of range or dropped).
bool Draw_Pair(const Phase_Pass& P, const Pattern_Pass& Q, const Atom_Pair& a, const Triple& t, float* out,
               Pair_Scratch& s) {
    Pair_Shape g;
    if (!Shape_Of(P, Q, a, t, g)) return false;
    const double r = g.r, W = g.W, w = a.w;
    const int npts = Q.npts;
    // The window of +-2.15 W clamped to the grid.
    const double u1 = (r - 2.15 * W - Q.Rmin) * Q.inv_Dr, u2 = (r + 2.15 * W - Q.Rmin) * Q.inv_Dr;
    const long last = npts - 1;
    const long i1 = u1 < 0.0 ? 0 : std::min(last, long(std::min(u1 + 0.5, 4.0e18)));
    const long i2 = u2 < 0.0 ? 0 : std::min(last, long(std::min(u2 + 0.5, 4.0e18)));
    if (W <= 0.0) {
        // Zero width: the unit area on the nearest point, no derivative.
        const double u = (r - Q.Rmin) * Q.inv_Dr;
        const long kk = u < 0.0 ? (u > -0.5 ? 0 : -1) : long(u + 0.5);
        if (kk >= 0 && kk < npts) out[kk] += float(w / Q.Dr);
        return true;
    }
    const double inv_W = 1.0 / W, ga = 2.7725887 * inv_W * inv_W, g0 = w * 0.93943727 * inv_W;
    const long n = i2 - i1 + 1;
    s.g.resize(std::size_t(n));
    {
        const double x = Q.Rmin + double(i1) * Q.Dr - r;
        double v = g0 * std::exp(-ga * x * x), q = std::exp(-ga * (2.0 * x * Q.Dr + Q.Dr * Q.Dr));
        const double qq = std::exp(-2.0 * ga * Q.Dr * Q.Dr);
        for (long m = 0; m < n; ++m) {
            s.g[std::size_t(m)] = float(v);
            out[i1 + m] += float(v);
            v *= q;
            q *= qq;
        }
    }
    if (P.nc == 0) return true;
    Pair_Terms(P, Q, a, g, s.terms);
    if (s.terms.empty()) return true;
    // dg/dr = g 2a x, dg/dW = g (2a x^2 - 1) / W, x = R - r.
    s.gr.resize(std::size_t(n));
    s.gw.resize(std::size_t(n));
    {
        const float x0 = float(Q.Rmin + double(i1) * Q.Dr - r), dxf = float(Q.Dr), a2 = float(2.0 * ga), iw = float(inv_W);
        float* gr = s.gr.data();
        float* gw = s.gw.data();
        const float* gb = s.g.data();
        for (long m = 0; m < n; ++m) {
            const float xx = x0 + float(m) * dxf, gm = gb[m];
            gr[m] = gm * a2 * xx;
            gw[m] = gm * (a2 * xx * xx - 1.0f) * iw;
        }
    }
    for (const Pair_Term& pt : s.terms) {
        if (pt.col < 0 || pt.col >= P.nc) continue;
        float* col = out + std::size_t(npts) * std::size_t(1 + pt.col) + i1;
        const float cr = float(pt.dr), cw = float(pt.dW), cl = float(pt.dlnw);
        const float* gr = s.gr.data();
        const float* gw = s.gw.data();
        const float* gb = s.g.data();
#pragma omp simd
        for (long m = 0; m < n; ++m) col[m] += cr * gr[m] + cw * gw[m] + cl * gb[m];
    }
    return true;
}

// The pass of phase P on pattern Q: per task G, then nc column sums, npts
// each, into `total` (double); the tasks go in waves whose sums take at
// most Work.Wave_Bytes (a few tasks a thread at least), each wave's added
// in task order: the bits of one wave. Returns the pairs drawn.
long Draw_Phase(Job& job, const Phase_Pass& P, const Pattern_Pass& Q, long drawn, int threads) {
    const int npts = Q.npts, nc = P.nc, ntask = P.ntask;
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
        Pair_Scratch scratch;
        scratch.terms.reserve(64);
        for (int t0 = 0; t0 < ntask; t0 += wave) {
            const int t1 = std::min(ntask, t0 + wave);
#pragma omp for schedule(dynamic, 1)
            for (int t = t0; t < t1; ++t) {
                float* out = acc.data() + std::size_t(t - t0) * stride;
                std::fill(out, out + stride, 0.0f);
                const int i = t / P.nJB;
                Atom_Pair a;
                a.j = -1;
                Task_Pairs(P, t, [&](int j, const Triple& tr) {
                    if (j != a.j) a = Atom_Pair_Of(P, Q, i, j);
                    accepted += Draw_Pair(P, Q, a, tr, out, scratch);
                });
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
    return accepted;
}

// Per point of every pattern (rows from `offset`): the damping, the phase
// G's and their envelopes (phase, pattern) and the envelopes' derivatives.
struct Pass_Arrays {
    std::vector<int> offset;
    int T = 0;
};

// Phase P's G on pattern Q and its columns from the sums: the pair terms
// normalised, the number density by the cell and by the occupancies.
void Finish_Phase(Job& job, const Phase_Pass& P, const Pattern_Pass& Q, const Pass_Arrays& pa,
                  LTCX_Math::Matrix<float>* J, int threads) {
    const int p = P.p, k = Q.k, npts = Q.npts, nc = P.nc, nsum = 1 + nc;
    const PDF_Phase& ph = job.Phases[std::size_t(p)];
    const PDF_Pattern& pat = job.Patterns[std::size_t(k)];
    const Cell_Type& cell = *P.cell;
    const auto& A = job.Asym_Atoms[std::size_t(p)].Atom;
    auto& PG = job.Work.Phase_G;
    const auto& Env = job.Work.Env;
    const auto& Dmp = job.Work.Dmp;
    const auto& total = job.Work.Deriv_Sum;
    const double sites = Occupied_Per_Cell(job.Supercell_Atoms[std::size_t(p)], P.sup[0] * P.sup[1] * P.sup[2]);
    const std::size_t o = std::size_t(pa.offset[std::size_t(k)]), po = std::size_t(p) * std::size_t(pa.T) + o;
    const double fr = ph.xfract, sc = pat.Scalef;
    const long fwork = long(npts) * long(nsum) * 8;
    const int fthreads = std::min(threads > 0 ? threads : omp_get_max_threads(), LTCX_Threads::Threads_For(fwork));
#pragma omp parallel for num_threads(fthreads) schedule(static) if (fwork >= LTCX_Threads::Min_Parallel_Work && fthreads > 1)
    for (int c = 0; c < nsum; ++c) {
        for (int i = 0; i < npts; ++i) {
            const double v = total[std::size_t(c) * std::size_t(npts) + std::size_t(i)];
            const double Rr = pat.R[std::size_t(i)];
            const double factor = Dmp[o + std::size_t(i)] * fr * Env[po + std::size_t(i)];
            if (c == 0) PG[po + std::size_t(i)] = Rr > 0.0 ? v / sites / Rr - Four_Pi * double(ph.Rho0) * Rr : 0.0;
            else if (Rr > 0.0) (*J)(o + std::size_t(i), std::size_t(c - 1)) += float(v / sites / Rr * factor * sc);
        }
    }
    if (!nc) return;
    // The number density follows the volume: -4 pi Rho0 R by the cell.
    for (int c = 0; c < 6; ++c) {
        const int code = P.cells.code[c];
        if (!code || code > nc) continue;
        const double dl = P.cells.dlnV[std::size_t(c)] * P.cells.mult[c];
        for (int i = 0; i < npts; ++i) {
            const double Rr = pat.R[std::size_t(i)];
            (*J)(o + std::size_t(i), std::size_t(code - 1)) +=
                float(Four_Pi * double(ph.Rho0) * Rr * dl * Dmp[o + std::size_t(i)] * fr * Env[po + std::size_t(i)] * sc);
        }
    }
    // A refined occupancy also moves what follows the cell contents: the
    // number density (-4 pi Rho0 R) and the mean scattering power <b>, by
    // which every pair amplitude b_i b_j / <b>^2 is divided.
    if (!Occupancy_Refined(job, p)) return;
    double count = 0.0;
    for (const auto& a : A) count += double(P.multip) * double(a.Occ);
    const double avg = std::size_t(k) < ph.Avg_Scatt.size() ? double(ph.Avg_Scatt[std::size_t(k)]) : 0.0;
    const bool follow_b = !ph.Formula_Given && count > 0.0 && avg != 0.0;
    for (const auto& a : A) {
        if (a.Occ_Code <= 0 || a.Occ_Code > nc) continue;
        const double dcount = double(P.multip) * double(a.Occ_Mult);  // cell sites by the parameter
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

// Per pattern: G_Calc from the phase sums in double (as the one-phase
// calculation does), the scale, damping, fraction and size columns, the
// termination at Qmax.
void Finish_Patterns(Job& job, const Pass_Arrays& pa, LTCX_Math::Matrix<float>* J, int nc, const NA_Codes& na) {
    const int NP = job.N_Patterns, NF = job.N_Phases;
    const auto& Dmp = job.Work.Dmp;
    const auto& PG = job.Work.Phase_G;
    const auto& Env = job.Work.Env;
    const auto& dEnv = job.Work.dEnv;
    for (int k = 0; k < NP; ++k) {
        PDF_Pattern& pat = job.Patterns[std::size_t(k)];
        const std::size_t o = std::size_t(pa.offset[std::size_t(k)]);
        const double sc = pat.Scalef;
        const int c_s = nc ? na.Code(NA_Pattern_Entry(job, k, NA_Scalef)) : 0;
        const int c_d = nc ? na.Code(NA_Pattern_Entry(job, k, NA_Qdamp)) : 0;
        for (int i = 0; i < pat.Npts; ++i) {
            double g = 0.0;
            for (int p = 0; p < NF; ++p) {
                const std::size_t po = std::size_t(p) * std::size_t(pa.T) + o + std::size_t(i);
                g += Dmp[o + std::size_t(i)] * double(job.Phases[std::size_t(p)].xfract) * PG[po] * Env[po];
            }
            if (nc) {
                const std::size_t row = o + std::size_t(i);
                if (c_s && c_s <= nc) (*J)(row, std::size_t(c_s - 1)) += float(g * na.Mult(NA_Pattern_Entry(job, k, NA_Scalef)));
                const double Rr = pat.R[std::size_t(i)];
                if (c_d && c_d <= nc)
                    (*J)(row, std::size_t(c_d - 1)) +=
                        float(-g * sc * double(pat.Qdamp) * Rr * Rr * na.Mult(NA_Pattern_Entry(job, k, NA_Qdamp)));
                for (int p = 0; p < NF; ++p) {
                    const std::size_t po = std::size_t(p) * std::size_t(pa.T) + row;
                    const int c_x = na.Code(NA_Phase_Entry(job, p, NA_xfract));
                    if (c_x && c_x <= nc && p < NF - 1) {
                        // The last fraction is 1 minus the others.
                        const std::size_t pl = std::size_t(NF - 1) * std::size_t(pa.T) + row;
                        (*J)(row, std::size_t(c_x - 1)) += float(Dmp[row] * sc * (Env[po] * PG[po] - Env[pl] * PG[pl]) *
                                                                 na.Mult(NA_Phase_Entry(job, p, NA_xfract)));
                    }
                    const int c_z = na.Code(NA_Phase_Entry(job, p, NA_Size));
                    if (c_z && c_z <= nc)
                        (*J)(row, std::size_t(c_z - 1)) +=
                            float(Dmp[row] * sc * double(job.Phases[std::size_t(p)].xfract) * dEnv[po] * PG[po] *
                                  na.Mult(NA_Phase_Entry(job, p, NA_Size)));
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

// The damping of every pattern and the size envelopes of every phase.
void Prepare_Arrays(Job& job, Pass_Arrays& pa, bool plain, const NA_Codes& na) {
    const int NP = job.N_Patterns, NF = job.N_Phases;
    pa.offset.assign(std::size_t(NP) + 1, 0);
    for (int k = 0; k < NP; ++k) {
        PDF_Pattern& pat = job.Patterns[std::size_t(k)];
        if (int(pat.R.size()) != pat.Npts) Make_Grid(pat);
        pat.G_Calc.assign(std::size_t(pat.Npts), 0.0f);
        pa.offset[std::size_t(k) + 1] = pa.offset[std::size_t(k)] + pat.Npts;
    }
    pa.T = pa.offset[std::size_t(NP)];
    auto& w = job.Work;
    w.Dmp.assign(std::size_t(pa.T), 1.0);
    w.Phase_G.assign(std::size_t(pa.T) * std::size_t(NF), 0.0);
    w.Env.assign(std::size_t(pa.T) * std::size_t(NF), 1.0);
    w.dEnv.assign(std::size_t(pa.T) * std::size_t(NF), 0.0);
    for (int k = 0; k < NP; ++k) {
        const PDF_Pattern& pat = job.Patterns[std::size_t(k)];
        if (pat.Qdamp > 0.0f)
            for (int i = 0; i < pat.Npts; ++i) {
                const double x = double(pat.Qdamp) * double(pat.R[std::size_t(i)]);
                w.Dmp[std::size_t(pa.offset[std::size_t(k)] + i)] = std::exp(-0.5 * x * x);
            }
    }
    std::vector<float> envf, denvf;
    for (int p = 0; p < NF; ++p) {
        const PDF_Phase& ph = job.Phases[std::size_t(p)];
        const int size_code = na.Code(NA_Phase_Entry(job, p, NA_Size));
        for (int k = 0; k < NP; ++k) {
            const PDF_Pattern& pat = job.Patterns[std::size_t(k)];
            if (plain || ph.Size <= 0.001f || pat.Npts == 0) continue;
            envf.resize(std::size_t(pat.Npts));
            denvf.resize(std::size_t(pat.Npts));
            Size_Envelope(pat.R.data(), pat.Npts, ph.Size, ph.Size_Order, envf.data(), size_code ? denvf.data() : nullptr);
            const std::size_t o = std::size_t(p) * std::size_t(pa.T) + std::size_t(pa.offset[std::size_t(k)]);
            for (int i = 0; i < pat.Npts; ++i) {
                w.Env[o + std::size_t(i)] = envf[std::size_t(i)];
                if (size_code) w.dEnv[o + std::size_t(i)] = denvf[std::size_t(i)];
            }
        }
    }
}

// Phase p's part of the pass, its pairs drawn (kept, made again when they
// no longer hold, or every translation of the widened range).
void Phase_Of_Pass(Job& job, int p, int nc, bool any_sharp, const NA_Codes& na, const Pair_Atoms& atoms, int threads,
                   Phase_Pass& P) {
    const PDF_Phase& ph = job.Phases[std::size_t(p)];
    P.job = &job, P.p = p, P.nc = nc;
    P.nA = int(atoms.UA.size()), P.nB = int(atoms.UB.size());
    P.atoms = &atoms;
    P.cell = &job.Cells[std::size_t(p)];
    P.spg = &job.SpGs[std::size_t(p)];
    P.multip = float(std::max(P.spg->Multiplicity, 1));
    P.sup = ph.Supcel;
    P.cells = Cell_Terms_Of(job, p, nc, na);
    const auto code = [&](int w, double& mult) {
        const int c = nc ? na.Code(NA_Phase_Entry(job, p, w)) : 0;
        mult = c ? na.Mult(NA_Phase_Entry(job, p, w)) : 0.0;
        return c;
    };
    P.d1_code = code(NA_delta1, P.d1_mult), P.d2_code = code(NA_delta2, P.d2_mult), P.sh_code = code(NA_Sharpf, P.sh_mult);
    P.rcut = ph.Rcut, P.sratio = ph.Sratio, P.sf = ph.Sharpf;
    P.exponent = ph.Sharp_Model == "EXPONENT";
    P.sharp = any_sharp && std::size_t(p) < job.Sharp_Pairs.size() && !job.Sharp_Pairs[std::size_t(p)].empty()
                  ? job.Sharp_Pairs[std::size_t(p)].data()
                  : nullptr;
    P.nJB = std::clamp(P.nB / 8, 1, 8), P.ntask = P.nA * P.nJB;
    const float D = Longest_Cell_Diagonal(job.Super_Cells[std::size_t(p)]);
    Grid_Reach g;
    for (const PDF_Pattern& pat : job.Patterns) {
        if (pat.Npts == 0) continue;
        g.low = std::min(g.low, double(pat.Rmin) - double(pat.Dr));
        g.high = std::max(g.high, double(pat.Rmin) + double(pat.Npts - 1) * double(pat.Dr) + double(pat.Dr));
        g.range_lo = std::min(g.range_lo, double(std::max(pat.Rmin - D, 0.1f)));
        g.range_hi = std::max(g.range_hi, double(pat.Rmax + D));
    }
    P.kept = nullptr;
    P.every_t.clear();
    if (job.Every_Pair) {
        std::vector<Vec3f> list;
        Pair_Translations(job.Super_Cells[std::size_t(p)], float(g.range_lo), float(g.range_hi), list);
        for (const Vec3f& t : list) P.every_t.push_back({int(t[0]), int(t[1]), int(t[2])});
        std::sort(P.every_t.begin(), P.every_t.end());
        return;
    }
    if (job.Deriv_Pairs.size() != std::size_t(job.N_Phases)) job.Deriv_Pairs.resize(std::size_t(job.N_Phases));
    Derivative_Pairs& pairs = job.Deriv_Pairs[std::size_t(p)];
    if (!Pairs_Hold(job, p, pairs, atoms, P.sharp, P.ntask, g)) Make_Pairs(job, p, pairs, atoms, P.sharp, P.nJB, g, threads);
    P.kept = &pairs.Found;
}

}  // namespace

void Compute_PDF_Derivatives(Job& job, LTCX_Math::Matrix<float>* J, int threads, bool plain) {
    const int NP = job.N_Patterns, NF = job.N_Phases;
    const int nc = J ? job.N_Refined : 0;
    const NA_Codes na(job);
    job.N_Gaussians = 0;
    Pass_Arrays pa;
    Prepare_Arrays(job, pa, plain, na);
    bool any_sharp = false;
    for (const auto& p : job.Phases) any_sharp = any_sharp || (p.Sharp_On && !plain);
    if (any_sharp && job.Sharp_Pairs.size() != job.Phases.size()) {
        std::vector<int> modes;
        std::string message;
        for (const auto& p : job.Phases) modes.push_back(p.Dist_Mode);
        if (!Write_Sharpened_Distances(job, modes, job.Code, false, LTCX_Refcodes::Restraints, message))
            job.Sharp_Pairs.assign(job.Phases.size(), {});
    }
    Pair_Atoms& atoms = job.Work.Atoms;
    Phase_Pass P;
    for (int p = 0; p < NF; ++p) {
        for (auto& a : job.Asym_Atoms[std::size_t(p)].Atom) a.Occ_Mult = Occupancy_Multiplier(a, job.SpGs[std::size_t(p)]);
        if (job.Asym_Atoms[std::size_t(p)].N_Atoms == 0 || job.Supercell_Atoms[std::size_t(p)].N_Atoms == 0) continue;
        Make_Pair_Atoms(job, p, atoms);
        Phase_Of_Pass(job, p, nc, any_sharp, na, atoms, threads, P);
        long drawn = 0;  // the pairs each pattern's pass visits
        if (P.kept)
            for (const auto& list : *P.kept) drawn += long(list.size());
        else
            drawn = long(P.nA) * long(P.nB) * long(P.every_t.size());
        const float D = Longest_Cell_Diagonal(job.Super_Cells[std::size_t(p)]);
        for (int k = 0; k < NP; ++k) {
            const PDF_Pattern& pat = job.Patterns[std::size_t(k)];
            if (pat.Npts == 0) continue;
            Pattern_Pass Q;
            Q.k = k, Q.npts = pat.Npts;
            Q.qb_code = nc ? na.Code(NA_Pattern_Entry(job, k, NA_Qbroad)) : 0;
            Q.qb_mult = Q.qb_code ? na.Mult(NA_Pattern_Entry(job, k, NA_Qbroad)) : 0.0;
            const float rlo = std::max(pat.Rmin - D, 0.1f), rhi = pat.Rmax + D;
            Q.lo2 = double(rlo) * rlo, Q.hi2 = double(rhi) * rhi;
            Q.Rmin = pat.Rmin, Q.Dr = pat.Dr, Q.inv_Dr = 1.0 / Q.Dr;
            Q.qb = pat.Qbroad, Q.qb2 = Q.qb * Q.qb;
            Q.d1 = job.Phases[std::size_t(p)].delta1, Q.d2 = job.Phases[std::size_t(p)].delta2;
            job.N_Gaussians += Draw_Phase(job, P, Q, drawn, threads);
            Finish_Phase(job, P, Q, pa, J, threads);
        }
    }
    Finish_Patterns(job, pa, J, nc, na);
}

void Compute_PDF_Derivatives_Plain(Job& job, LTCX_Math::Matrix<float>* J, int threads) {
    Compute_PDF_Derivatives(job, J, threads, true);
}

}  // namespace Pairwell
