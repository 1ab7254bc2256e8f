// vistaro [scene.kvw | structure.lcf]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "vistaro/viewer.hpp"
#ifdef VISTARO_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Options are answered here; none is ever taken for a file name.
    const char* const usage =
        "usage: vistaro [scene.kvw | structure.lcf]\n"
        "  Shows a crystal or magnetic structure in 3D: a scene file written by kv2k\n"
        "  (.kvw) or a structure description (.lcf).\n";
    for (const std::string& a : args) {
        if (a == "--help") return std::fputs(usage, stdout), 0;
        if (a == "--version") return std::puts("Vistaro"), 0;
        if (a.starts_with("--")) return std::fprintf(stderr, "vistaro: unknown option %s\n%s", a.c_str(), usage), 2;
    }
    const char* korvel = std::getenv("KORVEL");
#ifdef VISTARO_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    return Vistaro::Vistaro_Main(kit, args, korvel ? korvel : "");
#else
    std::fputs("vistaro: built without a desktop GUI kit\n", stderr);
    return 1;
#endif
}
