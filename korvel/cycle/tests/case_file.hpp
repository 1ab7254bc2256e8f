// The case files that the Python reference scripts write: one line per key,
// the key and its numbers.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Korvel::Testing {

using Case = std::map<std::string, std::vector<double>>;

inline Case Read_Case(const std::filesystem::path& p) {
    Case c;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        double v = 0.0;
        while (s >> v) c[key].push_back(v);
    }
    return c;
}

// The case files whose names begin with prefix, in the folder the variable
// names, in name order; none when the variable is not set (the test is then
// not run by its script).
inline std::vector<std::filesystem::path> Case_Files(const char* variable, const std::string& prefix = "") {
    std::vector<std::filesystem::path> found;
    const char* dir = std::getenv(variable);
    if (!dir) return found;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace Korvel::Testing
