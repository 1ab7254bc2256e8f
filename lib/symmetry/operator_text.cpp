/*
 * Turns operator texts into integer rotations and translations and back, and does the same for the
 * short codes of operator number plus cell shift. The readers walk a text from left to right with
 * one position that the helpers advance, fill their outputs as they go and stop at the first thing
 * they cannot take. Failures travel only through the shared ERR_Symm and ERR_Symm_Mess, which each
 * reader resets on entry, so a caller has to look at the flag before it reads the next text. The
 * printers build each component from signed terms, then remove blanks and a leading plus. The
 * overloads with a text argument pass on the result of those that return a string.
 */
#include "symmetry/operator_text.hpp"

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "math/narrowing.hpp"
#include "math/number_text.hpp"
#include "math/ascii.hpp"
#include "math/number_words.hpp"

namespace LTCX_Crystallographic_Symmetry {

using LTCX_Error::Set_Error;

namespace {

// Column of a letter of the three (lower case) in either case; -1 for none.
// Compared directly: this runs for every character of every operator text.
int Letter_Column(char c, std::string_view letters) {
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    for (int k = 0; k < 3; ++k)
        if (letters[static_cast<std::size_t>(k)] == lower) return k;
    return -1;
}

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

// A number at text[pos]: digits, an optional decimal part, an optional "/"
// and a denominator of any number of digits. Blanks inside are skipped.
// False for a "/" without a denominator or with a zero one.
bool Read_Number(std::string_view text, std::size_t& pos, std::size_t end, double& value, bool& integral) {
    // Moves pos over blanks but never past end, so the caller can test pos < end straight
    // afterwards.
    auto skip = [&] {
        while (pos < end && text[pos] == ' ') ++pos;
    };
    // Summed in double, so a long run of digits grows large or infinite instead of overflowing an
    // integer; the caller bounds the value before it casts.
    double v = 0.0;
    integral = true;
    bool digits = false;
    // Blanks are consumed together with the digits, so "1 2" reads as 12.
    while (pos < end && (Is_Digit(text[pos]) || text[pos] == ' ')) {
        if (text[pos] != ' ') v = 10.0 * v + (text[pos] - '0'), digits = true;
        ++pos;
    }
    if (pos < end && text[pos] == '.') {
        // A decimal point alone makes the number non-integral: "2.0" is refused as a coefficient
        // although its value is whole.
        integral = false;
        ++pos;
        double scale = 0.1;
        while (pos < end && (Is_Digit(text[pos]) || text[pos] == ' ')) {
            if (text[pos] != ' ') {
                v += (text[pos] - '0') * scale;
                scale /= 10.0;
                digits = true;
            }
            ++pos;
        }
    }
    // "." alone is no number, and "1.5.5" is not 2.
    if (!digits || (pos < end && text[pos] == '.')) return false;
    skip();
    if (pos < end && text[pos] == '/') {
        ++pos;
        skip();
        // The denominator has to start with a digit, which refuses "1/" as well as a signed
        // denominator such as "1/-2".
        if (pos >= end || !Is_Digit(text[pos])) return false;
        double d = 0.0;
        while (pos < end && (Is_Digit(text[pos]) || text[pos] == ' ')) {
            if (text[pos] != ' ') d = 10.0 * d + (text[pos] - '0');
            ++pos;
        }
        if (d == 0.0) return false;
        if (pos < end && text[pos] == '.') return false;  // "1/2.5"
        v /= d;
        // A fraction that divides out stays integral: "4/2" gives 2 and may stand before a letter,
        // "1/2" gives 0.5 and may not.
        integral = integral && std::floor(v) == v;
    }
    value = v;
    return true;
}

// Each term carries its own sign, so terms can be joined without a separator: 1, -1, 0 give
// "+x-y". The printer removes a plus left at the front. For a negative coefficient the minus comes
// from to_string.
std::string Component_Term(int c, char letter) {
    if (c == 0) return {};
    if (c == 1) return std::string("+") + letter;
    if (c == -1) return std::string("-") + letter;
    return (c > 0 ? "+" : "") + std::to_string(c) + letter;
}

std::string Without_Blanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

void Put(std::string& text, std::string_view value) { text = std::string(value); }

// Returns nothing, so that a void reader can report and leave in one statement, "return
// Illegal_Entry(info)".
void Illegal_Entry(std::string_view info) {
    Set_Error(ERR_Symm, ERR_Symm_Mess, " The provided symbol is illegal: " + std::string(LTCX_Text::Trimmed(info)));
}

// Adds a coefficient to a rotation entry; both stay within the bound, so
// the sum cannot overflow, and a sum beyond it is refused.
bool Add_Entry(int& entry, int term, std::string_view info) {
    // With the bound of 100 on both parts the sum lies within -200..200. "60x+60x" reaches 120 and
    // is refused, and the entry keeps its 60.
    const int sum = entry + term;
    if (sum > Max_Rotation_Entry || sum < -Max_Rotation_Entry) {
        Illegal_Entry(info);
        return false;
    }
    entry = sum;
    return true;
}

}  // namespace

// Outputs are cleared first and filled component by component, so after a failure they hold
// whatever was read up to that point. A null tr means that constants are still parsed and checked
// but not stored.
void Read_Xsym(std::string_view info, int istart, Mat3<int>& rot, Vec3<float>* tr, bool check) {
    Init_Err_Symm();
    const std::size_t len = LTCX_Text::Len_Trim(info);
    rot = Mat3<int>{};
    if (tr) *tr = Vec3<float>{};
    // istart counts from 1, and anything below 1 is taken as the start of the text.
    std::size_t pos = istart > 1 ? static_cast<std::size_t>(istart - 1) : 0;
    for (int i = 0; i < 3; ++i) {
        // Reached when a text has fewer than three components: "x,y" ends before the third pass,
        // and so does "x,y,".
        if (pos >= len) {
            Set_Error(ERR_Symm, ERR_Symm_Mess, " Blank operator field");
            return;
        }
        int sign = 1;
        bool read = false;
        double constant = 0.0;
        while (pos < len) {
            const char c = info[pos];
            if (c == ' ') {
                ++pos;
                continue;
            }
            // A separator ends the component. After the third one the outer loop is over, so text
            // behind it is not looked at.
            if (c == ',' || c == '*') {
                ++pos;
                break;
            }
            read = true;
            if (c == '+' || c == '-') {
                sign = c == '-' ? -1 : 1;
                ++pos;
            } else if (const int col = Letter_Column(c, "xyz"); col >= 0) {
                // Terms are added to the entry, not assigned, so a letter may occur twice: "x+x"
                // gives 2 and "x-x" gives 0. The sign then returns to plus for the next term.
                if (!Add_Entry(rot[i][col], sign, info)) return;
                sign = 1;
                ++pos;
            } else if (Is_Digit(c) || c == '.') {
                double value = 0.0;
                bool integral = true;
                if (!Read_Number(info, pos, len, value, integral)) {
                    Set_Error(ERR_Symm, ERR_Symm_Mess,
                              " Wrong fraction in operator string: " + std::string(info));
                    return;
                }
                // Looks past blanks without moving pos, because only the next character tells a
                // coefficient from a constant: in "2 x" the 2 belongs to x, in "1/2+x" the plus
                // makes 1/2 a constant.
                std::size_t next = pos;
                while (next < len && info[next] == ' ') ++next;
                const int col = next < len ? Letter_Column(info[next], "xyz") : -1;
                if (col >= 0) {
                    // An integer coefficient written before its letter ("2x").
                    if (!integral) {
                        Set_Error(ERR_Symm, ERR_Symm_Mess,
                                  " Non-integer coefficient in operator string: " + std::string(info));
                        return;
                    }
                    // Has to come before the cast below: a value with many digits may lie outside
                    // the range of int, where the conversion is undefined.
                    if (value > Max_Rotation_Entry) return Illegal_Entry(info);
                    if (!Add_Entry(rot[i][col], sign * static_cast<int>(value), info)) return;
                    pos = next + 1;
                } else {
                    // Constants of one component add up with their signs: "x+1/2-1/4" gives a
                    // translation of 0.25.
                    constant += sign * value;
                }
                sign = 1;
            } else {
                Set_Error(ERR_Symm, ERR_Symm_Mess,
                          std::string(" Invalid character... ") + c + " in operator string");
                return;
            }
        }
        if (!read) {
            Set_Error(ERR_Symm, ERR_Symm_Mess, " Blank operator field");
            return;
        }
        // Hundreds of digits would make the translation infinite.
        if (!LTCX_Narrow::Fits<float>(constant)) return Illegal_Entry(info);
        if (tr) (*tr)[i] = static_cast<float>(constant);
    }
    // rot and tr are complete by now and stay as read even when the check fails. Wyckoff_Orbit
    // depends on this: "x,x,z" has two equal rows and determinant 0, and it clears the flag and
    // goes on with the values.
    if (check && LTCX_Math_3D::Determ_A_I(rot) == 0)
        Set_Error(ERR_Symm, ERR_Symm_Mess, " The above operator is wrong: " + std::string(info));
}

// Letters come first in the order x, y, z and the constant last, whatever the order in the text
// once read: "1/2+x" prints as "x+1/2".
std::string Get_SymSymbI(const Mat3<int>& rot, const Vec3<float>& tr) {
    static constexpr char letters[] = "xyz";
    std::string text;
    for (int i = 0; i < 3; ++i) {
        std::string comp;
        for (int j = 0; j < 3; ++j) comp += Component_Term(rot[i][j], letters[j]);
        // A translation of at most 0.0002 in size counts as zero and is not printed, the same
        // tolerance that Equal_SymOp is documented to use.
        if (std::abs(tr[i]) > 0.0002f) comp += LTCX_String_Utilities::Get_Fraction_2Dig(tr[i]);
        comp = Without_Blanks(comp);
        if (!comp.empty() && comp[0] == '+') comp.erase(0, 1);
        if (i > 0) text += ',';
        text += comp;
    }
    return text;
}

void Get_SymSymbI(const Mat3<int>& rot, const Vec3<float>& tr, std::string& text) {
    Put(text, Get_SymSymbI(rot, tr));
}

// Works like the integer printer, but a coefficient may be a fraction, whose letter then goes into
// the numerator.
std::string Get_SymSymbR(const Mat3<float>& rot, const Vec3<float>& tr) {
    static constexpr char letters[] = "xyz";
    std::string text;
    for (int i = 0; i < 3; ++i) {
        std::string comp;
        float terms = 0.0f;
        for (int j = 0; j < 3; ++j) {
            const float c = rot[i][j];
            if (c == 0.0f) continue;
            // The sizes are summed, not the values, so that coefficients such as 1 and -1 do not
            // cancel and make the component look as if it had no letter.
            terms += std::abs(c);
            if (std::abs(std::abs(c) - 1.0f) <= 0.0002f) {
                if (c < 0.0f)
                    comp += '-';
                else if (!comp.empty())
                    comp += '+';
                comp += letters[j];
                continue;
            }
            std::string t = Without_Blanks(LTCX_String_Utilities::Get_Fraction_2Dig(c));
            if (comp.empty() && !t.empty() && t[0] == '+') t.erase(0, 1);
            if (const auto slash = t.find('/'); slash != std::string::npos) {
                // The numerator is exactly 1 only if no other digit stands before that 1. "1/2"
                // becomes "x/2", while "11/2" ends in 1 too but has to become "11x/2".
                const bool unit_numerator =
                    slash >= 1 && t[slash - 1] == '1' && (slash == 1 || !Is_Digit(t[slash - 2]));
                if (unit_numerator)
                    t[slash - 1] = letters[j];  // x/2 rather than 1x/2
                else
                    t.insert(slash, 1, letters[j]);  // 3x/2
            } else {
                t += letters[j];
            }
            comp += t;
        }
        const bool has_term = terms > 0.0006f;
        // The constant is left out only when it is near zero and a letter was printed. A component
        // without letters prints its constant even when that is zero, so the field is not left
        // empty.
        if (!(std::abs(tr[i]) <= 0.0002f && has_term)) {
            std::string t = Without_Blanks(LTCX_String_Utilities::Get_Fraction_2Dig(tr[i]));
            // The plus is dropped only when the constant stands alone; behind a letter it is the
            // separator, as in "x+1/2".
            if (!has_term && !t.empty() && t[0] == '+') t.erase(0, 1);
            comp += t;
        }
        if (i > 0) text += ',';
        text += comp;
    }
    return text;
}

void Get_SymSymbR(const Mat3<float>& rot, const Vec3<float>& tr, std::string& text) {
    Put(text, Get_SymSymbR(rot, tr));
}

// Splits the phase off at the last comma, then reads three components on u, v, w from what is
// left. Without any comma the body stays empty and the read fails as a blank field.
void Read_Msymm(std::string_view info, Mat3<int>& rot, float& phase, bool check) {
    Init_Err_Symm();
    rot = Mat3<int>{};
    phase = 0.0f;
    const std::size_t len = LTCX_Text::Len_Trim(info);
    const std::size_t last_comma = info.substr(0, len).rfind(',');
    std::string body;
    if (last_comma != std::string_view::npos) {
        const std::string_view tail = LTCX_Text::Stripped(info.substr(last_comma + 1, len));
        // The last part is the phase when it is written as a number ("-z" is
        // a component): one that does not read, or beyond single precision,
        // is no phase.
        const std::string_view unsigned_tail = tail.substr(!tail.empty() && (tail[0] == '+' || tail[0] == '-') ? 1 : 0);
        float value = 0.0f;
        if (LTCX_Number_Words::Read_Real(tail, value, LTCX_Number_Words::Exponents::E))
            phase = value;
        else if (LTCX_Number_Words::Looks_Numeric(unsigned_tail))
            return Illegal_Entry(info);
        // The part behind the last comma is cut off whether or not it was a number, so the three
        // components need a fourth part after them. "msym -u,-v,w,-1" leaves "msym -u,-v,w" and
        // phase -1.
        body = std::string(info.substr(0, last_comma));
    }
    LTCX_Ascii::To_Lower(body);
    const std::size_t first = body.find_first_not_of(' ');
    body = first == std::string::npos ? std::string() : body.substr(first);
    std::size_t pos = 0;
    // Skips the four letters and the one character after them. For a body that is just "msym" this
    // lies past the end, which the loop condition catches, and the first field is reported as
    // blank.
    if (body.rfind("msym", 0) == 0 || body.rfind("dsym", 0) == 0) pos = 5;
    const std::size_t blen = body.size();
    for (int i = 0; i < 3; ++i) {
        int sign = 1;
        bool read = false;
        while (pos < blen) {
            const char c = body[pos++];
            if (c == ' ') continue;
            if (c == ',' || c == '*') break;
            read = true;
            if (c == '+' || c == '-') {
                sign = c == '-' ? -1 : 1;
            } else if (const int col = Letter_Column(c, "uvw"); col >= 0) {
                // Assigned, not added as in Read_Xsym, so entries here are only -1, 0 or 1. Digits
                // are not accepted in a component, hence no coefficients and no bound to check.
                rot[i][col] = sign;
                sign = 1;
            } else {
                Set_Error(ERR_Symm, ERR_Symm_Mess,
                          std::string(" Invalid character... ") + c + " in Sym. Op.");
                return;
            }
        }
        if (!read) {
            Set_Error(ERR_Symm, ERR_Symm_Mess, " Blank operator field " + std::string(info));
            return;
        }
    }
    if (check && LTCX_Math_3D::Determ_A_I(rot) == 0)
        Set_Error(ERR_Symm, ERR_Symm_Mess, " The above operator is wrong " + std::string(info));
}

// Shared by writer and reader. A power of two is exact in single precision, so the comparison in
// the writer has no rounding, and every value within it fits a long long.
constexpr long long Max_Code_Shift = 1LL << 62;

// A shift outside -5..4 has no digit of its own; such codes carry the shifts
// as signed integers, "_2(1,-7,0)", so that every written code reads back.
std::string Write_SymTrans_Code(int n, const Vec3<float>& tr) {
    if (n < 1) return {};
    std::string code = "_" + std::to_string(n);
    std::array<long long, 3> shift{};
    bool shifted = false, digits_fit = true;
    // Beyond 2^62 (or not a number) no integer stands for a shift.
    auto integral = [&](int i) { return std::abs(tr[i]) <= static_cast<float>(Max_Code_Shift); };
    for (int i = 0; i < 3; ++i) {
        if (!integral(i)) {
            // Marked as shifted and as not fitting digits, which forces the form in brackets, the
            // only one that can show the "*".
            shifted = true;
            digits_fit = false;
            continue;
        }
        // Rounds to the nearest integer, so a shift of 0.9999 left by single-precision arithmetic
        // counts as 1.
        shift[i] = std::llround(tr[i]);
        if (shift[i] != 0) shifted = true;
        if (shift[i] < -5 || shift[i] > 4) digits_fit = false;
    }
    if (!shifted) return code == "_1" ? std::string() : code;
    // A shift without an integer is written as "*", which no reader takes
    // for a number: the fault shows where the code is read.
    auto text = [&](int i) { return integral(i) ? std::to_string(shift[i]) : std::string("*"); };
    if (!digits_fit) return code + "(" + text(0) + "," + text(1) + "," + text(2) + ")";
    code += ".";
    // Each shift of -5..4 becomes one digit 0..9. For operator 2 and the shift (1,0,-1) the digits
    // are 6, 5 and 4, giving "_2.654".
    for (long d : shift) code += static_cast<char>('0' + d + 5);
    return code;
}

void Write_SymTrans_Code(int n, const Vec3<float>& tr, std::string& code) {
    Put(code, Write_SymTrans_Code(n, tr));
}

void Read_SymTrans_Code(std::string_view code, int& n, Vec3<float>& tr) {
    Init_Err_Symm();
    // The defaults are set before anything is parsed and replaced only once all fields have been
    // read, so every failing return leaves operator 1 without a shift.
    n = 1;
    tr = Vec3<float>{};
    // The whole text is read: a long atom label in front of the code must
    // not cut its digits off.
    const std::string work(LTCX_Text::Stripped(code));
    const std::size_t len = work.size();
    if (len == 0) return;
    // The code starts at the last "_": labels may hold their own.
    const std::size_t under = work.rfind('_');
    const std::size_t from = under == std::string::npos ? 0 : under + 1;
    const std::size_t open = work.find('(', from);
    // A dot is looked for only when there is no bracket, so the two forms cannot be mixed. In
    // "O1_2.654" the number field runs from behind the "_" up to the dot.
    const std::size_t dot = open == std::string::npos ? work.find('.', from) : std::string::npos;
    const std::size_t to = open != std::string::npos ? open : dot == std::string::npos ? len : dot;
    // The operator number is an int; a lattice shift any integer up to 2^62
    // in size, as the writer gives the nearest integer of a single-precision
    // shift (2147483647 is stored as 2147483648).
    auto read_long = [&](std::string_view s, long long& value, long long low, long long high) {
        // The copy also gives strtoll the terminating zero that a string_view lacks.
        const std::string t = Without_Blanks(s);
        if (t.empty()) return false;
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise refuse a good number.
        errno = 0;
        const long long v = std::strtoll(t.c_str(), &end, 10);
        // The end pointer has to reach the end of the field, which refuses "2a" rather than
        // reading it as 2.
        if (end != t.c_str() + t.size() || errno == ERANGE || v < low || v > high) return false;
        value = v;
        return true;
    };
    auto read_int = [&](std::string_view s, long long& value) { return read_long(s, value, INT_MIN, INT_MAX); };
    auto read_shift = [&](std::string_view s, long long& value) {
        return read_long(s, value, -Max_Code_Shift, Max_Code_Shift);
    };
    auto wrong = [&] {
        Set_Error(ERR_Symm, ERR_Symm_Mess, " Wrong symmetry code: " + std::string(LTCX_Text::Trimmed(code)));
    };
    long long number = 1, k = 0;
    if (!read_int(std::string_view(work).substr(from, to - from), number)) return wrong();
    if (open != std::string::npos) {
        const std::size_t close = work.find(')', open);
        // The closing bracket has to be the last character; text behind it makes the code wrong.
        if (close == std::string::npos || close + 1 != len) return wrong();
        std::array<long long, 3> shift{};
        std::size_t start = open + 1;
        for (int i = 0; i < 3; ++i) {
            const std::size_t end = i < 2 ? work.find(',', start) : close;
            // A comma missing or found only behind the bracket means fewer than three shifts. A
            // fourth shift fails too: the third field runs up to the bracket, and "3,4" does not
            // read as one integer.
            if (end == std::string::npos || end > close) return wrong();
            if (!read_shift(std::string_view(work).substr(start, end - start), shift[i])) return wrong();
            start = end + 1;
        }
        n = static_cast<int>(number);
        tr = {static_cast<float>(shift[0]), static_cast<float>(shift[1]), static_cast<float>(shift[2])};
        return;
    }
    if (dot != std::string::npos &&
        (!read_int(std::string_view(work).substr(dot + 1, len - dot - 1), k) || k < 0 || k > 999))
        return wrong();
    n = static_cast<int>(number);
    if (dot == std::string::npos) return;
    // The digits were read as one number and are taken apart again: 654 gives 6, 5, 4 and the
    // shift (1,0,-1). A leading zero survives this, since "054" reads as 54 and its hundreds digit
    // 0 gives -5.
    tr = {static_cast<float>(k / 100 - 5), static_cast<float>((k % 100) / 10 - 5),
          static_cast<float>(k % 10 - 5)};
}

std::string Get_Trasfm_Symbol(const Mat3<int>& mat, const Vec3<float>& orig, bool abc_first) {
    // Printed with a zero translation so that only the letters appear; the origin is put in
    // separately.
    std::string basis = Get_SymSymbI(mat, Vec3<float>{});
    for (char& c : basis) {
        if (c == 'x') c = 'a';
        if (c == 'y') c = 'b';
        if (c == 'z') c = 'c';
    }
    std::string origin;
    for (int i = 0; i < 3; ++i)
        origin += LTCX_String_Utilities::Get_Fraction_2Dig(orig[i]) + (i < 2 ? "," : ";");
    std::string packed;
    for (char c : origin)
        if (c != '+' && c != ' ') packed += c;
    if (!abc_first) return "(" + packed + " " + basis + ")";
    // The origin text ends in ";" for the order with the origin first. Here the separator goes
    // behind the basis instead, so the last character is removed.
    packed.pop_back();
    return "(" + basis + "; " + packed + ")";
}

void Get_Trasfm_Symbol(const Mat3<int>& mat, const Vec3<float>& orig, std::string& text, bool abc_first) {
    Put(text, Get_Trasfm_Symbol(mat, orig, abc_first));
}

std::string Get_Transl_Symbol(const Vec3<float>& tr) {
    std::string s;
    for (int i = 0; i < 3; ++i)
        s += Without_Blanks(LTCX_String_Utilities::Get_Fraction_2Dig(tr[i])) + (i < 2 ? "," : " ");
    // A plus becomes a blank instead of vanishing, so positive fractions keep the width of a sign.
    for (char& c : s)
        if (c == '+') c = ' ';
    return "(" + std::string(LTCX_Text::Trimmed(s)) + ")";
}

void Get_Transl_Symbol(const Vec3<float>& tr, std::string& text) { Put(text, Get_Transl_Symbol(tr)); }

}  // namespace LTCX_Crystallographic_Symmetry
