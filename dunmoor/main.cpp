// dunmoor: the powder pattern calculator, a window program.
#include <cstdio>
#include <memory>
#include <string>

#include "dunmoor/gui.hpp"
#ifdef DUNMOOR_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "--version") {
        std::puts(first == "--help" ? "usage: dunmoor" : "Dunmoor powder pattern calculator");
        return 0;
    }
#ifdef DUNMOOR_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    auto st = std::make_unique<Dunmoor::Dunmoor_State>();
    return Dunmoor::Dunmoor_Main(kit, *st);
#else
    std::fputs("dunmoor: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
