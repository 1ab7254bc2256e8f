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

// A value of a row as the line holds it: a number, or the word of a text.
struct Held_Value {
    double number = 0;
    std::string word;
    bool text = false;
};

// The values the rows of a block give its line (`codes`: its codes' line,
// where they stand below), in their order: each field written there, its
// code after it where it stands beside.
inline std::vector<Held_Value> Numbers_Of(Kvc_Block block, Kvc_Line line, const Kvc_Held& r, bool codes = false) {
    const bool below = Kvc_Block_Of(block).codes_below;
    std::vector<Held_Value> v;
    for (const Kvc_Field& f : Kvc_Fields(block)) {
        if (!On_Line(f, line) || !f.Written(r, line)) continue;
        if (!codes) v.push_back(f.type == Kvc_Type::Text ? Held_Value{0, f.Held_Word(r), true} : Held_Value{f.Held(r), {}, false});
        if (f.Coded() && below == codes) v.push_back({f.code_held(r), {}, false});
    }
    return v;
}

// The words of `line` from `first` on are the values of the block's row
// fields (the trailing text of a line, "!-> Patt#: 1", after them).
inline void Expect_Numbers(Kvc_Block block, const std::string& line, std::size_t first, const std::vector<Held_Value>& values,
                           const std::string& where) {
    const std::vector<std::string> words = Words(line);
    ASSERT_GE(words.size(), first + values.size()) << where << ": " << line;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::string& w = words[first + k];
        if (values[k].text) EXPECT_EQ(w, values[k].word) << where << ", word " << k + 1 << " of " << Kvc_Block_Of(block).line;
        else
            EXPECT_EQ(std::stof(w), float(values[k].number))
                << where << ", number " << k + 1 << " of " << Kvc_Block_Of(block).line << ": " << line;
    }
}

// Changes the number at a place by `by`.
inline void Step_Value(const Kvc_Value_Place& v, int by) {
    if (v.real) *v.real += float(by);
    else *v.integer += by;
}
// Changes the value of a row for pattern n and phase p by `by` (a text: by
// a letter added, or taken off again).
inline void Step_Field(Job_State& job, const Kvc_Field& f, int n, int p, int by) {
    if (f.type != Kvc_Type::Text) return Step_Value(Kvc_Place(job, f, n, p), by);
    std::string& text = *Kvc_Word_Place(job, f, n, p);
    if (by > 0) text += 'X';
    else text.pop_back();
}

}  // namespace Korvel::Testing
