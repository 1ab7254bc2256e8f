#include "math/number_words.hpp"

#include <string>

#include "math/ascii.hpp"

namespace LTCX_Number_Words {

namespace {

// The parts of a real word: where its exponent letter stands (npos for
// none), and the decimal magnitude of its leading non-zero digit with the
// exponent applied (its value lies below 10^magnitude), saturated far
// beyond any type's range.
struct Real_Parts {
    std::size_t letter = std::string_view::npos;
    long long magnitude = 0;
    bool zero = true;  // no digit of the mantissa is other than 0
};

constexpr long long Saturated = 1LL << 40;

bool Exponent_Letter(char c, Exponents letters) {
    return c == 'e' || c == 'E' || (letters == Exponents::E_or_D && (c == 'd' || c == 'D'));
}

bool Parse_Real(std::string_view w, Exponents letters, Real_Parts& parts) {
    const std::size_t n = w.size();
    std::size_t i = 0;
    if (i < n && (w[i] == '+' || w[i] == '-')) ++i;
    bool point = false;
    std::size_t digits = 0;
    long long magnitude = 0;
    for (; i < n; ++i) {
        const char c = w[i];
        if (LTCX_Ascii::Is_Digit(c)) {
            ++digits;
            if (c != '0' && parts.zero) parts.zero = false;
            if (!point && !parts.zero) ++magnitude;
            if (point && parts.zero) --magnitude;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (i < n) {
        if (!Exponent_Letter(w[i], letters)) return false;
        parts.letter = i++;
        bool negative = false;
        if (i < n && (w[i] == '+' || w[i] == '-')) negative = w[i++] == '-';
        long long power = 0;
        std::size_t power_digits = 0;
        for (; i < n && LTCX_Ascii::Is_Digit(w[i]); ++i, ++power_digits)
            if (power < Saturated) power = 10 * power + (w[i] - '0');
        if (power_digits == 0 || i != n) return false;
        magnitude += negative ? -power : power;
    }
    parts.magnitude = magnitude;
    return true;
}

template <class T>
bool Read(std::string_view w, T& value, Exponents letters) {
    Real_Parts parts;
    if (!Parse_Real(w, letters, parts)) return false;
    const bool negative = w[0] == '-';
    if (parts.zero) {
        // Zero with any exponent, its sign kept.
        value = negative ? -T(0) : T(0);
        return true;
    }
    // from_chars takes no plus and no D: a copy where the word has either.
    const char* first = w.data() + (w[0] == '+' ? 1 : 0);
    const char* last = w.data() + w.size();
    std::string copy;
    if (parts.letter != std::string_view::npos && (w[parts.letter] == 'd' || w[parts.letter] == 'D')) {
        copy.assign(first, last);
        copy[parts.letter - std::size_t(first - w.data())] = 'e';
        first = copy.data();
        last = first + copy.size();
    }
    T v{};
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec == std::errc::result_out_of_range) {
        // Below the type's range: zero with the sign written; above it: no value.
        if (parts.magnitude > 0) return false;
        value = negative ? -T(0) : T(0);
        return true;
    }
    if (ec != std::errc() || end != last) return false;
    value = v;
    return true;
}

}  // namespace

bool Is_Integer(std::string_view word) {
    std::size_t i = !word.empty() && (word[0] == '+' || word[0] == '-') ? 1 : 0;
    if (i == word.size()) return false;
    for (; i < word.size(); ++i)
        if (!LTCX_Ascii::Is_Digit(word[i])) return false;
    return true;
}

bool Is_Real(std::string_view word, Exponents letters) {
    Real_Parts parts;
    return Parse_Real(word, letters, parts);
}

bool Read_Real(std::string_view word, float& value, Exponents letters) { return Read(word, value, letters); }
bool Read_Real(std::string_view word, double& value, Exponents letters) { return Read(word, value, letters); }

bool Is_Not_Finite_Word(std::string_view word) {
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
    const std::string lower = LTCX_Ascii::Lower_Text(word);
    return lower == "inf" || lower == "infinity" || lower == "nan" ||
           (lower.size() > 4 && lower.starts_with("nan(") && lower.ends_with(")"));
}

bool Looks_Numeric(std::string_view word) {
    if (word.empty()) return false;
    const char c = word[0];
    if (LTCX_Ascii::Is_Digit(c) || c == '+' || c == '-' || c == '.') return true;
    const std::string head = LTCX_Ascii::Lower_Text(word.substr(0, 3));
    return head == "inf" || head == "nan";
}

}  // namespace LTCX_Number_Words
