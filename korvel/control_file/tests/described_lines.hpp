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

// A row's value changed for the life of the object (a number by one, a
// text by a letter added), then given back exactly as it was: a float one
// more and then one less is not always the float it was, and a later block
// of the same slot would find it changed.
class Stepped_Value {
public:
    explicit Stepped_Value(const Kvc_Value_Place& v) { Step(v); }
    // A row's value for pattern n and phase p.
    Stepped_Value(Job_State& job, const Kvc_Field& f, int n, int p) {
        if (f.type == Kvc_Type::Flag) {
            flag_ = f.flag_place(Kvc_Records_In(job, n, p));
            *flag_ = !*flag_;
            return;
        }
        if (f.type != Kvc_Type::Text) {
            Step(Kvc_Place(job, f, n, p));
            return;
        }
        text_ = Kvc_Word_Place(job, f, n, p);
        *text_ += 'X';
    }
    Stepped_Value(const Stepped_Value&) = delete;
    Stepped_Value& operator=(const Stepped_Value&) = delete;
    ~Stepped_Value() {
        if (flag_) *flag_ = !*flag_;
        else if (text_) text_->pop_back();
        else if (v_.real) *v_.real = real_;
        else if (v_.integer) *v_.integer = integer_;
    }

private:
    void Step(const Kvc_Value_Place& v) {
        v_ = v;
        if (v_.real) real_ = *v_.real, *v_.real += 1.0f;
        else integer_ = *v_.integer, *v_.integer += 1;
    }
    Kvc_Value_Place v_{};
    std::string* text_ = nullptr;
    bool* flag_ = nullptr;
    float real_ = 0;
    int integer_ = 0;
};

}  // namespace Korvel::Testing
