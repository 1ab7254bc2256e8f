// The background of an Nba -2 pattern, moved each cycle by the filtered residual.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "math/sorting.hpp"
#include "update/fourier_filter.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"
#include "update/update.hpp"

namespace Korvel {

// Takes the residual left by the current background, filters it and adds the result back to BK.
// `m` is both the least size of the work array and the longest padded length the filter may use.
void FILTER_BACKGROUND(Job_State& job, int n, int m) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const auto& sp = job.setup.pattern[std::size_t(n - 1)];
    const std::size_t col = job.work.point.Y.extent[0];
    // All four arrays are stepped by the extent of Y, one column per pattern, so the clamp keeps
    // the loops inside this pattern's column.
    const int npts = std::clamp(sp.NPTS, 0, int(col));
    float* bk = job.work.point.BK.data.data() + col * std::size_t(n - 1);
    const float* y = job.work.point.Y.data.data() + col * std::size_t(n - 1);
    const float* yc = job.work.point.YC.data.data() + col * std::size_t(n - 1);
    const float* txv = job.work.point.TXV.data.data() + col * std::size_t(n - 1);
    // The filter is given 2 * npts values, the upper half zero, so the two ends of the pattern are
    // kept apart in the periodic transform.
    std::vector<float> r(std::size_t(std::max(m, 2 * npts)), 0.0f);
    for (int i = 0; i < npts; ++i) r[std::size_t(i)] = y[i] - yc[i] - bk[i];
    // Excluded points carry no residual: the correction there comes from their neighbours.
    const int nex = std::clamp(pf.Nex, 0, IEXCL);
    for (int e = 0; e < nex && npts > 0; ++e) {
        const float s = pf.Exc_Low[std::size_t(e)], t = pf.Exc_High[std::size_t(e)];
        if (t <= pf.Thmin) continue;
        int i1 = 0, i2 = 0;
        if (sp.CONST_STEP == 1 && pf.Step != 0.0f) {
            // Rounds to the nearest 1-based point: with Thmin 10 and Step 0.5, a region from 12 to
            // 13.2 gives 5.5 and 7.9, hence points 5 to 7.
            i1 = int(std::trunc((s - pf.Thmin) / pf.Step + 1.5f));
            i2 = int(std::trunc((t - pf.Thmin) / pf.Step + 1.5f));
        } else {
            const std::span<const float> x(txv, std::size_t(npts));
            i1 = LTCX_Math_General::Locate_R(x, npts, s);
            i2 = LTCX_Math_General::Locate_R(x, npts, t);
        }
        i1 = std::max(i1, 1);
        i2 = std::min(i2, npts);
        if (i1 <= i2) std::fill(r.begin() + (i1 - 1), r.begin() + i2, 0.0f);
        // Stopping here relies on the regions being listed in ascending order.
        if (i2 == npts) break;
    }
    FOURIER_FILTER(job, r.data(), 2 * npts, pf.Fourier_Window, m);
    for (int i = 0; i < npts; ++i) bk[i] += 2.0f * r[std::size_t(i)];
}

}  // namespace Korvel
