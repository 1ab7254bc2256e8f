// Routines declared by their owner folder but not built yet.
//
// Each has a body in its folder's pending.cpp that only calls Note_Pending;
// the issue that builds the routine deletes that body. RUN_JOB ends a run
// that reached one with " => Not yet built: " and the names, so a missing
// step never passes silently.
#pragma once

#include <string>
#include <string_view>

namespace Korvel {

struct Job_State;

// Records `name` once, in the order first reached.
void Note_Pending(Job_State& job, std::string_view name);
// " => Not yet built: " and the names recorded, separated by ", ".
std::string Pending_Message(const Job_State& job);

}  // namespace Korvel
