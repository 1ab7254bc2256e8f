// sievra [input file]: the space-group checker.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sievra/sievra.hpp"
#include "ui/program_line.hpp"
#ifdef SIEVRA_QT
#include "ui/qt/qt_kit.hpp"
#endif

// Answers the command line's own options first, then builds the Qt kit and hands the remaining
// words to Sievra_Main, whose result is the exit status; a build without Qt prints a message and
// returns 1.
int main(int argc, char** argv) {
    constexpr LTCX_UI::Program_Line line{
        .program = "sievra", .usage = "usage: sievra [input file]", .version = "Sievra (version 0.01)"};
    if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
#ifdef SIEVRA_QT
    if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    // Read after the kit is built, so its options are not taken for an input file.
    const auto words = LTCX_UI::Program_Words(argc, argv, line);
    if (words.exit_code) return *words.exit_code;
    auto s = std::make_unique<Sievra::Sievra_State>();
    return Sievra::Sievra_Main(kit, *s, words.words);
#else
    std::fputs("sievra: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
