// Limits of the parameters of a fit (the box, the feasibility test, the
// idle parameters) through both kinds of fit: LM_Der on the kernels and the
// Marquardt fit. The constrained minima of lines are known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "lsq_problems.hpp"
#include "math/fixed_text.hpp"
#include "optimization/lsq.hpp"

using namespace LTCX_Optimization_LSQ;

namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();

LSQ_State_Vector vector_of(const std::vector<float>& values) {
    LSQ_State_Vector vs(int(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        vs.pv[i] = values[i];
        vs.code[i] = 1;
        vs.nampar[i] = LTCX_Text::Fixed_Text("p" + std::to_string(i + 1), LSQ_Name_Length);
    }
    return vs;
}

// y = a + b t on points falling with t: the unconstrained slope is
// negative.
struct Falling_Line {
    std::vector<float> t = {1, 2, 3, 4, 5, 6}, y = {9.0f, 8.4f, 8.1f, 7.2f, 6.9f, 6.1f};
    int m() const { return int(t.size()); }
    Lmder_Function<float> lmder() const {
        return [this](int mm, int, std::span<const float> x, std::span<float> f, Matrix<float>& j, int& iflag) {
            for (int i = 0; i < mm; ++i) {
                if (iflag == 1) f[i] = x[0] + x[1] * t[i] - y[i];
                if (iflag == 2) j(i, 0) = 1.0f, j(i, 1) = t[i];
            }
        };
    }
    Curfit_Model_V1 curfit() const {
        return [](int i, float, float& yc, std::span<const float> a, std::span<float> der) {
            yc = a[0] + a[1] * float(i);
            if (!der.empty()) der[0] = 1.0f, der[1] = float(i);
        };
    }
};

LSQ_Limits box(float a_lo, float a_hi, float b_lo, float b_hi) {
    LSQ_Limits l;
    l.lm.box = [=](std::span<const float>, std::span<float> lo, std::span<float> hi) {
        lo[0] = a_lo, hi[0] = a_hi, lo[1] = b_lo, hi[1] = b_hi;
    };
    return l;
}

struct Result {
    std::vector<float> pv, spv;
    float chi2 = 0;
    bool reached = false, failed = false;
    std::string listing;
};

// The line fitted by LM_Der (kind 0) or Marquardt_Fit_V1 (kind 1) from a, b.
Result fit_line(int kind, const Falling_Line& line, LSQ_Limits* limits, float a, float b) {
    LSQ_Module_State st;
    LSQ_Conditions c;
    c.nfree = 2, c.tol = 1.0e-6f, c.maxfun = kind == 0 ? 2000 : 50;
    LSQ_State_Vector vs = vector_of({a, b});
    Result r;
    std::string text;
    std::ostringstream out;
    if (kind == 0) {
        LM_Der(st, line.lmder(), line.m(), c, vs, {r.chi2, text}, limits);
        Info_LSQ_LM_VS(st, r.chi2, out, c, vs);
    } else {
        std::vector<float> w(line.t.size(), 1.0f), yc(line.t.size());
        std::vector<std::string> lines(60, std::string(120, ' '));
        Marquardt_Fit_V1(st, line.curfit(), {line.t, line.y, w, yc, line.m()}, c, vs, r.chi2, {out, &lines},
                         limits);
    }
    r.pv.assign(vs.pv.begin(), vs.pv.begin() + 2);
    r.spv.assign(vs.spv.begin(), vs.spv.begin() + 2);
    r.reached = c.reached, r.failed = c.failed, r.listing = out.str();
    return r;
}

double sum_of(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

}  // namespace

// A limit the minimum lies beyond: the value ends on it, held, with no
// deviation; the others take the minimum given it (closed forms: slope 0,
// the mean; intercept 9.5, below the line's 9.61, and the slope through
// (0, 9.5)). Both fits.
TEST(LsqLimits, AValueEndsOnTheLimitItsMinimumLiesBeyond) {
    const Falling_Line line;
    const double n = double(line.m()), mean = sum_of(line.y) / n;
    double st = 0, tt = 0;
    for (int i = 0; i < line.m(); ++i) st += line.t[i] * (line.y[i] - 9.5), tt += line.t[i] * line.t[i];
    struct Case {
        const char* what;
        LSQ_Limits limits;
        int held;      // the parameter on its limit
        double other;  // the other's value at the constrained minimum
    };
    std::vector<Case> cases = {{"slope at least 0", box(-Inf, Inf, 0.0f, Inf), 1, mean},
                               {"intercept at most 9.5", box(-Inf, 9.5f, -Inf, Inf), 0, st / tt}};
    for (int kind = 0; kind < 2; ++kind)
        for (Case& k : cases) {
            const Result r = fit_line(kind, line, &k.limits, 8.0f, 0.5f);
            const int free = 1 - k.held;
            EXPECT_EQ(r.pv[std::size_t(k.held)], k.held == 1 ? 0.0f : 9.5f) << k.what << kind;
            EXPECT_NEAR(r.pv[std::size_t(free)], k.other, 1e-4) << k.what << kind;
            EXPECT_EQ(r.spv[std::size_t(k.held)], 0.0f) << k.what << kind;
            EXPECT_GT(r.spv[std::size_t(free)], 0.0f) << k.what << kind;
            double rss = 0;
            for (int i = 0; i < line.m(); ++i) {
                const double e = double(r.pv[0]) + r.pv[1] * line.t[i] - line.y[i];
                rss += e * e;
            }
            EXPECT_NEAR(r.chi2, rss / (n - 2), 1e-5 * rss) << k.what << kind;
            EXPECT_TRUE(r.reached && !r.failed) << k.what << kind;
            // The report's correlations of a held value are numbers (none).
            EXPECT_EQ(r.listing.find("nan"), std::string::npos) << r.listing;
            EXPECT_EQ(r.listing.find("Correlation: 100"), std::string::npos) << r.listing;
        }
}

// Limits the fit never meets change nothing, bit for bit: NIST's Misra1a
// by both fits, with and without a box far from its path.
TEST(LsqLimits, LimitsNeverMetLeaveTheFitAsItWas) {
    const LSQ_Test::Problem p = LSQ_Test::Read_Nist(std::string(KORVEL_TEST_DATA) + "/misra1a.txt");
    const Lmder_Function<float> lmder = LSQ_Test::Lmder_Model<float>(p);
    // The same model for the Marquardt fit: y = b1 (1 - exp(-b2 x)).
    const Curfit_Model_V1 curfit = [&p](int i, float, float& yc, std::span<const float> a, std::span<float> der) {
        const float x = float(p.xs[std::size_t(i - 1)]), e = std::exp(-a[1] * x);
        yc = a[0] * (1.0f - e);
        if (!der.empty()) der[0] = 1.0f - e, der[1] = a[0] * x * e;
    };
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<float> plain, limited;
        for (int with = 0; with < 2; ++with) {
            LSQ_Limits far = box(-1.0e6f, 1.0e6f, -10.0f, 10.0f);
            LSQ_Module_State st;
            LSQ_Conditions c;
            c.nfree = 2, c.tol = 1.0e-6f, c.maxfun = kind == 0 ? 2000 : 50;
            LSQ_State_Vector vs = vector_of({float(p.starts[0][0]), float(p.starts[0][1])});
            float chi2 = 0;
            std::string text;
            std::ostringstream out;
            if (kind == 0) {
                LM_Der(st, lmder, p.m, c, vs, {chi2, text}, with ? &far : nullptr);
            } else {
                std::vector<float> x(p.xs.begin(), p.xs.end()), y(p.ys.begin(), p.ys.end()), w(x.size(), 1.0f),
                    yc(x.size());
                Marquardt_Fit_V1(st, curfit, {x, y, w, yc, p.m}, c, vs, chi2, {out, nullptr, &out},
                                 with ? &far : nullptr);
            }
            ASSERT_TRUE(c.reached) << kind << with;
            (with ? limited : plain) = {vs.pv[0], vs.pv[1], vs.spv[0], vs.spv[1], chi2};
        }
        EXPECT_EQ(plain, limited) << kind;
        EXPECT_NEAR(plain[0], p.b[0], 1e-3 * p.b[0]) << kind;
    }
}

// A point that is not feasible is never evaluated: the fit ends within the
// region (intercept + slope >= 9.2, which no box says; the line's is 9.04),
// no worse than its start. (Turned-down trials only shrink the steps: the
// fit stops near the edge, not at the minimum along it, which is why the
// peak fits give their direct limits as a box.)
TEST(LsqLimits, PointsThatAreNotFeasibleAreNeverEvaluated) {
    const Falling_Line line;
    for (int kind = 0; kind < 2; ++kind) {
        LSQ_Limits l;
        l.lm.box = [](std::span<const float>, std::span<float> lo, std::span<float> hi) {
            std::fill(lo.begin(), lo.end(), -Inf);
            std::fill(hi.begin(), hi.end(), Inf);
        };
        l.lm.feasible = [](std::span<const float> x) { return x[0] + x[1] >= 9.2f; };
        int outside = 0;
        Falling_Line watched = line;
        LSQ_Module_State st;
        LSQ_Conditions c;
        c.nfree = 2, c.tol = 1.0e-6f, c.maxfun = kind == 0 ? 2000 : 50;
        LSQ_State_Vector vs = vector_of({9.5f, 0.0f});
        float chi2 = 0;
        std::string text;
        if (kind == 0) {
            const Lmder_Function<float> inner = watched.lmder();
            const Lmder_Function<float> f = [&](int m, int n, std::span<const float> x, std::span<float> fv,
                                                Matrix<float>& j, int& iflag) {
                if (iflag == 1 && x[0] + x[1] < 9.2f) ++outside;
                inner(m, n, x, fv, j, iflag);
            };
            LM_Der(st, f, line.m(), c, vs, {chi2, text}, &l);
        } else {
            const Curfit_Model_V1 inner = watched.curfit();
            const Curfit_Model_V1 f = [&](int i, float x, float& yc, std::span<const float> a, std::span<float> d) {
                if (i == 1 && a[0] + a[1] < 9.2f) ++outside;
                inner(i, x, yc, a, d);
            };
            std::vector<float> w(line.t.size(), 1.0f), yc(line.t.size());
            std::ostringstream out;
            Marquardt_Fit_V1(st, f, {line.t, line.y, w, yc, line.m()}, c, vs, chi2, {out, nullptr, &out}, &l);
        }
        EXPECT_EQ(outside, 0) << kind;
        EXPECT_GE(vs.pv[0] + vs.pv[1], 9.2f) << kind;
        double start = 0;
        for (int i = 0; i < line.m(); ++i) start += (9.5 - line.y[i]) * (9.5 - line.y[i]);
        EXPECT_LT(chi2, start / 4.0) << kind;
    }
}

// y = I exp(-(t - p)^2) + c on points without a peak: I ends on its limit
// 0 and leaves p without effect, idle: no fault of the fit, no deviation.
TEST(LsqLimits, AValueThatALimitLeavesWithoutEffectIsNoFault) {
    const std::vector<float> t = {0, 1, 2, 3, 4, 5, 6, 7}, y = {5.2f, 4.9f, 5.1f, 5.0f, 4.8f, 5.1f, 4.9f, 5.0f};
    const Lmder_Function<float> f = [&](int m, int, std::span<const float> x, std::span<float> fv, Matrix<float>& j,
                                        int& iflag) {
        for (int i = 0; i < m; ++i) {
            const float e = std::exp(-(t[i] - x[1]) * (t[i] - x[1]));
            if (iflag == 1) fv[i] = x[0] * e + x[2] - y[i];
            if (iflag == 2) j(i, 0) = e, j(i, 1) = 2.0f * x[0] * (t[i] - x[1]) * e, j(i, 2) = 1.0f;
        }
    };
    LSQ_Limits l;
    l.lm.box = [](std::span<const float>, std::span<float> lo, std::span<float> hi) {
        std::fill(lo.begin(), lo.end(), -Inf);
        std::fill(hi.begin(), hi.end(), Inf);
        lo[0] = 0.0f;
    };
    l.idle = [](std::span<const float> x, std::span<char> out) { out[1] = x[0] > 0.0f ? 0 : 1; };
    LSQ_Module_State st;
    LSQ_Conditions c;
    c.nfree = 3, c.tol = 1.0e-6f, c.maxfun = 2000;
    LSQ_State_Vector vs = vector_of({1.0f, 3.5f, 4.0f});
    float chi2 = 0;
    std::string text;
    LM_Der(st, f, int(t.size()), c, vs, {chi2, text}, &l);
    EXPECT_EQ(vs.pv[0], 0.0f);
    EXPECT_NEAR(vs.pv[2], sum_of(y) / 8.0, 1e-5);
    EXPECT_EQ(vs.spv[0], 0.0f);
    EXPECT_EQ(vs.spv[1], 0.0f);
    EXPECT_TRUE(c.reached && !c.failed) << text;
    EXPECT_EQ(text.find("no effect"), std::string::npos) << text;
}

// A start outside its box is moved onto it, each move said; a start no
// value of the box makes feasible is said to be so.
TEST(LsqLimits, AStartOutsideItsBoxIsMovedOntoItAndSaid) {
    LSQ_Limits l = box(-Inf, Inf, 0.0f, 2.0f);
    l.lm.feasible = [](std::span<const float> x) { return x[0] < 100.0f; };
    for (const auto& [start, feasible] : {std::pair{std::vector<float>{1.0f, -28.4f}, true},
                                          std::pair{std::vector<float>{1.0f, 3.0f}, true},
                                          std::pair{std::vector<float>{200.0f, 1.0f}, false}}) {
        LSQ_State_Vector vs = vector_of(start);
        std::vector<std::string> moved;
        EXPECT_EQ(Enter_Limits(l, vs, moved), feasible) << start[0];
        if (start[1] < 0.0f) {
            ASSERT_EQ(moved.size(), 1u);
            EXPECT_EQ(moved[0], " => p2 starts at -28.4000, outside its limits: moved to 0.00000");
            EXPECT_EQ(vs.pv[1], 0.0f);
        } else if (start[1] > 2.0f) {
            EXPECT_EQ(vs.pv[1], 2.0f);
        } else {
            EXPECT_TRUE(moved.empty());
        }
    }
}
