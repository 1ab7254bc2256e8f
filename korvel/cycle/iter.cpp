// The least-squares cycles of one refinement job: the loop, and the steps of
// a cycle in their order (the calculation, the Chi2 and its verdict, the
// normal equations, their solution, the step, the convergence test and the
// verdict of the cycle's end).
#include <algorithm>
#include <cmath>
#include <string>

#include "cycle/cycle.hpp"
#include "cycle/cycles.hpp"
#include "cycle/normal_matrix.hpp"
#include "cycle/phase_r_factors.hpp"
#include "cycle/reflection_partition.hpp"
#include "cycle/verdict.hpp"
#include "data/data.hpp"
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
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace Cycle_Run {

void Cycles::Before_Cycles() {
    auto& t = job_.cycle.TITLES;
    t.assign(std::size_t(npatt_) + 1, std::string());
    t[0] = "Control file *.kvc: " + std::string(Trimmed(job_.shell.CODEFIL[0]));
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n)) continue;
        const Pattern_Entry& pf = Pattern(job_, n);
        Cycle_Pattern& cp = Cycle(job_, n);
        cp.BKG_ANALYTIC = pf.Nba == 0 ||
                          (pf.Nba_Sign == -1 && (pf.Nba == 1 || pf.Nba == 3 || pf.Nba == 4 || pf.Nba == 5)) ||
                          pf.Bkg_Refined;
        cp.BKG_FROM_FILE = pf.Nba == 1 && pf.Nba_Sign == 1;
        const std::string& name = std::size_t(n) < job_.shell.CODEFIL.size() ? job_.shell.CODEFIL[std::size_t(n)] : "";
        t[std::size_t(n)] = "Pattern: " + Fmt_I(n, 3) + "  " + std::string(Trimmed(name));
    }
    std::fill(previous_.begin(), previous_.end(), 0.0f);
    job_.cycle.CHI2_INITIAL = 0.0f;   // set by the first cycle of this run
    job_.cycle.ENDED_WORSE = -1;
    // Every run's profile-matching intensities start without a last step.
    job_.cycle.matching_steps.clear();
    linear_ = Linear_Fit();
}

int Cycles::Run() {
    Before_Cycles();
    const int ncy = job_.kvc.NCY;
    for (int c = 1; c <= ncy; ++c) {
        const Cycle_End end = One_Cycle(c, ncy);
        if (end == Cycle_End::Abnormal) return 1;
        if (end == Cycle_End::Last) break;
    }
    After_Cycles();
    return 0;
}

Cycles::Cycle_End Cycles::One_Cycle(int c, int ncy) {
    // The structure preparation of the cycle (rigid-body set-up and its
    // listings) already belongs to cycle c.
    job_.cycle.ICYCLE = c;
    cycle_listed_ = false;
    r_.CLEAR_STFAC_FLAGS(job_);
    WRITE_MESSAGE(job_, "   ");
    WRITE_MESSAGE_VALUES(job_, " ===================>>> CYCLE:", c, 0.0f, 1);
    WRITE_MESSAGE(job_, "   ");
    for (const std::string& t : job_.cycle.TITLES)
        if (!t.empty()) WRITE_MESSAGE(job_, t);
    if (c == 1 && Fresh_Matching_Start()) {
        // Intensities the run did not read from its file (made from the
        // atoms or the pattern's heights) are shared out once from the
        // start's profile before the first step is taken with them: a first
        // step taken on intensities of no fit sent a run of one cycle from
        // 7.9 to 11.8, and a chain of such runs never went on.
        Calculate_Patterns(c);
        PHASE_R_FACTORS(job_, false, c, Matching_Carry::Whole);
        r_.CLEAR_STFAC_FLAGS(job_);
    }
    Calculate_Patterns(c);
    fig_.negative_width = negative_width_now_;
    const int job1 = Pattern(job_, 1).Job;
    if (std::abs(job1) > 1 && job1 != 4) return Cycle_End::Last;
    if (nparam_ > 0) WRITE_MESSAGE(job_, " Solving L.S. equations...");
    const float chi2 = Chi2(c, 0);
    if (!Judge_Chi2(c, ncy, chi2)) return Cycle_End::Abnormal;
    if (!Form_Equations(c, chi2)) return Cycle_End::Abnormal;
    if (!Solve_Equations(c, chi2)) return Cycle_End::Abnormal;
    Scale_Step scale_step = Scale_Step::Whole;
    if (!Take_Step(c, scale_step)) return Cycle_End::Abnormal;
    const int ls2 = Pattern(job_, 1).Ls2;
    if (std::abs(ls2) == 4) r_.PLOT_CYCLE(job_, job_.cycle.ICYCLE);
    else if (ls2 == 5) Scene_Files();
    if (ls2 == -4) r_.CHECK_STOP_REQUEST(job_, job_.cycle.ICYCLE);
    if (job_.kvc.NCY < job_.cycle.ICYCLE) {
        WRITE_MESSAGE_VALUES(job_, " Termination forced by user at cycle", c, 0.0f, 1);
        WRITE_MESSAGE(job_, " The program proceeds with final calculations");
        return Cycle_End::Last;
    }
    const bool converged = Shifts_Converged(c, chi2);
    return Judge_Cycle_End(c, chi2, converged, scale_step);
}

// The verdict after the Chi2 of the cycle: not finite, a strong divergence,
// a climb far beyond the start. The first cycle's Chi2 is the run's start.
bool Cycles::Judge_Chi2(int c, int ncy, float chi2) {
    fig_.cycle = c;
    fig_.ncy = ncy;
    fig_.chi2_now = chi2;
    if (std::isfinite(chi2)) {
        fig_.chi2.push_back(chi2);
        fig_.shown.push_back(Shown_Chi2(chi2));
    } else {
        // A parameter gone non-finite is named; otherwise the place
        // where the calculated profile is not finite (every derivative
        // is then not finite either, so none of them tells more).
        const int value = First_Non_Finite_Value();
        fig_.not_finite = value > 0 ? "the first parameter that went non-finite: " + Name_Of(job_, value)
                                    : Non_Finite_Point();
    }
    if (c == 1 && std::isfinite(chi2)) {
        points_of_cycle_1_.assign(std::size_t(npatt_), 0);
        for (int p = 1; p <= npatt_; ++p) points_of_cycle_1_[std::size_t(p - 1)] = job_.cycle.pattern[std::size_t(p - 1)].N_POINTS_REFL;
        // The run's own start: the keep-or-write decision of the
        // control file compares the end with it.
        job_.cycle.CHI2_INITIAL = chi2;
        chi2_ref_ = chi2;
    }
    if (const Verdict::Finding v = Verdict::Judge(Verdict::Moment::Chi2_Formed, fig_); v.rule) {
        if (v.Is(Verdict::Rule_Id::Strong_Divergence)) Strong_Divergence(c, chi2);
        else Diverged(c, v.message);
        return false;
    }
    return true;
}

// The restraints and constraints added to the normal equations, the dumps
// the job asks for, and the verdict on equations that are not finite.
bool Cycles::Form_Equations(int c, float chi2) {
    if (job_.phase.Soft_Constraints_Present) r_.DISTANCE_CONSTRAINTS(job_, chi2);
    if (job_.kvc.Mat == 3) Dumps(c, 1);
    if (job_.kvc.NLI > 0) r_.LINEAR_RESTRAINTS(job_, chi2);
    if (job_.kvc.Mat == 2) Dumps(c, 2);
    if (job_.kvc.Mat == 3) Dumps(c, 3);
    if (const int bad = Non_Finite_Row(); bad != 0)
        fig_.derivatives_not_finite = bad > 0 ? "the derivatives of " + Name_Of(job_, bad) : "the normal equations";
    if (const Verdict::Finding v = Verdict::Judge(Verdict::Moment::Equations_Formed, fig_); v.rule) {
        Diverged(c, v.message);
        return false;
    }
    // Which parameters act on the pattern at the start of the run.
    if (c == 1) {
        acting_at_start_.assign(std::size_t(nparam_), 0);
        for (int i = 1; i <= nparam_; ++i) acting_at_start_[std::size_t(i - 1)] = !(A(i, i) < Dead_Diagonal);
    }
    return true;
}

// The solution of the normal equations, its inverse scaled to the
// deviations, and the verdict on a singular matrix.
bool Cycles::Solve_Equations(int c, float chi2) {
    const int n = nparam_;
    // The equations as formed, kept where a phase's Gaussian widths are
    // held at their floor over most of its reflections: a matrix singular
    // in their terms is solved again without them.
    std::string why;
    const std::vector<int> lost = Lost_Gaussian_Widths(why);
    held_.clear();
    before_solve_.clear();
    if (!lost.empty()) {
        before_solve_.resize(std::size_t(n) * std::size_t(n + 1));
        for (int j = 1; j <= n; ++j) std::copy_n(&A(1, j), n, before_solve_.begin() + std::ptrdiff_t(j - 1) * n);
        std::copy_n(job_.work.param.VX.data.begin(), n, before_solve_.begin() + std::ptrdiff_t(n) * n);
    }
    bool solved = Solve();
    if (!solved && !lost.empty()) solved = Hold_Lost_Widths(c, lost, why);
    if (!solved) {
        fig_.singular = true;
        fig_.singular_at = singular_at_ > 0 ? Name_Of(job_, singular_at_) : std::string();
        // A fit gone far from its start makes its matrix singular on
        // the way (a parameter whose peaks left the pattern, one whose
        // derivatives the first cycle had and the fit has taken away, a
        // scale run to 0): that is the cause, not the parameter; a
        // divergence when Chi2 rose on the way.
        const std::string from = "Chi2 from " + Chi2_Text(fig_.shown.front()) + " (cycle 1) to " +
                                 Chi2_Text(fig_.shown.back()) + " (cycle " + std::to_string(c) + ")";
        fig_.run_away = Ran_Away();
        if (fig_.run_away.empty() && singular_at_ > 0 && std::size_t(singular_at_) <= acting_at_start_.size() &&
            acting_at_start_[std::size_t(singular_at_ - 1)])
            fig_.run_away = from + "; the derivatives of " + Name_Of(job_, singular_at_) + " have vanished since cycle 1";
        else if (fig_.run_away.empty() && scales_left_at_ > 0)
            fig_.run_away = from + "; the step of cycle " + std::to_string(scales_left_at_) +
                            " took the scale factors far from the data";
    } else {
        const float scale = std::max(1.0f, chi2);
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) A(i, j) *= scale;
        // A deviation beyond single precision (a Chi2 of a model that
        // misses the data times a poorly determined parameter).
        for (int i = 1; i <= n && fig_.deviation_beyond.empty(); ++i)
            if (!std::isfinite(A(i, i))) fig_.deviation_beyond = Name_Of(job_, i);
    }
    if (const Verdict::Finding v = Verdict::Judge(Verdict::Moment::Solved, fig_); v.rule) {
        if (v.Is(Verdict::Rule_Id::Singular_After_Run_Away)) {
            Diverged(c, v.message);
        } else if (v.Is(Verdict::Rule_Id::Singular_Matrix)) {
            // The cycle's Chi2 was formed before its matrix failed: a
            // first cycle would leave the run without any figure.
            Unlisted_Chi2(c);
            if (singular_at_ > 0) Singular(singular_at_);
            else Singular_Pivot();
            WRITE_MESSAGE(job_, "WARNING: Abnormal end, final calculations and writing...");
        } else {
            Failed(c, v.message);
        }
        return false;
    }
    return true;
}

// The step of the cycle: guarded against a scale far off, damped, applied
// to the parameters; the verdict on values that are not finite.
bool Cycles::Take_Step(int c, Scale_Step& scale_step) {
    const int n = nparam_;
    // A cycle whose step a far scale changed has not tried the whole
    // step. The scales' own step is exact for these linear parameters:
    // no halving, and it counts as their last accepted shift.
    // A linear fit's whole step is its minimum: no guard or damping
    // can better it (a halved first step left such a fit short of its
    // minimum for another cycle).
    scale_step = linear_ ? Scale_Step::Whole : Scale_Guard(c);
    // Scales far from the data right after a whole step: that step sent
    // them there, a run away.
    if (scale_step == Scale_Step::Scales_Alone && last_step_whole_ && scales_left_at_ == 0) scales_left_at_ = c - 1;
    last_step_whole_ = scale_step == Scale_Step::Whole;
    if (scale_step == Scale_Step::Scales_Alone || linear_) {
        std::copy_n(job_.work.param.VX.data.begin(), n, previous_.begin());
        halve_.assign(std::size_t(n), 0);
    } else {
        if (scale_step == Scale_Step::Whole) Hold_At_Limits(c);
        Damp(c);
        if (const double share = Width_Share(); share < 1.0) {
            for (int i = 1; i <= n; ++i) {
                VX(i) = float(share * double(VX(i)));
                if (halve_[std::size_t(i - 1)] != 1) previous_[std::size_t(i - 1)] = float(share * previous_[std::size_t(i - 1)]);
            }
            WRITE_MESSAGE(job_, " Peak widths beyond their linear range: the step of cycle " + std::to_string(c) +
                                    " is cut to " + std::to_string(std::max(1, int(share * 100.0))) + " %");
            if (scale_step == Scale_Step::Whole) scale_step = Scale_Step::Cut;
        }
    }
    WRITE_MESSAGE_VALUES(job_, " Writing results for cycle", c, 0.0f, 1);
    r_.UPDATE_PARAMETERS(job_, c, 0);
    cycle_listed_ = true;
    if (const int bad = First_Non_Finite_Value(); bad > 0) fig_.value_not_finite = Name_Of(job_, bad);
    if (const Verdict::Finding v = Verdict::Judge(Verdict::Moment::Updated, fig_); v.rule) {
        Diverged(c, v.message);
        return false;
    }
    return true;
}

// The convergence test of the job: on Chi2 (a change below 0.001), or on
// every shift within Eps times its deviation. A job that stops at a
// divergence (Dum 2) stops here when Chi2 did not fall.
bool Cycles::Shifts_Converged(int c, float chi2) {
    const int n = nparam_;
    if (!job_.cycle.CONV_TEST) {
        if (!(std::fabs(chi2_prev_ - chi2) > 0.001f)) return true;
        chi2_prev_ = chi2;
        return false;
    }
    if (job_.kvc.Dum == 2) {
        if (chi2_prev_ - chi2 > 0.0f) {
            chi2_prev_ = chi2;
        } else {
            WRITE_MESSAGE_VALUES(job_, " STOP at cycle", c, 0.0f, 1, " because of divergence");
            STOP_WARNING(job_, " STOP because of divergence", true);
        }
    }
    float big = 0.0f, kept = 0.0f;
    int at = 0;
    for (int i = 1; i <= n; ++i) {
        // A deviation of any size (parameters of intensities on a small
        // scale have small ones); only one of no size takes 1E-7.
        const float d = job_.kvc.Eps * std::sqrt(std::fabs(A(i, i)));
        const float ri = VX(i) / (d > 0.0f ? d : 1.0e-7f);
        if (std::fabs(ri) > big) {
            big = std::fabs(ri);
            kept = ri;
            at = i;
        }
    }
    if (big > 1.0f)
        WRITE_MESSAGE(job_, " Conv. not yet reached -> [Max] Shift(" + Name_Of(job_, at) +
                                ")/(eps*Sigma)=" + Fmt_F(kept, 8, 2) + " abs> 1");
    return !(big > 1.0f);
}

// The verdict of the cycle's end: a failure, convergence (the final
// calculations at the values written), the cycles run out, or the next
// cycle.
Cycles::Cycle_End Cycles::Judge_Cycle_End(int c, float chi2, bool converged, Scale_Step scale_step) {
    const int n = nparam_;
    fig_.shifts_converged = converged;
    fig_.scales_only = scale_step != Scale_Step::Whole;
    fig_.predicted_drop = Predicted_Drop();
    fig_.bragg_not_finite = Bragg_Not_Finite();
    fig_.most_moved = n > 0 ? Name_Of(job_, Largest_Shift()) : std::string();
    fig_.skipped = Most_Skipped();
    // A background cut at 0 somewhere is no longer linear in its terms.
    fig_.exact_step = linear_ && scale_step == Scale_Step::Whole &&
                      std::all_of(halve_.begin(), halve_.end(), [](unsigned char h) { return h == 0; }) &&
                      Most_Negative().count == 0;
    fig_.chi2_test = !job_.cycle.CONV_TEST;
    Degenerate_Set(chi2);
    Verdict::Finding v = Verdict::Judge(Verdict::Moment::Cycle_End, fig_);
    if (v.consequence() == Verdict::Consequence::Failure) {
        if (v.Is(Verdict::Rule_Id::Far_Beyond_Start)) Diverged(c, v.message);
        else Failed(c, v.message);
        return Cycle_End::Abnormal;
    }
    if (v.consequence() == Verdict::Consequence::Warning) {
        // The message quotes the Chi2 of the values written, which may
        // meet a test of Chi2 as the cycle after the last.
        if (!Chi2_Of_Written_Values(c)) return Cycle_End::Abnormal;
        v = Verdict::Judge(Verdict::Moment::Cycle_End, fig_);
        if (!v.Is(Verdict::Rule_Id::Written_Within_Chi2_Test)) {
            ran_out_ = v.message;
            return Cycle_End::Last;
        }
    }
    // The values written are the minimum: their Chi2 (the cycle's lines
    // are of the values before the step) is quoted with the convergence.
    if (v.Is(Verdict::Rule_Id::Exact_Minimum)) {
        if (!Chi2_Of_Written_Values(c)) return Cycle_End::Abnormal;
        // The inverse is the same at any values of a linear fit; the
        // deviations take the Chi2 of the values they are written with.
        const float to = std::max(1.0f, fig_.written) / std::max(1.0f, chi2);
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) A(i, j) *= to;
    }
    // Converged profile matching writes its intensities with the values
    // the step made: their pass is made, as the next run will find them, and
    // the end's profile and agreement are theirs.
    if (v.Is(Verdict::Rule_Id::Converged) && job_.kvc.Cry == 0 && Profile_Matching() && fig_.written < 0.0f &&
        !Chi2_Of_Written_Values(c))
        return Cycle_End::Abnormal;
    if (v.Is(Verdict::Rule_Id::Converged) || v.Is(Verdict::Rule_Id::Exact_Minimum) ||
        v.Is(Verdict::Rule_Id::Written_Within_Chi2_Test)) {
        if (n > 0) std::fill_n(job_.work.param.VX.data.begin(), n, 0.0f);
        job_.cycle.ICYCLE = job_.kvc.NCY;
        if (job_.kvc.Cry == 0) Chi2(c, 123);
        else Intensities_Of_Written_Values(c);
        r_.UPDATE_PARAMETERS(job_, c, 123);
        return Cycle_End::Last;
    }
    if (!v.message.empty()) WRITE_MESSAGE(job_, v.message);
    return Cycle_End::Next;
}

void Cycles::After_Cycles() {
    const Pattern_Entry& p1 = Pattern(job_, 1);
    if (std::abs(p1.Ls2) == 4 && std::abs(p1.Job) > 1 && job_.kvc.Cry != 4) {
        float* const y = Column(job_.work.point.Y, 1);
        const float* const yc = Column(job_.work.point.YC, 1);
        const float* const bk = Column(job_.work.point.BK, 1);
        for (int i = 0; i < Npts(job_, 1); ++i) y[i] = yc[i] + bk[i];
        r_.PLOT_CYCLE(job_, 1);
    }
    // Said of the widths the run ends with (the values written): widths
    // below 0 on the way that the end no longer has need no restart.
    if (width_warning_ && !negative_width_now_.empty()) {
        WRITE_MESSAGE(job_, "Negative GAUSSIAN and/or LORENTZIAN FWHM detected ...");
        WRITE_MESSAGE(job_, "Check the FWHM in the list of reflections given in the OUT file ...");
        WRITE_MESSAGE(job_, "Restart, eventually, with new values of half-width parameters ...");
    }
    if (held_from_ > 0)
        WRITE_MESSAGE(job_, "==> " + held_names_ + " held from cycle " + std::to_string(held_from_) + " on: " + held_why_ +
                                "; their peaks need no Gaussian part there: fix them, or restart from widths that stay "
                                "real over the pattern");
    Warnings_After_Cycles();
    WRITE_MESSAGE(job_, "Normal end, final calculations and writing...");
}

}  // namespace Cycle_Run

void ITER(Job_State& job, int& abort, int nref) {
    Cycle_Run::Cycles cycles(job, nref);
    if (cycles.Run() == 1) abort = 1;
}

}  // namespace Korvel
