// tabrell [control file]
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "tabrell/editor.hpp"
#include "ui/program_line.hpp"
#ifdef TABRELL_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    const char* const usage = "usage: tabrell [control file]";
    if (LTCX_UI::Answer_Help(LTCX_UI::Program_Arguments(argc, argv), usage, "Tabrell (version 2.00)", std::cout))
        return 0;
#ifdef TABRELL_QT
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    Tabrell::Editor editor(kit);
    if (!LTCX_UI::Program_Files(LTCX_UI::Program_Arguments(argc, argv), "tabrell", usage, editor.args, std::cerr))
        return 2;
    return Tabrell::Editor_Main(editor);
#else
    std::fputs("tabrell: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
