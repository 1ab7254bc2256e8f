// The toolbar's settings file (tkr.set): key lines by their first five
// characters. Checked: at most three tools, labels of at most 20
// characters (a command is kept whole, however long its path), a last
// directory ending in its separator.
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "tkr/toolbar_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TKR::TOOLBAR_STATE st;
    TKR::Read_Settings_Lines(st, in);
    Korvel_Fuzz::Check(st.tool_count >= 0 && st.tool_count <= 3, "a tool count out of 0 to 3");
    for (int k = 0; k < st.tool_count; ++k) {
        Korvel_Fuzz::Check(st.user_tools[std::size_t(k)].label.size() <= 20, "a label over 20 characters");
    }
    Korvel_Fuzz::Check(st.last_dir.empty() || st.last_dir.back() == st.dir_sep, "a last directory without separator");
    Korvel_Fuzz::Check(st.behaviour.size() <= 10, "a behaviour over 10 characters");
    return 0;
}
