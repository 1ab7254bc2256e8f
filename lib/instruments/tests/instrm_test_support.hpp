// What the tests of lib/instruments share: the fixtures, the generator's
// tables of expected values, scratch folders and line handling.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "instruments/vintor_instrm_data.hpp"
#include "math/fixed_text.hpp"
#include "math/tests/process_scratch.hpp"

namespace Instrm_Test {

namespace fs = std::filesystem;
using namespace LTCX_Vintor_Instrm_Data;

// KORVEL_TEST_DATA has to be defined when a test is compiled, as something a std::string can be
// built from. Every path that Fixture() returns starts with it.
inline const std::string Data = KORVEL_TEST_DATA;

inline std::string Fixture(const std::string& name) { return Data + "/" + name; }

// The message's words (without the blanks that lead most of them).
inline std::string Message() {
    // Works on a copy because Adjust_Left changes its argument in place; the readers' own message
    // stays as they left it.
    std::string m(ERR_InstrmData_Mess);
    LTCX_Text::Adjust_Left(m);
    return std::string(LTCX_Text::Trimmed(m));
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string and no error, so callers that must not pass on nothing check the size of what they got.
inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch folder of its own for each test.
struct Scratch {
    // The folder's name comes from the running test, so a Scratch can only be made inside a test
    // body, and a second one in the same test would empty the first one's folder.
    fs::path dir;
    Scratch() {
        dir = LTCX_Testing::Process_Scratch() / (std::string("ltcx_instr_") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run may have left when it ended before the destructor.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() {
        // The overload with an error code doesn't throw on a failed removal, which would end the
        // program from within a destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Write(const std::string& name, const std::string& text) const {
        const fs::path p = dir / name;
        // The name may hold a folder of its own, as in "data.Z/vr9_004711".
        fs::create_directories(p.parent_path());
        // The stream is a temporary, closed at the end of this statement, so a reader called next
        // finds the whole text on disk.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
};

// expected.tsv: fixture -> (field -> value)
inline std::map<std::string, std::vector<std::pair<std::string, std::string>>> Expected(
    const std::string& table = "expected.tsv") {
    // Fixtures come out sorted by name, while the fields of one fixture keep the order of the
    // table.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> e;
    std::istringstream in(Slurp(Fixture(table)));
    for (std::string line; std::getline(in, line);) {
        // Each line needs two tabs. For "vr9_004711", tab, "Counts(2,3)", tab, "17", a is 10 and b
        // is 22, so the field is the 11 characters from position 11.
        const auto a = line.find('\t'), b = line.find('\t', a + 1);
        std::string value;
        for (std::size_t i = b + 1; i < line.size(); ++i) {
            // Undoes the escapes: backslash and n become a line feed, backslash and t a tab, and a
            // backslash before another character gives that character. A lone backslash at the end
            // of the line is kept.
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
    // For "Counts(2,3)" the stream holds "2,3)": 2 is read, the comma swallowed, 3 read, the
    // bracket swallowed, and the next read fails and ends the loop. A field without a bracket
    // gives an empty vector.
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

// Without a bracket find() returns npos, and substr then takes the whole name.
inline std::string Base(const std::string& field) { return field.substr(0, field.find('(')); }

inline void Expect_Real(float got, const std::string& want, const std::string& what) {
    const double w = std::stod(want);
    // The tolerance is absolute up to a size of 1 and relative above it: 1e-6 for 0.5, but 0.002
    // for 2000.
    EXPECT_NEAR(got, w, 1e-6 * std::max(1.0, std::fabs(w))) << what;
}

// A line feed at the end of the text doesn't add an empty last line.
inline std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// n must not exceed the number of lines; 0 gives an empty text. Every line taken ends in a line
// feed, even if the last one had none in its file.
inline std::string Join(const std::vector<std::string>& lines, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += lines[i] + "\n";
    return s;
}


// The fields that powder and single-crystal numors share, checked against
// the generator's value; false for a field of neither.
template <class Numor>
bool Check_Common_Field(const Numor& n, const std::string& field, const std::string& want) {
    const auto ix = Indices(field);
    const std::string b = Base(field);
    // The table counts from 1 and the arrays from 0, so "Scans(3)" is element 2. Only the branches
    // for indexed fields may call this, since ix is empty for the others.
    auto at = [&](int k) { return std::size_t(ix[std::size_t(k)] - 1); };
    const std::map<std::string, int> ints = {{"Numor", n.Numor},       {"N_Pixels", n.N_Pixels},
                                             {"N_Angles", n.N_Angles}, {"N_Frames", n.N_Frames},
                                             {"Principal_Angle", n.Principal_Angle},
                                             {"Calc_Angle_Type", n.Calc_Angle_Type}};
    // Pointers into n avoid copying the texts and stay valid for the length of this call.
    const std::map<std::string, const std::string*> texts = {
        {"Instrument", &n.Instrument}, {"Header", &n.Header}, {"Title", &n.Title}, {"Scan_Type", &n.Scan_Type}};
    if (ints.count(b)) EXPECT_EQ(ints.at(b), std::stoi(want)) << field;
    else if (texts.count(b)) EXPECT_EQ(*texts.at(b), want) << field;
    else if (b == "Data_Codes") EXPECT_EQ(n.Data_Codes[at(0)], std::stoi(want));
    else if (b == "Wave") Expect_Real(n.Wave, want, field);
    else if (b == "Conditions") Expect_Real(n.Conditions[at(0)], want, field);
    else if (b == "Scans") Expect_Real(n.Scans[at(0)], want, field);
    else if (b == "Angles") Expect_Real(n.Angles[at(0)], want, field);
    else if (b == "Counts") {
        // EXPECT_TRUE reports a bad index but goes on, so the same condition is tested again
        // before the table is read.
        EXPECT_TRUE(ix[0] <= n.Counts.rows && ix[1] <= n.Counts.cols) << field;
        if (ix[0] <= n.Counts.rows && ix[1] <= n.Counts.cols) Expect_Real(n.Counts(ix[0], ix[1]), want, field);
    } else if (b == "Per_Frame_Values") {
        const auto& pf = n.Per_Frame_Values;
        EXPECT_TRUE(ix[0] <= pf.rows && ix[1] <= pf.cols) << field;
        if (ix[0] <= pf.rows && ix[1] <= pf.cols) Expect_Real(pf(ix[0], ix[1]), want, field);
    } else {
        // "numeric_lines" is no member of a numor but a note for the tests that damage files. It
        // counts as handled, so that the caller doesn't report an unknown field.
        return b == "numeric_lines";
    }
    return true;
}

// The lines holding numeric fields, from a fixture's "numeric_lines" entry.
inline std::vector<int> Numeric_Lines(const std::vector<std::pair<std::string, std::string>>& fields) {
    // The numbers count lines from 1. Without such an entry the result is empty, which the damage
    // test asserts against.
    std::vector<int> numeric;
    for (const auto& [field, want] : fields)
        if (field == "numeric_lines") {
            std::istringstream in(want);
            for (int i; in >> i;) numeric.push_back(i);
        }
    return numeric;
}

}  // namespace Instrm_Test
