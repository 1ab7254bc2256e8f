// What the verdict of the cycles reads of a cycle (a run away, a set of
// parameters the matrix cannot tell apart, values or points that are not
// finite, the points skipped), and the ends it calls for: a singular matrix,
// a divergence, a failure, the warnings of a normal end.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cycle/cycles.hpp"
#include "cycle/normal_matrix.hpp"
#include "cycle/verdict.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/kvc_frame.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Cycle_Run {

// How the fit ran away, for the message of the divergence ("" when it has
// not): Chi2 far beyond the start or far beyond the best cycle before it,
// or the peaks gone from the points they covered in cycle 1.
std::string Cycles::Ran_Away() const {
    if (fig_.chi2.empty()) return "";
    if (std::string why = Verdict::Ran_Away(fig_); !why.empty()) return why;
    for (int n = 1; n <= npatt_ && std::size_t(n) <= points_of_cycle_1_.size(); ++n) {
        const int first = points_of_cycle_1_[std::size_t(n - 1)], left = job_.cycle.pattern[std::size_t(n - 1)].N_POINTS_REFL;
        if (Refined(job_, n) && !Intint(job_, n) && first > 0 && 2 * left < first)
            return "Chi2 from " + Chi2_Text(fig_.shown.front()) + " (cycle 1); the peaks of pattern " + std::to_string(n) +
                   " left the pattern: points with reflections from " + std::to_string(first) + " (cycle 1) to " +
                   std::to_string(left);
    }
    return "";
}

// A set of parameters whose derivatives are those of the others to single
// precision though no pair of them is (the scale with every occupancy of
// its phase; a zero shift and the cell on one reflection, correlated at
// 0.999999): the inversion passes and the cycles converge, each of them
// with a deviation beyond its value. The normal matrix holds its sums in
// single precision, so a parameter's variance inflation a_ii (a^-1)_ii (1
// for one whose derivatives are independent of the others') is known only
// while it is small against 1/epsilon: beyond a tenth of that the matrix
// cannot tell the set from a singular one, and the parameter is named with
// the parameters whose values move with it, as a singular matrix names
// them. Below it the set is determined, however collinear (six cosine
// terms of a background at a multiple correlation of 0.99999, which land
// on the weighted least-squares minimum), and however small a value is
// against its deviation (a term of a well-fitted background near 0).
void Cycles::Degenerate_Set(float chi2) {
    constexpr double Degenerate_Inflation = 0.1 / double(std::numeric_limits<float>::epsilon());
    const int n = nparam_;
    fig_.degenerate.clear();
    fig_.degenerate_why.clear();
    background_degenerate_.clear();
    if (n < 2 || normal_.size() != std::size_t(n) * std::size_t(n)) return;
    const double scale = std::max(1.0, double(chi2));
    const auto& v = job_.work.param.VALX;
    int worst = 0;
    double most = Degenerate_Inflation;
    for (int i = 1; i <= n && std::size_t(i) < v.size(); ++i) {
        // (A width term held in the cycle has no variance of its own.)
        if (!held_.empty() && held_[std::size_t(i - 1)]) continue;
        // A variance that is not positive is an inverse garbled by such a
        // set: the matrix is singular in all but name.
        const double variance = double(A(i, i));
        double inflation = double(normal_[std::size_t(i - 1) * std::size_t(n + 1)]) * variance / scale;
        if (!(inflation > 0.0) || !std::isfinite(inflation)) inflation = HUGE_VAL;
        if (!(inflation > most)) continue;
        most = inflation;
        worst = i;
    }
    if (worst == 0) return;
    std::vector<int> set{worst};
    Correlated_Pair closest;
    for (int j = 1; j <= n; ++j) {
        if (j == worst) continue;
        const float r = Correlation(worst, j);
        if (std::fabs(r) > Damp_Together && std::fabs(r) <= 1.0001f) set.push_back(j);
        if (std::fabs(r) > std::fabs(closest.r) && std::fabs(r) <= 1.0001f) closest = {worst, j, r};
    }
    if (set.size() == 1 && closest.j > 0) set.push_back(closest.j);
    std::sort(set.begin() + 1, set.end());
    std::string names = Name_Of(job_, set[0]);
    for (std::size_t k = 1; k < set.size(); ++k) names += (k + 1 == set.size() ? " and " : ", ") + Name_Of(job_, set[k]);
    const auto text = [](double x) { return std::string(LTCX_Text::Stripped(Fmt_G(float(x), 12, 4))); };
    const std::string times = std::isfinite(most) ? text(std::sqrt(most)) + " times" : "beyond any multiple of";
    const std::string why = "their derivatives depend on one another (the deviation of " + Name_Of(job_, worst) + ", " +
                            text(std::sqrt(std::fabs(double(A(worst, worst))))) + ", is " + times +
                            " what its own derivatives give, more than the single-precision sums resolve)";
    // Terms of a background alone (a polynomial centred far off the data)
    // still make the background the fit needs, and the rest of the model
    // stands: the end is kept, and the terms are said to be undetermined.
    const auto background = [&](int num) {
        for (int p = 1; p <= npatt_; ++p)
            for (int g = 14; g <= 37; ++g)
                if (Global_Number(job_, g, p) == num) return true;
        return false;
    };
    if (std::all_of(set.begin(), set.end(), background)) {
        background_degenerate_ = "==> W A R N I N G: " + names + " cannot be told apart: " + why +
                                 "; the background they make is fitted, their values and deviations are not "
                                 "determined (refine fewer background terms)";
        return;
    }
    fig_.degenerate = names;
    fig_.degenerate_why = why;
}

// A failure found before the lines of its cycle were written quotes that
// cycle's Chi2: the figure is written first.
void Cycles::Unlisted_Chi2(int c) {
    if (cycle_listed_ || fig_.shown.size() != std::size_t(c)) return;
    const std::string line = " => Chi2 of cycle " + std::to_string(c) + ", whose step was not taken: " +
                             Chi2_Text(fig_.shown.back());
    Listing() << line << '\n';
    WRITE_MESSAGE(job_, line);
}

void Cycles::Singular(int i) {
    // One text on the screen and in the listing.
    const std::string head = " ==> Singular matrix!!, problem with parameter no.:" + Fmt_I(i, 5) + " ->" + Name_Of(job_, i);
    Listing() << head << '\n';
    WRITE_MESSAGE(job_, head);
    // A diagonal of zero is a parameter that moves nothing the fit sees (the
    // B of an empty site, anything of a phase whose scale is 0): named with
    // every other such parameter, since the first may not be the cause.
    // A refined scale factor of 0 is the cause for the rest of its phase:
    // its own derivative is taken as I / scale, so it cannot start from
    // there. It is named as the cause, not among the parameters without
    // effect.
    std::vector<int> zero_scales;
    for (int p = 1; p <= npatt_; ++p)
        for (int k = 1; k <= std::min(job_.kvc.Nph, NPHT); ++k) {
            if (job_.phase.In_Pattern(k, p).Contribution == 0) continue;
            const int num = Phase_Param_Number(job_, k, Phase_Params::Scale, p);
            if (num < 1 || num > nparam_ || Phase_Param(job_, k, Phase_Params::Scale, p) != 0.0) continue;
            zero_scales.push_back(num);
            const std::string cause = "==> " + Name_Of(job_, num) + " is 0: phase " + std::to_string(k) +
                                      " adds nothing to pattern " + std::to_string(p) +
                                      " (start its scale factor near the data's)";
            Listing() << ' ' << cause << '\n';
            WRITE_MESSAGE(job_, cause);
        }
    std::vector<int> dead;
    for (int k = 1; k <= nparam_; ++k)
        if (A(k, k) < Dead_Diagonal && std::find(zero_scales.begin(), zero_scales.end(), k) == zero_scales.end())
            dead.push_back(k);
    if (!dead.empty()) {
        // The console shows the first few; the listing names them all.
        const auto text_of = [&](std::size_t shown) {
            std::vector<std::string> names;
            for (std::size_t k = 0; k < std::min(dead.size(), shown); ++k) names.push_back(Name_Of(job_, dead[k]));
            if (dead.size() > shown) names.push_back(std::to_string(dead.size() - shown) + " more");
            std::string list = names[0];
            for (std::size_t k = 1; k < names.size(); ++k) list += (k + 1 == names.size() ? " and " : ", ") + names[k];
            const bool one = dead.size() == 1;
            return "==> " + list + (one ? " has" : " have") + " no effect on the calculated pattern: " +
                   (one ? "its" : "their") + " derivatives are all zero (fix " + (one ? "it" : "them") + ")";
        };
        Listing() << ' ' << text_of(dead.size()) << '\n';
        WRITE_MESSAGE(job_, text_of(6));
    }
    STOP_WARNING(job_, " Singular Matrix!! ", false);
}

// A pivot that vanished: the messages of the inversion, then the pairs
// whose derivatives are the same to single precision (or, without such a
// pair, the most correlated one), which cannot be refined together. Of an
// inverse that passed, only pairs with a parameter it does not resolve: a
// determined pair correlated at 0.9994 beside them is no cause.
void Cycles::Singular_Pivot() {
    Singular_Pivot_Lines(job_);
    int named = 0;
    const auto name = [&](int i, int j, float r) {
        const std::string text = "==> " + Name_Of(job_, i) + " and " + Name_Of(job_, j) +
                                 " cannot be refined together: their derivatives are correlated at " +
                                 std::string(LTCX_Text::Stripped(Fmt_F(r, 9, 6)));
        Listing() << ' ' << text << '\n';
        WRITE_MESSAGE(job_, text);
        ++named;
    };
    const int n = nparam_;
    Correlated_Pair most;
    for (int j = 2; j <= n && normal_.size() >= std::size_t(n) * std::size_t(n); ++j)
        for (int i = 1; i < j; ++i) {
            const float r = Cycle_Run::Correlation(normal_.data(), n, i, j);
            const bool cause = unresolved_.empty() || unresolved_[std::size_t(i - 1)] || unresolved_[std::size_t(j - 1)];
            if (std::fabs(r) > Singular_Pair && cause) name(i, j, r);
            if (std::fabs(r) > std::fabs(most.r)) most = {i, j, r};
        }
    if (named == 0 && most.i > 0) name(most.i, most.j, most.r);
    STOP_WARNING(job_, " Singular Matrix!! ", false);
}

void Cycles::Strong_Divergence(int c, float chi2) {
    Listing() << " ==> Strong DIVERGENCE!!, at cycle no.:" << Fmt_I(c, 3) << '\n'
              << "  -> Please, fix some parameters in order to determine the origin of divergence\n"
              << "  -> Check wrong box constraints, 0-initial values, etc\n"
              << " => Chi2_Previous: " << Fmt_G(chi2_ref_, 14, 3) << '\n'
              << " => Chi2__Current: " << Fmt_G(chi2, 14, 3) << '\n';
    WRITE_MESSAGE_VALUES(job_, "==> Strong DIVERGENCE!!, at cycle no.:", c, 0.0f, 1);
    WRITE_MESSAGE(job_, "==> Please, fix some parameters in order to determine the origin of divergence");
    WRITE_MESSAGE(job_, "==> Check wrong box constraints, 0-initial values, etc");
    Most_Correlated_Line();
    STOP_WARNING(job_, "Unrecoverable divergence!! ", false);
    WRITE_MESSAGE(job_, "WARNING: Abnormal end, final calculations and writing...");
}

void Cycles::Most_Correlated_Line() {
    const Correlated_Pair& p = most_correlated_;
    if (p.i <= 0) return;
    const std::string text = "==> Most correlated parameters: " + Name_Of(job_, p.i) + " and " + Name_Of(job_, p.j) +
                             " (correlation " + std::string(LTCX_Text::Stripped(Fmt_F(p.r, 9, 5))) + ")";
    Listing() << ' ' << text << '\n';
    WRITE_MESSAGE(job_, text);
}

// The end of a fit that went wrong: why, the parameters that move together
// most, and no results (the user's files stay as they were).
void Cycles::Diverged(int c, const std::string& why) {
    Unlisted_Chi2(c);
    const std::string head = "==> Refinement diverged at cycle no.: " + std::to_string(c) + ": " + why;
    Listing() << ' ' << head << '\n'
              << "  -> Please, fix some parameters in order to determine the origin of divergence\n";
    WRITE_MESSAGE(job_, head);
    WRITE_MESSAGE(job_, "==> Please, fix some parameters in order to determine the origin of divergence");
    Most_Correlated_Line();
    STOP_WARNING(job_, "Unrecoverable divergence!! ", false);
    WRITE_MESSAGE(job_, "WARNING: Abnormal end, final calculations and writing...");
}

// A fit that cannot be called converged: why, the parameters that move
// together most, and no results.
void Cycles::Failed(int c, const std::string& why) {
    Unlisted_Chi2(c);
    const std::string head = "==> Refinement failed at cycle no.: " + std::to_string(c) + ": " + why;
    Listing() << ' ' << head << '\n'
              << "  -> Convergence NOT reached: no results are written\n";
    WRITE_MESSAGE(job_, head);
    WRITE_MESSAGE(job_, "==> Convergence NOT reached: no results are written");
    Most_Correlated_Line();
    STOP_WARNING(job_, "Refinement failed!! ", false);
    WRITE_MESSAGE(job_, "WARNING: Abnormal end, final calculations and writing...");
}

// The normal equations of a finite chi2 that are not finite: 0 when they
// are; else the first parameter whose own derivatives (its diagonal) are not
// finite, or -1 when only the cross terms or the right-hand side are not.
int Cycles::Non_Finite_Row() {
    const int n = nparam_;
    bool any = false;
    for (int i = 1; i <= n; ++i) {
        if (!std::isfinite(A(i, i))) return i;
        any = any || !std::isfinite(VX(i));
        for (int k = 1; k < i && !any; ++k) any = !std::isfinite(A(k, i));
    }
    return any ? -1 : 0;
}

// The first point of a refined profile pattern whose calculated count is
// not finite, as text ("" when every point is).
std::string Cycles::Non_Finite_Point() {
    for (int p = 1; p <= npatt_; ++p) {
        if (!Refined(job_, p) || Intint(job_, p)) continue;
        const float* const yc = Column(job_.work.point.YC, p);
        const float* const bk = Column(job_.work.point.BK, p);
        const float* const x = Column(job_.work.point.TXV, p);
        for (int i = 0; i < Npts(job_, p); ++i)
            if (!std::isfinite(yc[i] + bk[i]))
                return "the calculated profile of pattern " + std::to_string(p) + " is not finite from x = " +
                       std::string(LTCX_Text::Stripped(Fmt_F(x[i], 12, 3))) + " on";
    }
    return "";
}

int Cycles::First_Non_Finite_Value() {
    const auto& v = job_.work.param.VALX;
    for (int i = 1; i <= nparam_ && std::size_t(i) < v.size(); ++i)
        if (!std::isfinite(v(std::size_t(i)))) return i;
    return 0;
}

// The pattern whose points without a positive weight denominator were most
// in the last cycle.
Verdict::Point_Count Cycles::Most_Skipped() const {
    Verdict::Point_Count most;
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n) || Intint(job_, n)) continue;
        const int bad = job_.cycle.pattern[std::size_t(n - 1)].Bad_Weights;
        const int npts = job_.setup.pattern[std::size_t(n - 1)].NPTS;
        if (bad > most.count) most = {n, bad, npts};
    }
    return most;
}

// The pattern whose background model came out below 0 (and was set to 0)
// on most of its points not excluded in the last cycle. With Iwg 1 the
// weight takes |y_calc|, so such points are seldom skipped and only this
// count tells.
Verdict::Point_Count Cycles::Most_Negative() const {
    Verdict::Point_Count most;
    if (job_.kvc.Cry != 0) return most;
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n) || Intint(job_, n)) continue;
        const int negative = job_.cycle.pattern[std::size_t(n - 1)].Negative_Background;
        if (negative <= most.count) continue;
        const float* const x = Column(job_.work.point.TXV, n);
        const Pattern_Entry& pf = Pattern(job_, n);
        int points = 0;
        for (int i = 0; i < Npts(job_, n); ++i) points += pf.Excluded(x[i]) ? 0 : 1;
        most = {n, negative, points};
    }
    return most;
}

// A phase whose Bragg R-factor is not a finite number ("phase k in pattern
// n"; "" when every one is).
std::string Cycles::Bragg_Not_Finite() const {
    const auto& rb = job_.cycle.phase_r.RBRAGG;
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n)) continue;
        for (int k = 1; k <= std::min(job_.kvc.Nph, NPHT); ++k) {
            const std::size_t ix = Phase_R_Table::Index(k, n);
            if (job_.phase.In_Pattern(k, n).Contribution == 0 || ix >= rb.size() || std::isfinite(rb[ix])) continue;
            return "phase " + std::to_string(k) + " in pattern " + std::to_string(n);
        }
    }
    return "";
}

// The warnings of a normal end, on the screen and in the listing: a run
// that ended worse than it started (with the pair that moves together
// most), a profile negative on a large share of a pattern.
void Cycles::Warnings_After_Cycles() {
    std::vector<Verdict::Finding> found;
    if (!fig_.chi2.empty()) {
        fig_.first = job_.cycle.CHI2_INITIAL;
        fig_.last = job_.cycle.CHI2;
        fig_.first_shown = fig_.shown.front();
        fig_.last_shown = fig_.written >= 0.0f ? fig_.written_shown : Shown_Chi2(job_.cycle.CHI2);
        fig_.negative = Most_Negative();
        fig_.ran_out = !ran_out_.empty();
        found = Verdict::Judge_All(Verdict::Moment::After_Cycles, fig_);
    }
    // One verdict: a run that ended worse says that, not that its values
    // are written to run on from (the control file keeps its start).
    const bool worse = std::any_of(found.begin(), found.end(),
                                   [](const Verdict::Finding& w) { return w.Is(Verdict::Rule_Id::Ended_Worse); });
    // The control file is kept by this verdict, as the end says.
    if (!fig_.chi2.empty()) job_.cycle.ENDED_WORSE = worse ? 1 : 0;
    if (!ran_out_.empty() && !worse) {
        Listing() << ' ' << ran_out_ << '\n';
        WRITE_MESSAGE(job_, ran_out_);
    }
    for (const Verdict::Finding& w : found) {
        Listing() << ' ' << w.message << '\n';
        WRITE_MESSAGE(job_, w.message);
        if (w.Is(Verdict::Rule_Id::Ended_Worse)) Most_Correlated_Line();
    }
    if (!background_degenerate_.empty()) {
        Listing() << ' ' << background_degenerate_ << '\n';
        WRITE_MESSAGE(job_, background_degenerate_);
    }
}

}  // namespace Korvel::Cycle_Run
