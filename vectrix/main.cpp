// vectrix: the propagation-vector search from satellite peak positions.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "math/command_line.hpp"
#include "vectrix/keywords.hpp"
#include "vectrix/vectrix.hpp"

// An exit code that the command line sets ends the run before any state is built; otherwise the
// state gets its streams and goes to Vectrix_Main with the words.
int main(int argc, char** argv) {
    constexpr LTCX_Command_Line::Program_Line line{.program = "vectrix",
                                                   .usage = "usage: vectrix [--no-wait] [code | file.sat]",
                                                   .version = "Vectrix (version 1.0)",
                                                   .no_wait = true,
                                                   .keywords = Vectrix::Keywords};
    const auto words = LTCX_Command_Line::Read_Command_Line(LTCX_Command_Line::Arguments(argc, argv), line,
                                                            std::cout, std::cerr);
    if (words.exit_code) return *words.exit_code;
    auto s = std::make_unique<Vectrix::Vectrix_State>();
    // Vectrix_Main writes through console at once, so it must be set before the call; a null
    // console_in would merely count as empty answers.
    s->console = &std::cout;
    s->console_in = &std::cin;
    return Vectrix::Vectrix_Main(words.words, *s, !words.no_wait);
}
