// Lines of a listing written by the least-squares reports, for the tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace LSQ_Test {

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

inline bool has_line(const std::string& text, const std::string& line) {
    for (const auto& l : lines_of(text))
        if (l == line) return true;
    return false;
}

}  // namespace LSQ_Test
