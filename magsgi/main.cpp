// magsgi [--no-wait]: the console menu on the magnetic space-group database.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "magsgi/magsgi.hpp"
#include "math/command_line.hpp"

// Reads the command line, ties one Magsgi_State to the standard streams and returns the result of
// Magsgi_Main as the exit code.
int main(int argc, char** argv) {
    constexpr LTCX_Command_Line::Program_Line line{.program = "magsgi",
                                                   .usage = "usage: magsgi [--no-wait]",
                                                   .version = "Magsgi (version 0.01)",
                                                   .no_wait = true,
                                                   .takes_words = false};
    const auto words = LTCX_Command_Line::Read_Command_Line(LTCX_Command_Line::Arguments(argc, argv), line,
                                                            std::cout, std::cerr);
    // A code set by the command-line reader ends the program before the menu or the database is
    // started.
    if (words.exit_code) return *words.exit_code;
    auto s = std::make_unique<Magsgi::Magsgi_State>();
    s->no_wait = words.no_wait;
    s->in = &std::cin;
    s->out = &std::cout;
    // Clearing writes an escape sequence, so redirected output must leave this off.
    s->clear_screen = isatty(fileno(stdout)) != 0;
    return Magsgi::Magsgi_Main(*s);
}
