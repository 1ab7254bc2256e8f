#include "math/profile_finger.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "math/tests/finger_node_sums.hpp"

using namespace LTCX_PowderProfiles_Finger;

namespace {

struct Result {
    float dt0, dg, de, ds, dd, p;
    bool ok;
};

Result Eval(float eta, float gamma, float a1, float a2, float tth, float tth0, bool asym = true, bool hps = false) {
    Result r{};
    r.ok = Prof_Val(eta, gamma, a1, a2, tth, tth0, r.dt0, r.dg, r.de, r.ds, r.dd, r.p, asym, hps);
    return r;
}

// Evaluates another peak so that the next call recomputes its set-up.
void Flush_Cache() { Eval(0.5f, 0.1f, 0.031f, 0.017f, 43.0f, 43.21f); }

// Trapezoid integral of the profile over [lo, hi].
double Area(float eta, float gamma, float a1, float a2, float tth0, float lo, float hi, float step) {
    double sum = 0;
    for (int i = 0;; ++i) {
        const float x = lo + step * float(i);
        if (x > hi) break;
        sum += Eval(eta, gamma, a1, a2, x, tth0).p;
    }
    return sum * step;
}

}  // namespace

// Runs first, while nothing has filled the tables yet.
TEST(ProfVal, FirstUseFillsTheTablesItself) {
    const bool fresh = !GL_Tables_Ready();
    const Result r = Eval(0.3f, 0.2f, 0.02f, 0.02f, 9.9f, 10.0f);
    EXPECT_TRUE(r.ok);
    EXPECT_GT(r.p, 0.1f);
    EXPECT_TRUE(GL_Tables_Ready());
    Init_Prof_Val();
    Flush_Cache();
    const Result again = Eval(0.3f, 0.2f, 0.02f, 0.02f, 9.9f, 10.0f);
    EXPECT_EQ(again.p, r.p) << (fresh ? "" : "(tables were already filled)");
}

TEST(GaussLegendre, SampleRowsAndLayout) {
    const Finger_GL_Tables& t = GL_Tables();
    EXPECT_EQ(t.GL_Abscissae[0], 0.0f);
    EXPECT_EQ(t.GL_Weights[0], 0.0f);
    const float x6[3] = {0.23861919f, 0.66120940f, 0.93246949f}, w6[3] = {0.46791390f, 0.36076161f, 0.17132451f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(t.GL_Abscissae[1 + i], x6[i], 2 * 6e-8f) << i;
        EXPECT_NEAR(t.GL_Weights[1 + i], w6[i], 2 * 3e-8f) << i;
    }
    EXPECT_NEAR(t.GL_Abscissae[GL_Table_Size - 1], 0.99999708f, 2 * 6e-8f);
}

TEST(GaussLegendre, EveryHalfRuleIntegratesEvenPowersExactly) {
    // The n-point rule is exact to degree 2n - 1, so its positive half gives
    // the integral of x^(2k) over [0, 1], 1/(2k + 1).
    const Finger_GL_Tables& t = GL_Tables();
    for (int m = 0; m < GL_Orders; ++m) {
        const int n = GL_Points[m], off = GL_Start[m];
        for (int k : {0, 1, 2, n / 2 - 1}) {
            double s = 0;
            for (int i = 1; i <= n / 2; ++i) s += double(t.GL_Weights[off + i]) * std::pow(double(t.GL_Abscissae[off + i]), 2 * k);
            EXPECT_NEAR(s, 1.0 / (2 * k + 1), 2e-6) << "n=" << n << " k=" << k;
        }
        for (int i = 2; i <= n / 2; ++i) EXPECT_LT(t.GL_Abscissae[off + i - 1], t.GL_Abscissae[off + i]) << n;
    }
}

TEST(ProfileFunctions, HalfMaximumAtHalfWidthAndKnownPeaks) {
    for (float f : {0.05f, 0.3f, 2.0f}) {
        float a, b, g0, gh, l0, lh;
        Gaussian(0.0f, 0.0f, f, a, b, g0);
        Gaussian(f / 2, 0.0f, f, a, b, gh);
        Lorentzian(0.0f, 0.0f, f, a, b, l0);
        Lorentzian(-f / 2, 0.0f, f, a, b, lh);
        EXPECT_NEAR(g0, 2.0 * std::sqrt(std::log(2.0) / M_PI) / f, 1e-6 / f);
        EXPECT_NEAR(l0, 2.0 / (M_PI * f), 1e-6 / f);
        EXPECT_NEAR(gh / g0, 0.5f, 1e-6f);
        EXPECT_NEAR(lh / l0, 0.5f, 1e-6f);
    }
    // Beyond 6 widths the Gaussian is cut: only the Lorentzian share is left.
    float dx, df, de, p, ldx, ldf, l;
    PsVoigtian(20.0f + 7 * 0.2f, 20.0f, 0.4f, 0.2f, dx, df, de, p);
    Lorentzian(20.0f + 7 * 0.2f, 20.0f, 0.2f, ldx, ldf, l);
    EXPECT_FLOAT_EQ(p, 0.4f * l);
    EXPECT_FLOAT_EQ(de, l);
    EXPECT_FALSE(Gaussian(1, 1, 0.0f, dx, df, p));
    EXPECT_EQ(p, 0.0f);
}

TEST(ProfileFunctions, DerivativesAgreeWithFiniteDifferences) {
    const float x0 = 30.0f, eta = 0.35f;
    for (float f : {0.08f, 0.5f})
        for (float d : {-1.3f, -0.2f, 0.0f, 0.07f, 0.9f}) {
            float dx, df, de, p;
            PsVoigtian(x0 + d * f, x0, eta, f, dx, df, de, p);
            auto at = [&](double c, double w, double e) {
                float a, b, cc, v;
                PsVoigtian(float(x0 + d * f), float(c), float(e), float(w), a, b, cc, v);
                return double(v);
            };
            const double h = 1e-3 * f;
            EXPECT_NEAR(dx, (at(x0 + h, f, eta) - at(x0 - h, f, eta)) / (2 * h), 2e-3 * (std::fabs(dx) + p / f));
            EXPECT_NEAR(df, (at(x0, f + h, eta) - at(x0, f - h, eta)) / (2 * h), 2e-3 * (std::fabs(df) + p / f));
            EXPECT_NEAR(de, (at(x0, f, eta + 1e-3) - at(x0, f, eta - 1e-3)) / 2e-3, 2e-3 * (std::fabs(de) + p));
        }
}

TEST(WeightIntegrals, ClosedForms) {
    for (float x : {0.1f, 0.7f, 1.2f, 2.0f, 2.9f})
        EXPECT_NEAR(Extra_Int(x), 0.5 * std::atanh(std::sin(double(x))), 2e-6) << x;
    EXPECT_FLOAT_EQ(Dfunc_Int(0.5f, 0.5f), 1.5707964f);
    // Towards 2psi = 2theta0 the integral rises to pi/2.
    EXPECT_LT(Dfunc_Int(0.45f, 0.5f), Dfunc_Int(0.4999f, 0.5f));
    EXPECT_LT(Dfunc_Int(0.4999f, 0.5f), 1.5707964f);
}

TEST(ProfVal, SymmetricCasesAreThePseudoVoigt) {
    for (auto [tth0, asym] : {std::pair{40.0f, false}, std::pair{90.3f, true}, std::pair{89.7f, true}}) {
        for (float tth : {tth0 - 0.3f, tth0, tth0 + 0.11f}) {
            const Result r = Eval(0.4f, 0.15f, 0.03f, 0.02f, tth, tth0, asym);
            float dx, df, de, p;
            PsVoigtian(tth, tth0, 0.4f, 0.15f, dx, df, de, p);
            EXPECT_NEAR(r.p, p, 1e-6f * p) << tth0;
            EXPECT_NEAR(r.dt0, dx, 1e-5f * std::fabs(dx) + 1e-5f);
            EXPECT_NEAR(r.dg, df, 1e-5f * std::fabs(df) + 1e-5f);
            EXPECT_NEAR(r.de, de, 1e-5f * std::fabs(de));
            EXPECT_EQ(r.ds, 0.0f);
            EXPECT_EQ(r.dd, 0.0f);
        }
    }
}

TEST(ProfVal, KeepsUnitAreaAndLeansAwayFromNinety) {
    struct Case { float tth0, a1, a2, gamma; };
    for (auto c : {Case{8.0f, 0.03f, 0.02f, 0.1f}, Case{25.0f, 0.05f, 0.05f, 0.08f}, Case{60.0f, 0.02f, 0.035f, 0.2f},
                   Case{150.0f, 0.03f, 0.02f, 0.15f}, Case{4.0f, 0.01f, 0.0f, 0.05f}}) {
        // Gaussian only, so that the window holds all of the area.
        const double area = Area(0.0f, c.gamma, c.a1, c.a2, c.tth0, c.tth0 - 4.0f, c.tth0 + 4.0f, 0.0005f);
        EXPECT_NEAR(area, 1.0, 2e-4) << c.tth0;
        // The maximum lies on the low-angle side below 90 degrees, on the
        // high-angle side beyond.
        float best = -1, at = 0;
        for (float x = c.tth0 - 1.0f; x <= c.tth0 + 1.0f; x += 0.0005f) {
            const float p = Eval(0.3f, c.gamma, c.a1, c.a2, x, c.tth0).p;
            if (p > best) best = p, at = x;
        }
        if (c.tth0 < 90.0f)
            EXPECT_LT(at, c.tth0) << c.tth0;
        else
            EXPECT_GT(at, c.tth0) << c.tth0;
    }
}

TEST(ProfVal, DerivativesAgreeWithFiniteDifferences) {
    // gamma and eta do not move the quadrature, so their derivatives are those
    // of the sum; 2theta0 and the asymmetry move the nodes and the weights,
    // and their derivatives are those of the continuous convolution, matched
    // to a few per cent by the quadrature.
    struct Case { float eta, gamma, a1, a2, tth0; bool hps; };
    const std::vector<Case> cases = {
        {0.3f, 0.12f, 0.03f, 0.02f, 20.0f, false}, {0.6f, 0.25f, 0.02f, 0.04f, 45.0f, false},
        {0.1f, 0.3f, 0.05f, 0.01f, 12.0f, true},   {0.5f, 0.2f, 0.03f, 0.0f, 30.0f, false},
        {0.5f, 0.15f, 0.03f, 0.02f, 140.0f, false}, {0.2f, 0.02f, 0.01f, 0.01f, 70.0f, false},
    };
    for (const Case& c : cases)
        for (float off : {-0.6f, -0.15f, -0.03f, 0.0f, 0.05f, 0.3f}) {
            const float tth = c.tth0 + off * (c.tth0 < 90 ? 1.0f : -1.0f);
            const Result r = Eval(c.eta, c.gamma, c.a1, c.a2, tth, c.tth0, true, c.hps);
            ASSERT_TRUE(r.ok);
            auto p = [&](float eta, float gamma, float a1, float a2, float tth0) {
                return double(Eval(eta, gamma, a1, a2, tth, tth0, true, c.hps).p);
            };
            const std::string where = std::to_string(c.tth0) + " at " + std::to_string(tth);
            const double scale = r.p + 1e-3 / c.gamma;
            const float hg = 1e-2f * c.gamma;
            const double fd_g = (p(c.eta, c.gamma + hg, c.a1, c.a2, c.tth0) - p(c.eta, c.gamma - hg, c.a1, c.a2, c.tth0)) /
                                (double(c.gamma + hg) - double(c.gamma - hg));
            EXPECT_NEAR(r.dg, fd_g, 2e-3 * (std::fabs(fd_g) + scale / c.gamma)) << "gamma " << where;
            const double fd_e = (p(c.eta + 0.01f, c.gamma, c.a1, c.a2, c.tth0) - p(c.eta - 0.01f, c.gamma, c.a1, c.a2, c.tth0)) /
                                (double(c.eta + 0.01f) - double(c.eta - 0.01f));
            EXPECT_NEAR(r.de, fd_e, 2e-3 * (std::fabs(fd_e) + scale)) << "eta " << where;
        }
}

TEST(ProfVal, CentreDerivativeIsThatOfTheShiftedPeak) {
    // dP/d(2theta0) shifts the pseudo-Voigts and keeps the weight function;
    // the weight function itself changes slowly with 2theta0 (like cot
    // 2theta0), which the finite difference also sees: agreement to about
    // 1 per cent.
    for (float tth0 : {12.0f, 20.0f, 45.0f, 140.0f})
        for (float off : {-0.6f, -0.15f, 0.0f, 0.05f, 0.3f}) {
            const float tth = tth0 + off * (tth0 < 90 ? 1.0f : -1.0f), gamma = 0.2f;
            const Result r = Eval(0.4f, gamma, 0.03f, 0.02f, tth, tth0);
            const float h = 2e-3f;
            const double fd = (double(Eval(0.4f, gamma, 0.03f, 0.02f, tth, tth0 + h).p) -
                               Eval(0.4f, gamma, 0.03f, 0.02f, tth, tth0 - h).p) /
                              (double(tth0 + h) - double(tth0 - h));
            EXPECT_NEAR(r.dt0, fd, 0.02 * (std::fabs(fd) + r.p / gamma)) << tth0 << " at " << tth;
        }
}

TEST(ProfVal, AsymmetryDerivativesAgreeWithFiniteDifferences) {
    struct Case { float eta, gamma, a1, a2, tth0; bool hps; };
    const std::vector<Case> cases = {
        {0.3f, 0.12f, 0.03f, 0.02f, 20.0f, false}, {0.6f, 0.25f, 0.02f, 0.04f, 45.0f, false},
        {0.1f, 0.3f, 0.05f, 0.01f, 12.0f, true},   {0.5f, 0.15f, 0.03f, 0.02f, 140.0f, false},
        {0.4f, 0.05f, 0.008f, 0.012f, 30.0f, false}, {0.2f, 0.1f, 0.06f, 0.045f, 6.0f, false},
        {0.5f, 0.1f, 0.03f, 0.0f, 30.0f, false},  // S = D = a1/2: the a1 derivative only
        {0.3f, 0.05f, 0.02f, 0.06f, 2.0f, false},  // the whole range inside the inflection
        {0.3f, 0.05f, 0.06f, 0.02f, 178.0f, false},
    };
    for (const Case& c : cases)
        for (float off : {-0.6f, -0.15f, -0.03f, 0.0f, 0.05f, 0.3f}) {
            const float tth = c.tth0 + off * (c.tth0 < 90 ? 1.0f : -1.0f);
            const Result r = Eval(c.eta, c.gamma, c.a1, c.a2, tth, c.tth0, true, c.hps);
            auto p = [&](float a1, float a2) { return double(Eval(c.eta, c.gamma, a1, a2, tth, c.tth0, true, c.hps).p); };
            const std::string where = std::to_string(c.tth0) + " at " + std::to_string(tth);
            const double scale = r.p / std::max(c.a1, c.a2);
            // Fourth-order differences: the range of the convolution grows
            // like the square of the asymmetry.
            auto diff4 = [](auto f, float x, float h) {
                return (8.0 * (f(x + h) - f(x - h)) - (f(x + 2 * h) - f(x - 2 * h))) / (12.0 * double(h));
            };
            const double fd1 = diff4([&](float x) { return p(x, c.a2); }, c.a1, 0.01f * c.a1);
            EXPECT_NEAR(r.ds, fd1, 5e-3 * (std::fabs(fd1) + scale)) << "asym1 " << where;
            if (c.a2 == 0.0f) continue;  // the reading of (a1, a2) switches at 0
            const double fd2 = diff4([&](float x) { return p(c.a1, x); }, c.a2, 0.01f * c.a2);
            EXPECT_NEAR(r.dd, fd2, 5e-3 * (std::fabs(fd2) + scale)) << "asym2 " << where;
        }
}

namespace {
// The normalised average of the pseudo-Voigt at tth - 2phi over the range
// 2phi = 2theta0 - range t^2 (midpoint rule in t, n points), with the weight
// weight(2phi, cos 2phi) dt.
template <class Weight>
double Averaged(double eta, double fwhm, double tth, double tth0, double range, int n, Weight weight) {
    const double rad = M_PI / 180;
    double num = 0, den = 0;
    for (int i = 1; i <= n; ++i) {
        const double t = (i - 0.5) / n, phi = tth0 - range * t * t, cp = std::cos(phi * rad);
        const double w = weight(phi, cp) * t;
        if (w == 0) continue;
        const double x = tth - phi;
        const double gauss = 2 * std::sqrt(std::log(2.0) / M_PI) / fwhm * std::exp(-4 * std::log(2.0) * x * x / (fwhm * fwhm));
        const double lor = 2 / M_PI * fwhm / (fwhm * fwhm + 4 * x * x);
        num += w * ((1 - eta) * gauss + eta * lor);
        den += w;
    }
    return num / den;
}

// The model itself, integrated directly in double: the pseudo-Voigt averaged
// over 2phi in [2phi_min, 2theta0] with the weight 2 min(S,D) g/|cos 2phi|
// between the inflection and 2theta0 and (A g - 1)/|cos 2phi| below it,
// g = |cos 2theta0| / sqrt(cos^2 2phi - cos^2 2theta0); midpoint rule in t
// with 2phi = 2theta0 - R t^2 (which removes the singularity at 2theta0).
double Model_Profile(double eta, double fwhm, double s, double d, double tth, double tth0) {
    const double rad = M_PI / 180, c0 = std::cos(tth0 * rad), a = s + d, b = s - d;
    const double phimin = std::acos(std::sqrt(1 + a * a) * c0) / rad;
    const double infl = std::fabs(b) < 1e-12 ? tth0 : std::acos(std::sqrt(1 + b * b) * c0) / rad;
    const double range = tth0 - phimin;
    return Averaged(eta, fwhm, tth, tth0, range, 200000, [&](double phi, double cp) {
        const double g = std::fabs(c0) / std::sqrt(cp * cp - c0 * c0), q = 1 / std::fabs(cp);
        return (phi - phimin) / range > (infl - phimin) / range ? 2 * std::min(s, d) * g * q : (a * g - 1) * q;
    });
}
}  // namespace

TEST(ProfVal, EqualsTheDirectIntegralOfTheModel) {
    // Small asymmetries matter most: the quadrature must keep the weight
    // nearest 2theta0, where it is largest. Beyond 90 degrees (2phi_min above
    // 2theta0) the number of nodes follows the width of the range as below.
    struct Case { float eta, gamma, s, d, tth0; };
    for (auto c : {Case{0.3f, 0.12f, 0.03f, 0.02f, 20.0f}, Case{0.6f, 0.25f, 0.02f, 0.04f, 45.0f},
                   Case{0.5f, 0.1f, 0.015f, 0.015f, 30.0f}, Case{0.2f, 0.03f, 0.004f, 0.006f, 25.0f},
                   Case{0.4f, 0.15f, 0.03f, 0.02f, 140.0f}, Case{0.0f, 0.05f, 0.05f, 0.03f, 5.0f},
                   Case{0.3f, 0.05f, 0.06f, 0.04f, 170.0f}})  // beyond 90 degrees the range is still 1.6 degrees
        for (float off : {-0.8f, -0.2f, -0.04f, -0.01f, 0.0f, 0.03f, 0.2f}) {
            const float tth = c.tth0 + off * (c.tth0 < 90 ? 1.0f : -1.0f);
            const double ref = Model_Profile(c.eta, c.gamma, c.s, c.d, tth, c.tth0);
            const Result r = Eval(c.eta, c.gamma, c.s, c.d, tth, c.tth0);
            EXPECT_NEAR(r.p, ref, 2e-4 * ref + 1e-5 / c.gamma) << c.tth0 << " at " << tth;
        }
}

namespace {
// The model once more, now classifying each 2phi by the height h it accepts,
// h = L sqrt(cos^2 2phi / cos^2 2theta0 - 1): weight 2 min(S,D)/(h |cos 2phi|)
// while h < |S - D|, (S + D - h)/(h |cos 2phi|) up to h = S + D, none beyond.
// No inflection angle enters, so the ends of the range (0 and 180 degrees)
// need no special case.
double Model_By_Height(double eta, double fwhm, double s, double d, double tth, double tth0, int n = 400000) {
    const double rad = M_PI / 180, c0 = std::cos(tth0 * rad), a = s + d;
    const double cmin = std::min(1.0, std::sqrt(1 + a * a) * std::fabs(c0));
    const double phimin = tth0 < 90 ? std::acos(cmin) / rad : 180 - std::acos(cmin) / rad;
    return Averaged(eta, fwhm, tth, tth0, tth0 - phimin, n, [&](double, double cp) {
        const double h = std::sqrt(std::max(0.0, cp * cp / (c0 * c0) - 1));
        if (h <= 0 || h >= a) return 0.0;
        return (h < std::fabs(s - d) ? 2 * std::min(s, d) : a - h) / (h * std::fabs(cp));
    });
}
}  // namespace

// Where tan 2theta0 < |S - D|/L the whole range lies inside the inflection;
// the profile there once took the outer weight over the whole range (2.575
// instead of the model's 1.999 at 1.972 degrees in the first case, 29 % of
// the peak height).
TEST(ProfVal, WholeRangeInsideTheInflectionAtExtremeAngles) {
    struct Case { float eta, gamma, s, d, tth0; };
    for (auto c : {Case{0.0f, 0.02f, 0.02f, 0.06f, 2.0f}, Case{0.0f, 0.02f, 0.02f, 0.06f, 178.0f},
                   Case{0.5f, 0.05f, 0.06f, 0.01f, 1.5f}, Case{0.3f, 0.03f, 0.01f, 0.05f, 179.0f}}) {
        double height = 0;
        for (int i = -30; i <= 30; ++i)
            height = std::max(height, Model_By_Height(c.eta, c.gamma, c.s, c.d, c.tth0 + 0.002 * i, c.tth0, 50000));
        for (float off : {-0.2f, -0.06f, -0.028f, -0.01f, 0.0f, 0.01f, 0.05f}) {
            const float tth = c.tth0 + off * (c.tth0 < 90 ? 1.0f : -1.0f);
            const double ref = Model_By_Height(c.eta, c.gamma, c.s, c.d, tth, c.tth0);
            EXPECT_NEAR(Eval(c.eta, c.gamma, c.s, c.d, tth, c.tth0).p, ref, 1e-3 * height)
                << c.tth0 << " at " << tth;
        }
    }
    EXPECT_NEAR(Eval(0.0f, 0.02f, 0.02f, 0.06f, 1.972f, 2.0f).p, 1.9985, 0.002);
    // The height model agrees with the inflection-angle model where both apply.
    EXPECT_NEAR(Model_By_Height(0.3, 0.12, 0.03, 0.02, 19.9, 20.0), Model_Profile(0.3, 0.12, 0.03, 0.02, 19.9, 20.0),
                1e-4 * Model_Profile(0.3, 0.12, 0.03, 0.02, 20.0, 20.0));
}

TEST(ProfVal, CacheReusesASetUpWithinItsTolerance) {
    // Within 1e-6 of the cached 2theta0 the old set-up is used as it stands.
    Flush_Cache();
    const float tth0 = 1.5f, tth = 1.45f;
    const Result first = Eval(0.2f, 0.05f, 0.02f, 0.01f, tth, tth0);
    const Result near = Eval(0.2f, 0.05f, 0.02f, 0.01f, tth, tth0 + 5e-7f);
    EXPECT_EQ(near.p, first.p);
    Flush_Cache();
    const Result fresh = Eval(0.2f, 0.05f, 0.02f, 0.01f, tth, tth0 + 5e-7f);
    EXPECT_NE(fresh.p, first.p);
}

TEST(ProfVal, CacheKeyIncludesTheSumDifferenceReading) {
    // Same three numbers, read once as S/L, D/L and once as (S+D)/L, (D-S)/L:
    // two different peaks, whatever was evaluated before.
    Flush_Cache();
    const Result hps_fresh = Eval(0.3f, 0.1f, 0.04f, 0.01f, 19.9f, 20.0f, true, true);
    Flush_Cache();
    const Result plain = Eval(0.3f, 0.1f, 0.04f, 0.01f, 19.9f, 20.0f, true, false);
    const Result hps_after = Eval(0.3f, 0.1f, 0.04f, 0.01f, 19.9f, 20.0f, true, true);
    EXPECT_NE(plain.p, hps_fresh.p);
    EXPECT_EQ(hps_after.p, hps_fresh.p);
    EXPECT_EQ(hps_after.ds, hps_fresh.ds);
    EXPECT_EQ(hps_after.dd, hps_fresh.dd);
    // The sum-difference reading of (a1, a2) is the plain reading of
    // ((a1 - a2)/2, (a1 + a2)/2).
    const Result same = Eval(0.3f, 0.1f, 0.015f, 0.025f, 19.9f, 20.0f, true, false);
    EXPECT_FLOAT_EQ(same.p, hps_fresh.p);
}

TEST(ProfVal, DegenerateAsymmetryAndWidths) {
    // No slit at all: the pseudo-Voigt (the asymmetry is of second order).
    for (bool hps : {false, true}) {
        const Result r = Eval(0.4f, 0.1f, 0.0f, 0.0f, 29.95f, 30.0f, true, hps);
        float dx, df, de, p;
        PsVoigtian(29.95f, 30.0f, 0.4f, 0.1f, dx, df, de, p);
        EXPECT_TRUE(r.ok);
        EXPECT_NEAR(r.p, p, 1e-6f * p);
        EXPECT_EQ(r.ds, 0.0f);
        EXPECT_EQ(r.dd, 0.0f);
    }
    // Zero detector height with a sample height (sum-difference reading with
    // a2 = -a1), a negative height, a zero or negative width: refused, zeros.
    struct Case { float gamma, a1, a2; bool hps; };
    for (auto c : {Case{0.1f, 0.02f, -0.02f, true}, Case{0.1f, 0.01f, 0.03f, true}, Case{0.0f, 0.02f, 0.01f, false},
                   Case{-0.1f, 0.02f, 0.01f, false}, Case{NAN, 0.02f, 0.01f, false}, Case{0.1f, NAN, 0.01f, false}}) {
        const Result r = Eval(0.4f, c.gamma, c.a1, c.a2, 29.95f, 30.0f, true, c.hps);
        EXPECT_FALSE(r.ok) << c.a1 << " " << c.a2;
        EXPECT_EQ(r.p, 0.0f);
        EXPECT_EQ(r.dt0, 0.0f);
        EXPECT_EQ(r.ds, 0.0f);
    }
    // A non-finite peak position does not reuse the cached peak.
    Eval(0.4f, 0.1f, 0.03f, 0.02f, 29.95f, 30.0f);
    EXPECT_FALSE(Eval(0.4f, 0.1f, 0.03f, 0.02f, 29.95f, NAN).ok);
    // Extreme angles stay finite.
    for (float tth0 : {0.01f, 0.5f, 179.5f, 89.0f, 91.0f}) {
        const Result r = Eval(0.4f, 0.1f, 0.03f, 0.02f, tth0, tth0);
        EXPECT_TRUE(std::isfinite(r.p) && std::isfinite(r.dt0) && std::isfinite(r.ds) && std::isfinite(r.dd)) << tth0;
    }
}

TEST(CalcPseudoVoigt, MatchesProfValAndChecksItsArrays) {
    std::vector<float> x, y;
    for (int i = 0; i < 200; ++i) x.push_back(24.5f + 0.005f * float(i));
    y.assign(x.size(), -1.0f);
    for (float a2 : {0.0f, 0.02f}) {
        ASSERT_TRUE(Calc_Pseudo_Voigt(x, y, 25.0f, 0.3f, 0.1f, 0.03f, a2));
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(y[i], Eval(0.3f, 0.1f, 0.03f, a2, x[i], 25.0f).p) << i;
    }
    Init_Err_Finger();
    std::vector<float> short_y(10, -1.0f);
    EXPECT_FALSE(Calc_Pseudo_Voigt(x, short_y, 25.0f, 0.3f, 0.1f, 0.03f, 0.02f));
    EXPECT_TRUE(ERR_Finger);
    EXPECT_NE(ERR_Finger_Mess.find("shorter"), std::string::npos);
    EXPECT_EQ(short_y[0], -1.0f);  // nothing written
    Init_Err_Finger();
    EXPECT_TRUE(Calc_Pseudo_Voigt({}, {}, 25.0f, 0.3f, 0.1f, 0.03f, 0.02f));
    EXPECT_FALSE(Calc_Pseudo_Voigt(x, y, 25.0f, 0.3f, 0.0f, 0.03f, 0.02f));
    EXPECT_EQ(y[0], 0.0f);
    Init_Err_Finger();
}

TEST(ProfVal, ConcurrentCallsGiveTheSerialResults) {
    // Interleaved reflections on every thread: each thread's cache must see
    // only its own peaks.
    const int n = 6000;
    auto params = [](int i, float& tth0, float& tth, float& a2, bool& hps) {
        tth0 = 10.0f + 7.0f * float(i % 11);
        tth = tth0 - 0.4f + 0.0013f * float(i % 617);
        a2 = (i % 5 == 0) ? 0.0f : 0.01f + 0.002f * float(i % 3);
        hps = (i % 7) == 0;
    };
    std::vector<Result> serial(n), parallel(n);
    for (int i = 0; i < n; ++i) {
        float tth0, tth, a2;
        bool hps;
        params(i, tth0, tth, a2, hps);
        Flush_Cache();
        serial[i] = Eval(0.3f, 0.12f, 0.03f, a2, tth, tth0, true, hps);
    }
#pragma omp parallel for num_threads(8) schedule(dynamic, 5)
    for (int i = 0; i < n; ++i) {
        float tth0, tth, a2;
        bool hps;
        params(i, tth0, tth, a2, hps);
        parallel[i] = Eval(0.3f, 0.12f, 0.03f, a2, tth, tth0, true, hps);
    }
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(serial[i].p, parallel[i].p) << i;
        EXPECT_EQ(serial[i].ds, parallel[i].ds) << i;
    }
}

// A caller-owned set-up per peak gives Prof_Val's profile and derivatives to
// rounding wherever it is evaluated (the Gaussian region, the Lorentzian
// tails, both readings of the asymmetry, the symmetric and refused cases),
// also when two peaks alternate at every point.
TEST(FingerPeak, AgreesWithProfValWhenPeaksAlternate) {
    struct Case {
        float tth0, a1, a2, eta;
        bool asym, hps;
    };
    const Case cases[] = {{13.0f, 0.02f, 0.02f, 0.3f, true, false},  {40.0f, 0.031f, 0.017f, 0.6f, true, false},
                          {40.0f, 0.04f, 0.01f, 0.6f, true, true},   {150.0f, 0.006f, 0.004f, 0.2f, true, false},
                          {5.0f, 0.03f, 0.0f, 0.5f, true, false},    {90.2f, 0.03f, 0.02f, 0.4f, true, false},
                          {60.0f, 0.02f, 0.01f, 0.4f, false, false}, {60.0f, 0.02f, -0.01f, 0.4f, true, false},
                          {2.0f, 0.2f, 0.1f, 0.5f, true, false}};
    const float gamma = 0.12f;
    Finger_Peak first, second;
    for (const Case& c : cases) {
        const bool ok = first.Set_Up(c.tth0, c.a1, c.a2, c.asym, c.hps);
        second.Set_Up(c.tth0 + 0.7f, c.a1, c.a2, c.asym, c.hps);
        for (int i = -400; i <= 400; ++i) {
            const float x = c.tth0 + 0.01f * float(i);
            for (int k = 0; k < 2; ++k) {
                const Finger_Peak& f = k == 0 ? first : second;
                const float tth0 = k == 0 ? c.tth0 : c.tth0 + 0.7f;
                const Result r = Eval(c.eta, gamma, c.a1, c.a2, x, tth0, c.asym, c.hps);
                Result s{};
                s.ok = f.Value(c.eta, gamma, x, s.dt0, s.dg, s.de, s.ds, s.dd, s.p);
                ASSERT_EQ(s.ok, r.ok) << c.tth0 << " " << x;
                if (k == 0) {
                    EXPECT_EQ(ok, r.ok) << c.tth0;
                }
                // Rounding relative to the size of each quantity near its peak.
                const float pairs[6][2] = {{s.p, r.p},   {s.dt0, r.dt0}, {s.dg, r.dg},
                                           {s.de, r.de}, {s.ds, r.ds},   {s.dd, r.dd}};
                const float scale[6] = {1.0f / gamma, 1.0f / (gamma * gamma), 1.0f / (gamma * gamma),
                                        1.0f / gamma, 100.0f / gamma, 100.0f / gamma};
                for (int q = 0; q < 6; ++q)
                    ASSERT_NEAR(pairs[q][0], pairs[q][1], 2.0e-5f * scale[q] + 1.0e-5f * std::fabs(pairs[q][1]))
                        << c.tth0 << " x " << x << " quantity " << q;
            }
        }
    }
    // Bad arguments: nothing, as Prof_Val.
    Finger_Peak f;
    f.Set_Up(40.0f, 0.02f, 0.01f, true, false);
    float dt, dg, de, ds, dd, p;
    EXPECT_FALSE(f.Value(0.5f, 0.0f, 40.0f, dt, dg, de, ds, dd, p));
    EXPECT_FALSE(f.Value(0.5f, 0.1f, std::nanf(""), dt, dg, de, ds, dd, p));
    EXPECT_EQ(p, 0.0f);
    EXPECT_FALSE(f.Set_Up(std::nanf(""), 0.02f, 0.01f, true, false));
    EXPECT_FALSE(f.Value(0.5f, 0.1f, 40.0f, dt, dg, de, ds, dd, p));
}

// Far in the tails the set-up's reduced rules stand for all its nodes: the
// profile and its derivatives agree with the sums over every node in double
// (the same pseudo-Voigt, the same weights) to float rounding.
TEST(FingerPeak, ReducedRulesOfTheTailsKeepTheSumsOverAllNodes) {
    struct Case {
        float tth0, a1, a2, eta, gamma;
    };
    const Case cases[] = {{13.0f, 0.02f, 0.02f, 0.3f, 0.1f},    {5.0f, 0.03f, 0.0f, 0.5f, 0.12f},
                          {40.0f, 0.031f, 0.017f, 0.6f, 0.05f}, {2.0f, 0.2f, 0.1f, 0.5f, 0.12f},
                          {30.0f, 0.05f, 0.03f, 0.5f, 0.01f},   {150.0f, 0.006f, 0.004f, 0.2f, 0.02f}};
    for (const Case& c : cases) {
        Finger_Peak f;
        ASSERT_TRUE(f.Set_Up(c.tth0, c.a1, c.a2, true, false)) << c.tth0;
        ASSERT_TRUE(std::isfinite(f.far[0].reach)) << c.tth0;
        const double g = c.gamma, eta = c.eta;
        struct Point {
            double ref[6];
            float got[6];
            double terms;  // the size of the sums the asymmetry derivatives are differences of
        };
        std::vector<Point> far;
        for (int i = -2000; i <= 2000; ++i) {
            const float x = c.tth0 + 0.004f * float(i);
            Point pt{};
            float* r = pt.got;
            ASSERT_TRUE(f.Value(c.eta, c.gamma, x, r[1], r[2], r[3], r[4], r[5], r[0]));
            const LTCX_Finger_Test::Node_Sums all = LTCX_Finger_Test::All_Node_Sums(f, eta, g, x);
            const double sp = all.sum[0], st = all.sum[1], sg = all.sum[2], se = all.sum[3], qs = all.sum[4],
                         qd = all.sum[5];
            const double sw = f.sw;
            double ref[6] = {
                sp / sw, st / sw, sg / sw, se / sw, (qs - f.ks_nw * sp) / sw, (qd - f.kd_nw * sp) / sw};
            if (f.converted) {  // the derivatives by (S+D)/L and (D-S)/L
                const double ds = ref[4], dd = ref[5];
                ref[4] = 0.5 * (ds + dd), ref[5] = 0.5 * (dd - ds);
            }
            pt.terms =
                (std::fabs(qs) + std::fabs(qd) + (std::fabs(f.ks_nw) + std::fabs(f.kd_nw)) * std::fabs(sp)) /
                std::fabs(sw);
            const bool beyond_gauss = x < f.phi_lo - 6.0f * c.gamma || x > f.phi_hi + 6.0f * c.gamma;
            if (!beyond_gauss || std::fabs(x - f.centre) < std::min(f.far[0].reach, f.far[1].reach)) continue;
            std::copy(ref, ref + 6, pt.ref);
            far.push_back(pt);
        }
        ASSERT_GT(far.size(), 500u) << c.tth0;
        for (const Point& pt : far)
            for (int q = 0; q < 6; ++q) {
                // The asymmetry derivatives are differences of nearly equal
                // sums: rounding relative to those sums.
                const double tol = 3.0e-6 * (q < 4 ? std::fabs(pt.ref[q]) : pt.terms);
                ASSERT_NEAR(pt.got[q], pt.ref[q], tol + 1.0e-30) << c.tth0 << " quantity " << q;
            }
    }
}
