// spectrel: the plotter on the Qt kit.
#include <cstdio>
#include <cstdlib>

#include "spectrel/spectrel.hpp"
#ifdef SPECTREL_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
#ifdef SPECTREL_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    Spectrel::Session s(kit);
    if (const char* folder = std::getenv("SPECTREL")) s.st.spectrel_folder = folder;
    Spectrel::init_param(s);
    Spectrel::rw_main(s, true);
    return 0;
#else
    (void)argc;
    (void)argv;
    std::fputs("spectrel: built without the Qt kit\n", stderr);
    return 1;
#endif
}
