#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "cycle/verdict.hpp"

namespace Korvel::Verdict {
namespace {

// One table: the facts of a moment, the rule that answers and its
// consequence, and a piece of its message.
TEST(Verdict, EachRuleGivesItsConsequence) {
    using C = Consequence;
    using M = Moment;
    using R = Rule_Id;
    struct Case {
        const char* what;
        M moment;
        Figures f;
        bool none;   // no rule holds: the run goes on
        R rule;
        C consequence;
        const char* says;
    };
    const auto figures = [](std::vector<float> chi2, int ncy) {
        Figures f;
        f.chi2 = chi2;
        f.shown = chi2;
        for (float& x : f.shown) x *= 0.5f;   // the lines show another figure: the messages quote it
        f.cycle = int(chi2.size());
        f.ncy = ncy;
        f.chi2_now = chi2.empty() ? 0.0f : chi2.back();
        return f;
    };
    const auto with = [](Figures f, auto change) {
        change(f);
        return f;
    };
    const float nan = std::nanf("");
    const std::vector<Case> cases{
        {"a Chi2 that is not a number", M::Chi2_Formed, with(figures({100}, 5), [&](Figures& f) { f.chi2_now = nan; }),
         false, R::Chi2_Not_Finite, C::Failure, "Chi2 is not a finite number"},
        {"5001 times the first", M::Chi2_Formed, figures({1, 5001}, 5), false, R::Strong_Divergence, C::Failure,
         "Chi2 from 0.5000 (cycle 1) to 2501. (cycle 2)"},
        {"5000 times the first is no strong divergence", M::Chi2_Formed, figures({1, 5000}, 5), true, {}, {}, ""},
        {"rising three cycles beyond ten times the first", M::Chi2_Formed, figures({100, 200, 1100, 2200, 4400}, 9),
         false, R::Climbing_Far, C::Failure, "rising for three cycles"},
        {"an overshoot that falls back", M::Chi2_Formed, figures({100, 5000, 2000, 3000, 4000}, 9), true, {}, {}, ""},
        {"derivatives not finite", M::Equations_Formed,
         with(figures({10}, 5), [](Figures& f) { f.derivatives_not_finite = "the derivatives of B"; }), false,
         R::Derivatives_Not_Finite, C::Failure, "the derivatives of B are not finite numbers"},
        {"a singular matrix", M::Solved,
         with(figures({10}, 5), [](Figures& f) { f.singular = true; f.singular_at = "B"; }), false, R::Singular_Matrix,
         C::Failure, "singular at B"},
        {"a singular matrix after a run away", M::Solved,
         with(figures({10, 500}, 5), [](Figures& f) { f.singular = true; f.run_away = Ran_Away(f); }), false,
         R::Singular_After_Run_Away, C::Failure, "Chi2 from 5.000 (cycle 1) to 250.0 (cycle 2), and the matrix"},
        // The scales sent off (or the peaks gone) before the matrix became
        // singular: a divergence only when Chi2 rose on the way; a run
        // whose Chi2 fell all along has failed, but not diverged.
        {"a singular matrix after the fit moved far while Chi2 fell", M::Solved,
         with(figures({3625, 406, 489}, 30), [](Figures& f) { f.singular = true; f.run_away = "the scales sent off"; }),
         false, R::Singular_After_Moving_Away, C::Failure, "the scales sent off, and the matrix became singular"},
        {"a singular matrix after the fit moved far with Chi2 up on the way", M::Solved,
         with(figures({465, 470, 447}, 30), [](Figures& f) { f.singular = true; f.run_away = "the scales sent off"; }),
         false, R::Singular_After_Run_Away, C::Failure, "the scales sent off, and the matrix became singular"},
        {"a singular matrix five times beyond the best, below the start", M::Solved,
         with(figures({4000, 10, 60}, 30), [](Figures& f) { f.singular = true; f.run_away = "Chi2 up"; }), false,
         R::Singular_After_Run_Away, C::Failure, "Chi2 up"},
        {"a deviation beyond single precision", M::Solved,
         with(figures({10}, 5), [](Figures& f) { f.deviation_beyond = "U"; }), false, R::Deviation_Beyond_Single,
         C::Failure, "the deviation of U leaves single precision (Chi2 5.000)"},
        {"a value not finite", M::Updated, with(figures({10}, 5), [](Figures& f) { f.value_not_finite = "Zero"; }),
         false, R::Value_Not_Finite, C::Failure, "the value of Zero is not a finite number"},
        // The end of a cycle.
        {"converged", M::Cycle_End, with(figures({100, 80}, 5), [](Figures& f) { f.shifts_converged = true; }), false,
         R::Converged, C::Normal_End, ""},
        {"converged at the last cycle", M::Cycle_End,
         with(figures({100, 80}, 2), [](Figures& f) { f.shifts_converged = true; }), false, R::Converged,
         C::Normal_End, ""},
        {"shifts not yet small", M::Cycle_End, figures({100, 80}, 5), true, {}, {}, ""},
        // Widths that are not real somewhere in the pattern: no convergence,
        // and at the last cycle how to go on.
        {"small shifts with a Gaussian width squared below 0", M::Cycle_End,
         with(figures({100, 80}, 5), [](Figures& f) { f.shifts_converged = true; f.negative_width = "widths"; }),
         false, R::Negative_Width, C::Go_On, "Conv. not yet reached -> widths"},
        {"the same at the last cycle", M::Cycle_End,
         with(figures({100, 80}, 2), [](Figures& f) { f.shifts_converged = true; f.negative_width = "widths"; }),
         false, R::Cycles_Ran_Out, C::Warning, "widths: restart from widths that stay real over the whole pattern"},
        {"an exact step at the last cycle with such widths", M::Cycle_End,
         with(figures({100, 80}, 2),
              [](Figures& f) { f.exact_step = true; f.negative_width = "widths"; f.v_refined = true; }),
         false, R::Cycles_Ran_Out, C::Warning, "or fix V"},
        // The advice names what the run refines and the widths of its kind.
        {"widths below 0 with V fixed", M::Cycle_End,
         with(figures({100, 80}, 2), [](Figures& f) { f.negative_width = "widths"; }), false, R::Cycles_Ran_Out,
         C::Warning, "X tan + Y / cos above 0): the refined values are written"},
        {"time-of-flight widths below 0", M::Cycle_End,
         with(figures({100, 80}, 2),
              [](Figures& f) { f.negative_width = "widths"; f.time_of_flight_widths = true; f.v_refined = true; }),
         false, R::Cycles_Ran_Out, C::Warning, "Sig-2 d^4 + Sig-1 d^2 + Sig-0 above 0; Gam-2 d^2 + Gam-1 d + Gam-0 above 0), or fix Sig-1"},
        // A job judged by the change of its Chi2 is not converged while it
        // fell by more than the test over its last two changes.
        {"a Chi2 test met by one change after a larger one", M::Cycle_End,
         with(figures({0.5349f, 0.5338f, 0.5312f, 0.5304f}, 14), [](Figures& f) {
             f.chi2_test = true;
             f.shifts_converged = true;
         }),
         false, R::Slow_Fall_Ahead, C::Go_On, "by 0.3400E-02 over the last two cycles"},
        {"a Chi2 test met by two changes", M::Cycle_End,
         with(figures({0.5312f, 0.5308f, 0.5304f}, 14), [](Figures& f) {
             f.chi2_test = true;
             f.shifts_converged = true;
         }),
         false, R::Converged, C::Normal_End, ""},
        {"small shifts while Chi2 halves", M::Cycle_End,
         with(figures({100, 40}, 5), [](Figures& f) { f.shifts_converged = true; }), false, R::Still_Falling_Fast,
         C::Go_On, "Chi2 still falling: from 50.00 to 20.00"},
        // A fall whose step predicts no further fall reached the minimum
        // (a linear fit, its second cycle's step zero).
        {"small shifts after Chi2 halved, the step predicting no further fall", M::Cycle_End,
         with(figures({1004, 122}, 5), [](Figures& f) { f.shifts_converged = true; f.predicted_drop = 1e-6f; }), false,
         R::Converged, C::Normal_End, ""},
        {"the same at the last cycle", M::Cycle_End,
         with(figures({1004, 122}, 2), [](Figures& f) { f.shifts_converged = true; f.predicted_drop = 1e-6f; }), false,
         R::Converged, C::Normal_End, ""},
        {"small shifts after Chi2 halved, the step predicting a fall of 2 %", M::Cycle_End,
         with(figures({1004, 122}, 5), [](Figures& f) { f.shifts_converged = true; f.predicted_drop = 0.02f; }), false,
         R::Still_Falling_Fast, C::Go_On, "Chi2 still falling"},
        // A set whose derivatives depend on one another, named at the
        // convergence it would claim; a run on its way goes on.
        {"convergence of a degenerate set", M::Cycle_End,
         with(figures({100, 99}, 5), [](Figures& f) { f.shifts_converged = true; f.degenerate = "S, O1 and O2";
                                                     f.degenerate_why = "why"; }),
         false, R::Degenerate_Set, C::Failure, "S, O1 and O2 cannot be refined together: why"},
        {"a degenerate set at the exact step of the last cycle", M::Cycle_End,
         with(figures({100, 99}, 2), [](Figures& f) { f.exact_step = true; f.degenerate = "B0 and B9";
                                                     f.degenerate_why = "why"; }),
         false, R::Degenerate_Set, C::Failure, "B0 and B9 cannot be refined together: why"},
        {"a degenerate set on the way", M::Cycle_End,
         with(figures({100, 99}, 5), [](Figures& f) { f.degenerate = "S and B"; }), true, {}, {}, ""},
        {"a degenerate set whose step predicts a fall", M::Cycle_End,
         with(figures({100, 99}, 5), [](Figures& f) { f.shifts_converged = true; f.predicted_drop = 0.9f;
                                                     f.degenerate = "S and B"; }),
         false, R::Step_Predicts_Fall, C::Go_On, ""},
        {"small shifts whose step predicts a fall by 80 %", M::Cycle_End,
         with(figures({100}, 5), [](Figures& f) { f.shifts_converged = true; f.predicted_drop = 0.8f; }), false,
         R::Step_Predicts_Fall, C::Go_On, "predicts Chi2 to fall by 80 %"},
        {"a step of the scales alone", M::Cycle_End,
         with(figures({100}, 5), [](Figures& f) { f.shifts_converged = true; f.scales_only = true; }), false,
         R::Scales_Moved_Alone, C::Go_On, ""},
        // The cycles run out: a normal end that says so, however fast
        // Chi2 still falls (the old rule called NCY 2 a failure here).
        {"the cycles run out while Chi2 halves", M::Cycle_End, figures({5333, 1252}, 2), false, R::Cycles_Ran_Out,
         C::Warning, "Convergence not reached in 2 cycles, Chi2 still falling, from 2667. (cycle 1) to 626.0 (cycle 2)"},
        {"small shifts at the last cycle while Chi2 halves", M::Cycle_End,
         with(figures({5333, 1252}, 2), [](Figures& f) { f.shifts_converged = true; }), false, R::Cycles_Ran_Out,
         C::Warning, "not reached"},
        {"one cycle of one", M::Cycle_End, figures({300}, 1), false, R::Cycles_Ran_Out, C::Warning,
         "Convergence not reached in 1 cycle (Chi2 150.0 (cycle 1))"},
        {"the cycles run out with Chi2 up a little", M::Cycle_End, figures({100, 90, 95}, 3), false,
         R::Cycles_Ran_Out, C::Warning, ", Chi2 from 50.00 (cycle 1) to 47.50 (cycle 3)"},
        // A job converged by the change of its Chi2 (profile matching with
        // a fixed scale): the values written are the cycle after the last.
        {"a Chi2 test met by the values written", M::Cycle_End,
         with(figures({0.9940f}, 1), [](Figures& f) { f.chi2_test = true; f.written = 0.9945f; f.written_shown = 0.5f; }),
         false, R::Written_Within_Chi2_Test, C::Normal_End, ""},
        // A damped step whose fall meets the test while the full step
        // predicts more (share 0.02 of Chi2 0.994: 0.0199).
        {"a Chi2 test met by a damped step", M::Cycle_End,
         with(figures({0.9940f}, 1), [](Figures& f) {
             f.chi2_test = true;
             f.written = 0.9945f;
             f.written_shown = 0.5f;
             f.predicted_drop = 0.02f;
         }),
         false, R::Cycles_Ran_Out, C::Warning, "Convergence not reached in 1 cycle"},
        {"a Chi2 test met in a middle cycle by a damped step", M::Cycle_End,
         with(figures({0.9950f, 0.9940f}, 5), [](Figures& f) {
             f.chi2_test = true;
             f.shifts_converged = true;
             f.predicted_drop = 0.02f;
         }),
         false, R::Damped_Step_Within_Chi2_Test, C::Go_On, "predicts Chi2 to fall by 0.1988E-01"},
        {"a Chi2 test met with the full step predicting no more", M::Cycle_End,
         with(figures({0.9950f, 0.9946f}, 5), [](Figures& f) {
             f.chi2_test = true;
             f.shifts_converged = true;
             f.predicted_drop = 0.0005f;
         }),
         false, R::Converged, C::Normal_End, ""},
        {"a Chi2 test the values written miss", M::Cycle_End,
         with(figures({1.2f}, 1), [](Figures& f) { f.chi2_test = true; f.written = 1.1985f; f.written_shown = 0.5f; }),
         false, R::Cycles_Ran_Out, C::Warning, "Convergence not reached in 1 cycle"},
        {"the same change under the shift test", M::Cycle_End,
         with(figures({0.9940f}, 1), [](Figures& f) { f.written = 0.9945f; f.written_shown = 0.5f; }), false,
         R::Cycles_Ran_Out, C::Warning, "Convergence not reached in 1 cycle"},
        {"a Chi2 test before the values written are known", M::Cycle_End,
         with(figures({0.9940f}, 1), [](Figures& f) { f.chi2_test = true; }), false, R::Cycles_Ran_Out, C::Warning,
         "not reached"},
        // Down from the cycle before but above the start: not "still falling".
        {"the cycles run out above the start", M::Cycle_End, figures({262, 580, 527}, 3), false, R::Cycles_Ran_Out,
         C::Warning, "Convergence not reached in 3 cycles, Chi2 from 131.0 (cycle 1) to 263.5 (cycle 3)"},
        // The last cycle is judged as the others are: ten times worse
        // than the first is no divergence there (an end worse than the
        // start keeps the control file).
        {"the last cycle ten times worse than the first", M::Cycle_End, figures({100, 1001}, 2), false,
         R::Cycles_Ran_Out, C::Warning, "Chi2 from 50.00 (cycle 1) to 500.5 (cycle 2)"},
        {"convergence ten times worse than the first", M::Cycle_End,
         with(figures({100, 1001}, 5), [](Figures& f) { f.shifts_converged = true; }), false, R::Far_Beyond_Start,
         C::Failure, ""},
        // The message quotes the Chi2 of the values written when it was
        // computed, and says the fall from it.
        {"the cycles run out, the values written computed", M::Cycle_End,
         with(figures({100, 90}, 2), [](Figures& f) { f.written = 60; f.written_shown = 30; }), false,
         R::Cycles_Ran_Out, C::Warning, "Chi2 still falling, from 50.00 (cycle 1) to 30.00 (the values written)"},
        {"the cycles run out, the values written back up", M::Cycle_End,
         with(figures({100, 90}, 2), [](Figures& f) { f.written = 95; f.written_shown = 47.5f; }), false,
         R::Cycles_Ran_Out, C::Warning, ", Chi2 from 50.00 (cycle 1) to 47.50 (the values written)"},
        {"a start below 1 that climbs below 10", M::Cycle_End, figures({0.1f, 9.0f}, 2), false, R::Cycles_Ran_Out,
         C::Warning, ""},
        {"a Bragg R-factor not finite at the end", M::Cycle_End,
         with(figures({100, 90}, 2), [](Figures& f) { f.bragg_not_finite = "phase 1 in pattern 1"; }), false,
         R::Bragg_R_Not_Finite, C::Failure, "the Bragg R-factor of phase 1 in pattern 1 is not a finite number"},
        {"a Bragg R-factor not finite on the way", M::Cycle_End,
         with(figures({100, 90}, 5), [](Figures& f) { f.bragg_not_finite = "phase 1 in pattern 1"; }), true, {}, {}, ""},
        {"a third of the points skipped at the end", M::Cycle_End,
         with(figures({100, 90}, 2), [](Figures& f) { f.skipped = {1, 400, 1200}; }), false, R::Points_Skipped,
         C::Failure, "400 of the 1200 points of pattern 1 have no positive weight denominator"},
        {"a quarter of the points skipped", M::Cycle_End,
         with(figures({100, 90}, 2), [](Figures& f) { f.skipped = {1, 300, 1200}; }), false, R::Cycles_Ran_Out,
         C::Warning, ""},
        // After the cycles.
        {"ended above 1.2 times the start", M::After_Cycles,
         with(figures({100, 130}, 2), [](Figures& f) { f.first = 100; f.last = 130; f.first_shown = 50; f.last_shown = 65; }),
         false, R::Ended_Worse, C::Warning, "ended worse than it started: Chi2 from 50.00 (cycle 1) to 65.00"},
        // A swing through a point far below the start: the user is told
        // where it was, and that the control file kept at its start reaches
        // it again in the cycles before it.
        {"ended worse after passing far below the start", M::After_Cycles,
         with(figures({15, 17, 31, 14, 6.5f, 14, 22, 18}, 8),
              [](Figures& f) { f.first = 15; f.last = 22; f.first_shown = 15; f.last_shown = 22; f.ran_out = true; }),
         false, R::Ended_Worse, C::Warning,
         "convergence not reached in 8 cycles; the lowest on the way: Chi2 3.250 (cycle 5), reached again by running "
         "the kept control file for 4 cycles"},
        {"ended worse after one cycle below the start", M::After_Cycles,
         with(figures({100, 90, 130}, 2), [](Figures& f) { f.first = 100; f.last = 130; f.first_shown = 50; f.last_shown = 65; }),
         false, R::Ended_Worse,
         C::Warning, "; the lowest on the way: Chi2 45.00 (cycle 2), reached again by running the kept control file "
                     "for 1 cycle"},
        // The bound as the control file's writer takes it: 1.2 x 100 in
        // single precision lies above 120.
        {"ended at 1.2 times the start", M::After_Cycles,
         with(figures({100, 120}, 2), [](Figures& f) { f.first_shown = 100; f.last_shown = 120; }), true, {}, {}, ""},
        {"ended just above 1.2 times the start", M::After_Cycles,
         with(figures({100, 120.001f}, 2), [](Figures& f) { f.first_shown = 100; f.last_shown = 120.001f; }), false,
         R::Ended_Worse, C::Warning, "ended worse"},
        // The end is judged in the figures the lines show, of every point:
        // the Chi2 of the points with a Bragg contribution falls when widths
        // below 0 leave peaks without points, and rises when wider peaks
        // reach more points.
        {"the lines' Chi2 far above the start, the Bragg points' below it", M::After_Cycles,
         with(figures({179, 66.9f, 41.6f, 30.8f, 6.13f}, 5),
              [](Figures& f) { f.first = 179; f.last = 30.8f; f.first_shown = 179; f.last_shown = 2499; }),
         false, R::Ended_Worse, C::Warning, "from 179.0 (cycle 1) to 2499."},
        {"the lines' Chi2 below the start, the Bragg points' above it", M::After_Cycles,
         with(figures({892.6f, 850}, 2),
              [](Figures& f) { f.first = 892.6f; f.last = 1200; f.first_shown = 892.6f; f.last_shown = 788.6f; }),
         true, {}, {}, ""},
        {"a background below 0 on a third of the points", M::After_Cycles,
         with(figures({100}, 2), [](Figures& f) { f.negative = {1, 359, 1101}; }), false, R::Negative_Background,
         C::Warning, "the background is negative on 359 of the 1101 points of pattern 1 (taken as 0 there)"},
    };
    // A run whose start was its best names no lower point.
    {
        Figures f = figures({100, 110, 130}, 3);
        f.first_shown = 100;
        f.last_shown = 130;
        EXPECT_EQ(Judge(M::After_Cycles, f).message.find("lowest"), std::string::npos);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Finding v = Judge(c.moment, c.f);
        if (c.none) {
            EXPECT_EQ(v.rule, nullptr) << v.message;
            EXPECT_EQ(v.consequence(), C::Go_On);
            continue;
        }
        ASSERT_NE(v.rule, nullptr);
        EXPECT_EQ(int(v.rule->id), int(c.rule));
        EXPECT_EQ(int(v.consequence()), int(c.consequence));
        EXPECT_NE(v.message.find(c.says), std::string::npos) << v.message;
    }
}

// Every rule is listed once, with its condition in words, and the moments
// of a cycle come in their order: the list reads as the verdict.
TEST(Verdict, RulesAreListedOnceInTheOrderOfTheCycle) {
    std::set<int> ids;
    int moment = 0;
    for (const Rule& r : Rules()) {
        EXPECT_TRUE(ids.insert(int(r.id)).second) << r.condition;
        EXPECT_GE(int(r.moment), moment) << r.condition;
        moment = int(r.moment);
        EXPECT_GT(std::string(r.condition).size(), 10u);
    }
    EXPECT_EQ(ids.size(), std::size_t(int(Rule_Id::Negative_Background) + 1));
}

// Both warnings of the end are said when both hold.
TEST(Verdict, AfterTheCyclesEveryWarningThatHoldsIsSaid) {
    Figures f;
    f.chi2 = f.shown = {100, 150};
    f.first = f.first_shown = 100;
    f.last = f.last_shown = 150;
    f.negative = {2, 50, 100};
    const std::vector<Finding> all = Judge_All(Moment::After_Cycles, f);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].Is(Rule_Id::Ended_Worse));
    EXPECT_TRUE(all[1].Is(Rule_Id::Negative_Background));
}

}  // namespace
}  // namespace Korvel::Verdict
