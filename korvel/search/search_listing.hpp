// The lines the searches write: blocks of 8 search parameters (names,
// numbers, values), the log files of the annealing and the kept
// configurations.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "math/files.hpp"

namespace Korvel {

struct Job_State;

// Where a line goes: the screen (the run's console) and the listing units 7 and 8.
struct Line_Targets {
    bool screen = true, listing = true;
};
void Search_Line(Job_State& job, std::string_view line, Line_Targets to = {});

// The name of search parameter i as the logs show it (8 characters).
std::string Search_Name(const Job_State& job, int i);

// N div 8 + 1 blocks of the N search parameters: names (2X, 8(1X, A8)),
// numbers (2X, 8I9) and one line (2X, 8F9.4) per value list.
void Parameter_Blocks(Job_State& job, std::span<const std::span<const float>> values, Line_Targets to = {});

// One log file of a run (the .anl or .cfg of the annealing): written in
// place of the old file only when closed normally.
class Search_Log {
public:
    Search_Log(Job_State& job, const std::string& name);
    std::ostream& Out();
    void Commit(Job_State& job);

private:
    std::unique_ptr<LTCX_Files::Output_File> file_;
};

// A log record: (I4, 51F10.4), the values after the first.
std::string Log_Record(int n, std::span<const float> values);

// The kept configurations of a phase: the title, the reflection count and
// per rank the cost line and its block of values; `cost_text` is the label
// between the rank and the cost (" RF2=" or " <label>: ").
void Kept_Configurations(Job_State& job, std::string_view title, int phase, int num_ref, std::string_view cost_text,
                         int nsolu);

}  // namespace Korvel
