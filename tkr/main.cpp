// The suite toolbar: the launcher of the suite's programs.
#include <string>
#include <vector>

#include "tkr/toolbar_state.hpp"
#include "ui/qt/qt_kit.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    LTCX_UI::Qt_Kit kit(argc, argv);
    TKR::TOOLBAR_STATE st;
    TKR::Init_Toolbar(st, "LINU");
    return TKR::Toolbar_Main(kit, st, args);
}
