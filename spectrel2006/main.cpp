// spectrel-2006 [file [width height]]
#include <cstdio>
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "spectrel2006/spectrel2006.hpp"
#ifdef SPECTREL2006_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "--version")) {
        std::puts(args[0] == "--help" ? "usage: spectrel-2006 [file [width height]]" : "Spectrel-2006 Version: 0.50");
        return 0;
    }
    // No option is ever taken for a file name.
    for (const std::string& a : args)
        if (a.starts_with("--")) {
            std::fprintf(stderr, "%s: unknown option %s (see --help)\n", "spectrel-2006", a.c_str());
            return 2;
        }
#ifdef SPECTREL2006_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    return Spectrel2006::SPECTREL2006_MAIN(kit, args);
#else
    std::fputs("spectrel-2006: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
