/*
 * Lets a running job be ended from outside by comparing two readings of a small file. The reading
 * taken at the start is the baseline, and CHECK_STOP_REQUEST sets a fresh one against it after a
 * cycle, so both must come from the same path.
 */
#include "gui/stop_file.hpp"

#include <cstdlib>
#include <fstream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "math/line_ends.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"

namespace Korvel {

using LTCX_Text::Stripped;

std::string Stop_File_Path(char dir_sep) {
    const char* k = std::getenv("KORVEL");
    std::string folder = k ? std::string(LTCX_Text::Trimmed(k)) : std::string();
    if (Stripped(folder).empty()) return "korvel.tmp";
    return folder + dir_sep + "korvel.tmp";
}

Stop_File_State Read_Stop_File(const std::string& path) {
    Stop_File_State s;
    std::error_code ec;
    const auto p = LTCX_Files::To_Path(path);
    if (!std::filesystem::is_regular_file(p, ec)) return s;
    s.exists = true;
    s.written = std::filesystem::last_write_time(p, ec);
    s.size = std::filesystem::file_size(p, ec);
    // On failure file_size returns the largest uintmax_t, so 0 replaces it.
    if (ec) s.size = 0;
    std::ifstream in(p);
    std::string line;
    if (in && LTCX_Lines::Get_Line(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 256) line.resize(256);
        s.first_line = std::string(Stripped(line));
    }
    return s;
}

void CHECK_STOP_REQUEST(Job_State& job, const Stop_File_State& at_start, int& cycle) {
    const Stop_File_State now = Read_Stop_File(Stop_File_Path(job.shell.DIR_SEP));
    if (!now.exists || now.first_line.empty()) return;
    // One difference is enough: the same request written again counts through its new time.
    const bool changed = !at_start.exists || now.written != at_start.written || now.size != at_start.size ||
                         now.first_line != at_start.first_line;
    if (!changed) return;
    if (now.first_line == "KORVEL STOP REQUIRED") STOP_WARNING(job, "KORVEL INTERRUPTED", true);
    else if (now.first_line == "KORVEL FINISH REQUIRED") cycle = job.kvc.NCY + 1;
}

}  // namespace Korvel
