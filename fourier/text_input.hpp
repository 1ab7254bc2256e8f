// Line helpers of the program's readers (internal to fourier_core).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "fourier/fourier_job.hpp"
#include "math/fixed_text.hpp"
#include "math/string_numbers.hpp"

namespace Fourier::Detail {

// The numbers of a text, each as a real and as an integer, and their count
// (those before the first word that is no number).
struct Numbers {
    std::array<float, 32> v{};
    std::array<int, 32> i{};
    int n = 0;
    bool all = true;  // every word of the text was a number
};
inline Numbers Get_Numbers(std::string_view text) {
    Numbers r;
    LTCX_String_Utilities::GetNum(text, r.v, r.i, r.n);
    r.all = !LTCX_String_Utilities::ERR_String;
    return r;
}

// A line of a user's file as the readers take it: whole (a file name may
// be long), tabs as blanks, no carriage return.
inline std::string Input_Line(std::string_view raw) {
    std::string line(raw);
    for (char& c : line)
        if (c == '\t' || c == '\r') c = ' ';
    return line;
}

// First word of a text (blank-separated) and the rest, left-adjusted.
inline std::string_view First_Word(std::string_view text, std::string_view* rest = nullptr) {
    const std::string_view s = LTCX_Text::Stripped(text);
    const std::size_t end = s.find(' ');
    if (rest) *rest = end == std::string_view::npos ? std::string_view() : LTCX_Text::Stripped(s.substr(end));
    return s.substr(0, end);
}

// The first four characters of a word, blank-padded.
inline std::string Key4(std::string_view word) { return LTCX_Text::Fixed_Text(word.substr(0, 4), 4); }

// Appends an active atom with its chemical symbol taken from the label.
void Append_Atom(Fourier_Job_Type& job, std::string_view label, const LTCX_Math::Vec3<float>& x);

}  // namespace Fourier::Detail
