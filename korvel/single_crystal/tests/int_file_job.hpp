// A job ready to read an integrated-intensity file (<data>.int) into
// pattern 1: messages recorded, small work arrays, the listing open.
#pragma once

#include <memory>
#include <string>

#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Testing {

inline Recording_Hooks* Int_File_Job(Job_State& job, const std::string& code = "job", const std::string& data = "data") {
    auto h = std::make_unique<Recording_Hooks>();
    Recording_Hooks* hooks = h.get();
    job.run.hooks = std::move(h);
    job.shell.CODEFIL[0] = code;
    job.shell.CODEFIL[1] = data;
    job.dims.NumPATT = 1;
    job.dims.MaxPOINT = 300;
    job.dims.MaxREFLX = 100;
    job.dims.MaxPARAM = 20;
    job.dims.MaxOVERL = 10;
    ALLOCATE_WORK_ARRAYS(job);
    OPEN_RUN_FILE(job, 2, 0, 1);  // the listing
    return hooks;
}

}  // namespace Korvel::Testing
