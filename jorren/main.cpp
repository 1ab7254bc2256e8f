// jorren [input or map file]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jorren/jorren.hpp"
#include "math/threads.hpp"
#include "ui/program_line.hpp"
#include "ui/settings_home.hpp"
#ifdef JORREN_QT
#include "ui/qt/qt_kit.hpp"
#endif

namespace {
// Takes an unset variable as an empty string, since building a std::string from a null pointer is
// undefined. Callers cannot tell unset from set but empty.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
}  // namespace

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    constexpr LTCX_UI::Program_Line line{.program = "jorren",
                                         .usage = "usage: jorren [file.inp | file.bin | file.asc | file.map]",
                                         .version = "Jorren Program 04.06"};
    // A returned code ends the run here, before a kit is created or a display is needed.
    if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
#ifdef JORREN_QT
    if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
    LTCX_UI::Qt_Kit kit(argc, argv);  // takes the kit's own options out of argv
    // Collected after the kit has taken its own options out of argv, because Fourier_GUI_Main
    // treats the first remaining word as the file to open.
    const auto words = LTCX_UI::Program_Words(argc, argv, line);
    if (words.exit_code) return *words.exit_code;
    // Declared after the kit it refers to, so it is destroyed before it.
    Jorren::Jorren_State state(kit);
    state.args = words.words;
    state.settings.home = LTCX_UI::Settings_Home().value_or("");  // ---- none: no settings read or saved
    if (state.settings.home.empty()) LTCX_UI::Tell_No_Home("jorren");
    state.settings.korvel = Env("KORVEL");
    state.settings.jorren = Env("JORREN");
    return Jorren::Fourier_GUI_Main(state);
#else
    std::fputs("jorren: built without a desktop kit (Qt 6 was not found)\n", stderr);
    return 1;
#endif
}
