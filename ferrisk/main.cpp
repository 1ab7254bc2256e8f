// ferrisk: the magnetic-group calculator.
#include <cstdio>
#include <memory>
#include <string>

#include "ferrisk/ferrisk.hpp"
#include "ui/program_line.hpp"
#ifdef FERRISK_QT
#include "ui/qt/qt_kit.hpp"
#endif

// Answers the program line, then builds the Qt kit and the state and runs Ferrisk_Main, whose
// result is the exit code. The display is checked before the kit is built, and the remaining words
// are judged after the kit has taken its own. Without FERRISK_QT it prints a message and returns
// 1.
int main(int argc, char** argv) {
    constexpr LTCX_UI::Program_Line line{.program = "ferrisk",
                                         .usage = "usage: ferrisk",
                                         .version = "Ferrisk (version 1.1)",
                                         .takes_words = false};
    if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
#ifdef FERRISK_QT
    if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    if (const auto words = LTCX_UI::Program_Words(argc, argv, line); words.exit_code) return *words.exit_code;
    auto s = std::make_unique<Ferrisk::Ferrisk_State>();
    return Ferrisk::Ferrisk_Main(kit, *s);
#else
    std::fputs("ferrisk: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
