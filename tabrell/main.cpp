// tabrell [control file]
#include <cstdio>
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "tabrell/editor.hpp"
#ifdef TABRELL_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "--version")) {
        std::puts(args[0] == "--help" ? "usage: tabrell [control file]" : "Tabrell (version 2.00)");
        return 0;
    }
#ifdef TABRELL_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    Tabrell::Editor editor(kit);
    editor.args = args;
    return Tabrell::Editor_Main(editor);
#else
    std::fputs("tabrell: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
