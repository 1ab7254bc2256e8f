// The dimension file korvel.dim as the toolbar reads and rewrites it.
// Checked: at least four lines, and every line rewritten with a value
// reads that value back between its "=" and its "!".
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "tkr/toolbar_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const TKR::Dimension_Values v = TKR::Read_Dimension_Lines(in);
    Korvel_Fuzz::Check(v.lines.size() >= 4, "fewer than four lines");
    for (int k = 0; k < 4; ++k) {
        const std::string& line = v.lines[std::size_t(k)];
        const std::string out = TKR::Put_Dimension(line, 123456);
        const std::size_t e = out.find('='), b = out.find('!');
        if (e == std::string::npos) continue;
        const std::string field = out.substr(e + 1, b == std::string::npos ? std::string::npos : b - e - 1);
        std::istringstream num(field);
        int back = 0;
        Korvel_Fuzz::Check(bool(num >> back) && back == 123456, "a written value that does not read back");
        Korvel_Fuzz::Check(b == std::string::npos || line.find('!') != std::string::npos, "a comment made up");
        (void)TKR::Put_Shorten(line, 0.5);
    }
    return 0;
}
