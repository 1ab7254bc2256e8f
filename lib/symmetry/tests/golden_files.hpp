// Golden-file helpers of the symmetry tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Test_Files {

// A file that does not open gives an empty string, and binary mode keeps line ends as stored.
inline std::string Read_File(const std::string& name) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A final newline adds no empty last line: "a\n" gives one entry.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace Test_Files
