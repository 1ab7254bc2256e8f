// A small job in a scratch folder for the set-up tests: work arrays for a
// few thousand points, the listing and summary open, messages recorded.
#pragma once

#include <functional>
#include <string>

#include "state/fatal.hpp"

#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Testing {

struct Setup_Job {
    Temp_Folder dir{"setup"};
    Job_State job;
    Recording_Hooks* hooks = nullptr;

    // The work arrays are sized for `patterns` patterns.
    explicit Setup_Job(int max_point = 10000, int patterns = 1) {
        hooks = Record_Messages(job);
        job.dims.NumPATT = patterns;
        job.shell.CODEFIL[0] = "job";
        job.dims.MaxPOINT = max_point;
        job.dims.MaxREFLX = 100;
        job.dims.MaxOVERL = 100;
        job.dims.MaxPARAM = 50;
        ALLOCATE_WORK_ARRAYS(job);
        OPEN_RUN_FILE(job, 2, 0, 1);
    }
    // More patterns than the arrays were made for: made again for them.
    void Set_Patterns(int patterns) {
        job.dims.NumPATT = patterns;
        ALLOCATE_WORK_ARRAYS(job);
    }
    Pattern_Entry& P(int n = 1) { return job.patt.pattern[std::size_t(n - 1)]; }
    Setup_Pattern& S(int n = 1) { return job.setup.pattern[std::size_t(n - 1)]; }
    std::string Out() {
        return Channel_Text(job, 7);
    }
    std::string Sum() {
        return Channel_Text(job, 8);
    }
};

// The stop text of a call, empty when it does not stop.
inline std::string Stop_Of(const std::function<void()>& f) {
    try {
        f();
    } catch (const Run_Stop& e) {
        return e.what();
    }
    return "";
}

}  // namespace Korvel::Testing
