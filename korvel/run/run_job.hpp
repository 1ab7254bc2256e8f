// One refinement run, from its control file to its output files.
#pragma once

#include <optional>

namespace Korvel {

struct Job_State;

enum class Run_Status { finished, failed };

// Runs the job CODEFIL(0): mode 1 reads <code>.new, any other <code>.kvc;
// `flag` goes to READ_KVC unchanged. A stop anywhere in the run (a failed
// open, a reading error, a routine not built yet, STOP_WARNING with its stop
// flag) ends the run: its files are closed, the listing and summary keep
// what was written and end with the stop's text, every other file written
// by the run is discarded, and the result is failed (the text in
// Run_State::stop_text).
Run_Status RUN_JOB(Job_State& job, int mode, std::optional<int> flag = std::nullopt);

}  // namespace Korvel
