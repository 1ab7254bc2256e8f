/*
 * Sorts a program's arguments into plain words, accepted options and at most one outcome that ends
 * the run, then prints the text for that outcome. Split_Command_Line decides without printing;
 * Read_Command_Line calls it and writes. An empty exit_code means carry on, 0 that a request such
 * as --help was answered, 2 that the line was refused.
 */
#include "math/command_line.hpp"
#include "math/ascii.hpp"

#include <algorithm>
#include <cctype>

namespace LTCX_Command_Line {

namespace {

bool Digit(char c) { return LTCX_Ascii::Is_Digit(c); }

// "-2", "-0.5", "-.5": a value, not an option.
bool Negative_Number(std::string_view w) {
    // Only the start is checked, so "-2x" also counts as a value, while "-" and "-." do not.
    return w.size() > 1 && w[0] == '-' && (Digit(w[1]) || (w[1] == '.' && w.size() > 2 && Digit(w[2])));
}

bool Answered(std::string_view w) { return w == "--help" || w == "-h" || w == "--version"; }

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int k = 1; k < argc && argv[k]; ++k) args.emplace_back(argv[k]);
    return args;
}

Command_Line Split_Command_Line(std::span<const std::string> args, const Program_Line& line) {
    Command_Line c;
    bool options = true;
    for (const std::string& w : args) {
        // The empty test must precede w[0]. After "--" this branch takes every argument, even
        // "--help".
        if (!options || w == "-" || w.empty() || w[0] != '-' || Negative_Number(w)) {
            c.words.push_back(w);
        } else if (w == "--") {
            options = false;
        } else if (Answered(w) || (w == "--keywords" && !line.keywords.empty())) {
            // --help and --version win wherever they stand; the first of them answers.
            if (!c.exit_code || *c.exit_code != 0) c.exit_code = 0, c.option = w;
        } else if (line.no_wait && w == "--no-wait") {
            c.no_wait = true;
        } else if (std::find(line.own_options.begin(), line.own_options.end(), w) != line.own_options.end() ||
                   (line.single_dash_words && w[1] != '-')) {
            // Kept among the words in the order given. Reading w[1] is valid because a lone "-"
            // was taken above.
            c.words.push_back(w);
        } else if (!c.exit_code) {
            // The first unknown option is the one reported; a later --help still replaces it with
            // code 0.
            c.exit_code = 2, c.option = w;
        }
    }
    // An unknown option or an answered request outranks a stray word.
    if (!line.takes_words && !c.words.empty() && !c.exit_code)
        c.exit_code = 2, c.option = c.words[0], c.word_refused = true;
    // Cleared last, since the refused word is copied from words[0] just above.
    if (c.exit_code) c.words.clear();
    return c;
}

Command_Line Read_Command_Line(std::span<const std::string> args, const Program_Line& line, std::ostream& out,
                               std::ostream& err) {
    const auto with_new_line = [](std::ostream& s, std::string_view text) {
        s << text;
        if (text.empty() || text.back() != '\n') s << '\n';
    };
    Command_Line c = Split_Command_Line(args, line);
    // An empty exit_code equals neither 2 nor 0, so nothing is printed when the run goes on.
    if (c.exit_code == 2) {
        err << line.program << (c.word_refused ? ": unexpected word " : ": unknown option ") << c.option
            << '\n';
        with_new_line(err, line.usage);
        err.flush();
    } else if (c.exit_code == 0 && c.option == "--keywords") {
        LTCX_Keyword_Table::Write_Samples(line.keywords, out);
        out.flush();
    } else if (c.exit_code == 0) {
        with_new_line(out, c.option == "--version" ? line.version : line.usage);
        out.flush();
    }
    return c;
}

}  // namespace LTCX_Command_Line
