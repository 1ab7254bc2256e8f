#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <tuple>

#include "run/run_job.hpp"
#include "cycle/cycle.hpp"
#include "cycle/tests/cw_general_fixture.hpp"
#include "cycle/tests/row_differences.hpp"
#include "resolution/pseudo_voigt.hpp"
#include "state/calc_mode.hpp"
#include "state/cycle_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/pending.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_point.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Cw_Pattern;

struct Deriv_Case {
    int code;
    bool asym, sycos_2theta, two_wavelengths;
    Cw_Variant variant = Cw_Variant::General;
};

std::string Case_Name(const Deriv_Case& c) {
    std::ostringstream s;
    s << "code " << c.code << (c.asym ? " asym" : "") << (c.sycos_2theta ? " cos2t" : "")
      << (c.two_wavelengths ? " two wavelengths" : "")
      << (c.variant == Cw_Variant::Reduced ? " modes 1, 5" : c.variant == Cw_Variant::Pseudo_Voigt ? " modes 10-18" : "");
    return s.str();
}

// The analytic derivative of YC at every point against central differences
// of the two routines themselves, for every parameter kind.
// Parameters named in `close` are held to a quarter of the usual bound.
void Check_Derivatives(const Deriv_Case& c, const std::vector<std::string>& close = {},
                       const std::function<void(Cw_Pattern&)>& values = {}) {
    Cw_Pattern pat(c.code, c.asym, c.sycos_2theta, c.two_wavelengths);
    pat.variant = c.variant;
    if (values) values(pat);
    if (c.variant == Cw_Variant::Reduced) {
        // The plain reflections make (111) the strongest peak, whose cell
        // and wavelength differences the single-precision rounding of Q
        // bounds at the fixture's steps: ten times larger ones.
        pat.Plain_Reflections();
        for (Testing::Cw_Param& p : pat.params)
            if (p.name.rfind("Cell_", 0) == 0 || p.name == "Lambda") p.step *= 10.0f;
    }
    // Every reflection reaches every point: the edge of a window would make
    // the differences jump.
    pat.job().patt.pattern[0].Wdt = 400.0f;
    // The metric and wavelength move the peak only: the widths' own change
    // with theta is left out of their derivatives, so the split shape's
    // S_L/tan^2 and Ur, Vr width terms are kept small here.
    if (c.code == 11) {
        pat.Slot(Phase_Slot::Shp1) = pat.Slot(Phase_Slot::Shp2) = 0.0f;
        pat.Slot(Phase_Slot::U_Rght) = 0.002f;
        pat.Slot(Phase_Slot::V_Rght) = -0.001f;
    }
    std::vector<float> an;
    const std::vector<float> y0 = pat.Compute(&an);
    const float ymax = *std::max_element(y0.begin(), y0.end());
    ASSERT_GT(ymax, 0.0f) << Case_Name(c);
    const int npts = Cw_Pattern::Npts;
    for (std::size_t p = 0; p < pat.params.size(); ++p) {
        const Testing::Cw_Param& par = pat.params[p];
        const Pattern_Entry saved = pat.job().patt.pattern[0];
        const float v = par.value(pat.job());
        pat.Shift(par, par.step);
        const std::vector<float> yp = pat.Compute();
        pat.job().patt.pattern[0] = saved;
        par.value(pat.job()) = v;
        pat.Shift(par, -par.step);
        const std::vector<float> ym = pat.Compute();
        pat.job().patt.pattern[0] = saved;
        par.value(pat.job()) = v;
        float big = 0.0f, worst = 0.0f;
        int at = 0;
        for (int i = 0; i < npts; ++i) {
            const float num = (yp[std::size_t(i)] - ym[std::size_t(i)]) / (2.0f * par.step);
            const float a = an[std::size_t(i) + std::size_t(npts) * p];
            big = std::max({big, std::fabs(a), std::fabs(num)});
            if (std::fabs(a - num) > worst) {
                worst = std::fabs(a - num);
                at = i;
            }
        }
        // The rounding of YC in single precision bounds what the
        // differences can resolve.
        const float noise = 8.0f * 6.0e-8f * ymax / (2.0f * par.step);
        const bool held = std::find(close.begin(), close.end(), par.name) != close.end();
        EXPECT_LE(worst, (held ? 2.5e-3f : 1.0e-2f) * big + noise)
            << Case_Name(c) << ", " << par.name << ": largest " << big << ", worst at point " << at + 1 << " analytic "
            << an[std::size_t(at) + std::size_t(npts) * p] << " numeric "
            << (yp[std::size_t(at)] - ym[std::size_t(at)]) / (2.0f * par.step);
    }
}

TEST(ProfileCw, DerivativesOfEveryParameterMatchCentralDifferences) {
    std::vector<Deriv_Case> cases;
    // Code 8 is left out: its tabulated shape is piecewise linear, so its
    // differences jump at every node; its factors are those of codes 0 to 3.
    for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 11, 12})
        for (bool asym : {false, true}) cases.push_back({code, asym, false, false});
    for (int code : {5, 7, 11, 12}) {
        cases.push_back({code, true, true, false});
        cases.push_back({code, true, false, true});
    }
    for (const Deriv_Case& c : cases) Check_Derivatives(c);
}

// The peak shifts that leave the Bragg angle alone (zero, SyCos, SySin and
// the phase's own) move the profile only, never its Lorentz-polarisation
// factor: their rows once carried the factor's slope, an error of a few
// thousandths of the largest entry that the usual bound let pass.
TEST(ProfileCw, PeakShiftDerivativesCarryNoLorentzPolarisationSlope) {
    const std::vector<std::string> shifts = {"Zero", "SyCos", "SySin", "Zero_ph", "SyCos_ph", "SySin_ph"};
    for (int code : {5, 7})
        for (bool sycos_2theta : {false, true}) Check_Derivatives({code, false, sycos_2theta, false}, shifts);
}

// The pairs of the optimised modes: 1 and 5 (codes 5, 7, 12) and 10 to 18
// (code 7 with the whole model).
TEST(ProfileCw, OptimisedModesDerivativesMatchCentralDifferences) {
    for (int code : {5, 7, 12})
        for (bool asym : {false, true}) Check_Derivatives({code, asym, false, asym, Cw_Variant::Reduced});
    for (bool asym : {false, true}) Check_Derivatives({7, asym, asym, !asym, Cw_Variant::Pseudo_Voigt});
}

// A laboratory pattern of strong axial divergence as a refinement reaches
// it: large asymmetry terms at low angles, where the factor A = 1 - corr
// nears 0 on the low side of a peak, the Lorentzian X at its floor.
TEST(ProfileCw, StrongAsymmetryDerivativesMatchCentralDifferences) {
    const auto strong = [](Cw_Pattern& pat) {
        for (int i = 1; i <= Cw_Pattern::Npts; ++i) pat.cj->TXV(i, 1) = 20.0f + 0.02f * float(i - 1);
        pat.Slot(3) = 0.0406f;
        pat.Slot(4) = -0.046f;
        pat.Slot(5) = 0.0197f;
        pat.Slot(14) = 0.23f;
        pat.Slot(35) = 0.068f;
        pat.Slot(36) = pat.Slot(37) = 0.0f;
        pat.Slot(15) = 0.0001f;
        pat.Slot(16) = 0.069f;
    };
    for (int code : {5, 7}) Check_Derivatives({code, true, false, false}, {}, strong);
}

// Each kind acts where it should: a derivative exists for it.
TEST(ProfileCw, EveryParameterKindHasADerivativeWhereItActs) {
    struct Need { int code; bool asym; std::vector<std::string> names; };
    const std::vector<Need> needs = {
        {7, true, {"Scale", "U", "V", "W", "GauSiz", "X", "Y", "LorStr", "Strain1", "Size1", "Cell_A", "Cell_D",
                   "Asy1", "Asy2", "Asy3", "Asy4", "S_L", "D_L", "DHG2_ref", "DHLo_ref", "Shft_ref", "DUS1_ref",
                   "DYG2_ref", "Zero", "SyCos", "SySin", "Lambda", "Zero_ph", "SyCos_ph", "SySin_ph", "Kvec1",
                   "Kvec3", "U2", "V2", "W2"}},
        {5, false, {"Shape1", "X", "LorStr", "U", "Strain1", "DHG2_ref", "Shft_ref"}},
        {11, false, {"Ur", "Vr", "Wr", "Etar0", "Xr", "Shape1", "U"}},
        {4, false, {"Shape1", "X", "Y", "S_L", "D_L"}},
        {6, false, {"Shape1", "X", "Y"}},
    };
    for (const Need& nd : needs) {
        Cw_Pattern pat(nd.code, nd.asym, false, nd.code == 7);
        std::vector<float> an;
        pat.Compute(&an);
        for (const std::string& name : nd.names) {
            const auto it = std::find_if(pat.params.begin(), pat.params.end(),
                                         [&](const Testing::Cw_Param& p) { return p.name == name; });
            ASSERT_NE(it, pat.params.end()) << name;
            const std::size_t p = std::size_t(it - pat.params.begin());
            float big = 0.0f;
            for (int i = 0; i < Cw_Pattern::Npts; ++i)
                big = std::max(big, std::fabs(an[std::size_t(i) + std::size_t(Cw_Pattern::Npts) * p]));
            EXPECT_GT(big, 0.0f) << "code " << nd.code << " " << name;
        }
    }
}

Width_Result Widths_Of(Cw_Pattern& pat, int k) {
    Width_Result r;
    REFL_WIDTHS_CW(pat.job(), k, 1, r);
    return r;
}

TEST(ReflWidthsCw, CagliotiWidthOfWAloneAndItsTotalWidth) {
    Cw_Pattern pat(5, false, false, false);
    for (int s : {3, 4, 18, 34, 98, 99, 100, 101, 102}) pat.Slot(s) = 0.0f;
    pat.Slot(Phase_Slot::W) = 0.01f;
    for (int k = 1; k <= pat.nref; ++k) {
        Widths_Of(pat, k);
        EXPECT_NEAR(pat.job().work.refl.HALFG(std::size_t(k - 1), 0), 0.1f, 1e-6f);
        EXPECT_NEAR(pat.cj->REFS(k, 1, 1), 0.1f, 1e-6f);
    }
}

TEST(ReflWidthsCw, NegativeSquaredGaussianWidthIsClampedWithItsListingLine) {
    Cw_Pattern pat(5, false, false, false);
    Job_State& j = pat.job();
    // Phase 2 with one reflection at 2theta 12.5 and HG^2 = -0.01.
    j.phase.In_Pattern(2, 1).Contribution = 1;
    j.phase.In_Pattern(2, 1).Npr = 5;
    j.stfac.phase[1].Jbt = 2;
    const float lam = j.patt.pattern[0].Lambda1;
    const float s = std::sin(0.5f * 12.5f / 57.29578f);
    const float Q = 4.0f * s * s / (lam * lam);
    auto P2 = [&](int slot) -> float& { return j.phase_params.value[Phase_Params::Index(2, slot, 1)]; };
    P2(Phase_Slot::Cell_A) = P2(Phase_Slot::Cell_B) = P2(Phase_Slot::Cell_C) = Q;  // (1, 0, 0) at Q
    P2(Phase_Slot::W) = -0.01f;
    const int k = pat.nref + 1;
    pat.cj->Refl(j.work.refl.IREFS, k, 1) = Reflection_Code(1, 0, 0, 1, 2);
    const Width_Result r = Widths_Of(pat, k);
    EXPECT_TRUE(r.neg_gauss);
    EXPECT_EQ(r.listing, " => Square of FWHM(G) < 0 at 2theta:   12.500 for phase no.    2 -> Fixing to HG=1.0e-10\n");
    EXPECT_FLOAT_EQ(j.work.refl.HALFG(std::size_t(k - 1), 0), 1.0e-10f);
}

TEST(ReflWidthsCw, LayerBroadeningOnlyOffTheLayerAxis) {
    // LAYER_A: (2, 0, 0) is not broadened, (2, 1, 0) by t = 2 a*^2 d.
    for (bool layer : {false, true}) {
        Cw_Pattern pat(5, false, false, false);
        for (int s : {3, 4, 5, 9, 10, 11, 18, 34, 98, 99, 100, 101, 102}) pat.Slot(s) = 0.0f;
        pat.Slot(Phase_Slot::Cell_B) = pat.Slot(Phase_Slot::Cell_C) = pat.Slot(Phase_Slot::Cell_A);
        pat.job().phase.phase[0].Layer_Axis = layer ? 1 : 0;
        Widths_Of(pat, 2);
        Widths_Of(pat, 3);
        const float hg200 = pat.job().work.refl.HALFG(1, 0), hg210 = pat.job().work.refl.HALFG(2, 0);
        if (!layer) {
            EXPECT_FLOAT_EQ(hg210, 0.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(hg200, 0.0f);
        const float A = pat.Slot(Phase_Slot::Cell_A), lam = pat.job().patt.pattern[0].Lambda1;
        const float Q = 5.0f * A, d = 1.0f / std::sqrt(Q);
        const float cs = std::sqrt(1.0f - Q * lam * lam / 4.0f);
        EXPECT_NEAR(hg210, lam * 114.59155f * 2.0f * A * d / cs, 1e-4f);
    }
}

TEST(ReflWidthsCw, SatelliteUsesThePropagationVectorInItsPosition) {
    Cw_Pattern pat(5, false, false, false);
    Job_State& j = pat.job();
    for (int s : {9, 10, 11, 100}) pat.Slot(s) = 0.0f;
    pat.Slot(Phase_Slot::Cell_B) = pat.Slot(Phase_Slot::Cell_C) = pat.Slot(Phase_Slot::Cell_A);
    j.crystal.phase[0].Kvec = {{0.0f, 0.0f, 0.5f}};
    const int k = pat.nref + 1;
    pat.cj->Refl(j.work.refl.IREFS, k, 1) = Reflection_Code(1, 0, 0, 1, 1);
    pat.cj->Refl(j.work.refl.IHKL, k, 1) = 1;
    Widths_Of(pat, k);
    const float Q = pat.Slot(Phase_Slot::Cell_A) * 1.25f, lam = j.patt.pattern[0].Lambda1;
    EXPECT_NEAR(pat.cj->REFS(k, 2, 1), 2.0f * std::asin(lam * std::sqrt(Q) / 2.0f) * 57.29578f, 1e-4f);
    EXPECT_NEAR(pat.cj->REFS(k, 4, 1), 1.0f / std::sqrt(Q), 1e-5f);
}

TEST(ReflWidthsCw, NoParametersStoresNoRowButTheWidths) {
    Cw_Pattern pat(7, true, false, false);
    pat.job().codes.NUM_LSQ_PARAMS = 0;
    const Width_Result r = Widths_Of(pat, 1);
    EXPECT_TRUE(r.computed);
    EXPECT_TRUE(r.deriv_number.empty());
    EXPECT_GT(r.TANN, 0.0f);
    EXPECT_GT(pat.cj->REFS(1, 1, 1), 0.0f);
    EXPECT_GT(pat.cj->REFS(1, 2, 1), 0.0f);
}

// The phases' models gathered for a pass serve its widths as the model each
// reflection would load serves them; once the pass lets them go, or for
// another pattern, a reflection loads its own, so the strain the update
// moved is the one it takes.
TEST(ReflWidthsCw, GatheredMicrostructureServesOnlyItsPass) {
    Cw_Pattern pat(7, false, false, false);
    Job_State& j = pat.job();
    auto widths = [&] {
        std::vector<Width_Result> w(std::size_t(pat.nref));
        std::vector<float> hg;
        for (int k = 1; k <= pat.nref; ++k) {
            Refl_Widths_Cw_Variant(j, k, 1, w[std::size_t(k - 1)], Cw_Variant::General);
            hg.push_back(j.work.refl.HALFG(std::size_t(k - 1), 0));
        }
        return std::make_pair(w, hg);
    };
    const auto own = widths();
    Gather_Phase_Micro(j, 1);
    EXPECT_EQ(widths(), own);
    for (int s = 18; s <= 32; ++s) pat.Slot(s) += 0.5f;
    j.cycle.room.micro_pattern = 2;
    const auto moved = widths();
    EXPECT_NE(moved.second, own.second);
    Gather_Phase_Micro(j, 1);
    EXPECT_EQ(widths(), moved);
    Release_Phase_Micro(j);
    EXPECT_EQ(j.cycle.room.micro_pattern, 0);
    for (int s = 18; s <= 32; ++s) pat.Slot(s) -= 0.5f;
    EXPECT_EQ(widths().second, own.second);
}

TEST(ReflWidthsCw, ReflectionBeyondTheWavelengthLimitContributesNothing) {
    Cw_Pattern pat(5, false, false, false);
    std::vector<float> before = pat.Compute();
    // A reflection with sin^2(theta) > 1 placed where the others are.
    Job_State& j = pat.job();
    const int k = pat.nref + 1;
    pat.cj->Refl(j.work.refl.IREFS, k, 1) = Reflection_Code(12, 12, 12, 1, 1);
    pat.cj->Refl(j.work.refl.FF, k, 1) = 1.0e6f;
    pat.cj->REFS(k, 1, 1) = 0.2f;
    pat.cj->REFS(k, 2, 1) = 30.0f;
    pat.cj->REFS(k, 3, 1) = 1.0f;
    j.work.refl.CORR(std::size_t(k - 1), 0) = 1.0f;
    ++pat.nref;
    const Width_Result r = Widths_Of(pat, k);
    EXPECT_FALSE(r.computed);
    const std::vector<float> after = pat.Compute();
    for (int i = 0; i < Cw_Pattern::Npts; ++i) EXPECT_EQ(before[std::size_t(i)], after[std::size_t(i)]);
}

// A Lorentzian width rising from 0 (X = Y = 0) or just above it: far in
// the Gaussian's tail the profile is tiny, but the Lorentzian share a
// width gains there is not, so the rows of the Lorentzian terms reach the
// whole tail. They match differences of the values, the Gaussian terms as
// a control. Without asymmetry the pairs take the vector lanes, with it
// the general road; the rows entry by entry and in dense form.
TEST(ProfileCw, LorentzianWidthRisingFromZeroHasItsRowsInTheGaussianTail) {
    struct Case {
        const char* name;
        int slot;
        float step;
    };
    const Case rows[] = {{"X", Phase_Slot::X, 1.0e-3f}, {"Y", Phase_Slot::Y, 1.0e-3f}, {"U", Phase_Slot::U, 1.0e-3f},
                         {"V", Phase_Slot::V, 1.0e-3f}, {"W", Phase_Slot::W, 5.0e-4f}};
    for (bool asym : {false, true})
        for (bool dense : {false, true})
        for (float x0 : {0.0f, 2.0e-3f}) {
            Cw_Pattern pat(7, asym, false, false);
            pat.Plain_Reflections();
            pat.job().patt.pattern[0].Wdt = 400.0f;
            for (int s : {Phase_Slot::Y, Phase_Slot::Strain1, Phase_Slot::LorStr, Phase_Slot::L_Size}) pat.Slot(s) = 0.0f;
            pat.Slot(Phase_Slot::X) = x0;
            std::vector<float> an;
            const std::vector<float> y0 = pat.Compute(&an, dense);
            for (const Case& c : rows) {
                SCOPED_TRACE(testing::Message() << (asym ? "asymmetry, " : "") << (dense ? "dense, " : "") << "X = " << x0
                                                << ", " << c.name);
                const auto at = std::find_if(pat.params.begin(), pat.params.end(),
                                             [&](const Testing::Cw_Param& p) { return p.name == c.name; });
                ASSERT_NE(at, pat.params.end());
                float& v = pat.Slot(c.slot);
                const bool one_sided = v == 0.0f && (c.slot == Phase_Slot::X || c.slot == Phase_Slot::Y);
                Testing::Expect_Row_As_Differences([&] { return pat.Compute(); }, y0, an,
                                                   std::size_t(at - pat.params.begin()), v, c.step, one_sided);
            }
        }
}

// The pseudo-Voigt's mixing rising from 0 (Shape1 = X = LorStr = 0, for
// the split shape its right side's too) or just above it: its rows reach
// the Gaussian's far tail as the TCH Lorentzian width's do, in the plain,
// axial, three-part and split shapes.
TEST(ProfileCw, PseudoVoigtMixingRisingFromZeroHasItsRowsInTheGaussianTail) {
    struct Case {
        int code;
        std::vector<std::string> rows;
    };
    const Case cases[] = {{5, {"Shape1", "X", "U", "W"}},
                          {12, {"Shape1", "X", "U", "W"}},
                          {4, {"Shape1", "U", "W"}},
                          {11, {"Shape1", "X", "Etar0", "Xr", "U", "W"}}};
    for (const Case& c : cases)
        for (bool asym : {false, true})
            for (float e0 : {0.0f, 0.01f}) {
                Cw_Pattern pat(c.code, asym, false, false);
                pat.Plain_Reflections();
                pat.job().patt.pattern[0].Wdt = 400.0f;
                for (int s : {Phase_Slot::X, Phase_Slot::Strain1, Phase_Slot::LorStr, Phase_Slot::Shp1, Phase_Slot::Shp2,
                              Phase_Slot::X_Rght})
                    pat.Slot(s) = 0.0f;
                if (c.code == 4) pat.Slot(Phase_Slot::Y) = 0.0f;   // no side peaks: the mixing alone
                pat.Slot(Phase_Slot::Shape1) = e0;
                pat.Slot(Phase_Slot::Eta_Rght0) = e0;
                std::vector<float> an;
                const std::vector<float> y0 = pat.Compute(&an);
                for (const std::string& name : c.rows) {
                    SCOPED_TRACE(testing::Message() << "code " << c.code << (asym ? ", asymmetry" : "") << ", eta0 = "
                                                    << e0 << ", " << name);
                    const auto at = std::find_if(pat.params.begin(), pat.params.end(),
                                                 [&](const Testing::Cw_Param& p) { return p.name == name; });
                    ASSERT_NE(at, pat.params.end());
                    Testing::Expect_Row_As_Differences([&] { return pat.Compute(); }, y0, an,
                                                       std::size_t(at - pat.params.begin()), at->value(pat.job()),
                                                       at->step, false);
                }
            }
}

TEST(ProfileCw, TchBelowTheFloorKeepsTheIntensityDerivatives) {
    PROFILE_POINT pp;
    pp.FWHM = 0.1f;
    pp.DP_POS = 3.0f;
    Asym_Point a;
    Role_Factors f{};
    EXPECT_FALSE(DERIV_WIDTHS_TCH(pp, 0.08f, 0.03f, 5.0e-7f, a, f));
    EXPECT_EQ(f[std::size_t(Cw_Role::Intensity)], 1.0f);
    EXPECT_EQ(f[std::size_t(Cw_Role::Position)], 0.0f);
    EXPECT_EQ(f[std::size_t(Cw_Role::Gauss2)], 0.0f);
    // A Lorentzian width that moves: the factors against 1, the profile's
    // own derivatives (the caller scales them without the value).
    ASSERT_TRUE(DERIV_WIDTHS_TCH(pp, 0.08f, 0.03f, 5.0e-7f, a, f, true));
    EXPECT_EQ(f[std::size_t(Cw_Role::Intensity)], 5.0e-7f);
    EXPECT_EQ(f[std::size_t(Cw_Role::Position)], 3.0f);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// The cycle's point pass runs the general pair by default, on several
// threads, and gives the routines' own YC.
// A point takes only the reflections whose reach covers it: its profile
// and derivative row keep every bit of the whole range's, for every shape,
// with and without asymmetry, and the reach does leave reflections out.
TEST(ProfileCw, ReachOfTheReflectionsKeepsEveryBitOfTheProfileAndRow) {
    for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 11, 12})
        for (bool asym : {false, true}) {
            SCOPED_TRACE(Case_Name({code, asym, false, true}));
            Cw_Pattern pat(code, asym, false, true);
            pat.job().patt.pattern[0].Wdt = 4.0f;
            Job_State& j = pat.job();
            const int nref = pat.nref, np = pat.Nparam();
            std::vector<Width_Result> w(static_cast<std::size_t>(nref));
            std::vector<float> low(w.size()), high(w.size());
            for (int k = 1; k <= nref; ++k) {
                Refl_Widths_Cw_Variant(j, k, 1, w[std::size_t(k - 1)], pat.variant);
                REACH_CW(j, k, 1, w[std::size_t(k - 1)], low[std::size_t(k - 1)], high[std::size_t(k - 1)]);
            }
            Point_Context whole, cut;
            for (Point_Context* c : {&whole, &cut}) {
                c->nparam = np;
                c->widths = w.data();
                c->nwidths = nref;
            }
            std::vector<float> dw(static_cast<std::size_t>(np)), dc(static_cast<std::size_t>(np));
            std::vector<int> reaching(w.size());
            int left_out = 0;
            for (int i = 1; i <= Cw_Pattern::Npts; ++i) {
                const float x = pat.cj->TXV(i, 1);
                int m = 0;
                for (int k = 1; k <= nref; ++k)
                    if (x >= low[std::size_t(k - 1)] && x <= high[std::size_t(k - 1)]) reaching[std::size_t(m++)] = k;
                left_out += nref - m;
                cut.reaching = reaching.data();
                cut.nreaching = m;
                std::fill(dw.begin(), dw.end(), 0.0f);
                std::fill(dc.begin(), dc.end(), 0.0f);
                whole.deriv = dw.data();
                cut.deriv = dc.data();
                const float yw = Profile_Cw_Variant(j, i, 1, x, 1, nref, whole, pat.variant);
                const float yc = Profile_Cw_Variant(j, i, 1, x, 1, nref, cut, pat.variant);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(yw), std::bit_cast<std::uint32_t>(yc)) << i;
                for (int p = 0; p < np; ++p)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(dw[std::size_t(p)]), std::bit_cast<std::uint32_t>(dc[std::size_t(p)]))
                        << "point " << i << " parameter " << p + 1;
            }
            EXPECT_GT(left_out, Cw_Pattern::Npts);
        }
}

// A width or position that is not a plain number reaches every point; a
// reflection left out of the pass reaches none.
TEST(ProfileCw, ReachOfAnUnusableWidthIsEverywhere) {
    Cw_Pattern pat(7, false, false, false);
    Job_State& j = pat.job();
    Width_Result w;
    Refl_Widths_Cw_Variant(j, 1, 1, w, pat.variant);
    float low = 0.0f, high = 0.0f;
    REACH_CW(j, 1, 1, w, low, high);
    EXPECT_LT(low, w.position);
    EXPECT_GT(high, w.position);
    EXPECT_TRUE(std::isfinite(low) && std::isfinite(high));
    w.position = std::numeric_limits<float>::quiet_NaN();
    REACH_CW(j, 1, 1, w, low, high);
    EXPECT_TRUE(std::isinf(low) && low < 0.0f && std::isinf(high) && high > 0.0f);
    w.computed = false;
    REACH_CW(j, 1, 1, w, low, high);
    EXPECT_GT(low, high);
}

// The point pass takes the TCH lane pairs of a block of points reflection
// by reflection: YC, RJAC and VX keep every bit of the pass that takes each
// point through the profile routine, with every reflection in the lanes
// and with some out of them (asymmetry below AsyLim: their blocks go point
// by point), in the pairs of the general, reduced and pseudo-Voigt modes,
// and with the Lorentzian width rising from 0 (X = Y = 0: the Gaussian's
// far tail keeps the rows of its terms).
TEST(ProfileCw, PointPassBlocksKeepEveryBitOfThePointByPointPass) {
    struct Case {
        float asylim;
        int mode;
        bool two_wavelengths, rising = false;
    };
    for (const Case c : {Case{0.0f, 0, false}, Case{0.0f, 0, true}, Case{37.0f, 0, false}, Case{0.0f, 1, false},
                         Case{0.0f, 10, true}, Case{0.0f, 0, false, true}, Case{37.0f, 0, false, true}}) {
        SCOPED_TRACE(testing::Message() << "AsyLim " << c.asylim << ", mode " << c.mode
                                        << (c.two_wavelengths ? ", two wavelengths" : "") << (c.rising ? ", X = Y = 0" : ""));
        Cw_Pattern pat(7, false, false, c.two_wavelengths);
        if (c.rising)
            for (int s : {Phase_Slot::X, Phase_Slot::Y, Phase_Slot::LorStr, Phase_Slot::L_Size}) pat.Slot(s) = 0.0f;
        Job_State& j = pat.job();
        j.patt.pattern[0].AsyLim = c.asylim;
        j.patt.pattern[0].Wdt = 4.0f;
        j.calc_mode.mode[0] = c.mode;
        const Cycle_Routines defaults = Default_Cycle_Routines();
        Profile_Pair& pair = c.mode == 0 ? j.cycle_routines.cw_general : c.mode == 1 ? j.cycle_routines.cw_nx
                                                                                      : j.cycle_routines.cw_pv;
        pair = c.mode == 0 ? defaults.cw_general : c.mode == 1 ? defaults.cw_nx : defaults.cw_pv;
        ASSERT_TRUE(bool(pair.block));
        std::atomic<int> taken{0}, refused{0};
        auto run = [&](bool blocks) {
            pair.block = {};
            if (blocks)
                pair.block = [&](const Job_State& job, int n, const Point_Context& ctx, Point_Block& b) {
                    const bool ok = PROFILE_CW_BLOCK(job, n, ctx, b);
                    ++(ok ? taken : refused);
                    return ok;
                };
            return pat.Point_Pass();
        };
        using Pass = Cw_Pattern::Pass;
        const Pass point_by_point = run(false), blocks = run(true);
        EXPECT_GT(taken.load(), 0);
        EXPECT_EQ(refused.load() > 0, c.asylim > 0.0f);
        auto same = [](const std::vector<float>& a, const std::vector<float>& b, const char* what) {
            ASSERT_EQ(a.size(), b.size());
            float big = 0.0f;
            for (std::size_t i = 0; i < a.size(); ++i) {
                big = std::max(big, std::fabs(a[i]));
                ASSERT_EQ(std::bit_cast<std::uint32_t>(a[i]), std::bit_cast<std::uint32_t>(b[i])) << what << " " << i;
            }
            EXPECT_GT(big, 0.0f) << what;
        };
        same(point_by_point.yc, blocks.yc, "YC");
        same(point_by_point.rjac, blocks.rjac, "RJAC");
        same(point_by_point.vx, blocks.vx, "VX");
    }
}

TEST(ProfileCw, PointPassOfTheCycleRunsTheGeneralPair) {
    Testing::Cw_Pattern pat(7, true, false, true);
    Job_State& j = pat.job();
    const std::vector<float> direct = pat.Compute();
    j.cycle_routines.cw_general = Default_Cycle_Routines().cw_general;
    for (int i = 1; i <= Testing::Cw_Pattern::Npts; ++i) pat.cj->KR(i, 1) = Pack_KR(1, pat.nref, j.dims.MaxREFLX);
    bool neg_gauss = false, neg_lorentz = false;
    POINTS_PROFILE_CW(j, 1, neg_gauss, neg_lorentz);
    for (int i = 1; i <= Testing::Cw_Pattern::Npts; ++i) EXPECT_EQ(pat.cj->YC(i, 1), direct[std::size_t(i - 1)]) << i;
    EXPECT_FALSE(neg_gauss);
    EXPECT_EQ(Pending_Message(j).find("PROFILE_CW"), std::string::npos);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

TEST(ReflWidthsCw, NegativeLorentzianWidthAndRefusedPearsonM) {
    {
        Testing::Cw_Pattern pat(7, false, false, false);
        pat.Slot(Phase_Slot::Y) = -5.0f;  // Y
        Width_Result r;
        REFL_WIDTHS_CW(pat.job(), 1, 1, r);
        EXPECT_TRUE(r.neg_lorentz);
        EXPECT_NE(r.listing.find(" => Lorentzian FWHM < 0 at 2theta: "), std::string::npos);
        EXPECT_NE(r.listing.find(" for phase no.    1 -> Fixing to HL=1.0e-10\n"), std::string::npos);
        EXPECT_FLOAT_EQ(pat.job().work.refl.HALFL(0, 0), 1.0e-10f);
    }
    {
        Testing::Cw_Pattern pat(6, false, false, false);
        pat.Slot(Phase_Slot::Shape1) = 0.1f;  // m below 0.6
        pat.Slot(Phase_Slot::X) = pat.Slot(Phase_Slot::Y) = 0.0f;
        Width_Result r;
        REFL_WIDTHS_CW(pat.job(), 1, 1, r);
        EXPECT_EQ(r.stop, std::string(PV7_M_Stop_Text));
        // m = 0.1 + 100 X/2theta + 10^4 Y/2theta^2 = 0.1, written whole
        // with its blank lines.
        EXPECT_EQ(r.listing, "\n\n => Unacceptable M value in calculating Pearson VII function  0.10\n\n\n");
    }
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

Width_Result Tagged_Row(std::initializer_list<std::tuple<int, float, Cw_Role>> entries) {
    Width_Result r;
    for (const auto& [number, value, role] : entries) {
        r.deriv_number.push_back(number);
        r.deriv_value.push_back(value);
        r.deriv_role.push_back(std::uint8_t(role));
    }
    return r;
}

// Pairs of a point with the rows `pairs` names (row j's pair p taking the
// factors factors(p, j) and c(j)), added entry by entry and by the dense
// blocks: the same sums for every parameter.
template <class Factors, class C>
void Expect_Dense_Sums_As_Entries(const std::vector<Width_Result>& results, const Dense_Rows& dense, int nparam,
                                  const std::vector<int>& pairs, Factors factors, C c_of) {
    std::vector<float> entries(std::size_t(nparam), 0.0f), sum(std::size_t(dense.stride), 0.0f);
    std::vector<int> rows;
    std::vector<float> g;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const int j = pairs[p];
        const Role_Factors f = factors(int(p), j);
        const float c = c_of(j);
        Add_Role_Derivatives(results[std::size_t(j - 1)], c, f, entries.data());
        g.resize(std::size_t(rows.size() + 1) * Cw_Role_Count);
        ASSERT_TRUE(Dense_Factors(dense, c, f, g.data() + rows.size() * Cw_Role_Count));
        rows.push_back(j);
    }
    Add_Dense_Pairs(dense, rows.data(), g.data(), int(rows.size()), sum.data());
    std::vector<float> from_dense(std::size_t(nparam), 0.0f);
    for (std::size_t u = 0; u < dense.numbers.size(); ++u) from_dense[std::size_t(dense.numbers[u] - 1)] += sum[u];
    for (int p = 0; p < nparam; ++p)
        EXPECT_NEAR(from_dense[std::size_t(p)], entries[std::size_t(p)], 1e-5f * (1.0f + std::fabs(entries[std::size_t(p)])))
            << "parameter " << p + 1;
}

// The dense blocks of a pass add to a point the same sums as the rows entry
// by entry: numbers repeated in a row and in two roles, a row without
// entries, more distinct numbers than one vector holds.
TEST(DenseRows, PairsAddWhatTheRowsAddEntryByEntry) {
    constexpr int Nparam = 30;
    std::vector<Width_Result> results;
    results.push_back(Tagged_Row({{3, 0.5f, Cw_Role::Intensity}, {7, -2.0f, Cw_Role::Position},
                                  {3, 0.25f, Cw_Role::Intensity}, {7, 1.5f, Cw_Role::Intensity}}));
    results.push_back(Tagged_Row({}));
    Width_Result wide;
    for (int p = 1; p <= 12; ++p) {
        wide.deriv_number.push_back(2 * p);
        wide.deriv_value.push_back(0.1f * float(p) - 0.5f);
        wide.deriv_role.push_back(std::uint8_t(p % 3 == 0 ? Cw_Role::Gauss2 : Cw_Role::Lorentz));
    }
    results.push_back(wide);
    std::vector<int> slot;
    Dense_Rows dense;
    ASSERT_TRUE(Build_Dense_Rows(results, Nparam, slot, dense));
    EXPECT_EQ(dense.numbers.size(), 14u);   // 3, 7 and the twelve even numbers 2 to 24
    EXPECT_EQ(dense.stride, 16);
    EXPECT_EQ(dense.roles.size(), 4u);

    // Three passes over the three rows, each pass with factors of its own.
    Expect_Dense_Sums_As_Entries(
        results, dense, Nparam, {1, 2, 3, 1, 2, 3, 1, 2, 3},
        [](int p, int j) {
            Role_Factors f{};
            for (int q = 0; q < Cw_Role_Count; ++q) f[std::size_t(q)] = 0.3f * float(q + 1) - 0.1f * float(p / 3 + j);
            return f;
        },
        [](int j) { return 1.7f + 0.2f * float(j); });

    // A factor that is not finite: the pair goes entry by entry.
    Role_Factors inf{};
    inf[std::size_t(Cw_Role::Position)] = std::numeric_limits<float>::infinity();
    std::vector<float> room(Cw_Role_Count);
    EXPECT_FALSE(Dense_Factors(dense, 1.0f, inf, room.data()));
}

// A large structure's rows: every atom parameter on the intensity, a few
// widths and positions on their roles. Each role keeps only its run of
// slots, so the block is about the row's length and the rows stay dense
// far beyond one vector block of every role; the sums are those entry by
// entry.
TEST(DenseRows, RowsOfManyAtomParametersStayDenseAndAddTheSameSums) {
    constexpr int Nparam = 520;
    std::vector<Width_Result> results;
    for (int j = 0; j < 6; ++j) {
        Width_Result r;
        for (int p = 1; p <= 5; ++p) {   // cell and zero on the position, widths
            r.deriv_number.push_back(p);
            r.deriv_value.push_back(0.2f * float(p) - 0.1f * float(j));
            r.deriv_role.push_back(std::uint8_t(p <= 2 ? Cw_Role::Position : Cw_Role::Gauss2));
        }
        for (int p = 21; p <= Nparam; ++p) {   // the atoms, with some rows missing a few
            if ((p + j) % 97 == 0) continue;
            r.deriv_number.push_back(p);
            r.deriv_value.push_back(std::sin(0.37f * float(p * (j + 1))));
            r.deriv_role.push_back(std::uint8_t(Cw_Role::Intensity));
        }
        results.push_back(r);
    }
    std::vector<int> slot;
    Dense_Rows dense;
    ASSERT_TRUE(Build_Dense_Rows(results, Nparam, slot, dense));
    EXPECT_EQ(dense.numbers.size(), 505u);
    // The intensity's run and two short ones, not three runs of every slot.
    EXPECT_LE(dense.block, 512 + 2 * 8);
    Expect_Dense_Sums_As_Entries(
        results, dense, Nparam, {1, 2, 3, 4, 5, 6},
        [](int, int j) {
            Role_Factors f{};
            for (int q = 0; q < Cw_Role_Count; ++q) f[std::size_t(q)] = 0.5f - 0.13f * float(q + j);
            return f;
        },
        [](int j) { return 0.9f + 0.1f * float(j); });
}

TEST(DenseRows, UntaggedRowsNumbersOutsideTheParametersAndLargeBlocksStayEntryByEntry) {
    std::vector<int> slot;
    Dense_Rows dense;
    std::vector<Width_Result> untagged(1);
    untagged[0].deriv_number = {1};
    untagged[0].deriv_value = {1.0f};
    EXPECT_FALSE(Build_Dense_Rows(untagged, 5, slot, dense));
    std::vector<Width_Result> outside{Tagged_Row({{6, 1.0f, Cw_Role::Intensity}})};
    EXPECT_FALSE(Build_Dense_Rows(outside, 5, slot, dense));
    // 40 numbers in 7 roles, each spread over all 40 slots: 7 x 40 values a
    // reflection for 40 entries, mostly zeros.
    Width_Result big;
    for (int p = 1; p <= 40; ++p) {
        big.deriv_number.push_back(p);
        big.deriv_value.push_back(1.0f);
        big.deriv_role.push_back(std::uint8_t(p % 7));
    }
    EXPECT_FALSE(Build_Dense_Rows({big}, 40, slot, dense));
    EXPECT_FALSE(Build_Dense_Rows({Tagged_Row({})}, 5, slot, dense));
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// The short path of the TCH pairs marked for the lanes by the width pass
// keeps every bit of the general path (the same results with the marks
// taken off), in each variant; with asymmetry no reflection is marked.
TEST(ProfileCw, LanePairsMarkedByTheWidthPassKeepEveryBit) {
    for (Cw_Variant variant : {Cw_Variant::General, Cw_Variant::Reduced, Cw_Variant::Pseudo_Voigt})
        for (bool asym : {false, true}) {
            SCOPED_TRACE(Case_Name({7, asym, false, false, variant}));
            Cw_Pattern pat(7, asym, false, false);
            pat.variant = variant;
            Job_State& j = pat.job();
            const int nref = pat.nref, np = pat.Nparam();
            std::vector<Width_Result> marked(static_cast<std::size_t>(nref));
            int lanes = 0;
            for (int k = 1; k <= nref; ++k) {
                Refl_Widths_Cw_Variant(j, k, 1, marked[std::size_t(k - 1)], pat.variant);
                lanes += marked[std::size_t(k - 1)].lane;
            }
            if (asym) {
                EXPECT_EQ(lanes, 0);
                continue;
            }
            EXPECT_EQ(lanes, nref);
            std::vector<Width_Result> plain = marked;
            for (Width_Result& w : plain) w.lane = false;
            Point_Context a, b;
            for (auto [c, w] : {std::pair{&a, &marked}, std::pair{&b, &plain}}) {
                c->nparam = np;
                c->widths = w->data();
                c->nwidths = nref;
            }
            std::vector<float> da(static_cast<std::size_t>(np)), db(static_cast<std::size_t>(np));
            for (int i = 1; i <= Cw_Pattern::Npts; ++i) {
                std::fill(da.begin(), da.end(), 0.0f);
                std::fill(db.begin(), db.end(), 0.0f);
                a.deriv = da.data();
                b.deriv = db.data();
                const float x = pat.cj->TXV(i, 1);
                const float ya = Profile_Cw_Variant(j, i, 1, x, 1, nref, a, pat.variant);
                const float yb = Profile_Cw_Variant(j, i, 1, x, 1, nref, b, pat.variant);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(ya), std::bit_cast<std::uint32_t>(yb)) << i;
                for (int p = 0; p < np; ++p)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(da[std::size_t(p)]), std::bit_cast<std::uint32_t>(db[std::size_t(p)]))
                        << "point " << i << " parameter " << p + 1;
            }
        }
}

}  // namespace
}  // namespace Korvel
