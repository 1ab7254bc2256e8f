// spectrel: the plotter on the Qt kit.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "spectrel/spectrel.hpp"
#ifdef SPECTREL_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
#ifdef SPECTREL_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    Spectrel::Session s(kit);
    const std::vector<std::string> words(argv + 1, argv + argc);
    return Spectrel::Start_Spectrel(s, words);
#else
    (void)argc;
    (void)argv;
    std::fputs("spectrel: built without the Qt kit\n", stderr);
    return 1;
#endif
}
