#include "math/pseudo_voigt.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace PV = LTCX_Pseudo_Voigt;

TEST(PseudoVoigt, WidthCombinationOfThompsonCoxHastings) {
    // H^5 = G^5 + 2.69269 G^4 L + 2.42843 G^3 L^2 + 4.47163 G^2 L^3 + 0.07842 G L^4 + L^5,
    // eta = 1.36603 q - 0.47719 q^2 + 0.11116 q^3 with q = L/H.
    for (const auto& [g, l] : std::vector<std::pair<double, double>>{{0.1, 0.05}, {0.2, 0.2}, {0.03, 0.3}}) {
        const double h5 = std::pow(g, 5) + 2.69269 * std::pow(g, 4) * l + 2.42843 * std::pow(g, 3) * l * l +
                          4.47163 * g * g * std::pow(l, 3) + 0.07842 * g * std::pow(l, 4) + std::pow(l, 5);
        const double H = std::pow(h5, 0.2), q = l / H;
        float h = 0, eta = 0;
        PV::TCH_Width(float(g), float(l), h, eta);
        EXPECT_NEAR(h, H, 2e-6 * H);
        EXPECT_NEAR(eta, 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q, 2e-6);
    }
    float h = 0, eta = 0;
    PV::TCH_Width(0.1f, 0.0f, h, eta);  // pure Gaussian keeps one millionth
    EXPECT_FLOAT_EQ(h, 0.1f);
    EXPECT_EQ(eta, 1.0e-6f);
    PV::TCH_Width(0.0f, 0.2f, h, eta);
    EXPECT_FLOAT_EQ(h, 0.2f);
    EXPECT_NEAR(eta, 1.0, 1e-5);
}

TEST(PseudoVoigt, UnitAreaAndHalfMaximumAtHalfTheWidth) {
    for (float eta : {0.0f, 0.4f, 1.0f}) {
        const float par[2] = {0.3f, eta};
        const double centre = PV::Pseudovoigt_Function(0.0f, par);
        EXPECT_NEAR(centre, (1 - eta) * 0.93943727 / 0.3 + eta * 0.63661975 / 0.3, 1e-5);
        EXPECT_NEAR(PV::Pseudovoigt_Function(0.15f, par), centre / 2, 1e-5 * centre);
        // The Gaussian part integrates to 1 on +-10 H, the Lorentzian to
        // 2 atan(20)/pi there.
        double area = 0.0;
        const double dx = 1.0e-4;
        for (double x = -3.0; x < 3.0; x += dx) area += PV::Pseudovoigt_Function(float(x + dx / 2), par) * dx;
        EXPECT_NEAR(area, (1 - eta) + eta * 2 * std::atan(20.0) / 3.141592653589793, 2e-4);
    }
}
