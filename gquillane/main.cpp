// gquillane [control file]: the window front end of quillane.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gquillane/gquillane.hpp"
#ifdef GQUILLANE_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "--version")) {
        std::puts(args[0] == "--help" ? "usage: gquillane [control file]" : "GQuillane (version July - 2010)");
        return 0;
    }
#ifdef GQUILLANE_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    auto st = std::make_unique<GQuillane::GQuillane_State>();
    return GQuillane::GQuillane_Main(kit, *st, args);
#else
    std::fputs("gquillane: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
