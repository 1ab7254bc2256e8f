// The calculations at the values a run writes: their Chi2 when the cycles
// ran out or met the minimum (with the intensities a profile-matching phase
// holds and writes for the next run), and a converged single-crystal job's
// intensities.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cycle/cycle.hpp"
#include "cycle/cycles.hpp"
#include "cycle/reflection_partition.hpp"
#include "cycle/verdict.hpp"
#include "data/data.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/kvc_frame.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Cycle_Run {

// The cycles ran out. The last cycle's Chi2 is of the values before its
// step, which may have brought the fit back (a swing of a few cycles run at
// a time: 180, 219, and the values written 27) or sent it off; judged on
// it, such a run kept its control file (or overwrote it) wrongly, and every
// re-run repeated it. The values written are judged by their own Chi2: the
// patterns calculated once more without a step, from the start a cycle
// makes, as the re-run of the written file will (every structure factor
// computed anew, the reflections ordered at the new cell). The last
// cycle's inverse and shifts stay for the results. False when that Chi2
// has diverged by the rules of a cycle's Chi2 (the values written are
// those the next cycle would have found diverged): the end is then said.
bool Cycles::Chi2_Of_Written_Values(int c) {
    const int n = nparam_;
    if (n < 1 || !(job_.cycle.CHI2_INITIAL > 0.0f)) return true;
    const std::size_t ld = std::size_t(Ld());
    const std::vector<float> inverse(Rjac(), Rjac() + ld * std::size_t(n));
    const std::vector<float> shifts(job_.work.param.VX.data.begin(), job_.work.param.VX.data.begin() + n);
    r_.CLEAR_STFAC_FLAGS(job_);
    // The ranges are ordered from the widths of the pass before: those of
    // the values before the step, which may have had a Gaussian width held
    // at its floor (a range of no points) where the values written have
    // none, or peaks narrower than theirs (the Chi2 said 10.5 where the
    // re-run found 5.4). A first pass makes the widths of the values
    // written; the pass judged orders its ranges from them, as the re-run's
    // set-up does. A profile-matching phase is judged with the intensities
    // the last cycle left, which the end of the run writes for the next run
    // to start from: the pair is that cycle's successor, where a longer run
    // would go on.
    if (job_.kvc.Cry == 0) {
        Calculate_Patterns(c, true);
        r_.CLEAR_STFAC_FLAGS(job_);
    }
    Calculate_Patterns(c, true);
    const float chi2 = Chi2(c, 0);
    const float shown = Shown_Chi2(chi2);
    std::copy(inverse.begin(), inverse.end(), Rjac());
    std::copy(shifts.begin(), shifts.end(), job_.work.param.VX.data.begin());
    // The widths of the values written are those the end is judged by.
    fig_.negative_width = negative_width_now_;
    Verdict::Figures next = fig_;
    next.cycle = c + 1;
    next.chi2_now = chi2;
    if (std::isfinite(chi2)) {
        next.chi2.push_back(chi2);
        next.shown.push_back(shown);
    }
    if (const Verdict::Finding v = Verdict::Judge(Verdict::Moment::Chi2_Formed, next); v.rule) {
        const std::string why = std::isfinite(chi2) ? "Chi2 from " + Chi2_Text(fig_.shown.front()) + " (cycle 1) to " +
                                                          Chi2_Text(next.shown.back()) + " (the values of its step)"
                                                    : "the Chi2 of the values of its step is not a finite number";
        Diverged(c, why);
        return false;
    }
    job_.cycle.CHI2 = chi2;
    fig_.written = chi2;
    fig_.written_shown = shown;
    // The last cycle's lines (and the summary's agreement, written with
    // them) are of the values before its step: the figure of the values
    // written is said beside them.
    const std::string line = " => Chi2 of the refined values written: " + Chi2_Text(fig_.written_shown);
    Listing() << line << '\n';
    job_.run.files.Out(8) << line << '\n';
    WRITE_MESSAGE(job_, line);
    return true;
}

// A converged single-crystal job lists each reflection's F2cal, its
// R-factors and Chi2 after its values were written, from the intensities of
// the pass: those of the values before the last cycle's step, with the scale
// of the values after it (an F2cal 0.1 % off the listed values' in a job
// whose last step moved the scale by that much). The intensities are made
// once more at the values written, without a step, and their Chi2 is the
// run's; the last cycle's inverse stays for the deviations.
void Cycles::Intensities_Of_Written_Values(int c) {
    const int n = nparam_;
    if (n < 1 || job_.kvc.Cry == 4) return;
    const std::size_t ld = std::size_t(Ld());
    const std::vector<float> inverse(Rjac(), Rjac() + ld * std::size_t(n));
    r_.CLEAR_STFAC_FLAGS(job_);
    Calculate_Patterns(c);
    const float chi2 = Chi2(c, 0);
    std::copy(inverse.begin(), inverse.end(), Rjac());
    std::fill_n(job_.work.param.VX.data.begin(), n, 0.0f);
    if (std::isfinite(chi2)) job_.cycle.CHI2 = chi2;
}

}  // namespace Korvel::Cycle_Run
