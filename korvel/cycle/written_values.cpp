// The calculations at the values a run writes: their Chi2 when the cycles
// ran out or met the minimum, the intensities a profile-matching phase
// starts the next run from, and a converged single-crystal job's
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
    // set-up does.
    std::vector<float> extracted;
    if (job_.kvc.Cry == 0) {
        Calculate_Patterns(c, true);
        r_.CLEAR_STFAC_FLAGS(job_);
        extracted = Next_Run_Intensities();
    }
    Calculate_Patterns(c, true);
    const float chi2 = Chi2(c, 0);
    const float shown = Shown_Chi2(chi2);
    if (!extracted.empty()) {
        // The end of the run writes its reflection files from this run's
        // own intensities at the values written: the pass is made again
        // with them.
        std::copy(extracted.begin(), extracted.end(), job_.work.refl.FF.data.begin());
        r_.CLEAR_STFAC_FLAGS(job_);
        Calculate_Patterns(c, true);
        Chi2(c, 0);
    }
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

// The intensities a profile-matching phase starts the next run from. The
// control file written reads them from the reflection file the end of the
// run writes (Irf 2): each reflection's share of the observed pattern, the
// partition of the final calculations at the values written, divided at the
// next run's start by the reflection's intensity factor (of Jbt -2, a
// modulus squared); a second-wavelength reflection takes its first's value
// by the ratio, and a reflection the file leaves out (in an excluded
// region) is not in that run. Set in FF for the pass that
// judges the values written, which must show the next run's first Chi2
// (judged with the intensities the last cycle extracted, a run said 3.95
// where the next one started at 3.05). The intensities of the run are given
// back; none when no phase is refined by profile matching. Made after a
// pass at the values written.
std::vector<float> Cycles::Next_Run_Intensities() {
    std::vector<float> kept;
    auto& refl = job_.work.refl;
    const int nph = std::clamp(job_.kvc.Nph, 0, NPHT);
    Profile_Shape_Tables shapes(job_.npatt);
    std::vector<float> yc, b;
    // The value each first-wavelength reflection writes (< 0: none), by its
    // indices and propagation vector.
    std::map<std::pair<std::int64_t, int>, double> written;
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n) || Intint(job_, n)) continue;
        const Pattern_Entry& pf = Pattern(job_, n);
        const std::size_t col = std::size_t(n - 1);
        int nref = 0;
        for (int k = 1; k <= NPHT; ++k) nref += job_.data.NREF(k, n);
        nref = std::min(nref, job_.dims.MaxREFLX);
        for (int ph = 1; ph <= nph; ++ph) {
            const int jbt = job_.stfac.phase[std::size_t(ph - 1)].Jbt;
            if (std::abs(jbt) != 2 || job_.phase.In_Pattern(ph, n).Contribution == 0) continue;
            if (kept.empty()) kept = refl.FF.data;
            // The final calculations' profile and background.
            const int npts = Npts(job_, n);
            yc.assign(std::size_t(std::max(npts, 0)), 0.0f);
            b.assign(yc.size(), 0.0f);
            const float* const ycalc = Column(job_.work.point.YC, n);
            for (int i = 1; i <= npts; ++i) {
                b[std::size_t(i - 1)] = BACKGROUND_AT_POINT(job_, i, n);
                yc[std::size_t(i - 1)] = ycalc[i - 1] + b[std::size_t(i - 1)];
            }
            Partition_Context pc = Make_Partition_Context(job_, ph, n, 0.0f);
            pc.yc = yc.data();
            PROFILE_POINT pp;
            pp.IPH = ph;
            Reflection_Result res;
            written.clear();
            const float scale = pc.scale;
            const auto factor = [&](int r) {
                const std::size_t row = std::size_t(r - 1);
                return double(refl.REFS(row, 2, col)) * double(scale) * double(refl.CORR(row, col));
            };
            const auto start = [&](int r, double value) {
                double f = 0.0;
                if (value >= 0.0) f = jbt < 0 ? value * value : factor(r) != 0.0 ? value / factor(r) : 0.0;
                refl.FF(std::size_t(r - 1), col) = float(f);
            };
            for (int wave = 1; wave <= 2; ++wave)
                for (int r = 1; r <= nref; ++r) {
                    const std::size_t row = std::size_t(r - 1);
                    const Decoded_Reflection id = Decode_Reflection(refl.IREFS(row, col));
                    if (id.phase != ph || id.wavelength != wave) continue;
                    const int ivk = refl.IHKL(row, col);
                    if (wave == 1) {
                        double value = -1.0;
                        float x = 0.0f;
                        if (Reflection_Position(job_, pc, r, x) || Past_Pattern_End(pc, x)) {
                            float hwg = 0.0f, hwl = 0.0f;
                            Mixing_Values(job_, ph, n, r, shapes, hwg, hwl);
                            PARTITION_REFLECTION(job_, pc, b.data(), r, x, pp, shapes, res);
                            // As the file writes it: a value of no size a
                            // small part of its deviation.
                            value = res.V > 0.0f ? double(res.V) : res.sV > 0.0f ? 5.0e-4 * double(res.sV) : 0.001;
                        }
                        written[{Reflection_Code(id.h, id.k, id.l, 1, ph), ivk}] = value;
                        start(r, value);
                        continue;
                    }
                    const auto twin = written.find({Reflection_Code(id.h, id.k, id.l, 1, ph), ivk});
                    const double value = twin != written.end() ? twin->second : -1.0;
                    // Jbt 2: the value times the ratio over its own factor.
                    start(r, value >= 0.0 && jbt > 0 ? value * double(pf.Ratio) : value);
                }
        }
    }
    return kept;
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
