// Helpers of the control-file tests: a file's text, and the message lines
// of the reading's error record.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "math/fixed_text.hpp"
#include "math/free_format.hpp"

namespace Korvel::Testing {

inline std::string Read_Text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Report_Text() {
    const auto& st = LTCX_String_Utilities::FindFMT_State;
    std::string s;
    for (int i = 0; i < st.report_count; ++i) s += std::string(LTCX_Text::Trimmed(st.report[std::size_t(i)])) + "\n";
    return s;
}

}  // namespace Korvel::Testing
