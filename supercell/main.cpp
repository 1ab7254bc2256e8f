// supercell [file]: superstructure and propagation-vector searches in a text window.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "supercell/supercell.hpp"
#include "ui/program_line.hpp"
#ifdef SUPERCELL_QT
#include "ui/qt/qt_kit.hpp"
#endif

// An exit code is returned before any window opens when the program line is answered at once, the
// display is refused or the words are not accepted.
int main(int argc, char** argv) {
    constexpr LTCX_UI::Program_Line line{.program = "supercell",
                                         .usage = "usage: supercell [code | file.sat]",
                                         .version = "Supercell (version 2012)"};
    if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
    LTCX_Threads::Prepare_Threads(argv);
#ifdef SUPERCELL_QT
    if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    // The words are read after the kit is built, since the kit has by then removed its own
    // options, which would otherwise be joined into the file name.
    const auto words = LTCX_UI::Program_Words(argc, argv, line);
    if (words.exit_code) return *words.exit_code;
    auto s = std::make_unique<Supercell::Supercell_State>();
    // getenv gives null for an unset variable; the folder then stays empty and Last_Directory
    // returns blank without looking for tkr.set.
    if (const char* k = std::getenv("KORVEL")) s->korvel_folder = k;
    return Supercell::Supercell_Main(kit, words.words, *s);
#else
    std::fputs("supercell: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
