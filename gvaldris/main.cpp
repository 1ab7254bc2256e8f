// gvaldris [file.lcf]: the window front end of Valdris.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gvaldris/gvaldris.hpp"
#include "ui/program_line.hpp"
#ifdef GVALDRIS_QT
#include "ui/qt/qt_kit.hpp"
#endif

int main(int argc, char** argv) {
    constexpr LTCX_UI::Program_Line line{
        .program = "gvaldris", .usage = "usage: gvaldris [file.lcf]", .version = "GValdris (version 1.0)"};
    // Usage and version requests are answered before a display is needed, and in a build without
    // Qt too.
    if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
#ifdef GVALDRIS_QT
    if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    const auto words = LTCX_UI::Program_Words(argc, argv, line);
    if (words.exit_code) return *words.exit_code;
    // Declared after kit, so the data is destroyed before the kit it was used with.
    auto d = std::make_unique<GValdris::GValdris_Data>();
    return GValdris::GValdris_Main(kit, *d, words.words);
#else
    // Without GVALDRIS_QT there is no window to open, so the exit code is 1.
    std::fputs("gvaldris: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
