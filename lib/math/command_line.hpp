// The command line of every program of the suite, console and desktop
// alike. --help (or -h) and --version are answered wherever they stand
// before "--"; --no-wait is taken by the programs that pause for Enter; any
// other word beginning with '-' is an option the program does not take and
// is refused with the usage, so that an option is never opened as a file.
// Words after "--", "-" alone, negative numbers and the words the program
// itself reads that begin with '-' (`own_options`) are the program's. A
// program whose input is keyword lines (`keywords`) answers --keywords with
// the lines that try each keyword (math/keyword_table.hpp), for the tests
// that put them into its worked example.
//
//     constexpr LTCX_Command_Line::Program_Line Line{
//         .program = "quillane", .usage = " usage: quillane [code] [--no-wait]",
//         .version = "quillane (version 2.1)", .no_wait = true};
//     const auto line = LTCX_Command_Line::Read_Command_Line(args, Line, out, out);
//     if (line.exit_code) return *line.exit_code;
//     Run(line.words, line.no_wait);
//
// Desktop programs read it through LTCX_UI (ui/program_line.hpp), which
// leaves the kit's own options to the kit.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "math/keyword_table.hpp"

namespace LTCX_Command_Line {

struct Program_Line {
    std::string_view program;  // heads a refusal: "<program>: unknown option <word>"
    std::string_view usage;    // the answer to --help, and the end of a refusal
    std::string_view version;  // the answer to --version
    bool no_wait = false;      // the program takes --no-wait
    // Words beginning with '-' that the program reads itself ("-file").
    std::span<const std::string_view> own_options = {};
    // Every word beginning with a single '-' is the program's own (for a
    // program that reads such words by their first letters).
    bool single_dash_words = false;
    // False for a program that asks for everything itself: a word on its
    // line is refused too.
    bool takes_words = true;
    // The keywords of its input, for --keywords (none: the option is refused).
    std::span<const LTCX_Keyword_Table::Keyword_Row> keywords = {};
};

struct Command_Line {
    std::vector<std::string> words;  // the program's words, in order
    bool no_wait = false;            // --no-wait stood anywhere on the line
    // Set when the program ends at once with it: 0 for --help or --version
    // (answered), 2 for an option (or a word) the program does not take
    // (refused).
    std::optional<int> exit_code;
    std::string option;         // the option answered or refused (or the word)
    bool word_refused = false;  // the refusal is of a word
};

// The words after the program's name.
std::vector<std::string> Arguments(int argc, char** argv);

// The words sorted; nothing written.
Command_Line Split_Command_Line(std::span<const std::string> args, const Program_Line& line);

// Split_Command_Line with its answer written: the usage or the version on
// `out`; a refusal ("<program>: unknown option <word>", or "unexpected
// word", then the usage) on `err`. Each ends with a new line.
Command_Line Read_Command_Line(std::span<const std::string> args, const Program_Line& line, std::ostream& out,
                               std::ostream& err);

}  // namespace LTCX_Command_Line
