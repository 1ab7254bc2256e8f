// The propagation-vector grid search: the parents of the basic cell, the
// grid sized from the smallest window (with the tolerance dialogue), the
// scan in parallel over blocks bookkept in scan order, and the report.
#include <algorithm>
#include <cmath>
#include <ostream>

#include <omp.h>

#include "math/fixed_format.hpp"
#include "math/threads.hpp"
#include "supercell/supercell.hpp"

namespace Supercell {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_I_Wide;

namespace {

// Searches a grid of propagation vectors for those whose satellites match the observed lines,
// working on the values input_data left in s.supercell_var. vectrix first has Fill_Parent_State
// build the parent reflections, then fixes the number of steps per axis, from the given ranges or
// from a tolerance the user may change. Threads compute one R-factor per grid point into a block,
// and a serial pass over that block counts, lists and ranks. The report is written from the ranked
// list and from the satellites kept for the best vector.
constexpr float Deg = 57.2958f;

// Components of the k ranges (within 100) and harmonics of them are
// written whole when they outgrow the field.
std::string K3(const float k[3], int w, int d) {
    using LTCX_Format::Fmt_F_Wide;
    return Fmt_F_Wide(k[0], w, d) + Fmt_F_Wide(k[1], w, d) + Fmt_F_Wide(k[2], w, d);
}

// The lines that share the kernel with the program Vectrix: parents, metric,
// observations and windows.
void Fill_Parent_State(Supercell_Var& v) {
    // p refers to v.parents itself, so what is generated here stays in the state, where the scan
    // and the report read it.
    Vectrix::Vectrix_State& p = v.parents;
    Vectrix::Search_Input& in = p.input;
    std::copy(v.cell, v.cell + 6, in.cell);
    in.lattice = v.Lattice_Type >= 1 && v.Lattice_Type <= 5 ? v.Lattice_Type : 1;  // others: no condition
    in.harmonic = v.Harmonics;
    in.n_obs = v.NOBS;
    for (int i = 0; i < v.NOBS; ++i) in.dstar[i] = v.dstar[i], in.window[i] = v.window[i];
    // The box reaches as far as the satellites of the vectors searched can.
    in.special_vectors = false;
    const float range[6] = {v.Kx_min, v.Kx_max, v.Ky_min, v.Ky_max, v.Kz_min, v.Kz_max};
    // The array alternates lower and upper ends, so a % 2 yields 0, 1 for each axis, the unit
    // range. vectrix stores that same range in v only after this call, which is why the members
    // are not read when Conditions is 0.
    for (int a = 0; a < 6; ++a) in.k_range[a] = v.Conditions != 0 ? range[a] : float(a % 2);
    // Input and metric are complete before Generate_Parents is handed the state.
    p.metric = Vectrix::Reciprocal_Metric(in.cell);
    Vectrix::Generate_Parents(p);
}

// Grid steps along one axis for tolerance t, or -1 when too many.
int Steps(float star, float t) {
    // Rounding and then adding one always exceeds star/t, so a step along the axis is shorter than
    // the tolerance. For star 0.2 and t 0.003 the ratio 66.67 gives 68 steps of 0.00294.
    const double n = std::round(double(star) / double(t)) + 1;  // halves away from zero
    // Compared while still a double: a tiny tolerance can give a ratio that no int holds. The
    // negated test also turns a NaN into -1.
    return n > Max_Divisions || !(n >= 1) ? -1 : int(n);
}

// Tells both the user and the results why the run ends. Being void, it lets vectrix leave with a
// single return.
void No_Search(Supercell_State& s, float t) {
    mess(s, " => No search: the grid is too fine for the tolerance");
    *s.sup << " => No search: the grid is too fine for the tolerance " << LTCX_Format::Fmt_F_Wide(t, 8, 6) << '\n';
}

}  // namespace

// Expects a state that input_data accepted for the k-vector search, with at least one line and
// positive windows. It leaves the ranking in v.ranked and the best vector in v.best_k, with its
// satellites in snap_position and snap_dstar.
void vectrix(Supercell_State& s) {
    Supercell_Var& v = s.supercell_var;
    std::ostream& o = *s.sup;
    // Must come first: the sizes and axis lengths below are read from the state it fills.
    Fill_Parent_State(v);
    const Vectrix::Vectrix_State& P = v.parents;
    const int nref = int(P.parents.size());
    o << "\n => Calculated H,K,L(MAX) =" << Fmt_I_Wide(P.hmax, 3) << Fmt_I_Wide(P.kmax, 3) << Fmt_I_Wide(P.lmax, 3) << '\n'
      << " => Total number of generated parent reflections: " << Fmt_I(nref, 5) << '\n';
    // The diagonal terms of the reciprocal metric are squared lengths, so their roots are the
    // lengths of a*, b* and c*.
    const float astar = std::sqrt(P.metric.g11), bstar = std::sqrt(P.metric.g22), cstar = std::sqrt(P.metric.g33);

    float wx = 1, wy = 1, wz = 1;
    if (v.Conditions == 0) {
        v.Kx_min = v.Ky_min = v.Kz_min = 0, v.Kx_max = v.Ky_max = v.Kz_max = 1;
        float t = 1000.0f;
        // The narrowest window sets the step, so that the grid is fine enough for the most sharply
        // measured line.
        for (int i = 0; i < v.NOBS; ++i) t = std::min(t, v.window[i]);
        // Each pass sizes the grid for t and shows its cost before asking. The loop ends when the
        // user keeps the tolerance or input ends; a new value goes round again and is checked in
        // the same way.
        for (;;) {
            v.ndiv_a = Steps(astar, t), v.ndiv_b = Steps(bstar, t), v.ndiv_c = Steps(cstar, t);
            const bool too_fine = v.ndiv_a < 0 || v.ndiv_b < 0 || v.ndiv_c < 0;
            if (!too_fine) {
                // nx, ny and nz are the highest indices, not counts: 68 means the points 0 to 68.
                // Setting one to 0, as the axis and zero conditions do below, leaves index 0,
                // where the component is 0.
                v.nx = v.ndiv_a, v.ny = v.ndiv_b, v.nz = v.ndiv_c;
                if (v.axe == 1) v.ny = v.nz = 0;
                if (v.axe == 2) v.nx = v.nz = 0;
                if (v.axe == 3) v.nx = v.ny = 0;
                if (v.x_zero == 1) v.nx = 0;
                if (v.y_zero == 1) v.ny = 0;
                if (v.z_zero == 1) v.nz = 0;
                if (v.Lattice_Type == 1) v.nx = v.nx / 2 + 1, v.ny = v.ny / 2 + 1, v.nz = v.nz / 2 + 1;
                // The 1LL makes the product 64 bits wide. 1300 points on each axis already give
                // 2.197e9, more than a 32-bit int holds.
                v.points = (v.nx + 1LL) * (v.ny + 1LL) * (v.nz + 1LL);
                mess(s, " => The number of points is " + Fmt_I(v.points, 10) + " for tolerance " + LTCX_Format::Fmt_F_Wide(t, 6, 4));
            } else {
                mess(s, " => The grid is too fine for tolerance " + LTCX_Format::Fmt_F_Wide(t, 8, 6) + ": give a larger one");
            }
            mess(s, " => Do you want to chage the tolerance? (y/n): ");
            // Without a window, or once it is closed, the answer has no text and counts as no, so
            // the loop ends in this pass instead of waiting.
            const LTCX_UI::Typed_Line answer =
                s.window_module.kit && !s.window_module.closed ? s.window_module.kit->Read_Line(s.window_module.window)
                                                               : LTCX_UI::Typed_Line{};
            if (answer.status == LTCX_UI::Line_Status::Closed) s.window_module.closed = true;
            // End of input keeps the tolerance and goes on.
            const std::string a = answer.status == LTCX_UI::Line_Status::Ok ? answer.text : std::string();
            const auto first = a.find_first_not_of(' ');
            // Only the first character that is not a blank decides; anything but y or Y keeps the
            // tolerance.
            const bool yes = first != std::string::npos && (a[first] == 'y' || a[first] == 'Y');
            if (!yes) {
                // Here the numbers of steps include a -1, so there is no grid to go on with.
                if (too_fine) return No_Search(s, t);
                break;
            }
            mess(s, " => New tolerance in (1/Angstroms): ");
            // The kit needs no second test: this point is reached only after a yes, and that was
            // read from the kit.
            const LTCX_UI::Typed_Line value = s.window_module.kit->Read_Line(s.window_module.window);
            if (value.status == LTCX_UI::Line_Status::Closed) s.window_module.closed = true;
            if (value.status != LTCX_UI::Line_Status::Ok) {
                if (too_fine) return No_Search(s, t);
                break;  // end of input: the tolerance stays
            }
            const auto f = Vectrix::Fields(value.text);
            float nt = 0;
            if (f.empty() || !Vectrix::To_Float(f[0], nt) || !(nt > 0) || !std::isfinite(nt)) {
                mess(s, " => Not a positive tolerance: \"" + value.text + "\"");
                // The old t stays, so the next pass shows the same grid and asks again.
                continue;
            }
            // The new value sets the grid and the tolerance named when nothing is found. The
            // windows used for matching stay as they were read.
            t = nt, v.TOL = nt;
        }
        o << "\n => Brillouin Zone divided in " << Fmt_I(v.ndiv_a, 8) << " steps along a*\n"
          << " => Brillouin Zone divided in " << Fmt_I(v.ndiv_b, 8) << " steps along b*\n"
          << " => Brillouin Zone divided in " << Fmt_I(v.ndiv_c, 8) << " steps along c*\n\n";
    } else {
        wx = v.Kx_max - v.Kx_min, wy = v.Ky_max - v.Ky_min, wz = v.Kz_max - v.Kz_min;
        // A range narrower than 1e-6, or one whose ends are reversed, is held at its lower value
        // with index 0. Otherwise both ends belong to the grid: 0 to 0.5 in 10 steps gives the 11
        // points 0, 0.05 up to 0.5.
        v.nx = wx >= 1.0e-6f ? v.ndiv_a : 0;
        v.ny = wy >= 1.0e-6f ? v.ndiv_b : 0;
        v.nz = wz >= 1.0e-6f ? v.ndiv_c : 0;
        v.points = (v.nx + 1LL) * (v.ny + 1LL) * (v.nz + 1LL);
    }
    const std::string total = " =>  Total number of points in the grid :" + Fmt_I(v.points, 8);
    mess(s, total);
    o << '\n' << total << "\n\n";
    o << "     I from" << Fmt_I(0, 5) << " to" << Fmt_I(v.nx, 5) << "  for (Kxmin, Kxmax) = (" << Fmt_F(v.Kx_min, 8, 4)
      << Fmt_F(v.Kx_max, 8, 4) << ")\n"
      << "     J from" << Fmt_I(0, 5) << " to" << Fmt_I(v.ny, 5) << "  for (Kymin, Kymax) = (" << Fmt_F(v.Ky_min, 8, 4)
      << Fmt_F(v.Ky_max, 8, 4) << ")\n"
      << "     K from" << Fmt_I(0, 5) << " to" << Fmt_I(v.nz, 5) << "  for (Kzmin, Kzmax) = (" << Fmt_F(v.Kz_min, 8, 4)
      << Fmt_F(v.Kz_max, 8, 4) << ")\n\n";

    // The scan.
    const bool harm = v.Harmonics != 0;
    // Positions below nref are satellites of the vector itself, and those from nref on belong to
    // its harmonic. The report relies on this layout to find the parent.
    const int m = harm ? 2 * nref : nref;
    v.ranked.assign(std::size_t(v.Nsol), K_Entry{});
    // The best starts at 30 percent, so only a vector at or below that can take first place.
    v.best_R = 30.0f, v.visited = v.accepted = v.listed = 0;
    std::fill(v.best_k, v.best_k + 3, 0.0f);
    const long long ny1 = v.ny + 1LL, nz1 = v.nz + 1LL;
    // The steps divide by ndiv and not by nx: an axis held at index 0 gives 0 instead of 0/0, and
    // an axis with fewer points keeps its step length.
    const float dx = float(v.ndiv_a), dy = float(v.ndiv_b), dz = float(v.ndiv_c);
    // Splits the running number into three indices, with K changing fastest. For 3 points along b
    // and 4 along c, p = 17 gives 1, 1, 1, as 12 + 4 + 1 is 17. Both passes call it, so they get
    // the same vector for the same p.
    auto k_of = [&](long long p, float k[3], int idx[3]) {
        idx[0] = int(p / (ny1 * nz1)), idx[1] = int((p / nz1) % ny1), idx[2] = int(p % nz1);
        k[0] = wx * float(idx[0]) / dx + v.Kx_min;
        k[1] = wy * float(idx[1]) / dy + v.Ky_min;
        k[2] = wz * float(idx[2]) / dz + v.Kz_min;
    };
    auto skipped = [&](const int idx[3]) {
        return (v.x_eq_y == 1 && idx[0] != idx[1]) || (v.y_eq_z == 1 && idx[1] != idx[2]) ||
               (v.x_eq_z == 1 && idx[0] != idx[2]);
    };
    // Points are handled 32768 at a time, which bounds the memory for the R-factors and lets
    // progress appear after each block.
    const long long block = 1 << 15;
    const long work_per_point = long(m) * (v.NOBS + 10);
    const long block_work = long(std::min<long long>(v.points, block)) * work_per_point;
    const int nt = s.threads > 0 ? s.threads : LTCX_Threads::Threads_For(block_work);
    // A thread count set by the user is still ignored for small work: then one thread runs the
    // loop and uses works[0].
    const bool parallel = nt > 1 && block_work >= LTCX_Threads::Min_Parallel_Work;
    // One workspace per thread, indexed by the thread number, which num_threads(nt) keeps below
    // nt.
    std::vector<Vectrix::Trial_Work> works(static_cast<std::size_t>(nt));
    for (auto& w : works) w.calc.assign(std::size_t(m) + 1, 0.0f);
    Vectrix::Trial_Work serial;
    serial.calc.assign(std::size_t(m) + 1, 0.0f);
    std::vector<float> rblock(std::size_t(std::min<long long>(std::max<long long>(v.points, 1), block)));
    for (long long p0 = 0; p0 < v.points; p0 += block) {
        const long long p1 = std::min(v.points, p0 + block);
#pragma omp parallel for schedule(dynamic, 64) num_threads(nt) if (parallel)
        // Threads share P only for reading, and each p writes its own slot of rblock, so no lock
        // is needed. Small dynamic portions even out the load, since skipped points cost almost
        // nothing.
        for (long long p = p0; p < p1; ++p) {
            float k[3];
            int idx[3];
            k_of(p, k, idx);
            // A negative value marks a point that was skipped or not matched; the serial pass
            // drops it.
            float r = -1.0f;
            if (!skipped(idx)) {
                Vectrix::Trial_Work& w = works[std::size_t(omp_get_thread_num())];
                Vectrix::Compute_Satellites(P, k, harm, w);
                if (Vectrix::Match_Satellites(P, m, w)) r = Vectrix::Satellite_R_Factor(P, w);
            }
            rblock[std::size_t(p - p0)] = r;
        }
        // Runs in grid order on one thread, so the numbering, the list and the choice between
        // equal R-factors do not depend on how threads were scheduled.
        for (long long p = p0; p < p1; ++p) {
            // Skipped and unmatched points count too, so the percentage reaches 100 at the last
            // point.
            ++v.visited;
            const float r = rblock[std::size_t(p - p0)];
            if (r < 0) continue;
            float k[3];
            int idx[3];
            k_of(p, k, idx);
            // Numbers every matched vector, while listed counts only those within R_admis. The
            // solution numbers in the results can therefore have gaps.
            ++v.accepted;
            // Written before the ranking, so R-best is the value that stood before this vector.
            mess(s, Fmt_F(100.0 * double(v.visited) / double(v.points), 7, 2) + "%  S:" + Fmt_I(v.accepted, 5) +
                        " k =(" + K3(k, 7, 4) + ")  R-F: " + Fmt_F(r, 8, 4) + "   R-best:" + Fmt_F(v.best_R, 8, 4));
            if (!(r <= v.R_admis)) continue;
            o << "  Solution: " << Fmt_I(v.accepted, 5) << "   k =(" << K3(k, 7, 4) << ")    R-Factor: "
              << Fmt_F(r, 8, 4) << '\n';
            ++v.listed;
            const K_Entry entry{{k[0], k[1], k[2]}, r};
            auto& list = v.ranked;
            // On a tie the later vector takes first place and moves the earlier one down. In the
            // lower places the strict comparison puts the later one behind its equal.
            if (r <= v.best_R) {
                v.best_R = r;
                std::copy(k, k + 3, v.best_k);
                if (!list.empty()) {
                    // Moves the entries down one place and drops the last. An empty list has no
                    // end() - 1, hence the test above.
                    std::move_backward(list.begin(), list.end() - 1, list.end());
                    list[0] = entry;
                }
                // The closest satellite of each line, computed again serially.
                Vectrix::Compute_Satellites(P, k, harm, serial);
                // The result is not needed: this vector already matched in the parallel pass. The
                // call comes between the other two so that serial goes through the same steps as
                // there.
                Vectrix::Match_Satellites(P, m, serial);
                Vectrix::Satellite_R_Factor(P, serial);
                for (int i = 0; i < v.NOBS; ++i) {
                    v.snap_position[i] = serial.closest[i];
                    // calc holds squared d* values, and the limit at 0 keeps a slightly negative
                    // rounding result out of the root.
                    v.snap_dstar[i] = std::sqrt(std::max(serial.calc[std::size_t(serial.closest[i])], 0.0f));
                }
            } else {
                // Place 0 belongs to the best, so the search for a place starts at 1. With 2.0,
                // 3.1, 4.0 in the list, 3.5 goes before 4.0, which drops out; a value above the
                // whole list is not kept.
                for (std::size_t q = 1; q < list.size(); ++q)
                    if (list[q].r > r) {
                        std::move_backward(list.begin() + long(q), list.end() - 1, list.end());
                        list[q] = entry;
                        break;
                    }
            }
        }
    }

    // The report.
    if (v.listed == 0) {
        const std::string none = " => No solution found within the given tolerance: Error <" + LTCX_Format::Fmt_F_Wide(v.TOL, 8, 5);
        mess(s, none);
        o << none << '\n';
        // Leaves before the tables, which would otherwise describe a best vector this search did
        // not find.
        return;
    }
    const std::string best = " => List of the best " + LTCX_Format::Fmt_I_Wide(v.Nsol, 2) + " solutions for " + Fmt_I(v.NOBS, 2) +
                             " satellites";
    mess(s, "");
    mess(s, best);
    o << '\n' << best << '\n';
    const std::string head = "     Kx        Ky        Kz       R-factor ";
    mess(s, head);
    o << '\n' << head << '\n';
    // Writes all Nsol places, whether or not a solution filled them.
    for (const K_Entry& e : v.ranked) {
        const std::string line = K3(e.k, 10, 4) + Fmt_F(e.r, 12, 4);
        mess(s, line);
        o << line << '\n';
    }
    o << "\n => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:\n\n"
      << "     " << "       Kx=" << LTCX_Format::Fmt_F_Wide(v.best_k[0], 6, 4) << "     "
      << "Ky=" << LTCX_Format::Fmt_F_Wide(v.best_k[1], 6, 4) << "     "
      << "Kz=" << LTCX_Format::Fmt_F_Wide(v.best_k[2], 6, 4) << "\n\n"
      << "     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) \n"
      << "     ------------------------------------------------------------------------- \n";
    for (int i = 0; i < v.NOBS; ++i) {
        int j = v.snap_position[i], order = 1;
        // With 200 parents, position 205 is the harmonic satellite of parent 5, and its order
        // column shows Harmonics instead of 1.
        if (j >= nref) j -= nref, order = v.Harmonics;
        const auto& H = P.parents[std::size_t(j)];
        const float dc = v.snap_dstar[i];
        // The limit of 1 keeps the arcsine defined when a calculated d* lies slightly beyond
        // 2/lambda; such a satellite is shown at 180 degrees.
        const float tc = 2 * std::asin(std::min(1.0f, v.lambda * dc / 2)) * Deg;
        o << "   " << Fmt_I(H[0], 3) << Fmt_I(H[1], 3) << Fmt_I(H[2], 3) << Fmt_I(order, 4) << "    "
          << Fmt_F(dc, 8, 4) << "    " << Fmt_F(v.dstar[i], 8, 4) << "    " << Fmt_F(tc, 8, 4) << "    "
          << Fmt_F(v.two_theta[i], 8, 4) << "    " << Fmt_F(v.two_theta[i] - tc, 8, 4) << '\n';
    }
    o << "\n =>  Best R-factor:" << Fmt_F(v.best_R, 8, 4) << " %  for propagation vector: \n"
      << "                                   k  = (" << K3(v.best_k, 8, 4) << ") \n";
    if (harm) {
        // The harmonic is the plain multiple and is not brought back into the unit range: order 3
        // of (0.1, 0, 0.5) is written as (0.3, 0, 1.5).
        const float kn[3] = {float(v.Harmonics) * v.best_k[0], float(v.Harmonics) * v.best_k[1],
                             float(v.Harmonics) * v.best_k[2]};
        o << "     and its harmonic of order " << Fmt_I(v.Harmonics, 2) << ", kn = (" << K3(kn, 8, 4) << ") \n";
    }
}

}  // namespace Supercell
