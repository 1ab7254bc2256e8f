// gvaldris [file.lcf]: the window front end of Valdris.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gvaldris/gvaldris.hpp"
#ifdef GVALDRIS_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "--version")) {
        std::puts(args[0] == "--help" ? "usage: gvaldris [file.lcf]" : "GValdris (version 1.0)");
        return 0;
    }
#ifdef GVALDRIS_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    auto d = std::make_unique<GValdris::GValdris_Data>();
    return GValdris::GValdris_Main(kit, *d, args);
#else
    std::fputs("gvaldris: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
