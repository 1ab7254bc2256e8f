// The patterns that tof_reference.py computes with numpy and scipy from the
// published time-of-flight shapes, against YC of the cycle's time-of-flight
// point pass; skipped unless the script runs them (KORVEL_TOF_CASES names
// their folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "run/run_job.hpp"
#include "cycle/cycle.hpp"
#include "cycle/tests/case_job.hpp"
#include "data/data.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/pattern_flags.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

TEST(TofReference, ProfileMatchingPhaseMatchesNumpy) {
    if (!std::getenv("KORVEL_TOF_CASES")) GTEST_SKIP() << "run by tof_reference.py";
    int seen = 0;
    for (const auto& file : Testing::Case_Files("KORVEL_TOF_CASES", "tof_ref_")) {
        ++seen;
        // A fresh job for each file, so the reflection counts and parameters of one case do not
        // carry over into the next.
        Testing::Case_Job cs(file);
        auto& c = cs.c;
        auto& cj = cs.cj;
        const int code = cs.code, npts = cs.npts;
        const auto& x = c["x"];
        // Five numbers per reflection: h, k, l, the intensity factor and the value for FF; 15
        // numbers give nref = 3.
        const int nref = int(c["hkl"].size() / 5);
        Job_State& j = *cj;
        auto& pf = j.patt.pattern[0];
        pf.Job = -1;
        pf.Uni = 1;
        auto P = [&](int s) -> float& { return cs.P(s); };
        P(Phase_Slot::Scale) = float(c["scale"][0]);
        const auto& q = c["params"];
        // The order of params is fixed by position and must match what the script writes: indices
        // 0 to 22 are read, so at least 23 values are needed.
        auto v = [&](int i) { return float(q[std::size_t(i)]); };
        P(Phase_Slot::Sig2) = v(0), P(Phase_Slot::Sig1) = v(1), P(Phase_Slot::Sig0) = v(2);
        P(Phase_Slot::Gam2) = v(3), P(Phase_Slot::Gam1) = v(4), P(Phase_Slot::Gam0) = v(5);
        // Globals 1 to 8 take params 6 to 13: g = 1 reads v(6), g = 8 reads v(13).
        for (int g = 1; g <= 8; ++g) cj.Global(g, 1) = v(5 + g);
        cj.Global(Global_Slot::TOF_2Theta, 1) = float(c["bank"][0]);
        P(Phase_Slot::Alpha0) = v(14), P(Phase_Slot::Alpha1) = v(15), P(Phase_Slot::Beta0) = v(16),
        P(Phase_Slot::Beta1) = v(17);
        P(Phase_Slot::Alph0t) = v(18), P(Phase_Slot::Beta0t) = v(19), P(Phase_Slot::Alph1t) = v(20),
        P(Phase_Slot::Beta1t) = v(21);
        j.irf.pattern[0].Beta1_i = v(22);
        for (int r = 0; r < nref; ++r) {
            // The file's rows count from 0, the job's reflections from 1: r = 1 starts at entry 5
            // and fills reflection k = 2.
            const double* h = &c["hkl"][std::size_t(5 * r)];
            const int k = r + 1;
            ++j.data.NREF(1, 1);
            cj.Refl(j.work.refl.IREFS, k, 1) = Reflection_Code(int(h[0]), int(h[1]), int(h[2]), 1, 1);
            cj.Refl(j.work.refl.FF, k, 1) = float(h[4]);
            cj.Refl(j.work.refl.CORR, k, 1) = 1.0f;
            // The set-up's intensity factor (here the multiplicity) at no
            // earlier d, so the width pass keeps it.
            cj.REFS(k, 3, 1) = float(h[3]);
            cj.REFS(k, 4, 1) = 0.0f;
        }
        j.cycle_routines.tof = Default_Cycle_Routines().tof;
        // Every point gets the whole range 1 to nref, so no reflection is left out of a point by a
        // range chosen beforehand. This has to be set before the point pass runs.
        for (int i = 1; i <= npts; ++i) cj.KR(i, 1) = Pack_KR(1, nref, j.dims.MaxREFLX);
        bool neg_gauss = false, neg_lorentz = false;
        POINTS_PROFILE_TOF(j, 1, neg_gauss, neg_lorentz);
        EXPECT_FALSE(neg_gauss || neg_lorentz) << file.filename();
        const auto& ref = c["yc"];
        const double top = *std::max_element(ref.begin(), ref.end());
        // Compared in double precision; at counts points from 1 and keeps the first of equal
        // differences.
        double worst = 0.0;
        int at = 1;
        for (int i = 1; i <= npts; ++i) {
            const double d = std::fabs(double(cj.YC(i, 1)) - ref[std::size_t(i - 1)]);
            if (d > worst) worst = d, at = i;
        }
        // The limit is relative to the highest reference value, not to each point: with a top of
        // 500, a difference of 0.05 passes anywhere, in the tails too.
        EXPECT_LE(worst, 1.0e-4 * top) << file.filename() << " worst at t " << x[std::size_t(at - 1)];
        std::printf("code %d: largest difference %.3g of the strongest peak (at t %.1f)\n", code, worst / top,
                    x[std::size_t(at - 1)]);
    }
    // A folder with no matching files would run the loop zero times and check nothing; the count
    // makes that fail, as it does a missing or extra case.
    EXPECT_EQ(seen, 4);
}

}  // namespace
}  // namespace Korvel
