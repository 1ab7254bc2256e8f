// Numbers as the suite's text files write them, read from one word.
//
// A number is an optional sign, digits with at most one point among them
// (at least one digit: "5.", ".5", "-0.25"), and then, for a real, an
// optional exponent: a letter, an optional sign, at least one digit. The
// letter is E or e, and D or d where the reader takes Fortran's double
// precision exponents. Nothing else is a number, whatever the C library or
// from_chars would make of it: hexadecimal ("0x10", "0x1p4"), "inf", "nan"
// and "infinity", digit separators ("1_000"), a decimal comma, the digits of
// other scripts, a lone sign or point, an exponent with nothing before or
// after it ("e5", "1e"). A reader that takes such a word for a number takes
// a value that no writer of the format meant.
//
//     float x;
//     if (!LTCX_Number_Words::Read_Real(word, x)) return fail("not a number" + where);
#pragma once

#include <charconv>
#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace LTCX_Number_Words {

enum class Exponents { E, E_or_D };

// The forms above: an integer (digits alone) or a real.
bool Is_Integer(std::string_view word);
bool Is_Real(std::string_view word, Exponents letters = Exponents::E_or_D);

// The value of a real word (Is_Real), rounded to the type as from_chars
// rounds it; false, with `value` not touched, for any other word and for a
// value beyond the type's range. A value below its smallest reads as zero
// with its sign, as the formatted readers read it.
bool Read_Real(std::string_view word, float& value, Exponents letters = Exponents::E_or_D);
bool Read_Real(std::string_view word, double& value, Exponents letters = Exponents::E_or_D);

// The value of an integer word (Is_Integer) in T; false, with `value` not
// touched, for any other word and for a value beyond T's range.
template <class T>
bool Read_Integer(std::string_view word, T& value) {
    static_assert(std::is_integral_v<T>);
    if (!Is_Integer(word)) return false;
    const char* first = word.data();
    const char* const last = first + word.size();
    if (*first == '+') ++first;  // from_chars takes no plus
    T v{};
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last) return false;
    value = v;
    return true;
}

// The next word of `in` (as >> std::string takes it) read as a number of
// type T, with an E exponent as `in >> value` takes one: where that would
// take the digits of "0x10" or "1_000" and stop, or the "1" of "1,5", the
// word as a whole must be a number. False, with the stream failed and
// `value` not touched, when there is no word or it is none.
template <class T>
bool Read_Next(std::istream& in, T& value) {
    std::string word;
    if (!(in >> word)) return false;
    bool read;
    if constexpr (std::is_integral_v<T>)
        read = Read_Integer(word, value);
    else
        read = Read_Real(word, value, Exponents::E);
    if (!read) in.setstate(std::ios::failbit);
    return read;
}
template <class T, class... More>
bool Read_Next(std::istream& in, T& value, More&... more) {
    return Read_Next(in, value) && Read_Next(in, more...);
}

// Whether a word is one the C library reads as an infinity or not a
// number: "inf", "infinity", "nan" or "nan(...)" in any case, with an
// optional sign. No number, but written as one: a reader that refuses a
// value that is not finite names it as such.
bool Is_Not_Finite_Word(std::string_view word);

// Whether a word is written as a number, whether or not it is one: its
// first character is a digit, a sign or a point, or it starts as "inf" or
// "nan" in any case. For readers that end their numbers at the first word
// that is no number (a comment after them): a word that looks numeric and
// does not read is a damaged number, never the start of a comment.
bool Looks_Numeric(std::string_view word);

}  // namespace LTCX_Number_Words
