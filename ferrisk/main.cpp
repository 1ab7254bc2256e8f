// ferrisk: the magnetic-group calculator.
#include <cstdio>
#include <memory>
#include <string>

#include "ferrisk/ferrisk.hpp"
#ifdef FERRISK_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::string a = argv[1];
        std::puts(a == "--version" ? "Ferrisk (version 1.1)" : "usage: ferrisk");
        return a == "--version" || a == "--help" ? 0 : 1;
    }
#ifdef FERRISK_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    auto s = std::make_unique<Ferrisk::Ferrisk_State>();
    return Ferrisk::Ferrisk_Main(kit, *s);
#else
    std::fputs("ferrisk: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
