// glyptor: the space-group calculator.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "glyptor/glyptor.hpp"
#include "ui/program_line.hpp"
#ifdef GLYPTOR_QT
#include "ui/qt/qt_kit.hpp"
#endif

// Answers the command line, then either runs the dialog on a Qt kit with a heap-held state whose
// trace goes to standard output, or, built without GLYPTOR_QT, prints a notice and returns 1.
int main(int argc, char** argv) {
    constexpr LTCX_UI::Program_Line line{.program = "glyptor",
                                         .usage = "usage: glyptor",
                                         .version = "Glyptor (version 1.0)",
                                         .takes_words = false};
    if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
#ifdef GLYPTOR_QT
    if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    // Checked only after the kit has taken its own options out, so that they are not counted as
    // stray words.
    if (const auto words = LTCX_UI::Program_Words(argc, argv, line); words.exit_code) return *words.exit_code;
    auto s = std::make_unique<Glyptor::Glyptor_State>();
    s->trace = &std::cout;
    return Glyptor::Glyptor_Main(kit, *s);
#else
    std::fputs("glyptor: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
