// The ranges of a step for the parameters whose factor is flat at a special
// value (cycle/step_ranges.hpp).
#include "cycle/step_ranges.hpp"

#include <algorithm>
#include <cmath>

#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"

namespace Korvel {

bool Step_Range::Holds(float v) const {
    // The slack scales with the larger bound. A default range has both bounds 0 and so holds
    // nothing but 0: test `limited` first.
    const float slack = 1.0e-6f * std::max(std::fabs(low), std::fabs(high));
    return v >= low - slack && v <= high + slack;
}

Step_Range Slot_Step_Range(const Job_State& job, int k, int n, int slot, float before, bool determined) {
    const Pattern_Entry& pat = job.patt.pattern[std::size_t(n - 1)];
    const int nor = pat.Nor;
    const Profile_Pattern_Entry& axes = job.profile.In_Pattern(k, n);
    bool md = false;
    if (nor == 1) md = slot == Phase_Slot::Or1;
    else if (nor == 2 || nor == 3)
        for (int j = 1; j <= std::clamp(axes.naxes, 0, Max_PO_Axes); ++j) md = md || slot == Phase_Slot::PO_MDol(j);
    const bool axial = pat.Uni == 0 && (slot == Phase_Slot::Shp1 || slot == Phase_Slot::Shp2) &&
                       Profile_Of(job.phase.In_Pattern(k, n).Npr).axial;
    Step_Range r;
    // Negated so that a NaN `before`, like zero or a negative one, gets the unlimited range.
    if (!(before > 0.0f) || !(md || axial)) return r;
    r.limited = true;
    const int laue = job.phase.phase[std::size_t(k - 1)].Laue;
    r.flat = !determined && md && (laue == 13 || laue == 14) && (nor != 3 || axes.N_Int_steps >= 3);
    // When flat, 1.2 has reach 0.1 and the range 1.1 to 1.3, while exactly 1 has reach 0 and
    // cannot move. Otherwise the half and double bounds below decide.
    const float reach = r.flat ? 0.5f * std::fabs(before - 1.0f) : before;
    // These bounds also cut a flat range far from 1: 0.2 has reach 0.4 but runs from 0.1 to 0.4,
    // staying positive.
    r.low = std::max(0.5f * before, before - reach);
    r.high = std::min(2.0f * before, before + reach);
    return r;
}

}  // namespace Korvel
