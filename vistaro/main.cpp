// vistaro [scene.kvw | structure.lcf]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "math/threads.hpp"
#include "ui/program_line.hpp"
#include "vistaro/viewer.hpp"
#ifdef VISTARO_QT
#include "ui/qt/qt_kit.hpp"
#endif

// Answers the command line, starts the Qt kit and hands the remaining words to Vistaro_Main, whose
// result is the exit code. Any earlier step may end the program with its own code, and a build
// without VISTARO_QT only prints a message and returns 1.
int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    constexpr LTCX_UI::Program_Line line{
        .program = "vistaro",
        .usage =
            "usage: vistaro [scene.kvw | structure.lcf]\n"
            "  Shows a crystal or magnetic structure in 3D: a scene file written by kv2k\n"
            "  (.kvw) or a structure description (.lcf).\n",
        .version = "Vistaro"};
    if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
#ifdef VISTARO_QT
    const char* korvel = std::getenv("KORVEL");
    // Must come before the kit is made, because Qt aborts the process when it cannot open a
    // display.
    if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    const auto words = LTCX_UI::Program_Words(argc, argv, line);
    if (words.exit_code) return *words.exit_code;
    return Vistaro::Vistaro_Main(kit, words.words, korvel ? korvel : "");
#else
    std::fputs("vistaro: built without a desktop GUI kit\n", stderr);
    return 1;
#endif
}
