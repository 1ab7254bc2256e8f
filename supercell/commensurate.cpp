// The commensurate supercell search: candidates ia a x ib b x ic c judged in
// parallel (their reflections generated per thread) and bookkept in scan
// order, so every row, tie and line is that of the serial scan.
#include <algorithm>
#include <cmath>
#include <ostream>

#include <omp.h>

#include "math/fixed_format.hpp"
#include "math/sorting.hpp"
#include "math/threads.hpp"
#include "supercell/supercell.hpp"

namespace Supercell {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {
constexpr float Rad = 0.0174533f, Deg = 57.2958f;
}

// Takes a, b, c and the angles in degrees and gives the reciprocal cell. The cell must have a
// volume and no angle of 0 or 180, since V and the sines are divisors. For 10 x 10.5 x 11 with
// right angles, V is 1155 and astar 0.1.
Recip recip(const float cell[6]) {
    Recip g;
    const float ca = std::cos(Rad * cell[3]), cb = std::cos(Rad * cell[4]), cg = std::cos(Rad * cell[5]);
    const float sa = std::sin(Rad * cell[3]), sb = std::sin(Rad * cell[4]), sg = std::sin(Rad * cell[5]);
    g.V = cell[0] * cell[1] * cell[2] * std::sqrt(std::fabs(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg));
    g.astar = cell[1] * cell[2] * sa / g.V;
    g.bstar = cell[0] * cell[2] * sb / g.V;
    g.cstar = cell[0] * cell[1] * sg / g.V;
    float cas = (cb * cg - ca) / (sb * sg), cbs = (ca * cg - cb) / (sa * sg), cgs = (ca * cb - cg) / (sa * sb);
    g.sin_as = std::sqrt(std::fabs(1 - cas * cas));
    g.sin_bs = std::sqrt(std::fabs(1 - cbs * cbs));
    g.sin_gs = std::sqrt(std::fabs(1 - cgs * cgs));
    // Rounding can push a cosine just past 1, where acos gives NaN. The cross terms below use the
    // clamped values as well.
    cas = std::clamp(cas, -1.0f, 1.0f), cbs = std::clamp(cbs, -1.0f, 1.0f), cgs = std::clamp(cgs, -1.0f, 1.0f);
    g.angles[0] = std::acos(cas) * Deg, g.angles[1] = std::acos(cbs) * Deg, g.angles[2] = std::acos(cgs) * Deg;
    g.a2 = g.astar * g.astar, g.b2 = g.bstar * g.bstar, g.c2 = g.cstar * g.cstar;
    g.g23 = 2 * g.bstar * g.cstar * cas;
    g.g31 = 2 * g.cstar * g.astar * cbs;
    g.g12 = 2 * g.astar * g.bstar * cgs;
    return g;
}

// Length of the reciprocal vector h k l, that is 1/d. The l h term takes its h from h[3], so
// callers must pass the triple twice, as genh does.
float qval(const Recip& g, const int h[6]) {
    const float x = float(h[0]), y = float(h[1]), z = float(h[2]);
    return std::sqrt(x * x * g.a2 + y * y * g.b2 + z * z * g.c2 + g.g23 * y * z + g.g31 * z * float(h[3]) +
                     g.g12 * x * y);
}

// Bounds from the direct lengths: |h| <= |H| a for every H, in any cell.
void genh(const Recip& g, const float cell[6], float s_max, int Ind, Reflection_List& out) {
    // The clamp comes before the conversion, so a huge length can't overflow int; the added 1
    // covers truncation and rounding. S_max 0.5 and a length of 10 give 5 + 1 = 6.
    auto bound = [&](float length) {
        return int(std::clamp(s_max * length, 0.0f, float(Max_Reflections))) + 1;
    };
    out.hmax = bound(cell[0]), out.kmax = bound(cell[1]), out.lmax = bound(cell[2]);
    out.dstar.clear(), out.h.clear(), out.k.clear(), out.l.clear();
    // Starting k or l at 0 leaves out reflections taken to be equivalent by sign. That holds for
    // Ind 2 if alpha and gamma are 90, and for Ind 3 if all three angles are. Other values scan
    // both signs.
    const int k0 = Ind == 2 || Ind == 3 ? 0 : -out.kmax;
    const int l0 = Ind == 3 ? 0 : -out.lmax;
    for (int h = 0; h <= out.hmax; ++h)
        for (int k = k0; k <= out.kmax; ++k)
            for (int l = l0; l <= out.lmax; ++l) {
                // Keeps one of each pair H and -H in the plane h = 0, and drops the origin: 0 1 0
                // and 0 -1 1 stay, 0 -1 0 and 0 1 -1 go.
                if (h == 0 && !(l >= 0 && (k > 0 || l != 0))) continue;
                if (out.count() >= Max_Reflections) return;
                const int hh[6] = {h, k, l, h, k, l};
                const float s = qval(g, hh);
                if (s <= s_max) out.dstar.push_back(s), out.h.push_back(h), out.k.push_back(k), out.l.push_back(l);
            }
}

// Of a 32-bit draw the upper 24 bits remain, which a float holds exactly, so the largest result is
// 16777215 / 16777216 and 1 is not reached.
float Draw_Uniform(Supercell_State& s) { return float(s.generator() >> 8) * (1.0f / 16777216.0f); }

// With at most one trial v.basic stays as the caller set it; otherwise each call overwrites it.
// The draws advance the shared generator, so their number and order decide the cells of later
// trials.
void cell_setup(Supercell_State& s) {
    Supercell_Var& v = s.supercell_var;
    if (v.NTRIALS <= 1) return;
    const int sys = v.CSYSTEM >= 1 && v.CSYSTEM <= 7 ? v.CSYSTEM : 1;
    const Cell_Draw_Rule& rule = Cell_Draw_Table[sys - 1];
    for (int d = 0; d < rule.drawn_count; ++d) {
        const int p = rule.drawn[d];
        v.basic[p] = v.cell_min[p] + (v.cell_max[p] - v.cell_min[p]) * Draw_Uniform(s);
    }
    // Runs after the draws, as it copies drawn values: from[1] = 0 would set b to the new a. An
    // entry below -1 leaves the parameter alone.
    for (int p = 0; p < 6; ++p) {
        if (rule.from[p] == -1) v.basic[p] = rule.fixed[p];
        else if (rule.from[p] >= 0) v.basic[p] = v.basic[rule.from[p]];
    }
}

namespace {

// R (a fraction) of the lines against the list, -1 when a line has no
// reflection in its window; the closest of each line when asked.
float Judge(const Supercell_Var& v, const Reflection_List& L, int* closest) {
    const int n = L.count();
    const float* d = L.dstar.data();
    float r = 0;
    for (int i = 0; i < v.NOBS; ++i) {
        const float di = v.dstar[i], e = v.window[i];
        int matches = 0, at = -1;
        float best = 0;
        // At most Max_Matches reflections in the window are compared, in list order, so the
        // closest is the closest among those.
        for (int j = 0; j < n && matches < Max_Matches; ++j)
            if (std::fabs(d[j] - di) <= e) {
                // Relative deviation, so the observed value must not be 0: 0.2 against 0.201 adds
                // 0.005. R is the sum over the lines, not their mean.
                const float q = std::fabs(di - d[j]) / di;
                if (matches == 0 || q < best) best = q, at = j;
                ++matches;
            }
        if (matches == 0) return -1.0f;
        if (closest) closest[i] = at;
        r += best;
    }
    return r;
}

void Candidate_Cell(const Supercell_Var& v, int ia, int ib, int ic, float cell[6]) {
    cell[0] = float(ia) * v.basic[0], cell[1] = float(ib) * v.basic[1], cell[2] = float(ic) * v.basic[2];
    cell[3] = v.basic[3], cell[4] = v.basic[4], cell[5] = v.basic[5];
}

// The candidate again, serially, for the closest reflections of a new best.
void Record(Supercell_Var& v, const Solution_Row& row, int row_no, Closest_Record& rec) {
    float cell[6];
    Candidate_Cell(v, row.ia, row.ib, row.ic, cell);
    // Overwrites v.recip and v.reflections, which all candidates share, so this may be called from
    // the serial scan but not from the parallel loop.
    v.recip = recip(cell);
    genh(v.recip, cell, v.S_max, v.Ind, v.reflections);
    int closest[Max_Obs];
    // The result can be ignored: a row exists only if the same calculation found a match for each
    // line, so closest is filled up to NOBS.
    Judge(v, v.reflections, closest);
    rec.row = row_no;
    for (int i = 0; i < v.NOBS; ++i) {
        const int j = closest[i];
        rec.dstar[i] = v.reflections.dstar[std::size_t(j)];
        rec.hkl[i][0] = v.reflections.h[std::size_t(j)];
        rec.hkl[i][1] = v.reflections.k[std::size_t(j)];
        rec.hkl[i][2] = v.reflections.l[std::size_t(j)];
    }
}

// 1/Q, or asterisks for Q = 0 (R = 0): no division.
std::string Fom_Text(float q, int w, int d) { return q > 0 ? Fmt_F(1.0 / double(q), w, d) : std::string(std::size_t(w), '*'); }

void Both(Supercell_State& s, const std::string& line) {
    mess(s, line);
    *s.sup << line << '\n';
}

std::string Cell_Text(const float c[6]) {
    std::string t;
    for (int p = 0; p < 6; ++p) t += Fmt_F(c[p], 10, 4);
    return t;
}

void Best_Block(Supercell_State& s, const Closest_Record& rec, bool by_r) {
    Supercell_Var& v = s.supercell_var;
    std::ostream& o = *s.sup;
    const Solution_Row& row = v.rows[std::size_t(rec.row - 1)];
    mess(s, "");
    o << '\n';
    Both(s, by_r ? " => Best solution for  R_factor (This may be unreliable for big cells) = " + Fmt_F(row.r, 8, 4)
                 : " => Best solution for  F.O.M (Preferred criterion) = " + Fom_Text(row.q, 8, 1));
    o << " => The basic cell is:" << Cell_Text(row.cell) << '\n';
    const std::string cell = " => The best cell is:" + Fmt_I(row.ia, 2) + "a x" + Fmt_I(row.ib, 2) + "b x" +
                             Fmt_I(row.ic, 2) + "c";
    Both(s, by_r ? cell + "   (F.O.M. = " + Fom_Text(row.q, 8, 1) + " )" : cell + "  (R_factor = " + Fmt_F(row.r, 8, 4) + " )");
    o << " => The observed and calculated values are:\n\n"
      << "   h   k   l   2theta(obs) 2theta(cal)    Sobs        Scal      " << "  Diff\n";
    for (int i = 0; i < v.NOBS; ++i) {
        const float dc = rec.dstar[i];
        // Bragg's law, 2 theta = 2 asin(lambda dstar / 2); 1.5406 and 0.5 give about 45.31
        // degrees. The limit of 1 keeps asin defined when dstar is out of reach for this
        // wavelength.
        const float tc = 2 * std::asin(std::min(1.0f, v.lambda * dc / 2)) * Deg;
        o << Fmt_I(rec.hkl[i][0], 4) << Fmt_I(rec.hkl[i][1], 4) << Fmt_I(rec.hkl[i][2], 4) << "  "
          << Fmt_F(v.two_theta[i], 10, 4) << "  " << Fmt_F(tc, 10, 4) << "  " << Fmt_F(v.dstar[i], 10, 5) << "  "
          << Fmt_F(dc, 10, 5) << "  " << Fmt_F(v.dstar[i] - dc, 10, 5) << '\n';
    }
}

void Ordering(Supercell_State& s, bool by_r) {
    Supercell_Var& v = s.supercell_var;
    std::ostream& o = *s.sup;
    const int n = int(v.rows.size());
    std::vector<float> key(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) key[std::size_t(i)] = by_r ? v.rows[std::size_t(i)].r : v.rows[std::size_t(i)].q;
    std::vector<int> order(static_cast<std::size_t>(n));
    // Sort_R fills order with row numbers counted from 1, hence the - 1 below. The rows themselves
    // stay in place, so the row numbers in best_r and best_q remain valid.
    LTCX_Math_General::Sort_R(key, n, order);
    o << (by_r ? "\n => ORDERING by R_factor\n" : "\n => ORDERING by F.O.M.\n") << "\n => The best "
      << LTCX_Format::Fmt_I_Wide(v.Nsol, 3) << " solutions are:\n\n";
    const bool trials = v.NTRIALS >= 2;
    o << "   N    Cell indices       R_factor   No.of Reflections   F.O.M." << (trials ? "      Basic Cell" : "")
      << '\n';
    for (int rank = 0; rank < v.Nsol; ++rank) {
        const Solution_Row& row = v.rows[std::size_t(order[std::size_t(rank)] - 1)];
        o << Fmt_I(rank + 1, 4) << " (" << Fmt_I(row.ia, 5) << Fmt_I(row.ib, 5) << Fmt_I(row.ic, 5) << " )    "
          << Fmt_F(row.r, 8, 4) << "     " << Fmt_I(row.nref, 10) << Fom_Text(row.q, 14, 3);
        if (trials) o << Cell_Text(row.cell);
        o << '\n';
    }
}

}  // namespace

// Each trial sets a basic cell, judges its multiples in parallel into judged, then turns the
// accepted ones into rows in a serial pass. Reseeding makes the draws repeat from call to call.
// The result is false if no row was found or none is to be listed.
bool superlattice(Supercell_State& s) {
    Supercell_Var& v = s.supercell_var;
    std::ostream& o = *s.sup;
    v.rows.clear();
    v.best_r = Closest_Record{}, v.best_q = Closest_Record{};
    v.table_full = false;
    s.generator.seed(s.seed);
    float best_R = 9999999.0f, best_Q = 9999999.0f;
    const int na = std::max(v.IaMax, 0), nb = std::max(v.IbMax, 0), nc = std::max(v.IcMax, 0);
    const long long candidates = (long long)na * nb * nc;
    struct Judged {
        float r;
        int nref;
    };
    std::vector<Judged> judged;
    std::vector<Reflection_List> lists;
    for (int trial = 1; trial <= v.NTRIALS && !v.table_full; ++trial) {
        cell_setup(s);
        // Work: the reflections of all candidates (ia ib ic times the basic
        // cell's) looked at by every line.
        const Recip basic = recip(v.basic);
        const double per_basic = 2.1 * double(v.S_max) * v.S_max * v.S_max * double(basic.V > 0 ? basic.V : 1);
        // The sum of ia ib ic over all candidates is the product of three sums n (n + 1) / 2; for
        // 4 x 4 x 4 it is 10 x 10 x 10 = 1000.
        const double sum_multiples = 0.125 * double(na) * (na + 1) * double(nb) * (nb + 1) * double(nc) * (nc + 1);
        const double work_d = std::min(per_basic * sum_multiples * (10.0 + v.NOBS), 1e15);
        const long work = long(work_d);
        const int nt = s.threads > 0 ? s.threads : LTCX_Threads::Threads_For(work);
        const bool parallel = nt > 1 && candidates > 1 && work >= LTCX_Threads::Min_Parallel_Work;
        judged.assign(std::size_t(candidates), Judged{-1.0f, 0});
        // One list per thread, indexed by thread number, so no two threads share a buffer; the
        // lists keep their memory for the next trial.
        lists.resize(std::size_t(nt));
#pragma omp parallel for schedule(dynamic, 1) num_threads(nt) if (parallel)
        for (long long c = 0; c < candidates; ++c) {
            Reflection_List& L = lists[std::size_t(omp_get_thread_num())];
            // ic runs fastest. With nb = nc = 4, c = 27 gives ia = 27 / 16 + 1 = 2, ib = 6 % 4 + 1
            // = 3 and ic = 3 + 1 = 4. The serial pass must decode c the same way.
            const int ia = int(c / ((long long)nb * nc)) + 1, ib = int((c / nc) % nb) + 1, ic = int(c % nc) + 1;
            float cell[6];
            Candidate_Cell(v, ia, ib, ic, cell);
            genh(recip(cell), cell, v.S_max, v.Ind, L);
            judged[std::size_t(c)] = {Judge(v, L, nullptr), L.count()};
        }
        for (long long c = 0; c < candidates; ++c) {
            const Judged& j = judged[std::size_t(c)];
            if (j.r < 0) continue;
            if (int(v.rows.size()) >= Max_Rows) {
                v.table_full = true;
                Both(s, " => The table of solutions is full (" + std::to_string(Max_Rows) +
                            " rows): the search stops here");
                break;
            }
            Solution_Row row;
            row.ia = int(c / ((long long)nb * nc)) + 1, row.ib = int((c / nc) % nb) + 1, row.ic = int(c % nc) + 1;
            // A low q is good, and its inverse is printed as F.O.M.: r = 0.02 with 500 reflections
            // gives q = 0.1 and F.O.M. 10. The factor nref counts against big cells, which match
            // lines more easily.
            row.nref = j.nref, row.r = j.r, row.q = j.r * 0.01f * float(j.nref);
            std::copy(v.basic, v.basic + 6, row.cell);
            v.rows.push_back(row);
            const int no = int(v.rows.size());
            const std::string head = " => SOLUTION No:" + Fmt_I(no, 5) + " (" + Fmt_I(row.ia, 3) + Fmt_I(row.ib, 3) +
                                     Fmt_I(row.ic, 3) + " )";
            // Strictly less, so the first of equal rows in scan order stays the best.
            if (row.r < best_R) {
                best_R = row.r;
                Record(v, row, no, v.best_r);
                Both(s, head + "  R_factor:" + Fmt_F(row.r, 12, 4));
            }
            if (row.q < best_Q) {
                best_Q = row.q;
                Record(v, row, no, v.best_q);
                Both(s, head + "  F.O.M.:" + Fom_Text(row.q, 14, 4));
            }
        }
    }
    if (v.rows.empty()) {
        Both(s, " => There is no SOLUTION!");
        return false;
    }
    Best_Block(s, v.best_r, true);
    Best_Block(s, v.best_q, false);
    // Ordering reads Nsol rows without a check of its own, so the limit must be set first. The
    // smaller value stays in v.Nsol after the call.
    v.Nsol = std::min(v.Nsol, int(v.rows.size()));
    if (v.Nsol == 0) return false;
    Ordering(s, true);
    Ordering(s, false);
    (void)o;
    return true;
}

}  // namespace Supercell
