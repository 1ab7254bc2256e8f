// sievra [input file]: the space-group checker.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sievra/sievra.hpp"
#ifdef SIEVRA_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "--version")) {
        std::puts(args[0] == "--help" ? "usage: sievra [input file]" : "Sievra (version 0.01)");
        return 0;
    }
#ifdef SIEVRA_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    auto s = std::make_unique<Sievra::Sievra_State>();
    return Sievra::Sievra_Main(kit, *s, args);
#else
    std::fputs("sievra: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
