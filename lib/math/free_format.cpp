#include "math/free_format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <charconv>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"

namespace LTCX_String_Utilities {

using LTCX_Text::Fixed_Text;
using LTCX_Text::Len_Trim;

namespace {

// Messages of codes 1 to 12.
constexpr std::string_view FindFMT_Messages[] = {
    "FindFMT: empty format descriptor (0 field) !",
    "FindFMT: data string, read error !",
    "FindFMT: integer field found real !",
    "FindFMT: begged dot, sign or 'e' character !",
    "FindFMT: invalid character in an integer field !",
    "FindFMT: invalid field in format descriptor !",
    "FindFMT: invalid character in a numeric field !",
    "FindFMT: 0 character in current field !",
    "FindFMT: format string length exceeded !",
    "FindFMT: separator missing !",
    "FindFMT: incomplete E or D format !",
    "FindFMT: incomplete number !",
};
constexpr std::string_view Read_Error_Message = "FindFMT: data line unreadable ! read error nber:";
static_assert(Read_Error_Message.size() == 48);

constexpr int Code_Integer = -1, Code_Real = -2;

// Model characters decoded once, for every byte.
constexpr std::array<signed char, 256> Field_Codes = [] {
    std::array<signed char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        int u = c >= 'a' && c <= 'z' ? c - 32 : c;
        t[std::size_t(c)] = static_cast<signed char>(u == 'I'                 ? Code_Integer
                                                     : u == 'F'               ? Code_Real
                                                     : u >= '1' && u <= '9'   ? u
                                                     : u >= 'A' && u <= 'E'   ? 58 + (u - 'A')
                                                                              : 0);
    }
    return t;
}();

int Decode_Field(char c) { return Field_Codes[static_cast<unsigned char>(c)]; }

// The first position after `q` (from 1, s[n] the character at n) that is
// not a blank, up to line_length; eight characters at a time where they
// are all inside the line.
[[gnu::always_inline]] inline int Skip_Blanks(const char* s, int q, int line_length) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t blanks = 0x2020202020202020ULL;
        while (q + 8 <= line_length) {
            std::uint64_t w;
            std::memcpy(&w, s + q + 1, 8);
            w ^= blanks;
            if (w != 0) return q + std::countr_zero(w) / 8;  // the first character is the lowest byte
            q += 8;
        }
    }
    while (q + 1 <= line_length && s[q + 1] == ' ') ++q;
    return q;
}

void Add_Report_Line(std::string_view text) {
    auto& st = FindFMT_State;
    if (st.report_count >= int(st.report.size())) return;
    // Padded, never cut: a report line names the file and the line.
    st.report[st.report_count++] = LTCX_Text::Padded_Text(text, FindFMT_Report_Length);
}

void Please_Check() {
    Add_Report_Line(" => Please check your input file at line: " + LTCX_Format::Fmt_I(FindFMT_State.line_count, 6) +
                    " !");
}

void Report(std::string_view line, int position) {
    FindFMT_Err(line, position);
    Please_Check();
}

// The format under construction, in a fixed buffer of the declared length.
struct Format_Buffer {
    // Room past the declared length: a descriptor is written in place
    // before its length is checked.
    static constexpr int Slack = 16;
    char text[FindFMT_Format_Length + Slack];
    int length = 0;

    // Appends n with at most max_digits digits (the widths of the format).
    bool Put_Number(char*& p, int n, int max_digits) {
        if (n < 10) {
            *p++ = char('0' + n);
        } else if (n < 100 && max_digits >= 2) {
            *p++ = char('0' + n / 10);
            *p++ = char('0' + n % 10);
        } else if (n < 1000 && max_digits >= 3) {
            *p++ = char('0' + n / 100);
            *p++ = char('0' + n / 10 % 10);
            *p++ = char('0' + n % 10);
        } else {
            return false;
        }
        return true;
    }
    bool Put(char c) {
        if (length >= FindFMT_Format_Length) return false;
        text[length++] = c;
        return true;
    }
    // One descriptor and its comma; false (code 9) when it does not fit.
    [[gnu::always_inline]] bool Descriptor(int field_code, int count);
    // The same written digit by digit, for any count.
    bool Descriptor_By_Digits(int field_code, int count) {
        // The longest descriptor, "tr99,a14,", has 9 characters.
        char* const d = text + length;
        char* p = d;
        if (field_code == Code_Integer) {
            *p++ = 'i';
            if (!Put_Number(p, count, 3)) return false;
        } else if (field_code == Code_Real) {
            *p++ = 'f';
            if (!Put_Number(p, count, 3)) return false;
            *p++ = '.';
            *p++ = '0';
        } else {
            if (count != 0) {
                *p++ = 't';
                *p++ = 'r';
                if (!Put_Number(p, count, 2)) return false;
                *p++ = ',';
            }
            *p++ = 'a';
            if (!Put_Number(p, field_code - 48, 2)) return false;
        }
        *p++ = ',';
        const int n = int(p - d);
        if (length + n > FindFMT_Format_Length) return false;
        length += n;
        return true;
    }
};

// The texts of the descriptors of counts below 100, each in eight
// characters: "i12," and "f12.0," for numbers, "tr12," for the blanks
// before a word and "a12," for the word.
struct Descriptor_Piece {
    char text[8];
    int length;
};
using Descriptor_Pieces = std::array<Descriptor_Piece, 100>;
constexpr Descriptor_Pieces Make_Pieces(std::string_view before, std::string_view after) {
    Descriptor_Pieces t{};
    for (int n = 0; n < 100; ++n) {
        Descriptor_Piece& pc = t[std::size_t(n)];
        int k = 0;
        for (char c : before) pc.text[k++] = c;
        if (n >= 10) pc.text[k++] = char('0' + n / 10);
        pc.text[k++] = char('0' + n % 10);
        for (char c : after) pc.text[k++] = c;
        pc.length = k;
    }
    return t;
}
constexpr Descriptor_Pieces Integer_Pieces = Make_Pieces("i", ","), Real_Pieces = Make_Pieces("f", ".0,"),
                            Blank_Pieces = Make_Pieces("tr", ","), Word_Pieces = Make_Pieces("a", ",");

[[gnu::always_inline]] inline bool Format_Buffer::Descriptor(int field_code, int count) {
    char* const d = text + length;
    int n;
    if (field_code < 0) {
        if (count >= 100) [[unlikely]]
            return Descriptor_By_Digits(field_code, count);
        const Descriptor_Piece& pc = (field_code == Code_Integer ? Integer_Pieces : Real_Pieces)[std::size_t(count)];
        std::memcpy(d, pc.text, 8);
        n = pc.length;
    } else {
        // A word's blanks of 100 or more have no descriptor here.
        if (count >= 100) return false;
        n = 0;
        if (count != 0) {
            const Descriptor_Piece& pc = Blank_Pieces[std::size_t(count)];
            std::memcpy(d, pc.text, 8);
            n = pc.length;
        }
        const Descriptor_Piece& pc = Word_Pieces[std::size_t(field_code - 48)];
        std::memcpy(d + n, pc.text, 8);
        n += pc.length;
    }
    if (length + n > FindFMT_Format_Length) return false;
    length += n;
    return true;
}

}  // namespace

void Init_FindFMT(int first_line) {
    auto& st = FindFMT_State;
    st.line_count = first_line;
    st.report_count = 0;
    for (auto& l : st.report) l.assign(FindFMT_Report_Length, ' ');
}

void Inc_LineNum(int n) { FindFMT_State.line_count += n; }

void FindFMT_Err(std::string_view line, int position) {
    auto& st = FindFMT_State;
    const int code = st.code;
    if (code == 0 || code == -1) return;
    st.report_count = 0;
    if (code < -1)
        Add_Report_Line(" " + std::string(Read_Error_Message) + LTCX_Format::Fmt_I(-code - 100, 4));
    else if (code <= 12)
        Add_Report_Line(" " + std::string(LTCX_Text::Trimmed(FindFMT_Messages[code - 1])));
    else
        Add_Report_Line(" FMT decode error number:" + LTCX_Format::Fmt_I(code, 2));
    std::size_t t = Len_Trim(line);
    if (t < 1) t = 1;
    const bool short_form = t <= 129;
    if (short_form) {
        std::string l = " '";
        l.append(line.substr(0, t));
        if (l.size() < t + 2) l.resize(t + 2, ' ');
        l.push_back('\'');
        Add_Report_Line(l);
    } else {
        Add_Report_Line(" " + std::string(line.substr(0, FindFMT_Report_Length - 1)));
    }
    if (position >= 1) {
        std::string caret = " ";
        if (short_form && position == 1)
            caret = "  ^----";
        else
            // The caret line ends where the shown line is cut: a place
            // beyond it is marked at the cut, never by a line as long as the
            // line read.
            caret += std::string(std::min<std::size_t>(std::size_t(short_form ? position : position - 1),
                                                        FindFMT_Report_Length - 1),
                                 '-') +
                     "^";
        Add_Report_Line(caret);
    }
}

void BuildFmt(int field_code, int count, int& length, std::string& format) {
    Format_Buffer b;
    b.length = 0;
    if (!b.Descriptor(field_code, count) || length + b.length > int(format.size())) {
        FindFMT_State.code = 9;
        return;
    }
    format.replace(std::size_t(length), std::size_t(b.length), b.text, std::size_t(b.length));
    length += b.length;
}

void SGetFtmField(int& field_code, std::string_view model, int& position, int model_length) {
    ++position;
    field_code = 0;
    if (position > model_length || position > int(model.size())) return;
    field_code = Decode_Field(model[std::size_t(position - 1)]);
    if (field_code == 0) FindFMT_State.code = 6;
}

namespace {

enum Char_Class : unsigned char { C_Other, C_Blank, C_Tab, C_Sign, C_Dot, C_Exp, C_Digit };

constexpr std::array<unsigned char, 256> Char_Classes = [] {
    std::array<unsigned char, 256> t{};
    t[' '] = C_Blank;
    t['\t'] = C_Tab;
    t['+'] = t['-'] = C_Sign;
    t['.'] = C_Dot;
    t['E'] = t['e'] = t['D'] = t['d'] = C_Exp;
    for (int c = '0'; c <= '9'; ++c) t[std::size_t(c)] = C_Digit;
    return t;
}();

}  // namespace

namespace {

// What may follow a number in the same field: a blank, a tab, or the
// sign that starts the next one.
constexpr std::array<bool, 256> Ends_Number = [] {
    std::array<bool, 256> t{};
    t[' '] = t['\t'] = t['+'] = t['-'] = true;
    return t;
}();

// The common number, an optional sign, digits and (in a real) one point,
// ended by a blank, a tab, a sign or the end of the line, with at most 18
// digits: its record in `checked` and its last position, the number
// starting after position q (s[n] the character at n). 0, with `checked`
// not touched, for any other text. A plus is left out of the record's text
// (from_chars takes none).
//
// With Exponents, a real may have an exponent too (E, e, D or d, an
// optional sign, digits) that keeps it well inside the range of double:
// for the lines the common road leaves, such as those of programs that
// write every real with an exponent. Its power of ten is kept while it is
// small enough to matter, as the field by field check keeps it.
template <bool real, bool Exponents = false>
[[gnu::always_inline]] inline int Quick_Number(const char* s, int q, int line_length,
                                               LTCX_Format::Checked_Field& checked) {
    // Position q is the last character taken: the number starts at s[q + 1],
    // that is line[q]. Past line_length come blanks and then the string's
    // final null, neither of them a digit or a point, so the runs of digits
    // need no bound.
    const char* const start = s + q + 1;
    const bool negative = *start == '-', plus = *start == '+';
    const char* const first = start + (negative || plus);
    const char* c = first;
    unsigned long long mantissa = 0;
    auto digit_run = [&] {
        unsigned d;
        while ((d = static_cast<unsigned char>(*c - '0')) < 10) {
            mantissa = 10 * mantissa + d;  // wraps harmlessly past 18 digits: not used then
            ++c;
        }
    };
    digit_run();
    int digits = int(c - first), decimals = 0;
    bool point = false;
    if constexpr (real) {
        if (*c == '.') {
            point = true;
            const char* const after_point = ++c;
            digit_run();
            decimals = int(c - after_point);
            digits += decimals;
        }
    }
    int power = 0;
    bool exponent = false;
    if constexpr (real && Exponents) {
        if ((*c | 0x20) == 'e' || (*c | 0x20) == 'd') {
            const char* e = c + 1;
            const bool power_negative = *e == '-';
            if (*e == '-' || *e == '+') ++e;
            const char* const power_first = e;
            unsigned d;
            while ((d = static_cast<unsigned char>(*e - '0')) < 10) {
                if (power < 100000) power = 10 * power + int(d);
                ++e;
            }
            if (e == power_first) return 0;  // an exponent without digits
            if (power_negative) power = -power;
            exponent = true;
            c = e;
        }
    }
    const int next = int(c - s);  // the position of *c
    if (!(next > line_length || Ends_Number[static_cast<unsigned char>(*c)]) || unsigned(digits - 1) >= 18) return 0;
    const int last = next - 1;
    if constexpr (real && Exponents) {
        // A value the formatted reader has the last word on (beyond the
        // range of double) goes the general way; a real with its point,
        // within the 64 characters of a plain real.
        const int magnitude = digits - decimals + power;
        if (exponent && !(magnitude > -290 && magnitude < 290)) return 0;
        checked = {q + plus, last, char(point && last - q <= 64 ? 'F' : 0), negative, digits, decimals, mantissa, power};
        return last;
    }
    // Columns from 0: the number with its sign, to its last character.
    // With at most 18 digits it is well within the 64 characters of a
    // plain real.
    checked = {q + plus, last, char(!real ? 'I' : point ? 'F' : 0), negative, digits, decimals, mantissa};
    return last;
}

// The field check of TreatNumerField; `checked` (when given) receives where
// the number stands and whether the readers take it as it stands.
[[gnu::always_inline]] inline void Treat_Numeric(int& field_code, std::string& line, int line_length, int& position,
                                                int& count, LTCX_Format::Checked_Field* checked) {
    auto& st = FindFMT_State;
    // A field of blanks only (before a tab, at the end) has no number.
    if (checked) checked->plain = 0;
    const bool real = field_code == Code_Real;
    const int p0 = position;
    char* const s = line.data() - 1;  // s[n] is the character at position n
    auto fail = [&](int code, int at) {
        st.code = code;
        position = at;
        count = at - p0;
    };
    int q = p0;  // the last position taken
    bool sign = false, plus = false;
    // Before the number: blanks, a sign, a separating tab.
    if (!sign)  // leading blanks before the number
        q = Skip_Blanks(s, q, line_length);
    // The common number is taken in one run; anything else goes the
    // general way below.
    if (checked && !(p0 > 1 && q == p0)) {
        const int end = real ? Quick_Number<true>(s, q, line_length, *checked)
                             : Quick_Number<false>(s, q, line_length, *checked);
        if (end != 0) {
            count = end - p0;
            position = end;
            return;
        }
    }
    for (;;) {
        const int n = q + 1;
        if (n > line_length) {
            if (sign) return fail(12, n);
            count = q - p0;
            position = q;
            if (count == 0) fail(8, n);
            return;
        }
        switch (Char_Classes[static_cast<unsigned char>(s[n])]) {
            case C_Blank:
                if (sign) return fail(12, n);
                q = n;
                continue;
            case C_Sign:
                if (sign) return fail(4, n);
                sign = true;
                plus = s[n] == '+';
                q = n;
                continue;
            case C_Tab:
                if (q == p0 && p0 >= 1) {
                    s[n] = ' ';
                    q = n;
                    continue;
                }
                if (sign) return fail(12, n);
                count = q - p0;
                position = q;
                if (count == 0) fail(8, n);
                return;
            default:
                break;
        }
        break;
    }
    // The first character of the number.
    const int number_start = q + 1;
    {
        const int n = q + 1;
        if (p0 > 1 && q == p0) return fail(10, n);
        switch (Char_Classes[static_cast<unsigned char>(s[n])]) {
            case C_Dot:
                if (!real) return fail(3, n);
                break;
            case C_Exp: return fail(real ? 11 : 5, n);
            case C_Digit: break;
            default: return fail(7, n);
        }
        q = n;
    }
    // The rest of the number. Anything the read format could not read back
    // (a second exponent, a point after the exponent, an exponent letter with
    // nothing after it, an exponent in an integer) is refused here rather
    // than left to fail in the caller's read.
    bool point = s[q] == '.', exponent = false, digit = !point;
    unsigned char last = point ? C_Dot : C_Digit;
    // The digits before any exponent, as an integer, for the reader.
    unsigned long long mantissa = point ? 0 : unsigned(s[q] - '0');
    int digits = point ? 0 : 1, decimals = 0;
    // The power of ten after the exponent letter, kept while it is small
    // enough to matter to the reader (the check below has the last word on
    // a larger one).
    int power = 0;
    bool power_negative = false;
    for (;;) {
        // Runs of digits are the bulk of every number.
        int n = q + 1;
        if (!exponent) {
            unsigned d;
            while (n <= line_length && (d = static_cast<unsigned char>(s[n] - '0')) < 10) {
                mantissa = 10 * mantissa + d;  // wraps harmlessly past 18 digits: not used then
                ++n;
            }
            digits += n - (q + 1);
            if (point) decimals += n - (q + 1);
        } else {
            unsigned d;
            while (n <= line_length && (d = static_cast<unsigned char>(s[n] - '0')) < 10) {
                if (power < 100000) power = 10 * power + int(d);
                ++n;
            }
        }
        if (n > q + 1) {
            last = C_Digit;
            digit = true;
            q = n - 1;
        }
        if (n > line_length) break;
        const unsigned char cls = Char_Classes[static_cast<unsigned char>(s[n])];
        if (cls == C_Blank || cls == C_Tab) {
            if (last == C_Sign) return fail(12, n);
            break;
        }
        if (cls == C_Sign) {
            if (last == C_Sign) return fail(4, n);
            if (last != C_Exp) break;  // the next field starts with this sign
            power_negative = s[n] == '-';
            last = C_Sign;
            q = n;
            continue;
        }
        if (cls == C_Dot) {
            if (point || exponent) return fail(4, n);
            if (!real) return fail(3, n);
            point = true;
        } else if (cls == C_Exp) {
            if (last == C_Sign) return fail(11, n);
            if (exponent) return fail(4, n);
            if (!real) return fail(5, n);
            // ".e5" has no digit to scale: the number was the point alone.
            if (last == C_Dot && n - 1 == number_start) return fail(12, n);
            exponent = true;
        } else {
            return fail(7, n);
        }
        last = cls;
        q = n;
    }
    if (last == C_Sign) return fail(12, q + 1);
    if (last == C_Exp) return fail(11, q + 1);
    // The formatted reader has the last word on a value that may lie beyond
    // the range of double (an exponent, or over 300 digits): a line passed
    // here must read.
    if (power_negative) power = -power;
    // A number of up to 18 digits whose exponent keeps it well inside the
    // range of double reads whatever it is: only the others are read here.
    const int magnitude = digits - decimals + power;
    const bool inside = digits <= 18 && magnitude > -290 && magnitude < 290;
    if (real && ((exponent && !inside) || q - p0 > 300)) {
        double value;
        if (!LTCX_Format::Read_Real_Field(std::string_view(line).substr(std::size_t(p0), std::size_t(q - p0)), 0,
                                          value))
            return fail(2, number_start);
    }
    count = q - p0;
    position = q;
    if (checked) {
        // Columns from 0: the number with its sign, to its last character.
        // A plus is left out of the text (from_chars takes none).
        checked->from = number_start - 1 - (sign && !plus ? 1 : 0);
        checked->to = q;
        // A real with its point, and its exponent when it has one: the
        // reader takes its value from the digits and the power of ten.
        const bool plain_real = point && digit && (!exponent || inside) && checked->to - checked->from <= 64;
        checked->plain = !real ? 'I' : plain_real ? 'F' : 0;
        checked->negative = sign && !plus;
        checked->digits = digits;
        checked->decimals = decimals;
        checked->power = exponent ? power : 0;
        checked->mantissa = mantissa;
    }
}

}  // namespace

void TreatNumerField(int& field_code, std::string& line, int line_length, int& position, int& count) {
    Treat_Numeric(field_code, line, line_length, position, count, nullptr);
}

namespace {

// The check of TreatMCharField: 0, or the error code with `position` at
// the offending character.
[[gnu::always_inline]] inline int Word_Field(int& field_code, const std::string& line, int line_length, int& position,
                                             int& count) {
    const int max_len = field_code - 48;
    int q = position;
    count = 0;
    if (position > 1) {
        const int n = q + 1;
        if (n > line_length) {
            position = n;
            return 8;
        }
        const char c = line[std::size_t(n - 1)];
        if (c != ' ' && c != '\t') {
            position = n;
            return 10;
        }
        q = n;
        ++count;
    }
    {
        const int blank_end = Skip_Blanks(line.data() - 1, q, line_length);
        count += blank_end - q;
        q = blank_end;
    }
    const char* const word = line.data() + q;  // the character at q + 1
    const int room = std::min(max_len, line_length - q);
    int len = 0;
    while (len < room && word[len] != ' ' && word[len] != '\t') ++len;
    q += len;
    if (len == 0) {
        position = q + 1;
        return 8;
    }
    field_code = 48 + len;
    position = q;
    return 0;
}

}  // namespace

void TreatMCharField(int& field_code, std::string& line, int line_length, int& position, int& count) {
    const int code = Word_Field(field_code, line, line_length, position, count);
    if (code != 0) FindFMT_State.code = code;
}

namespace {

// What the last line built on this thread left: its format text (without
// the closing parenthesis), its items and steps, and for each field its
// kind, its width and where its part of them ends. A line whose fields
// start the same way reuses that part as it stands; files mostly repeat
// one layout line after line.
struct Layout_Field {
    int code = 0, count = 0;
    int text_end = 0, items_end = 0, column_end = 0;
};
struct Built_Layout {
    Format_Buffer text;
    std::vector<LTCX_Format::Format_Item> items;
    std::vector<LTCX_Format::Format_Step> steps;
    std::vector<Layout_Field> fields;
    // The kinds and widths of the line being checked a whole line at a
    // time, kept apart from the last line's until it is accepted.
    std::vector<Layout_Field> shapes;
    int n_fields = 0;       // fields of the last line held above
    bool accepted = false;  // the last line was accepted: the checked record holds its format
    std::string model;      // the model it was checked against
    int text_length = 1;    // its format text's, without the closing parenthesis
    bool repeating = true;  // its format was the line's before it
    bool numbers_model = false;  // the model holds numbers alone
    // The items and steps above, and the places in `fields` past each
    // field's kind and width, are the last line's: false after a line whose
    // format was left to the reader (see Accept_Common_Line).
    bool items_built = true;
};

// A model of numbers alone ('I' and 'F').
bool All_Numbers(std::string_view model) {
    for (char c : model)
        if (Decode_Field(c) >= 0) return false;
    return true;
}

// `to` made a copy of the n characters at `from`: straight over its own
// characters when it has as many (the common case, a line like the last).
[[gnu::always_inline]] inline void Copy_Text(std::string& to, const char* from, std::size_t n) {
    if (to.size() != n) {
        // Within its room the text is only made longer or shorter here.
        if (n > to.capacity()) {
            to.assign(from, n);
            return;
        }
        to.resize(n);
    }
    // Up to 64 characters, the length of most lines, in two overlapping
    // moves of a power of two.
    char* const d = to.data();
    if (n >= 16 && n <= 64) {
        if (n >= 32) {
            std::memcpy(d, from, 32);
            std::memcpy(d + n - 32, from + n - 32, 32);
        } else {
            std::memcpy(d, from, 16);
            std::memcpy(d + n - 16, from + n - 16, 16);
        }
    } else if (n >= 4 && n < 16) {
        if (n >= 8) {
            std::memcpy(d, from, 8);
            std::memcpy(d + n - 8, from + n - 8, 8);
        } else {
            std::memcpy(d, from, 4);
            std::memcpy(d + n - 4, from + n - 4, 4);
        }
    } else {
        std::memcpy(d, from, n);
    }
}

Built_Layout& Last_Layout() {
    thread_local Built_Layout b;
    return b;
}

// Two widths of a number written with as many digits in its descriptor,
// one or two (the first field's width is changed in place in the format
// text: see Set_First_Width).
bool Same_Width_Digits(int a, int b) { return a < 100 && b < 100 && (a < 10) == (b < 10); }

// The check of a line against the model of the last accepted line, whose
// fields `layout` holds (one per field of the model), while its fields are
// the common forms and lie as the last line's did (files mostly repeat one
// layout): the numbers' records in `fields`. Returns how many fields from
// the first were found so (the general check goes on from there: they end
// where their columns in the last line's format end). No other state is
// touched.
//
// The first field, a number, may be of another width than the last line's
// but of as many digits in its descriptor: the line's leading blanks are not
// its own, so the first number's width is its digits'. Its width is then
// left in `first_count` (else the last line's).
[[gnu::noinline]] int Check_Like_Last(const std::string& line, int line_length, std::string_view model,
                                      const Layout_Field* layout, LTCX_Format::Checked_Field* fields,
                                      int& first_count) {
    const char* const data = line.data();
    const char* const s = data - 1;  // s[n] is the character at position n
    const int nfields = int(model.size());
    first_count = layout[0].count;
    int p = 0;
    for (int k = 0; k < nfields; ++k) {
        // The last line was checked against this model: its numbers' codes
        // are the model's.
        int code = layout[k].code;
        int count;
        if (code < 0) {
            // Past line_length come blanks and then the string's final
            // null: the blanks need no bound. A field of blanks to the end
            // of the line is left to the general check.
            const char* c = data + p;
            while (*c == ' ') ++c;
            const int q = int(c - data);  // the last blank
            if (q >= line_length || (p > 1 && q == p)) return k;
            const int end = code == Code_Real ? Quick_Number<true>(s, q, line_length, fields[k])
                                              : Quick_Number<false>(s, q, line_length, fields[k]);
            if (end == 0) return k;
            count = end - p;
            p = end;
        } else {
            code = Decode_Field(model[std::size_t(k)]);
            if (code <= 0 || Word_Field(code, line, line_length, p, count) != 0) return k;
            fields[k].plain = 0;
        }
        if (layout[k].code != code) return k;
        if (layout[k].count != count) {
            if (k != 0 || code >= 0 || !Same_Width_Digits(count, layout[0].count)) return k;
            first_count = count;
        }
        if (p >= line_length) {
            // The line is used up: the remaining fields are blank ones.
            for (int j = k + 1; j < nfields; ++j) {
                const int rest = Decode_Field(model[std::size_t(j)]);
                if (rest == 0 || layout[j].code != rest || layout[j].count != 1) return k;
                fields[j].plain = 0;
            }
            return nfields;
        }
    }
    return nfields;
}

// The last line's layout, and the format the checked record holds (its
// format), made those of a line like it but for the width of its first
// field, a number of as many digits in its descriptor (see
// Check_Like_Last): the digits of the first descriptor and the first
// item's width changed, every later field moved. False, with nothing
// changed, when the record does not hold the layout's format.
bool Set_First_Width(Built_Layout& built, LTCX_Format::Checked_Record& checked, int nfields, int count) {
    Layout_Field* const layout = built.fields.data();
    const int shift = count - layout[0].count;
    auto& items = checked.format.items;
    auto& steps = checked.format.steps;
    if (checked.format_text.size() != std::size_t(layout[nfields - 1].text_end) || items.empty() ||
        steps.size() != std::size_t(nfields))
        return false;
    // "(i3," or "(f12.0,": the digits from the third character.
    char digits[2];
    const int n = count < 10 ? 1 : 2;
    if (n == 1) digits[0] = char('0' + count);
    else digits[0] = char('0' + count / 10), digits[1] = char('0' + count % 10);
    for (int d = 0; d < n; ++d) built.text.text[2 + d] = checked.format_text[std::size_t(2 + d)] = digits[d];
    built.items[0].width = items[0].width = count;
    for (int k = 0; k < nfields; ++k) {
        layout[k].column_end += shift;
        if (k == 0) continue;
        built.steps[std::size_t(k)].column += shift;
        steps[std::size_t(k)].column += shift;
    }
    layout[0].count = count;
    return true;
}

// The fields of the model from `from` on as blank ones (each of one
// column), the line being used up; false for a character of the model that
// is none.
[[gnu::always_inline]] inline bool Blank_Fields(std::string_view model, int from, Layout_Field* shapes,
                                                LTCX_Format::Checked_Field* fields) {
    for (int j = from; j < int(model.size()); ++j) {
        const int rest = Decode_Field(model[std::size_t(j)]);
        if (rest == 0) return false;
        shapes[j] = {rest, 1, 0, 0, 0};
        // A number's field past the line reads as zero, as one of no digits.
        if (rest < 0)
            fields[j] = {0, 0, char(rest == Code_Integer ? 'I' : 'F'), false, 0, 0, 0, 0};
        else
            fields[j].plain = 0;
    }
    return true;
}

// The check of a line whose fields are numbers as Quick_Number takes them
// with exponents and words, each after blanks or (a number) after a tab just
// after the field before, which the field by field check makes a blank, as
// this does: the kind and width of each field in `shapes` (as the field by
// field check finds them) and each number's record in `fields`. True when
// every field of the model was found so; no other state is touched but the
// line's tabs made blanks (as the field by field check would make them).
[[gnu::noinline]] bool Check_Exponent_Line(std::string& line, int line_length, std::string_view model,
                                           Layout_Field* shapes, LTCX_Format::Checked_Field* fields) {
    char* const data = line.data();
    const char* const s = data - 1;  // s[n] is the character at position n
    const int nfields = int(model.size());
    int p = 0;
    for (int k = 0; k < nfields; ++k) {
        int code = Decode_Field(model[std::size_t(k)]);
        if (code == 0) return false;
        int count;
        if (code < 0) {
            // Past line_length come blanks and then the string's final
            // null: the blanks need no bound. A field of blanks to the end
            // of the line is left to the general check.
            char* c = data + p;
            if (p >= 1 && *c == '\t') *c = ' ';
            while (*c == ' ') ++c;
            const int q = int(c - data);  // the last blank
            if (q >= line_length || (p > 1 && q == p)) return false;
            const int end = code == Code_Real ? Quick_Number<true, true>(s, q, line_length, fields[k])
                                              : Quick_Number<false, true>(s, q, line_length, fields[k]);
            if (end == 0) return false;
            count = end - p;
            p = end;
        } else {
            if (Word_Field(code, line, line_length, p, count) != 0) return false;
            fields[k].plain = 0;
        }
        shapes[k] = {code, count, 0, 0, 0};
        // The line used up: the remaining fields are blank ones.
        if (p >= line_length) return Blank_Fields(model, k + 1, shapes, fields);
    }
    return true;
}

// Field n_steps of a layout built anew: its descriptor and comma in `fmt`,
// its items (a word after blanks is a TR and an A), its step and its
// layout entry; false (code 9) when the format text has no room for it.
// The arrays come as raw pointers: the characters written could otherwise
// be taken to change the arrays' own fields.
[[gnu::always_inline]] inline bool Append_Field(Format_Buffer& fmt, LTCX_Format::Format_Item* items,
                                                LTCX_Format::Format_Step* steps, Layout_Field* layout, int code,
                                                int count, int& n_items, int& n_steps, int& column) {
    if (!fmt.Descriptor(code, count)) return false;
    LTCX_Format::Format_Item it;
    if (code < 0) {
        it.code = code == Code_Integer ? 'I' : 'F';
        it.width = count;
    } else {
        if (count != 0) {
            it.code = 'R';
            it.width = count;
            items[n_items++] = it;
            column += count;
        }
        it.code = 'A';
        it.width = code - 48;
    }
    steps[n_steps] = {n_items, column};
    items[n_items++] = it;
    column += it.width;
    layout[n_steps++] = {code, count, fmt.length, n_items, column};
    return true;
}

// The end of an accepted line: its format text, the compiled format and the
// record for the reader. The layout's text already holds the format up to
// its last comma; `same_format` says the format is the last line's.
int Accept_Line(Built_Layout& built, LTCX_Format::Checked_Record& checked, const std::string& line,
                std::string& format, int n_items, int n_steps, bool same_format, std::string_view fields_model,
                bool same_model) {
    const Format_Buffer& fmt = built.text;
    Copy_Text(format, fmt.text, std::size_t(fmt.length));
    format.back() = ')';
    // What Compile would make of the text: a flat format, every field at
    // the column counted here. The last line's when nothing changed.
    // (A format the same as the last line's is the one the record holds:
    // only an accepted line writes it.)
    if (!same_format || checked.format_text.size() != format.size()) {
        checked.format.items.assign(built.items.begin(), built.items.begin() + n_items);
        checked.format.steps.assign(built.steps.begin(), built.steps.begin() + n_steps);
        checked.format.flat = true;
        checked.format_text = format;
    }
    checked.format_built = true;
    Copy_Text(checked.record, line.data(), line.size());
    checked.fields[std::size_t(n_steps)].plain = 0;  // the end of the fields, for the reader
    checked.valid = true;
    if (!same_model) {
        built.model.assign(fields_model);
        built.numbers_model = All_Numbers(fields_model);
    }
    built.accepted = true;
    built.text_length = fmt.length;
    built.items_built = true;
    built.repeating = same_format;
    return FindFMT_State.code;
}

// The check of a line field by field, building its format where it departs
// from the last line's, from the field after the first `first_fields`
// (found as the last line's, up to `position`).
[[gnu::noinline]] int Check_Line(Built_Layout& built, LTCX_Format::Checked_Record& checked, std::string& line,
                                 int line_length, std::string_view fields_model, std::string& format,
                                 bool reusable, int last_fields, int first_fields, int position) {
    auto& st = FindFMT_State;
    Format_Buffer& fmt = built.text;
    // Raw pointers: the characters written along the way could otherwise
    // be taken to change the arrays' own fields.
    Layout_Field* const layout_at = built.fields.data();
    LTCX_Format::Checked_Field* const field_at = checked.fields.data();
    int n_items = 0, n_steps = first_fields, column = 0;
    // Fields so far the same as the last line's.
    bool same = true;
    // While the fields are the last line's, only n_steps moves: this
    // brings the rest up to it.
    auto take_kept = [&] {
        if (same && n_steps > 0) {
            const Layout_Field& kept = layout_at[n_steps - 1];
            fmt.length = kept.text_end;
            n_items = kept.items_end;
            column = kept.column_end;
        }
        built.n_fields = n_steps;
    };
    // A field unlike the last line's: its descriptor and items written
    // anew; false (code 9) when the format text has no room for it.
    auto add_new_field = [&](int code, int count) __attribute__((noinline)) {
        take_kept();
        same = false;
        if (!Append_Field(fmt, built.items.data(), built.steps.data(), layout_at, code, count, n_items, n_steps,
                          column))
            return false;
        built.n_fields = n_steps;
        return true;
    };
    // The descriptor and items of field n_steps.
    auto add_field = [&](int code, int count) __attribute__((always_inline)) {
        const Layout_Field& f = layout_at[n_steps];
        if (same && n_steps < last_fields && f.code == code && f.count == count) [[likely]] {
            ++n_steps;
            return true;
        }
        return add_new_field(code, count);
    };
    auto unfinished = [&] {
        take_kept();
        format.assign(fmt.text, std::size_t(fmt.length));
        return st.code;
    };

    const int nfields = int(fields_model.size());
    int p = position;
    for (int k = first_fields + 1; k <= nfields; ++k) {
        int code = Decode_Field(fields_model[std::size_t(k - 1)]);
        if (code == 0) {
            st.code = 6;
            Report(line, p);
            return unfinished();
        }
        int count = 0;
        LTCX_Format::Checked_Field& number = field_at[n_steps];
        if (code < 0) {
            Treat_Numeric(code, line, line_length, p, count, &number);
        } else {
            number.plain = 0;
            TreatMCharField(code, line, line_length, p, count);
        }
        if (st.code == 0 && !add_field(code, count)) st.code = 9;
        if (st.code != 0) {
            Report(line, p);
            return unfinished();
        }
        if (p >= line_length) {
            // The line is used up: the remaining fields read as zero or blank.
            for (int j = k + 1; j <= nfields; ++j) {
                const int rest = Decode_Field(fields_model[std::size_t(j - 1)]);
                if (rest == 0) {
                    st.code = 6;
                    Report(line, p);
                    return unfinished();
                }
                field_at[n_steps].plain = 0;  // a blank field
                if (!add_field(rest, 1)) {
                    st.code = 9;
                    Report(line, p);
                    return unfinished();
                }
            }
            break;
        }
    }
    take_kept();
    return Accept_Line(built, checked, line, format, n_items, n_steps, same && reusable && n_steps == last_fields,
                       fields_model, false);
}

// ---- a line of common fields, checked in one pass ---------------------------
// Most lines hold only common fields: numbers of an optional sign, digits
// and (in a real) one point and an exponent, and words, between blanks, a
// tab at most just after a field. Such a line is checked from bit masks of
// its characters, whatever its widths: no loop over blanks or digits, whose
// lengths change from line to line (the field by field check pays a
// mispredicted branch for each). A line with anything else (a sign joining
// two numbers, a word longer than its field, a
// number of more than 16 characters, an exponent of more than four digits, a
// tab anywhere else) is left to the other checks, which then decide exactly
// as they always do.

// Where the words of a line (its runs of characters other than blanks and
// tabs) start and end, and where its tabs are, one bit a column in blocks of
// 64 columns; columns past the line count as blanks, and a block of blanks
// follows the last.
struct Line_Bits {
    static constexpr int Max_Length = FindFMT_Format_Length;
    static constexpr int Blocks = Max_Length / 64 + 1;
    // Characters read past the line's length: a block is read 64 at a time,
    // a number 16 at a time.
    static constexpr int Pad = 64;
    std::uint64_t starts[Blocks];  // the first character of a word
    std::uint64_t ends[Blocks];    // the blank or tab just after a word
    std::uint64_t tabs[Blocks];
    int blocks = 0;  // blocks of the line itself
    bool any_tab = false;
};

// The line copied with room to read past it, for a string that has none.
struct Padded_Line {
    char text[Line_Bits::Max_Length + Line_Bits::Pad] = {};
};
Padded_Line& Line_Copy() {
    thread_local Padded_Line copy;
    return copy;
}

// The first `length` characters of the line where Pad characters past them
// may be read: its own, where its string has the room, else a copy.
[[gnu::always_inline]] inline const char* Readable_Text(const std::string& line, int length) {
    if (line.capacity() + 1 >= std::size_t(length) + Line_Bits::Pad) return line.data();
    Padded_Line& copy = Line_Copy();
    std::memcpy(copy.text, line.data(), std::size_t(length));
    return copy.text;
}

// The bits of the `length` (<= Max_Length) characters at `t`, which has
// Pad readable characters after them.
[[gnu::always_inline]] inline void Fill_Line_Bits(const char* t, int length, Line_Bits& b) {
    const int blocks = (length + 63) / 64;
    std::uint64_t carry = 1;  // the column before the first counts as a blank
    std::uint64_t all_tabs = 0;
    for (int j = 0; j < blocks; ++j) {
        const char* const c = t + 64 * j;
        std::uint64_t blank = 0, tab = 0;
#if defined(__SSE2__)
        for (int h = 0; h < 4; ++h) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 16 * h));
            blank |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))))) << (16 * h);
            tab |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))))) << (16 * h);
        }
#else
        for (int i = 0; i < 64; ++i) {
            blank |= std::uint64_t(c[i] == ' ') << i;
            tab |= std::uint64_t(c[i] == '\t') << i;
        }
#endif
        const int rest = length - 64 * j;
        if (rest < 64) {
            const std::uint64_t past = ~std::uint64_t(0) << rest;
            blank |= past;
            tab &= ~past;
        }
        const std::uint64_t separator = blank | tab;
        const std::uint64_t after_separator = separator << 1 | carry;
        b.starts[j] = ~separator & after_separator;
        b.ends[j] = separator & ~after_separator;
        b.tabs[j] = tab;
        all_tabs |= tab;
        carry = separator >> 63;
    }
    // The block of blanks after the line: a word that fills the last
    // column of the line ends at its first column.
    b.starts[blocks] = 0;
    b.ends[blocks] = carry ^ 1;
    b.tabs[blocks] = 0;
    b.blocks = blocks;
    b.any_tab = all_tabs != 0;
}

// The tabs of the line before column `column`.
[[gnu::always_inline]] inline int Tabs_Before(const Line_Bits& b, int column) {
    int n = 0;
    for (int j = 0; j < column / 64; ++j) n += std::popcount(b.tabs[j]);
    if (column % 64 != 0) n += std::popcount(b.tabs[column / 64] & ((std::uint64_t(1) << (column % 64)) - 1));
    return n;
}

// The digits, points, minus and plus signs and exponent letters (E, e, D,
// d) among the 16 characters at c, one bit each.
struct Sixteen_Classes {
    unsigned digits, points, minus, plus, letters;
};
[[gnu::always_inline]] inline Sixteen_Classes Classes_Of_Sixteen(const char* c) {
    Sixteen_Classes k;
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    auto bits = [](__m128i m) { return unsigned(_mm_movemask_epi8(m)); };
    k.digits = bits(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1))));
    k.points = bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
    k.minus = bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
    k.plus = bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')));
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    k.letters = bits(_mm_or_si128(_mm_cmpeq_epi8(lower, _mm_set1_epi8('e')), _mm_cmpeq_epi8(lower, _mm_set1_epi8('d'))));
#else
    k = {};
    for (int i = 0; i < 16; ++i) {
        const char x = c[i];
        k.digits |= unsigned(static_cast<unsigned char>(x - '0') < 10) << i;
        k.points |= unsigned(x == '.') << i;
        k.minus |= unsigned(x == '-') << i;
        k.plus |= unsigned(x == '+') << i;
        k.letters |= unsigned(x == 'E' || x == 'e' || x == 'D' || x == 'd') << i;
    }
#endif
    return k;
}

// Eight characters as one word, the first in the lowest byte.
[[gnu::always_inline]] inline std::uint64_t Load_Eight(const char* c) {
    std::uint64_t v;
    std::memcpy(&v, c, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// The value of the n (1 to 8) digits in the lowest bytes of v, eight
// characters with the first in the lowest byte, whatever lies above them:
// the digits' characters made digits (a borrow runs only into the bytes
// above them) and moved to the highest bytes, then pairs, fours and eights
// of digits combined by three multiplications.
[[gnu::always_inline]] inline std::uint64_t Low_Digits_Value(std::uint64_t v, int n) {
    v = (v - 0x3030303030303030ULL) << (8 * (8 - n));
    v = v * 10 + (v >> 8);  // each byte: its digit and the next as a pair
    constexpr std::uint64_t pairs = 0x000000FF000000FFULL;
    return ((v & pairs) * (100 + (1000000ULL << 32)) + ((v >> 16) & pairs) * (1 + (10000ULL << 32))) >> 32;
}

// The n (1 to 16) digits at `body` as one integer, with a point among
// them at `point` (from 0; -1 for none), that is in at most 17 characters;
// `body` has 16 readable characters. The point's byte is taken out and the
// digits after it moved down over it.
[[gnu::always_inline]] inline std::uint64_t Digits_Value(const char* body, int n, int point) {
    std::uint64_t low = Load_Eight(body);
    if (n + (point >= 0 ? 1 : 0) <= 8) {
        // In eight characters: the point's byte taken out of them alone.
        if (point >= 0) {
            const std::uint64_t below = (std::uint64_t(1) << (8 * point)) - 1;
            low = (low & below) | ((low >> 8) & ~below);
        }
        return Low_Digits_Value(low, n);
    }
    std::uint64_t high = Load_Eight(body + 8);
    if (point >= 0) {
        if (point < 8) {
            const std::uint64_t below = (std::uint64_t(1) << (8 * point)) - 1;
            low = (low & below) | ((low >> 8) & ~below) | high << 56;
            high >>= 8;
        } else {
            const std::uint64_t below = (std::uint64_t(1) << (8 * (point - 8))) - 1;
            high = (high & below) | ((high >> 8) & ~below);
        }
    }
    if (n <= 8) return Low_Digits_Value(low, n);
    return Low_Digits_Value(low, 8) * LTCX_Format::Powers_Of_Ten[std::size_t(n - 8)] + Low_Digits_Value(high, n - 8);
}

// The exponent of a number in common form of n characters at `t`, whose
// characters other than digits, points and a leading sign are `rest` (one
// bit each, not none): one exponent letter, an optional sign after it, and
// one to four digits to the end, with no point after the letter. Where the
// mantissa ends and the power of ten; false for any other text.
[[gnu::noinline]] bool Common_Exponent(const char* t, int n, unsigned digits, unsigned rest, int& mantissa_end,
                                       int& power) {
    const Sixteen_Classes c = Classes_Of_Sixteen(t);
    const unsigned in = (1u << n) - 1;
    const unsigned letter = c.letters & in;
    if (letter == 0 || (letter & (letter - 1)) != 0) return false;
    const unsigned sign = (c.plus | c.minus) & letter << 1 & in;
    if (rest != (letter | sign)) return false;
    mantissa_end = std::countr_zero(letter);
    const unsigned after = in & ~((letter << 1) - 1);
    if (((digits & after) | sign) != after) return false;
    const int n_digits = n - mantissa_end - 1 - (sign != 0 ? 1 : 0);
    if (n_digits == 0 || n_digits > 4) return false;
    power = int(Low_Digits_Value(Load_Eight(t + n - n_digits), n_digits));
    if ((c.minus & sign) != 0) power = -power;
    return true;
}

// The digits and points among the 16 characters at c, one bit each.
[[gnu::always_inline]] inline void Digits_And_Points(const char* c, unsigned& digits, unsigned& points) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    digits = unsigned(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)))));
    points = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))));
#else
    digits = points = 0;
    for (int i = 0; i < 16; ++i) {
        digits |= unsigned(static_cast<unsigned char>(c[i] - '0') < 10) << i;
        points |= unsigned(c[i] == '.') << i;
    }
#endif
}

// The number in common form that fills the n (1 to 16) characters at `t`
// (column `start`), in a field of kind `code`: an optional sign, then
// digits with at most one point among them in a real, and in a real an
// exponent (see Common_Exponent). Its record in `field` (a plus left out of
// its text); false, with `field` not touched, for any other text.
[[gnu::always_inline]] inline bool Common_Number(const char* t, int start, int n, int code,
                                                 LTCX_Format::Checked_Field& field) {
    unsigned digits_at, points;
    Digits_And_Points(t, digits_at, points);
    const unsigned in = (1u << n) - 1;
    const unsigned negative = t[0] == '-' ? 1u : 0u, plus = t[0] == '+' ? 1u : 0u, sign = negative | plus;
    digits_at &= in;
    const unsigned rest = in & ~(digits_at | points | sign);
    int mantissa_end = n, power = 0;
    if (rest != 0) [[unlikely]] {
        if (code == Code_Integer || !Common_Exponent(t, n, digits_at, rest, mantissa_end, power)) return false;
    }
    const unsigned point = points & ((1u << mantissa_end) - 1);
    if ((point & (point - 1)) != 0 || (code == Code_Integer && point != 0) || (points & ~point & in) != 0)
        return false;
    const int with_point = point != 0 ? 1 : 0;
    const int digits = mantissa_end - int(sign) - with_point;
    if (digits == 0) return false;
    const int at = std::countr_zero(point);
    const int decimals = with_point != 0 ? mantissa_end - 1 - at : 0;
    if (mantissa_end != n) {
        // A value the formatted reader has the last word on (beyond the
        // range of double) goes the general way.
        const int magnitude = digits - decimals + power;
        if (!(magnitude > -290 && magnitude < 290)) return false;
    }
    field.from = start + int(plus);
    field.to = start + n;
    // A real of digits alone reads as its digits: its descriptor has no
    // decimals.
    field.plain = char(code == Code_Integer ? 'I' : with_point != 0 || mantissa_end == n ? 'F' : 0);
    field.negative = negative != 0;
    field.digits = digits;
    field.decimals = decimals;
    field.mantissa = Digits_Value(t + sign, digits, with_point != 0 ? at - int(sign) : -1);
    field.power = power;
    return true;
}

// The fields of a line of common fields whose bits are `b` (see
// Check_Common_Line); with Tabs, the line has tabs; with One_Block, it has
// at most 64 columns.
template <bool Tabs, bool One_Block>
[[gnu::always_inline]] inline bool Common_Fields(std::string& line, const char* text, int line_length,
                                                 const Line_Bits& b, std::string_view model, Layout_Field* shapes,
                                                 LTCX_Format::Checked_Field* fields) {
    const int nfields = int(model.size());
    int block_start = 0, block_end = 0;
    std::uint64_t starts = b.starts[0], ends = b.ends[0];
    int p = 0;     // the columns taken so far
    int last = 0;  // where the last field taken starts
    int tabs = 0;  // the tabs just after a field
    // The tabs before numbers, made blanks once the line is accepted.
    constexpr int Max_Blanked = Tabs ? 32 : 1;
    int blanked[Max_Blanked];
    int n_blanked = 0;
    for (int k = 0; k < nfields; ++k) {
        int code = Decode_Field(model[std::size_t(k)]);
        if (code == 0) return false;
        // The next word; only a line of blanks and tabs has none.
        int start, end;
        if constexpr (One_Block) {
            if (starts == 0) return false;
            start = std::countr_zero(starts);
            // A word to the end of the block ends at column 64.
            end = std::countr_zero(ends);
        } else {
            while (starts == 0) {
                if (block_start == b.blocks) return false;
                starts = b.starts[++block_start];
            }
            start = 64 * block_start + std::countr_zero(starts);
            while (ends == 0) ends = b.ends[++block_end];
            end = 64 * block_end + std::countr_zero(ends);
        }
        starts &= starts - 1;
        ends &= ends - 1;
        const int len = end - start;
        if constexpr (Tabs) {
            last = start;
            // A tab just after the field before: a number's check makes it a
            // blank; a word's takes it as its separator, but not after a
            // field of one character at the start of the line (no separator
            // is looked for there, and a word starts with no tab).
            if (k > 0 && text[p] == '\t') {
                if (code < 0) {
                    if (n_blanked == Max_Blanked) return false;
                    blanked[n_blanked++] = p;
                } else if (p <= 1) {
                    return false;
                }
                ++tabs;
            }
        }
        if (code < 0) {
            if (len > 16 || !Common_Number(text + start, start, len, code, fields[k])) return false;
            shapes[k].code = code;
            shapes[k].count = end - p;
        } else {
            // A word of at most its field's length.
            if (len > code - 48) return false;
            code = 48 + len;
            fields[k].from = start;
            fields[k].to = end;
            fields[k].plain = 'A';
            shapes[k].code = code;
            shapes[k].count = start - p;
        }
        p = end;
        // The line used up: the remaining fields are blank ones.
        if (p >= line_length) {
            if (!Blank_Fields(model, k + 1, shapes, fields)) return false;
            break;
        }
    }
    if constexpr (Tabs) {
        // Every tab before the last field is one just after a field.
        if (Tabs_Before(b, last) != tabs) return false;
        for (int i = 0; i < n_blanked; ++i) line[std::size_t(blanked[i])] = ' ';
    }
    return true;
}

// A line of common fields (at most Line_Bits::Max_Length characters),
// checked against the model: the kind and width of each field in `shapes`
// (as the field by field check finds them) and each number's record in
// `fields`; a tab just before a number made a blank, as that check makes
// it. False, with the line not touched, for a line that is not one of
// common fields (the other checks then decide). Each field is a word of the
// line, so it starts after a blank or a tab.
[[gnu::noinline]] bool Check_Common_Line(std::string& line, int line_length, std::string_view model,
                                         Layout_Field* shapes, LTCX_Format::Checked_Field* fields) {
    const char* const text = Readable_Text(line, line_length);
    Line_Bits b;
    Fill_Line_Bits(text, line_length, b);
    if (b.any_tab) return Common_Fields<true, false>(line, text, line_length, b, model, shapes, fields);
    if (b.blocks <= 1) return Common_Fields<false, true>(line, text, line_length, b, model, shapes, fields);
    return Common_Fields<false, false>(line, text, line_length, b, model, shapes, fields);
}

// The kinds of the characters of a line of at most 64 columns, one bit a
// column; columns past the line are blanks.
struct Number_Bits {
    std::uint64_t separator, starts, ends, tab, digit, point, minus, plus, letter;
};

// The fields of a line of numbers whose kinds are `b` (see
// Check_Number_Line); with Exponents, reals may have an exponent.
template <bool Exponents>
[[gnu::always_inline]] inline bool Number_Fields(std::string& line, const char* text, int line_length,
                                                 const Number_Bits& b, std::string_view model,
                                                 Layout_Field* shapes, LTCX_Format::Checked_Field* fields) {
    const int nfields = int(model.size());
    std::uint64_t starts = b.starts, ends = b.ends;
    int p = 0, last = 0;
    for (int k = 0; k < nfields; ++k) {
        const int code = Decode_Field(model[std::size_t(k)]);
        if (starts == 0) return false;
        const int start = std::countr_zero(starts);
        const int end = std::countr_zero(ends);
        starts &= starts - 1;
        ends &= ends - 1;
        const int len = end - start;
        if (len > 16) return false;
        last = start;
        const unsigned in = (1u << len) - 1;
        const unsigned negative = unsigned(b.minus >> start) & 1u, plus = unsigned(b.plus >> start) & 1u,
                       sign = negative | plus;
        int mantissa_end = len, power = 0;
        if constexpr (Exponents) {
            // An exponent: one letter, an optional sign, one to four digits.
            if (const unsigned at_letter = unsigned(b.letter >> start) & in; at_letter != 0) {
                if (code == Code_Integer || (at_letter & (at_letter - 1)) != 0) return false;
                mantissa_end = std::countr_zero(at_letter);
                const unsigned sign = unsigned((b.minus | b.plus) >> start) & at_letter << 1 & in;
                const unsigned after = in & ~((at_letter << 1) - 1);
                if (((unsigned(b.digit >> start) & after) | sign) != after) return false;
                const int n = len - mantissa_end - 1 - (sign != 0 ? 1 : 0);
                if (n == 0 || n > 4) return false;
                power = int(Low_Digits_Value(Load_Eight(text + end - n), n));
                if ((unsigned(b.minus >> start) & sign) != 0) power = -power;
            }
        }
        const unsigned at_point = unsigned(b.point >> start) & in;
        if ((at_point & (at_point - 1)) != 0 || (code == Code_Integer && at_point != 0)) return false;
        if constexpr (Exponents)
            if ((at_point >> mantissa_end) != 0) return false;
        const int with_point = at_point != 0 ? 1 : 0;
        const int digits = mantissa_end - int(sign) - with_point;
        if (digits == 0) return false;
        const int at = std::countr_zero(at_point);
        const int decimals = with_point != 0 ? mantissa_end - 1 - at : 0;
        if constexpr (Exponents) {
            if (mantissa_end != len) {
                // A value the formatted reader has the last word on (beyond
                // the range of double) goes the general way.
                const int magnitude = digits - decimals + power;
                if (!(magnitude > -290 && magnitude < 290)) return false;
            }
        }
        LTCX_Format::Checked_Field& f = fields[k];
        f.from = start + int(plus);  // from_chars takes no plus
        f.to = end;
        // A real of digits alone reads as its digits: its descriptor has no
        // decimals. One with an exponent is taken as it stands only with a
        // point.
        f.plain = char(code == Code_Integer ? 'I' : with_point != 0 || mantissa_end == len ? 'F' : 0);
        f.negative = negative != 0;
        f.digits = digits;
        f.decimals = decimals;
        f.mantissa = Digits_Value(text + start + sign, digits, with_point != 0 ? at - int(sign) : -1);
        f.power = power;
        shapes[k].code = code;
        shapes[k].count = end - p;
        p = end;
        // The line used up: the remaining fields are blank ones.
        if (p >= line_length) {
            if (!Blank_Fields(model, k + 1, shapes, fields)) return false;
            break;
        }
    }
    // The tabs just after the fields before the last, which the field by
    // field check makes blanks.
    for (std::uint64_t t = b.tab & ((std::uint64_t(1) << last) - 1); t != 0; t &= t - 1)
        line[std::size_t(std::countr_zero(t))] = ' ';
    return true;
}

// A line of at most 64 columns checked against a model of numbers alone:
// the common case of data files. Its characters' kinds are found for the
// whole line at once, and a line whose words hold only digits, points, a
// leading sign and (in a real) an exponent, with tabs at most just after
// a field, is checked from them word by word with no look at its
// characters but for the digits' values. False, with the line not touched,
// for any other line (the check of common fields then decides).
[[gnu::noinline]] bool Check_Number_Line(std::string& line, int line_length, std::string_view model,
                                         Layout_Field* shapes, LTCX_Format::Checked_Field* fields) {
    const char* const text = Readable_Text(line, line_length);
    std::uint64_t blank = 0, tab = 0, digit = 0, point = 0, minus = 0;
#if defined(__SSE2__)
    for (int h = 0; h < 4; ++h) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * h));
        auto bits = [h](__m128i m) { return std::uint64_t(unsigned(_mm_movemask_epi8(m))) << (16 * h); };
        blank |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
        tab |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
        digit |= bits(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1))));
        point |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
        minus |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
    }
#else
    for (int i = 0; i < 64; ++i) {
        const char c = text[i];
        blank |= std::uint64_t(c == ' ') << i;
        tab |= std::uint64_t(c == '\t') << i;
        digit |= std::uint64_t(static_cast<unsigned char>(c - '0') < 10) << i;
        point |= std::uint64_t(c == '.') << i;
        minus |= std::uint64_t(c == '-') << i;
    }
#endif
    // Columns past the line are blanks.
    const std::uint64_t inside = line_length >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << line_length) - 1;
    Number_Bits b;
    b.tab = tab & inside;
    b.separator = blank | ~inside | b.tab;
    b.starts = ~b.separator & (b.separator << 1 | 1);
    // The blank or tab just after a word; a word to the last column ends at
    // column 64.
    b.ends = b.separator & ~(b.separator << 1 | 1);
    b.digit = digit;
    b.point = point;
    b.minus = minus & inside;
    b.plus = b.letter = 0;
    // A tab not just after a word: the check of common fields decides.
    if ((b.tab & ~b.ends) != 0) return false;
    if ((~b.separator & ~(digit | point | b.minus)) == 0) {
        // Digits, points and minus signs alone: a minus must start a word.
        if ((b.minus & ~b.starts) != 0) return false;
        return Number_Fields<false>(line, text, line_length, b, model, shapes, fields);
    }
    // Exponents and plus signs too: letters, and signs after them or
    // starting a word.
#if defined(__SSE2__)
    for (int h = 0; h < 4; ++h) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * h));
        auto bits = [h](__m128i m) { return std::uint64_t(unsigned(_mm_movemask_epi8(m))) << (16 * h); };
        b.plus |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')));
        const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
        b.letter |= bits(_mm_or_si128(_mm_cmpeq_epi8(lower, _mm_set1_epi8('e')), _mm_cmpeq_epi8(lower, _mm_set1_epi8('d'))));
    }
#else
    for (int i = 0; i < 64; ++i) {
        const char c = text[i];
        b.plus |= std::uint64_t(c == '+') << i;
        b.letter |= std::uint64_t(c == 'E' || c == 'e' || c == 'D' || c == 'd') << i;
    }
#endif
    b.plus &= inside;
    b.letter &= inside;
    // Anything else, or a sign neither starting a word nor after a letter:
    // the check of common fields decides.
    if ((~b.separator & ~(digit | point | b.minus | b.plus | b.letter)) != 0 ||
        ((b.minus | b.plus) & ~(b.starts | b.letter << 1)) != 0)
        return false;
    return Number_Fields<true>(line, text, line_length, b, model, shapes, fields);
}

// A line one of the checks of common fields found so (Check_Number_Line,
// Check_Common_Line): its format text is the last line's when every field
// lies as the last line's did, else written anew from its fields; the
// compiled format is left to the reader, which needs it only for a field it
// cannot take from the record (Checked_Record::format_built). `comparable`:
// the last line was accepted against the same model with as many fields.
int Accept_Common_Line(Built_Layout& built, LTCX_Format::Checked_Record& checked, std::string& line,
                       int line_length, std::string_view fields_model, std::string& format, bool comparable,
                       bool same_model) {
    const int nfields = int(fields_model.size());
    const Layout_Field* const shapes = built.shapes.data();
    const Layout_Field* const layout = built.fields.data();
    bool same = comparable;
    for (int k = 0; same && k < nfields; ++k)
        same = shapes[k].code == layout[k].code && shapes[k].count == layout[k].count;
    Format_Buffer& fmt = built.text;
    if (same) {
        fmt.length = built.text_length;
    } else {
        for (int k = 0; k < nfields; ++k)
            if (!fmt.Descriptor(shapes[k].code, shapes[k].count)) {
                // No room in the format text: the field by field check
                // reports it, starting afresh.
                fmt.length = 1;
                built.n_fields = 0;
                return Check_Line(built, checked, line, line_length, fields_model, format, false, 0, 0, 0);
            }
        // The layout is this line's kinds and widths from now on.
        std::swap(built.fields, built.shapes);
        built.items_built = false;
        built.text_length = fmt.length;
        checked.format_built = false;
    }
    built.n_fields = nfields;
    built.repeating = same;
    Copy_Text(format, fmt.text, std::size_t(fmt.length));
    format.back() = ')';
    if (!same || checked.format_text.size() != format.size()) Copy_Text(checked.format_text, format.data(), format.size());
    Copy_Text(checked.record, line.data(), line.size());
    checked.fields[std::size_t(nfields)].plain = 0;  // the end of the fields, for the reader
    checked.valid = true;
    if (!same_model) {
        built.model.assign(fields_model);
        built.numbers_model = All_Numbers(fields_model);
    }
    built.accepted = true;
    return FindFMT_State.code;
}

// A line Check_Common_Line found common: accepted with the last line's
// format when every field lies as the last line's did, or with its format
// built from its fields.
int Accept_Plain_Line(Built_Layout& built, LTCX_Format::Checked_Record& checked, std::string& line,
                      int line_length, std::string_view fields_model, std::string& format, bool reusable,
                      int last_fields, bool same_model) {
    const int nfields = int(fields_model.size());
    const Layout_Field* const shapes = built.shapes.data();
    Layout_Field* const layout = built.fields.data();
    // The fields that lie as the last line's keep their part of its format.
    int same = 0;
    if (reusable && nfields == last_fields && same_model) {
        // The first field, a number, may be of another width than the last
        // line's but of as many digits in its descriptor: the line's leading
        // blanks are not its own, so the first number's width is its
        // digits'. Its descriptor and the columns after it follow it.
        const int first = shapes[0].count;
        const bool first_moved = first != layout[0].count && shapes[0].code == layout[0].code &&
                                 shapes[0].code < 0 && Same_Width_Digits(first, layout[0].count);
        same = first_moved ? 1 : 0;
        while (same < nfields && shapes[same].code == layout[same].code && shapes[same].count == layout[same].count)
            ++same;
        if (first_moved && same == nfields && !Set_First_Width(built, checked, nfields, first)) same = 0;
        if (first_moved && same < nfields) same = 0;
        if (same == nfields) {
            const Layout_Field& kept = layout[nfields - 1];
            built.text.length = kept.text_end;
            built.n_fields = nfields;
            return Accept_Line(built, checked, line, format, kept.items_end, nfields, true, fields_model, true);
        }
    }
    int n_items = 0, n_steps = same, column = 0;
    if (same > 0) {
        const Layout_Field& kept = layout[same - 1];
        built.text.length = kept.text_end;
        n_items = kept.items_end;
        column = kept.column_end;
    }
    LTCX_Format::Format_Item* const items = built.items.data();
    LTCX_Format::Format_Step* const steps = built.steps.data();
    for (int k = same; k < nfields; ++k)
        if (!Append_Field(built.text, items, steps, layout, shapes[k].code, shapes[k].count, n_items, n_steps,
                          column)) {
            // No room in the format text: the field by field check reports
            // it, starting afresh (the last line's layout is gone).
            built.text.length = 1;
            built.n_fields = 0;
            return Check_Line(built, checked, line, line_length, fields_model, format, false, 0, 0, 0);
        }
    built.n_fields = nfields;
    return Accept_Line(built, checked, line, format, n_items, nfields, false, fields_model, same_model);
}

}  // namespace

int FindFMT(std::istream* unit, std::string& line, std::string_view model, std::string& format, std::ostream* echo,
            int unit_number) {
    auto& st = FindFMT_State;
    Built_Layout& built = Last_Layout();
    Format_Buffer& fmt = built.text;
    fmt.text[0] = '(';
    fmt.length = 1;
    const bool reusable = built.accepted;
    built.accepted = false;
    st.code = 0;
    ++st.line_count;
    // The format is compiled as it is built, and each number's place kept,
    // for the formatted reader of this line (see Checked_Record). A field
    // gives at most two items, and the reader's list of fields has one
    // more at its end.
    LTCX_Format::Checked_Record& checked = LTCX_Format::Last_Checked_Record();
    checked.valid = false;
    const int nfields = int(Len_Trim(model));
    const std::size_t room = 2 * std::size_t(nfields) + 2;
    if (built.items.size() < room) built.items.resize(room);
    if (built.steps.size() < room) built.steps.resize(room);
    if (built.fields.size() < room) built.fields.resize(room);
    if (built.shapes.size() < room) built.shapes.resize(room);
    if (checked.fields.size() < room) checked.fields.resize(room);
    const int last_fields = built.n_fields;
    built.n_fields = 0;
    // Before any field: the format is its parenthesis alone.
    auto nothing_built = [&] {
        format.assign(fmt.text, 1);
        return st.code;
    };

    if (nfields == 0) {
        st.code = 1;
        Report(line, 0);
        return nothing_built();
    }

    if (unit) {
        // Room to read past the line, for the check of common fields: the
        // line is this reader's to fill, and kept between calls.
        if (line.capacity() < std::size_t(FindFMT_Format_Length + Line_Bits::Pad))
            line.reserve(std::size_t(FindFMT_Format_Length + Line_Bits::Pad));
        for (;;) {
            if (!LTCX_Lines::Get_Line(*unit, line)) {
                if (unit->bad()) {
                    st.code = -(1 + 100);
                    Report(line, 0);
                } else {
                    st.code = -1;
                    if (st.report_count < int(st.report.size()))
                        Add_Report_Line(" => Non FATAL End of file !,  logical unit: " +
                                        LTCX_Format::Fmt_I(unit_number, 4));
                }
                line.clear();
                return nothing_built();
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();  // files written on Windows
            if (line.size() > std::size_t(FindFMT_Format_Length)) line.resize(FindFMT_Format_Length);
            const std::size_t lead = std::size_t(Skip_Blanks(line.data() - 1, 0, int(line.size())));
            if (lead != 0) {
                std::memmove(line.data(), line.data() + lead, line.size() - lead);
                line.resize(line.size() - lead);
            }
            if (echo && *echo) *echo << LTCX_Text::Trimmed(line) << '\n';
            // Without leading blanks, a line of blanks is empty.
            if (line.empty() || line[0] == '!' || line[0] == '#') {
                ++st.line_count;
                continue;
            }
            break;
        }
    }

    const int line_length = int(Len_Trim(line));
    const std::string_view fields_model = model.substr(0, std::size_t(nfields));
    // Quick checks before the field by field one: a line of common fields
    // (from bit masks, whatever its widths); a line like the last (byte by
    // byte, for what the first leaves); reals written with an exponent and
    // numbers after tabs beyond what the first takes.
    int like_last = 0, position = 0;
    const auto try_like_last = [&] {
        int first_count = 0;
        like_last = Check_Like_Last(line, line_length, fields_model, built.fields.data(), checked.fields.data(),
                                    first_count);
        // The first field's width alone changed: the layout follows it.
        if (first_count != built.fields[0].count &&
            (like_last < nfields || !Set_First_Width(built, checked, nfields, first_count)))
            like_last = 0;
        // A field takes as many characters as its columns in the format.
        if (like_last > 0) position = built.fields[std::size_t(like_last - 1)].column_end;
        return like_last == nfields;
    };
    const bool same_model = built.model == fields_model;
    const bool comparable = reusable && nfields == last_fields && same_model;
    // A model of numbers alone, as data files have.
    const bool numbers = same_model ? built.numbers_model : All_Numbers(fields_model);
    if (line_length <= 64 && numbers &&
        Check_Number_Line(line, line_length, fields_model, built.shapes.data(), checked.fields.data()))
        return Accept_Common_Line(built, checked, line, line_length, fields_model, format, comparable, same_model);
    // The checks below reuse the last line's items and steps only where it
    // built them. Lines with words are taken like the last first while the
    // lines repeat their layout (byte by byte, the branch predictor learns
    // it), then as lines of common fields; their formats are built, for the
    // next line to reuse.
    const bool items_reusable = reusable && built.items_built;
    const int items_fields = built.items_built ? last_fields : 0;
    const bool like_last_road = comparable && built.items_built;
    const auto accept_like_last = [&] {
        // Every field as the last line's: its format, items and steps.
        const Layout_Field& kept = built.fields[std::size_t(nfields - 1)];
        fmt.length = kept.text_end;
        built.n_fields = nfields;
        return Accept_Line(built, checked, line, format, kept.items_end, nfields, true, fields_model, true);
    };
    const bool like_last_first = like_last_road && built.repeating;
    if (like_last_first && try_like_last()) return accept_like_last();
    if (line_length <= Line_Bits::Max_Length &&
        Check_Common_Line(line, line_length, fields_model, built.shapes.data(), checked.fields.data()))
        return Accept_Plain_Line(built, checked, line, line_length, fields_model, format, items_reusable,
                                 items_fields, same_model);
    if (like_last_road && !like_last_first && try_like_last()) return accept_like_last();
    if (Check_Exponent_Line(line, line_length, fields_model, built.shapes.data(), checked.fields.data()))
        return Accept_Plain_Line(built, checked, line, line_length, fields_model, format, items_reusable,
                                 items_fields, same_model);
    // (The check above leaves the fields before the one it stops at as the
    // like-last check found them, when it ran.)
    return Check_Line(built, checked, line, line_length, fields_model, format, items_reusable, items_fields,
                      like_last, position);
}

void NumCol_from_NumFmt(std::string_view format_text, int& columns) {
    columns = 0;
    std::string s;
    for (char c : format_text)
        if (c != ' ') s.push_back(c >= 'a' && c <= 'z' ? char(c - 32) : c);
    auto fail = [&] {
        columns = 0;
        LTCX_Error::Set_Error(ERR_String, ERR_String_Mess,
                              "Illegal format string passed to subroutine:  NumCol_from_NumFmt");
    };
    if (s.size() < 2) return fail();
    s = s.substr(1, s.size() - 2);
    auto read_int = [](std::string_view t) {
        int v = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        return r.ec == std::errc() && r.ptr == t.data() + t.size() ? v : 0;
    };
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = s.find(',', from);
        std::string_view item = std::string_view(s).substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        item = item.substr(0, 10);
        item = item.substr(0, item.find('.'));
        const std::size_t letter = item.find_first_of("FIGEX");
        if (letter == std::string_view::npos) return fail();
        int repeat = 1, width = 0;
        if (letter == 0)
            width = read_int(item.substr(1));
        else if (item[letter] == 'X')
            width = read_int(item.substr(0, letter));
        else {
            repeat = read_int(item.substr(0, letter));
            width = read_int(item.substr(letter + 1));
        }
        // Counted wide: "(2000000000f8.2)" would overflow an int.
        const long long total = (long long)columns + (long long)repeat * width;
        if (total > 2147483647LL) return fail();
        columns = int(total);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (columns == 0) fail();
}

}  // namespace LTCX_String_Utilities
