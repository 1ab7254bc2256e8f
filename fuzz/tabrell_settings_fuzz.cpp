// The editor's settings file (tabrell.set): key lines, up to ten tool lines
// split into words with quotes grouping. Checked: at most ten tools, menu
// texts of at most 20 characters, the tools numbered in order, no quote
// left in a word.
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "tabrell/editor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Tabrell::Editor_Settings s;
    Tabrell::Read_Settings_Lines(s, in);
    Korvel_Fuzz::Check(s.tools.size() <= 10, "more than ten tools");
    for (std::size_t k = 0; k < s.tools.size(); ++k) {
        const Tabrell::User_Tool& t = s.tools[k];
        Korvel_Fuzz::Check(t.text.size() <= 20, "a menu text longer than 20 characters");
        Korvel_Fuzz::Check(t.number == (k == 0 ? 40043 : 40144 + int(k)), "a tool out of its number");
        for (const std::string& w : t.command) Korvel_Fuzz::Check(w.find('"') == std::string::npos, "a quote in a word");
    }
    return 0;
}
