/*
 * Writes messages and reads pauses through one shared set of streams, looked up at each call, so a
 * redirection takes effect from the next message on. The two ways of ending a run throw instead of
 * exiting, leaving the exit to the program's main.
 */
#include "messages_console/messages_console.hpp"

#include <iostream>

#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"

namespace LTCX_Messages_Console {

using LTCX_Text::Trimmed;

// The returned reference is to the one static object, so assigning to its fields redirects every
// routine here. The stream pointers are not owned and must outlive their use.
Console_Streams& Console() {
    static Console_Streams streams{&std::cout, &std::cin, false};
    return streams;
}

namespace {

void Read_Line() {
    if (Console().no_wait) return;
    std::string line;
    LTCX_Lines::Get_Line(*Console().in, line);  // the end of the input ends the wait
}

}  // namespace

void Print_Info(std::string_view text, std::ostream* unit) {
    (unit ? *unit : *Console().out) << " => " << text << '\n';
}

void Print_Scroll_Line(std::string_view text) {
    std::ostream& out = *Console().out;
    // Beyond this test text has at least one character, so text[0] can be read.
    if (Trimmed(text).empty())
        out << "  \n";
    else if (text[0] == '=' || (text.size() > 1 && text[1] == '='))
        out << Trimmed(text) << '\n';
    else
        out << " =>" << Trimmed(text) << '\n';
}

void Wait_For_Enter(std::optional<std::string_view> text) {
    std::ostream& out = *Console().out;
    out << " \n";
    if (text) out << *text;
    // The prompt ends without a newline, so it is flushed before the read.
    out << std::flush;
    Read_Line();
}

void Print_Text(std::string_view text) { *Console().out << Trimmed(text) << '\n'; }

void Print_Error(std::string_view message, std::ostream* unit, std::optional<std::string_view> routine, bool fatal) {
    std::ostream& out = unit ? *unit : *Console().out;
    if (routine) out << " => Error in Subroutine: " << Trimmed(*routine) << '\n';
    out << " => Message Error: " << Trimmed(message) << '\n';
    if (!fatal) return;
    out << " => Fatal error: the program stops here.\n";
    if (!Console().no_wait) *Console().out << "\n => Press <enter> to finish " << std::flush;
    // Returns at once with no_wait; the exception follows either way.
    Read_Line();
    throw Fatal_Error(std::string(Trimmed(message)));
}

void Finish_Program(int exit_code) {
    if (!Console().no_wait) {
        *Console().out << " => Press <Enter> to finish ..." << std::flush;
        Read_Line();
        *Console().out << '\n';
    }
    *Console().out << std::flush;
    // Program_Finished does not derive from std::exception, so a handler for that type does not
    // catch it.
    throw Program_Finished{exit_code};
}

}  // namespace LTCX_Messages_Console
