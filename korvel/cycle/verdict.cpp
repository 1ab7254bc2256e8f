#include "cycle/verdict.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

namespace Korvel::Verdict {

std::string Chi2_Text(float chi2) { return std::string(LTCX_Text::Stripped(LTCX_Format::Fmt_G(chi2, 12, 4))); }

namespace {

using C = Consequence;
using M = Moment;

// The figure the cycle lines showed for cycle k + 1.
float Shown(const Figures& f, std::size_t k) { return k < f.shown.size() ? f.shown[k] : f.chi2[k]; }
std::string At(const Figures& f, std::size_t k) {
    return Chi2_Text(Shown(f, k)) + " (cycle " + std::to_string(k + 1) + ")";
}
std::string From_Start(const Figures& f) {
    return f.chi2.empty() ? std::string("Chi2") : "Chi2 from " + At(f, 0) + " to " + At(f, f.chi2.size() - 1);
}
float Last(const Figures& f) { return f.chi2.empty() ? 0.0f : f.chi2.back(); }

bool Last_Cycle(const Figures& f) { return f.cycle >= f.ncy; }
// A cycle the shift test calls converged, or the last one: the end of the run.
bool End_Of_Run(const Figures& f) { return (f.shifts_converged && !f.scales_only) || Last_Cycle(f); }
// Chi2 fell to less than half the cycle before's.
bool Falling_Fast(const Figures& f) {
    const std::size_t m = f.chi2.size();
    return m > 1 && f.chi2[m - 1] > 1.0f && f.chi2[m - 1] < Still_Falling * f.chi2[m - 2];
}
// The cycle's own full step predicts Chi2 to fall by more than half.
bool Step_Predicts(const Figures& f) { return Last(f) > 1.0f && f.predicted_drop > 1.0f - Still_Falling; }
// A fast fall that goes on: the step of the cycle does not predict the fall
// to have ended (a negative prediction is one the job cannot make).
bool Fall_Ahead(const Figures& f) {
    return Falling_Fast(f) && !(f.predicted_drop >= 0.0f && f.predicted_drop < No_Further_Fall);
}
// A shift test passed by a step that ends the cycles (not confined to the
// scales).
bool Shifts_Converged(const Figures& f) { return f.shifts_converged && !f.scales_only; }
// A job judged by the change of its Chi2 whose cycle changed it by no more
// than the test while its full step predicts a larger fall: the step taken
// was damped (each run's first step halves its falling shifts), and chains
// of short runs stopped at 0.95 where the long run went on to 0.93. A
// prediction of the whole sum or more is none of the pattern's Chi2 (the
// restraints' rows move the step too).
bool Full_Step_Falls(const Figures& f) {
    return f.chi2_test && !f.chi2.empty() && f.predicted_drop > 0.0f && f.predicted_drop < 1.0f &&
           f.predicted_drop * Last(f) > Chi2_Test_Change;
}
// Of a job judged by the change of its Chi2, its fall over the last two
// changes (with the values written when computed): profile matching's
// intensities settle slowly and unevenly, and a long run said converged at
// 0.5336 after one change of 0.0008 while it went on to 0.5147 at 0.002 a
// cycle. Of one change alone (a run of one cycle and its values written)
// twice that change, so that chains of such runs stop where a long run
// does. 0 when no change is known.
float Fall_Of_Two_Changes(const Figures& f) {
    std::vector<float> seen = f.chi2;
    if (f.written >= 0.0f) seen.push_back(f.written);
    const std::size_t m = seen.size();
    if (!f.chi2_test || m < 2) return 0.0f;
    return m >= 3 ? seen[m - 3] - seen[m - 1] : 2.0f * (seen[0] - seen[1]);
}
bool Slow_Fall_Ahead(const Figures& f) { return Fall_Of_Two_Changes(f) > Chi2_Test_Change; }

// The end of convergence: small shifts, Chi2 not still falling by half
// (unless the step predicts no further fall), nor predicted to.
// A width that is not real (its square below 0 at some reflection) is no
// convergence either.
bool Converging(const Figures& f) {
    return Shifts_Converged(f) && !Fall_Ahead(f) && !Step_Predicts(f) && !Full_Step_Falls(f) && !Slow_Fall_Ahead(f) &&
           f.negative_width.empty();
}
// How to go on from widths that are not real.
std::string Width_Advice(const Figures& f) {
    if (f.time_of_flight_widths)
        return f.negative_width + ": restart from widths that stay real over the whole pattern (Sig-2 d^4 + Sig-1 d^2 "
                                  "+ Sig-0 above 0; Gam-2 d^2 + Gam-1 d + Gam-0 above 0)" +
               (f.v_refined ? ", or fix Sig-1" : "");
    return f.negative_width + ": restart from widths that stay real over the whole pattern (U tan^2 + V tan + W "
                              "above 0; X tan + Y / cos above 0)" +
           (f.v_refined ? ", or fix V" : "");
}
bool Beyond_Share(const Point_Count& p) { return p.count > 0 && p.points > 0 && float(p.count) > Point_Share * float(p.points); }

bool Climbing(const Figures& f) {
    const std::size_t m = f.chi2.size();
    if (f.cycle <= Rising_Cycles || m <= std::size_t(Rising_Cycles) || !Far_Beyond_Start(f, f.chi2.back())) return false;
    for (std::size_t k = m - Rising_Cycles; k < m; ++k)
        if (!(f.chi2[k] > f.chi2[k - 1])) return false;
    return true;
}

// Where the run ended: the values written when their Chi2 was computed,
// else the last cycle.
std::string End_At(const Figures& f) {
    return f.written >= 0.0f ? Chi2_Text(f.written_shown) + " (the values written)" : At(f, f.chi2.size() - 1);
}

std::string Cycles_Text(int n) { return std::to_string(n) + (n == 1 ? " cycle" : " cycles"); }

// A run that ended worse may have passed far below its start (a swing:
// 15.1, 31.3, 6.52, then 22.6): the values of that cycle are kept nowhere,
// but the control file keeps the start, and a run of the cycles before it
// ends there. "" when no cycle after the first was below the start.
std::string Lowest_On_The_Way(const Figures& f) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < f.chi2.size(); ++k)
        if (f.chi2[k] < f.chi2[best]) best = k;
    if (best == 0 || !(f.chi2[best] < f.chi2[0])) return "";
    return "; the lowest on the way: Chi2 " + At(f, best) + ", reached again by running the kept control file for " +
           Cycles_Text(int(best));
}

std::string Ran_Out(const Figures& f) {
    const std::size_t m = f.chi2.size();
    const std::string head = "==> Convergence not reached in " + Cycles_Text(f.cycle);
    const std::string tail = ": the refined values are written, run on from them";
    if (m == 0) return head + " (Chi2 ?)" + tail;
    if (m == 1 && f.written < 0.0f) return head + " (Chi2 " + At(f, 0) + ")" + tail;
    // Still falling: down from the cycle before and below the start (a
    // last fall that leaves Chi2 above the first cycle's is no descent).
    // With the values written computed, their own step is the last: it
    // fell, by more than the last digit, below the last cycle and the start,
    // in the figures the lines show (a loop Chi2 a little lower than the
    // cycle's while the line of the values written shows it higher said
    // "still falling" after a rise).
    bool falling = false;
    if (f.written >= 0.0f) {
        const float last = Shown(f, m - 1), start = Shown(f, 0);
        falling = f.written_shown < (1.0f - No_Fall) * last && f.written_shown < start;
    } else {
        falling = m > 1 && f.chi2[m - 1] < f.chi2[m - 2] && f.chi2[m - 1] < f.chi2[0];
    }
    const std::string widths = f.negative_width.empty() ? "" : "; " + Width_Advice(f);
    return head + (falling ? ", Chi2 still falling, from " : ", Chi2 from ") + At(f, 0) + " to " + End_At(f) + widths +
           tail;
}

std::string Singular_Because(const Figures& f) {
    return f.run_away + ", and the matrix became singular" + (f.singular_at.empty() ? "" : " at " + f.singular_at);
}

// The list, by moment, in the order of asking.
const std::array<Rule, 25> Rule_List{{
    {Rule_Id::Chi2_Not_Finite, M::Chi2_Formed, C::Failure, "the Chi2 of a cycle is not a finite number",
     [](const Figures& f) { return !std::isfinite(f.chi2_now); },
     [](const Figures& f) { return "Chi2 is not a finite number" + (f.not_finite.empty() ? "" : "; " + f.not_finite); }},
    {Rule_Id::Strong_Divergence, M::Chi2_Formed, C::Failure, "Chi2 beyond 5000 times the first cycle's",
     [](const Figures& f) { return f.cycle > 1 && !f.chi2.empty() && f.chi2_now > Strong_Factor * f.chi2[0]; },
     [](const Figures& f) { return From_Start(f); }},
    {Rule_Id::Climbing_Far, M::Chi2_Formed, C::Failure,
     "Chi2 beyond 10 times the first cycle's (and 10), rising for three cycles", Climbing,
     [](const Figures& f) { return From_Start(f) + ", rising for three cycles"; }},
    {Rule_Id::Derivatives_Not_Finite, M::Equations_Formed, C::Failure, "a derivative is not a finite number",
     [](const Figures& f) { return !f.derivatives_not_finite.empty(); },
     [](const Figures& f) { return f.derivatives_not_finite + " are not finite numbers"; }},
    {Rule_Id::Singular_After_Run_Away, M::Solved, C::Failure,
     "a singular matrix after the fit ran away with Chi2 risen (far beyond its start or its best, or above "
     "its start with the peaks gone, a parameter's effect lost since cycle 1, the scales sent far off)",
     [](const Figures& f) { return f.singular && !f.run_away.empty() && Chi2_Rose(f); }, Singular_Because},
    {Rule_Id::Singular_After_Moving_Away, M::Solved, C::Failure,
     "a singular matrix after the fit moved far while Chi2 did not rise (the peaks gone, a parameter's "
     "effect lost since cycle 1, the scales sent far off)",
     [](const Figures& f) { return f.singular && !f.run_away.empty(); }, Singular_Because},
    {Rule_Id::Singular_Matrix, M::Solved, C::Failure,
     "a singular matrix: a diagonal below 1E-30, a vanished pivot, derivatives the same to single precision",
     [](const Figures& f) { return f.singular; },
     [](const Figures& f) { return "the normal matrix is singular" + (f.singular_at.empty() ? "" : " at " + f.singular_at); }},
    {Rule_Id::Deviation_Beyond_Single, M::Solved, C::Failure, "a deviation beyond single precision",
     [](const Figures& f) { return !f.deviation_beyond.empty(); },
     [](const Figures& f) {
         return "the deviation of " + f.deviation_beyond + " leaves single precision (Chi2 " +
                Chi2_Text(f.shown.empty() ? Last(f) : f.shown.back()) + "): the model does not describe the data";
     }},
    {Rule_Id::Value_Not_Finite, M::Updated, C::Failure, "a refined value is not a finite number",
     [](const Figures& f) { return !f.value_not_finite.empty(); },
     [](const Figures& f) { return "the value of " + f.value_not_finite + " is not a finite number"; }},
    {Rule_Id::Far_Beyond_Start, M::Cycle_End, C::Failure,
     "convergence at a Chi2 beyond 10 times the first cycle's (and 10); the last cycle is no convergence: its end "
     "is judged as the other cycles' are, and an end worse than the start keeps the control file",
     [](const Figures& f) { return Shifts_Converged(f) && Far_Beyond_Start(f, Last(f)); },
     [](const Figures& f) { return From_Start(f); }},
    {Rule_Id::Bragg_R_Not_Finite, M::Cycle_End, C::Failure, "the end with a Bragg R-factor that is not finite",
     [](const Figures& f) { return End_Of_Run(f) && !f.bragg_not_finite.empty(); },
     [](const Figures& f) {
         return "the Bragg R-factor of " + f.bragg_not_finite + " is not a finite number (Chi2 " +
                Chi2_Text(Shown(f, f.chi2.size() - 1)) + ")" +
                (f.most_moved.empty() ? "" : "; the parameter that moved most: " + f.most_moved);
     }},
    {Rule_Id::Points_Skipped, M::Cycle_End, C::Failure,
     "the end with more than a quarter of a pattern's points without a positive weight denominator",
     [](const Figures& f) { return End_Of_Run(f) && Beyond_Share(f.skipped); },
     [](const Figures& f) {
         return std::to_string(f.skipped.count) + " of the " + std::to_string(f.skipped.points) + " points of pattern " +
                std::to_string(f.skipped.pattern) +
                " have no positive weight denominator and were skipped: the model does not describe the pattern "
                "(check the background and the weighting scheme)";
     }},
    {Rule_Id::Degenerate_Set, M::Cycle_End, C::Failure,
     "convergence with a parameter whose variance inflation (a_ii times the inverse's ii) passes a tenth of what "
     "the single-precision sums resolve (its derivatives are those of others): the set is named",
     // At any end called converged, the last cycle of an exact step too.
     [](const Figures& f) { return (Converging(f) || (Last_Cycle(f) && f.exact_step)) && !f.degenerate.empty(); },
     [](const Figures& f) { return f.degenerate + " cannot be refined together: " + f.degenerate_why; }},
    {Rule_Id::Converged, M::Cycle_End, C::Normal_End,
     "the shift test passed, the step not confined to the scales, Chi2 not still falling by half (unless the "
     "step predicts no further fall), nor predicted to",
     Converging,
     [](const Figures&) { return std::string(); }},
    {Rule_Id::Exact_Minimum, M::Cycle_End, C::Normal_End,
     "the last cycle (NCY) whose step is the minimum itself: every refined parameter linear in the calculated "
     "pattern and the step taken whole (the values written are converged, whatever the size of the step)",
     [](const Figures& f) { return Last_Cycle(f) && f.exact_step && f.negative_width.empty(); },
     [](const Figures&) { return std::string(); }},
    {Rule_Id::Written_Within_Chi2_Test, M::Cycle_End, C::Normal_End,
     "the last cycle (NCY) of a job whose convergence test is the change of Chi2 (profile matching with a fixed "
     "scale), the Chi2 of the values written within 0.001 of the cycle's, the full step predicting no larger fall: "
     "the values written are the cycle after it, and a run of one cycle is never otherwise converged",
     [](const Figures& f) {
         return Last_Cycle(f) && f.chi2_test && f.written >= 0.0f && !f.chi2.empty() &&
                std::fabs(f.written - Last(f)) <= Chi2_Test_Change && !Full_Step_Falls(f) && !Slow_Fall_Ahead(f) &&
                f.negative_width.empty();
     },
     [](const Figures&) { return std::string(); }},
    {Rule_Id::Cycles_Ran_Out, M::Cycle_End, C::Warning,
     "the last cycle (NCY) without convergence (a width whose square is below 0 is said, with how to go on)",
     Last_Cycle, Ran_Out},
    {Rule_Id::Negative_Width, M::Cycle_End, C::Go_On,
     "small shifts while a width squared is below 0 somewhere in a pattern: no convergence",
     [](const Figures& f) { return f.shifts_converged && !f.negative_width.empty(); },
     [](const Figures& f) { return " Conv. not yet reached -> " + f.negative_width; }},
    {Rule_Id::Scales_Moved_Alone, M::Cycle_End, C::Go_On, "a step that moved or cut the scale factors alone",
     [](const Figures& f) { return f.scales_only; }, [](const Figures&) { return std::string(); }},
    {Rule_Id::Still_Falling_Fast, M::Cycle_End, C::Go_On,
     "small shifts while Chi2 fell below half the cycle before's, the step predicting a further fall",
     [](const Figures& f) { return f.shifts_converged && Fall_Ahead(f); },
     [](const Figures& f) {
         return " Conv. not yet reached -> Chi2 still falling: from " + Chi2_Text(Shown(f, f.chi2.size() - 2)) + " to " +
                Chi2_Text(Shown(f, f.chi2.size() - 1));
     }},
    {Rule_Id::Damped_Step_Within_Chi2_Test, M::Cycle_End, C::Go_On,
     "a change of Chi2 within the test of a job judged by it while the full step predicts a fall beyond it",
     [](const Figures& f) { return f.shifts_converged && Full_Step_Falls(f); },
     [](const Figures& f) {
         return " Conv. not yet reached -> the full step of cycle " + std::to_string(f.cycle) +
                " predicts Chi2 to fall by " + Chi2_Text(f.predicted_drop * Last(f));
     }},
    {Rule_Id::Slow_Fall_Ahead, M::Cycle_End, C::Go_On,
     "a change of Chi2 within the test of a job judged by it while it fell by more over its last two changes",
     [](const Figures& f) { return f.shifts_converged && Slow_Fall_Ahead(f); },
     [](const Figures& f) {
         return " Conv. not yet reached -> Chi2 still falling: by " + Chi2_Text(Fall_Of_Two_Changes(f)) +
                " over the last two cycles";
     }},
    {Rule_Id::Step_Predicts_Fall, M::Cycle_End, C::Go_On, "small shifts whose full step predicts Chi2 to fall by half",
     [](const Figures& f) { return f.shifts_converged && Step_Predicts(f); },
     [](const Figures& f) {
         return " Conv. not yet reached -> the step of cycle " + std::to_string(f.cycle) + " predicts Chi2 to fall by " +
                std::to_string(int(std::min(f.predicted_drop, 1.0f) * 100.0f)) + " %";
     }},
    {Rule_Id::Ended_Worse, M::After_Cycles, C::Warning,
     "the end not below 1.2 times the first cycle's Chi2 in the figures the lines show (the control file is kept): "
     "said in place of the cycles running out",
     // The figures the lines show are of every point: the Chi2 of the
     // points with a Bragg contribution falls when widths below 0 leave
     // their peaks without points (from 179 to 30.8 where the values
     // written showed 2499), and rises when widths grow over more points
     // while the pattern's fell (892.6 to 788.6 said to be worse).
     [](const Figures& f) { return f.first_shown > 0.0f && !(Worse_Factor * f.first_shown > f.last_shown); },
     [](const Figures& f) {
         std::string text = "==> W A R N I N G: the refinement ended worse than it started: Chi2 from " +
                            Chi2_Text(f.first_shown) + " (cycle 1) to " + Chi2_Text(f.last_shown);
         if (f.ran_out)
             text += (f.written >= 0.0f ? " (the values written)" : "") + std::string(", convergence not reached in ") +
                     Cycles_Text(f.cycle);
         return text + Lowest_On_The_Way(f);
     }},
    {Rule_Id::Negative_Background, M::After_Cycles, C::Warning,
     "the background model below 0 (cut to 0) on more than a quarter of a pattern's points",
     [](const Figures& f) { return Beyond_Share(f.negative); },
     [](const Figures& f) {
         return "==> W A R N I N G: the background is negative on " + std::to_string(f.negative.count) + " of the " +
                std::to_string(f.negative.points) + " points of pattern " + std::to_string(f.negative.pattern) +
                " (taken as 0 there): the model cannot describe the pattern (check the background)";
     }},
}};

}  // namespace

std::span<const Rule> Rules() { return Rule_List; }

bool Far_Beyond_Start(const Figures& f, float chi2) {
    return !f.chi2.empty() && chi2 > Far_Factor * std::max(f.chi2[0], 1.0f);
}

std::string Ran_Away(const Figures& f) {
    const std::vector<float>& seen = f.chi2;
    if (seen.empty()) return "";
    std::size_t worst = 0, best = 0, rise = 0, rise_best = 0;
    float ratio = Run_Away_Factor;
    for (std::size_t k = 0; k < seen.size(); ++k) {
        if (seen[k] > seen[worst]) worst = k;
        const float r = seen[k] / std::max(seen[best], 1.0f);
        if (r > ratio) ratio = r, rise = k, rise_best = best;
        if (seen[k] < seen[best]) best = k;
    }
    const std::string start = "Chi2 from " + At(f, 0);
    if (Far_Beyond_Start(f, seen[worst])) return start + " to " + At(f, worst);
    if (rise > 0) return start + " to " + At(f, rise) + " after " + At(f, rise_best);
    return "";
}

bool Chi2_Rose(const Figures& f) {
    const std::vector<float>& seen = f.chi2;
    for (std::size_t k = 1; k < seen.size(); ++k)
        if (seen[k] > seen[0]) return true;
    return !Ran_Away(f).empty();
}

Finding Judge(Moment moment, const Figures& f) {
    for (const Rule& r : Rule_List)
        if (r.moment == moment && r.holds(f)) return {&r, r.message(f)};
    return {};
}

std::vector<Finding> Judge_All(Moment moment, const Figures& f) {
    std::vector<Finding> found;
    for (const Rule& r : Rule_List)
        if (r.moment == moment && r.holds(f)) found.push_back({&r, r.message(f)});
    return found;
}

}  // namespace Korvel::Verdict
