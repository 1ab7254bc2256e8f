// Spectrel's settings file: any text reads to its end (an [OPTIONS] list
// without a blank line included), the dimensions stay positive and the
// window's place stays on the screen.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_input.hpp"
#include "spectrel/spectrel.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::filesystem::path dir =
        LTCX_Testing::Scratch_Path("spectrel_set_fuzz");
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "spectrel.set", std::ios::binary);
        out << in.Rest();
    }
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    s.environment = [d = dir.string()](const std::string& n) { return n == "SPECTREL" ? d : std::string(); };
    Spectrel::read_dimensions(s);
    // Keep the arrays small whatever the file asks for.
    s.st.Max_Patterns = std::min(s.st.Max_Patterns, 20);
    s.st.Max_Points = std::min(s.st.Max_Points, 1000);
    s.st.Max_Refl = std::min(s.st.Max_Refl, 1000);
    Korvel_Fuzz::Check(s.st.Max_Patterns > 0 && s.st.Max_Points > 0 && s.st.Max_Refl > 0, "dimension below 1");
    Spectrel::allocate_arrays(s);
    Spectrel::init_param(s);
    Spectrel::read_spectrel_set(s, true);
    const auto& st = s.st;
    Korvel_Fuzz::Check(st.window_x >= 0 && st.window_x <= 0.8 && st.window_y >= 0 && st.window_y <= 0.8,
                       "window off the screen");
    Korvel_Fuzz::Check(st.window_x + st.window_width <= 1 + 1e-9 && st.window_y + st.window_height <= 1 + 1e-9,
                       "window larger than the screen");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
