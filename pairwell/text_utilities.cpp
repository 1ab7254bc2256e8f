// The program's operations on fixed-length texts (see text_utilities.hpp).
#include "pairwell/text_utilities.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <limits>
#include <ostream>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "math/line_ends.hpp"
#include "math/ascii.hpp"
#include "math/number_words.hpp"

namespace Pairwell::Text_Utilities {

namespace {

using LTCX_Text::Adjust_Left;
using LTCX_Text::Len_Trim;

// Edits fixed-length texts and converts between them and numbers. The in-place editors take the
// incoming size of the string as the field width and pad with blanks back to it, so callers must
// size a text before the call. Numbers are read through Read_Number and Read_Item, where code 0
// means success, and written through Parse_Descriptor, a formatting routine and Put_Field. The
// character filters differ only in the rule they hand to Filter. Positions passed in or out count
// from 1.
bool Is_Letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Is_Digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The frame of the character filters: the left-adjusted text walked once,
// what the rule appends written back left-adjusted in the text's length.
template <class Rule>
void Filter(std::string& text, Rule rule) {
    // L restores the length at the end. m0 is taken before the left adjustment, so it counts
    // leading blanks too and is the most that a rule's output may fill.
    const std::size_t L = text.size(), m0 = Len_Trim(text);
    Adjust_Left(text);
    const std::size_t m = Len_Trim(text);
    std::string work;
    work.reserve(m0);
    for (std::size_t i = 0; i < m; ++i) rule(static_cast<unsigned char>(text[i]), work);
    if (work.size() > m0) work.resize(m0);
    // A rule can drop the first characters and leave a blank in front, as Remove_Backslashes does
    // with a backslash followed by a blank, so the result is adjusted once more.
    Adjust_Left(work);
    work.resize(L, ' ');
    text = std::move(work);
}

// The first free-format item as a number: 0, -1 without an item, 1 when it
// is no number.
int Read_Item(std::string_view text, double& x) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // The item ends at a blank, tab, comma or slash, so "12,5" reads as 12, and a text that starts
    // with a comma has no item.
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != ',' && text[j] != '/') ++j;
    if (j == i) return -1;
    // sign, digits, point, digits, then an exponent: a letter E, D or Q with
    // an optional sign, or a sign alone, and its digits.
    const std::string_view item = text.substr(i, j - i);
    // Collects the number in one spelling, with 'e' before the exponent: "1.5D3" becomes "1.5e3"
    // and "2-3" becomes "2e-3".
    std::string c;
    std::size_t p = 0, digits = 0;
    if (p < item.size() && (item[p] == '+' || item[p] == '-')) c += item[p++];
    for (; p < item.size() && Is_Digit(static_cast<unsigned char>(item[p])); ++p, ++digits) c += item[p];
    if (p < item.size() && item[p] == '.') c += item[p++];
    for (; p < item.size() && Is_Digit(static_cast<unsigned char>(item[p])); ++p, ++digits) c += item[p];
    // One digit on either side of the point is enough: ".5" and "5." pass, "." and "+" do not.
    if (digits == 0) return 1;
    if (p < item.size()) {
        const char e = LTCX_Ascii::Upper(item[p]);
        if (e == 'E' || e == 'D' || e == 'Q') ++p;
        else if (item[p] != '+' && item[p] != '-') return 1;
        c += 'e';
        // After a bare sign p has not moved, so the sign that opened the exponent is taken here as
        // its sign.
        if (p < item.size() && (item[p] == '+' || item[p] == '-')) c += item[p++];
        std::size_t exp_digits = 0;
        for (; p < item.size() && Is_Digit(static_cast<unsigned char>(item[p])); ++p, ++exp_digits) c += item[p];
        // The exponent needs a digit and must end the item, so "1e5x" is refused as a whole, not
        // read up to the x.
        if (exp_digits == 0 || p != item.size()) return 1;
    }
    // A value beyond double's range is none.
    return LTCX_Number_Words::Read_Real(c, x, LTCX_Number_Words::Exponents::E) ? 0 : 1;
}

// Code 3 for an exponent letter without a final digit, else the item read.
int Read_Number(std::string_view text, double& x) {
    // The letter is looked for in the whole text, not just its first item. "1e" gives 3, while
    // "1d" passes this test and gets 1 from Read_Item.
    const std::size_t n = Len_Trim(text);
    if (text.find_first_of("Ee") != std::string_view::npos && (n == 0 || !Is_Digit(static_cast<unsigned char>(text[n - 1]))))
        return 3;
    return Read_Item(text, x);
}

// One edit descriptor: its letters, width, decimals (or minimum digits) and exponent digits.
struct Descriptor {
    std::string kind;
    // -1 marks a width or decimals not given; an exponent width of 0 means the same.
    int w = -1, d = -1, e = 0;
};
// Takes the descriptor with or without its parentheses and in either case: "(es12.4e3)" gives ES,
// 12, 4 and 3. Letters are appended to kind, so f must arrive fresh.
bool Parse_Descriptor(std::string_view format, Descriptor& f) {
    std::string t(LTCX_Text::Stripped(format.substr(0, 78)));
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = std::string(LTCX_Text::Stripped(t.substr(1, t.size() - 2)));
    std::size_t p = 0;
    while (p < t.size() && Is_Letter(static_cast<unsigned char>(t[p]))) f.kind += LTCX_Ascii::Upper(t[p++]);
    const auto number = [&](int& v) {
        if (p >= t.size() || !Is_Digit(static_cast<unsigned char>(t[p]))) return false;
        v = 0;
        while (p < t.size() && Is_Digit(static_cast<unsigned char>(t[p])) && v < 1000) v = 10 * v + (t[p++] - '0');
        // The loop stops as soon as v reaches 1000, which keeps a long run of digits from
        // overflowing; 999 is the largest number accepted.
        return v < 1000;
    };
    if (!number(f.w)) return false;
    if (p < t.size() && t[p] == '.') {
        ++p;
        if (!number(f.d)) return false;
    }
    if (p < t.size() && (t[p] == 'E' || t[p] == 'e')) {
        ++p;
        if (!number(f.e)) return false;
    }
    // Trailing characters fail the whole format. A repeat count fails here too: "2F8.3" reads 2 as
    // the width and stops at the F.
    if (p != t.size() || f.w < 1) return false;
    if (f.kind == "I") return true;
    return f.d >= 0 && (f.kind == "F" || f.kind == "E" || f.kind == "D" || f.kind == "ES" || f.kind == "G");
}

// The field in the text (cut to it, or the text made of it), left-adjusted.
bool Put_Field(std::string& text, const std::string& field, bool ok) {
    // A failed conversion blanks the text at its own length, so no earlier number stays behind.
    if (!ok) {
        text.assign(text.size(), ' ');
        return false;
    }
    // An empty text takes the field at full length; any other keeps its size.
    if (text.empty()) text = field;
    else {
        const std::size_t L = text.size();
        // The cut comes before the left adjustment, so leading blanks use up room: the field "
        // 1.500" in a text of five leaves "1.". The text should be at least as long as the field.
        text = field.substr(0, L);
        text.resize(L, ' ');
    }
    Adjust_Left(text);
    return true;
}

bool Real_Field(double value, std::string& text, std::string_view format) {
    Descriptor f;
    // A format that cannot be parsed and an integer descriptor for a real end alike: blank text
    // and false.
    if (!Parse_Descriptor(format, f) || f.kind == "I") return Put_Field(text, "", false);
    std::string field;
    if (f.kind == "F") LTCX_Format::Put_F(field, value, f.w, f.d);
    else if (f.kind == "E" || f.kind == "D") LTCX_Format::Put_E(field, value, f.w, f.d, f.e);
    else if (f.kind == "ES") LTCX_Format::Put_ES(field, value, f.w, f.d, f.e);
    else LTCX_Format::Put_G(field, value, f.w, f.d, f.e);
    return Put_Field(text, field, true);
}

bool Integer_Field(long long value, std::string& text, std::string_view format) {
    Descriptor f;
    if (!Parse_Descriptor(format, f) || f.kind != "I") return Put_Field(text, "", false);
    std::string field;
    // f.d is the minimum number of digits here, and is still -1 when the format gave none.
    LTCX_Format::Put_I(field, value, f.w, f.d);
    return Put_Field(text, field, true);
}

template <class Number>
void Named(std::ostream& out, std::string_view name, Number value, std::string_view format) {
    // The 32 blanks set the room for the number. The result of the conversion is not tested: with
    // a bad format the line is still written, with nothing after the equals sign.
    std::string number(32, ' ');
    Value_To_Text(value, number, format);
    Trim_Zeros(number);
    out << ' ' << LTCX_Text::Trimmed(name) << " = " << LTCX_Text::Trimmed(number) << '\n';
}

std::string Case_Unquoted(std::string_view text, bool upper) {
    std::string out(text.substr(0, Len_Trim(text)));
    char quote = 0;
    for (char& c : out) {
        // Inside quotes only the character that opened them closes them, so a double quote within
        // single quotes is plain text. A quote left open protects the rest: ab 'cd' ef becomes AB
        // 'cd' EF, but it's so becomes IT's so.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (upper && c >= 'a' && c <= 'z') {
            c = char(c - 32);
        } else if (!upper && c >= 'A' && c <= 'Z') {
            c = char(c + 32);
        }
    }
    return out;
}

}  // namespace

// Turns each run of blanks and tabs into one blank. Other control characters are dropped without
// ending the run, so blanks on both sides of one still merge.
void Compact_Blanks(std::string& text) {
    bool blank = false;
    Filter(text, [&](unsigned char c, std::string& w) {
        if (c == ' ' || c == '\t') {
            if (!blank) w += ' ';
            blank = true;
        } else if (c >= 33) {
            w += char(c);
            blank = false;
        }
    });
}

void Remove_Blanks(std::string& text) {
    Filter(text, [](unsigned char c, std::string& w) {
        // The unsigned comparison drops blanks, tabs and control characters but keeps bytes above
        // 127.
        if (c >= 33) w += char(c);
    });
}

void Keep_Letters(std::string& text) {
    Filter(text, [](unsigned char c, std::string& w) {
        if (Is_Letter(c)) w += char(c);
    });
}

void Remove_Backslashes(std::string& text) {
    // The character after a backslash is kept whatever it is, so a doubled backslash leaves one. A
    // backslash that ends the text has nothing to protect and disappears.
    bool escaped = false;
    Filter(text, [&](unsigned char c, std::string& w) {
        if (escaped) {
            w += char(c);
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else {
            w += char(c);
        }
    });
}

void Text_To_Value(std::string_view text, double& value, int& code) {
    double x = 0.0;
    code = Read_Number(text, x);
    // On any other code the caller's value stays as it was, so a default set beforehand survives.
    if (code == 0) value = x;
}

void Text_To_Value(std::string_view text, float& value, int& code) {
    double x = 0.0;
    code = Read_Number(text, x);
    if (code != 0) return;
    // The text is read in double first; code 15 reports a number that was read but refused by the
    // narrowing to float.
    if (!LTCX_Narrow::Narrow(x, value)) code = 15;
}

void Text_To_Value(std::string_view text, long long& value, int& code) {
    double x = 0.0;
    code = Read_Number(text, x);
    if (code != 0) return;
    // The bound is 2^63, exact in double. -2^63 passes, as a 64-bit integer holds it. Since the
    // value goes through double, integers beyond 2^53 may be rounded to a neighbour.
    constexpr double two63 = 9.223372036854775808e18;
    // 2^63 itself has no 64-bit integer.
    if (!(std::fabs(x) <= two63) || x == two63) code = 15;
    else value = std::llround(x);
}

void Text_To_Value(std::string_view text, int& value, int& code) {
    double x = 0.0;
    code = Read_Number(text, x);
    if (code != 0) return;
    // Only values whose nearest integer a 32-bit integer holds (not -2^31).
    if (!(std::fabs(x) < 2147483647.5)) code = 15;
    else value = int(std::lround(x));
}

bool Value_To_Text(double value, std::string& text, std::string_view format) { return Real_Field(value, text, format); }
// Widening to double is exact, so many decimals show the float's own value: 0.1f with F12.9 gives
// 0.100000001.
bool Value_To_Text(float value, std::string& text, std::string_view format) { return Real_Field(value, text, format); }
bool Value_To_Text(long long value, std::string& text, std::string_view format) {
    return Integer_Field(value, text, format);
}
bool Value_To_Text(int value, std::string& text, std::string_view format) { return Integer_Field(value, text, format); }

void Write_Named_Value(std::ostream& out, std::string_view name, double value, std::string_view format) {
    Named(out, name, value, format);
}
void Write_Named_Value(std::ostream& out, std::string_view name, float value, std::string_view format) {
    Named(out, name, value, format);
}
void Write_Named_Value(std::ostream& out, std::string_view name, long long value, std::string_view format) {
    Named(out, name, value, format);
}
void Write_Named_Value(std::ostream& out, std::string_view name, int value, std::string_view format) {
    Named(out, name, value, format);
}

void Trim_Zeros(std::string& text) {
    const std::size_t L = text.size();
    std::string mantissa = text, exponent;
    // The exponent is set aside first, because its own zeros, as in "E+10", must stay.
    if (const auto e = text.find_first_of("eE"); e != std::string::npos) {
        exponent = text.substr(e, 10);
        mantissa = text.substr(0, e);
    }
    mantissa.resize(Len_Trim(mantissa));
    if (const auto dot = mantissa.find('.'); dot != std::string::npos) {
        std::size_t j = mantissa.size() - 1;
        while (j > dot && mantissa[j] == '0') --j;
        // One zero is kept after the point: "2.000" becomes "2.0" and "1.500E+03" becomes
        // "1.5E+03". Without a point nothing is trimmed, so "100" keeps its zeros.
        mantissa = j == dot ? mantissa.substr(0, dot + 1) + "0" : mantissa.substr(0, j + 1);
    }
    text = mantissa + std::string(LTCX_Text::Trimmed(exponent));
    text.resize(L, ' ');
}

// Positive n moves the text right, negative n left, and what leaves the length is lost: "abcde" by
// 2 is "  abc", by -2 "cde  ".
void Shift_Text(std::string& text, int n) {
    const std::size_t L = text.size(), k = std::size_t(std::abs(n));
    if (k >= L) text.assign(L, ' ');
    else if (n < 0) text = text.substr(k) + std::string(k, ' ');
    else if (n > 0) text = std::string(k, ' ') + text.substr(0, L - k);
}

void Insert_Text(std::string& text, std::string_view insert, int loc) {
    const std::size_t L = text.size();
    if (loc < 1 || std::size_t(loc) > L) return;
    const std::size_t at = std::size_t(loc) - 1;
    // Trailing blanks of the insert are not inserted, so a blank insert changes nothing.
    const std::size_t k = std::min(Len_Trim(insert), L);
    std::string work = text.substr(at);
    work.resize(L, ' ');
    Shift_Text(work, int(k));
    work.replace(0, k, insert.substr(0, k));
    // The tail moves right and is cut at the old length: "XY" put into "abcdef" at 3 gives
    // "abXYcd".
    text.replace(at, L - at, work.substr(0, L - at));
}

void Delete_Substring(std::string& text, std::string_view sub) {
    const std::size_t L = text.size(), p = sub.empty() ? std::string::npos : text.find(sub);
    if (p == std::string::npos) return;
    // The search uses sub with its trailing blanks, but they are not deleted: "ab " taken from "ab
    // cd" leaves " cd" and padding.
    const std::size_t k = Len_Trim(sub);
    text = text.substr(0, p) + text.substr(p + k);
    text.resize(L, ' ');
}

// The search starts again from the front after each deletion, so a match formed by joining the two
// sides goes as well: "aabb" without "ab" becomes "ab", then blank.
void Delete_All_Substrings(std::string& text, std::string_view sub) {
    // Each deletion takes away a character that is not blank: it ends.
    if (Len_Trim(sub) == 0) return;
    while (text.find(sub) != std::string::npos) Delete_Substring(text, sub);
}

std::string Upper_Case_Unquoted(std::string_view text) { return Case_Unquoted(text, true); }
std::string Lower_Case_Unquoted(std::string_view text) { return Case_Unquoted(text, false); }

void Read_Data_Line(std::istream& in, std::string& line, int& code) {
    // The length of line on entry sets how much of each record is used; an empty line takes the
    // whole record.
    const std::size_t L = line.size();
    std::string record;
    for (;;) {
        if (!LTCX_Lines::Get_Line(in, record)) {
            // -1 is the end of the input and 1 another read failure; line is left as it was in
            // both cases.
            code = in.eof() ? -1 : 1;
            return;
        }
        if (!record.empty() && record.back() == '\r') record.pop_back();
        // The cut comes before the left adjustment, so leading blanks count towards the length.
        if (L > 0) record.resize(L, ' ');
        Adjust_Left(record);
        const auto bang = record.find('!');
        if (bang == 0) continue;
        // The comment is blanked, not cut off, which keeps the record at its length.
        if (bang != std::string::npos) record.replace(bang, record.size() - bang, record.size() - bang, ' ');
        if (Len_Trim(record) == 0) continue;
        line = std::move(record);
        code = 0;
        return;
    }
}

void Match_Delimiter(std::string_view text, int pos, int& match, std::ostream& console) {
    static constexpr char open[] = "([{<", close[] = ")]}>";
    const long n = long(Len_Trim(text));
    // A position outside the text becomes a blank, which is no delimiter, and so ends in the
    // message below with match unchanged.
    const char d = pos >= 1 && std::size_t(pos) <= text.size() ? text[std::size_t(pos) - 1] : ' ';
    const std::string_view opens(open, 4), closes(close, 4);
    long step = 0;
    char partner = 0;
    if (const auto k = opens.find(d); k != std::string_view::npos) step = 1, partner = closes[k];
    else if (const auto q = closes.find(d); q != std::string_view::npos) step = -1, partner = opens[q];
    if (step == 0) {
        console << d << " is not a valid delimiter\n";
        return;
    }
    // The delimiter at pos counts as the first level. Only its own kind is counted: in "(a(b)c)"
    // from 1, the depth goes to 2 at 3, back to 1 at 5 and to 0 at 7, the match.
    long depth = 1;
    for (long i = long(pos) + step; i >= 1 && i <= n; i += step) {
        const char c = text[std::size_t(i) - 1];
        if (c == d) ++depth;
        else if (c == partner && --depth == 0) {
            match = int(i);
            return;
        }
    }
    console << d << " has no matching delimiter\n";
}

void Split_At_Delimiter(std::string& text, std::string_view delims, std::string& before, char* sep) {
    if (sep) *sep = ' ';
    // Compacting first leaves no two blanks in a row before the end, so looking one character past
    // a blank is enough to find a delimiter behind it.
    Compact_Blanks(text);
    const std::size_t L = text.size(), n = Len_Trim(text);
    if (n == 0) return;
    const auto is_delim = [&](char c) { return delims.find(c) != std::string_view::npos; };
    before.clear();
    bool escaped = false;
    std::size_t rest = std::string::npos, at = 0;  // rest: index where the text goes on; at: the delimiter (from 1)
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (escaped) {
            before += c;
            escaped = false;
        } else if (c == '\\') {
            // The backslash goes into before along with the character it protects; with a comma as
            // delimiter, "a\,b,c" splits into "a\,b" and "c".
            before += c;
            escaped = true;
        } else if (!is_delim(c)) {
            before += c;
        } else {
            at = i + 1;
            if (c != ' ') {
                rest = i + 1;
                if (sep) *sep = c;
            } else if (i + 1 < L && is_delim(text[i + 1])) {
                rest = i + 2;
                if (sep) *sep = text[i + 1];
            } else {
                rest = i + 1;
                if (sep) *sep = ' ';
            }
            break;
        }
    }
    // With no delimiter, or one as the last character, everything has gone into before and the
    // text is left blank, which tells a calling loop that nothing remains.
    if (rest == std::string::npos || at >= n) {
        text.assign(L, ' ');
        return;
    }
    text = rest < L ? text.substr(rest) : std::string();
    text.resize(L, ' ');
    Adjust_Left(text);
}

// Only the first character is tested, and an empty text gives false.
bool Char_Is_Letter(std::string_view c) { return !c.empty() && Is_Letter(static_cast<unsigned char>(c[0])); }
bool Char_Is_Digit(std::string_view c) { return !c.empty() && Is_Digit(static_cast<unsigned char>(c[0])); }

}  // namespace Pairwell::Text_Utilities
