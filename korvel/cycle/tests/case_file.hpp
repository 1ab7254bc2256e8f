// The case files that the Python reference scripts write: one line per key,
// the key and its numbers.
#pragma once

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

}  // namespace Korvel::Testing
