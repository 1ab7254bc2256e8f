// What a program that reads and writes control files without running a job
// (the editor, the converter) reads and sets of the run's state: the error
// that a reader or a writer reported, the routines not yet built that it
// reached, where its messages go, and the final Chi2 that a written file's
// head line gives. The rest of the run's state (its files, its clock, its
// memory) stays behind state/run_state.hpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "state/message_hooks.hpp"

namespace Korvel {

struct Job_State;

// The error flag and its text (RUN_ERROR, RUN_ERROR_TEXT).
bool Run_Failed(const Job_State& job);
const std::string& Run_Error_Text(const Job_State& job);
// Lowers the flag and blanks its text, before a step whose error is read.
void Clear_Run_Error(Job_State& job);
// Raises the flag with `text`, as a routine that failed does.
void Set_Run_Error(Job_State& job, std::string_view text);
// The routines reached that are not built yet, in the order first reached.
const std::vector<std::string>& Pending_Routines(const Job_State& job);
// Where the messages of the job go from now on.
void Set_Message_Hooks(Job_State& job, std::unique_ptr<Message_Hooks> hooks);
// The job's final global Chi2 (GLOBAL_CHI2).
float Global_Chi2(const Job_State& job);
void Set_Global_Chi2(Job_State& job, float chi2);

}  // namespace Korvel
