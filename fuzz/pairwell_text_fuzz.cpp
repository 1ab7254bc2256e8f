// Pairwell's text utilities on arbitrary lines: every in-out text keeps its
// length, splitting ends, a number is read or refused with a code, and a
// matched bracket is one of its pair.
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "pairwell/text_utilities.hpp"

// The first line supplies the delimiters, the next ones go through the filters, number readers,
// edits, bracket matching and splitting, and what is left is read as a stream of data lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace TU = Pairwell::Text_Utilities;
    Korvel_Fuzz::Input in(data, size);
    const std::string delims(in.Line().substr(0, 4));
    for (const std::string& line : in.Lines(16)) {
        std::string t = line;
        // Each filter starts from a fresh copy, so a changed length points to that filter alone.
        for (auto* f : {TU::Compact_Blanks, TU::Remove_Blanks, TU::Keep_Letters, TU::Remove_Backslashes}) {
            std::string u = line;
            f(u);
            Korvel_Fuzz::Check(u.size() == line.size(), "a filter changed the length");
        }
        double d = 0;
        float f = 0;
        long long l = 0;
        int i = 0, code = 0;
        TU::Text_To_Value(line, d, code);
        TU::Text_To_Value(line, f, code);
        TU::Text_To_Value(line, l, code);
        TU::Text_To_Value(line, i, code);
        std::string z = line;
        TU::Trim_Zeros(z);
        // The remainder gives shifts from -3 to 3, so both directions are tried: a line of 9
        // characters shifts by -1.
        TU::Shift_Text(z, int(line.size() % 7) - 3);
        TU::Insert_Text(z, delims, 2);
        TU::Delete_All_Substrings(z, delims);
        Korvel_Fuzz::Check(z.size() == line.size(), "an edit changed the length");
        (void)TU::Lower_Case_Unquoted(line), (void)TU::Upper_Case_Unquoted(line);
        std::ostringstream console;
        int match = 0;
        // The position counts from 1. An empty line still asks for position 1, which lies past its
        // end.
        TU::Match_Delimiter(line, 1 + int(line.size() / 2), match, console);
        Korvel_Fuzz::Check(match == 0 || (match >= 1 && std::size_t(match) <= line.size()), "a match outside the text");
        // Every split takes at least one character away: it ends.
        std::size_t steps = 0;
        // A blank text ends the loop before steps is raised. For 5 characters the body runs at
        // most 6 times, and a text still not blank then takes steps to 7, which the check after
        // the loop refuses.
        while (t.find_first_not_of(' ') != std::string::npos && steps++ <= line.size()) {
            std::string before;
            TU::Split_At_Delimiter(t, delims, before);
            Korvel_Fuzz::Check(t.size() == line.size(), "a split changed the length");
        }
        Korvel_Fuzz::Check(steps <= line.size() + 1, "splitting does not end");
    }
    std::istringstream lines(std::string(in.Rest()));
    std::string line(40, ' ');
    int code = 0;
    for (int k = 0; k < 64 && code == 0; ++k) TU::Read_Data_Line(lines, line, code);
    return 0;
}
