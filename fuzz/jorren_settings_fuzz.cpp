// Any bytes as jorren.set: reading keeps the built-in values for what it
// cannot read, never a colour set outside 1 to 3, and what it read is
// written and read back the same.
#include <filesystem>
#include <fstream>

#include "fuzz_input.hpp"
#include "jorren/jorren.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path home = [] {
        auto d = LTCX_Testing::Scratch_Path("jorren_settings_fuzz");
        std::filesystem::create_directories(d / ".kvs");
        return d;
    }();
    std::ofstream(home / ".kvs" / "jorren.set", std::ios::binary)
        << std::string_view(reinterpret_cast<const char*>(data), size);
    LTCX_UI::Recording_Kit kit;
    Jorren::Jorren_State s(kit);
    s.settings.home = home.string();
    Jorren::Default_Level_Styles(s);
    Jorren::Read_Settings(s);
    Korvel_Fuzz::Check(s.plot.colour_set >= 1 && s.plot.colour_set <= 3, "colour set out of range");
    if (s.settings.browser_command.find('\n') == std::string::npos && Jorren::Write_Settings(s)) {
        Jorren::Jorren_State t(kit);
        t.settings.home = home.string();
        Jorren::Default_Level_Styles(t);
        Jorren::Read_Settings(t);
        Korvel_Fuzz::Check(t.plot.background_colour == s.plot.background_colour, "background not read back");
        Korvel_Fuzz::Check(t.plot.colour_set == s.plot.colour_set, "colour set not read back");
        Korvel_Fuzz::Check(t.plot.level_line_type == s.plot.level_line_type, "line types not read back");
    }
    return 0;
}
