// The fixed-column profile file (Prf 1), the profile pages of the listing
// (Ipr 1) and the choice among the further profile layouts.
#include "output/profile_layouts.hpp"

#include <algorithm>
#include <string>

#include "math/fixed_format.hpp"
#include "output/pending_writers.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Put_F;
using LTCX_Format::Put_F_Wide;
using LTCX_Format::Put_I;

namespace {

// A block of `count` values, `per_line` a line; no values is one empty line.
template <class Put>
void Write_Block(std::ostream& out, int count, int per_line, std::string& line, Put put) {
    if (count <= 0) {
        out << '\n';
        return;
    }
    // The callback must append to this same string, which it holds by reference; the helper only
    // clears it and writes it out.
    line.clear();
    for (int i = 1; i <= count; ++i) {
        put(i);
        // The second condition writes out a short last line: 17 values at 8 a line give rows of 8,
        // 8 and 1. A count that fills its last line exactly adds no empty one.
        if (i % per_line == 0 || i == count) {
            out << line << '\n';
            line.clear();
        }
    }
}

}  // namespace

// Writes the blocks in a fixed order: head, counts, observed, calculated, reflection codes,
// positions, excluded regions and, on request, vectors. Profile, title and constants come from the
// content record, the rest from the job.
void Write_Fixed_Prf(const Job_State& job, std::ostream& out, int n, const Fixed_Prf_Content& c) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    // The shorter of the two profiles sets the count, so neither span is read past its end.
    const int npts = int(std::min(c.obs.size(), c.calc.size()));
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    const std::size_t col = std::size_t(n - 1);
    out << c.title << '\n';
    out << "3111   1.0000" << Fmt_F(c.zero, 9, 4) << '\n';
    out << Fmt_F(pf.Thmax, 8, 3) << Fmt_F(pf.Thmin, 8, 3) << Fmt_F(pf.Step, 8, 5) << Fmt_I(8, 8) << Fmt_I(pf.Uni, 8)
        << '\n';
    out << Fmt_I(nph, 3) << Fmt_I(npts, 7) << Fmt_F(pf.Lambda1, 10, 5) << Fmt_F(pf.Lambda2, 10, 5);
    for (const float k : c.constants) out << Fmt_F(k, 10, 5);
    out << '\n';
    auto nvk = [&](int ph) { return job.phase.phase[std::size_t(ph - 1)].Nvk; };
    auto counts = [&](int from, int to) {
        for (int ph = from; ph <= to; ++ph) out << Fmt_I(job.data.NREF(ph, n), 5);
        for (int ph = from; ph <= to; ++ph) out << Fmt_I(nvk(ph), 5);
        out << '\n';
    };
    if (nph <= 8) {
        counts(1, nph);
    } else {
        counts(1, 8);
        counts(9, nph);
    }
    const auto& R = job.work.refl;
    std::string line;
    line.reserve(128);
    // Read by position: a profile value beyond its field keeps the width.
    Write_Block(out, npts, 8, line, [&](int i) {
        // Seven columns and a blank make eight per value, so a full line is 64 characters.
        LTCX_Format::Put_F_Fit(line, c.obs[std::size_t(i - 1)], 7, c.decimals);
        line += ' ';
    });
    Write_Block(out, npts, 8, line, [&](int i) {
        LTCX_Format::Put_F_Fit(line, c.calc[std::size_t(i - 1)], 7, c.decimals);
        line += ' ';
    });
    Write_Block(out, c.nr, 8, line, [&](int j) { Put_I(line, R.IREFS(std::size_t(j - 1), col), 10); });
    // These are the stored positions, without the shifts that Prf_Reflection_Position adds for the
    // other layouts.
    Write_Block(out, c.nr, 10, line, [&](int j) { LTCX_Format::Put_F_Fit(line, R.REFS(std::size_t(j - 1), 1, col), 8, 3); });
    const int nex = std::clamp(pf.Nex, 0, IEXCL);
    out << Fmt_I(nex, 8) << '\n';
    for (int e = 0; e < nex; ++e)
        out << Fmt_F(pf.Exc_Low[std::size_t(e)], 8, 2) << Fmt_F(pf.Exc_High[std::size_t(e)], 8, 2) << '\n';
    // The propagation vectors and the closing IHKL block appear together or not at all; without
    // them the file ends at the excluded regions.
    if (!c.vectors) return;
    for (int ph = 1; ph <= nph; ++ph) {
        const auto& kv = job.crystal.phase[std::size_t(ph - 1)].Kvec;
        for (int j = 0; j < nvk(ph) && j < int(kv.size()); ++j)
            out << Fmt_F(kv[std::size_t(j)][0], 10, 5) << Fmt_F(kv[std::size_t(j)][1], 10, 5)
                << Fmt_F(kv[std::size_t(j)][2], 10, 5) << '\n';
    }
    Write_Block(out, c.nr, 24, line, [&](int j) { Put_I(line, R.IHKL(std::size_t(j - 1), col), 3); });
}

// Fills the content record with views into the job's arrays, not copies, so those arrays must stay
// in place until Write_Fixed_Prf returns.
void WRITE_PRF_FIXED(const Job_State& job, std::ostream& out, int n, int nvk_total, int nr, float zero, float ymax) {
    const std::size_t col = std::size_t(n - 1);
    const std::size_t npts = std::size_t(std::max(job.setup.pattern[col].NPTS, 0));
    const auto& P = job.work.point;
    Fixed_Prf_Content c;
    c.title = Prf_Title_Line(job);
    c.constants = Prf_Constants(job, n);
    c.obs = std::span<const float>(P.Y.data.data() + P.Y.extent[0] * col, npts);
    c.calc = std::span<const float>(P.YC.data.data() + P.YC.extent[0] * col, npts);
    const double a = ymax;
    // Taken from the unscaled maximum, because this layout prints intensities as they are. The
    // steps fill the seven columns: below 10000 two decimals are kept, and 9999.99 is exactly
    // seven characters.
    c.decimals = a < 100.0 ? 4 : a < 1000.0 ? 3 : a < 10000.0 ? 2 : a < 100000.0 ? 1 : 0;
    c.nr = nr;
    c.vectors = nvk_total != 0;
    c.zero = zero;
    Write_Fixed_Prf(job, out, n, c);
}

// A page holds 240 points in four groups of 60 rows, numbered down each group and not across.
void Write_Profile_Listing(const Job_State& job, std::ostream& out, int n) {
    const int uni = job.patt.pattern[std::size_t(n - 1)].Uni;
    const int npts = job.setup.pattern[std::size_t(n - 1)].NPTS;
    const std::size_t col = std::size_t(n - 1);
    const auto& P = job.work.point;
    const char* title = uni == 1   ? "T.O.F.   YOBS    YCALC VARIANCE "
                        : uni == 2 ? "Energy   YOBS    YCALC VARIANCE "
                                   : "2THETA   YOBS    YCALC VARIANCE ";
    const int xd = uni == 1 || uni == 2 ? 0 : 3;
    std::string heading = "1 ";
    for (int g = 0; g < 4; ++g) heading += title;
    std::string line;
    line.reserve(4 * 32);
    auto group = [&](int i) {
        // A point beyond its field (a time of flight of 1E6, a variance of
        // 1E8) widens the field rather than starring the value out; the
        // blank that opens each group is the abscissa field's own.
        Put_F_Wide(line, P.TXV(std::size_t(i - 1), col), 8, xd);
        Put_F_Wide(line, P.Y(std::size_t(i - 1), col), 8, 0);
        Put_F_Wide(line, P.YC(std::size_t(i - 1), col), 8, 0);
        Put_F_Wide(line, P.VAR(std::size_t(i - 1), col), 8, 0);
    };
    const int pages = npts / 240;
    // With fewer than 240 points a heading and blank lines still come out here, before the
    // remainder prints a heading of its own.
    if (pages == 0) out << heading << "\n \n";
    for (int q = 0; q < pages; ++q) {
        out << heading << '\n';
        for (int r = 1; r <= 60; ++r) {
            line.clear();
            // Row 1 of the first page shows points 1, 61, 121 and 181.
            for (int g = 0; g < 4; ++g) group(240 * q + 60 * g + r);
            out << line << '\n';
        }
        out << '\n';
    }
    const int rest = npts - 240 * pages;
    // A point count that is a multiple of 240 ends here, with no partial page.
    if (rest <= 0) return;
    out << '\n' << heading << '\n';
    // The remainder fills whole groups first, and the rows up to "more" carry one group extra. For
    // 130 points full is 2 and more is 10: rows 1 to 10 have three groups, the others two. All 60
    // rows are written, so with 20 points rows 21 to 60 are empty lines.
    const int full = rest / 60, more = rest - 60 * full;
    for (int r = 1; r <= 60; ++r) {
        line.clear();
        const int groups = r <= more ? full + 1 : full;
        for (int g = 1; g <= groups; ++g) group(240 * pages + 60 * (g - 1) + r);
        out << line << '\n';
    }
}

void WRITE_PRF_OLD(Job_State& job, int n) { Write_Profile_Listing(job, job.run.files.Out(7), n); }

// Sums the reflections over all NPHT phase slots, but the propagation vectors only over the phases
// in use, then picks the layout by prf. Values other than 1, 2 and 4 to 7 write nothing.
void WRITE_OTHER_PROFILE_FILE(Job_State& job, int n, int prf) {
    const float ymax = job.output.YMAX[std::size_t(n - 1)];
    const int npts = job.setup.pattern[std::size_t(n - 1)].NPTS;
    int nr = 0, nvk_total = 0;
    for (int j = 1; j <= NPHT; ++j) nr += job.data.NREF(j, n);
    for (int j = 1; j <= std::clamp(job.kvc.Nph, 0, NPHT); ++j) nvk_total += job.phase.phase[std::size_t(j - 1)].Nvk;
    if (prf == 1 || prf == 2) {
        std::string date, time;
        if (prf == 2) DATE_TIME_TEXT(job, date, time);
        // Layouts 1 and 2 share this opened file: the opener is given 11, while the stream and the
        // close use 17. RUN_ERROR is tested before the stream is first used and again after
        // closing.
        OPEN_RUN_FILE(job, 11, n, 1);
        if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
        std::ostream& out = job.run.files.Out(17);
        if (prf == 1)
            WRITE_PRF_FIXED(job, out, n, nvk_total, nr,
                            job.globals.value[Pattern_Globals::Index(Global_Slot::Zero, n)], ymax);
        else
            Write_Igor_File(job, out, n, nr, job.kvc.Nph, npts, Date_Slashes(job.run.DATE_VALUES),
                            Time_Colons(job.run.DATE_VALUES).substr(0, 10));
        CLOSE_RUN_FILE(job, 17);
        if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, true);
        return;
    }
    const float bmin = job.output.BMIN[std::size_t(n - 1)];
    // Layouts 4 to 7 are passed the job and not a stream, so this branch opens nothing for them.
    if (prf == 4) WRITE_PL_FREE(job, n, nr, bmin, ymax);
    if (prf == 5) WRITE_PL_INTEGER(job, n, nr, bmin, ymax);
    if (prf == 6) WRITE_PL_REAL(job, n, nr, bmin, ymax);
    if (prf == 7) WRITE_GRACE_AGR(job, n, nr, ymax, npts);
}

}  // namespace Korvel
