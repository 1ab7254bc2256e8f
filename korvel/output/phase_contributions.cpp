// The phase-contribution file of a phase in a pattern (.sub): the phase's
// share of the calculated intensity at every point, for plotting the phases
// apart.
//
// The profile is not recomputed by a second copy of the shape rules: the
// pattern's own profile routine runs again over the width results the last
// point pass kept, with the reflections of other phases switched off. Summed
// over the phases, the contributions are therefore the cycle's YC bit for
// bit in reflection order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cycle/cycle.hpp"
#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/threads.hpp"
#include "output/output.hpp"
#include "output/pending_writers.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using namespace Cycle_Access;
using LTCX_Format::Fmt_F_Figures;
using LTCX_Format::Put_Count;
using LTCX_Format::Put_F_Wide;
using LTCX_Format::Put_I;

namespace {

constexpr float Rad = 57.29578f;

int Reflection_Phase(const Job_State& job, const Width_Result& w, int j, int n) {
    if (w.phase != 0) return w.phase;
    return Decode_Reflection(job.work.refl.IREFS(std::size_t(j - 1), std::size_t(n - 1))).phase;
}

}  // namespace

std::vector<float> Phase_Contribution(Job_State& job, int n, int k, int flags) {
    const Pass_Values pass(job);
    const int npts = std::min<int>(Npts(job, n), int(job.work.point.KR.extent[0]));
    std::vector<float> values(std::size_t(std::max(0, npts)), 0.0f);
    const std::vector<Width_Result>& kept = job.cycle.last_widths[std::size_t(n - 1)];
    const Profile_Pair& pair = Pattern_Profile_Pair(job, n);
    if (kept.empty() || !pair.profile) return values;

    // The kept results without their derivative rows, the other phases' off.
    std::vector<Width_Result> widths(kept.size());
    for (std::size_t j = 0; j < kept.size(); ++j) {
        const Width_Result& w = kept[j];
        Width_Result& c = widths[j];
        c.computed = w.computed && Reflection_Phase(job, w, int(j + 1), n) == k;
        c.TANN = w.TANN;
        c.TANN2 = w.TANN2;
        c.HSS = w.HSS;
        c.phase = w.phase;
        c.position = w.position;
    }
    const bool magnetic_only = (flags & 1) != 0;
    const float* const fmag2 = magnetic_only ? Fmag2_Column(job, n) : nullptr;
    if (magnetic_only && fmag2 == nullptr) return values;

    const int maxr = job.dims.MaxREFLX;
    const std::int64_t* const KR = Column(job.work.point.KR, n);
    const float* const TXV = Column(job.work.point.TXV, n);
    // The work: some twenty operations per reflection a point reaches.
    long work = 0;
    for (int i = 1; i <= npts; i += 64) {
        const std::int64_t v = KR[i - 1];
        if (v != maxr) work += 64 * 20 * long(std::max<std::int64_t>(0, (v / maxr) % maxr - v % maxr + 1));
    }
    const Job_State& cjob = job;
#pragma omp parallel if (work >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(work))
    {
        // Each thread its own shape record, as in the point pass.
        Point_Context ctx;
        ctx.widths = widths.data();
        ctx.nwidths = int(widths.size());
        ctx.F2 = fmag2;
#pragma omp for schedule(static, 1024)
        for (int i = 1; i <= npts; ++i) {
            const std::int64_t v = KR[i - 1];
            if (v == maxr) continue;
            const int first = int(v % maxr), last = int((v / maxr) % maxr);
            if (first == 0 || last == 0) continue;
            values[std::size_t(i - 1)] = pair.profile(cjob, i, n, TXV[i - 1], first, last, ctx);
        }
    }
    return values;
}

void WRITE_PHASE_CONTRIBUTIONS(Job_State& job, int n, int k, int flags) {
    const Pattern_Entry& pf = Pattern(job, n);
    OPEN_RUN_FILE(job, 19, n, k);
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
    std::ostream& f = job.run.files.Out(23);

    const float zero = Global(job, Global_Slot::Zero, n);
    const bool const_step = Const_Step(job, n);
    const std::string name = LTCX_Text::Fixed_Text(job.phase.phase[std::size_t(k - 1)].Name, 30);
    std::string s;
    if (const_step) {
        // Read back in free format: a range of microseconds beyond F10.4
        // takes the columns it needs, a contribution keeps its figures.
        Put_F_Wide(s, pf.Thmin - zero, 10, 4);
        Put_F_Wide(s, pf.Step, 10, 6);
        Put_F_Wide(s, pf.Thmax - zero, 10, 4);
        s += "   ! Phase No: ";
    } else {
        s += "! Phase No.: ";
    }
    Put_I(s, k, 3);
    s += ' ';
    s += name;
    s += '\n';
    WRITE_MESSAGE_VALUES(job, " Contribution to Yi for phase: ", k, 0.0f, 1);

    // The contributions in an array of their own: VAR keeps the variances
    // for every writer after this one.
    std::vector<float> v = Phase_Contribution(job, n, k, flags);
    const int npts = int(v.size());
    if (pf.Ipr != 2)
        for (int i = 1; i <= npts; ++i) v[std::size_t(i - 1)] += BACKGROUND_AT_POINT(job, i, n);

    const float* const TXV = Column(job.work.point.TXV, n);
    if (const_step) {
        for (int i = 1; i <= npts; ++i) {
            Put_Count(s, v[std::size_t(i - 1)], 8);
            if (i % 10 == 0 || i == npts) s += '\n';
        }
    } else if (pf.Uni == 0) {
        // The angle the user measured: without the zero and the displacement
        // terms of the pattern, as the peak positions carry them (sin 2theta).
        const float sycos = Global(job, Global_Slot::SyCos, n), sysin = Global(job, Global_Slot::SySin, n);
        for (int i = 1; i <= npts; ++i) {
            const float x = TXV[i - 1];
            const float c = pf.Debye_Scherrer ? std::cos(x / Rad) : std::cos(0.5f * x / Rad);
            Put_F_Wide(s, x - (zero + sycos * c + sysin * std::sin(x / Rad)), 14, 6);
            s += Fmt_F_Figures(v[std::size_t(i - 1)], 14, 4);
            s += '\n';
        }
    } else {
        // Time of flight, and energy as time of flight: x - Zero.
        for (int i = 1; i <= npts; ++i) {
            Put_F_Wide(s, TXV[i - 1] - zero, 14, 6);
            s += Fmt_F_Figures(v[std::size_t(i - 1)], 14, 4);
            s += '\n';
        }
    }
    f << s;
    CLOSE_RUN_FILE(job, 23);
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
}

}  // namespace Korvel
