// spectrel [data file [format [pattern]] | command file | last]: the
// plotter on the Qt kit.
#include <cstdio>
#include <string>
#include <vector>

#include "spectrel/spectrel.hpp"
#include "ui/program_line.hpp"
#ifdef SPECTREL_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    constexpr LTCX_UI::Program_Line line{
        .program = "spectrel",
        .usage =
            "usage: spectrel [data file [format number | INSTRM=n [pattern]]]\n"
            "       spectrel <command file> | last\n"
            "  Plots and analyses diffraction patterns and the profile files (.prf) of kv2k.\n",
        .version = "Spectrel (Version: Sept. 2018)"};
    if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
#ifdef SPECTREL_QT
    if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    const auto words = LTCX_UI::Program_Words(argc, argv, line);
    if (words.exit_code) return *words.exit_code;
    return Spectrel::SPECTREL_MAIN(kit, words.words);
#else
    std::fputs("spectrel: built without the Qt kit\n", stderr);
    return 1;
#endif
}
