// What the tests of lib/instruments share: the fixtures, the generator's
// tables of expected values, scratch folders and line handling.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "instruments/vintor_instrm_data.hpp"
#include "math/fixed_text.hpp"

namespace Instrm_Test {

namespace fs = std::filesystem;
using namespace LTCX_Vintor_Instrm_Data;

inline const std::string Data = KORVEL_TEST_DATA;

inline std::string Fixture(const std::string& name) { return Data + "/" + name; }

// The message's words (without the blanks that lead most of them).
inline std::string Message() {
    std::string m(ERR_InstrmData_Mess);
    LTCX_Text::Adjust_Left(m);
    return std::string(LTCX_Text::Trimmed(m));
}

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch folder of its own for each test.
struct Scratch {
    fs::path dir;
    Scratch() {
        dir = fs::temp_directory_path() /
              ("ltcx_instr_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Write(const std::string& name, const std::string& text) const {
        const fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
};

// expected.tsv: fixture -> (field -> value)
inline std::map<std::string, std::vector<std::pair<std::string, std::string>>> Expected(
    const std::string& table = "expected.tsv") {
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> e;
    std::istringstream in(Slurp(Fixture(table)));
    for (std::string line; std::getline(in, line);) {
        const auto a = line.find('\t'), b = line.find('\t', a + 1);
        std::string value;
        for (std::size_t i = b + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char c = line[++i];
                value += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else {
                value += line[i];
            }
        }
        e[line.substr(0, a)].emplace_back(line.substr(a + 1, b - a - 1), value);
    }
    return e;
}

// Indices of "Name(i,j)".
inline std::vector<int> Indices(const std::string& field) {
    std::vector<int> v;
    const auto o = field.find('(');
    if (o == std::string::npos) return v;
    std::istringstream in(field.substr(o + 1));
    for (int i; in >> i;) {
        v.push_back(i);
        char c;
        in >> c;
    }
    return v;
}

inline std::string Base(const std::string& field) { return field.substr(0, field.find('(')); }

inline void Expect_Real(float got, const std::string& want, const std::string& what) {
    const double w = std::stod(want);
    EXPECT_NEAR(got, w, 1e-6 * std::max(1.0, std::fabs(w))) << what;
}

inline std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

inline std::string Join(const std::vector<std::string>& lines, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += lines[i] + "\n";
    return s;
}


}  // namespace Instrm_Test
