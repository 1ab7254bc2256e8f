// wkv2k: the GUI build of the refinement program.
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "gui/wkv2k_main.hpp"
#include "math/threads.hpp"
#include "state/job_state.hpp"
#include "ui/qt/qt_kit.hpp"

int main(int argc, char** argv) {
    LTCX_Threads::Prepare_Threads(argv);
    try {
        // Answered before the kit: no display is needed for them.
        if (argc > 1 && Korvel::Wkv2k_Text_Option(argv[1]))
            return *Korvel::WKV2K_OPTIONS(std::vector<std::string>(argv + 1, argv + argc), std::cout);
        LTCX_UI::Qt_Kit kit(argc, argv);  // takes its own options off the command line
        const std::vector<std::string> args(argv + 1, argv + argc);
        auto job = std::make_unique<Korvel::Job_State>();
        Korvel::Wkv2k_Options options;
#if defined(_WIN32)
        options.os_tag = "WIND", options.os_name = "WIN", options.dir_sep = '\\';
#elif defined(__APPLE__)
        options.os_name = "MAC";
#endif
        return Korvel::WKV2K_MAIN(kit, *job, args, options);
    } catch (const std::exception& e) {
        std::cerr << " => wkv2k: " << e.what() << '\n';
        return 1;
    }
}
