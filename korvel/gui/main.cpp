// wkv2k: the GUI build of the refinement program.
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "gui/wkv2k_main.hpp"
#include "math/threads.hpp"
#include "state/job_state.hpp"
#include "ui/program_line.hpp"
#include "ui/qt/qt_kit.hpp"

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    try {
        // Answered before the kit: no display is needed for them.
        const auto& line = Korvel::Wkv2k_Program_Line();
        if (const auto code = LTCX_UI::Answer_Program_Line(argc, argv, line)) return *code;
        if (const auto code = LTCX_UI::Refuse_Without_Display(argc, argv)) return *code;
        LTCX_UI::Qt_Kit kit(argc, argv);  // takes its own options off the command line
        const auto words = LTCX_UI::Program_Words(argc, argv, line);
        if (words.exit_code) return *words.exit_code;
        auto job = std::make_unique<Korvel::Job_State>();
        Korvel::Wkv2k_Options options;
#if defined(_WIN32)
        options.os_tag = "WIND", options.os_name = "WIN", options.dir_sep = '\\';
#elif defined(__APPLE__)
        options.os_name = "MAC";
#endif
        return Korvel::WKV2K_MAIN(kit, *job, words.words, options);
    } catch (const std::exception& e) {
        std::cerr << " => wkv2k: " << e.what() << '\n';
        return 1;
    }
}
