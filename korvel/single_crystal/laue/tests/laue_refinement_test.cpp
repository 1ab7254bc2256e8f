// A refinement of Laue data simulated from cctbx's F2 with numpy
// (tools/gen_laue_refinement_reference.py): two data sets with scales 1 and
// 1.4 and a three-term Chebyshev spectrum, read by the Laue reader and
// refined from one scale and a flat spectrum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cycle/normal_matrix.hpp"
#include "single_crystal/laue/laue.hpp"
#include "single_crystal/laue/tests/laue_crystal.hpp"
#include "single_crystal/single_crystal.hpp"
#include "single_crystal/tests/intint_job.hpp"
#include "state/code_numbering.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/tests/recording.hpp"

namespace Korvel {
namespace {

using namespace Testing;


// Five parameters are refined by undamped least squares: codes 1 and 2 are the scales of the two
// data sets, codes 3 to 5 the Chebyshev coefficients. Each cycle builds the normal equations,
// solves them and adds the full shifts.
TEST(Laue_Refinement, ScalesOfBothDataSetsAndTheSpectrumAreRecovered) {
    const std::string dir = std::string(KORVEL_TEST_DATA) + "/";
    const auto all = Read_Reference(dir + "laue_refinement.txt");
    ASSERT_EQ(all.size(), 1u);
    const Reference_Structure& s = all[0];
    Intint_Job t(s.group, s.cell, s.atoms, 3000, 20, s.species);
    Job_State& job = t.job;
    Record_Messages(job);
    auto& crys = job.crystal.phase[0];
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({float(s.cell[0]), float(s.cell[1]), float(s.cell[2])},
                                                       {float(s.cell[3]), float(s.cell[4]), float(s.cell[5])}, crys.Cell));
    Pattern_Entry& pf = job.patt.pattern[0];
    // Inc_Spect 1 selects the Chebyshev spectrum; Det_Eff 0 is the fixed factor 1/cos(beta), which
    // adds no parameter.
    pf.Uni = 10, pf.Inc_Spect = 1, pf.Det_Eff = 0, pf.Iwg = 0;
    pf.Lambda_min = 0.8f, pf.Lambda_max = 2.0f, pf.Lambda_norm = 1.2f;
    pf.Thmin = 0.05f, pf.Thmax = 0.65f, pf.Delta_SinTL = 0.002f;
    pf.Laue_Sets = 2;
    pf.Laue_Files = {dir + "laue_refinement_1.dat", dir + "laue_refinement_2.dat"};
    job.phase.In_Pattern(1, 1).Contribution = 1;
    READ_LAUE_INTENS(job, 1, 1);
    // A short reflection list ends the test here, before a refinement on too little data.
    ASSERT_GT(job.int_data.At(1, 1).Nref, 2000);
    SET_LAUE_WAVELENGTHS(job);
    // One scale for both sets, a flat spectrum.
    t.Param(Phase_Slot::Scale) = 1.0f, t.Param(2) = 1.0f;
    t.Refine_Param(1, 1), t.Refine_Param(2, 2);
    for (int i = 0; i < 3; ++i) {
        job.globals.value[Pattern_Globals::Index(Global_Slot::Laue_Flux_1 + i, 1)] = 0.0f;
        // The code keeps a coefficient in the series while its value is 0; an uncoded zero would
        // end the series there.
        job.globals.number[Pattern_Globals::Index(Global_Slot::Laue_Flux_1 + i, 1)] = 3 + i;
    }
    // The spectrum codes are written straight into the table, so the parameter count is set by
    // hand.
    job.codes.NUM_LSQ_PARAMS = 5;
    const int np = 5;
    for (int c = 1; c <= 8; ++c) {
        Clear_Structure_Caches(job);
        t.Clear_Normal();
        CALC_INTINT_LAUE(job, 1, np);
        std::vector<float> a(std::size_t(np) * np, 0.0f), v(std::size_t(np), 0.0f);
        for (int p = 1; p <= np; ++p) {
            v[std::size_t(p - 1)] = t.VX(p);
            // Only elements with p <= q are read from RJAC; the others are mirrored. For p = 3, q
            // = 2, a[7] takes RJAC(2, 3), the same value as a[11].
            for (int q = 1; q <= np; ++q) a[std::size_t(p - 1) + std::size_t(np) * (q - 1)] = p <= q ? t.RJAC(p, q) : t.RJAC(q, p);
        }
        float cond = 0;
        ASSERT_TRUE(Invert_Normal_Kernel(a.data(), np, v.data(), np, cond));
        // After the solve v holds the shifts in code order: v[0] and v[1] for the scales, v[2] to
        // v[4] for the spectrum.
        t.Param(Phase_Slot::Scale) += v[0], t.Param(2) += v[1];
        for (int i = 0; i < 3; ++i)
            job.globals.value[Pattern_Globals::Index(Global_Slot::Laue_Flux_1 + i, 1)] +=
                v[std::size_t(2 + i)];
    }
    EXPECT_NEAR(t.Param(Phase_Slot::Scale), 1.0f, 0.01f);
    EXPECT_NEAR(t.Param(2), 1.4f, 0.014f);
    const double given[3] = {0.4, -0.25, 0.1};
    double found[3];
    for (int i = 0; i < 3; ++i)
        found[i] = job.globals.value[Pattern_Globals::Index(Global_Slot::Laue_Flux_1 + i, 1)];
    // The curves are compared, not the coefficients, at 13 wavelengths from 0.8 to 2.0. At 1.2
    // both are 1 by the normalisation; at 2.0 the given one is exp(-0.1037) = 0.90, so the
    // tolerance is 0.018.
    for (int i = 0; i <= 12; ++i) {
        const double lambda = 0.8 + 0.1 * i;
        const double want = Testing::Chebyshev_Flux(given, lambda);
        EXPECT_NEAR(Testing::Chebyshev_Flux(found, lambda), want, 0.02 * want) << lambda;
    }
}

}  // namespace
}  // namespace Korvel
