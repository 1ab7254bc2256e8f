// Spectrel's command files: any text runs to its end on the recording kit,
// every routine of the later parts left to its not-yet-built body, and the
// limits of the keywords that set them stay in order.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_input.hpp"
#include "spectrel/spectrel.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::filesystem::path file =
        LTCX_Testing::Scratch_Path("spectrel_fuzz.cmd");
    {
        std::ofstream out(file, std::ios::binary);
        out << in.Rest();
    }
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    Spectrel::init_param(s);
    s.st.skip_exit_message = true;  // a PLOT's window closes at once
    s.st.command_line_mode = true;
    Spectrel::run_command_file(s, file.string());
    if (s.st.fixed_range) Korvel_Fuzz::Check(s.st.Xmin <= s.st.Xmax, "PLOT limits out of order");
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return 0;
}
