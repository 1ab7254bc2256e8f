// The library's messages on a console: an information line, a line of a
// scrolling text, a pause for Enter, a plain text line and an error report
// that may end the program. The GUI programs link message boxes with the
// same roles instead.
#pragma once

#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace LTCX_Messages_Console {

// Where the routines write and read: standard output and input unless a
// program (or a test) points them elsewhere; with no_wait every pause for
// Enter returns at once, and the pauses at the end of a run (Finish_Program,
// a fatal Print_Error) show no prompt either.
struct Console_Streams {
    std::ostream* out;
    std::istream* in;
    bool no_wait = false;
};
Console_Streams& Console();

// The fatal end of Print_Error: the program's main turns it into exit 1.
struct Fatal_Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// " => " + text, trailing blanks kept, on `unit` (the console when absent).
void Print_Info(std::string_view text, std::ostream* unit = nullptr);
// A blank text gives two blanks; a text whose first or second character is
// "=" stands as it is; any other follows " =>" (trailing blanks removed).
void Print_Scroll_Line(std::string_view text);
// A line with one blank, the text (the cursor stays on its line), then one
// line of input. The end of the input ends the wait; it is no error.
void Wait_For_Enter(std::optional<std::string_view> text = std::nullopt);
// The text without trailing blanks, as one line.
void Print_Text(std::string_view text);
// " => Error in Subroutine: " + routine (when given) and " => Message Error: "
// + message on `unit`; when fatal, " => Fatal error: the program stops
// here.", the Enter prompt on the console (not in the no-wait mode), then
// Fatal_Error is thrown.
void Print_Error(std::string_view message, std::ostream* unit = nullptr,
                 std::optional<std::string_view> routine = std::nullopt, bool fatal = false);

// The end of a program: thrown by Finish_Program, caught by the program's
// main (or by a test), which returns the exit code.
struct Program_Finished {
    int exit_code = 0;
};
// " => Press <Enter> to finish ..." on the console and the wait (neither in
// the no-wait mode; the end of input ends the wait), then the end of the
// program with exit_code: 0 after a normal end, 1 after an abnormal one or a
// fatal error.
[[noreturn]] void Finish_Program(int exit_code = 0);

}  // namespace LTCX_Messages_Console
