// gquillane [control file]: the window front end of quillane.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "gquillane/gquillane.hpp"
#include "ui/program_line.hpp"
#ifdef GQUILLANE_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    const char* const usage = "usage: gquillane [control file]";
    if (LTCX_UI::Answer_Help(LTCX_UI::Program_Arguments(argc, argv), usage, "GQuillane (version July - 2010)",
                             std::cout))
        return 0;
#ifdef GQUILLANE_QT
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    std::vector<std::string> args;
    if (!LTCX_UI::Program_Files(LTCX_UI::Program_Arguments(argc, argv), "gquillane", usage, args, std::cerr))
        return 2;
    auto st = std::make_unique<GQuillane::GQuillane_State>();
    return GQuillane::GQuillane_Main(kit, *st, args);
#else
    std::fputs("gquillane: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
