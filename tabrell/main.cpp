// tabrell [control file]
#include <cstdio>
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "tabrell/editor.hpp"
#include "ui/program_line.hpp"
#ifdef TABRELL_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    constexpr LTCX_UI::Program_Line line{
        .program = "tabrell", .usage = "usage: tabrell [control file]", .version = "Tabrell (version 2.00)"};
    // An empty optional means start-up goes on; a value is the exit code of an invocation already
    // answered here, before the kit is built.
    if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
#ifdef TABRELL_QT
    if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    // Read only after the kit is built, so the words no longer hold options that belong to the
    // kit.
    auto words = LTCX_UI::Program_Words(argc, argv, line);
    if (words.exit_code) return *words.exit_code;
    return Tabrell::TABRELL_MAIN(kit, words.words);
#else
    std::fputs("tabrell: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
