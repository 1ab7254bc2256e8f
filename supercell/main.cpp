// supercell [file]: superstructure and propagation-vector searches in a text window.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "supercell/supercell.hpp"
#ifdef SUPERCELL_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "--version")) {
        std::puts(args[0] == "--help" ? "usage: supercell [code | file.sat]" : "Supercell (version 2012)");
        return 0;
    }
    // No option is ever taken for a file name.
    for (const std::string& a : args)
        if (a.starts_with("--")) {
            std::fprintf(stderr, "%s: unknown option %s (see --help)\n", "supercell", a.c_str());
            return 2;
        }
    LTCX_Threads::Prepare_Threads(argv);
#ifdef SUPERCELL_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    auto s = std::make_unique<Supercell::Supercell_State>();
    if (const char* k = std::getenv("KORVEL")) s->korvel_folder = k;
    return Supercell::Supercell_Main(kit, args, *s);
#else
    std::fputs("supercell: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
