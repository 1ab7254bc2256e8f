// The verdict of a refinement run: every rule that ends the least-squares
// cycles or qualifies their end, each with its condition, its message and
// its consequence, in one list (`Rules`). The cycle loop gathers the facts
// (`Figures`) at fixed moments of a cycle and asks `Judge`; it never decides
// a verdict of its own.
//
// A failure is a run that cannot give a result (a value that is not a
// number, a singular matrix, a divergence, an end far worse than the
// start): no results are written. Cycles that run out before convergence
// are a normal end: the results are written and the screen and listing say
// that convergence was not reached. Convergence is never claimed while
// Chi2 still falls fast.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace Korvel::Verdict {

// A Chi2 beyond this many times that of the first cycle (and beyond this
// many times 1, so that a start fitted to noise-free data exactly is no
// measure) is a fit gone far worse than its start.
constexpr float Far_Factor = 10.0f;
// A Chi2 beyond this many times the best cycle's since (and beyond 1) has
// run away.
constexpr float Run_Away_Factor = 5.0f;
// The strong divergence: beyond this many times the first cycle's Chi2.
constexpr float Strong_Factor = 5000.0f;
// Cycles of rise that make a climb far beyond the start a divergence (an
// overshoot that comes back falls again within them).
constexpr int Rising_Cycles = 3;
// A cycle whose Chi2 fell below this share of the cycle before is still on
// its way: shifts small against deviations its Chi2 inflates are no
// convergence yet. The same share of the weighted sum of squares that the
// full step predicts to remove.
constexpr float Still_Falling = 0.5f;
// Of a pattern's points, the share without a positive weight denominator,
// or with a negative calculated profile, beyond which the model does not
// describe the pattern.
constexpr float Point_Share = 0.25f;
// The end Chi2 beyond this many times the first cycle's keeps the control
// file as it was (the values go to .new) and is said.
constexpr float Worse_Factor = 1.2f;
// A step whose full Gauss-Newton prediction removes less than this share of
// the sum of squares predicts no further fall: the fall of the cycle before
// was the step that reached the minimum (a linear fit after one cycle).
constexpr float No_Further_Fall = 0.01f;
// The convergence test of a job refined by the change of its Chi2 (profile
// matching with a fixed scale): a change of at most this much.
constexpr float Chi2_Test_Change = 0.001f;
// The values written below the last cycle's Chi2 by less than this share
// are no fall: the last step reached where the cycle stood (its figures
// differ in their last digit).
constexpr float No_Fall = 0.001f;

enum class Consequence {
    Go_On,        // no verdict yet: the next cycle runs
    Normal_End,   // the results are written
    Warning,      // the results are written and the message said beside them
    Failure,      // no results: the user's files stay as they were
};

// The moments of a cycle at which the loop asks for a verdict.
enum class Moment { Chi2_Formed, Equations_Formed, Solved, Updated, Cycle_End, After_Cycles };

enum class Rule_Id {
    Chi2_Not_Finite, Strong_Divergence, Climbing_Far,
    Derivatives_Not_Finite,
    Singular_After_Run_Away, Singular_After_Moving_Away, Singular_Matrix, Deviation_Beyond_Single,
    Value_Not_Finite,
    Far_Beyond_Start, Bragg_R_Not_Finite, Points_Skipped, Degenerate_Set,
    Converged, Exact_Minimum, Written_Within_Chi2_Test, Cycles_Ran_Out, Negative_Width, Scales_Moved_Alone,
    Still_Falling_Fast, Damped_Step_Within_Chi2_Test, Slow_Fall_Ahead, Step_Predicts_Fall,
    Ended_Worse, Negative_Background,
};

// A pattern's count of points of one kind against its points.
struct Point_Count {
    int pattern = 0, count = 0, points = 0;
};

// What the loop knows when it asks. The Chi2 of the loop (the Bragg
// contribution, which the conditions compare) and the Chi2 the cycle lines
// show (which the messages quote) of every finished cycle, the judged one
// last.
struct Figures {
    std::vector<float> chi2, shown;
    int cycle = 0, ncy = 0;
    // Chi2_Formed: this cycle's Chi2 (not yet in `chi2` when not finite)
    // and where it went wrong.
    float chi2_now = 0.0f;
    std::string not_finite;            // the first parameter or point that is not finite
    // Equations_Formed.
    std::string derivatives_not_finite;  // "the derivatives of NAME", "the normal equations"
    // Solved.
    bool singular = false;
    std::string run_away;              // how the fit ran away before its matrix became singular
    std::string singular_at;           // the parameter of the singular diagonal ("" a vanished pivot)
    std::string deviation_beyond;      // the parameter whose deviation left single precision
    // Updated.
    std::string value_not_finite;
    // Cycle_End.
    bool shifts_converged = false;     // the shift (or Chi2) test passed
    bool scales_only = false;          // the step moved or cut the scales alone
    float predicted_drop = -1.0f;      // share of the sum of squares the full step removes (-1 not known)
    std::string bragg_not_finite;      // "phase k in pattern n"
    std::string most_moved;            // the parameter that moved most against its deviation
    Point_Count skipped;               // the pattern with most points without weight
    // A set of parameters whose derivatives depend on one another (one of
    // them takes the others' values whatever its own): "A, B and C", and
    // why ("" when there is none).
    std::string degenerate, degenerate_why;
    // The cycle's step is the minimum itself: every refined parameter acts
    // linearly on the calculated pattern (scales, a polynomial background,
    // weights of the observed counts) and the step was taken whole.
    bool exact_step = false;
    // Where the cycle's widths were not real: "the Gaussian width squared
    // is below 0 somewhere in pattern n" ("" when every width was). Such a
    // model has not converged, whatever its shifts.
    std::string negative_width;
    // Of the pattern of negative_width: its widths are those of time of
    // flight; the middle term of its Gaussian width (V, Sig-1) is refined,
    // so that the advice may say to fix it.
    bool time_of_flight_widths = false, v_refined = false;
    // The convergence test is the change of Chi2 from cycle to cycle
    // (profile matching with a fixed scale), not the shifts'.
    bool chi2_test = false;
    // The cycles ran out: the Chi2 of the values written (loop and shown;
    // negative when not computed).
    float written = -1.0f, written_shown = -1.0f;
    // After_Cycles.
    float first = 0.0f, last = 0.0f;   // loop Chi2 of the first cycle and of the end
    float first_shown = 0.0f, last_shown = 0.0f;
    bool ran_out = false;              // the end is the last cycle without convergence
    Point_Count negative;              // the pattern whose background was most often below 0
};

struct Rule {
    Rule_Id id;
    Moment moment;
    Consequence consequence;
    const char* condition;   // in words, for the reader and the listing of rules
    bool (*holds)(const Figures&);
    std::string (*message)(const Figures&);
};

// Every rule, in the order they are asked within a moment.
std::span<const Rule> Rules();

struct Finding {
    const Rule* rule = nullptr;   // null: no rule holds (go on)
    std::string message;
    Consequence consequence() const { return rule ? rule->consequence : Consequence::Go_On; }
    bool Is(Rule_Id id) const { return rule && rule->id == id; }
};

// The first rule of the moment that holds.
Finding Judge(Moment moment, const Figures& f);
// Every rule of the moment that holds (the warnings after the cycles).
std::vector<Finding> Judge_All(Moment moment, const Figures& f);

// A Chi2 far beyond the start (the conditions of several rules).
bool Far_Beyond_Start(const Figures& f, float chi2);
// How the fit ran away ("" when it has not): the Chi2 of the cycles in
// `f.chi2` far beyond the start, or far beyond the best cycle before it;
// the text quotes the shown figures.
std::string Ran_Away(const Figures& f);
// Chi2 rose: a cycle after the first above the first cycle's, or a run
// away by Chi2 (`Ran_Away`). Only such a fit has diverged; one that moved
// far (its peaks gone, its scales sent off) while Chi2 fell has failed,
// but not by a divergence.
bool Chi2_Rose(const Figures& f);
// A Chi2 as the messages write it.
std::string Chi2_Text(float chi2);

}  // namespace Korvel::Verdict
