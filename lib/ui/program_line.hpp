// The command line of a desktop program. --help (or -h) and --version are
// answered before any window opens, wherever they stand; the kit then takes
// its own options (Qt's -platform and the like) out of argv; what is left
// is the program's: file names, "--" ending the options, and any other
// option refused with a message rather than opened as a file.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace LTCX_UI {

// The words after the program's name.
std::vector<std::string> Program_Arguments(int argc, char** argv);

// True when the line asks for the usage or the version: written to `out`.
bool Answer_Help(const std::vector<std::string>& args, std::string_view usage, std::string_view version,
                 std::ostream& out);

// The files named (after the kit took its options); false, with a line on
// `err` naming the program, the option and the usage, for an option the
// program does not know.
bool Program_Files(const std::vector<std::string>& args, std::string_view program, std::string_view usage,
                   std::vector<std::string>& files, std::ostream& err);

}  // namespace LTCX_UI
