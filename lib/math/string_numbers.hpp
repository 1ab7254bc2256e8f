// Numbers and words taken off a text line: the free-format reading rules of
// the suite's structure files, molecule files and keyword readers.
// Only the blank separates words; a tab or a comma is part of a word.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "math/string_utilities.hpp"

namespace LTCX_String_Utilities {

// Removes the first word from `line` (changed in place, its size kept).
// nlong1: trimmed length of what is left; car: the word; nlong2: its length.
void Cutst(std::string& line, int& nlong1, std::string& car, int& nlong2);
void Cutst(std::string& line, int& nlong1, std::string& car);
void Cutst(std::string& line, int& nlong1);
void Cutst(std::string& line);

// Splits the line into words; a double-quoted stretch is one word (an empty
// pair of quotes is an empty word). `count` is the number of words stored.
void GetWord(std::string_view line, std::span<std::string> words, int& count);

// Reads every word of the line as a number: the single-precision value and
// its integer part (truncated toward zero, exponent applied). A word with a
// second decimal point is no number.
void GetNum(std::string_view line, std::span<float> vet, std::span<int> ivet, int& iv);

// Reads value(sigma) pairs such as '1.234(5)'; a word without parentheses
// has sigma 0. A '!' (else a '#') starts a comment. Text after the closing
// parenthesis is passed over, but for a number run on there, which is no
// part of the value.
void GetNum_Std(std::string_view line, std::span<float> value, std::span<float> std, int& ic);

}  // namespace LTCX_String_Utilities
