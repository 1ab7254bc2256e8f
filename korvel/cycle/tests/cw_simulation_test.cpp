// The patterns that cw_simulation.py computes with numpy and gemmi, against
// YC of the general constant-wavelength routines; skipped unless the script
// runs them (KORVEL_CW_CASES names their folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cycle/cw_general.hpp"
#include "cycle/tests/case_job.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "data/data.hpp"
#include "state/cycle_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

// Takes the inputs of each case file through the constant-wavelength routines directly, without a
// refinement cycle, and compares the pattern with the file's yc column point by point. Order
// matters: the pattern flags and phase parameters go in first, then the reflection list with its
// codes, FF and intensity factors, then REFL_WIDTHS_CW fills one width record per reflection, and
// last PROFILE_CW reads those records through the Point_Context.
TEST(CwSimulation, ProfileMatchingSiliconMatchesNumpy) {
    if (!std::getenv("KORVEL_CW_CASES")) GTEST_SKIP() << "run by cw_simulation.py";
    int seen = 0;
    for (const auto& file : Testing::Case_Files("KORVEL_CW_CASES", "cw_sim_")) {
        ++seen;
        Testing::Case_Job cs(file);
        auto& c = cs.c;
        auto& cj = cs.cj;
        const int npts = cs.npts;
        const auto& x = c["x"];
        const int nref_list = int(c["hkl"].size() / 5);
        Job_State& j = *cj;
        auto& pf = j.patt.pattern[0];
        pf.Job = 0;
        pf.Ilo = 0;
        pf.Cthm = 1.0f;
        pf.Wdt = float(c["wdt"][0]);
        pf.Lambda1 = float(c["lambda"][0]);
        pf.Lambda2 = float(c["lambda"][1]);
        pf.Ratio = float(c["ratio"][0]);
        auto P = [&](int s) -> float& { return cs.P(s); };
        const float a = float(c["cell"][0]);
        const auto& q = c["params"];
        P(Phase_Slot::Scale) = float(q[0]);
        P(Phase_Slot::U) = float(q[1]);
        P(Phase_Slot::V) = float(q[2]);
        P(Phase_Slot::W) = float(q[3]);
        P(Phase_Slot::X) = float(q[4]);
        P(Phase_Slot::Y) = float(q[5]);
        P(Phase_Slot::Shape1) = float(q[6]);
        // A Lambda2 of zero means a single wavelength. With two, the whole list is entered twice,
        // one block after the other: 10 listed reflections give k 1 to 10 for the first wavelength
        // and 11 to 20 for the second.
        const int nw = pf.Lambda2 > 0.0f ? 2 : 1;
        int nref = 0;
        for (int w = 1; w <= nw; ++w)
            for (int r = 0; r < nref_list; ++r) {
                // The table is flat, five values to a reflection: h, k, l, the multiplicity and
                // the value for FF.
                const double* h = &c["hkl"][std::size_t(5 * r)];
                const int k = ++nref;
                cj.Refl(j.work.refl.IREFS, k, 1) = Reflection_Code(int(h[0]), int(h[1]), int(h[2]), w, 1);
                cj.Refl(j.work.refl.FF, k, 1) = float(h[4]);
                // The intensity factor of the set-up: LP times multiplicity.
                const float lam = w == 2 ? pf.Lambda2 : pf.Lambda1;
                // This 1/d^2 holds for a cubic cell only, since just one cell edge is read: (1 1
                // 1) gives 3/a^2.
                const float Q = float(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / (a * a);
                const float sn = lam * std::sqrt(Q) / 2.0f, cs = std::sqrt(1.0f - sn * sn);
                cj.REFS(k, 3, 1) = float(h[3]) * LP_FACTOR(j, 1, 1, sn * sn, sn, cs, 0.0f, w);
            }
        std::vector<Width_Result> wr(static_cast<std::size_t>(nref));
        for (int k = 1; k <= nref; ++k) REFL_WIDTHS_CW(j, k, 1, wr[std::size_t(k - 1)]);
        Point_Context ctx;
        // The context keeps a bare pointer, so wr must neither be resized nor go away while the
        // points are computed.
        ctx.widths = wr.data();
        ctx.nwidths = nref;
        const auto& ref = c["yc"];
        const double top = *std::max_element(ref.begin(), ref.end());
        double worst = 0.0;
        int at = 0;
        for (int i = 1; i <= npts; ++i) {
            const double y = PROFILE_CW(j, i, 1, cj.TXV(i, 1), 1, nref, ctx);
            const double d = std::fabs(y - ref[std::size_t(i - 1)]);
            if (d > worst) worst = d, at = i;
        }
        EXPECT_LE(worst, 1.0e-4 * top) << file.filename() << " worst at x " << x[std::size_t(at - 1)];
    }
    // Without this count, a folder with no matching files would pass with nothing compared.
    EXPECT_EQ(seen, 4);
}

}  // namespace
}  // namespace Korvel
