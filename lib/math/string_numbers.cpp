/*
 * Cuts lines into blank-separated words and reads words as numbers. GetNum passes each word, in
 * upper case, to Read_Number_Word, which checks it, rebuilds it in a clean form and converts it to
 * a float and an int. GetNum_Std reads values with an optional standard deviation in parentheses,
 * sending both pieces through GetNum by way of One_Number and scaling the deviation by the
 * decimals of the value. GetWord, GetNum and GetNum_Std clear the shared state ERR_String and stop
 * at the first bad word, leaving what was read before it in the arrays.
 */
#include "math/string_numbers.hpp"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <vector>

#include "math/fixed_text.hpp"

namespace LTCX_String_Utilities {

using LTCX_Error::Set_Error;
using LTCX_Text::Len_Trim;

// Moves the first word of the line to car, with its length in nlong2 and the length of the
// remaining text in nlong1. A blank line gives an empty car and two zeros.
void Cutst(std::string& line, int& nlong1, std::string& car, int& nlong2) {
    nlong1 = 0;
    nlong2 = 0;
    car.clear();
    LTCX_Text::Adjust_Left(line);
    const std::size_t n = Len_Trim(line);
    if (n == 0) return;
    if (line.size() == 1) {
        car = line;
        nlong2 = 1;
        line = " ";
        return;
    }
    const std::size_t blank = line.find(' ');
    // Without a blank the word fills the whole line, which becomes blanks of the same size; nlong1
    // stays 0.
    if (blank == std::string::npos) {
        car = line.substr(0, n);
        nlong2 = int(n);
        line.assign(line.size(), ' ');
        return;
    }
    car = line.substr(0, blank);
    nlong2 = int(blank);
    // Blanks added at the end replace the characters cut at the front, so the line keeps its size:
    // "ab cd" turns into " cd  " and then "cd   ", with both lengths 2.
    line.erase(0, blank);
    line.append(blank, ' ');
    LTCX_Text::Adjust_Left(line);
    nlong1 = int(Len_Trim(line));
}

// The shorter forms cut the line in the same way and drop the outputs that the caller did not ask
// for.
void Cutst(std::string& line, int& nlong1, std::string& car) {
    int nlong2;
    Cutst(line, nlong1, car, nlong2);
}

void Cutst(std::string& line, int& nlong1) {
    std::string car;
    int nlong2;
    Cutst(line, nlong1, car, nlong2);
}

void Cutst(std::string& line) {
    int nlong1;
    Cutst(line, nlong1);
}

void GetWord(std::string_view line, std::span<std::string> words, int& count) {
    Init_Err_String();
    count = 0;
    std::size_t i = 0;  // the copy of the line is line.substr(i)
    const std::size_t n = Len_Trim(line);
    for (;;) {
        while (i < n && line[i] == ' ') ++i;
        if (i >= n) return;
        std::string_view word;
        // A quote opens a quoted word only as its first character. Blanks inside are kept, those
        // at the ends are trimmed, and reading goes on right behind the closing quote, so "a b"c
        // gives the two words a b and c.
        if (line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) {
                Set_Error(ERR_String, ERR_String_Mess, "Non balanced quotes!");
                return;
            }
            word = LTCX_Text::Trimmed(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            std::size_t j = line.find(' ', i);
            if (j == std::string_view::npos || j > n) j = n;
            word = line.substr(i, j - i);
            i = j;
        }
        // The count goes up before the room is checked, so on overflow it is one more than the
        // number of words stored.
        ++count;
        if (std::size_t(count) > words.size()) {
            Set_Error(ERR_String, ERR_String_Mess, "Dimension of DIRE exceeded");
            return;
        }
        words[count - 1] = std::string(word);
    }
}

namespace {

// Reads one upper-cased word by the rules of GetNum. Returns false with the
// message already stored when the word is not a number.
bool Read_Number_Word(std::string_view w, float& value, int& ivalue) {
    const std::size_t first_e = w.find('E');
    // A first screen by character. A plus passes only right behind the first E, so "1E+5" is
    // accepted and "+5" refused; a misplaced minus or a second E passes here and is caught by its
    // position below.
    for (std::size_t k = 0; k < w.size(); ++k) {
        const char c = w[k];
        if (c == 'E' || (c == '+' && first_e != std::string_view::npos && k == first_e + 1)) continue;
        if ((c < '0' || c > '9') && c != '.' && c != '-')
            return Set_Error(ERR_String, ERR_String_Mess, "The variable cannot be computed as a number in GETNUM ");
    }
    // A cleaned copy, "-ddd.dddE-dd", which from_chars reads exactly.
    char buf[128];
    std::string big;
    // Each character written below stands for one read from the word, so the copy is never longer
    // than the word and either buffer has room. Words under 124 characters stay in buf.
    const bool fits = w.size() + 4 < sizeof(buf);
    if (!fits) big.resize(w.size() + 4);
    char* out = fits ? buf : big.data();
    char* const begin = out;

    std::size_t k = 0;
    if (!w.empty() && w[0] == '-') {
        *out++ = '-';
        k = 1;
    }
    const std::size_t mant_end = first_e == std::string_view::npos ? w.size() : first_e;
    bool point = false, digits = false;
    for (; k < mant_end; ++k) {
        const char c = w[k];
        if (c == '-') return Set_Error(ERR_String, ERR_String_Mess, "Limits of digit variable exceeded in GETNUM");
        if (c == '.') {
            // A second point is two numbers run together ("0.125000.12500"),
            // never one number: read through it, it would be a third value.
            if (point) return Set_Error(ERR_String, ERR_String_Mess, "Limits of digit variable exceeded in GETNUM");
            *out++ = '.';
            point = true;
            continue;
        }
        *out++ = c;
        digits = true;
    }
    // A sign or a point alone, or an exponent with nothing before it, is
    // no number: read as 0 it would be a value no writer gave.
    if (!digits) return Set_Error(ERR_String, ERR_String_Mess, "The variable cannot be computed as a number in GETNUM ");
    if (first_e != std::string_view::npos) {
        k = first_e + 1;
        *out++ = 'e';
        if (k < w.size() && (w[k] == '-' || w[k] == '+')) {
            if (w[k] == '-') *out++ = '-';
            ++k;
        }
        // An exponent needs at least one digit: "1E" and "1E-" are refused.
        bool exp_digits = false;
        for (; k < w.size(); ++k) {
            if (w[k] < '0' || w[k] > '9')
                return Set_Error(ERR_String, ERR_String_Mess, "Limits of digit variable exceeded in GETNUM");
            *out++ = w[k];
            exp_digits = true;
        }
        if (!exp_digits) return Set_Error(ERR_String, ERR_String_Mess, "Limits of digit variable exceeded in GETNUM");
    }
    double dvalue = 0.0;
    const auto res = std::from_chars(begin, out, dvalue);
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is no number.
        const bool tiny = first_e != std::string_view::npos && std::string_view(begin, out).find("e-") != std::string_view::npos;
        if (!tiny) return Set_Error(ERR_String, ERR_String_Mess, "Limits of digit variable exceeded in GETNUM");
        dvalue = *begin == '-' ? -0.0 : 0.0;  // a zero keeps the sign written
    }
    // The float is read from the text again rather than narrowed from the double, so it is rounded
    // only once. The double then tells the two range failures apart: "1E60" is reported, while
    // "1E-60" becomes zero.
    float fvalue = 0.0f;
    const auto fres = std::from_chars(begin, out, fvalue);
    if (fres.ec == std::errc::result_out_of_range) {
        if (std::abs(dvalue) > 1.0) return Set_Error(ERR_String, ERR_String_Mess, "Limits of digit variable exceeded in GETNUM");
        fvalue = *begin == '-' ? -0.0f : 0.0f;
    }
    value = fvalue;
    // The integer comes from the double, which holds every int exactly: "16777217" gives that
    // ivalue although the float rounds to 16777216. The fraction is cut toward zero ("-3.9" gives
    // -3), and the limits are applied before the cast because converting an out-of-range double to
    // int is undefined.
    const double t = std::trunc(dvalue);
    constexpr double imax = std::numeric_limits<int>::max(), imin = std::numeric_limits<int>::min();
    ivalue = t > imax ? int(imax) : t < imin ? int(imin) : int(t);
    return true;
}

}  // namespace

// Both arrays are zeroed in full first, so entries past iv read as 0. After an error, iv still
// counts the numbers stored before the bad word.
void GetNum(std::string_view line, std::span<float> vet, std::span<int> ivet, int& iv) {
    Init_Err_String();
    iv = 0;
    for (float& v : vet) v = 0.0f;
    for (int& v : ivet) v = 0;
    const std::size_t capacity = std::min(vet.size(), ivet.size());
    const std::size_t n = Len_Trim(line);
    std::string word;
    for (std::size_t i = 0;;) {
        while (i < n && line[i] == ' ') ++i;
        if (i >= n) return;
        std::size_t j = line.find(' ', i);
        if (j == std::string_view::npos || j > n) j = n;
        word.assign(line.substr(i, j - i));
        i = j;
        for (char& c : word)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        float value;
        int ivalue;
        if (!Read_Number_Word(word, value, ivalue)) return;
        // Checked only once a further number has been read, so a line that exactly fills the
        // arrays is no error.
        if (std::size_t(iv) >= capacity) {
            Set_Error(ERR_String, ERR_String_Mess, "Dimension of the number arrays exceeded in GETNUM");
            return;
        }
        vet[iv] = value;
        ivet[iv] = ivalue;
        ++iv;
    }
}

namespace {

// Reads exactly one number from the text, as GetNum does.
bool One_Number(std::string_view text, float& value) {
    // Room for two, so that a second number shows up as n = 2 and is refused. An empty text gives
    // n = 0 and is refused as well, which is how "(5)", with no value before the parenthesis,
    // becomes a bad format.
    float v[2];
    int iv[2], n;
    GetNum(text, v, iv, n);
    if (ERR_String || n != 1) return false;
    value = v[0];
    return true;
}

// Decimals written in the mantissa of a value text, and its exponent:
// '1.2E+2' has 1 decimal and exponent 2, so a sigma '(4)' means 40.
// The exponent is kept in 64 bits: a text may write any exponent
// ('.2e-2147483648'), and the power of ten is taken of the difference.
void Mantissa_Decimals(std::string_view text, std::int64_t& decimals, std::int64_t& exponent) {
    decimals = 0;
    exponent = 0;
    const std::size_t e = text.find_first_of("Ee");
    const std::string_view mant = text.substr(0, e);
    const std::size_t dot = mant.find('.');
    // "1.25" has 4 characters with the point at index 1, hence 4 - 1 - 1 = 2 decimals; without a
    // point the count stays 0.
    if (dot != std::string_view::npos) decimals = std::int64_t(mant.size() - dot - 1);
    if (e != std::string_view::npos) {
        std::string_view ex = text.substr(e + 1);
        // The integer from_chars does not take a leading plus; left in place, "E+2" would leave
        // the exponent at 0.
        if (!ex.empty() && ex[0] == '+') ex.remove_prefix(1);
        std::from_chars(ex.data(), ex.data() + ex.size(), exponent);
    }
}

}  // namespace

// Each word is a value, or a value with its deviation in units of the last decimal written, such
// as 1.25(3). Each failure has to return at once, because the next number read goes through
// GetNum, which clears the error state.
void GetNum_Std(std::string_view line, std::span<float> value, std::span<float> std, int& ic) {
    for (float& v : value) v = 0.0f;
    for (float& v : std) v = 0.0f;
    ic = 0;
    Init_Err_String();
    // Tested before the comment is cut off, so an empty line is an error, while a line holding
    // only a comment gives ic = 0 without one.
    if (Len_Trim(line) == 0) {
        Set_Error(ERR_String, ERR_String_Mess, "Blank line");
        return;
    }
    std::string_view text = line;
    if (const std::size_t bang = text.find('!'); bang != std::string_view::npos)
        text = text.substr(0, bang);
    else if (const std::size_t hash = text.find('#'); hash != std::string_view::npos)
        text = text.substr(0, hash);
    const std::size_t capacity = std::min(value.size(), std.size());
    const std::size_t n = Len_Trim(text);
    for (std::size_t i = 0;;) {
        while (i < n && text[i] == ' ') ++i;
        if (i >= n) return;
        std::size_t j = text.find(' ', i);
        if (j == std::string_view::npos || j > n) j = n;
        const std::string_view word = text.substr(i, j - i);
        i = j;
        const std::size_t p1 = word.find('('), p2 = word.find(')');
        const bool has1 = p1 != std::string_view::npos, has2 = p2 != std::string_view::npos;
        // Parentheses come as a pair in the right order or not at all. A blank inside them splits
        // the word, so "1.25( 3)" fails here on its first half.
        if (has1 != has2 || (has1 && p2 < p1)) {
            Set_Error(ERR_String, ERR_String_Mess, "Wrong format using Standard values");
            return;
        }
        const std::string_view vtext = has1 ? word.substr(0, p1) : word;
        float v;
        if (!One_Number(vtext, v)) {
            Set_Error(ERR_String, ERR_String_Mess, "Bad format");
            return;
        }
        if (std::size_t(ic) >= capacity) {
            Set_Error(ERR_String, ERR_String_Mess, "Dimension of the value arrays exceeded in GETNUM_STD");
            return;
        }
        // The value is stored and counted before its deviation is read. If that part is absent or
        // bad, the entry in std keeps the 0 set at the start.
        value[ic] = v;
        ++ic;
        if (!has1) continue;
        // A number straight after the closing parenthesis is a second value
        // run on ("0.1250(2)0.5000(3)"): no part of this one, never dropped.
        if (p2 + 1 < word.size() && std::string_view("0123456789.+-").find(word[p2 + 1]) != std::string_view::npos) {
            Set_Error(ERR_String, ERR_String_Mess, "Bad format");
            return;
        }
        float s;
        if (!One_Number(word.substr(p1 + 1, p2 - p1 - 1), s)) {
            Set_Error(ERR_String, ERR_String_Mess, "Bad format");
            return;
        }
        std::int64_t decimals, exponent;
        Mantissa_Decimals(vtext, decimals, exponent);
        // For "1.25(3)" the exponent is 0 and there are 2 decimals, so the result is 3 * 10^-2 =
        // 0.03. Both terms are converted to double before subtracting, since an exponent near the
        // lowest 64-bit value would overflow an integer difference.
        std[ic - 1] = float(double(s) * std::pow(10.0, double(exponent) - double(decimals)));
    }
}

}  // namespace LTCX_String_Utilities
