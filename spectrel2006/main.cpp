// spectrel-2006 [file [width height]]
#include <cstdio>
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "spectrel2006/spectrel2006.hpp"
#include "ui/program_line.hpp"
#ifdef SPECTREL2006_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    // Comes before anything else, ahead of the kit's construction.
    LTCX_Threads::Prepare_Threads(argv);
    constexpr LTCX_UI::Program_Line line{.program = "spectrel-2006",
                                         .usage = "usage: spectrel-2006 [file [width height]]",
                                         .version = "Spectrel-2006 Version: 0.50"};
    // A value here is the exit code of a request already answered. It stands before the build
    // switch, so usage and version work without a display and without Qt.
    if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
#ifdef SPECTREL2006_QT
    if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    // Must follow the kit's construction, so that just the program's own words are left to read.
    const auto words = LTCX_UI::Program_Words(argc, argv, line);
    if (words.exit_code) return *words.exit_code;
    return Spectrel2006::SPECTREL2006_MAIN(kit, words.words);
#else
    std::fputs("spectrel-2006: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
