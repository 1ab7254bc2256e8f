// The peak-fit models: analytic derivatives against central differences,
// the background interpolation, the width split and the root finder.
#include <gtest/gtest.h>

#include <cmath>

#include "math/profile_finger.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"

namespace Spectrel2006 {
namespace {

// Derivatives of the model at x against central differences, every
// parameter of the vector (the model is single precision: steps of about
// 1e-4 of the value, double sums of the differences).
template <class Model>
void Check_Derivatives(Peak_Fit_Work& w, LSQ_State_Vector& v, Model model, std::span<const float> xs,
                       std::span<const int> skip = {}) {
    LSQ_State_Vector probe = v;
    std::vector<std::vector<float>> ana;
    std::vector<float> y0s;
    for (float x : xs) {
        float y0 = 0;
        model(w, 1, x, y0, v, true);
        ana.emplace_back(v.deriv.begin(), v.deriv.begin() + v.np);
        y0s.push_back(y0);
    }
    for (int k = 0; k < v.np; ++k) {
        if (std::find(skip.begin(), skip.end(), k) != skip.end()) continue;
        // The floor of the tolerance: 1e-3 of the largest derivative seen.
        double top = 0;
        for (const auto& a : ana) top = std::max(top, std::fabs(double(a[std::size_t(k)])));
        for (std::size_t ix = 0; ix < xs.size(); ++ix) {
            const float x = xs[ix];
            const float p = v.pv[std::size_t(k)];
            const float h = std::max(1.0e-4f * std::fabs(p), 2.0e-4f);
            probe = v;
            float yp = 0, ym = 0;
            probe.pv[std::size_t(k)] = p + h;
            model(w, 1, x, yp, probe, false);
            probe.pv[std::size_t(k)] = p - h;
            model(w, 1, x, ym, probe, false);
            const double num = (double(yp) - double(ym)) / (2.0 * double(h));
            const double a = ana[ix][std::size_t(k)];
            // Rounding of the single-precision values: a few units in the
            // last place of y over the step.
            const double noise = 8.0 * 6.0e-8 * std::fabs(double(y0s[ix])) / double(h);
            EXPECT_NEAR(a, num, 3.0e-3 * std::max(std::fabs(num), std::fabs(a)) + 1.0e-3 * top + noise + 1.0e-3)
                << "parameter " << k + 1 << " " << v.nampar[std::size_t(k)] << " at x = " << x;
        }
    }
}

// Two peaks on three background points: Kalpha doublet, asymmetry on,
// every shape parameter non-zero.
struct CW_Case {
    Peak_Fit_Work w;
    LSQ_State_Vector v{Quenta_Param_Count(3, 2)};
    CW_Case(bool doublet, bool asym) {
        LTCX_PowderProfiles_Finger::Init_Prof_Val();
        w.Nbac = 3;
        w.xb = {20.0f, 33.0f, 45.0f};
        w.Jobt = doublet ? 1 : 0;
        w.Lambda_Ratio = 1.544390f / 1.540560f;
        w.Use_Asym = asym;
        w.Use_Hps = false;
        v.deriv.assign(std::size_t(v.np), 0.0f);
        const float g[9] = {0.5f, asym ? 0.03f : 0.0f, asym ? 0.02f : 0.0f, 0.04f, -0.02f, 0.03f, 0.01f, 0.3f, 0.004f};
        for (int k = 0; k < 9; ++k) v.pv[std::size_t(k)] = g[k];
        v.pv[9] = 100.0f;
        v.pv[10] = 130.0f;
        v.pv[11] = 90.0f;
        const float p1[4] = {28.3f, 400.0f, 0.03f, 0.1f}, p2[4] = {38.7f, 250.0f, -0.02f, -0.05f};
        for (int q = 0; q < 4; ++q) {
            v.pv[std::size_t(12 + q)] = p1[q];
            v.pv[std::size_t(16 + q)] = p2[q];
        }
        for (auto& c : v.code) c = 1;
        Set_Param_Names_CW(v, 3, 2);
    }
};

void CW_Model(Peak_Fit_Work& w, int i, float x, float& y, LSQ_State_Vector& v, bool der) {
    Quenta_Model(w, i, x, y, v, der, nullptr, false);
}

TEST(QuentaModel, DerivativesMatchCentralDifferences) {
    // On the peaks' flanks, tops and on the Kalpha2 lines; doublet and
    // asymmetry on and off.
    const float xs[] = {28.15f, 28.30f, 28.42f, 28.55f, 38.60f, 38.74f, 38.9f, 33.0f, 25.0f};
    for (bool doublet : {false, true})
        for (bool asym : {false, true}) {
            SCOPED_TRACE(testing::Message() << "doublet " << doublet << " asym " << asym);
            CW_Case c(doublet, asym);
            // Without a doublet the ratio only scales the Kalpha1 line; its
            // derivative is 0 by design. Without asymmetry S_L and D_L do
            // not enter.
            std::vector<int> skip;
            if (!doublet) skip.push_back(0);
            if (!asym) skip.insert(skip.end(), {1, 2});
            Check_Derivatives(c.w, c.v, CW_Model, xs, skip);
        }
}

TEST(QuentaModel, BackgroundLineAndDoubletIntensities) {
    CW_Case c(true, false);
    // Far from the peaks: the straight line between the points.
    float y = 0, ps = -1;
    Quenta_Model(c.w, 1, 21.0f, y, c.v, false, &ps, false);
    EXPECT_NEAR(y - ps, 100.0f + 30.0f * 1.0f / 13.0f, 1e-3f);
    EXPECT_LT(ps, 1.0f);
    // A point on a background point uses the first interval holding it.
    Quenta_Model(c.w, 1, 33.0f, y, c.v, false, &ps, false);
    EXPECT_NEAR(y - ps, 130.0f, 1e-3f);
    // The Kalpha1 share I/(1+R), the Kalpha2 line at 2 asin(l2/l1 sin theta).
    const Quenta_Peak_Work& pk = c.w.cw[0];
    EXPECT_NEAR(pk.ka1.inten, 400.0f / 1.5f, 1e-3f);
    EXPECT_NEAR(pk.ka2.inten, 400.0f * 0.5f / 1.5f, 1e-3f);
    const double th = 28.3 * M_PI / 360.0;
    EXPECT_NEAR(pk.ka2.tth, 360.0 / M_PI * std::asin(1.544390 / 1.540560 * std::sin(th)), 2e-4);
    // Jobt 0: the Kalpha1 intensity is still I/(1+R) and there is no Kalpha2.
    CW_Case single(false, false);
    Quenta_Model(single.w, 1, 28.3f, y, single.v, true, &ps, false);
    EXPECT_NEAR(single.w.cw[0].ka1.inten, 400.0f / 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(single.v.deriv[0], 0.0f);
    // Z = 0 gives no Z derivative, so a refined Z at 0 stays there.
    single.v.pv[6] = 0.0f;
    Quenta_Model(single.w, 1, 28.35f, y, single.v, true, &ps, false);
    EXPECT_FLOAT_EQ(single.v.deriv[6], 0.0f);
}

TEST(QuentorModel, DerivativesMatchCentralDifferences) {
    for (bool lorentz : {false, true}) {
        SCOPED_TRACE(lorentz);
        Peak_Fit_Work w;
        w.Nbac = 2;
        w.xb = {9000.0f, 11000.0f};
        w.Dtt1 = 6000.0f;
        LSQ_State_Vector v(Quentor_Param_Count(2, 2));
        v.deriv.assign(std::size_t(v.np), 0.0f);
        const float g[6] = {0.2f, 0.05f, 20.0f, 30.0f, 40.0f, lorentz ? 0.2f : 0.0f};
        for (int k = 0; k < 6; ++k) v.pv[std::size_t(k)] = g[k];
        v.pv[6] = 50.0f;
        v.pv[7] = 70.0f;
        const float p1[6] = {9800.0f, 3000.0f, 5.0f, 0.01f, 0.002f, lorentz ? 0.05f : 0.0f};
        const float p2[6] = {10300.0f, 2000.0f, -3.0f, -0.01f, 0.001f, 0.0f};
        for (int q = 0; q < 6; ++q) {
            v.pv[std::size_t(8 + q)] = p1[q];
            v.pv[std::size_t(14 + q)] = p2[q];
        }
        for (auto& c : v.code) c = lorentz ? 1 : 0;
        Set_Param_Names_TOF(v, 2, 2);
        const float xs[] = {9780.0f, 9795.0f, 9803.0f, 9830.0f, 10290.0f, 10310.0f, 10340.0f};
        std::vector<int> skip;
        if (!lorentz) skip = {5, 13, 19};  // eta does not enter a purely Gaussian profile
        Check_Derivatives(w, v, Quentor_Model, xs, skip);
        EXPECT_EQ(w.Tof_Lorentz_Switch, lorentz);
    }
}

TEST(PeakFitNames, CountsAndThreeDigitNumbers) {
    LSQ_State_Vector v(LTCX_Optimization_LSQ::LSQ_Max_Param);
    Set_Param_Names_CW(v, 2, 101);
    EXPECT_EQ(v.nampar[0], "Ka2/Ka1-ratio");
    EXPECT_EQ(v.nampar[10], "background_2");
    EXPECT_EQ(v.nampar[11], "Bragg_Pos_1");
    EXPECT_EQ(v.nampar[std::size_t(11 + 4 * 100 + 3)], "Shf_EtaPV_101");
    Set_Param_Names_TOF(v, 100, 1);
    EXPECT_EQ(v.nampar[5], "Global-eta");
    EXPECT_EQ(v.nampar[105], "background_100");
    EXPECT_EQ(v.nampar[106], "TOF___Pos_1");
    EXPECT_EQ(v.nampar[111], "Shf___Eta_1");
    EXPECT_TRUE(v.nampar[112].empty());
}

TEST(FindRoot, BrentRootsOfKnownFunctions) {
    // Roots as scipy.optimize.brentq and the textbooks give them.
    struct Case {
        std::function<float(float)> f;
        float a, b, root;
    } cases[] = {
        {[](float x) { return std::cos(x) - x; }, 0.0f, 1.0f, 0.7390851332f},
        {[](float x) { return x * x * x - 2.0f * x - 5.0f; }, 2.0f, 3.0f, 2.0945514815f},
        {[](float x) { return std::exp(-x) - 0.5f; }, 0.0f, 5.0f, 0.6931471806f},
    };
    for (const Case& c : cases) {
        bool br = false;
        EXPECT_NEAR(Find_Root(c.f, c.a, c.b, 1e-6f, br), c.root, 2e-6f);
        EXPECT_TRUE(br);
    }
    bool br = true;
    Find_Root([](float x) { return x * x + 1.0f; }, -1.0f, 1.0f, 1e-6f, br);
    EXPECT_FALSE(br);
}

TEST(WidthSplit, RecombinesToFwhmAndEta) {
    Peak_Fit_Work w;
    for (float fwhm : {0.05f, 0.2f, 1.3f})
        for (float eta : {0.02f, 0.3f, 0.7f, 0.98f}) {
            float hg = 0, hl = 0;
            ASSERT_TRUE(Split_Pseudo_Voigt(w, fwhm, eta, hg, hl));
            const double g = hg, l = hl;
            const double h = std::pow(std::pow(g, 5) + 2.69269 * std::pow(g, 4) * l + 2.42843 * std::pow(g, 3) * l * l +
                                          4.47163 * g * g * l * l * l + 0.07842 * g * std::pow(l, 4) + std::pow(l, 5),
                                      0.2);
            const double q = l / h;
            EXPECT_NEAR(h, fwhm, 1e-5 * std::max(1.0f, fwhm));
            EXPECT_NEAR(1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q, eta, 1e-5);
        }
    float hg = 0, hl = 0;
    EXPECT_FALSE(Split_Pseudo_Voigt(w, 1e-7f, 0.5f, hg, hl));
    EXPECT_FALSE(Split_Pseudo_Voigt(w, 0.2f, 1.2f, hg, hl));
    EXPECT_FALSE(Split_Pseudo_Voigt(w, 0.2f, 0.0f, hg, hl));
}

TEST(PikName, RangeInTenthsAndWideValues) {
    EXPECT_EQ(Pik_File_Name("sample", 10.5f, 80.0f), "sample-0105-0800.pik");
    EXPECT_EQ(Pik_File_Name("base", 200.0f, 450.0f), "base-0200-0450.pik");
    // Beyond four digits the name keeps every digit.
    EXPECT_EQ(Pik_File_Name("base", 9000.0f, 12000.5f), "base-9000-12000.pik");
    EXPECT_EQ(Fit_Base_Name("sample.dat"), "sample");
    EXPECT_EQ(Fit_Base_Name("a.b.xy"), "a.b");
    EXPECT_EQ(Fit_Base_Name(".hidden"), ".hidden");
    EXPECT_EQ(Fit_Base_Name("plain  "), "plain");
}

}  // namespace
}  // namespace Spectrel2006
