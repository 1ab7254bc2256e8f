// The Marquardt cycle (lambda schedule, trial limit, no-step case,
// singular and refused cycles, the results of the record variant), the fit
// drivers (convergence tests, closings, restore rule, cycle lines and
// tables) on NIST problems and scripted models, and the fit report.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lsq_problems.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "optimization/lsq.hpp"
#include "text_lines.hpp"
#include "math/tests/process_scratch.hpp"

using namespace LTCX_Optimization_LSQ;
using LSQ_Test::has_line;
using LSQ_Test::lines_of;
using LSQ_Test::Problem;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// Directory the reference problems are read from; the fit tests append a slash, the problem name
// and ".txt" to it.
const std::string Data = KORVEL_TEST_DATA;

// Each search resumes one character after the last hit, so overlapping occurrences are counted
// separately.
int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Parameters b1, b2, ... at the given values, all free.
LSQ_State_Vector named_vector(const std::vector<float>& values) {
    // A nonzero code marks a parameter as free, so a fit on this vector varies all of them. Names
    // are padded to LSQ_Name_Length, which is why the tests trim them or pad their expectations
    // before comparing.
    LSQ_State_Vector vs(int(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        vs.pv[i] = values[i];
        vs.code[i] = 1;
        vs.nampar[i] = Fixed_Text("b" + std::to_string(i + 1), LSQ_Name_Length);
    }
    return vs;
}

// A model that ignores its parameter: observation 1 takes scripted values
// (one per cycle in the derivative pass, one per trial in the trial passes),
// the others their observed value 0. With y = 0, w = 1 and one free
// parameter the chi-square of a pass is the scripted value squared over
// N - 1. Rows past the end of the script repeat its last entry.
struct Scripted {
    std::vector<float> derivative;           // per cycle
    std::vector<std::vector<float>> trials;  // per cycle, per trial
    // Both indices start at -1 because observation 1 advances them before the script is read; the
    // first derivative pass therefore reads entry 0.
    int cycle = -1, trial = -1, calls = 0;
    // The returned model holds a pointer to this object, so the Scripted must stay alive and in
    // place while a fit uses it. Tests read cycle afterwards to see how many derivative passes
    // were made.
    Curfit_Model_V1 v1() {
        return [this](int i, float, float& yc, std::span<const float>, std::span<float> der) {
            value(i, yc, der);
        };
    }
    // Translates the flag of the record variant into the convention of the other one: an empty
    // span means a trial pass. Element 0 of deriv is the single free parameter of the scripted
    // tests.
    Curfit_Model_V2 v2() {
        return [this](int i, float, float& yc, LSQ_State_Vector& vs, bool want) {
            value(i, yc, want ? std::span<float>(vs.deriv) : std::span<float>());
        };
    }
    // A pass is recognised by its derivative span and its start by observation 1, so the script
    // stays in step only if each pass visits observation 1 first and once. With trials {{10},
    // {8}}, the trial passes of cycle 1 give 10 and those of cycle 2 give 8.
    void value(int i, float& yc, std::span<float> der) {
        ++calls;
        if (!der.empty()) {
            // The comma keeps both assignments under the condition. Resetting trial here makes
            // every cycle begin its own trial list at entry 0.
            if (i == 1) ++cycle, trial = -1;
            // A derivative of 1 at every observation keeps the curvature at N for unit weights, so
            // a scripted cycle is never singular, whatever values it returns.
            der[0] = 1.0f;
            yc = i == 1 ? derivative[std::min<std::size_t>(cycle, derivative.size() - 1)] : 0.0f;
        } else {
            if (i == 1) ++trial;
            // Uses the cycle set by the latest derivative pass; a trial list shorter than the
            // number of trials keeps giving its last value, which is how one entry can stand for
            // endless rejection.
            const auto& t = trials[std::min<std::size_t>(cycle, trials.size() - 1)];
            yc = i == 1 ? t[std::min<std::size_t>(trial, t.size() - 1)] : 0.0f;
        }
    }
};

// Observations for the scripted model and the constant models.
struct Observations {
    std::vector<float> x, y, w, yc;
    // x runs 1 to n, y is constant and the weights are 1, so the expected sums can be done by
    // hand. yc starts at 0, which matters to the refused fit, where nothing overwrites it.
    explicit Observations(int n, float yv = 0.0f) : x(n), y(n, yv), w(n, 1.0f), yc(n, 0.0f) {
        for (int i = 0; i < n; ++i) x[i] = float(i + 1);
    }
    LSQ_Observations record() const { return {int(x.size()), 0, x, y, w, yc}; }
};

// Free parameter k (from 0) is the model value of observations k*g+1 to
// (k+1)*g: every step is b = a + (t - a) / (1 + lambda) for the target t of
// its group.
Curfit_Model_V1 grouped_constants(int g) {
    // Each observation depends on one parameter only, so the curvature matrix is diagonal with g
    // on it for unit weights, and the parameters move independently. The data must hold no more
    // than g observations per free parameter, or a[k] would be read past its end.
    return [g](int i, float, float& yc, std::span<const float> a, std::span<float> der) {
        // Observation numbers start at 1: with g = 2, observations 1 and 2 give k = 0, and 3 and 4
        // give k = 1.
        const std::size_t k = std::size_t((i - 1) / g);
        yc = a[k];
        // In a trial pass der is empty and the loop does nothing, so no separate test is needed.
        for (std::size_t j = 0; j < der.size(); ++j) der[j] = j == k ? 1.0f : 0.0f;
    };
}

// The same model on a state vector: the free values packed in state-vector
// order, their derivatives scattered into deriv.
Curfit_Model_V2 on_state_vector(Curfit_Model_V1 f) {
    // The wrapped model is captured by value, so the adapter may outlive the function object it
    // was made from.
    return [f](int i, float xval, float& yc, LSQ_State_Vector& vs, bool want) {
        std::vector<float> a, der;
        for (int k = 0; k < vs.np; ++k)
            if (vs.code[k] != 0) a.push_back(vs.pv[k]);
        // der stays empty when no derivatives are wanted, which the wrapped model takes as a trial
        // pass.
        if (want) der.assign(a.size(), 0.0f);
        f(i, xval, yc, a, der);
        // j advances only on free parameters. With codes {1, 1, 0, 1, 1}, packed derivative 2 goes
        // to element 3 of deriv, and the element of the fixed parameter is left untouched.
        for (int k = 0, j = 0; want && k < vs.np; ++k)
            if (vs.code[k] != 0) vs.deriv[k] = der[j++];
    };
}

// What a fit wrote and returned: listing is the output stream, console the separate console
// stream, and lines the cycle lines when the caller asked for them in memory.
struct Fit_Run {
    std::string listing, console;
    std::vector<std::string> lines;
    float chi2 = 0.0f;
};

// Runs either driver despite its name: variant 1 passes the model as it is, any other value wraps
// it with on_state_vector and calls Marquardt_Fit_V2. The conditions and the state vector are
// updated in place for the caller to inspect.
Fit_Run run_v1(LSQ_Module_State& st, const Curfit_Model_V1& model, Observations& o, LSQ_Conditions& c,
               LSQ_State_Vector& vs, bool with_lines, std::size_t line_length = 120, int variant = 1) {
    Fit_Run r;
    std::ostringstream out, console;
    // The lines are filled with 'x' rather than blanks, so a test that finds a blank line knows
    // the driver cleared it. Their length sets where the driver cuts its text.
    if (with_lines) r.lines.assign(40, std::string(line_length, 'x'));
    if (variant == 1) {
        Marquardt_Fit_V1(st, model, {o.x, o.y, o.w, o.yc, int(o.x.size())}, c, vs, r.chi2,
                         {out, with_lines ? &r.lines : nullptr, &console});
    } else {
        LSQ_Observations d = o.record();
        Marquardt_Fit_V2(st, on_state_vector(model), d, c, vs, r.chi2,
                         {out, with_lines ? &r.lines : nullptr, &console});
    }
    r.listing = out.str();
    r.console = console.str();
    return r;
}

// Residuals r give chi2 = r^2 with two observations: the square root.
float root(double chi2) { return float(std::sqrt(chi2)); }

}  // namespace

// ---------------------------------------------------------------- the cycle

TEST(MarquardtCycle, LambdaScheduleAndTrialLimit) {
    // Lambda grows tenfold after each rejected trial and the cycle returns a tenth of the last
    // one, so lambda_out = lambda * 10^(ntrials - 1) / 10 in every entry. For 0.001 accepted at
    // trial 3 the trials use 0.001, 0.01 and 0.1, and 0.01 comes back. The entries with 2000 and
    // 2001 observations sit on either side of the change from 40 to 20 trials.
    struct Case {
        int nobs;
        float lambda;
        int improving_trial;  // first trial that lowers chi2 (0: none)
        int ifail, ntrials;
        float lambda_out;
    };
    // Entry 1.0e-19 reaches trial 40 before lambda passes 1.0e20.
    for (const Case k : {Case{2, 0.001f, 1, 0, 1, 0.0001f}, Case{2, 0.001f, 3, 0, 3, 0.01f},
                         Case{2000, 1.0e-19f, 40, 0, 40, 1.0e19f}, Case{2000, 1.0e-19f, 0, 1, 40, 1.0e19f},
                         Case{2001, 0.001f, 20, 0, 20, 1.0e15f}, Case{2001, 0.001f, 0, 1, 20, 1.0e15f},
                         // lambda 3.0e20 after trial 24 ends the cycle before the limit
                         Case{2, 0.003f, 0, 1, 24, 3.0e19f}}) {
        const std::string tag =
            std::to_string(k.nobs) + " observations, improving trial " + std::to_string(k.improving_trial);
        Scripted s;
        // The start value 10 gives chi2 = 100 / (N - 1); a trial of 20 gives 400 / (N - 1) and is
        // rejected, one of 5 gives 25 / (N - 1) and is accepted.
        s.derivative = {10.0f};
        // Sixty entries are more than the largest trial limit of 40, so the cycle has to stop by
        // its own rules and not by the script.
        std::vector<float> t(60, 20.0f);
        // Trials count from 1 and the vector from 0.
        if (k.improving_trial > 0) t[k.improving_trial - 1] = 5.0f;
        s.trials = {t};
        Observations o(k.nobs);
        LSQ_Module_State st;
        LSQ_Conditions c;
        c.nfree = 1;
        // A sigma cannot be negative, so the start value -1 shows whether the cycle wrote it; the
        // check below wants it written for rejected cycles too.
        std::vector<float> a = {3.0f}, sa = {-1.0f};
        // The start values are lambda, chi2, and -1 for ifail and ntrials, which no cycle returns,
        // so a result left unset would show.
        Curfit_Cycle cy{k.lambda, 0.0f, -1, -1};
        CURFIT_V1(st, s.v1(), {o.x, o.y, o.w, o.yc, k.nobs}, c, a, sa, cy);
        EXPECT_EQ(cy.ifail, k.ifail) << tag;
        EXPECT_EQ(cy.ntrials, k.ntrials) << tag;
        EXPECT_NEAR(cy.f_lambda, k.lambda_out, 1e-5f * k.lambda_out) << tag;
        // When no trial is accepted, chi2 is that of the last trial (20) and not that of the start
        // (10). The drivers' closing after such a cycle compares with this value.
        const float r = k.improving_trial > 0 ? 5.0f : 20.0f;
        EXPECT_FLOAT_EQ(cy.chi2, r * r / float(k.nobs - 1)) << tag;
        // A rejected step leaves a as it was.
        if (k.ifail == 1) {
            EXPECT_EQ(a[0], 3.0f) << tag;
        }
        EXPECT_GT(sa[0], 0.0f) << tag;
    }
}

// With lambda under the no-step limit the cycle stops after the derivative pass. chi2 is then that
// of the start, 4 * (3 - 1)^2 / (4 - 1) = 16 / 3, the parameter stays at 3, and lambda is still
// divided by 10. A real trial would have moved the parameter to 1 and chi2 to 0.
TEST(MarquardtCycle, BelowTheNoStepLambdaReturnsChi1AndTheUndampedSigmas) {
    // Constant model on 4 observations y = 1: curvature 4, sigma 1/2.
    Observations o(4, 1.0f);
    LSQ_Module_State st;
    LSQ_Conditions c;
    c.nfree = 1;
    std::vector<float> a = {3.0f}, sa = {0.0f};
    Curfit_Cycle cy{5.0e-21f, 0.0f, -1, -1};
    CURFIT_V1(st, grouped_constants(4), {o.x, o.y, o.w, o.yc, 4}, c, a, sa, cy);
    EXPECT_EQ(cy.ifail, 0);
    EXPECT_EQ(cy.ntrials, 1);
    EXPECT_EQ(a[0], 3.0f);
    EXPECT_FLOAT_EQ(cy.chi2, 4.0f * 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(sa[0], 0.5f);
    EXPECT_FLOAT_EQ(cy.f_lambda, 5.0e-22f);
    // The curvature matrix stays in the module state after the cycle, one row per free parameter,
    // where the report and the drivers can use it.
    EXPECT_EQ(st.Curvature.rows(), 1u);
    EXPECT_FLOAT_EQ(st.Curvature(0, 0), 4.0f);
}

// Weighting 1 sets w = 1 / yc from the values just calculated and writes it back into the caller's
// array. chi2 is then 3 * 0.25 * (5 - 4)^2 / (3 - 1) = 0.375.
TEST(MarquardtCycle, WeightingOneTakesTheCalculatedValues) {
    // yc = 4 everywhere: w = 0.25 before the sums, so the curvature is 0.25 N.
    Observations o(3, 5.0f);
    LSQ_Module_State st;
    LSQ_Conditions c;
    c.nfree = 1;
    c.weighting = 1;
    std::vector<float> a = {4.0f}, sa = {0.0f};
    // Lambda 0 takes no step, so the weights checked below belong to yc = 4. A full step would
    // have made yc = 5.
    Curfit_Cycle cy{0.0f, 0.0f, -1, -1};
    CURFIT_V1(st, grouped_constants(3), {o.x, o.y, o.w, o.yc, 3}, c, a, sa, cy);
    EXPECT_EQ(o.w, (std::vector<float>{0.25f, 0.25f, 0.25f}));
    EXPECT_FLOAT_EQ(st.Curvature(0, 0), 0.75f);
    EXPECT_FLOAT_EQ(cy.chi2, 0.75f / 2.0f);
}

// Both failures return ifail 2 and must leave parameters, sigmas, lambda and chi2 exactly as they
// came in, so that a caller can go on with its old values.
TEST(MarquardtCycle, SingularAndRefusedCyclesChangeNothing) {
    // A parameter without derivative is singular; as many observations as
    // free parameters are refused before any model call.
    struct Case {
        int nobs;
        std::string message;
        bool model_called;
    };
    for (const Case& k :
         {Case{4, " => Singular matrix!!, problem with parameter no.:    2 -> b2", true},
          Case{2,
               " => Fit refused: 2 observations for 2 free parameters (more observations than "
               "free parameters are needed)",
               false}}) {
        Observations o(k.nobs, 1.0f);
        LSQ_Module_State st;
        // The singular message names the parameter by its free number, so the names must be in the
        // state before the cycle runs.
        st.Free_Names = {Fixed_Text("b1", 40), Fixed_Text("b2", 40)};
        LSQ_Conditions c;
        c.nfree = 2;
        int calls = 0;
        Curfit_Model_V1 model = [&](int, float, float& yc, std::span<const float> a, std::span<float> der) {
            ++calls;
            yc = a[0];
            // The zero derivative gives the second parameter a zero on the curvature diagonal,
            // which is what makes the matrix singular.
            if (!der.empty()) der[0] = 1.0f, der[1] = 0.0f;
        };
        std::vector<float> a = {3.0f, 1.0f}, sa = {7.0f, 7.0f};
        // chi2 = -1 and the sigmas of 7 are values no cycle could compute here, so finding them
        // again proves that nothing was written.
        Curfit_Cycle cy{0.001f, -1.0f, -1, -1};
        // The error flag and message live outside the module state; clearing them first makes sure
        // that what is checked below comes from this cycle.
        Init_Err_Lsq();
        CURFIT_V1(st, model, {o.x, o.y, o.w, o.yc, k.nobs}, c, a, sa, cy);
        EXPECT_EQ(cy.ifail, 2) << k.nobs;
        EXPECT_TRUE(ERR_Lsq);
        EXPECT_EQ(Trimmed(ERR_Lsq_Mess), Trimmed(k.message));
        // The refusal has to come before the derivative pass, while singularity can only be found
        // after it.
        EXPECT_EQ(calls > 0, k.model_called);
        EXPECT_EQ(a, (std::vector<float>{3.0f, 1.0f}));
        EXPECT_EQ(sa, (std::vector<float>{7.0f, 7.0f}));
        EXPECT_EQ(cy.f_lambda, 0.001f);
        EXPECT_EQ(cy.chi2, -1.0f);
    }
    // Clears the flag this test raised on purpose, so it does not reach the tests that follow.
    Init_Err_Lsq();
}

// The record variant never moves vs.pv itself: it leaves the proposed values and their changes in
// the module state, for the driver to apply or refuse. Both lists are indexed by position in the
// state vector, fixed parameters included.
TEST(MarquardtCycle, RecordVariantResults) {
    // Constant model on 2001 observations y = 5 from pv = 1 (a fixed
    // parameter 9 before it): b = 1 + 4 / (1 + lambda).
    struct Case {
        const char* what;
        float lambda;
        int bad_trials;  // trials worse than the start
        int ifail, ntrials;
        float new_value;
        bool spv_set;
    };
    // In the second entry two rejections raise lambda from 0.001 to 0.1, hence 4 / 1.1. In the
    // last, 2001 observations allow 20 trials, so lambda ends at 1.0e-19 * 10^19 = 1 and the step
    // is 4 / 2: New_Values holds the last trial even though it was rejected.
    for (const Case& k : {Case{"accepted", 0.001f, 0, 0, 1, 1.0f + 4.0f / 1.001f, true},
                          Case{"rejected then accepted", 0.001f, 2, 0, 3, 1.0f + 4.0f / 1.1f, true},
                          Case{"no step", 1.0e-21f, 0, 0, 1, 1.0f, false},
                          Case{"no acceptable step", 1.0e-19f, 99, 1, 20, 1.0f + 4.0f / 2.0f, false}}) {
        Observations o(2001, 5.0f);
        LSQ_Observations d = o.record();
        LSQ_State_Vector vs(2);
        vs.pv = {9.0f, 1.0f};
        vs.code = {0, 1};
        // Recognisable old sigmas: the 3 of the fixed parameter must become 0 in every case, while
        // the 7 of the free one must survive a cycle that accepts no step.
        vs.spv = {3.0f, 7.0f};
        int trial = 0;
        Curfit_Model_V2 model = [&](int i, float, float& yc, LSQ_State_Vector& v, bool want) {
            // The whole deriv vector is replaced, with 0 for the fixed parameter in front, so the
            // cycle has to pick the free column by position.
            if (want) v.deriv = {0.0f, 1.0f};
            if (!want && i == 1) ++trial;
            // A bad trial adds 100 to every value. The residual is then about 100 against 4 at the
            // start, so it is rejected whatever step was tried.
            yc = v.pv[1] + (!want && trial <= k.bad_trials ? 100.0f : 0.0f);
        };
        LSQ_Module_State st;
        LSQ_Conditions c;
        c.nfree = 1;
        Curfit_Cycle cy{k.lambda, 0.0f, -1, -1};
        CURFIT_V2(st, model, d, c, vs, cy);
        EXPECT_EQ(cy.ifail, k.ifail) << k.what;
        EXPECT_EQ(cy.ntrials, k.ntrials) << k.what;
        EXPECT_EQ(vs.pv, (std::vector<float>{9.0f, 1.0f})) << k.what;
        ASSERT_GE(st.New_Values.size(), 2u);
        EXPECT_EQ(st.New_Values[0], 9.0f) << k.what;
        EXPECT_EQ(st.Changes[0], 0.0f) << k.what;
        EXPECT_NEAR(st.New_Values[1], k.new_value, 1e-5f) << k.what;
        EXPECT_NEAR(st.Changes[1], k.new_value - 1.0f, 1e-5f) << k.what;
        // A fixed parameter has no uncertainty. The free sigma below is checked with 10 *
        // f_lambda, because an accepted cycle returns a tenth of the lambda its step used.
        EXPECT_EQ(vs.spv[0], 0.0f) << k.what;
        // sigma of a constant: sqrt(1 / ((1 + lambda) N)).
        if (k.spv_set)
            EXPECT_NEAR(vs.spv[1], std::sqrt(1.0 / ((1.0 + 10.0 * cy.f_lambda) * 2001.0)), 1e-6) << k.what;
        else
            EXPECT_EQ(vs.spv[1], 7.0f) << k.what;
    }
}

// ------------------------------------------------------------------ the fits

TEST(MarquardtFits, NistProblemsByBothDriversGiveTheCertifiedValues) {
    // One signature serves both drivers: parameters as a plain array, and a null derivative
    // pointer for trial passes.
    struct Model {
        const char* name;
        std::function<float(const float*, float, float*)> f;  // value, derivatives when given
    };
    // misra1a is b1 * (1 - exp(-b2 * x)) and rat42 is b1 / (1 + exp(b2 - b3 * x)). The derivatives
    // are analytic; an error in one would slow or spoil convergence and would also show in the
    // deviations.
    const Model models[] = {{"misra1a",
                             [](const float* b, float x, float* der) {
                                 const float e = std::exp(-b[1] * x);
                                 if (der) der[0] = 1.0f - e, der[1] = b[0] * x * e;
                                 return b[0] * (1.0f - e);
                             }},
                            {"rat42", [](const float* b, float x, float* der) {
                                 const float e = std::exp(b[1] - b[2] * x), q = (1.0f + e) * (1.0f + e);
                                 if (der)
                                     der[0] = 1.0f / (1.0f + e), der[1] = -b[0] * e / q,
                                     der[2] = b[0] * x * e / q;
                                 return b[0] / (1.0f + e);
                             }}};
    for (const Model& m : models) {
        const Problem p = LSQ_Test::Read_Nist(Data + "/" + m.name + ".txt");
        // Index 1 is the second set of start values in the problem file.
        std::vector<float> start(p.starts[1].begin(), p.starts[1].end());
        std::vector<std::vector<std::string>> lines(2);
        for (int variant = 1; variant <= 2; ++variant) {
            const std::string tag = std::string(m.name) + " variant " + std::to_string(variant);
            Observations o(p.m);
            for (int i = 0; i < p.m; ++i) o.x[i] = float(p.xs[i]), o.y[i] = float(p.ys[i]);
            LSQ_State_Vector vs = named_vector(start);
            LSQ_Module_State st;
            LSQ_Conditions c;
            c.maxfun = 200;
            float chi2 = 0.0f;
            std::ostringstream out;
            // One line for each of the 200 allowed cycles, so no cycle line is dropped and the
            // comparison of the two drivers covers the whole run.
            lines[variant - 1].assign(200, std::string(120, ' '));
            if (variant == 1) {
                Curfit_Model_V1 f = [&](int, float x, float& yc, std::span<const float> a,
                                        std::span<float> der) {
                    yc = m.f(a.data(), x, der.empty() ? nullptr : der.data());
                };
                Marquardt_Fit_V1(st, f, {o.x, o.y, o.w, o.yc, p.m}, c, vs, chi2, {out, &lines[0]});
            } else {
                LSQ_Observations d = o.record();
                Curfit_Model_V2 f = [&](int, float x, float& yc, LSQ_State_Vector& v, bool want) {
                    // The parameter array can be handed over directly only because every parameter
                    // is free; with a fixed one the model would need on_state_vector.
                    yc = m.f(v.pv.data(), x, want ? v.deriv.data() : nullptr);
                };
                Marquardt_Fit_V2(st, f, d, c, vs, chi2, {out, &lines[1]});
            }
            EXPECT_TRUE(c.reached) << tag;
            EXPECT_EQ(c.nfree, p.n) << tag;
            EXPECT_FALSE(ERR_Lsq) << tag;
            for (int i = 0; i < p.n; ++i) {
                // Parameters are compared on the scale of their certified deviations, 2 % of one
                // here, since a fixed relative tolerance would mean different things for
                // parameters of different sensitivity.
                EXPECT_LE(std::abs(vs.pv[i] - p.b[i]), 0.02 * p.sd[i])
                    << tag << " b" << i + 1 << " = " << vs.pv[i];
                // Unscaled deviations times the root of the reduced chi-square.
                EXPECT_NEAR(vs.spv[i] * std::sqrt(double(chi2)), p.sd[i], 0.01 * p.sd[i])
                    << tag << " sigma b" << i + 1;
            }
            // chi2 is reduced, so multiplying by the degrees of freedom, observations less
            // parameters, gives back the certified residual sum of squares.
            EXPECT_NEAR(double(chi2) * (p.m - p.n), p.rss, 1e-3 * p.rss) << tag;
            EXPECT_TRUE(
                has_line(out.str(), " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)"))
                << tag;
        }
        // Both drivers must take the same path, cycle by cycle, down to the printed chi2, lambda
        // and trial count.
        EXPECT_EQ(lines[0], lines[1]) << m.name;
        EXPECT_TRUE(lines[0][0].starts_with(" => Cycle No.:    1  Chi2 =")) << lines[0][0];
    }
}

// Curvature diagonals beyond the square root of the largest float (about
// 1.8e19): Hahn1 (NIST) from both certified starts, and the line b1 + b2 x^3
// with x up to 1200 against numpy's lstsq, by both drivers.
TEST(MarquardtFits, LargeCurvatureDiagonalsReachTheReferenceSolution) {
    using Model = std::function<float(const float*, float, float*)>;
    // A cubic over a cubic. The numerator derivatives are x^k / den. For the denominator, -num *
    // x^k / den^2 is written as -f * x^k / den, which avoids forming den^2 in single precision.
    const Model hahn1 = [](const float* b, float x, float* der) {
        const float x2 = x * x, x3 = x2 * x;
        const float num = b[0] + b[1] * x + b[2] * x2 + b[3] * x3;
        const float den = 1.0f + b[4] * x + b[5] * x2 + b[6] * x3;
        const float f = num / den;
        if (der) {
            const float p[] = {1.0f, x, x2, x3};
            for (int k = 0; k < 4; ++k) der[k] = p[k] / den;
            for (int k = 1; k < 4; ++k) der[3 + k] = -f * p[k] / den;
        }
        return f;
    };
    // At x = 1200 the derivative x^3 is 1.7e9 and its square 3e18, so a few such points take the
    // diagonal past 1.8e19. The product of two diagonals of that size no longer fits a float, so
    // the curvature has to be normalised without forming it.
    const Model cubic_line = [](const float* b, float x, float* der) {
        const float x3 = x * x * x;
        if (der) der[0] = 1.0f, der[1] = x3;
        return b[0] + b[1] * x3;
    };
    // Hahn1's normalised curvature has condition number 5e5 (numpy), which
    // leaves its single-precision inverse, hence the deviations, a few
    // percent from the certified ones.
    struct Case {
        const char* name;
        Model f;
        double sigma_tolerance;
    };
    for (const Case& m : {Case{"hahn1", hahn1, 0.05}, Case{"cubic_line", cubic_line, 0.01}}) {
        const Problem p = LSQ_Test::Read_Nist(Data + "/" + m.name + ".txt");
        // The loop below indexes both starts, so a file with fewer must stop the test here.
        ASSERT_EQ(p.starts.size(), 2u) << m.name;
        for (std::size_t s = 0; s < 2; ++s)
            for (int variant = 1; variant <= 2; ++variant) {
                const std::string tag =
                    std::string(m.name) + " start " + std::to_string(s + 1) + " variant " + std::to_string(variant);
                Observations o(p.m);
                for (int i = 0; i < p.m; ++i) o.x[i] = float(p.xs[i]), o.y[i] = float(p.ys[i]);
                LSQ_State_Vector vs = named_vector(std::vector<float>(p.starts[s].begin(), p.starts[s].end()));
                LSQ_Module_State st;
                LSQ_Conditions c;
                c.maxfun = 200;
                float chi2 = 0.0f;
                std::ostringstream out, console;
                if (variant == 1) {
                    Curfit_Model_V1 f = [&](int, float x, float& yc, std::span<const float> a,
                                            std::span<float> der) {
                        yc = m.f(a.data(), x, der.empty() ? nullptr : der.data());
                    };
                    // Without a line array the cycle lines go to the console stream, captured here
                    // to keep them off the test output.
                    Marquardt_Fit_V1(st, f, {o.x, o.y, o.w, o.yc, p.m}, c, vs, chi2,
                                     {out, nullptr, &console});
                } else {
                    LSQ_Observations d = o.record();
                    Curfit_Model_V2 f = [&](int, float x, float& yc, LSQ_State_Vector& v, bool want) {
                        yc = m.f(v.pv.data(), x, want ? v.deriv.data() : nullptr);
                    };
                    Marquardt_Fit_V2(st, f, d, c, vs, chi2, {out, nullptr, &console});
                }
                EXPECT_TRUE(c.reached) << tag;
                EXPECT_FALSE(ERR_Lsq) << tag << ": " << ERR_Lsq_Mess;
                // chi2 is held tighter than the deviations, because it does not pass through the
                // badly conditioned inverse.
                EXPECT_NEAR(double(chi2) * (p.m - p.n), p.rss, 1e-4 * p.rss) << tag;
                for (int i = 0; i < p.n; ++i) {
                    EXPECT_LE(std::abs(vs.pv[i] - p.b[i]), 0.02 * p.sd[i]) << tag << " b" << i + 1 << " = " << vs.pv[i];
                    EXPECT_NEAR(vs.spv[i] * std::sqrt(double(chi2)), p.sd[i], m.sigma_tolerance * p.sd[i])
                        << tag << " sigma b" << i + 1;
                }
            }
    }
}

// With two observations and one free parameter chi2 is the scripted value squared, so 10 gives
// 100. The driver compares the chi2 of successive cycles, not the start and end of one cycle.
TEST(MarquardtFits, ConvergenceTestOnTheRelativeChangeOfChi2) {
    // Cycles with chi2 100, then the second value; the first cycle never
    // converges, whatever it is compared with.
    struct Case {
        double second;
        bool converged;
    };
    // The relative changes are 5e-7, which is below the limit of 1e-6, 2e-6, which is above it,
    // and exactly 0, which counts as converged.
    for (const Case k : {Case{99.99995, true}, Case{99.9998, false}, Case{100.0, true}}) {
        for (bool with_lines : {true, false}) {
            Scripted s;
            // Every cycle starts from chi2 = 1.0e6, so its first trial is accepted and each case
            // reaches the convergence test with ifail 0.
            s.derivative = {1000.0f};
            s.trials = {{10.0f}, {root(k.second)}};
            Observations o(2);
            LSQ_Module_State st;
            LSQ_Conditions c;
            // Two cycles are allowed, so convergence in the last permitted cycle must still be
            // reported as reached.
            c.maxfun = 2;
            LSQ_State_Vector vs = named_vector({1.0f});
            const Fit_Run r = run_v1(st, s.v1(), o, c, vs, with_lines);
            const std::string first =
                " => Cycle No.:    1  Chi2 =    100.000000  Marquardt-Lambda:       0.000100  "
                "Ntrials:   1";
            const std::string closing =
                " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)";
            EXPECT_EQ(c.reached, k.converged) << k.second;
            // The same text must appear in either place: in the line array when one is given,
            // otherwise on the console.
            const std::vector<std::string> shown = with_lines ? r.lines : lines_of(r.console);
            ASSERT_GE(shown.size(), 2u) << r.console;
            // The expected text keeps its leading blank, so Trimmed may remove trailing blanks
            // only. The lambda shown, 0.000100, is the one returned after the accepted first trial
            // at 0.001.
            EXPECT_EQ(Trimmed(shown[0]), first);
            if (k.converged)
                EXPECT_EQ(Trimmed(shown[1]), closing) << k.second;
            else
                EXPECT_TRUE(shown[1].starts_with(" => Cycle No.:    2")) << k.second;
            EXPECT_EQ(has_line(r.listing, closing), k.converged);
            if (with_lines) {
                EXPECT_EQ(r.lines[0].size(), 120u);
                // run_v1 filled this line with 'x', so being blank shows that the driver clears
                // the lines it does not use.
                EXPECT_EQ(Trimmed(r.lines[2]), "");
                EXPECT_EQ(r.console, "");
            }
        }
    }
}

TEST(MarquardtFits, ConvergenceInCycleFourFillsFourLines) {
    Scripted s;
    s.derivative = {1000.0f};
    // chi2 runs 100, 64, 36 and then 36 less 5e-7 of itself, so only the fourth cycle falls under
    // the limit of 1e-6.
    s.trials = {{10.0f}, {8.0f}, {6.0f}, {root(36.0 * (1.0 - 5.0e-7))}};
    Observations o(2);
    LSQ_Module_State st;
    LSQ_Conditions c;
    c.maxfun = 10;
    LSQ_State_Vector vs = named_vector({1.0f});
    // At 60 columns a cycle line is cut right after "Marquardt-Lambda:", which is where the
    // expected text ends; the line array must keep its element length.
    const Fit_Run r = run_v1(st, s.v1(), o, c, vs, true, 60);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(r.lines[k], " => Cycle No.:" + LTCX_Format::Fmt_I(k + 1, 5) + "  Chi2 =    " +
                                  (k == 0   ? "100"
                                   : k == 1 ? " 64"
                                            : " 36") +
                                  ".000000  Marquardt-Lambda:")
            << k;
    // The closing takes the place of the line of cycle 4 and does not follow it.
    EXPECT_EQ(r.lines[3],
              Fixed_Text(" => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)", 60));
    EXPECT_EQ(r.lines[4], std::string(60, ' '));
    // Three cycle tables (the converged cycle writes none) and a final pass.
    EXPECT_EQ(count_of(r.listing, "Name-Par"), 3);
    EXPECT_TRUE(c.reached);
    // The counter starts at -1 and advances once per derivative pass, so 4 means five passes: the
    // final one asks for derivatives too.
    EXPECT_EQ(s.cycle, 4);  // cycles 1-4 and the final pass
}

// With chi2 0 before and after, the plain test 0 < 0.000001 * 0 is false, so the driver has to
// accept this case separately. Convergence shows in the second line because the first cycle never
// converges.
TEST(MarquardtFits, PerfectFitConverges) {
    // Exact data: chi2 is 0 in every cycle; the relative change is undefined.
    Observations o(4, 2.0f);
    LSQ_Module_State st;
    LSQ_Conditions c;
    c.maxfun = 5;
    LSQ_State_Vector vs = named_vector({2.0f});
    const Fit_Run r = run_v1(st, grouped_constants(4), o, c, vs, true);
    EXPECT_TRUE(c.reached);
    EXPECT_EQ(Trimmed(r.lines[1]), " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)");
    EXPECT_EQ(r.chi2, 0.0f);
}

TEST(MarquardtFits, ClosingsAfterACycleWithoutAcceptableStep) {
    // Cycle 2 finds no trial below its chi1 = 100: chi2 is the last trial's.
    struct Case {
        double relative;
        bool converged;
    };
    // After a cycle without an accepted step the limit is ten times wider, 0.00001: a last trial
    // 8e-6 above the old chi2 passes, one 2e-5 above it does not.
    for (const Case k : {Case{8.0e-6, true}, Case{2.0e-5, false}}) {
        for (int variant = 1; variant <= 2; ++variant) {
            const std::string tag = std::to_string(k.relative) + " variant " + std::to_string(variant);
            Scripted s;
            // In cycle 2 the derivative pass gives chi1 = 100, equal to the chi2 that cycle 1
            // ended with, and the repeated trial value lies just above it, so every trial is
            // rejected.
            s.derivative = {1000.0f, 10.0f};
            s.trials = {{10.0f}, {root(100.0 * (1.0 + k.relative))}};
            Observations o(2);
            LSQ_Module_State st;
            LSQ_Conditions c;
            c.maxfun = 5;
            LSQ_State_Vector vs = named_vector({1.0f});
            std::ostringstream out, console;
            float chi2 = 0.0f;
            if (variant == 1) {
                Marquardt_Fit_V1(st, s.v1(), {o.x, o.y, o.w, o.yc, 2}, c, vs, chi2, {out, nullptr, &console});
            } else {
                LSQ_Observations d = o.record();
                Marquardt_Fit_V2(st, s.v2(), d, c, vs, chi2, {out, nullptr, &console});
            }
            const std::string listing = out.str();
            EXPECT_EQ(c.reached, k.converged) << tag;
            // ifail 1 writes no console line of its own.
            EXPECT_EQ(count_of(console.str(), "IFAIL"), 0) << tag;
            EXPECT_EQ(
                has_line(listing, " => Convergence reached! : Chi2(old)-Chi2(new) < 0.00001 * Chi2(old)"),
                k.converged)
                << tag;
            EXPECT_EQ(has_line(listing, "    within the precision of the machine.                       "),
                      !k.converged)
                << tag;
            // The diagonal is listed only when the fit fails. It is 2 here: two observations, each
            // with weight 1 and derivative 1.
            EXPECT_EQ(has_line(listing, std::string(25, ' ') + "b1  (  1,  1)        2.000000"), !k.converged)
                << tag << listing;
            if (!k.converged && variant == 1) {
                EXPECT_TRUE(has_line(listing,
                                     " => Marquardt convergence not reached (F-lambda increased too much)."));
            }
            // Variant 2 evaluates the model at the parameters of cycle 1.
            if (!k.converged && variant == 2) {
                EXPECT_TRUE(console.str().find(
                                " => Marquardt convergence not reached! Cycle No.:    2  Last Chi2 =") !=
                            std::string::npos)
                    << console.str();
            }
        }
    }
}

TEST(MarquardtFits, CycleTablesUpToFiftyCycles) {
    for (int maxfun : {50, 51}) {
        Scripted s;
        // chi1 falls too, so that the cycles without step (lambda below
        // 1.0e-20 after 17 cycles) do not converge either.
        float r = 1.0e4f;
        // In every cycle the start value is ten times the trial value, so the trial is accepted,
        // and chi2 falls by the factor 0.81 from cycle to cycle, far more than the convergence
        // limit.
        for (int k = 0; k < maxfun; ++k) {
            s.trials.push_back({r *= 0.9f});
            s.derivative.push_back(10.0f * r);
        }
        Observations o(2);
        LSQ_Module_State st;
        LSQ_Conditions c;
        c.maxfun = maxfun;
        LSQ_State_Vector vs = named_vector({1.0f});
        const Fit_Run r1 = run_v1(st, s.v1(), o, c, vs, true);
        EXPECT_FALSE(c.reached);
        // Up to 50 allowed cycles each cycle writes its table; with 51 allowed none is written,
        // not even for the first 50.
        EXPECT_EQ(count_of(r1.listing, "              Name-Par       No.      Old-Value"),
                  maxfun <= 50 ? 50 : 0);
        // 40 elements hold the first 40 cycle lines; later ones are dropped.
        EXPECT_TRUE(r1.lines[39].starts_with(" => Cycle No.:   40")) << r1.lines[39];
        EXPECT_TRUE(r1.listing.find(" => Marquardt Least Squares Fitting for  " + std::to_string(maxfun) +
                                    " cycles") != std::string::npos);
    }
}

TEST(MarquardtFits, RestoreRuleUndoesLargeRelativeSteps) {
    // Four free parameters and a fixed one, each free one the constant of
    // two observations; targets chosen so the first step is 2 -> 2.3,
    // -2 -> -3, 5e-8 -> about 1 and 1 -> 1.05.
    const std::vector<float> start = {2.0f, -2.0f, 5.0e-8f, 1.0f};
    // The factor 1.001 is 1 + lambda of the first trial and cancels the damping, so the steps come
    // out as 0.3, -1 and 0.05. Against the 10 % limit these are changes of 15 %, 50 % and 5 %. The
    // third parameter starts so near 0 that its huge relative change is not held against it.
    const std::vector<float> target = {2.0f + 0.3f * 1.001f, -2.0f - 1.001f, 1.0f, 1.0f + 0.05f * 1.001f};
    for (int variant = 1; variant <= 2; ++variant) {
        Observations o(8);
        for (int i = 0; i < 8; ++i) o.y[i] = target[i / 2];
        LSQ_State_Vector vs(5);
        vs.pv = {start[0], start[1], 42.0f, start[2], start[3]};
        // The fixed parameter in the middle makes free number and position differ: p4 is the third
        // free parameter but carries number 4 in the table.
        vs.code = {1, 1, 0, 1, 1};
        for (int i = 0; i < 5; ++i) vs.nampar[i] = Fixed_Text("p" + std::to_string(i + 1), 40);
        Curfit_Model_V1 model = grouped_constants(2);
        LSQ_Module_State st;
        LSQ_Conditions c;
        // A single cycle, so the table and the final values show the effect of one application of
        // the rule.
        c.maxfun = 1;
        c.constr = true;
        c.boxp = 10.0f;
        const Fit_Run r = run_v1(st, model, o, c, vs, true, 120, variant);
        EXPECT_TRUE(has_line(r.listing, " => Some parameters have been restored to their initial value "));
        EXPECT_TRUE(has_line(r.listing, "    because of local divergence (change > 10%)"));
        EXPECT_TRUE(has_line(r.listing, "    Look at the above list for parameters having a '*'"));
        // Finds a table row by its name, right-aligned in 25 columns. Requiring the exact run of
        // blanks keeps the summary lines from matching; an absent row gives an empty string.
        const auto row = [&](const std::string& name) {
            for (const auto& l : lines_of(r.listing))
                if (l.starts_with(std::string(25 - name.size() - 1, ' ') + " " + name)) return l;
            return std::string();
        };
        const std::string f0 = "        0.000000", f2 = "        2.000000", fm2 = "       -2.000000";
        // A restored row shows old value, change 0 and the old value again, under a name marked
        // with "-*".
        EXPECT_TRUE(row("p1-*").starts_with(std::string(21, ' ') + "p1-*     1 " + f2 + f0 + f2))
            << r.listing;
        EXPECT_TRUE(row("p2-*").starts_with(std::string(21, ' ') + "p2-*     2 " + fm2 + f0 + fm2))
            << r.listing;
        // The start value 5.0e-8 prints as 0.000000, and the change is 1 / 1.001 = 0.999001.
        EXPECT_TRUE(row("p4").starts_with(std::string(23, ' ') + "p4     4 " + f0 + "        0.999001"))
            << r.listing;
        EXPECT_TRUE(
            row("p5").starts_with(std::string(23, ' ') + "p5     5 " + "        1.000000        0.050000"));
        EXPECT_EQ(row("p3"), "");                                // fixed parameters have no row
        EXPECT_TRUE(row("p1-*").ends_with("        0.000000"));  // change/sigma of a restored parameter
        // The restored values stay; the others move.
        EXPECT_EQ(vs.pv[0], 2.0f);
        EXPECT_EQ(vs.pv[1], -2.0f);
        EXPECT_EQ(vs.pv[2], 42.0f);
        EXPECT_NEAR(vs.pv[3], 0.999001f, 1e-6f);
        EXPECT_NEAR(vs.pv[4], 1.05f, 1e-6f);
        // The mark is written into Free_Names itself, so it outlasts the cycle. Index 2 is p4
        // because this list skips the fixed parameter.
        EXPECT_EQ(Trimmed(st.Free_Names[0]), "p1-*");
        EXPECT_EQ(Trimmed(st.Free_Names[2]), "p4");
    }
}

// The chi-square a fit gives is that of the values it leaves, whatever
// its end: a singular first cycle (the start values, y = 2 against 1 on
// four points, two free: 4 / 2), cycles run out after the restore rule undid
// every step (the start 1 against 10, one free: 4 * 81 / 3), and both
// variants.
TEST(MarquardtFits, TheChi2IsThatOfTheValuesTheFitLeaves) {
    const Curfit_Model_V1 dead_second = [](int, float, float& yc, std::span<const float> a, std::span<float> der) {
        yc = a[0];
        if (!der.empty()) der[0] = 1.0f, der[1] = 0.0f;
    };
    struct Case {
        const char* what;
        Curfit_Model_V1 model;
        std::vector<float> start;
        float y;
        bool constr;
        float chi2;
    };
    // In the second case each step from 1 towards 10 exceeds the 10 % limit and is undone, so all
    // three cycles start from 1. The chi2 of a trial would be close to 0 and must not be the one
    // reported.
    const std::vector<Case> cases = {{"singular first cycle", dead_second, {1.0f, 1.0f}, 2.0f, false, 2.0f},
                                     {"every step restored", grouped_constants(4), {1.0f}, 10.0f, true, 108.0f}};
    for (const Case& k : cases)
        for (int variant = 1; variant <= 2; ++variant) {
            Observations o(4, k.y);
            LSQ_Module_State st;
            LSQ_Conditions c;
            c.maxfun = 3;
            c.constr = k.constr;
            c.boxp = 10.0f;
            LSQ_State_Vector vs = named_vector(k.start);
            const Fit_Run r = run_v1(st, k.model, o, c, vs, true, 120, variant);
            EXPECT_FALSE(c.reached) << k.what << variant;
            EXPECT_EQ(vs.pv[0], 1.0f) << k.what << variant;
            EXPECT_FLOAT_EQ(r.chi2, k.chi2) << k.what << variant;
            // The listing must show the same chi2 that the driver returns.
            EXPECT_TRUE(has_line(r.listing, " => Final value of Chi2: " + LTCX_Format::Fmt_G(k.chi2, 13, 5)))
                << k.what << variant << r.listing;
        }
}

TEST(MarquardtFits, FreeNamesFollowTheRunningNumberWhateverTheCodes) {
    Observations o(4, 3.0f);
    LSQ_State_Vector vs(4);
    vs.pv = {1.0f, 1.0f, 1.0f, 1.0f};
    // Any nonzero code means free; its size gives neither the order nor the index of the name.
    vs.code = {0, 7, 0, 3};
    vs.nampar = {Fixed_Text("a", 40), Fixed_Text("width", 40), Fixed_Text("c", 40), Fixed_Text("height", 40)};
    LSQ_Module_State st;
    LSQ_Conditions c;
    c.maxfun = 1;
    const Fit_Run r = run_v1(st, grouped_constants(2), o, c, vs, true);
    // A wrong count would make the name checks below read past the list, so the test stops here.
    ASSERT_EQ(c.nfree, 2);
    EXPECT_EQ(Trimmed(st.Free_Names[0]), "width");
    EXPECT_EQ(Trimmed(st.Free_Names[1]), "height");
    // The row holds the running number 1, the name, then position 2 in the state vector. The value
    // is 1 + 2 / 1.001 = 2.998 and the sigma sqrt(1 / (2 * 1.001)) = 0.70675.
    EXPECT_TRUE(has_line(
        r.listing, "    1    " + Fixed_Text("width", 40) + "     2             2.99800             0.70675"))
        << r.listing;
}

// A singular matrix in cycle 1 ends the fit at once: one console line with the reason, one with
// the closing, and the diagonal in the listing, whose 0 points at the parameter without influence.
TEST(MarquardtFits, SingularFirstCycleClosesAsNotReachedAndNextFitStartsClean) {
    Observations o(4, 1.0f);
    LSQ_Module_State st;
    LSQ_Conditions c;
    c.maxfun = 5;
    LSQ_State_Vector vs = named_vector({1.0f, 1.0f});
    Curfit_Model_V1 dead_second = [](int, float, float& yc, std::span<const float> a, std::span<float> der) {
        yc = a[0];
        if (!der.empty()) der[0] = 1.0f, der[1] = 0.0f;
    };
    const Fit_Run r = run_v1(st, dead_second, o, c, vs, false);
    const std::vector<std::string> console = lines_of(r.console);
    ASSERT_EQ(console.size(), 2u) << r.console;
    EXPECT_EQ(console[0],
              " => IFAIL /= 0 :   2  => Singular matrix!!, problem with parameter no.:    2 -> b2");
    EXPECT_EQ(console[1],
              " => Marquardt convergence not reached (F-lambda increased too much, see output file).");
    EXPECT_TRUE(has_line(r.listing, " =>  Diagonal elements of LSQ-matrix before inversion"));
    EXPECT_TRUE(has_line(r.listing, std::string(25, ' ') + "b2  (  2,  2)        0.000000"));
    EXPECT_TRUE(ERR_Lsq);
    EXPECT_FALSE(c.reached);
    EXPECT_EQ(vs.pv, (std::vector<float>{1.0f, 1.0f}));

    // The next fit does not inherit the flag.
    LSQ_State_Vector one = named_vector({1.0f});
    // The module state is the one the failed fit used, with its names and matrices of two
    // parameters, while the conditions are new; the driver must reset what it needs by itself.
    LSQ_Conditions c1;
    c1.maxfun = 20;
    run_v1(st, grouped_constants(4), o, c1, one, true);
    EXPECT_FALSE(ERR_Lsq);
    EXPECT_TRUE(c1.reached);
}

// With as many observations as free parameters N - n is 0 and a reduced chi2 would divide by it.
// The driver still writes its report after the refusal, so the report has to cope with this case
// as well.
TEST(MarquardtFits, TooFewObservationsAreRefusedWithoutModelCalls) {
    for (int variant = 1; variant <= 2; ++variant) {
        Observations o(2, 1.0f);
        LSQ_Module_State st;
        LSQ_Conditions c;
        c.maxfun = 5;
        LSQ_State_Vector vs = named_vector({1.0f, 1.0f});
        int calls = 0;
        std::ostringstream out;
        // Lines of 150 columns leave room for the refusal message, which is longer than a cycle
        // line.
        std::vector<std::string> lines(5, std::string(150, ' '));
        float chi2 = -1.0f;
        if (variant == 1) {
            Curfit_Model_V1 f = [&](int, float, float& yc, std::span<const float>, std::span<float>) {
                ++calls, yc = 0;
            };
            Marquardt_Fit_V1(st, f, {o.x, o.y, o.w, o.yc, 2}, c, vs, chi2, {out, &lines});
        } else {
            LSQ_Observations d = o.record();
            Curfit_Model_V2 f = [&](int, float, float& yc, LSQ_State_Vector&, bool) { ++calls, yc = 0; };
            Marquardt_Fit_V2(st, f, d, c, vs, chi2, {out, &lines});
        }
        EXPECT_EQ(calls, 0) << variant;
        EXPECT_TRUE(ERR_Lsq);
        EXPECT_FALSE(c.reached);
        EXPECT_TRUE(lines[0].starts_with(
            " => IFAIL /= 0 :   2  => Fit refused: 2 observations for 2 free parameters"))
            << lines[0];
        // Both spellings are searched because the text of a NaN depends on how it was formatted.
        EXPECT_EQ(out.str().find("NaN"), std::string::npos) << out.str();
        EXPECT_EQ(out.str().find("nan"), std::string::npos) << out.str();
        // yc stays 0: Rfact = Rwfact = 100, Rex = 0 for N = n.
        EXPECT_TRUE(has_line(out.str(), "  Rfact=  100.000   Rwfact=  100.000   Rex=    0.000")) << out.str();
    }
    Init_Err_Lsq();
}

TEST(MarquardtFits, CycleTableRows) {
    // Long names are cut to 25 columns; no sigma gives a ratio of 0.
    LSQ_State_Vector vs(3);
    // The middle parameter is fixed and must not get a row. New_Values and Changes have an entry
    // for it, but Free_Names does not, so the table has to keep two indices, one by position and
    // one by free number.
    vs.pv = {1.5f, 9.0f, -0.25f};
    vs.spv = {0.5f, 0.0f, 0.0f};
    vs.code = {1, 0, 2};
    LSQ_Module_State st;
    st.Free_Names = {Fixed_Text("scale", 40), Fixed_Text("a_very_long_parameter_name_here", 40)};
    st.New_Values = {2.0f, 9.0f, -0.5f};
    st.Changes = {0.5f, 0.0f, -0.25f};
    std::ostringstream out;
    Output_Cyc(st, 3, out, 12.25f, vs);
    // Numbers are 16 columns wide: eight blanks before "1.500000", seven before a negative value,
    // hence substr(1). The long name keeps 24 characters after one leading blank. The first ratio
    // is 0.5 / 0.5 = 1.
    const std::string v = "        ";
    EXPECT_EQ(out.str(),
              "\n\n => Cycle No.:    3  Chi2 =     12.250000\n\n\n"
              "              Name-Par       No.      Old-Value          Change        New-Value         "
              "Sigma        Change/Sigma\n\n" +
                  std::string(20, ' ') + "scale     1 " + v + "1.500000" + v + "0.500000" + v + "2.000000" +
                  v + "0.500000" + v + "1.000000\n" + " a_very_long_parameter_na     3 " + v.substr(1) +
                  "-0.250000" + v.substr(1) + "-0.250000" + v.substr(1) + "-0.500000" + v + "0.000000" + v +
                  "0.000000\n");
}

// ---------------------------------------------------------------- the report

namespace {

// Calls the report directly on a hand-made state with one free parameter and chi2 = 2, so the
// observations can be chosen freely without running a fit.
struct Report {
    std::string text;
    LSQ_Module_State st;
    LSQ_Conditions c;
    LSQ_State_Vector vs = named_vector({1.5f});
    // The least a finished fit leaves behind for the report: a 1 by 1 curvature and correlation
    // matrix, the name, and the count of free parameters that Rex needs.
    Report() {
        st.Curvature = Matrix<float>(1, 1, 4.0f);
        st.Correl = Matrix<float>(1, 1, 1.0f);
        st.Free_Names = {Fixed_Text("b1", 40)};
        c.nfree = 1;
    }
    // The report takes yc before w, while the cycles take w before yc; both are float arrays of
    // the same length, so a swap would compile without complaint.
    void run(std::vector<float> y, std::vector<float> yc, std::vector<float> w, float lambda,
             const std::optional<std::filesystem::path>& xy = std::nullopt) {
        const std::vector<float> x(y.size(), 1.0f);
        std::ostringstream out;
        Info_LSQ_Output(st, 2.0f, lambda, {int(y.size()), x, y, yc, w}, out, c, vs, xy);
        text = out.str();
    }
};

}  // namespace

// First entry: Rfact = 100 * 2 / 60 = 3.333. The weighted sum of y^2 is 10 + 20 + 30 = 60 and that
// of the squared residuals 0.15, so Rwfact = 100 * sqrt(0.15 / 60) = 5. With N - n = 2, Rex = 100
// * sqrt(2 / 60) = 18.257.
TEST(MarquardtReport, AgreementFactorsAndLambda) {
    struct Case {
        std::vector<float> y, yc, w;
        float lambda;
        std::string factors;
        std::string lambda_line;
    };
    // Zero weights make the weighted sum 0, and the two factors that divide by it must print as 0
    // and not as NaN.
    const std::string zero = "   0.000";
    const auto factors = [](const std::string& a, const std::string& b, const std::string& c) {
        return "  Rfact= " + a + "   Rwfact= " + b + "   Rex= " + c;
    };
    // Lambda is printed with three decimals in 16 columns, so 0.0001 shows as 0.000.
    const std::string lambda_label = "  Final value of Marquardt F-Lambda = ";
    for (const Case& k : {
             Case{{10, 20, 30},
                  {11, 19, 30},
                  {0.1f, 0.05f, 1.0f / 30.0f},
                  0.0001f,
                  factors("   3.333", "   5.000", "  18.257"),
                  lambda_label + std::string(11, ' ') + "0.000"},
             // Rfact 10000 does not fit 8 columns; 9999.999 does.
             Case{{1},
                  {101},
                  {0},
                  0.0f,
                  factors("********", zero, zero),
                  lambda_label + std::string(11, ' ') + "0.000"},
             Case{{1},
                  {100.99999f},
                  {0},
                  12.5f,
                  factors("9999.999", zero, zero),
                  lambda_label + std::string(10, ' ') + "12.500"},
         }) {
        Report r;
        r.run(k.y, k.yc, k.w, k.lambda);
        const auto l = lines_of(r.text);
        ASSERT_GE(l.size(), 4u);
        EXPECT_EQ(l[0], "");
        EXPECT_EQ(l[1], k.factors);
        EXPECT_EQ(l[2], "");
        EXPECT_EQ(l[3], k.lambda_line);
        EXPECT_TRUE(has_line(r.text, " => Final value of Chi2:    2.0000    ")) << r.text;
    }
}

// The values 1 and -1 add up to 0, the divisor of Rfact. The weighted sum of squares is 2 and
// would allow Rwfact, but all three factors are set to 0 together and the reason is printed.
TEST(MarquardtReport, SumOfObservationsNotPositiveGivesZeroFactors) {
    Report r;
    r.run({1, -1}, {0.5f, 0.5f}, {1, 1}, 0.0f);
    EXPECT_TRUE(has_line(r.text, "  Rfact=    0.000   Rwfact=    0.000   Rex=    0.000"));
    EXPECT_TRUE(
        has_line(r.text, " => Agreement factors set to 0: the sum of the observed values is not positive"));
    EXPECT_EQ(r.text.find("NaN"), std::string::npos);
}

TEST(MarquardtReport, FitTableFile) {
    const std::filesystem::path dir = LTCX_Testing::Scratch_Path("marquardt_report_test");
    // Removes what an interrupted earlier run may have left, so the file read below was written by
    // this one.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Report r;
    // Sigma in the table is 1 / sqrt(w), so the weight 0.25 gives 2.
    r.run({10, 20}, {11, 19}, {0.25f, 1.0f}, 0.0f, dir);
    std::ifstream in(dir / "LM_fit.xy");
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(file.str(),
              "!        X             Y-obs          Y-calc           Sigma\n"
              "          1.0000         10.0000         11.0000          2.0000\n"
              "          1.0000         20.0000         19.0000          1.0000\n");
    EXPECT_EQ(r.text.find("could not be written"), std::string::npos);

    // Without the option no file is touched; an unwritable place is reported
    // and the rest of the report is whole.
    std::filesystem::remove(dir / "LM_fit.xy");
    r.run({10}, {11}, {1}, 0.0f);
    EXPECT_FALSE(std::filesystem::exists(dir / "LM_fit.xy"));
    Report bad;
    // The parent directories do not exist and the report is expected not to create them, so
    // opening the file fails. The failure becomes one line in the listing, and the chi2 line
    // checked below must still appear.
    bad.run({10, 20}, {11, 19}, {1, 1}, 0.0f, dir / "missing" / "deeper");
    EXPECT_TRUE(bad.text.find(" => The file " + (dir / "missing" / "deeper" / "LM_fit.xy").string() +
                              " could not be written") != std::string::npos)
        << bad.text;
    EXPECT_TRUE(has_line(bad.text, " => Final value of Chi2:    2.0000    "));
    std::filesystem::remove_all(dir);
}
