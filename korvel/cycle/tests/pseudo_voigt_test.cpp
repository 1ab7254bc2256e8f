// TCH combination, pseudo-Voigt values and the Voigt width conversion.
#include "resolution/pseudo_voigt.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

using namespace Korvel;

namespace {

// The TCH formulas in double, as the reference of the derivative checks.
void Tch_dp(double g, double l, double& h, double& eta) {
    // Derivatives are taken here by differencing, so the sum is kept in double. For g = l = 1 it
    // is 11.67117, and its fifth root gives h = 1.634643.
    const double s = std::pow(g, 5) + 2.69269 * std::pow(g, 4) * l + 2.42843 * std::pow(g, 3) * l * l +
                     4.47163 * g * g * std::pow(l, 3) + 0.07842 * g * std::pow(l, 4) + std::pow(l, 5);
    h = std::pow(s, 0.2);
    const double q = l / h;
    // The coefficients add up to 1, so q = 1 gives eta = 1. This cubic has no lower floor, which
    // the derivative points don't need because l is positive at each of them.
    eta = 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q;
}

}  // namespace

TEST(TchPv, WidthAndMixingOfEqualAndPureWidths) {
    float h = 0, q = 0, eta = 0;
    TCH_PV(0, 1.0f, 1.0f, h, q, &eta);
    EXPECT_NEAR(h, 1.634643f, 2e-6f);
    EXPECT_NEAR(q, 0.6117544f, 2e-7f);
    EXPECT_NEAR(eta, 0.6825392f, 2e-7f);
    TCH_PV(0, 0.3f, 0.0f, h, q, &eta);  // pure Gaussian: the floor of eta
    EXPECT_FLOAT_EQ(h, 0.3f);
    EXPECT_EQ(q, 0.0f);
    EXPECT_EQ(eta, 1.0e-6f);
    TCH_PV(0, 0.0f, 0.4f, h, q, &eta);  // pure Lorentzian
    EXPECT_FLOAT_EQ(h, 0.4f);
    EXPECT_EQ(q, 1.0f);
    EXPECT_EQ(eta, 1.0f);
}

TEST(TchPv, ModesWriteOnlyTheirOutputs) {
    float h = 7, q = 8, eta = 9, d1 = 10, d2 = 11, de = 12;
    // The starting values 7 to 12 add up to 57 and are exact in float. A mode that wrote one
    // output with another value would move the sum.
    TCH_PV(3, 1, 1, h, q, &eta, &d1, &d2, &de);
    EXPECT_EQ(h + q + eta + d1 + d2 + de, 57.0f);
    // With the second width derivative null, d1 must keep its 10, so mode 1 must not store one
    // derivative when its partner has no place to go.
    TCH_PV(1, 1, 1, h, q, nullptr, &d1, nullptr, &de);  // one derivative output only
    EXPECT_EQ(d1, 10.0f);
    TCH_PV(2, 1, 1, h, q, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(q, 8.0f);
    TCH_PV(0, 1, 1, h, q);  // eta absent
    EXPECT_EQ(eta, 9.0f);
}

TEST(TchPv, NegativeAndZeroWidthsGiveNoNan) {
    float h = 0, eta = 0;
    // Here the fifth-power sum is about -0.0163, and std::pow of a negative base with exponent 0.2
    // returns NaN. The negative sum has to be caught before the root.
    TCH_FWHM_ETA(-0.5f, 0.1f, h, eta);
    EXPECT_FALSE(std::isnan(h));
    EXPECT_FALSE(std::isnan(eta));
    TCH_FWHM_ETA(0.0f, 0.0f, h, eta);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(eta, 1.0e-6f);
    float a, b, c, d;
    // The total width passed in is 0 as well, so a plain division by it would give NaN or
    // infinity. Either would make the sum below differ from 0.
    TCH_DERIVATIVES(0.0f, 0.0f, 0.0f, a, b, c, d);
    EXPECT_EQ(a + b + c + d, 0.0f);
}

TEST(TchPv, DerivativesAgreeWithCentralDifferences) {
    for (auto [g, l] : {std::pair{1.0f, 1.0f}, {0.3f, 0.05f}, {0.05f, 0.4f}, {0.12f, 0.2f}}) {
        float h, q, eta;
        TCH_PV(0, g, l, h, q, &eta);
        float dg, dl, eg, el, m1g, m1l, deq;
        // The derivatives take the total width as an input, so mode 0 has to run first; modes 1
        // and 2 below are given the same h and q.
        TCH_DERIVATIVES(g, l, h, dg, dl, eg, el);
        TCH_PV(1, g, l, h, q, nullptr, &m1g, &m1l);
        TCH_PV(2, g, l, h, q, nullptr, nullptr, nullptr, &deq);
        EXPECT_EQ(dg, m1g);
        EXPECT_EQ(dl, m1l);
        // Near 1 a step of 1e-6 is only about eight float spacings, which is why the differences
        // go through the double formulas.
        const double e = 1e-6;
        double hp, ep, hm, em;
        Tch_dp(g + e, l, hp, ep);
        Tch_dp(g - e, l, hm, em);
        EXPECT_NEAR(dg, (hp - hm) / (2 * e), 2e-5) << g << " " << l;
        // Eta depends on the ratio of the widths alone, so its derivatives grow as 1/h, and the
        // tolerance is scaled the same way.
        EXPECT_NEAR(eg, (ep - em) / (2 * e), 2e-4 / h) << g << " " << l;
        Tch_dp(g, l + e, hp, ep);
        Tch_dp(g, l - e, hm, em);
        EXPECT_NEAR(dl, (hp - hm) / (2 * e), 2e-5) << g << " " << l;
        EXPECT_NEAR(el, (ep - em) / (2 * e), 2e-4 / h) << g << " " << l;
        const double qd = q;
        const auto cubic = [](double x) { return 1.36603 * x - 0.47719 * x * x + 0.11116 * x * x * x; };
        EXPECT_NEAR(deq, (cubic(qd + e) - cubic(qd - e)) / (2 * e), 1e-5);
    }
}

TEST(TchPv, WidthWithinHalfAPercentOfTheExactVoigt) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/profile_function_reference.txt");
    ASSERT_TRUE(in) << "reference file";
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        double hg, hl, fwhm;
        if (!(s >> kind) || kind != "voigt" || !(s >> hg >> hl >> fwhm)) continue;
        float h, eta;
        TCH_FWHM_ETA(float(hg), float(hl), h, eta);
        EXPECT_LT(std::fabs(h / fwhm - 1.0), 0.005) << "HL/HG " << hl / hg;
        ++n;
    }
    // Lines of another kind are skipped silently, so without this count a file with no voigt lines
    // would pass.
    EXPECT_EQ(n, 9);
}

TEST(PseudoVoigt, ValuesAndDerivativesOfTheShape) {
    for (float eta : {0.0f, 0.3f, 1.0f}) {
        EXPECT_FLOAT_EQ(PSEUDO_VOIGT(eta, 0.0f), (1 - eta) * 0.93943727f + eta * 0.63661975f);
        EXPECT_FLOAT_EQ(PSEUDO_VOIGT_PEAK(eta, 0.0f), 1.0f);
        // Half height at one half width (x2 = 0.25) for the pure shapes.
        if (eta == 0.0f || eta == 1.0f) {
            EXPECT_NEAR(PSEUDO_VOIGT_PEAK(eta, 0.25f), 0.5f, 1e-6f);
        }
        for (float x2 : {0.05f, 0.1f, 0.7f, 3.0f}) {
            const float e = 1e-3f;
            // The difference is taken in x2, the squared offset, and the derivative function
            // returns its negative. The smallest x2, 0.05, stays positive after the step of 0.001.
            const double dx = (double(PSEUDO_VOIGT(eta, x2 + e)) - PSEUDO_VOIGT(eta, x2 - e)) / (2 * e);
            EXPECT_NEAR(PSEUDO_VOIGT_DER(eta, x2), -dx, 2e-3 * std::fabs(dx) + 1e-5) << eta << " " << x2;
            // The shape is linear in eta, so its derivative is the value at eta 1 minus the value
            // at eta 0 and needs no eta argument.
            EXPECT_NEAR(PSEUDO_VOIGT_DETA(x2), PSEUDO_VOIGT(1, x2) - PSEUDO_VOIGT(0, x2), 1e-6f);
            EXPECT_NEAR(PSEUDO_VOIGT_PEAK_DETA(x2), PSEUDO_VOIGT_PEAK(1, x2) - PSEUDO_VOIGT_PEAK(0, x2),
                        1e-6f);
            EXPECT_EQ(SPLIT_PV_DETA(x2), PSEUDO_VOIGT_PEAK_DETA(x2));
        }
    }
}

TEST(PvToVoigtWidths, TabulatedCasesWithWidthsNeverNegative) {
    struct Case {
        float eta, hg, hl;
    };
    for (auto c : {Case{0.0f, 1.0027765f, 0.0016577f}, Case{0.5f, 0.7374613f, 0.4359089f},
                   Case{1.0f, 0.0f, 0.9953080f}, Case{1.2f, 1.6308082f, 0.0f}}) {
        float hg, hl;
        PV_TO_VOIGT_WIDTHS(1.0f, c.eta, hg, hl);
        EXPECT_NEAR(hg, c.hg, 3e-6f) << c.eta;
        EXPECT_NEAR(hl, c.hl, 3e-6f) << c.eta;
    }
    float hg, hl;
    PV_TO_VOIGT_WIDTHS(0.0f, 0.4f, hg, hl);
    EXPECT_EQ(hg + hl, 0.0f);
}

TEST(PvToVoigtWidths, RoundTripThroughTch) {
    // Eta is built up by repeated float additions, so the limit lies just above 0.95 to keep the
    // last step despite rounding.
    for (float eta = 0.05f; eta <= 0.951f; eta += 0.05f) {
        float hg, hl, h, eta2;
        PV_TO_VOIGT_WIDTHS(0.8f, eta, hg, hl);
        TCH_FWHM_ETA(hg, hl, h, eta2);
        EXPECT_NEAR(h, 0.8f, 0.02f * 0.8f) << eta;
        EXPECT_NEAR(eta2, eta, 0.02f) << eta;  // two points of mixing
    }
}
