// tkr [file [data file]]: the suite toolbar, the launcher of the suite's
// programs.
#include <cstdio>
#include <string>
#include <vector>

#include "tkr/toolbar_state.hpp"
#include "ui/qt/qt_kit.hpp"

namespace {
const char* const usage =
    "usage: tkr [file [data file]]\n"
    "  The suite's toolbar: the working folder is the file's folder and the file\n"
    "  (a .kvc control file, for one) is the current file of the programs it starts.\n";
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Options are answered here; none is ever taken for a file name.
    for (const std::string& a : args) {
        if (a == "--help") return std::fputs(usage, stdout), 0;
        if (a == "--version") return std::puts("Korvel Suite Toolbar"), 0;
        if (a.starts_with("--")) return std::fprintf(stderr, "tkr: unknown option %s\n%s", a.c_str(), usage), 2;
    }
    LTCX_UI::Qt_Kit kit(argc, argv);
    TKR::TOOLBAR_STATE st;
    TKR::Init_Toolbar(st, "LINU");
    return TKR::Toolbar_Main(kit, st, args);
}
