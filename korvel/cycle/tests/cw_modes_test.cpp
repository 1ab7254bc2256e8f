// The pairs of the optimised constant-wavelength modes reproduce the general
// pair on the jobs those modes are chosen for: YC of every point, and through
// the cycle's point pass RJAC and VX.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "run/run_job.hpp"
#include "cycle/cw_modes.hpp"
#include "cycle/cycle.hpp"
#include "cycle/tests/cw_general_fixture.hpp"
#include "state/calc_mode.hpp"
#include "state/cycle_tables.hpp"
#include "state/fatal.hpp"
#include "state/pending.hpp"

namespace Korvel {
namespace {

using Testing::Cw_Pattern;

using Pass = Cw_Pattern::Pass;

// The cycle's point pass of the pattern in calculation mode `mode`, with the
// default routines.
Pass Run_Pass(Cw_Pattern& pat, int mode) {
    Job_State& j = pat.job();
    const Cycle_Routines defaults = Default_Cycle_Routines();
    j.cycle_routines.cw_general = defaults.cw_general;
    j.cycle_routines.cw_nx = defaults.cw_nx;
    j.cycle_routines.cw_pv = defaults.cw_pv;
    j.calc_mode.mode[0] = mode;
    Pass p = pat.Point_Pass();
    EXPECT_EQ(Pending_Message(j).find("PROFILE_"), std::string::npos) << "mode " << mode;
    return p;
}

void Expect_Same(const std::vector<float>& a, const std::vector<float>& b, float rel, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    float big = 0.0f;
    for (float v : a) big = std::max(big, std::fabs(v));
    ASSERT_GT(big, 0.0f) << what;
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], rel * big) << what << " entry " << i;
}

TEST(CwModes, ModesOneAndFiveReproduceTheGeneralPair) {
    struct Case {
        int code;
        bool asym, two_wavelengths;
    };
    for (const Case c : {Case{5, false, false}, Case{5, true, true}, Case{7, true, false}, Case{7, false, true},
                         Case{12, true, true}, Case{12, false, false}}) {
        std::ostringstream name;
        name << "code " << c.code << (c.asym ? " asym" : "") << (c.two_wavelengths ? " two wavelengths" : "");
        SCOPED_TRACE(name.str());
        Cw_Pattern pat(c.code, c.asym, false, c.two_wavelengths);
        pat.Plain_Reflections();
        const Pass general = Run_Pass(pat, 0);
        for (int mode : {1, 5}) {
            const Pass nx = Run_Pass(pat, mode);
            Expect_Same(general.yc, nx.yc, 1e-5f, "YC");
            Expect_Same(general.rjac, nx.rjac, 1e-4f, "RJAC");
            Expect_Same(general.vx, nx.vx, 1e-4f, "VX");
        }
    }
}

TEST(CwModes, PseudoVoigtModesReproduceTheGeneralPairWithTheWholeModel) {
    for (bool asym : {false, true}) {
        SCOPED_TRACE(asym ? "asym" : "no asym");
        // Strain, size, a special reflection, a satellite and two wavelengths.
        Cw_Pattern pat(7, asym, asym, true);
        const Pass general = Run_Pass(pat, 0);
        for (int mode : {10, 11, 15}) {
            const Pass pv = Run_Pass(pat, mode);
            Expect_Same(general.yc, pv.yc, 1e-5f, "YC");
            Expect_Same(general.rjac, pv.rjac, 1e-4f, "RJAC");
            Expect_Same(general.vx, pv.vx, 1e-4f, "VX");
        }
    }
}

// A D_L total below 1.0e-5 is taken as 0 by the pseudo-Voigt modes, for the
// reflection alone.
TEST(CwModes, PseudoVoigtModesTakeATinyDLAsZero) {
    Cw_Pattern pat(7, true, false, false);
    pat.Slot(Phase_Slot::Shp2) = 0.0f;
    pat.job().work.refl.DL_I(0, 0) = 0.5e-5f;   // reflection 1
    pat.variant = Cw_Variant::Pseudo_Voigt;
    const std::vector<float> pv = pat.Compute();
    pat.job().work.refl.DL_I(0, 0) = 0.0f;
    pat.variant = Cw_Variant::General;
    const std::vector<float> zero = pat.Compute();
    Expect_Same(zero, pv, 1e-6f, "YC");
    // The next reflection's D_L of 0.01 is kept.
    pat.job().work.refl.DL_I(1, 0) = 0.01f;
    const std::vector<float> general = pat.Compute();
    pat.variant = Cw_Variant::Pseudo_Voigt;
    Expect_Same(general, pat.Compute(), 1e-6f, "YC");
}

// Modes 1 and 5 serve codes 5, 7 and 12, the pseudo-Voigt modes code 7: any
// other code stops the width pass before a point.
TEST(CwModes, OtherProfileCodesAreRefused) {
    struct Case {
        int code;
        Cw_Variant variant;
        bool refused;
    };
    for (const Case c : {Case{6, Cw_Variant::Reduced, true}, Case{11, Cw_Variant::Reduced, true},
                         Case{12, Cw_Variant::Reduced, false}, Case{5, Cw_Variant::Pseudo_Voigt, true},
                         Case{7, Cw_Variant::Pseudo_Voigt, false}}) {
        Cw_Pattern pat(c.code, false, false, false);
        Width_Result r;
        Refl_Widths_Cw_Variant(pat.job(), 1, 1, r, c.variant);
        EXPECT_EQ(r.stop, c.refused ? std::string(Illegal_Profile_Text) : std::string()) << "code " << c.code;
        EXPECT_EQ(r.computed, !c.refused);
    }
}

// Modes 1 and 5 leave out special reflections, propagation vectors and the
// microstructure: the (200) and the satellite are plain reflections there.
TEST(CwModes, ModesOneAndFiveLeaveOutSpecialReflectionsAndSatellites) {
    Cw_Pattern pat(7, false, false, false);
    Width_Result general, nx, plain;
    for (int k : {2, 5}) {
        REFL_WIDTHS_CW(pat.job(), k, 1, general);
        const float T_general = pat.cj->REFS(k, 2, 1);
        REFL_WIDTHS_NX(pat.job(), k, 1, nx);
        const float T_nx = pat.cj->REFS(k, 2, 1);
        EXPECT_NE(T_general, T_nx) << k;
        Cw_Pattern ref(7, false, false, false);
        ref.Plain_Reflections();
        REFL_WIDTHS_CW(ref.job(), k, 1, plain);
        EXPECT_EQ(ref.cj->REFS(k, 2, 1), T_nx) << k;
        EXPECT_EQ(ref.cj->Refl(ref.job().work.refl.HALFG, k, 1), pat.cj->Refl(pat.job().work.refl.HALFG, k, 1)) << k;
    }
}

}  // namespace
}  // namespace Korvel
