// The atom block: slots moved with R_at, the layer display factor, the
// deviations capped for the listing and truncated in the summary.
#include <gtest/gtest.h>

#include <string>

#include "setup/tests/setup_job.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"
#include "update/tests/profile_job.hpp"
#include "update/update.hpp"

namespace Korvel {
namespace {

struct Update_Atoms_Test : ::testing::Test, Testing::Setup_Job {
    Update_Atoms_Test() {
        job.dims.NumPATT = 1;
        job.kvc.Nph = 1;
        job.kvc.NCY = 1;
        job.kvc.R_at = 0.5f;
        job.codes.NUM_LSQ_PARAMS = 3;
        auto& f = job.phase.phase[0];
        f.Name = "Layered";
        f.Nat = 1;
        f.Layer_Axis = 3;
        job.crystal.phase[0].Cell.lengths = {4.0f, 4.0f, 20.0f};
        Testing::Give_Cell(job, 1, 1, {4.0f, 4.0f, 20.0f, 90.0f, 90.0f, 90.0f});
        job.phase.In_Pattern(1, 1).Contribution = 1;
        auto& at = job.atoms;
        at.Label[0] = "O1";
        at.Mult[0] = 4;
        Slot(3, 0.25f, 1, 1.0f);    // z
        Slot(1, 0.10f, 2, 1.0f);    // x
        Slot(5, 0.50f, 3, 1.0f);    // occupancy
        auto& pa = job.work.param;
        pa.VX(0) = 0.02f;           // z moves by 0.5 x 0.02
        pa.VX(1) = 0.0f;
        pa.VX(2) = 0.0f;
        job.work.lsq.RJAC(0, 0) = 1.0e-6f;            // sz 0.001
        job.work.lsq.RJAC(1, 1) = 0.000123f * 0.000123f;
        job.work.lsq.RJAC(2, 2) = 1.69f;              // socc 1.3
    }
    void Slot(int k, float v, int n, float m) {
        const std::size_t x = Atom_Tables::Index(1, k);
        job.atoms.value[x] = v;
        job.atoms.number[x] = n;
        job.atoms.code[x] = m;
    }
};

TEST_F(Update_Atoms_Test, LayeredPhaseDeviationsAndRecording) {
    UPDATE_PARAMETERS(job, 1, 0);
    EXPECT_NEAR(job.atoms.value[Atom_Tables::Index(1, 3)], 0.26f, 1e-6f);
    EXPECT_NEAR(job.work.param.SVALX(3), 1.3f, 1e-6f);   // the true value recorded
    const std::string out = Out(), sum = Sum();
    // z = 0.26 times c = 20, shift 0.01 x 20, deviation 0.001 x 20.
    EXPECT_NE(out.find(" 5.20000 0.20000 0.02000 "), std::string::npos) << out;
    EXPECT_NE(out.find(" 0.50000 0.00000 1.00000 \n"), std::string::npos) << out;   // capped
    EXPECT_NE(sum.find(" 0.10000(  12)"), std::string::npos) << sum;                // truncated
    EXPECT_NE(sum.find(" 0.500(999)    4\n"), std::string::npos) << sum;
}

// A coordinate the data hardly fix: a deviation of 0.5 is 50000 in units of
// the fifth decimal, written whole in the summary, not as asterisks.
TEST_F(Update_Atoms_Test, ALargeDeviationIsWrittenWhole) {
    job.work.lsq.RJAC(1, 1) = 0.25f;
    UPDATE_PARAMETERS(job, 1, 0);
    const std::string sum = Sum();
    EXPECT_NE(sum.find(" 0.10000(50000) "), std::string::npos) << sum;
    EXPECT_EQ(sum.find("(****"), std::string::npos) << sum;
}

}  // namespace
}  // namespace Korvel
