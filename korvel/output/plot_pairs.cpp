// The .pl1/.pl2 plot pairs of Prf 4, 5 and 6: the profile and the
// reflection positions of a pattern as plain numbers.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/sorting.hpp"
#include "output/profile_layouts.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Put_G;
using LTCX_Format::Put_I;

namespace {

// Builds two texts in memory for one pattern, the points and the reflection ticks, and then writes
// them out as two files. Free_Pair serves the free layout, while the integer and real layouts
// share Fixed_Pair and differ by its flag. Both builders take the job as const, and files are
// touched only in Write_Pair. Pattern, point, reflection and phase numbers count from 1, the
// arrays from 0, hence the n - 1 and i - 1 in the indexing.
void Free_Real(std::string& s, double v) {
    s += ' ';
    Put_G(s, v, 15, 7);
}

struct Pair_Texts {
    std::string pl1, pl2;
};

Pair_Texts Free_Pair(const Job_State& job, int n, int nr) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const std::size_t col = std::size_t(n - 1);
    const int npts = job.setup.pattern[col].NPTS;
    const int nex = std::clamp(pf.Nex, 0, IEXCL);
    const auto& P = job.work.point;
    // The points of the excluded regions are drawn as zeros: on a copy, so
    // the run's Y and YC stay as they are for every later writer.
    std::vector<float> y(std::size_t(std::max(npts, 0))), yc(y.size());
    for (int i = 1; i <= npts; ++i) {
        y[std::size_t(i - 1)] = P.Y(std::size_t(i - 1), col);
        yc[std::size_t(i - 1)] = P.YC(std::size_t(i - 1), col);
    }
    const bool const_step = job.setup.pattern[col].CONST_STEP == 1;
    // Without points there is no element 0 for the span below to start from, so the loop needs
    // npts > 0 as well as a region.
    for (int e = 0; e < nex && npts > 0; ++e) {
        const float lo = pf.Exc_Low[std::size_t(e)], hi = pf.Exc_High[std::size_t(e)];
        int i1 = 0, i2 = 0;
        if (const_step) {
            auto index = [&](float x) {
                // Adding 1.5 and cutting gives the nearest point, counted from 1: with Thmin 10
                // and Step 0.02, 10.04 gives 3.5 and so point 3. The clamp comes before the cast
                // because a far bound could exceed an int.
                return int(std::clamp((double(x) - pf.Thmin) / pf.Step + 1.5, -1.0, double(npts) + 1.0));
            };
            i1 = index(lo);
            i2 = index(hi);
        } else {
            const std::span<const float> x(&P.TXV(0, col), std::size_t(npts));
            i1 = LTCX_Math_General::Locate_R(x, npts, lo);
            i2 = LTCX_Math_General::Locate_R(x, npts, hi);
        }
        // A region wholly below the pattern now ends before 1, and one wholly above starts past
        // npts, so the loop does not run for either.
        i1 = std::max(i1, 1);
        i2 = std::min(i2, npts);
        for (int i = i1; i <= i2; ++i) y[std::size_t(i - 1)] = yc[std::size_t(i - 1)] = 0.0f;
    }
    Pair_Texts t;
    // A marker row has the four columns of a point row, with zeros for observed, calculated and
    // difference.
    auto marker = [&](float x) {
        Free_Real(t.pl1, x);
        t.pl1 += "  0  0  0\n";
    };
    for (int i = 1; i <= npts; ++i) {
        const float x = P.TXV(std::size_t(i - 1), col);
        const float yi = y[std::size_t(i - 1)], yci = yc[std::size_t(i - 1)];
        Free_Real(t.pl1, x);
        Free_Real(t.pl1, yi);
        Free_Real(t.pl1, yci);
        Free_Real(t.pl1, yi - yci);
        t.pl1 += '\n';
        // Positions are compared after cutting to tenths: x = 20.13 gives 201 and matches a bound
        // at 20.17. Each point in the bound's tenth is followed by a marker, and the low bound
        // wins when both share that tenth.
        const int k = int(10.0f * x);
        for (int e = 0; e < nex; ++e) {
            const float lo = pf.Exc_Low[std::size_t(e)] - pf.Step, hi = pf.Exc_High[std::size_t(e)];
            if (int(10.0f * lo) == k)
                marker(lo);
            else if (int(10.0f * hi) == k)
                marker(hi + pf.Step);
        }
    }
    for (int j = 1; j <= nr; ++j) {
        // The test uses the stored position, while the printed one has the shifts of
        // Prf_Reflection_Position added. Both comparisons are strict, so for a region from 20 to
        // 25 a reflection at 20.05 stays and one at 20.15 is dropped.
        const float T = job.work.refl.REFS(std::size_t(j - 1), 1, col);
        bool skip = false;
        for (int e = 0; e < nex && !skip; ++e)
            skip = int(10.0f * pf.Exc_Low[std::size_t(e)]) < int(10.0f * T) &&
                   int(10.0f * T) < int(10.0f * pf.Exc_High[std::size_t(e)]);
        if (skip) continue;
        const int phase = Decode_Reflection(job.work.refl.IREFS(std::size_t(j - 1), col)).phase;
        Free_Real(t.pl2, Prf_Reflection_Position(job, n, j));
        t.pl2 += ' ';
        // Phase 1 is drawn at height 9, phase 2 at 8, and so on downwards.
        Put_I(t.pl2, 10 - phase, 3);
        t.pl2 += "  0.8\n";
    }
    return t;
}

// Unlike Free_Pair, an excluded point keeps its observed and calculated values here; only its
// difference becomes zero.
Pair_Texts Fixed_Pair(const Job_State& job, int n, int nr, float bmin, float ymax, bool integer) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const std::size_t col = std::size_t(n - 1);
    const int npts = job.setup.pattern[col].NPTS;
    const int nex = std::clamp(pf.Nex, 0, IEXCL);
    const auto& P = job.work.point;
    Pair_Texts t;
    for (int i = 1; i <= npts; ++i) {
        const std::size_t q = std::size_t(i - 1);
        const float x = P.TXV(q, col), y = P.Y(q, col), yc = P.YC(q, col), bk = P.BK(q, col);
        float d = y - yc;
        for (int e = 0; e < nex; ++e)
            if (pf.Exc_Low[std::size_t(e)] <= x && x <= pf.Exc_High[std::size_t(e)]) d = 0.0f;
        // Read back in free format: a value beyond its field takes the
        // columns it needs after a blank, never asterisks.
        LTCX_Format::Put_F_Wide(t.pl1, x, 14, 4);
        if (integer) {
            // Value and offset are cut to integers separately, then subtracted: a difference of
            // -3.7 with ymax 1000 gives -3 - 250 = -253.
            for (const long long v : {(long long)y, (long long)yc, (long long)d - (long long)(ymax / 4.0f),
                                      (long long)bk - (long long)(bmin / 4.0f)}) {
                t.pl1 += ' ';
                LTCX_Format::Put_Count(t.pl1, double(v), 8);
            }
        } else {
            for (const float v : {y, yc, d - ymax / 4.0f, bk - bmin / 4.0f}) LTCX_Format::Put_F_Wide(t.pl1, v, 14, 4);
        }
        t.pl1 += '\n';
    }
    for (int j = 1; j <= nr; ++j) {
        const Decoded_Reflection r = Decode_Reflection(job.work.refl.IREFS(std::size_t(j - 1), col));
        LTCX_Format::Put_F_Wide(t.pl2, Prf_Reflection_Position(job, n, j), 14, 4);
        // Each further phase lies one sixteenth of ymax lower, phase 1 at 0. With ymax 1000 the
        // integer layout cuts 62.5 to 62 first and puts phase 3 at -124; the real layout
        // multiplies first and gets -125.
        const long long tick = integer ? (long long)(ymax / 16.0f) * (1 - r.phase)
                                       : (long long)(-(ymax / 16.0f) * float(r.phase - 1));
        LTCX_Format::Put_Count(t.pl2, double(tick), 8);
        t.pl2 += " (";
        Put_I(t.pl2, r.h, 3);
        Put_I(t.pl2, r.k, 3);
        Put_I(t.pl2, r.l, 3);
        t.pl2 += ") ";
        Put_I(t.pl2, job.work.refl.IHKL(std::size_t(j - 1), col), 3);
        t.pl2 += '\n';
    }
    return t;
}

// Each file of the pair is written whole and closed.
void Write_Pair(Job_State& job, int n, const Pair_Texts& t) {
    const std::string base = std::string(LTCX_Text::Trimmed(job.shell.CODEFIL[0])) +
                             Pattern_Suffix(std::min(job.dims.NumPATT, job.npatt) > 1, n);
    // The .pl2 file is attempted only when writing the .pl1 file reports success.
    if (Write_Run_Output(job, base + ".pl1", t.pl1)) Write_Run_Output(job, base + ".pl2", t.pl2);
}

}  // namespace

void WRITE_PL_FREE(Job_State& job, int n, int nr, float bmin, float ymax) {
    // An empty intensity range writes neither file. The other two layouts have no such test.
    if (ymax - bmin <= 0.0f) return;
    Write_Pair(job, n, Free_Pair(job, n, nr));
}

void WRITE_PL_INTEGER(Job_State& job, int n, int nr, float bmin, float ymax) {
    Write_Pair(job, n, Fixed_Pair(job, n, nr, bmin, ymax, true));
}

void WRITE_PL_REAL(Job_State& job, int n, int nr, float bmin, float ymax) {
    Write_Pair(job, n, Fixed_Pair(job, n, nr, bmin, ymax, false));
}

}  // namespace Korvel
