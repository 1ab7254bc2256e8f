// orvane [input file]: the reciprocal-space visualiser.
#include <cstdio>
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "orvane/visualiser.hpp"
#ifdef ORVANE_QT
#include "ui/qt/qt_kit.hpp"
#endif

// Exit codes: 0 after help or version, 2 for an unknown option, 1 in a build without Qt, otherwise
// what Visualiser_Main returns.
int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    // Drops the program name; with argc 0 the range is empty and so is the list.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Looks at the first argument only: "orvane a.lcf --help" falls through to the loop below and
    // is refused.
    if (!args.empty() && (args[0] == "--help" || args[0] == "--version")) {
        std::puts(args[0] == "--help" ? "usage: orvane [input file]" : "Orvane (version 1.00)");
        return 0;
    }
    // No option is ever taken for a file name.
    for (const std::string& a : args)
        if (a.starts_with("--")) {
            std::fprintf(stderr, "%s: unknown option %s (see --help)\n", "orvane", a.c_str());
            return 2;
        }
#ifdef ORVANE_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    // Declared after the kit, so it is destroyed before the kit it draws with.
    Orvane::Visualiser v(kit);
    v.command_line = args;
    return Orvane::Visualiser_Main(v);
#else
    std::fputs("orvane: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
