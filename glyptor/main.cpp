// glyptor: the space-group calculator.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "glyptor/glyptor.hpp"
#ifdef GLYPTOR_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "--version")) {
        std::puts(std::string(argv[1]) == "--help" ? "usage: glyptor" : "Glyptor (version 1.0)");
        return 0;
    }
#ifdef GLYPTOR_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    auto s = std::make_unique<Glyptor::Glyptor_State>();
    s->trace = &std::cout;
    return Glyptor::Glyptor_Main(kit, *s);
#else
    std::fputs("glyptor: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
