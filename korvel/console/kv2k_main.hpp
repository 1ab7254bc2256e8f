// The console program kv2k as a function: the command line or the
// dialogue, the banner, the log mode, the job loop and the sequential mode.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>

namespace Korvel {

struct Job_State;

struct Kv2k_Options {
    std::string platform_tag = "LIN";  // chooses the banner's platform line
    bool no_wait = false;              // pauses for Enter return at once (--no-wait, tests)
};

// `args` without the program name; the console is `out`, replies come from
// the job's hooks. Returns the exit code: 0 after " => END", 1 a job or the
// series failed (or the input ended where a reply was needed), 2 the command
// line was wrong.
int KV2K_MAIN(Job_State& job, std::span<const std::string> args, std::ostream& out,
              const Kv2k_Options& options = {});

// The arguments joined into one line, an argument holding a blank in quotes.
std::string Command_Text(std::span<const std::string> args);

// The series' parameters when the first argument starts a sequential run
// (any word whose first three letters are "cyc" or "seq", in any case:
// seq, SEQUENTIAL, cycles): the words after it as Command_Text joins them,
// "" when there are none. Nothing when the first argument is a job.
std::optional<std::string> Series_Command(std::span<const std::string> args);

}  // namespace Korvel
