// The .seq summary of a sequential series of refinements, as kv2k writes
// it and the plotters read it: one block a run, headed by its keyword
// lines, then one value line per quantity. One definition for both sides:
//
//   NEW_REFINEMENT       data-file
//   NUMPAR   npar        (i5 counts)
//   N_PATT   npatt
//   NPHASE   nphase
//   PARVAL   count  T(f10.4) numor(i9) ...   (25 patterns a line)
//   GLOBAL_CHI_2 chi2
//   i(i6) blank label(20 characters) value(g18.8) sigma(g18.8)
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace LTCX_Sequential_Summary {

inline constexpr std::string_view New_Refinement = "NEW_REFINEMENT", Numpar = "NUMPAR", N_Patt = "N_PATT",
                                  Nphase = "NPHASE", Parval = "PARVAL", Global_Chi2 = "GLOBAL_CHI_2";
inline constexpr std::size_t Label_Width = 20;
inline constexpr int Patterns_Per_Parval_Line = 25;

// "KEYWORD" and a count in five columns.
std::string Count_Line(std::string_view keyword, int n);
// The PARVAL line of a run: its number in the series, then the temperature
// and the numor of each pattern (as many as given).
std::string Parval_Line(int count, std::span<const float> temperatures, std::span<const int> numors);
// One value line: its number, a blank, the label (cut or padded to
// Label_Width, as it stands), the value and its sigma. The blank keeps a
// label written from its first column apart from the number.
std::string Value_Line(int i, std::string_view label, double value, double sigma);

// The items of a value line, in the order the line holds them: its number,
// label, value and sigma, as words (a reader takes them in free format, over
// lines when a file wraps them). The files written before the blank hold
// a number and a label that stood at its first column as one word
// ("12Cell_a_ph1"): three words then make the line. False when the words
// are not yet a value line.
struct Value_Entry {
    std::string number, label, value, sigma;
};
bool Value_Items(std::span<const std::string> words, Value_Entry& e);

}  // namespace LTCX_Sequential_Summary
