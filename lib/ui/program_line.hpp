// The command line of a desktop program (the rules of every program's line
// in math/command_line.hpp), read in two steps around the start of the kit.
// Before it, with no display needed: --help and --version answered, an
// unknown option of two dashes refused. Once the kit has taken its own
// options out of argv (Qt's -platform and the like, given with one dash),
// what is left is the program's, and any other option is refused rather
// than opened as a file.
//
//     if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, Line)) return *code;
//     LTCX_UI::Qt_Kit kit(argc, argv);
//     const auto line = LTCX_UI::Program_Words(argc, argv, Line);
//     if (line.exit_code) return *line.exit_code;
//     Program_Main(kit, line.words);
#pragma once

#include <optional>
#include <ostream>

#include "math/command_line.hpp"

namespace LTCX_UI {

using LTCX_Command_Line::Command_Line;
using LTCX_Command_Line::Program_Line;

// Before the kit starts: the exit code when the program ends here, the
// answers on `out` (standard output), refusals on `err` (standard error).
std::optional<int> Answer_Program_Line(int argc, char** argv, const Program_Line& line, std::ostream& out,
                                       std::ostream& err);
std::optional<int> Answer_Program_Line(int argc, char** argv, const Program_Line& line);

// After the kit took its options out of argv: the program's words, or
// exit_code 2 for an option (or a word) it does not take.
Command_Line Program_Words(int argc, char** argv, const Program_Line& line, std::ostream& out,
                           std::ostream& err);
Command_Line Program_Words(int argc, char** argv, const Program_Line& line);

}  // namespace LTCX_UI
