// The Grace project file of a pattern (Prf 7): the fixed template with the
// pattern's range, title and tick steps, then the observed, calculated and
// difference sets and the reflection positions.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "output/grace_template.hpp"
#include "output/profile_layouts.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Put_I;

// p, the points and the reflections count from 1, the arrays from 0. A first pass builds the
// difference curve and its minimum, because the axis range and tick steps in the header depend on
// them; the template lines and data sets follow in file order. WRITE_GRACE_AGR turns away a
// pattern without points before calling this.
std::string Grace_File_Text(const Job_State& job, int p, int nref, float ymax, int npts, const std::string& date_text) {
    namespace T = Grace_Template;
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(p - 1)];
    const std::size_t col = std::size_t(p - 1);
    const auto& P = job.work.point;
    // Keeps the loop in excluded within the IEXCL limits. Both ends of a range belong to it.
    const int nex = std::clamp(pf.Nex, 0, IEXCL);
    auto excluded = [&](float x) {
        for (int e = 0; e < nex; ++e)
            if (pf.Exc_Low[std::size_t(e)] <= x && x <= pf.Exc_High[std::size_t(e)]) return true;
        return false;
    };
    auto X = [&](int k) { return P.TXV(std::size_t(k - 1), col); };
    // Height of one row of reflection marks, a sixteenth of ymax cut to a whole number: 1600 gives
    // 100, and anything below 16 gives 0.
    const int h = int(ymax * 0.0625f);
    std::vector<float> e(std::size_t(std::max(npts, 0)));
    float dmin = std::numeric_limits<float>::max();
    for (int k = 1; k <= npts; ++k) {
        const float d = excluded(X(k)) ? 0.0f : P.Y(std::size_t(k - 1), col) - P.YC(std::size_t(k - 1), col);
        // The difference curve is lowered by a quarter of ymax to lie below the profiles. Excluded
        // points get a difference of 0 and keep their place, so e has the same index as the
        // points, though they are not printed.
        e[std::size_t(k - 1)] = d - 0.25f * ymax;
        dmin = std::min(dmin, e[std::size_t(k - 1)]);
    }
    // Decimals fall as ymax grows, which keeps the intensities within 12 columns: 4 below 1000,
    // none from 1000000 on.
    const int d = ymax < 1000.0f ? 4 : ymax < 10000.0f ? 3 : ymax < 100000.0f ? 2 : ymax < 1000000.0f ? 1 : 0;
    // The major tick starts at a power of ten and doubles until the rounded number of intervals is
    // below ten. For ymax = 9000 and dmin = -2250, 11250 / 1000 rounds to 11, so ty becomes 2000
    // and gives 6.
    long long ty = ymax < 1000.0f ? 100 : ymax < 10000.0f ? 1000 : ymax < 100000.0f ? 10000 : ymax < 1000000.0f ? 100000 : 1000000;
    while (std::llround((double(ymax) - dmin) / double(ty)) >= 10) ty *= 2;
    long long tx = 10;
    // With Uni 1 the x step starts at 500 and doubles the same way: a range of 20000 goes through
    // 40, 20 and 10 intervals and stops at 4000 with 5. Otherwise it stays 10.
    if (pf.Uni == 1) {
        tx = 500;
        while (npts >= 1 && std::llround((double(X(npts)) - X(1)) / double(tx)) >= 10) tx *= 2;
    }
    const int xd = pf.Uni == 1 ? 3 : 5;

    std::string s;
    // Room for the template and 25 characters a row, two fields of 12 and the line end. It is an
    // estimate; wider values only make the string grow.
    s.reserve(std::size_t(20000 + 25 * (npts * 3 + nref)));
    auto line = [&](std::string_view l) {
        s += l;
        s += '\n';
    };
    for (const char* l : T::HEADER) line(l);
    line("@timestamp def  \"" + std::string(LTCX_Text::Trimmed(date_text)) + "\" ");
    for (const char* l : T::REGIONS) line(l);
    for (const char* l : T::GRAPH) line(l);
    line("@    world xmin " + LTCX_Format::Fmt_F_Wide(npts >= 1 ? X(1) : 0.0f, 14, 5));
    line("@    world xmax " + LTCX_Format::Fmt_F_Wide(npts >= 1 ? X(npts) : 0.0f, 14, 5));
    line("@    world ymin " + LTCX_Format::Fmt_F_Wide(dmin, 14, 2));
    line("@    world ymax " + LTCX_Format::Fmt_F_Wide(ymax, 14, 2));
    for (const char* l : T::VIEW) line(l);
    std::string title = LTCX_Text::Fixed_Text(job.kvc.Title, 150);
    // A title that begins with the keyword COMM loses those four characters. The text is padded to
    // 150 first, so a short title can be compared too.
    if (title.compare(0, 4, "COMM") == 0) title = title.substr(4);
    line("@    title \" " + std::string(LTCX_Text::Trimmed(title)) + " \" ");
    for (const char* l : T::TITLE) line(l);
    for (const char* l : T::SCALES) line(l);
    // Entries 7 and 15 are picked by position: the first is replaced by the label for Uni, the
    // second gets the tick step appended. A line inserted before them in the template would move
    // both.
    for (std::size_t i = 0; i < T::X_AXIS.size(); ++i) {
        if (i == 7)
            line(pf.Uni == 0   ? "@    xaxis  label \"2Theta (degrees)\""
                 : pf.Uni == 1 ? "@    xaxis  label \"T.O.F.(micro-seconds)\""
                               : "@    xaxis  label \"Energy(KeV)\"  ");
        else if (i == 15)
            line(std::string(T::X_AXIS[i]) + Fmt_I(tx, 8));
        else
            line(T::X_AXIS[i]);
    }
    for (std::size_t i = 0; i < T::Y_AXIS.size(); ++i) line(i == 15 ? std::string(T::Y_AXIS[i]) + Fmt_I(ty, 8) : T::Y_AXIS[i]);
    for (const char* l : T::FRAME) line(l);
    // The set number is worked out from the position, 49 lines to a set: entries 0 to 48 are s0,
    // entry 49 starts s1.
    for (std::size_t i = 0; i < T::SETS.size(); ++i) line("@    s" + std::to_string(i / 49) + " " + T::SETS[i]);

    for (int set = 0; set < 3; ++set) {
        s += "@target G0.S" + std::to_string(set) + "\n@type xy\n";
        for (int k = 1; k <= npts; ++k) {
            if (excluded(X(k))) continue;
            const float v = set == 0 ? P.Y(std::size_t(k - 1), col) : set == 1 ? P.YC(std::size_t(k - 1), col) : e[std::size_t(k - 1)];
            // Values beyond their fields take the columns they need.
            LTCX_Format::Put_F_Wide(s, X(k), 12, xd);
            LTCX_Format::Put_F_Wide(s, v, 12, d);
            s += '\n';
        }
    }
    s += "@target G0.S3\n@type xy\n";
    for (int j = 1; j <= nref; ++j) {
        const float pos = Prf_Reflection_Position(job, p, j);
        if (excluded(pos)) continue;
        const int phase = Decode_Reflection(job.work.refl.IREFS(std::size_t(j - 1), col)).phase;
        LTCX_Format::Put_F_Wide(s, pos, 12, xd);
        // Phase 1 is marked at 0 and each further phase one height lower: with h = 100, phase 3
        // lies at -200.
        LTCX_Format::Put_Count(s, double(h) * double(1 - phase), 10);
        s += '\n';
    }
    return s;
}

void WRITE_GRACE_AGR(Job_State& job, int p, int nref, float ymax, int npts) {
    // The pattern number enters the name only when there are several patterns, so that their files
    // do not overwrite each other.
    const std::string name = std::string(LTCX_Text::Trimmed(job.shell.CODEFIL[0])) +
                             (std::min(job.dims.NumPATT, job.npatt) > 1 ? "_" + std::to_string(p) : "") + ".agr";
    if (npts < 1) {
        WRITE_MESSAGE(job, " => No Grace file " + name + ": pattern " + std::to_string(p) + " has no points");
        return;
    }
    std::string date, time;
    DATE_TIME_TEXT(job, date, time);
    Write_Run_Output(job, name, Grace_File_Text(job, p, nref, ymax, npts, job.run.RUN_DATE_TEXT));
}

}  // namespace Korvel
