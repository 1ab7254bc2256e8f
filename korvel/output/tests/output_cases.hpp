// Helpers shared by the output tests: the lines of a text, and the case
// files numpy_reference.py leaves in KORVEL_OUTPUT_CASES.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace Korvel::Testing {

inline std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

inline std::vector<std::filesystem::path> Output_Cases(const std::string& prefix) {
    std::vector<std::filesystem::path> found;
    const char* dir = std::getenv("KORVEL_OUTPUT_CASES");
    if (!dir) return found;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace Korvel::Testing
