// One refinement run, from its control file to its output files.
#pragma once

#include <optional>

#include "state/cycle_tables.hpp"
#include "state/entry_points.hpp"

namespace Korvel {

struct Job_State;

enum class Run_Status { finished, failed };

// The real routines of every task folder: the run's entry points and the
// routines of the cycle.
Entry_Points Default_Entry_Points();
Cycle_Routines Default_Cycle_Routines();
// Binds them into the job wherever a caller has not bound its own (a shell's
// step, a test's fake): RUN_JOB does it first, so a fresh Job_State runs.
void Bind_Default_Routines(Job_State& job);

// Runs the job CODEFIL(0): mode 1 reads <code>.new, any other <code>.kvc;
// `flag` goes to READ_KVC unchanged. A stop anywhere in the run (a failed
// open, a reading error, a routine not built yet, STOP_WARNING with its stop
// flag) ends the run: its files are closed, the listing and summary keep
// what was written and end with the stop's text, every other file written
// by the run is discarded, and the result is failed (the text in
// Run_State::stop_text).
Run_Status RUN_JOB(Job_State& job, int mode, std::optional<int> flag = std::nullopt);

}  // namespace Korvel
