// The console program kv2k as a function: one job on its first argument.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace Korvel {

struct Job_State;

// `args` without the program name. Returns the exit code: 0 the job ran to
// its end, 1 it failed, 2 the command line was wrong.
int KV2K_MAIN(Job_State& job, std::span<const std::string> args, std::ostream& out);

}  // namespace Korvel
