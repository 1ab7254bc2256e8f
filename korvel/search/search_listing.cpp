// Listing lines and log files of the searches.
#include "search/search_listing.hpp"

#include <algorithm>

#include "math/fixed_format.hpp"
#include "search/places.hpp"
#include "state/closing_blocks.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/run_state.hpp"
#include "state/run_files.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// The newline for units 7 and 8 is added here, so callers pass the line without one.
void Search_Line(Job_State& job, std::string_view line, Line_Targets to) {
    if (to.screen) CONSOLE_LINE(job, line);
    if (to.listing)
        for (int u : {7, 8}) job.run.files.Out(u) << line << '\n';
}

std::string Search_Name(const Job_State& job, int i) {
    const int k = Search_Number(job, i);
    const auto& names = job.work.param.NAMPAR;
    // Number k sits at index k - 1. A number below 1 or past the table gives an empty name, and
    // the name on the limit line then stands in.
    std::string name = k >= 1 && std::size_t(k - 1) < names.size() ? names(std::size_t(k - 1)) : "";
    if (name.empty()) name = job.closing.limits[std::size_t(i)].Name;
    // Pads or cuts to 8 characters: with the blank put before it, a name fills the same 9 columns
    // as the number and the value below it.
    name.resize(8, ' ');
    return name;
}

void Parameter_Blocks(Job_State& job, std::span<const std::span<const float>> values, Line_Targets to) {
    const int n = int(job.closing.limits.size());
    // The bound is inclusive: 15 parameters give blocks of 8 and 7, while 16 give two full blocks
    // and a third whose lines hold just the leading blanks. Each value list needs an entry for
    // every limit line, since v is indexed without a check.
    for (int b = 0; b <= n / 8; ++b) {
        std::string names = "  ", numbers = "  ";
        for (int i = 8 * b; i < std::min(n, 8 * b + 8); ++i) {
            names += " " + Search_Name(job, i);
            numbers += Fmt_I(Search_Number(job, i), 9);
        }
        Search_Line(job, names, to);
        Search_Line(job, numbers, to);
        for (std::span<const float> v : values) {
            std::string line = "  ";
            for (int i = 8 * b; i < std::min(n, 8 * b + 8); ++i) line += Fmt_F(v[std::size_t(i)], 9, 4);
            Search_Line(job, line, to);
        }
    }
}

Search_Log::Search_Log(Job_State& job, const std::string& name)
    : file_(std::make_unique<LTCX_Files::Output_File>(LTCX_Files::To_Path(name))) {
    // One that cannot be made is named when it is committed; the search goes on.
    (void)job;
}

std::ostream& Search_Log::Out() { return file_->Stream(); }

void Search_Log::Commit(Job_State& job) {
    Commit_Run_Output(job, *file_);
}

std::string Log_Record(int n, std::span<const float> values) {
    std::string s = Fmt_I(n, 4);
    // Values past the 51st are dropped.
    for (std::size_t i = 0; i < values.size() && i < 51; ++i) s += Fmt_F(values[i], 10, 4);
    return s;
}

void Kept_Configurations(Job_State& job, std::string_view title, int phase, int num_ref, std::string_view cost_text,
                         int nsolu) {
    const int n = int(job.closing.limits.size());
    std::string head(title);
    while (!head.empty() && head.back() == ' ') head.pop_back();
    CONSOLE_LINE(job, "");
    WRITE_MESSAGE_VALUES(job, head, phase, 0.0f, 1);
    for (int u : {7, 8}) job.run.files.Out(u) << "\n     " << head << Fmt_I(phase, 3) << "\n\n";
    std::string refl = " -> Configuration parameters (       reflections):";
    // Index 30 is the first column after the bracket; six of the seven blanks are overwritten and
    // the last keeps the count off the word.
    refl.replace(30, 6, Fmt_I(num_ref, 6));
    CONSOLE_LINE(job, refl);
    for (int u : {7, 8}) job.run.files.Out(u) << refl << "\n\n";
    const auto& S = job.work.lsq.SOLUC;
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int q = 1; q <= std::min(nsolu, NSOL); ++q) {
        const std::string line = " Sol#:" + Fmt_I(q, 2) + std::string(cost_text) +
                                 Fmt_F(job.closing.RF2_LIST[std::size_t(q - 1)], 8, 3) + " :: ";
        CONSOLE_LINE(job, "   " + line);
        for (int u : {7, 8}) job.run.files.Out(u) << '\n' << line << '\n';
        for (int i = 0; i < n; ++i) {
            // SOLUC is read by refinement number, not by limit line position: number 7 is row 6,
            // the rank picks the column. A number below 1 becomes a huge unsigned index, fails the
            // test and shows as 0.
            const std::size_t k = std::size_t(Search_Number(job, i) - 1);
            v[std::size_t(i)] = k < S.extent[0] ? S(k, std::size_t(q - 1)) : 0.0f;
        }
        const std::span<const float> lists[1] = {v};
        Parameter_Blocks(job, lists);
    }
}

}  // namespace Korvel
