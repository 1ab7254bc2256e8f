// The least-squares fits on the NIST StRD problems, their inputs, messages,
// write-back and error state, the box rule and the final reports.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "lsq_problems.hpp"
#include "text_lines.hpp"
#include "optimization/lsq.hpp"

using namespace LTCX_Optimization_LSQ;
using LSQ_Test::Problem;
using LSQ_Test::has_line;
using LSQ_Test::lines_of;

namespace {

// Runs the three drivers LM_Der, LM_DERV and LM_DIF on file-based problems and on a four-point
// line whose solution is known by hand, and checks values, sigmas, chi2, flags and texts. Most
// tests share one pattern: build conditions and a start, call a driver with a module state, then
// compare what it wrote back. Names, changes and correlations travel in that state, so the report
// tests either fill it by hand or run a fit first. The error flag ERR_Lsq lives outside it and
// survives from one fit to the next, which is why some tests end with Init_Err_Lsq.
const std::string Data = KORVEL_TEST_DATA;

// Makes a state vector in which every parameter is free: with plain codes a 1 marks a free
// parameter and does not number it. The names b1, b2 and so on are what the message tests expect
// to read back.
LSQ_State_Vector plain_vector(const std::vector<double>& start) {
    LSQ_State_Vector vs(int(start.size()));
    for (std::size_t i = 0; i < start.size(); ++i) {
        vs.pv[i] = float(start[i]);
        vs.code[i] = 1;
        vs.nampar[i] = LTCX_Text::Fixed_Text("b" + std::to_string(i + 1), 40);
    }
    return vs;
}

// n has to agree with the number of free parameters in the vector that goes with it, otherwise the
// fit is refused as improper input. The limit of 2000 calls leaves room for convergence; tests
// that want the limit to act lower it themselves.
LSQ_Conditions conditions(int n, float tol = 1.0e-6f) {
    LSQ_Conditions c;
    c.nfree = n;
    c.tol = tol;
    c.maxfun = 2000;
    return c;
}

// Common result of the three drivers, so that one set of checks serves the bare vectors of LM_DERV
// and the state vector of the other two.
struct Fit {
    std::vector<float> x, sigma;
    float chi2 = 0;
    std::string text;
    bool reached = false;
};

// One of the three fits from one start.
Fit fit(int driver, const Problem& p, std::size_t start, LSQ_Module_State& st) {
    Fit r;
    LSQ_Conditions c = conditions(p.n);
    // driver counts as in Driver_Names: 0 is LM_Der, 1 is LM_DERV, 2 is LM_DIF. LM_DERV works on
    // plain vectors, which is why it has a branch of its own.
    if (driver == 1) {
        r.x.assign(p.starts[start].begin(), p.starts[start].end());
        r.sigma.assign(p.n, 0.0f);
        // The braces hand over r.chi2 and r.text as places to write to; both are read from r after
        // the call.
        LM_DERV(st, LSQ_Test::Lmder_Model<float>(p), p.m, c, r.x, r.sigma, {r.chi2, r.text});
    } else {
        LSQ_State_Vector vs = plain_vector(p.starts[start]);
        if (driver == 0)
            LM_Der(st, LSQ_Test::Lmder_Model<float>(p), p.m, c, vs, {r.chi2, r.text});
        else
            LM_DIF(st, LSQ_Test::Lmdif_Model<float>(p), p.m, c, vs, {r.chi2, r.text});
        r.x.assign(vs.pv.begin(), vs.pv.end());
        r.sigma.assign(vs.spv.begin(), vs.spv.end());
    }
    // The drivers report convergence through the conditions object, which is local here, so the
    // flag has to be copied out.
    r.reached = c.reached;
    return r;
}

// The position is the driver number used throughout the tests; reordering the names would mislabel
// failures.
const char* const Driver_Names[] = {"LM_Der", "LM_DERV", "LM_DIF"};

// y = a + b t on four points, with optional extra parameters that the model
// ignores (a zero column of the Jacobian).
struct Line_Model {
    // The means are 2.5 and 6, Sxy = 69.7 - 60 = 9.7 and Sxx = 5, so the least-squares line has
    // slope 1.94 and intercept 1.15. Its residuals -0.01, 0.13, -0.23 and 0.11 give a sum of
    // squares of 0.082. Several tests rely on these numbers.
    std::vector<float> t = {1, 2, 3, 4}, y = {3.1f, 4.9f, 7.2f, 8.8f};
    // The returned function keeps the this pointer, so the model object has to live as long as the
    // function is used.
    Lmder_Function<float> lmder() {
        return [this](int m, int n, std::span<const float> x, std::span<float> f, Matrix<float>& j, int& iflag) {
            for (int i = 0; i < m; ++i) {
                if (iflag == 1) f[i] = x[0] + x[1] * t[i] - y[i];
                if (iflag == 2) {
                    j(i, 0) = 1.0f;
                    j(i, 1) = t[i];
                    // Columns from the third on are zero because the residual does not use those
                    // parameters. With n = 2 the loop does not run.
                    for (int k = 2; k < n; ++k) j(i, k) = 0.0f;
                }
            }
        };
    }
    // Ignores the flag and writes residuals on every call, since this interface has no Jacobian to
    // fill.
    Lmdif_Function<float> lmdif() {
        return [this](int m, int, std::span<const float> x, std::span<float> f, int&) {
            for (int i = 0; i < m; ++i) f[i] = x[0] + x[1] * t[i] - y[i];
        };
    }
};

}  // namespace

// Compares each fit with the certified values: every parameter within 2 % of its certified
// standard deviation, the residual sum of squares within 1e-4 of its value. Tying the first limit
// to the deviation lets a poorly determined parameter differ more than a sharp one.
TEST(LsqFits, NistProblemsByEachDriver) {
    for (const auto& name : LSQ_Test::Nist_Names()) {
        const Problem p = LSQ_Test::Read_Nist(Data + "/" + name + ".txt");
        // Indices count from 0, so 1 is the second start in the file. It is used for all problems,
        // the first start for just two of them.
        std::vector<std::size_t> starts = {1};
        if (name == "misra1a" || name == "rat42") starts.push_back(0);
        for (int driver = 0; driver < 3; ++driver) {
            for (std::size_t s : starts) {
                // A new state for each fit keeps names and matrices of the previous one out of the
                // result.
                LSQ_Module_State st;
                const Fit r = fit(driver, p, s, st);
                const std::string tag = std::string(Driver_Names[driver]) + " " + name + " start " + std::to_string(s + 1);
                EXPECT_TRUE(r.reached) << tag << ": " << r.text;
                for (int i = 0; i < p.n; ++i)
                    EXPECT_LE(std::abs(r.x[i] - p.b[i]), 0.02 * p.sd[i]) << tag << " b" << i + 1 << " = " << r.x[i];
                // chi2 is the sum of squares divided by m - n, so multiplying by m - n recovers
                // the quantity that the file certifies.
                const double rss = double(r.chi2) * (p.m - p.n);
                EXPECT_LE(std::abs(rss - p.rss), 1e-4 * p.rss) << tag << " rss " << rss;
            }
        }
    }
}

TEST(LsqFits, LmDervSigmasGiveTheCertifiedStandardDeviations) {
    for (const char* name : {"misra1a", "boxbod", "rat42"}) {
        const Problem p = LSQ_Test::Read_Nist(Data + "/" + name + ".txt");
        LSQ_Module_State st;
        const Fit r = fit(1, p, 1, st);
        // The expected sigmas contain the factor sqrt(max(chi2, 1)), while the certified
        // deviations contain sqrt(chi2). The scale changes one into the other: chi2 = 0.25 gives
        // 0.5, and any chi2 of 1 or more gives 1.
        const double scale = std::sqrt(double(r.chi2) / std::max(double(r.chi2), 1.0));
        for (int i = 0; i < p.n; ++i)
            EXPECT_NEAR(r.sigma[i] * scale, p.sd[i], 0.01 * p.sd[i]) << name << " b" << i + 1;
        EXPECT_FALSE(ERR_Lsq);
        // A regularization parameter of zero in the text shows that the curvature matrix was
        // inverted as it stood.
        EXPECT_TRUE(r.text.starts_with("Tikhonov regularization:  0.0000    "));
    }
}

TEST(LsqFits, AStartNoStepImprovesIsNotConvergence) {
    // A Jacobian of the wrong sign sends every trial step uphill: the step
    // bound shrinks around the start, which is no solution.
    Line_Model model;
    const auto right = model.lmder();
    const Lmder_Function<float> wrong = [&](int m, int n, std::span<const float> x, std::span<float> f,
                                            Matrix<float>& j, int& iflag) {
        right(m, n, x, f, j, iflag);
        // Only the Jacobian pass is altered. The residuals stay right, so the sum of squares still
        // tells the driver that its steps go uphill.
        if (iflag == 2)
            for (int i = 0; i < m; ++i)
                for (int k = 0; k < n; ++k) j(i, k) = -j(i, k);
    };
    // LM_DIF is left out because it takes no Jacobian from the model, so there is no sign to turn.
    for (int driver : {0, 1}) {
        // The second pass is the control: the same start and conditions with the right Jacobian
        // must converge, so the failure is due to the sign and not to the set-up.
        for (const bool bad : {true, false}) {
            LSQ_Module_State st;
            LSQ_Conditions c = conditions(2);
            LSQ_State_Vector vs = plain_vector({1.0, 1.0});
            // Both kinds of parameter storage are prepared, but a driver uses one of them; the
            // checks below therefore choose between vs and v by driver.
            std::vector<float> v = {1.0f, 1.0f}, sv = {0.0f, 0.0f};
            float chi2 = 0;
            std::string text;
            const auto& f = bad ? wrong : right;
            if (driver == 0) LM_Der(st, f, 4, c, vs, {chi2, text});
            else LM_DERV(st, f, 4, c, v, sv, {chi2, text});
            const std::string tag = std::string(Driver_Names[driver]) + (bad ? " wrong" : " right") + ": " + text;
            // reached and failed are checked separately, since a fit has to set the one and clear
            // the other.
            EXPECT_EQ(c.reached, !bad) << tag;
            EXPECT_EQ(c.failed, bad) << tag;
            if (bad) {
                EXPECT_NE(text.find("Convergence NOT reached: No step from the starting point lowered"), std::string::npos) << tag;
            } else {
                EXPECT_NE(text.find("Convergence reached"), std::string::npos) << tag;
                const float b = driver == 0 ? vs.pv[1] : v[1];
                EXPECT_NEAR(b, 1.94f, 1e-3f) << tag;  // least-squares slope of the four points
            }
        }
    }
}

TEST(LsqFits, AStartAtTheMinimumOfARoughSumIsConvergence) {
    // The least-squares line of the four points (textbook: slope
    // Sxy / Sxx = 9.7 / 5, intercept 6 - 2.5 slope), its sum of squares
    // roughened so that every step away from it rises (as a sum of
    // Gaussians cut on a grid can): no trial step lowers it, yet the start
    // is the minimum and the derivatives are right, as in a re-run of a
    // converged job.
    Line_Model model;
    const auto smooth = model.lmder();
    // The minimum is computed in float because the model below compares with these exact values; a
    // start that differed in the last bit would already count as a step away.
    const float a = 6.0f - 2.5f * 1.94f, b = 1.94f;
    const Lmder_Function<float> rough = [&](int m, int n, std::span<const float> x, std::span<float> f,
                                            Matrix<float>& j, int& iflag) {
        smooth(m, n, x, f, j, iflag);
        // Away from the start each residual grows by 0.001 in magnitude, with its sign kept. Close
        // to the minimum the absolute residuals add up to 0.48, so the sum of squares jumps from
        // 0.082 to about 0.08296, more than a tiny step could win back. The Jacobian stays that of
        // the smooth line.
        if (iflag == 1 && (x[0] != a || x[1] != b))
            for (int i = 0; i < m; ++i) f[i] += std::copysign(1.0e-3f, f[i]);
    };
    for (int driver : {0, 1}) {
        LSQ_Module_State st;
        LSQ_Conditions c = conditions(2);
        LSQ_State_Vector vs = plain_vector({a, b});
        std::vector<float> v = {a, b}, sv = {0.0f, 0.0f};
        float chi2 = 0;
        std::string text;
        if (driver == 0) LM_Der(st, rough, 4, c, vs, {chi2, text});
        else LM_DERV(st, rough, 4, c, v, sv, {chi2, text});
        const std::string tag = std::string(Driver_Names[driver]) + ": " + text;
        EXPECT_TRUE(c.reached) << tag;
        EXPECT_NE(text.find("Convergence reached"), std::string::npos) << tag;
        // Exact equality is meant here: with no accepted step the start has to come back bit for
        // bit.
        EXPECT_EQ(driver == 0 ? vs.pv[1] : v[1], b) << tag;
    }
}

TEST(LsqFits, ImproperInputGivesTheTextAndChangesNothing) {
    Line_Model model;
    struct Case {
        int n, m;
        float tol;
        const char* tail;
    };
    // The cases are no free parameter, fewer observations than parameters, a negative tolerance,
    // and a very large n with m still above it. The vectors hold two parameters and the model four
    // points throughout, so a driver has to refuse before it indexes by n or calls the model for m
    // points.
    for (const Case k : {Case{0, 4, 1e-5f, "    0, number of observations:     4, tolerance:  0.0000100"},
                         Case{2, 1, 1e-5f, "    2, number of observations:     1, tolerance:  0.0000100"},
                         Case{2, 4, -1e-5f, "    2, number of observations:     4, tolerance: -0.0000100"},
                         Case{3001, 4000, 1e-5f, " 3001, number of observations:  4000, tolerance:  0.0000100"}}) {
        for (int driver = 0; driver < 3; ++driver) {
            LSQ_Module_State st;
            LSQ_Conditions c = conditions(k.n, k.tol);
            LSQ_State_Vector vs = plain_vector({1.0, 1.0});
            std::vector<float> v = {1.0f, 1.0f}, sv = {7.0f, 7.0f};
            float chi2 = 0;
            std::string text;
            if (driver == 0) LM_Der(st, model.lmder(), k.m, c, vs, {chi2, text});
            if (driver == 1) LM_DERV(st, model.lmder(), k.m, c, v, sv, {chi2, text});
            if (driver == 2) LM_DIF(st, model.lmdif(), k.m, c, vs, {chi2, text});
            // The whole text is compared, so the padding of the counts and the seven decimals of
            // the tolerance are part of what is fixed here.
            EXPECT_EQ(text, std::string("Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) "
                                        "parameters: ") +
                                k.tail)
                << Driver_Names[driver];
            // A refused fit sets chi2 to this huge value, so the 0 it was initialised with cannot
            // pass for a perfect fit.
            EXPECT_EQ(chi2, 1.0e35f);
            EXPECT_FALSE(c.reached);
            EXPECT_EQ(vs.pv[0], 1.0f);
            // The 7 stored beforehand makes a clearing of the sigmas visible; a start value of 0
            // would hide it. Only LM_DERV receives sv.
            EXPECT_EQ(sv[0], 7.0f);
        }
    }
}

// With numbered codes a parameter carries the number of the free parameter it follows, and 0 means
// fixed. For n = 2 the codes 1, 1, 0 fail because nothing carries number 2, although two entries
// are not zero.
TEST(LsqFits, CodesThatDoNotNameTheFreeParametersAreImproper) {
    Line_Model model;
    struct Case {
        bool numbered;
        std::vector<std::int16_t> codes;
    };
    // numbered: a code above n, a negative code, a free number no code
    // carries; plain: more and fewer free parameters than n.
    for (const Case& k : {Case{true, {1, 3, 0}}, Case{true, {1, -1, 2}}, Case{true, {1, 1, 0}}, Case{false, {1, 1, 1}},
                          Case{false, {1, 0, 0}}}) {
        // LM_DERV has no codes, since its vector holds free parameters only, so this check does
        // not apply to it.
        for (int driver : {0, 2}) {
            LSQ_Module_State st;
            LSQ_Conditions c = conditions(2);
            LSQ_State_Vector vs = plain_vector({1.0, 1.0, 5.0});
            vs.numbered_codes = k.numbered;
            for (int i = 0; i < 3; ++i) vs.code[i] = k.codes[i];
            float chi2 = 0;
            std::string text;
            if (driver == 0) LM_Der(st, model.lmder(), 4, c, vs, {chi2, text});
            if (driver == 2) LM_DIF(st, model.lmdif(), 4, c, vs, {chi2, text});
            EXPECT_TRUE(text.starts_with("Improper input parameters")) << Driver_Names[driver] << " " << text;
            // The third value of 5 differs from the other two, so a mix-up of entries would show
            // as well as a change.
            EXPECT_EQ(vs.pv, (std::vector<float>{1.0f, 1.0f, 5.0f}));
        }
    }
}

TEST(LsqFits, NumberedCodesMoveSharedParametersByTheirMultipliers) {
    // Parameter 1 and 3 follow free parameter 1 (multipliers 1 and -1 for
    // LM_DIF, 1 and 2 for LM_Der); parameter 2 is free parameter 2,
    // parameter 4 is fixed.
    Line_Model model;
    for (int driver : {0, 2}) {
        // Two multipliers of different sign and size are tried, so that a dropped or wrongly
        // applied factor shows up with one of the drivers.
        const float mul3 = driver == 0 ? 2.0f : -1.0f;
        LSQ_Module_State st;
        LSQ_Conditions c = conditions(2);
        LSQ_State_Vector vs(4);
        vs.numbered_codes = true;
        vs.pv = {1.0f, 1.0f, 10.0f, 42.0f};
        vs.code = {1, 2, 1, 0};
        vs.mul = {1.0f, 1.0f, mul3, 1.0f};
        // Filled with 9 so that the zero expected for the fixed parameter must have been written
        // by the fit.
        vs.spv = {9, 9, 9, 9};
        float chi2 = 0;
        std::string text;
        if (driver == 0) LM_Der(st, model.lmder(), 4, c, vs, {chi2, text});
        if (driver == 2) LM_DIF(st, model.lmdif(), 4, c, vs, {chi2, text});
        // Least-squares line through the four points: a = 1.15, b = 1.94
        // (forward differences in single precision: 1e-3).
        const float tol = driver == 0 ? 1e-4f : 1e-3f;
        EXPECT_NEAR(vs.pv[0], 1.15f, tol) << Driver_Names[driver];
        EXPECT_NEAR(vs.pv[1], 1.94f, tol);
        // A shared parameter takes over the shift and not the value of its free parameter. With a
        // going from 1 to 1.15, LM_Der moves it to 10 + 2 * 0.15 = 10.3 and LM_DIF to 10 - 0.15 =
        // 9.85.
        EXPECT_NEAR(vs.pv[2], 10.0f + mul3 * (vs.pv[0] - 1.0f), 1e-5f);
        EXPECT_FLOAT_EQ(vs.spv[2], mul3 * vs.spv[0]);
        EXPECT_EQ(vs.pv[3], 42.0f);
        EXPECT_EQ(vs.spv[3], 0.0f);
    }
}

TEST(LsqFits, LmDerOnAZeroColumnAndTheChi2Rules) {
    // A free parameter the model ignores: its curvature diagonal counts as
    // 1, the raised diagonal keeps the matrix invertible.
    Line_Model model;
    LSQ_Module_State st;
    LSQ_Conditions c = conditions(3);
    LSQ_State_Vector vs = plain_vector({1.0, 1.0, 0.5});
    float chi2 = 0;
    std::string text;
    LM_Der(st, model.lmder(), 4, c, vs, {chi2, text});
    // The diagonal of 1 is raised by a factor of 1.00001 before the inversion, so the variance is
    // 1 / 1.00001 and sigma is about 0.999995.
    EXPECT_NEAR(vs.spv[2], std::sqrt(1.0 / 1.00001), 1e-6);
    EXPECT_EQ(vs.pv[2], 0.5f);
    EXPECT_FALSE(ERR_Lsq);
    // Residuals of the line: chi2 = RSS / (m - n) = RSS / 1.
    double rss = 0;
    // With m = 4 and n = 3 the divisor is 1, so chi2 must equal the sum of squares recomputed here
    // from the final parameters, about 0.082.
    for (int i = 0; i < 4; ++i) {
        const double r = vs.pv[0] + vs.pv[1] * model.t[i] - model.y[i];
        rss += r * r;
    }
    EXPECT_NEAR(chi2, rss, 1e-5 * rss);

    // m = n: divisor 1; a residual norm of 1e15 or more is chi2 itself.
    struct Case {
        float f;
        float chi2;
    };
    // A residual of 3 gives chi2 = 9. At 1e15 the norm itself is returned in place of 1e30, while
    // 9e14, just below the limit, is still squared to 8.1e29, which a float can hold.
    for (const Case k : {Case{3.0f, 9.0f}, Case{1.0e15f, 1.0e15f}, Case{9.0e14f, 9.0e14f * 9.0e14f}}) {
        Lmder_Function<float> constant = [&](int, int, std::span<const float>, std::span<float> f, Matrix<float>& j,
                                             int& iflag) {
            if (iflag == 1) f[0] = k.f;
            // The zero derivative keeps the residual at its start value, so the result shows the
            // chi2 rule alone.
            if (iflag == 2) j(0, 0) = 0.0f;
        };
        LSQ_Conditions c1 = conditions(1);
        LSQ_State_Vector v1 = plain_vector({1.0});
        LM_Der(st, constant, 1, c1, v1, {chi2, text});
        EXPECT_FLOAT_EQ(chi2, k.chi2) << k.f;
    }
}

TEST(LsqFits, AParameterWithoutEffectIsNoConvergence) {
    // The line with a third parameter the model ignores (its derivatives
    // are zero: the B of an empty site), and a model whose only parameter
    // acts on nothing, whose every shift is zero: the kernel's tests pass,
    // but nothing converged. The fit says which parameter it is; the line
    // still comes out as its least-squares solution.
    Line_Model model;
    const Lmder_Function<float> none = [](int m, int, std::span<const float>, std::span<float> f, Matrix<float>& j,
                                          int& iflag) {
        for (int i = 0; i < m; ++i) {
            // The residuals are -1.5, -0.5, 0.5 and 1.5 whatever the parameter is. They are not
            // zero, so the fit cannot end because of a perfect match.
            if (iflag == 1) f[i] = float(i) - 1.5f;
            if (iflag == 2) j(i, 0) = 0.0f;
        }
    };
    const Lmdif_Function<float> none_dif = [](int m, int, std::span<const float>, std::span<float> f, int&) {
        for (int i = 0; i < m; ++i) f[i] = float(i) - 1.5f;
    };
    struct Case {
        std::vector<double> start;
        bool named;   // LM_DERV: names given in Free_Names
        const char* name;
    };
    for (int driver = 0; driver < 3; ++driver)
        for (const Case& k : {Case{{1.0, 1.0, 0.5}, true, "b3"}, Case{{1.0, 1.0, 0.5}, false, "parameter #3"},
                             Case{{0.5}, true, "b1"}}) {
            // The state vector brings its own names for LM_Der and LM_DIF, so a fit without names
            // can occur with LM_DERV alone.
            if (driver != 1 && !k.named) continue;
            const int n = int(k.start.size());
            LSQ_Module_State st;
            LSQ_Conditions c = conditions(n);
            LSQ_State_Vector vs = plain_vector(k.start);
            std::vector<float> v(k.start.begin(), k.start.end()), sv(k.start.size(), 0.0f);
            // These are the same names that plain_vector stores, so one expected text holds for
            // all three drivers.
            if (k.named)
                for (int i = 0; i < n; ++i) st.Free_Names.push_back(LTCX_Text::Fixed_Text("b" + std::to_string(i + 1), 40));
            float chi2 = 0;
            std::string text;
            if (driver == 0) LM_Der(st, n == 3 ? model.lmder() : none, 4, c, vs, {chi2, text});
            else if (driver == 1) LM_DERV(st, n == 3 ? model.lmder() : none, 4, c, v, sv, {chi2, text});
            else LM_DIF(st, n == 3 ? model.lmdif() : none_dif, 4, c, vs, {chi2, text});
            const std::string tag = std::string(Driver_Names[driver]) + " " + k.name + ": " + text;
            EXPECT_FALSE(c.reached) << tag;
            EXPECT_TRUE(c.failed) << tag;
            // Checks the end of the text only, because what comes before the verdict differs
            // between the drivers.
            EXPECT_TRUE(text.ends_with("     Convergence NOT reached: " + std::string(k.name) +
                                       " has no effect on the fitted values: its derivatives are all zero (fix it)"))
                << tag;
            if (n == 3) {
                const float b = driver == 1 ? v[1] : vs.pv[1];
                EXPECT_NEAR(b, 1.94f, 1e-3f) << tag;  // Sxy / Sxx = 9.7 / 5
            }
            // The error state is shared by all fits, and a zero column can leave it set; clearing
            // it keeps this case from showing in a later check.
            Init_Err_Lsq();
        }
}

TEST(LsqFits, LmDerWithAnUnusableCurvatureMatrix) {
    // A Jacobian column of NaN: no step is ever accepted and the scaled
    // matrix cannot be inverted; the values stay, every sigma is 0.
    Line_Model model;
    Lmder_Function<float> broken = [&](int m, int n, std::span<const float> x, std::span<float> f, Matrix<float>& j,
                                       int& iflag) {
        model.lmder()(m, n, x, f, j, iflag);
        // The residual pass stays finite, so the driver can still compute chi2 at the start; only
        // the derivatives of the second parameter are spoiled.
        if (iflag == 2)
            for (int i = 0; i < m; ++i) j(i, 1) = std::numeric_limits<float>::quiet_NaN();
    };
    LSQ_Module_State st;
    LSQ_Conditions c = conditions(2);
    // No step can succeed, so a small limit on calls is enough and keeps the test short.
    c.maxfun = 5;
    LSQ_State_Vector vs = plain_vector({1.0, 1.0});
    float chi2 = 0;
    std::string text;
    LM_Der(st, broken, 4, c, vs, {chi2, text});
    // Column 1 of the Jacobian is parameter 2 in the message, which counts from 1 and adds the
    // name from the state vector.
    EXPECT_EQ(text, "Final Singular Matrix!, problem with parameter #  2: b2");
    EXPECT_TRUE(ERR_Lsq);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Lsq_Mess),
              " Singular Matrix at the end of LM_Der for calculating std deviations ...");
    EXPECT_FALSE(c.reached);
    EXPECT_EQ(vs.pv, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(vs.spv, (std::vector<float>{0.0f, 0.0f}));
    // With no accepted step chi2 is that of the start: 1.21 + 3.61 + 10.24 + 14.44 = 29.5, divided
    // by m - n = 2.
    EXPECT_FLOAT_EQ(chi2, 29.5f / 2.0f);
    Init_Err_Lsq();
}

TEST(LsqFits, MessagesByTermination) {
    Line_Model model;
    LSQ_Module_State st;
    // Convergence: the initial chi2 and the tolerance in the text.
    LSQ_Conditions c = conditions(2, 1.0e-5f);
    LSQ_State_Vector vs = plain_vector({1.0, 1.0});
    float chi2 = 0;
    std::string text;
    LM_Der(st, model.lmder(), 4, c, vs, {chi2, text});
    EXPECT_TRUE(c.reached);
    EXPECT_TRUE(text.starts_with("Initial Chi2:")) << text;
    // Initial residuals of a = b = 1: -1.1 -1.9 -3.2 -3.8 -> chi2 = 29.5 / 2.
    EXPECT_EQ(text.substr(13, 12), "  14.750    ");
    // Two endings are allowed because the text depends on which of the convergence tests stopped
    // the fit.
    EXPECT_TRUE(text.ends_with(" 0.10000E-04") || text.ends_with("machine precision")) << text;

    // maxfun reached: LM_Der keeps maxfun, LM_DERV and LM_DIF raise 0.
    const Problem p = LSQ_Test::Read_Nist(Data + "/mgh09.txt");
    c = conditions(4);
    // Three calls are too few from the first start of this problem, so the limit is sure to be
    // what ends the fit.
    c.maxfun = 3;
    vs = plain_vector(p.starts[0]);
    LM_Der(st, LSQ_Test::Lmder_Model<float>(p), p.m, c, vs, {chi2, text});
    EXPECT_FALSE(c.reached);
    EXPECT_EQ(text, "Convergence NOT reached: Number of calls to model function with iflag=1 has reached      3");
    EXPECT_EQ(c.maxfun, 3);

    c = conditions(2);
    // A limit of 0 asks for the default, which the driver writes back into the conditions. For two
    // parameters the tests expect 300 from LM_DERV and 600 from LM_DIF.
    c.maxfun = 0;
    // sv is longer than n and filled with 3, so entries that the fit left alone would be noticed.
    std::vector<float> v = {1.0f, 1.0f}, sv(5, 3.0f);
    LM_DERV(st, model.lmder(), 4, c, v, sv, {chi2, text});
    EXPECT_EQ(c.maxfun, 300);
    EXPECT_EQ(sv[2], 0.0f);  // beyond n: cleared
    EXPECT_EQ(sv[4], 0.0f);
    c = conditions(2);
    c.maxfun = 0;
    vs = plain_vector({1.0, 1.0});
    LM_DIF(st, model.lmdif(), 4, c, vs, {chi2, text});
    EXPECT_EQ(c.maxfun, 600);
}

TEST(LsqFits, ErrorStateIsClearedByTheNextFit) {
    // A parameter the model ignores makes J^T J singular: LM_DERV
    // regularises it, the error state stays set with the OK message, and
    // the fit says it did not converge.
    Line_Model model;
    LSQ_Module_State st;
    LSQ_Conditions c = conditions(3);
    std::vector<float> v = {1.0f, 1.0f, 0.3f}, sv(3);
    float chi2 = 0;
    std::string text;
    LM_DERV(st, model.lmder(), 4, c, v, sv, {chi2, text});
    EXPECT_TRUE(ERR_Lsq);
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Lsq_Mess),
              "Regularization (SVD,Tikhonov) of the final Curvature Matrix OK! ... bigger Standard Deviations");
    EXPECT_TRUE(text.starts_with("Tikhonov regularization:")) << text;
    EXPECT_NE(text.find("Convergence NOT reached: parameter #3 has no effect"), std::string::npos) << text;
    // Regularisation turns the infinite variance of the ignored parameter into a large but finite
    // one; the two limits check that sigma is neither small nor out of range.
    EXPECT_GT(sv[2], 1.0f);
    EXPECT_LT(sv[2], 99999.0f);

    // The state is reused and Init_Err_Lsq is deliberately not called: the flag set by the first
    // fit has to be cleared by the second one itself.
    c = conditions(2);
    v = {1.0f, 1.0f};
    LM_DERV(st, model.lmder(), 4, c, v, sv, {chi2, text});
    EXPECT_FALSE(ERR_Lsq);
    EXPECT_TRUE(text.starts_with("Tikhonov regularization:  0.0000    ")) << text;
}

TEST(LsqFits, LmDifListing) {
    Line_Model model;
    LSQ_Module_State st;
    LSQ_Conditions c = conditions(2);
    LSQ_State_Vector vs = plain_vector({1.0, 1.0});
    float chi2 = 0;
    std::string text;
    std::ostringstream out;
    // The listing goes to the optional stream in the last argument; the other LM_DIF calls here do
    // without it.
    LM_DIF(st, model.lmdif(), 4, c, vs, {chi2, text}, &out);
    const auto l = lines_of(out.str());
    // ASSERT and not EXPECT, because the checks below index fixed positions and must not run on a
    // shorter listing.
    ASSERT_EQ(l.size(), 18u);
    EXPECT_EQ(l[0], "  Output pseudo-Jacobian for     2 free parameters");
    EXPECT_EQ(l[5], "  Diagonal of the calculated Curvature matrix for     2 free parameters");
    // J^T J of the line: diag 4 and 1 + 4 + 9 + 16 = 30.
    EXPECT_EQ(l[7], "  4.00      30.0    ");
    EXPECT_TRUE(l[8].starts_with("  Maxvalue of Correl before inversion: "));
    EXPECT_EQ(l[11], "  Diagonal of the Inverse Correlation matrix for     2 free parameters");
    EXPECT_EQ(l[15], "  Variances for     2 free parameters");
    std::vector<float> residuals(4, 9.0f);
    // The optional third entry of the output receives the residuals at the final parameters. For
    // the first point t = 1, so the expected value is a + b - 3.1; the 9 stored beforehand cannot
    // pass for it.
    LM_DIF(st, model.lmdif(), 4, c, vs, {chi2, text, residuals});
    EXPECT_NEAR(residuals[0], vs.pv[0] + vs.pv[1] - 3.1f, 1e-5f);
}

TEST(LsqState, FchisqAndBoxConstraints) {
    const std::vector<float> y = {1, 2, 3}, w = {1, 2, 1}, yc = {1.5f, 2, 2};
    // Without observations the sum is empty and the result is 0, whatever the divisor.
    EXPECT_EQ(Fchisq(5, 0, y, w, yc), 0.0f);
    // The first argument is the divisor. The weighted squares are 1 * 0.25, 2 * 0 and 1 * 1, so
    // the result is 1.25 / 2 = 0.625.
    EXPECT_FLOAT_EQ(Fchisq(2, 3, y, w, yc), (0.25f + 0 + 1) / 2);

    struct Case {
        float previous, moved;
        bool reset;
    };
    // boxp 10: 2.0 -> 2.3 undone, 2.1 kept, 5e-8 never bounded; negative
    // values bounded by their magnitude.
    for (const Case k : {Case{2.0f, 2.3f, true}, Case{2.0f, 2.1f, false}, Case{5.0e-8f, 1.0f, false},
                         Case{-2.0f, -2.3f, true}, Case{-2.0f, -2.1f, false}}) {
        LSQ_Module_State st;
        // Free_Names, a and sa count free parameters, while Changes, New_Values and vs count all
        // parameters. The fixed first entry makes the two indices differ, 0 against 1, so that
        // mixing them up would fail.
        st.Free_Names = {LTCX_Text::Fixed_Text("scale", 40)};  // the one free parameter
        st.Changes = {0.0f, k.moved - k.previous};
        st.New_Values = {0.0f, k.moved};
        LSQ_Conditions c;
        c.boxp = 10.0f;
        LSQ_State_Vector vs(2);
        vs.pv = {7.0f, k.previous};
        vs.code = {0, 1};
        std::vector<float> a = {k.moved}, sa = {0.5f};
        // Starts as the opposite of the expected answer, so the function has to write the flag in
        // both cases.
        bool fixed = !k.reset;
        Box_Constraints(st, a, sa, fixed, c, vs);
        EXPECT_EQ(fixed, k.reset) << k.previous << " -> " << k.moved;
        EXPECT_EQ(a[0], k.reset ? k.previous : k.moved);
        EXPECT_EQ(sa[0], k.reset ? 0.0f : 0.5f);
        // An undone shift is marked by a suffix on the name, next to the zeroed sigma and change;
        // a kept one leaves all of them as they were.
        EXPECT_EQ(LTCX_Text::Trimmed(st.Free_Names[0]), k.reset ? "scale-*" : "scale");
        EXPECT_EQ(st.Changes[1], k.reset ? 0.0f : k.moved - k.previous);
        EXPECT_EQ(st.New_Values[1], k.reset ? k.previous : k.moved);
    }
}

TEST(LsqReports, CorrelationLinesAndTheirLimit) {
    // Correlations in the block (LM_DERV leaves fractions); corrmax 50.
    struct Case {
        float r;
        const char* line;  // nullptr: not listed
    };
    // The percentages are 100.4, 99.5, 85.5 and 50. They are rounded for printing, which gives
    // 100, 100 and 86, and the limit is strict, so exactly 50 is not listed.
    for (const Case k : {Case{1.004f, "    Correlation: 100 > 50% for parameters:     a & b  "},
                         Case{0.995f, "    Correlation: 100 > 50% for parameters:     a & b  "},
                         Case{0.855f, "    Correlation:  86 > 50% for parameters:     a & b  "},
                         Case{0.5f, nullptr}}) {
        LSQ_Module_State st;
        st.Correl = Matrix<float>(2, 2);
        st.Correl(0, 0) = st.Correl(1, 1) = 1.0f;
        st.Correl(0, 1) = st.Correl(1, 0) = k.r;
        LSQ_Conditions c;
        c.nfree = 2;
        const std::vector<std::string> names = {"a  ", "b  "};
        std::ostringstream out;
        Info_LSQ_LM_V(st, 1.0f, out, c, std::vector<float>{1, 2}, std::vector<float>{0.1f, 0.2f}, names);
        if (k.line) {
            EXPECT_TRUE(has_line(out.str(), k.line)) << out.str();
            EXPECT_TRUE(has_line(out.str(), " => There are   1 values of Correlation > 50%"));
        } else {
            EXPECT_TRUE(has_line(out.str(), " => There is no correlations greater than 50% ")) << out.str();
        }
        // A second report on the same fit lists the same values.
        std::ostringstream again;
        Info_LSQ_LM_V(st, 1.0f, again, c, std::vector<float>{1, 2}, std::vector<float>{0.1f, 0.2f}, names);
        EXPECT_EQ(again.str(), out.str());
        // The report converts the matrix to percent in place. After two reports the entry must
        // still be 100 times the fraction, not 10000 times.
        EXPECT_NEAR(st.Correl(0, 1), 100.0f * k.r, 1e-3f);
    }
}

TEST(LsqReports, InfoLsqLmVLayout) {
    LSQ_Module_State st;
    // A single parameter has no pair to correlate with, so the report must take the branch without
    // correlations.
    st.Correl = Matrix<float>(1, 1, 1.0f);
    LSQ_Conditions c;
    c.nfree = 1;
    const std::vector<std::string> names = {"scale"};
    // The values lie on and just above 1, the point from which the remark on scaled deviations
    // appears. The sigma column reads 0.25000 for both, so the report prints the sigmas as given
    // and does not scale them.
    for (const float chi2 : {1.0f, 1.0001f}) {
        std::ostringstream out;
        Info_LSQ_LM_V(st, chi2, out, c, std::vector<float>{1.5f}, std::vector<float>{0.25f}, names);
        const std::string s = out.str();
        EXPECT_TRUE(has_line(s, " => There is no correlations greater than 50% "));
        EXPECT_TRUE(has_line(s, "    scale     1             1.50000             0.25000"));
        EXPECT_TRUE(has_line(s, chi2 > 1.0f ? " => Final value of Chi2:    1.0001    "
                                            : " => Final value of Chi2:    1.0000    "))
            << s;
        EXPECT_EQ(has_line(s, " => The LSQ-standard deviations have been mutiplied by SQRT(Chi2)"), chi2 > 1.0f);
    }
}

TEST(LsqReports, InfoLsqLmVsAfterLmDer) {
    // Fit a line with a fixed third parameter in between: the final list
    // numbers the refined parameters 1, 2 and gives their state-vector
    // index 1, 3; correlations come from the inverse LM_Der left.
    Line_Model model;
    LSQ_Module_State st;
    LSQ_Conditions c = conditions(2);
    LSQ_State_Vector vs(3);
    vs.pv = {1.0f, 9.0f, 1.0f};
    // The fixed parameter sits between the free ones, so the running number and the index in the
    // state vector part at the second row.
    vs.code = {1, 0, 1};
    vs.nampar = {LTCX_Text::Fixed_Text("Offset", 40), LTCX_Text::Fixed_Text("Fixed", 40),
                 LTCX_Text::Fixed_Text("Slope", 40)};
    float chi2 = 0;
    std::string text;
    // The model sees the free parameters packed together: x[1] is the slope, stored at index 2 of
    // the state vector, and the fixed 9 does not reach it.
    Lmder_Function<float> model_13 = [&](int m, int, std::span<const float> x, std::span<float> f, Matrix<float>& j,
                                         int& iflag) {
        for (int i = 0; i < m; ++i) {
            if (iflag == 1) f[i] = x[0] + x[1] * model.t[i] - model.y[i];
            if (iflag == 2) {
                j(i, 0) = 1.0f;
                j(i, 1) = model.t[i];
            }
        }
    };
    LM_Der(st, model_13, 4, c, vs, {chi2, text});
    std::ostringstream out;
    c.corrmax = 50;
    Info_LSQ_LM_VS(st, chi2, out, c, vs);
    const std::string s = out.str();
    // Correlation of offset and slope for t = 1..4: -5 / sqrt(30 * 4 / 4 ...)
    // = -sum(t) / sqrt(4 sum(t^2)) = -10 / sqrt(120) = -91 %: not above 50.
    EXPECT_TRUE(has_line(s, " => There is no correlations greater than 50% ")) << s;
    const auto l = lines_of(s);
    std::size_t row = 0;
    while (row < l.size() && !l[row].starts_with("    #   Parameter name")) ++row;
    // Without this check a missing header would make the accesses below run past the end of the
    // list.
    ASSERT_LT(row + 3, l.size());
    EXPECT_TRUE(l[row + 2].starts_with("    1    Offset")) << l[row + 2];
    // Columns 49 to 54 hold the index in the state vector, counted from 1; the number at the start
    // of the row counts refined parameters.
    EXPECT_EQ(l[row + 2].substr(49, 6), "     1");
    EXPECT_TRUE(l[row + 3].starts_with("    2    Slope")) << l[row + 3];
    EXPECT_EQ(l[row + 3].substr(49, 6), "     3");
    // The expected value is -1000 / 10.954 = -91.29. The entry is in percent because the report
    // has converted the matrix that the fit left in the state; the diagonal is therefore 100.
    EXPECT_NEAR(st.Correl(0, 1), -100.0 * 10.0 / std::sqrt(120.0), 0.05);
    EXPECT_FLOAT_EQ(st.Correl(0, 0), 100.0f);
}
