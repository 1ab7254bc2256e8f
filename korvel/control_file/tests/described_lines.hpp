// The lines of a control file's text that the description's blocks
// describe, found where the writer puts them, and the numbers the rows say
// they hold: for the tests that hold the reader, the writer and the
// comparison to every row.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "state/kvc_layout.hpp"

namespace Korvel::Testing {

inline std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The lines under the first line of `text` that starts with `head` (at
// most `count`); none when no line does.
inline std::vector<std::string> Lines_Under(const std::string& text, const std::string& head, int count) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line) && int(lines.size()) <= count;)
        if (!lines.empty() || line.rfind(head, 0) == 0) lines.push_back(line);
    if (lines.empty()) return {};
    lines.erase(lines.begin());
    return lines;
}

// The first line of `text` that ends with `tail`.
inline std::vector<std::string> Line_Ending(const std::string& text, const std::string& tail) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) return {line};
    return {};
}

// The numbers the rows of a block give its line (`codes`: its codes' line,
// where they stand below), in their order: each field written there, its
// code after it where it stands beside.
inline std::vector<double> Numbers_Of(Kvc_Block block, Kvc_Line line, const Kvc_Held& r, bool codes = false) {
    const bool below = Kvc_Block_Of(block).codes_below;
    std::vector<double> v;
    for (const Kvc_Field& f : Kvc_Fields(block)) {
        if (!On_Line(f, line) || !f.Written(r, line)) continue;
        if (!codes) v.push_back(f.Held(r));
        if (f.Coded() && below == codes) v.push_back(f.code_held(r));
    }
    return v;
}

// The words of `line` from `first` on are the numbers of the block's row
// fields (the trailing text of a line, "!-> Patt#: 1", after them).
inline void Expect_Numbers(Kvc_Block block, const std::string& line, std::size_t first, const std::vector<double>& numbers,
                           const std::string& where) {
    const std::vector<std::string> words = Words(line);
    ASSERT_GE(words.size(), first + numbers.size()) << where << ": " << line;
    for (std::size_t k = 0; k < numbers.size(); ++k)
        EXPECT_EQ(std::stof(words[first + k]), float(numbers[k]))
            << where << ", number " << k + 1 << " of " << Kvc_Block_Of(block).line << ": " << line;
}

}  // namespace Korvel::Testing
