// vistaro [scene.kvw | structure.lcf]
#include <cstdlib>
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "vistaro/viewer.hpp"
#ifdef VISTARO_QT
#include "ui/qt/qt_kit.hpp"
#else
#include <cstdio>
#endif

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const char* korvel = std::getenv("KORVEL");
#ifdef VISTARO_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    return Vistaro::Vistaro_Main(kit, args, korvel ? korvel : "");
#else
    std::fputs("vistaro: built without a desktop GUI kit\n", stderr);
    return 1;
#endif
}
