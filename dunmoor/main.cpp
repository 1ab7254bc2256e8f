// dunmoor: the powder pattern calculator, a window program.
#include <cstdio>
#include <memory>
#include <string>

#include "dunmoor/gui.hpp"
#include "ui/program_line.hpp"
#ifdef DUNMOOR_QT
#include "ui/qt/qt_kit.hpp"
#endif

// Settles everything the command line can decide before a window exists, then hands a fresh
// calculator state to the desktop kit's main loop. A step that returns an exit code ends the
// program with it; built without Qt, the program prints a message and returns 1.
int main(int argc, char** argv) {
    constexpr LTCX_UI::Program_Line line{.program = "dunmoor",
                                         .usage = "usage: dunmoor",
                                         .version = "Dunmoor powder pattern calculator",
                                         .takes_words = false};
    if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
#ifdef DUNMOOR_QT
    if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    // Must follow the kit's construction: checked earlier, the kit's own options would still be
    // among the words.
    if (const auto words = LTCX_UI::Program_Words(argc, argv, line); words.exit_code) return *words.exit_code;
    auto st = std::make_unique<Dunmoor::Dunmoor_State>();
    return Dunmoor::Dunmoor_Main(kit, *st);
#else
    std::fputs("dunmoor: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
