// tkr [file]: the suite toolbar, the launcher of the suite's
// programs.
#include <string>
#include <vector>

#include "tkr/toolbar_state.hpp"
#include "ui/program_line.hpp"
#include "ui/qt/qt_kit.hpp"

int main(int argc, char** argv) {
    constexpr LTCX_UI::Program_Line line{
        .program = "tkr",
        .usage =
            "usage: tkr [file]\n"
            "  The suite's toolbar: the working folder is the file's folder and the file\n"
            "  (a .kvc control file, for one) is the current file of the programs it starts.\n",
        .version = "Korvel Suite Toolbar"};
    if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
    if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    const auto words = LTCX_UI::Program_Words(argc, argv, line);
    if (words.exit_code) return *words.exit_code;
    TKR::TOOLBAR_STATE st;
    TKR::Init_Toolbar(st, "LINU");
    return TKR::Toolbar_Main(kit, st, words.words);
}
