// The run state of one run (the shell's state, Shell_State, is in
// state/shell_state.hpp).
//
// Run_State is the run's own state: its error, its open files, its clock,
// its messages. The programs that edit control files reach the little of it
// they need (the error a reader set, where messages go) through
// state/run_outcome.hpp, not this header.
// RUN_JOB starts the per-run fields afresh, so nothing one job set reaches
// the next one.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "state/bounds.hpp"
#include "state/message_hooks.hpp"
#include "state/shell_state.hpp"

namespace LTCX_Files {
class Job_Lock;
}

namespace Korvel {

class Run_Files;

// The run clock: a monotonic clock, so a run across midnight or a month's
// end, or a change of the system time, still reports its real duration.
struct Run_Clock {
    std::chrono::steady_clock::time_point start{};
    bool started = false;
};

// The eight date values of the last date query: year, month, day, minutes
// from UTC, hour, minute, second, millisecond.
using Date_Values = std::array<int, 8>;

struct Run_State {
    Run_State();
    ~Run_State();
    Run_State(const Run_State&) = delete;
    Run_State& operator=(const Run_State&) = delete;

private:
    // The open files, held apart: a unit that names no run file does not
    // rebuild with state/run_files.hpp.
    std::unique_ptr<Run_Files> files_;

public:

    // The run's error flag and text (512 characters at most).
    bool RUN_ERROR = false;
    std::string RUN_ERROR_TEXT;
    // The file that OPEN_RUN_FILE last tried, and its channel; why it could
    // not be opened, as the system said it (blank when it gave no reason).
    std::string RUN_FILE_NAME, RUN_FILE_REASON;
    int RUN_FILE_CHANNEL = 0;
    // Per-pattern name suffixes (file code 1000) and the suffix of the last call.
    bool PATTERN_SUFFIX_ON = false;
    std::string PATTERN_SUFFIX;
    // Code 6 fell back to another name (read by code 10).
    int HKL_FALLBACK_USED = 0;
    // The run's values went to .new and the control file was kept (a run
    // that ended worse than it started): the reflection files a
    // profile-matching phase of it reads are kept too, and the run's own
    // take the name with ".new" after it (code 10).
    bool CONTROL_FILE_KEPT = false;
    // Set when an extinction correction had to be fixed to 1.0 (120 characters).
    bool EXTINCTION_WARNING = false;
    std::string EXTINCTION_WARNING_TEXT;
    // Counted bytes of the dynamically sized arrays held now.
    std::int64_t ARRAY_MEMORY = 0;
    // Allocations beyond this many counted bytes fail like a refused
    // allocation; by default the memory the process may take (the machine's,
    // or its limits'), so an oversized korvel.dim is reported instead of
    // ending in the out-of-memory killer.
    std::int64_t ARRAY_MEMORY_LIMIT;
    // The limit that default came from ("the control group ..."), named by
    // a refusal while ARRAY_MEMORY_LIMIT is still that default.
    LTCX_Threads::Memory_Room ARRAY_MEMORY_ROOM;
    // The dimension file the work arrays were sized by (empty: the standard
    // dimensions), for the message of an allocation that fails, and the line
    // each of MaxPOINT, MaxREFLX, MaxPARAM and MaxOVERL was read from (0:
    // its standard value), for a stop that a dimension causes.
    std::string DIMENSION_FILE;
    std::array<int, 4> DIMENSION_LINE{};
    // Why the control file written back could not be kept as its .old (a
    // file-size limit, a quota, a full disk), set by WRITE_KVC; blank else.
    std::string KVC_NOT_KEPT;
    // Where a korvel.dim would be read from (the current folder's, then the
    // KORVEL folder's; the latter blank where KORVEL is unset).
    std::string DIMENSION_PLACES;
    // Clock and date texts.
    Run_Clock clock;
    Date_Values DATE_VALUES{};
    std::string RUN_DATE_TEXT;      // 70 characters
    // The run's random generator: the seed given last (the draws come from
    // the library's uniform stream, which SET_RANDOM_SEED restarts).
    std::array<int, 2> random_seed{};
    // Open files by channel (state/run_files.hpp).
    Run_Files& files;
    // The stream of an open channel (an unopened one writes nowhere), for
    // code that writes to a channel and needs nothing else of Run_Files.
    std::ostream& Out(int channel);
    // Where messages go.
    std::unique_ptr<Message_Hooks> hooks;
    // Routines reached that are not built yet, in the order first reached.
    std::vector<std::string> pending;
    // The control-file place of each phase's line of structure type and
    // profile code (" => Control file: <name>, line <n>"), which the
    // refusals of a structure type name; empty for a phase not read from a
    // file.
    std::array<std::string, NPHT> Phase_Codes_Place{};
    // The files the run should have written and could not, each named with
    // its reason (FILE_NOT_WRITTEN): the run that leaves any is failed.
    std::vector<std::string> unwritten;
    // The text of the stop that ended the last run, if it failed.
    std::string stop_text;
    // The lock of a series on its control file, held from the copy of its
    // start to its end; a run of the series takes no lock of its own.
    std::unique_ptr<LTCX_Files::Job_Lock> series_lock;
    // The job's final global Chi2, set by the final output; the shells
    // report it after each job of a series.
    float GLOBAL_CHI2 = 0.0f;
};

}  // namespace Korvel
