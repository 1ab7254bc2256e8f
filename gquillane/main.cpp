// gquillane [control file]: the window front end of quillane.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gquillane/gquillane.hpp"
#include "ui/program_line.hpp"
#ifdef GQUILLANE_QT
#include "ui/qt/qt_kit.hpp"
#endif

// Settles whatever can end the program early, then hands the kit, a fresh state and the remaining
// words to GQuillane_Main, whose result is the exit code; without Qt it ends with 1.
int main(int argc, char** argv) {
    constexpr LTCX_UI::Program_Line line{.program = "gquillane",
                                         .usage = "usage: gquillane [control file]",
                                         .version = "GQuillane (version July - 2010)"};
    if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
#ifdef GQUILLANE_QT
    // Must come before the kit is built: Qt aborts the process when it cannot connect to a
    // display.
    if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    // Read only now, so that an option meant for Qt is not taken for the control file.
    const auto words = LTCX_UI::Program_Words(argc, argv, line);
    if (words.exit_code) return *words.exit_code;
    auto st = std::make_unique<GQuillane::GQuillane_State>();
    return GQuillane::GQuillane_Main(kit, *st, words.words);
#else
    std::fputs("gquillane: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
