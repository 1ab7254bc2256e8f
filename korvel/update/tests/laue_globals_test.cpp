// The listings of a pattern of kind 10: single-crystal sets without
// globals, the incident spectrum by its model, absorption and detector
// efficiency. tests/data/golden/laue_* were written out by hand from the
// edit descriptors (value 0.001 k, shift 0.0001 k, sigma 0.0002 k in slot k,
// wavelength 0.5 + 0.1 i at histogram point i).
#include <gtest/gtest.h>

#include <string>

#include "state/pattern_flags.hpp"
#include "update/tests/block_job.hpp"

namespace Korvel {
namespace {

struct Laue_Test : ::testing::Test, Testing::Block_Job {
    Global_Changes g;
    Laue_Test() {
        P().Uni = 10;
        for (int k = 1; k <= NGL; ++k) {
            job.globals.value[Pattern_Globals::Index(k, 1)] = 0.001f * float(k);
            g.shift[std::size_t(k - 1)] = 0.0001f * float(k);
            g.sigma[std::size_t(k - 1)] = 0.0002f * float(k);
        }
        for (int i = 1; i <= 30; ++i) P().Bkg_Pos[std::size_t(i - 1)] = 0.5f + 0.1f * float(i);
    }
    void Models(int inc, int abs, int det, int job_kind) {
        P().Inc_Spect = inc;
        P().Abs_Model = abs;
        P().Det_Eff = det;
        P().Job = job_kind;
    }
    void Check(const std::string& name) {
        UPDATE_LAUE_GLOBALS(job, uc, 1, g);
        const std::string dir = std::string(KORVEL_TEST_DATA) + "/golden/" + name;
        EXPECT_EQ(Out(), Testing::Read_File(dir + ".out")) << name;
        EXPECT_EQ(Sum(), Testing::Read_File(dir + ".sum")) << name;
    }
};

TEST_F(Laue_Test, ChebyshevSpectrumExponentialAbsorptionSynchrotron) {
    Models(1, 1, 1, 0);
    Check("laue_chebyshev");
}

TEST_F(Laue_Test, HistogramSpectrumSphericalAbsorptionNeutrons) {
    Models(25, 2, 1, 1);
    Check("laue_histogram");
}

TEST_F(Laue_Test, FixedSpectrumListsOnlyAbsorptionAndDetector) {
    Models(2, 2, 1, 1);
    UPDATE_LAUE_GLOBALS(job, uc, 1, g);
    const std::string out = Out();
    EXPECT_EQ(out.find("incident spectrum"), std::string::npos) << out;
    EXPECT_NE(out.find(" -> Absorption Coefficients for pseudo-spherical correction \n"), std::string::npos);
    EXPECT_NE(out.find(" -> Detector Efficiency correction coefficients \n"), std::string::npos);
    EXPECT_EQ(out.find("synchrotron"), std::string::npos);
    EXPECT_EQ(Sum(), " => Global parameters of Laue pattern\n\n");
}

TEST_F(Laue_Test, SingleCrystalSetsWithoutGlobals) {
    Models(0, 0, 0, 0);
    uc.summary_flag = false;
    UPDATE_LAUE_GLOBALS(job, uc, 1, g);
    EXPECT_EQ(Out(), " => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS\n");
    EXPECT_EQ(Sum(), "");
}

}  // namespace
}  // namespace Korvel
