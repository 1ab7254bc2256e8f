// The stop file korvel.tmp, which the plotter writes to end a refinement:
// "KORVEL STOP REQUIRED" fails the run, "KORVEL FINISH REQUIRED" ends its
// cycles with the final calculations. The file is left in place, so a
// request counts only when the file changed after the run started: an old
// request never stops a later run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Korvel {

struct Job_State;

// What the stop file was when the run started.
struct Stop_File_State {
    bool exists = false;
    std::filesystem::file_time_type written{};
    std::uintmax_t size = 0;
    std::string first_line;
};

// $KORVEL/korvel.tmp, or korvel.tmp in the current folder when KORVEL is
// unset or blank.
std::string Stop_File_Path(char dir_sep);
// The file as it stands now (its first line, left-adjusted).
Stop_File_State Read_Stop_File(const std::string& path);

// The poll after a cycle: a stop request fails the run through STOP_WARNING
// ("KORVEL INTERRUPTED"); a finish request sets `cycle` to NCY + 1. Nothing
// happens when the file is missing, empty, unreadable, unchanged since
// `at_start` or holds any other text.
void CHECK_STOP_REQUEST(Job_State& job, const Stop_File_State& at_start, int& cycle);

}  // namespace Korvel
