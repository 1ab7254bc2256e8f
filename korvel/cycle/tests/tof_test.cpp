// The time-of-flight pair: the derivative of YC with respect to every
// parameter of the derivative table against central differences, for codes
// 7, 9, 10 and 13; the cross-over position; layer broadening; tiny shape
// values.
#include "cycle/tof.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cycle/tests/cycle_job.hpp"
#include "cycle/tests/row_differences.hpp"
#include "data/data.hpp"
#include "run/run_job.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

struct Tof_Param {
    std::string name;
    std::function<float&(Job_State&)> value;
    float step;
};

// What both fixtures share: a one-phase job, its refined parameters each
// under its own number, its reflections, and the two passes of a pair.
struct Pair_Job {
    int nref = 0;
    std::vector<Tof_Param> params;
    std::unique_ptr<Testing::Cycle_Job> cj;
    Job_State& job() { return **cj; }
    float& Slot(int s) { return job().phase_params.value[Phase_Params::Index(1, s, 1)]; }
    void Add_Slot(const std::string& name, int s, float v, float step) {
        Slot(s) = v;
        params.push_back({name, [s](Job_State& jj) -> float& {
                              return jj.phase_params.value[Phase_Params::Index(1, s, 1)];
                          }, step});
        job().phase_params.number[Phase_Params::Index(1, s, 1)] = int(params.size());
    }
    void Add_Global(const std::string& name, int g, float v, float step) {
        cj->Global(g, 1) = v;
        params.push_back({name, [g](Job_State& jj) -> float& {
                              return jj.globals.value[Pattern_Globals::Index(g, 1)];
                          }, step});
        cj->Global_Number(g, 1) = int(params.size());
    }
    // Five reflections of the cubic cell, profile matching.
    void Add_Reflections() {
        Job_State& j = job();
        j.stfac.phase[0].Jbt = 2;
        for (auto hkl : std::vector<std::array<int, 3>>{{1, 1, 1}, {2, 2, 0}, {3, 1, 1}, {2, 2, 2}, {4, 0, 0}}) {
            const int k = ++nref;
            ++j.data.NREF(1, 1);
            cj->Refl(j.work.refl.IREFS, k, 1) = Reflection_Code(hkl[0], hkl[1], hkl[2], 1, 1);
            cj->Refl(j.work.refl.FF, k, 1) = 1000.0f * float(k);
            cj->Refl(j.work.refl.CORR, k, 1) = 1.0f;
            cj->REFS(k, 3, 1) = 1.0f;
        }
    }
    template <class W, class P>
    std::vector<float> Run(int npts, W width, P profile, std::vector<float>* deriv) {
        Job_State& j = job();
        std::vector<Width_Result> w(static_cast<std::size_t>(nref));
        for (int k = 1; k <= nref; ++k) width(j, k, 1, w[std::size_t(k - 1)]);
        Point_Context ctx;
        ctx.nparam = j.codes.NUM_LSQ_PARAMS;
        ctx.widths = w.data();
        ctx.nwidths = nref;
        std::vector<float> yc(static_cast<std::size_t>(npts)), d(std::size_t(ctx.nparam));
        if (deriv) deriv->assign(std::size_t(npts) * std::size_t(ctx.nparam), 0.0f);
        for (int i = 1; i <= npts; ++i) {
            std::fill(d.begin(), d.end(), 0.0f);
            ctx.deriv = d.data();
            yc[std::size_t(i - 1)] = profile(j, i, 1, cj->TXV(i, 1), 1, nref, ctx);
            if (deriv)
                for (int p = 0; p < ctx.nparam; ++p) (*deriv)[std::size_t(i - 1) + std::size_t(npts) * p] = d[std::size_t(p)];
        }
        return yc;
    }
};

// One profile-matching phase of a cubic cell in a time-of-flight pattern,
// every parameter of the table refined under its own number.
struct Tof_Pattern : Pair_Job {
    static constexpr int Npts = 2001;
    int npr;

    explicit Tof_Pattern(int code) : npr(code) {
        cj = std::make_unique<Testing::Cycle_Job>(1, Npts, 40, 40, 60);
        Job_State& j = job();
        auto& pf = j.patt.pattern[0];
        pf.Job = -1;
        pf.Uni = 1;
        for (int i = 1; i <= Npts; ++i) cj->TXV(i, 1) = 7000.0f + 5.0f * float(i - 1);
        j.phase.In_Pattern(1, 1).Contribution = 1;
        j.phase.In_Pattern(1, 1).Npr = code;
        j.phase.phase[0].Str = 1;
        j.profile.phase[0].Strain_Model = 1;
        j.profile.phase[0].Size_Model = 30;
        j.irf.pattern[0].Beta1_i = code == 13 ? 10.0f : 0.0f;
        const float a = 5.43f;
        Add_Slot("Scale", 1, 0.01f, 1.0e-4f);
        Add_Slot("Sig-2", 3, 0.5f, 0.05f);
        Add_Slot("Sig-1", 4, 4.0f, 0.2f);
        Add_Slot("Sig-0", 5, 2.0f, 0.2f);
        Add_Slot("Cell_A", 6, 1.0f / (a * a), 1.0e-5f);
        Add_Slot("Cell_B", 7, 1.01f / (a * a), 1.0e-5f);
        Add_Slot("Cell_C", 8, 0.99f / (a * a), 1.0e-5f);
        Add_Slot("Strain1", 18, 0.5f, 0.05f);
        Add_Slot("LorStr", 33, 0.3f, 0.02f);
        Add_Slot("Z1", 34, 0.1f, 0.02f);
        Add_Slot("Gam-2", 46, 0.3f, 0.05f);
        Add_Slot("Gam-1", 47, 2.0f, 0.1f);
        Add_Slot("Gam-0", 48, 1.0f, 0.1f);
        Add_Slot("LStr", 49, 0.2f, 0.05f);
        Add_Slot("Size1", 51, 0.5f, 0.05f);
        switch (code) {
            case 9:
                Add_Slot("Alpha0", 14, 0.05f, 0.005f);
                Add_Slot("Alpha1", 36, 0.6f, 0.02f);
                Add_Slot("Beta0", 35, 0.03f, 0.002f);
                Add_Slot("Beta1", 37, 0.2f, 0.02f);
                break;
            case 10:
                Add_Slot("Alpha0", 14, 2.0f, 0.1f);
                Add_Slot("Alpha1", 36, 2.0f, 0.1f);
                Add_Slot("Beta0", 35, 20.0f, 1.0f);
                Add_Slot("Beta1", 37, 5.0f, 0.5f);
                Add_Slot("Alph0t", 60, 4.0f, 0.2f);
                Add_Slot("Beta0t", 61, 30.0f, 1.0f);
                Add_Slot("Alph1t", 62, 1.0f, 0.1f);
                Add_Slot("Beta1t", 63, 5.0f, 0.5f);
                break;
            case 13:
                Add_Slot("Alpha0", 14, 2.0f, 0.1f);
                Add_Slot("Alpha1", 36, 1.0f, 0.1f);
                Add_Slot("Beta0", 35, 30.0f, 1.0f);
                Add_Slot("Beta1", 37, 2.0f, 0.5f);
                break;
            default: break;
        }
        Add_Global("Zero", 1, 3.0f, 0.5f);
        Add_Global("Dtt1", 2, 5000.0f, 0.5f);
        // Code 10's thermal position takes Dtt2t in place of Dtt2.
        if (code != 10) Add_Global("Dtt2", 3, 2.0f, 0.2f);
        if (code == 10) {
            Add_Global("Ztherm", 4, 5.0f, 0.5f);
            Add_Global("Dtt1t", 5, 4990.0f, 0.5f);
            Add_Global("Dtt2t", 6, 1.0f, 0.2f);
            Add_Global("Xcross", 7, 0.5f, 0.01f);
            Add_Global("Wcross", 8, 5.0f, 0.2f);
        }
        cj->Global(Global_Slot::TOF_2Theta, 1) = 1.9f;  // 2 sin(theta) of the bank
        Add_Reflections();
    }

    std::vector<float> Compute(std::vector<float>* deriv = nullptr) {
        return Run(Npts, REFL_WIDTHS_TOF, PROFILE_TOF, deriv);
    }
};

// The analytic derivative of YC of the parameters `moving` picks against
// central differences.
template <class Pattern>
void Check_Derivatives(Pattern& pat, const std::function<bool(const std::string&)>& moving, const char* what) {
    const int npts = Pattern::Npts;
    std::vector<float> an;
    const std::vector<float> y0 = pat.Compute(&an);
    const float ymax = *std::max_element(y0.begin(), y0.end());
    ASSERT_GT(ymax, 0.0f) << pat.npr;
    for (std::size_t p = 0; p < pat.params.size(); ++p) {
        const auto& par = pat.params[p];
        if (!moving(par.name)) continue;
        float& v = par.value(pat.job());
        const float keep = v;
        v = keep + par.step;
        const std::vector<float> yp = pat.Compute();
        v = keep - par.step;
        const std::vector<float> ym = pat.Compute();
        v = keep;
        float big = 0.0f, worst = 0.0f;
        int at = 0;
        for (int i = 0; i < npts; ++i) {
            const float num = (yp[std::size_t(i)] - ym[std::size_t(i)]) / (2.0f * par.step);
            const float a = an[std::size_t(i) + std::size_t(npts) * p];
            big = std::max({big, std::fabs(a), std::fabs(num)});
            if (std::fabs(a - num) > worst) worst = std::fabs(a - num), at = i;
        }
        const float noise = 8.0f * 6.0e-8f * ymax / (2.0f * par.step);
        EXPECT_GT(big, 0.0f) << "code " << pat.npr << " " << par.name;
        EXPECT_LE(worst, 1.0e-2f * big + noise)
            << what << " code " << pat.npr << ", " << par.name << ": largest " << big << ", worst at point " << at + 1
            << " analytic " << an[std::size_t(at) + std::size_t(npts) * p] << " numeric "
            << (yp[std::size_t(at)] - ym[std::size_t(at)]) / (2.0f * par.step);
    }
}

bool Moves_d(const std::string& name) { return name.rfind("Cell_", 0) == 0 || name == "Xcross" || name == "Wcross"; }

// The codes of the table that time-of-flight routines compute.
std::vector<int> Tof_Codes() {
    std::vector<int> codes;
    for (const Profile_Code& c : Profile_Code_Table)
        if (Serves(c, Beam::Time_Of_Flight)) codes.push_back(c.code);
    return codes;
}

TEST(ProfileTof, DerivativesOfEveryTableRowMatchCentralDifferences) {
    for (int code : Tof_Codes()) {
        Tof_Pattern pat(code);
        Check_Derivatives(pat, [](const std::string& n) { return !Moves_d(n); }, "");
    }
}

// The cell (and for code 10 the cross-over) moves the peak; the table leaves
// out how the widths and exponentials change with d and with the
// cross-over weight, so these rows are checked where those are constant.
TEST(ProfileTof, PositionRowsOfTheCellAndCrossOverMatchCentralDifferences) {
    for (int code : Tof_Codes()) {
        Tof_Pattern pat(code);
        for (int s : {3, 4, 18, 34, 46, 47, 49, 51, 36, 37, 62, 63}) pat.Slot(s) = 0.0f;
        if (code == 10)
            pat.Slot(Phase_Slot::Alph0t) = pat.Slot(Phase_Slot::Alpha0),
            pat.Slot(Phase_Slot::Beta0t) = pat.Slot(Phase_Slot::Beta0);
        // Wide peaks and small steps: the differences stay on the peak's
        // linear part.
        pat.Slot(Phase_Slot::Sig0) = 100.0f;
        pat.Slot(Phase_Slot::Gam0) = 10.0f;
        for (Tof_Param& p : pat.params)
            if (Moves_d(p.name)) p.step *= p.name[0] == 'C' ? 0.1f : 0.2f;
        Check_Derivatives(pat, Moves_d, "flat widths");
    }
}

// Every Lorentzian width at 0, below the switch: the profile is the Gaussian
// alone, and a refined term of the width takes the one-sided derivative at
// gamma -> 0+. It matches central differences taken wholly above the switch
// (where the Lorentzian part is on), and leaves the values as they are
// without the term refined.
TEST(ProfileTof, LorentzianWidthAtZeroHasTheDerivativeJustAboveTheSwitch) {
    struct Case {
        const char* name;
        int slot;
        float centre, step;   // the differences at centre +- step, every width above the switch
    };
    for (int code : Tof_Codes()) {
        for (const Case c : {Case{"Gam-0", Phase_Slot::Gam0, 0.011f, 0.01f},
                             Case{"Gam-1", Phase_Slot::Gam1, 0.011f, 0.01f},
                             Case{"LorStr", Phase_Slot::LorStr, 0.011f, 0.01f}}) {
            SCOPED_TRACE(std::string("code ") + std::to_string(code) + ", " + c.name);
            Tof_Pattern pat(code);
            for (int s : {Phase_Slot::Gam2, Phase_Slot::Gam1, Phase_Slot::Gam0, Phase_Slot::LStr, Phase_Slot::LorStr,
                          Phase_Slot::L_Size})
                pat.Slot(s) = 0.0f;
            const auto at = std::find_if(pat.params.begin(), pat.params.end(),
                                         [&](const Tof_Param& p) { return p.name == c.name; });
            ASSERT_NE(at, pat.params.end());
            const std::size_t p = std::size_t(at - pat.params.begin());
            std::vector<float> an;
            const std::vector<float> y0 = pat.Compute(&an);
            for (int k = 1; k <= pat.nref; ++k) ASSERT_EQ(pat.cj->Refl(pat.job().work.refl.HALFL, k, 1), 0.0f);

            auto above = [&](float v) {
                pat.Slot(c.slot) = v;
                std::vector<float> y = pat.Compute();
                for (int k = 1; k <= pat.nref; ++k)
                    EXPECT_GT(pat.cj->Refl(pat.job().work.refl.HALFL, k, 1), Tof_Lorentzian_Switch) << v;
                return y;
            };
            const std::vector<float> yp = above(c.centre + c.step), ym = above(c.centre - c.step);
            pat.Slot(c.slot) = 0.0f;
            const float ymax = *std::max_element(y0.begin(), y0.end());
            float big = 0.0f, worst = 0.0f;
            for (int i = 0; i < Tof_Pattern::Npts; ++i) {
                const float num = (yp[std::size_t(i)] - ym[std::size_t(i)]) / (2.0f * c.step);
                const float a = an[std::size_t(i) + std::size_t(Tof_Pattern::Npts) * p];
                big = std::max({big, std::fabs(a), std::fabs(num)});
                worst = std::max(worst, std::fabs(a - num));
            }
            EXPECT_GT(big, 1.0e-3f * ymax);
            EXPECT_LE(worst, 1.0e-2f * big + 8.0f * 6.0e-8f * ymax / (2.0f * c.step)) << "largest " << big;

            // Unrefined: the same values, bit for bit.
            pat.job().phase_params.number[Phase_Params::Index(1, c.slot, 1)] = 0;
            EXPECT_EQ(pat.Compute(), y0);
        }
    }
}


// One profile-matching phase of a cubic cell in an energy-dispersive
// pattern (E0 = Dtt1/d keV), the widths' parameters refined.
struct Edx_Pattern : Pair_Job {
    static constexpr int Npts = 2251;
    int npr;

    explicit Edx_Pattern(int code) : npr(code) {
        cj = std::make_unique<Testing::Cycle_Job>(1, Npts, 30, 40, 60);
        Job_State& j = job();
        auto& pf = j.patt.pattern[0];
        pf.Uni = 2;
        pf.Wdt = 400.0f;
        for (int i = 1; i <= Npts; ++i) cj->TXV(i, 1) = 15.0f + 0.02f * float(i - 1);
        j.phase.In_Pattern(1, 1).Contribution = 1;
        j.phase.In_Pattern(1, 1).Npr = code;
        j.phase.phase[0].Str = 1;
        j.profile.phase[0].Strain_Model = 1;
        j.profile.phase[0].Size_Model = 30;
        const float a = 5.43f;
        Add_Slot("Scale", 1, 0.01f, 1.0e-4f);
        Add_Slot("U", 3, 5.0e-5f, 5.0e-6f);
        Add_Slot("V", 4, 0.001f, 1.0e-4f);
        Add_Slot("W", 5, 0.02f, 2.0e-3f);
        Add_Slot("Cell_A", 6, 1.0f / (a * a), 2.0e-6f);
        Add_Slot("Cell_B", 7, 1.01f / (a * a), 2.0e-6f);
        Add_Slot("Cell_C", 8, 0.99f / (a * a), 2.0e-6f);
        Add_Slot("GauSiz", 34, 0.001f, 1.0e-4f);
        Add_Slot("Strain1", 18, 0.05f, 0.005f);
        if (code == 7) {
            Add_Slot("X", 15, 0.002f, 2.0e-4f);
            Add_Slot("Y", 16, 0.02f, 2.0e-3f);
            Add_Slot("LorStr", 33, 0.3f, 0.02f);
            Add_Slot("Size1", 51, 0.05f, 0.005f);
        } else {
            Add_Slot("Shape1", 17, 0.4f, 0.02f);
            Add_Slot("X", 15, 0.002f, 2.0e-4f);
        }
        Add_Global("Zero", 1, 0.05f, 0.005f);
        Add_Global("Dtt1", 2, 71.1f, 0.01f);
        Add_Global("Dtt2", 3, 0.5f, 0.05f);
        Add_Reflections();
    }

    std::vector<float> Compute(std::vector<float>* deriv = nullptr) {
        return Run(Npts, REFL_WIDTHS_EDX, PROFILE_EDX, deriv);
    }
};

TEST(ProfileEdx, DerivativesOfCodes5And7MatchCentralDifferences) {
    for (int code : {5, 7}) {
        Edx_Pattern pat(code);
        Check_Derivatives(pat, [](const std::string&) { return true; }, "energy");
    }
}

// The TCH pseudo-Voigt in energy with its Lorentzian width rising from 0
// (X = Y = 0) or just above it: the rows of X and Y reach the whole of the
// Gaussian's far tail, where the Lorentzian share moves the profile; U, V
// and W as a control.
TEST(ProfileEdx, LorentzianWidthRisingFromZeroHasItsRowsInTheGaussianTail) {
    struct Case {
        const char* name;
        int slot;
        float step;
    };
    const Case rows[] = {{"X", Phase_Slot::X, 2.0e-4f}, {"Y", Phase_Slot::Y, 2.0e-3f}, {"U", Phase_Slot::U, 5.0e-6f},
                         {"V", Phase_Slot::V, 1.0e-4f}, {"W", Phase_Slot::W, 2.0e-3f}};
    for (float x0 : {0.0f, 5.0e-4f}) {
        Edx_Pattern pat(7);
        for (int s : {Phase_Slot::Y, Phase_Slot::Strain1, Phase_Slot::LorStr, Phase_Slot::L_Size}) pat.Slot(s) = 0.0f;
        pat.Slot(Phase_Slot::X) = x0;
        std::vector<float> an;
        const std::vector<float> y0 = pat.Compute(&an);
        for (const Case& c : rows) {
            SCOPED_TRACE(testing::Message() << "X = " << x0 << ", " << c.name);
            const auto at = std::find_if(pat.params.begin(), pat.params.end(),
                                         [&](const Tof_Param& p) { return p.name == c.name; });
            ASSERT_NE(at, pat.params.end());
            float& v = pat.Slot(c.slot);
            const bool one_sided = v == 0.0f && (c.slot == Phase_Slot::X || c.slot == Phase_Slot::Y);
            Testing::Expect_Row_As_Differences([&] { return pat.Compute(); }, y0, an,
                                               std::size_t(at - pat.params.begin()), v, c.step, one_sided);
        }
    }
}

// The same for the pseudo-Voigt's mixing rising from 0 (Shape1 = X = 0).
TEST(ProfileEdx, PseudoVoigtMixingRisingFromZeroHasItsRowsInTheGaussianTail) {
    for (float e0 : {0.0f, 0.01f}) {
        Edx_Pattern pat(5);
        pat.Slot(Phase_Slot::X) = 0.0f;
        pat.Slot(Phase_Slot::Shape1) = e0;
        std::vector<float> an;
        const std::vector<float> y0 = pat.Compute(&an);
        for (const char* name : {"Shape1", "X", "U", "W"}) {
            SCOPED_TRACE(testing::Message() << "eta0 = " << e0 << ", " << name);
            const auto at = std::find_if(pat.params.begin(), pat.params.end(),
                                         [&](const Tof_Param& p) { return p.name == name; });
            ASSERT_NE(at, pat.params.end());
            Testing::Expect_Row_As_Differences([&] { return pat.Compute(); }, y0, an,
                                               std::size_t(at - pat.params.begin()), at->value(pat.job()), at->step,
                                               false);
        }
    }
}

// E0 = Dtt1/d, the position with Zero and Dtt2/d^2, and the clamp lines.
TEST(ReflWidthsEdx, EnergyPositionAndClampedWidths) {
    Edx_Pattern pat(7);
    Job_State& j = pat.job();
    Width_Result r;
    REFL_WIDTHS_EDX(j, 1, 1, r);
    const double d = 5.43 / std::sqrt(3.0 * 1.0);   // (111) of the slightly distorted cell
    EXPECT_NEAR(pat.cj->REFS(1, 4, 1), d, 2e-3 * d);
    const double dd = pat.cj->REFS(1, 4, 1);
    EXPECT_NEAR(r.TANN, 71.1 / dd, 1e-5 * r.TANN);
    EXPECT_NEAR(pat.cj->REFS(1, 2, 1), 71.1 / dd, 1e-4);
    EXPECT_NEAR(r.position, 0.05 + 71.1 / dd + 0.5 / (dd * dd), 1e-4);
    EXPECT_TRUE(r.listing.empty());
    pat.Slot(Phase_Slot::Sig0) = -10.0f;
    pat.Slot(Phase_Slot::Y) = -10.0f;
    Width_Result c;
    REFL_WIDTHS_EDX(j, 1, 1, c);
    EXPECT_TRUE(c.neg_gauss && c.neg_lorentz);
    EXPECT_EQ(pat.cj->Refl(j.work.refl.HALFG, 1, 1), 1.0e-10f);
    EXPECT_EQ(pat.cj->Refl(j.work.refl.HALFL, 1, 1), 1.0e-10f);
    EXPECT_NE(c.listing.find(" => Square of FWHM(G) < 0 at 2theta: "), std::string::npos) << c.listing;
    EXPECT_NE(c.listing.find(" => Lorentzian FWHM < 0 at Energy: "), std::string::npos) << c.listing;
    EXPECT_NE(c.listing.find(" for phase no.    1 -> Fixing to HL=1.0e-10"), std::string::npos) << c.listing;
}

// Code 10: T = w Te + (1 - w) Tt with w = erfc(Wcross (Xcross - 1/d))/2,
// evaluated here in double precision; Wcross 0 gives w = 1/2.
TEST(ReflWidthsTof, CrossOverPositionOfCode10) {
    for (float wcross : {5.0f, 0.0f}) {
        Tof_Pattern pat(10);
        pat.cj->Global(Global_Slot::Wcross, 1) = wcross;
        for (int k = 1; k <= pat.nref; ++k) {
            Width_Result r;
            REFL_WIDTHS_TOF(pat.job(), k, 1, r);
            const double d = pat.cj->REFS(k, 4, 1);
            const double w = 0.5 * std::erfc(double(wcross) * (0.5 - 1.0 / d));
            if (wcross == 0.0f) {
                EXPECT_EQ(w, 0.5);
            }
            const double Te = 3.0 + 5000.0 * d, Tt = 5.0 - 1.0 / d + 4990.0 * d;
            EXPECT_NEAR(pat.cj->REFS(k, 2, 1), w * Te + (1.0 - w) * Tt, 2e-6 * Te) << k;
            EXPECT_NEAR(r.position, pat.cj->REFS(k, 2, 1), 1e-3);
            const double alpha = 1.0 / ((1.0 - w) * (4.0 - 1.0 / d) + w * (2.0 + 2.0 * d));
            EXPECT_NEAR(pat.cj->REFS(k, 5, 1), alpha, 1e-5 * alpha) << k;
        }
    }
}

// Layer code 1 (a) broadens reflections off the a* row: (h k 0), not (h 0 0).
TEST(ReflWidthsTof, LayerBroadeningOffTheLayerAxis) {
    Tof_Pattern pat(9);
    Job_State& j = pat.job();
    pat.cj->Refl(j.work.refl.IREFS, 1, 1) = Reflection_Code(2, 0, 0, 1, 1);
    pat.cj->Refl(j.work.refl.IREFS, 2, 1) = Reflection_Code(2, 2, 0, 1, 1);
    auto sigma2 = [&](int layer) {
        j.phase.phase[0].Layer_Axis = layer;
        std::array<float, 2> s{};
        for (int k : {1, 2}) {
            Width_Result r;
            REFL_WIDTHS_TOF(j, k, 1, r);
            s[std::size_t(k - 1)] = pat.cj->Refl(j.work.refl.HALFG, k, 1);
        }
        return s;
    };
    const auto plain = sigma2(0), layer = sigma2(1);
    EXPECT_EQ(layer[0], plain[0]);
    // (220): t = h a*^2 d, Hlay = Dtt1 d^2 t, added as Hlay^2 / (8 ln 2).
    const double a2 = pat.Slot(Phase_Slot::Cell_A), d = pat.cj->REFS(2, 4, 1);
    const double hlay = 5000.0 * d * d * (2.0 * a2 * d);
    EXPECT_NEAR(layer[1] - plain[1], hlay * hlay / 5.5451775, 1e-4 * layer[1]);
}

// Where a reflection's shape value is 1.0e-10 or less, the point gets its
// intensity and the reflection adds nothing to any derivative row.
TEST(ProfileTof, TinyShapeValueAddsIntensityOnly) {
    Tof_Pattern pat(9);
    Job_State& j = pat.job();
    // No Lorentzian part: the Gaussian back-to-back shape alone, its terms
    // not refined (a refined one rising from 0 moves the long Lorentzian
    // tail).
    for (int s : {18, 33, 46, 47, 48, 49, 51}) pat.Slot(s) = 0.0f;
    for (int s : {33, 46, 47, 48, 49, 51}) j.phase_params.number[Phase_Params::Index(1, s, 1)] = 0;
    std::vector<Width_Result> w(std::size_t(pat.nref));
    for (int k = 1; k <= pat.nref; ++k) REFL_WIDTHS_TOF(j, k, 1, w[std::size_t(k - 1)]);
    // Reflection (111) alone, its shape in double precision.
    const double alpha = pat.cj->REFS(1, 5, 1), beta = pat.cj->REFS(1, 6, 1), H = pat.cj->REFS(1, 1, 1);
    const double T = w[0].position, s2 = H * H / (8.0 * std::log(2.0)), r = std::sqrt(2.0 * s2);
    auto omega = [&](double dt) {
        const double n = 0.5 * alpha * beta / (alpha + beta);
        return n * (std::exp(0.5 * alpha * (alpha * s2 + 2.0 * dt)) * std::erfc((alpha * s2 + dt) / r) +
                    std::exp(0.5 * beta * (beta * s2 - 2.0 * dt)) * std::erfc((beta * s2 - dt) / r));
    };
    const double intensity =
        pat.Slot(Phase_Slot::Scale) * pat.cj->REFS(1, 3, 1) * pat.cj->Refl(j.work.refl.FF, 1, 1);
    Point_Context ctx;
    ctx.nparam = j.codes.NUM_LSQ_PARAMS;
    ctx.widths = w.data();
    ctx.nwidths = pat.nref;
    std::vector<float> d(std::size_t(ctx.nparam));
    ctx.deriv = d.data();
    int tiny = 0, above = 0;
    for (int i = 1; i <= Tof_Pattern::Npts; ++i) {
        const float t = pat.cj->TXV(i, 1);
        const double om = omega(double(t) - T);
        if (!(om > 1.0e-30)) continue;
        std::fill(d.begin(), d.end(), 0.0f);
        const float y = PROFILE_TOF(j, i, 1, t, 1, 1, ctx);
        ASSERT_NEAR(y, intensity * om, 1.0e-3 * intensity * om) << "t " << t;
        const bool none = std::all_of(d.begin(), d.end(), [](float v) { return v == 0.0f; });
        if (om <= 0.9e-10) {
            ++tiny;
            EXPECT_TRUE(none) << "t " << t << " shape " << om;
        } else if (om > 1.1e-10) {
            ++above;
            EXPECT_FALSE(none) << "t " << t << " shape " << om;
        }
    }
    // The pattern reaches well below and above the threshold.
    EXPECT_GE(tiny, 10);
    EXPECT_GE(above, 10);
}

// The cycle's time-of-flight point pass runs the pair by default and gives
// the routines' own YC.
TEST(ProfileTof, PointPassOfTheCycleRunsTheTimeOfFlightPair) {
    Tof_Pattern pat(9);
    Job_State& j = pat.job();
    const std::vector<float> direct = pat.Compute();
    j.cycle_routines.tof = Default_Cycle_Routines().tof;
    for (int i = 1; i <= Tof_Pattern::Npts; ++i) pat.cj->KR(i, 1) = Pack_KR(1, pat.nref, j.dims.MaxREFLX);
    for (int k = 1; k <= pat.nref; ++k) pat.cj->REFS(k, 4, 1) = 0.0f;
    bool neg_gauss = false, neg_lorentz = false;
    POINTS_PROFILE_TOF(j, 1, neg_gauss, neg_lorentz);
    for (int i = 1; i <= Tof_Pattern::Npts; ++i)
        ASSERT_NEAR(pat.cj->YC(i, 1), direct[std::size_t(i - 1)], 1e-6f * std::fabs(direct[std::size_t(i - 1)]) + 1e-9f) << i;
    EXPECT_FALSE(neg_gauss || neg_lorentz);
}

// A rise constant alpha = alph0 + alph1/d that a refined alph1 takes
// through zero: the pass marks the phase when a reflection among the points
// has alpha <= 0 (alph1 -0.08: 222 at d = 1.567), not when only one beyond
// them does (alph1 -0.07: 400 at d = 1.357, below the first point).
TEST(ProfileTof, PointPassMarksNonPositiveRiseConstantsAmongThePoints) {
    struct Case {
        float alph1;
        std::uint32_t bad;
    };
    for (const Case c : {Case{0.6f, 0u}, Case{-0.07f, 0u}, Case{-0.08f, 1u}}) {
        Tof_Pattern pat(9);
        Job_State& j = pat.job();
        j.cycle_routines.tof = Default_Cycle_Routines().tof;
        for (int i = 1; i <= Tof_Pattern::Npts; ++i) pat.cj->KR(i, 1) = Pack_KR(1, pat.nref, j.dims.MaxREFLX);
        pat.Slot(Phase_Slot::Alpha1) = c.alph1;
        bool neg_gauss = false, neg_lorentz = false;
        POINTS_PROFILE_TOF(j, 1, neg_gauss, neg_lorentz);
        EXPECT_EQ(j.cycle.pattern[0].Tof_Bad_Alpha, c.bad) << c.alph1;
        EXPECT_EQ(j.cycle.pattern[0].Tof_Bad_Beta, 0u) << c.alph1;
    }
}

}  // namespace
}  // namespace Korvel
