// spectrel [data file [format [pattern]] | command file | last]: the
// plotter on the Qt kit.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "spectrel/spectrel.hpp"
#ifdef SPECTREL_QT
#include "ui/qt/qt_kit.hpp"
#endif

namespace {
const char* const usage =
    "usage: spectrel [data file [format number | INSTRM=n [pattern]]]\n"
    "       spectrel <command file> | last\n"
    "  Plots and analyses diffraction patterns and the profile files (.prf) of kv2k.\n";
}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Options are answered here; none is ever taken for a file name.
    for (const std::string& w : words) {
        if (w == "--help") return std::fputs(usage, stdout), 0;
        if (w == "--version") return std::puts("Spectrel (Version: Sept. 2018)"), 0;
        if (w.starts_with("--")) return std::fprintf(stderr, "spectrel: unknown option %s\n%s", w.c_str(), usage), 2;
    }
#ifdef SPECTREL_QT
    LTCX_UI::Qt_Kit kit(argc, argv);
    Spectrel::Session s(kit);
    return Spectrel::Start_Spectrel(s, words);
#else
    std::fputs("spectrel: built without the Qt kit\n", stderr);
    return 1;
#endif
}
