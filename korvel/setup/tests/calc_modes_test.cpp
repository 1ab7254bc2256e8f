// The calculation mode of each pattern from its phases, and its listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/setup.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/calc_mode.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

// Checks how SET_CALC_MODE picks one mode per pattern from the kinds of its phases, and what it
// lists. The fixture turns short phase records into the several tables that the choice reads. Each
// test then runs the setter and compares the stored mode or the whole listing. The names of the
// mode codes are checked apart, without a job.
struct Calc_Modes_Test : ::testing::Test, Testing::Setup_Job {
    // A phase of the first pattern.
    struct Phase { int jbt = 0, jtyp = 1, npr = 5, str = 0, size = 0, strain = 0, contributes = 1; };
    // Fills only the slots of the phases given and leaves later ones as they were, so a caller
    // that reuses the job must switch those off itself.
    void Job(int uni, const std::vector<Phase>& phases, int opt = 1) {
        job.kvc.Opt = opt;
        job.dims.NumPATT = 1;
        job.kvc.Nph = int(phases.size());
        P().Uni = uni;
        for (int ph = 1; ph <= int(phases.size()); ++ph) {
            const Phase& f = phases[std::size_t(ph - 1)];
            job.stfac.phase[std::size_t(ph - 1)].Jbt = f.jbt;
            job.phase.phase[std::size_t(ph - 1)].Str = f.str;
            job.profile.phase[std::size_t(ph - 1)].Size_Model = f.size;
            job.profile.phase[std::size_t(ph - 1)].Strain_Model = f.strain;
            Phase_Pattern_Entry& pp = job.phase.In_Pattern(ph, 1);
            pp.Jtyp = f.jtyp;
            pp.Npr = f.npr;
            pp.Contribution = f.contributes;
        }
    }
};

TEST_F(Calc_Modes_Test, ModeOfEachKindOfJob) {
    struct Case { const char* what; int uni; std::vector<Phase> phases; int mode; };
    // The inner braces follow the field order of Phase, so {0, 1, 5, 0, 1} sets Size_Model to 1.
    // Npr 7 in a 2theta pattern raises the mode by ten, from 1 to 11 or 5 to 15, and a single
    // unsuitable phase brings the whole pattern down to 0.
    const std::vector<Case> cases = {
        {"neutron crystal, Npr 5", 0, {{0, 1, 5}}, 1},
        {"neutron crystal, Npr 7, 2theta", 0, {{0, 1, 7}}, 11},
        {"neutron crystal, Npr 7, TOF: not simple", 1, {{0, 1, 7}}, 10},
        {"X-ray crystal, Npr 12", 0, {{2, 0, 12}}, 5},
        {"X-ray, Npr 7", 0, {{-3, 2, 7}}, 15},
        {"X-ray and neutron phases", 0, {{0, 0, 5}, {0, 1, 5}}, 0},
        {"a magnetic-only phase", 0, {{0, 1, 5}, {1, 1, 5}}, 0},
        {"a size model", 0, {{0, 1, 5, 0, 1}}, 0},
        {"a strain model", 0, {{0, 1, 5, 0, 0, 2}}, 0},
        {"Str set", 0, {{0, 1, 5, 1}}, 0},
        {"rigid-body phase", 0, {{4, 1, 5}}, 0},
        {"profile matching", 0, {{2, 1, 7}}, 11},
        {"Jbt 10", 0, {{10, 1, 5}}, 0},
        {"a non-contributing phase counts with its kind 0", 0, {{0, 1, 5}, {0, 1, 5, 0, 0, 0, 0}}, 0},
        {"no phase", 0, {}, 10},
    };
    for (const Case& c : cases) {
        Job(c.uni, c.phases);
        // All cases share one job. Without this, a second phase left by a longer case would still
        // contribute to the next, shorter one.
        for (int ph = 1; ph <= NPHT; ++ph)
            if (ph > int(c.phases.size())) job.phase.In_Pattern(ph, 1).Contribution = 0;
        SET_CALC_MODE(job);
        EXPECT_EQ(job.calc_mode.mode[0], c.mode) << c.what;
    }
}

TEST_F(Calc_Modes_Test, ListingOfTheModes) {
    Job(0, {{0, 1, 7}});
    job.calc_mode.mode[5] = 3;   // every slot starts at 0
    SET_CALC_MODE(job);
    // Slot 5 lies beyond the single pattern in use, so this shows that the reset covers more than
    // NumPATT slots.
    EXPECT_EQ(job.calc_mode.mode[5], 0);
    EXPECT_EQ(Out(), " \n => Optimizations for routine tasks applied:\n"
                     " => Calculation mode for patter#:   1  PV_NEUTRONS_N  \n \n");
}

TEST_F(Calc_Modes_Test, WithoutOptEveryPatternIsGeneral) {
    // The same phase gives mode 1 when Opt is 1; here only Opt differs.
    Job(0, {{0, 1, 5}}, 0);
    SET_CALC_MODE(job);
    EXPECT_EQ(job.calc_mode.mode[0], 0);
    EXPECT_EQ(Out(), " \n => No optimization for routine tasks\n");
}

TEST_F(Calc_Modes_Test, NamesOfTheCodes) {
    // Codes 0 and 9 share a name, 18 is the highest code named here, and codes on either side of
    // the range give an empty text.
    EXPECT_EQ(Calc_Mode_Name(0), "CM_GENERAL");
    EXPECT_EQ(Calc_Mode_Name(9), "CM_GENERAL");
    EXPECT_EQ(Calc_Mode_Name(10), "CM_PSEUDO_VOIGT");
    EXPECT_EQ(Calc_Mode_Name(18), "PV_PROFILEMATCH");
    EXPECT_EQ(Calc_Mode_Name(19), "");
    EXPECT_EQ(Calc_Mode_Name(-1), "");
}

}  // namespace
}  // namespace Korvel
