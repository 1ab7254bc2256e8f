// Small text helpers of the toolbar: its settings and names are blank-
// trimmed texts.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "math/files.hpp"
#include "tkr/toolbar_state.hpp"

namespace TKR {

inline std::string Left_Adjust(std::string_view s) {
    const std::size_t p = s.find_first_not_of(" \t");
    return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}

inline std::string Trim(std::string_view s) {
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

inline bool File_Exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(LTCX_Files::To_Path(name), ec);
}

// Where the standard-output lines go.
std::ostream& Out(TOOLBAR_STATE& st);

}  // namespace TKR
