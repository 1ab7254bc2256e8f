// Helpers shared by the output tests: the lines of a text, and the case
// files numpy_reference.py leaves in KORVEL_OUTPUT_CASES.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cycle/tests/case_file.hpp"

namespace Korvel::Testing {

inline std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

inline std::vector<std::filesystem::path> Output_Cases(const std::string& prefix) {
    return Case_Files("KORVEL_OUTPUT_CASES", prefix);
}

}  // namespace Korvel::Testing
