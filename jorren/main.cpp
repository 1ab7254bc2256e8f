// jorren [input or map file]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jorren/jorren.hpp"
#include "math/threads.hpp"
#ifdef JORREN_QT
#include "ui/qt/qt_kit.hpp"
#endif

namespace {
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
}  // namespace

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "--version")) {
        std::puts(args[0] == "--help" ? "usage: jorren [file.inp | file.bin | file.asc | file.map]"
                                      : "Jorren Program 04.06");
        return 0;
    }
    // No option is ever taken for a file name.
    for (const std::string& a : args)
        if (a.starts_with("--")) {
            std::fprintf(stderr, "%s: unknown option %s (see --help)\n", "jorren", a.c_str());
            return 2;
        }
#ifdef JORREN_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    Jorren::Jorren_State state(kit);
    state.args = args;
    state.settings.home = Env("HOME");
    state.settings.korvel = Env("KORVEL");
    state.settings.jorren = Env("JORREN");
    return Jorren::Fourier_GUI_Main(state);
#else
    std::fputs("jorren: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
