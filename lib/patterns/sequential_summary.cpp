/*
 * Builds the lines of a sequential summary as text in fixed columns, and turns the words of a
 * value line back into its four items. Each writer returns one finished line with its newline and
 * keeps no state, so the caller sets the order of the lines.
 */
#include "patterns/sequential_summary.hpp"

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

namespace LTCX_Sequential_Summary {

std::string Count_Line(std::string_view keyword, int n) {
    return std::string(keyword) + " " + LTCX_Format::Fmt_I(n, 5) + '\n';
}

std::string Parval_Line(int count, std::span<const float> temperatures, std::span<const int> numors) {
    std::string s = std::string(Parval) + " " + LTCX_Format::Fmt_I(count, 5) + "  ";
    // The shorter span sets the number of pairs: three temperatures with two numors give two
    // pairs.
    for (std::size_t k = 0; k < temperatures.size() && k < numors.size(); ++k)
        s += LTCX_Format::Fmt_F(temperatures[k], 10, 4) + LTCX_Format::Fmt_I(numors[k], 9);
    return s + '\n';
}

std::string Value_Line(int i, std::string_view label, double value, double sigma) {
    return LTCX_Format::Fmt_I(i, 6) + ' ' + LTCX_Text::Fixed_Text(label, Label_Width) +
           LTCX_Format::Fmt_G(value, 18, 8) + LTCX_Format::Fmt_G(sigma, 18, 8) + '\n';
}

bool Value_Items(std::span<const std::string> words, Value_Entry& e) {
    if (words.size() >= 3) {
        // A number and a label as one word: digits, then a letter.
        const std::string& first = words[0];
        std::size_t k = 0;
        while (k < first.size() && first[k] >= '0' && first[k] <= '9') ++k;
        // "12Cell_a_ph1" stops k at 2 and splits into "12" and "Cell_a_ph1". A point or an
        // exponent letter after the digits leaves the word whole, since "1.5" or "2E3" may be a
        // number.
        if (k > 0 && k < first.size() && first[k] != '.' && first[k] != 'e' && first[k] != 'E' &&
            first[k] != 'd' && first[k] != 'D') {
            e = {first.substr(0, k), first.substr(k), words[1], words[2]};
            return true;
        }
    }
    // On false e is untouched, so a caller can add words and ask again.
    if (words.size() < 4) return false;
    e = {words[0], words[1], words[2], words[3]};
    return true;
}

}  // namespace LTCX_Sequential_Summary
