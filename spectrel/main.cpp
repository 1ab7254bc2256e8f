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
    if (const char* folder = std::getenv("SPECTREL")) s.st.spectrel_folder = folder;
    Spectrel::init_param(s);
    const std::vector<std::string> words(argv + 1, argv + argc);
    Spectrel::ligne_commande(s, words);
    // The command line has done the whole run unless its flag was cleared.
    if (!s.st.command_line && !s.quit) Spectrel::rw_main(s, true);
    return 0;
#else
    (void)argc;
    (void)argv;
    std::fputs("spectrel: built without the Qt kit\n", stderr);
    return 1;
#endif
}
