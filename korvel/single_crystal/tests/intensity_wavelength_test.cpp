// The anomalous terms of a phase read from an intensity file: the set-up's
// species of its atoms carry the f' and f'' of the file's wavelength, not of
// the wavelength lines the control file carries for the pattern (a
// single-crystal file has none of its own: Cu Ka by default).
#include <gtest/gtest.h>

#include "setup/setup.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/phase_flags.hpp"
#include "state/setup_tables.hpp"
#include "structure_factors/structure_factors.hpp"
#include "structure_factors/tests/crystal_job.hpp"

namespace Korvel {
namespace {

using Testing::Crystal_Job;
using Testing::Test_Atom;

// f' and f'' of the two species after the run's scattering set-up.
struct Terms {
    float fp_o = 0, fpp_o = 0, fp_fe = 0, fpp_fe = 0;
};

Terms Set_Up(int pattern_index, int irf, float file_lambda) {
    Crystal_Job cj("P 1", {Test_Atom{"O1", "O", 0.1, 0.2, 0.3, 0.5, 1.0}, Test_Atom{"Fe1", "FE", 0.4, 0.1, 0.2, 0.4, 1.0}},
                   {}, 0, 600, false);
    Job_State& job = cj.job;
    job.setup.pattern[0].Anomalous_Index = pattern_index;
    job.phase.In_Pattern(1, 1).Irf = irf;
    job.int_data.At(1, 1).Lambda = file_lambda;
    SETUP_SCATTERING_DATA(job, Phase_Anomalous_Index);
    const auto& o = job.formf.Species(std::abs(job.formf.ISPC(1, 1, 1)), 1);
    const auto& fe = job.formf.Species(std::abs(job.formf.ISPC(2, 1, 1)), 1);
    return {o.Dfp, o.Dfpp, fe.Dfp, fe.Dfpp};
}

TEST(Intensity_File_Wavelength, GivesTheAnomalousTermsOfTheFile) {
    // Pattern indices 3 and 4 are Cu and Mo Ka: a powder pattern measured
    // at each gives the reference terms.
    const Terms cu = Set_Up(3, 0, 0.0f), mo = Set_Up(4, 0, 0.0f);
    // Fe: f' -1.13 (Cu), 0.30 (Mo) in International Tables: the two differ.
    ASSERT_LT(cu.fp_fe, 0.0f);
    ASSERT_GT(mo.fp_fe, 0.0f);
    struct Case { int pattern_index; float lambda; const Terms& want; };
    for (const Case& c : {Case{3, 0.71073f, mo}, Case{4, 1.5406f, cu}, Case{0, 0.7107f, mo}}) {
        const Terms t = Set_Up(c.pattern_index, 4, c.lambda);
        EXPECT_EQ(t.fp_o, c.want.fp_o) << c.lambda;
        EXPECT_EQ(t.fpp_o, c.want.fpp_o) << c.lambda;
        EXPECT_EQ(t.fp_fe, c.want.fp_fe) << c.lambda;
        EXPECT_EQ(t.fpp_fe, c.want.fpp_fe) << c.lambda;
    }
}

}  // namespace
}  // namespace Korvel
