#include "ui/program_line.hpp"

#include <iostream>

namespace LTCX_UI {

std::optional<int> Answer_Program_Line(int argc, char** argv, const Program_Line& line, std::ostream& out,
                                       std::ostream& err) {
    // The kit's options and their values still stand on the line: words of
    // one dash, and words at all, wait for the second step.
    Program_Line early = line;
    early.single_dash_words = true;
    early.takes_words = true;
    return LTCX_Command_Line::Read_Command_Line(LTCX_Command_Line::Arguments(argc, argv), early, out, err)
        .exit_code;
}

std::optional<int> Answer_Program_Line(int argc, char** argv, const Program_Line& line) {
    return Answer_Program_Line(argc, argv, line, std::cout, std::cerr);
}

Command_Line Program_Words(int argc, char** argv, const Program_Line& line, std::ostream& out,
                           std::ostream& err) {
    return LTCX_Command_Line::Read_Command_Line(LTCX_Command_Line::Arguments(argc, argv), line, out, err);
}

Command_Line Program_Words(int argc, char** argv, const Program_Line& line) {
    return Program_Words(argc, argv, line, std::cout, std::cerr);
}

}  // namespace LTCX_UI
