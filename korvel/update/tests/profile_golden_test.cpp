// The profile block of a phase after the final cycle, byte for byte, in the
// listing, the summary and the keyword file: a constant-wavelength doublet
// phase with propagation vectors, and a time-of-flight phase with the split
// pseudo-Voigt and gamma groups. KORVEL_UPDATE_GOLDEN=1 rewrites the files
// (review them).
#include <gtest/gtest.h>

#include <string>

#include "setup/tests/setup_job.hpp"
#include "state/code_numbering.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"
#include "update/tests/profile_job.hpp"
#include "update/update.hpp"

namespace Korvel {
namespace {

using Testing::Read_File;

struct Golden_Profile : Testing::Setup_Job {
    Update_Cycle uc;
    int next = 0;
    Golden_Profile() {
        job.dims.NumPATT = 1;
        job.kvc.Nph = 1;
        job.kvc.Rpa = 1;
        job.kvc.R_pr = 1.0f;
        job.codes.NUM_LSQ_PARAMS = 20;
        job.phase.phase[0].Name = "Golden";
        job.phase.phase[0].Laue = 3;
        job.phase.In_Pattern(1, 1).Contribution = 1;
        Testing::Give_Cell(job, 1, 1, {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f});
        OPEN_RUN_FILE(job, 4, 0, 1);
        uc.recorded.assign(std::size_t(job.dims.MaxPARAM) + 1, 0);
        uc.list_flag = uc.summary_flag = true;
        uc.cycle = 4;
    }
    float& V(int k) { return job.phase_params.value[Phase_Params::Index(1, k, 1)]; }
    // Slot k refined with shift vx and deviation s.
    void Refine(int k, float value, float vx, float s) {
        V(k) = value;
        const int n = ++next;
        job.phase_params.number[Phase_Params::Index(1, k, 1)] = n;
        job.phase_params.code[Phase_Params::Index(1, k, 1)] = 1.0f;
        job.work.param.VX(std::size_t(n - 1)) = vx;
        job.work.lsq.RJAC(std::size_t(n - 1), std::size_t(n - 1)) = s * s;
    }
    void Check(const std::string& name) {
        NEW_PROFILE_PARAMETERS(job, uc, 1, 1);
        HALVE_REPAIRED_MULTIPLIERS(job, uc);
        CLOSE_RUN_FILE(job, 2);
        const std::string dir = std::string(KORVEL_TEST_DATA) + "/golden/";
        const std::string got[3] = {Out(), Sum(), Read_File("job.rpa")};
        const char* ext[3] = {".out", ".sum", ".rpa"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(got[i], Testing::Golden_File(dir + name + ext[i], got[i])) << name << ext[i];
    }
};

TEST(ProfileGolden, ConstantWavelengthDoubletWithVectors) {
    Golden_Profile t;
    t.P().Ratio_Sign = 1;
    t.job.phase.In_Pattern(1, 1).Npr = 7;
    t.Refine(1, 2.5f, 0.125f, 0.01f);
    t.Refine(3, 0.02f, 0.001f, 0.0005f);
    t.Refine(15, 0.01f, -0.02f, 0.002f);  // X < 0: repaired, sigma 1
    t.Refine(17, 0.6f, 0.05f, 0.01f);
    t.V(Phase_Slot::U_Lam2) = 0.03f;
    t.job.phase.phase[0].Nvk = 2;
    t.job.crystal.phase[0].Kvec = {{0.5f, 0.0f, 0.25f}, {0.0f, 0.5f, 0.0f}};
    t.job.setup.phase[0].KeqMinusK = {0, 1};
    t.job.codes.Kvec[0].code = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
    t.job.codes.Kvec[0].number = {{0, 0, ++t.next}, {0, 0, 0}};
    t.job.work.param.VX(std::size_t(t.next - 1)) = 0.001f;
    t.job.work.lsq.RJAC(std::size_t(t.next - 1), std::size_t(t.next - 1)) = 1.0e-6f;
    t.Check("profile_cw");
}

TEST(ProfileGolden, TimeOfFlightSplitPseudoVoigt) {
    Golden_Profile t;
    t.P().Uni = 1;
    t.P().Iabscor = 4;
    t.job.phase.In_Pattern(1, 1).Npr = 11;
    t.Refine(1, 0.8f, -0.1f, 0.02f);
    t.Refine(5, 3.0f, 0.5f, 0.1f);
    t.Refine(46, 1.0f, 0.1f, 0.05f);
    t.Refine(49, 0.2f, 0.01f, 0.005f);
    t.V(Phase_Slot::Shp1) = -0.5f;  // fixed negative absorption: repaired after the update
    t.Check("profile_tof");
}

}  // namespace
}  // namespace Korvel
