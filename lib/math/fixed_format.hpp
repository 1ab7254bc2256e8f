// Fixed-width formatted output and input: the edit descriptors of the
// suite's listings, control files and profile files.
//
// Writing: each Put_* appends one field to a line; each Fmt_* returns it.
//     line += Fmt_I(n, 5) + Fmt_F(x, 10, 5) + Fmt_X(2) + Fmt_A(label, 6);   // (i5,f10.5,2x,a6)
// Rules kept everywhere:
//   - numbers are rounded half away from zero on their exact binary value
//     (0.125 with two decimals is 0.13, -2.5 with none is -3.);
//   - a number that does not fit fills its field with asterisks;
//   - a negative value keeps its minus sign even when it rounds to zero
//     (-0.001 as F6.2 is " -0.00"); negative zero itself is written as zero;
//   - the optional leading zero of |x| < 1 is dropped only when the field is
//     too narrow for it;
//   - a width of 0 (I0, F0.d) gives the shortest field.
// A Record keeps a column position, for the tab descriptors Tn, TRn, TLn.
//
// Reading: Read_Formatted applies a format such as "(i2,f4.0,tr1,a3)" to a
// line, field by field, as the free-format line reader builds them.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace LTCX_Format {

// 10^n for n = 0 to 19, every power of ten an unsigned 64-bit integer holds.
inline constexpr std::array<std::uint64_t, 20> Powers_Of_Ten = [] {
    std::array<std::uint64_t, 20> p{};
    std::uint64_t v = 1;
    for (std::uint64_t& x : p) x = v, v *= 10;
    return p;
}();

// ---- output ----------------------------------------------------------------

void Put_I(std::string& out, long long n, int w, int m = -1);   // Iw or Iw.m
void Put_F(std::string& out, double x, int w, int d);             // Fw.d
// Fw.d of a single-precision value, the very text Put_F writes, without a
// decimal expansion: a float times 10^d (d <= 12) is exact in a double, so
// the half that decides the rounding is seen as it stands. For listings
// that format many floats. The second form writes the field (1 <= w <= 32)
// over the w characters at `at`.
void Put_F_Float(std::string& out, float x, int w, int d);
inline void Put_F_Float(char* at, float x, int w, int d);
// Put_F_Float, or a blank and F0.d when the value fills or overflows the
// width (as Fmt_F_Wide): for listings of floats that a free-format reader takes.
void Put_F_Float_Wide(std::string& out, float x, int w, int d);
void Put_E(std::string& out, double x, int w, int d, int e = 0);  // Ew.d, Ew.dEe
void Put_ES(std::string& out, double x, int w, int d, int e = 0); // ESw.d
void Put_G(std::string& out, double x, int w, int d, int e = 0);  // Gw.d
void Put_A(std::string& out, std::string_view s, int w = -1);     // Aw (right-justified), A
void Put_L(std::string& out, bool b, int w);                       // Lw
inline void Put_X(std::string& out, int n) { out.append(n > 0 ? std::size_t(n) : 0, ' '); }

inline std::string Fmt_I(long long n, int w, int m = -1) { std::string s; Put_I(s, n, w, m); return s; }
inline std::string Fmt_F(double x, int w, int d) { std::string s; Put_F(s, x, w, d); return s; }
inline std::string Fmt_E(double x, int w, int d, int e = 0) { std::string s; Put_E(s, x, w, d, e); return s; }
inline std::string Fmt_ES(double x, int w, int d, int e = 0) { std::string s; Put_ES(s, x, w, d, e); return s; }
inline std::string Fmt_G(double x, int w, int d, int e = 0) { std::string s; Put_G(s, x, w, d, e); return s; }
inline std::string Fmt_A(std::string_view s, int w = -1) { std::string t; Put_A(t, s, w); return t; }
inline std::string Fmt_L(bool b, int w) { std::string s; Put_L(s, b, w); return s; }
inline std::string Fmt_X(int n) { return std::string(n > 0 ? std::size_t(n) : 0, ' '); }
// Fw.d when the value leaves a blank before it in the field, else a blank
// and F0.d: a value that fills the width or would overflow it never runs
// into the field before it, so a number written in a free-format file
// always reads back.
inline std::string Fmt_F_Wide(double x, int w, int d) {
    std::string s = Fmt_F(x, w, d);
    return !s.empty() && s[0] == ' ' && s.find('*') == std::string::npos ? s : " " + Fmt_F(x, 0, d);
}
inline void Put_F_Wide(std::string& s, double x, int w, int d) { s += Fmt_F_Wide(x, w, d); }
// Fw.d, or F0.d when the value does not fit: for a field with a delimiter
// of its own (a tab, parentheses), where a value that fills its field
// already stands apart and a blank would shift the columns a fixed-field
// reader takes.
inline std::string Fmt_F_Delimited(double x, int w, int d) {
    std::string s = Fmt_F(x, w, d);
    return s.find('*') == std::string::npos ? s : Fmt_F(x, 0, d);
}
// Fw.d in a field that never grows: a value that does not fit takes fewer
// decimals, down to none, then the shortest exponent form that fits
// (-1.25E6); only when none fits, asterisks. For fixed columns that a
// reader takes by position, where a wider field would shift the columns
// after it and asterisks would lose the value.
void Put_F_Fit(std::string& out, double x, int w, int d);
inline std::string Fmt_F_Fit(double x, int w, int d) { std::string s; Put_F_Fit(s, x, w, d); return s; }
// Fmt_F_Fit where a value below 1 keeps `figures` significant figures:
// more decimals where they fit in w ("0.000032" in F8.4), else its
// exponent form there (" 3.21E-7"). Unlike Fixed_Field_Text it fills all w columns
// before giving up a decimal ("-1500.00" in F8.2), as the tab-separated
// profile columns have always been written.
std::string Fmt_F_Fit(double x, int w, int d, int figures);
// x in exponent form with `decimals` decimals in its mantissa, which always
// has a point (so that any Fw.d reader takes it as written), the exponent
// without plus sign or leading zeros: 1.2500E6, -4.E-8, 1.80E-30.
std::string Exponent_Text(double x, int decimals);
// The fewest decimals from d up that give a value below 1 to `figures`
// significant figures (0.25 and the float 0.099999994 keep d, 1.8E-4 takes
// 5); d for a value from 1 up, zero, or not finite.
int Figure_Decimals(double x, int d, int figures);
// Exponent_Text with up to `figures` figures, the zeros that would end its
// mantissa left out: 1.8E-30, 1.E-20.
std::string Figure_Exponent_Text(double x, int figures);
// Fmt_F_Wide with the decimals that keep `figures` significant figures of
// a value below 1 (an F^2 of 1.8E-4 in F12.3: "     0.00018"), and in
// exponent form where the fixed one would take more than 16 characters
// ("     1.8E-30"): for the free-format lists whose values span many powers
// of ten, where a small value would otherwise be written as 0.
std::string Fmt_F_Figures(double x, int w, int d, int figures = 5);
// Fmt_F_Figures for a field with a separator of its own written before it
// (a blank, "MONO="): a value that fills its width or overflows it takes
// the columns it needs without a further blank.
inline std::string Fmt_F_Figures_After(double x, int w, int d, int figures = 5) {
    std::string s = Fmt_F_Figures(x, w, d, figures);
    if (int(s.size()) > w && s[0] == ' ') s.erase(0, 1);
    return s;
}
// The nearest integer of a real (halves away from zero) in Iw; one that
// fills or overflows the width after a blank, one beyond any 64-bit
// integer with every digit of the whole real: a count never turns into
// asterisks or an undefined conversion, and the numbers of a free-format
// line never run together.
void Put_Count(std::string& out, double x, int w);
inline std::string Fmt_Count(double x, int w) { std::string s; Put_Count(s, x, w); return s; }
// Iw when the integer leaves a blank before it, else a blank and the whole integer.
inline std::string Fmt_I_Wide(long long n, int w) {
    std::string s = Fmt_I(n, w);
    return !s.empty() && s[0] == ' ' && s.find('*') == std::string::npos ? s : " " + Fmt_I(n, 0);
}

// Tab descriptors for a Record.
struct Fmt_T { int column; };   // Tn: next field starts at column n (from 1)
struct Fmt_TR { int n; };       // TRn: n columns right
struct Fmt_TL { int n; };       // TLn: n columns left
// Tn where the line's text ends before column n, else one blank after the
// text: a field widened past the next column is never written over.
struct Fmt_T_Free { int column; };

// One output line with a column position: text written at the position
// overwrites what stands there; columns never written are blanks.
class Record {
public:
    Record& operator<<(std::string_view field);
    Record& operator<<(Fmt_T t);
    Record& operator<<(Fmt_TR t);
    Record& operator<<(Fmt_TL t);
    Record& operator<<(Fmt_T_Free t);
    const std::string& str() const { return text_; }
    std::size_t column() const { return pos_ + 1; }
private:
    std::string text_;
    std::size_t pos_ = 0;
};
inline std::ostream& operator<<(std::ostream& os, const Record& r) { return os << r.str(); }

namespace Detail {
// Put_F's field of w (>= 1) characters written over those at `at`.
void Put_F_Field(char* at, double x, int w, int d);
}  // namespace Detail

// Inline: with w and d known where it is called, the digit loops unroll.
inline void Put_F_Float(char* at, float x, int w, int d) {
    // m 2^e 10^d = (m 5^d) 2^(e+d) with m < 2^24 and 5^12 < 2^28: no rounding.
    constexpr double Scale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    const bool quick = w >= 1 && w <= 32 && d >= 0 && d <= 12;
    const double y = (x < 0 ? -double(x) : double(x)) * Scale[quick ? d : 0];
    if (!quick || !(y < 9007199254740992.0)) {  // 2^53; NaN and infinities too
        Detail::Put_F_Field(at, x, w, d);
        return;
    }
    const unsigned long long whole = static_cast<unsigned long long>(y);
    unsigned long long n = whole + (y - double(whole) >= 0.5 ? 1 : 0);
    // Written backwards from the last decimal into blanks; the field is the last w.
    char buf[48];
    for (char& c : buf) c = ' ';
    char* const end = buf + sizeof buf;
    char* p = end;
    for (int k = 0; k < d; ++k) *--p = char('0' + n % 10), n /= 10;
    *--p = '.';
    const bool zero_int = n == 0;
    do *--p = char('0' + n % 10), n /= 10;
    while (n != 0);
    const bool negative = x < 0;  // not -0.0
    if (negative) *--p = '-';
    long len = end - p;
    if (len > w && zero_int) {  // the optional leading zero; a sign moves onto it
        if (negative) p[1] = '-';
        ++p, --len;
    }
    if (len > w)
        for (int k = 0; k < w; ++k) at[k] = '*';
    else
        for (int k = 0; k < w; ++k) at[k] = end[k - w];
}

// ---- input -----------------------------------------------------------------

// One descriptor of a read format. code: 'I', 'F' (also E, D, G), 'A', 'L',
// 'X' (nX), 'T' (Tn), 'R' (TRn), 'Z' (TLn), and '(' / ')' around a group.
struct Format_Item {
    char code = 0;
    int width = -1;     // -1: not given (A without width)
    int decimals = 0;
    int repeat = 1;     // data items and groups: the repeat count
    int link = 0;       // groups: index of the matching parenthesis
};

// Where a field of a flat format (below) starts: its item and the column
// (from 0) the reader stands at when it takes the field.
struct Format_Step {
    int item = 0;
    int column = 0;
};

// A parsed read format. Repeat counts ("3f8.2") and groups ("2(i3,f5.1)")
// stay as they are written; the reader walks a group again for each repeat,
// so a large count costs no memory.
struct Read_Format {
    // Limits of what any record can use: a count or width beyond
    // Max_Number, groups nested deeper than Max_Depth, or a format whose
    // walk would take more than Max_Steps items is refused.
    static constexpr int Max_Number = 1000000;
    static constexpr int Max_Depth = 16;
    static constexpr long long Max_Steps = 1LL << 22;
    // Flat formats with at most this many fields get their steps.
    static constexpr std::size_t Max_Flat_Steps = 256;
    std::vector<Format_Item> items;
    // A format without groups whose fields all have a width puts every
    // field at a column known before any record is seen: `steps` lists the
    // fields in order, and the reader takes them from it (`flat`).
    std::vector<Format_Step> steps;
    bool flat = false;
    // False, with a message, when the text is not a format this reader knows.
    bool Compile(std::string_view format, std::string& error);
    // Fills `steps` and `flat` from `items` (Compile calls it).
    void Flatten();
};

// What a line checker (the free-format line reader) found in one field of
// a record it accepted: the number in it stands in columns [from, to) (from
// 0), and `plain` says it is one the readers below take as it stands: 'I'
// an integer without plus, 'F' a real without plus (with a point, or
// digits alone: its descriptor has no decimals) and with an exponent only
// where it has a point; 'A' a word, the text of its field in [from, to); 0
// anything else. A plain number also comes with its digits as an integer
// (`mantissa`, exact when `digits` <= 18), the number of them after the
// point and its sign.
struct Checked_Field {
    int from = 0, to = 0;
    char plain = 0;
    bool negative = false;
    int digits = 0, decimals = 0;
    unsigned long long mantissa = 0;
    int power = 0;  // the power of ten of a real written with an exponent
};

// The last record a line checker accepted, with the format it built for it
// (compiled, unless `format_built` is false: the checker then left the
// compiling to the reader, which does it only for a field it cannot take
// from its record) and the fields it checked, one per step of the format,
// then one more that is not plain (the array may be longer still). A
// field plain as 'I' has an I descriptor, one plain as 'F' an F without
// decimals, one plain as 'A' an A. Read_Formatted uses them, instead of
// compiling the format and scanning the fields again, only when it is
// given that very record and format text. One per thread.
struct Checked_Record {
    std::string record;
    std::string format_text;
    Read_Format format;
    std::vector<Checked_Field> fields;
    bool valid = false;
    bool format_built = true;
};
// Inline: it is asked twice for every line read.
inline Checked_Record& Last_Checked_Record() {
    thread_local Checked_Record c;
    return c;
}

// A mantissa and a power of ten that are both exact in Real give, with one
// division, the correctly rounded value of the decimal: what from_chars
// gives for its text.
template <class Real>
struct Exact_Powers;
template <>
struct Exact_Powers<float> {
    static constexpr unsigned long long Max_Mantissa = 1ULL << 24;
    static constexpr float Ten[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
};
template <>
struct Exact_Powers<double> {
    static constexpr unsigned long long Max_Mantissa = 1ULL << 53;
    static constexpr double Ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
};

// The value of a plain checked number from its digits alone; false when
// they are beyond what Exact_Powers makes exact (then read the text).
template <class Number>
[[gnu::always_inline]] inline bool Checked_Value(const Checked_Field& c, Number& v) {
    // An integer of up to nine digits lies within any signed integer type
    // of 32 bits or more.
    if constexpr (std::is_integral_v<Number> && std::is_signed_v<Number> &&
                  std::numeric_limits<Number>::digits10 >= 9) {
        if (c.digits <= 9) [[likely]] {
            const long long m = (long long)c.mantissa;
            v = Number(c.negative ? -m : m);
            return true;
        }
    }
    if (c.digits > 18) return false;
    if constexpr (std::is_floating_point_v<Number>) {
        using P = Exact_Powers<Number>;
        // One division or one multiplication of exact operands: the value
        // correctly rounded, as from_chars gives it.
        const int scale = c.decimals - c.power;
        constexpr int Powers = int(std::size(P::Ten));
        if (c.mantissa > P::Max_Mantissa || scale >= Powers || scale <= -Powers) return false;
        const Number m = Number(c.mantissa);
        const Number x = scale >= 0 ? m / P::Ten[scale] : m * P::Ten[-scale];
        v = c.negative ? -x : x;
    } else {
        const long long w = c.negative ? -(long long)c.mantissa : (long long)c.mantissa;
        if (w > std::numeric_limits<Number>::max() || w < std::numeric_limits<Number>::min()) return false;
        v = Number(w);
    }
    return true;
}

// The value of the field [b, e) when it holds the common form that the
// general reader would take as it stands: blanks, an optional minus, digits
// and, for a real ('F'), one point among them, then blanks; or blanks only,
// which read as zero. False for anything else (a plus, an exponent, an
// inner blank or tab, a real without a point, an integer out of range):
// the general reader then decides. The value is the one std::from_chars
// gives for the text.
template <char Code, class Number>
[[gnu::always_inline]] inline bool Plain_Field(const char* b, const char* e, Number& v) {
    while (b < e && *b == ' ') ++b;
    if (b == e) {
        v = 0;
        return true;
    }
    Checked_Field c;
    c.negative = *b == '-';
    const char* const first = b + (c.negative ? 1 : 0);
    const char* p = first;
    unsigned long long m = 0;  // wraps harmlessly past 18 digits: not used then
    unsigned d;
    while (p < e && (d = static_cast<unsigned char>(*p - '0')) < 10) {
        m = 10 * m + d;
        ++p;
    }
    if constexpr (Code == 'F') {
        if (p == e || *p != '.') return false;
        const char* const after_point = ++p;
        while (p < e && (d = static_cast<unsigned char>(*p - '0')) < 10) {
            m = 10 * m + d;
            ++p;
        }
        c.decimals = int(p - after_point);
    }
    c.digits = int(p - first) - (Code == 'F' ? 1 : 0);
    const char* const last = p;
    while (p < e && *p == ' ') ++p;
    if (p != e || c.digits == 0) return false;
    c.mantissa = m;
    if (Checked_Value(c, v)) return true;
    if constexpr (Code == 'I') {
        return false;  // beyond the range of Number: the general reader says so
    } else {
        const auto r = std::from_chars(b, last, v);
        return r.ec == std::errc() && r.ptr == last;
    }
}

// Reads fields of one record in turn. Columns beyond the end of the record
// read as blanks; a numeric field of blanks reads as 0. `checked`, when
// given, holds one entry per step of the flat `format`, found in this very
// record.
class Formatted_Reader {
public:
    Formatted_Reader(std::string_view record, const Read_Format& format, const Checked_Field* checked = nullptr)
        : rec_(record), fmt_(format), checked_(format.flat ? checked : nullptr) {}
    bool Read(int& v) { return Take_Checked<'I'>(v) || Read_Slow(v); }
    bool Read(long long& v) { return Take_Checked<'I'>(v) || Read_Slow(v); }
    bool Read(float& v) { return Take_Checked<'F'>(v) || Read_Slow(v); }
    bool Read(double& v) { return Take_Checked<'F'>(v) || Read_Slow(v); }
    bool Read(std::string& v);
    bool Read(bool& v);
    const std::string& Error() const { return error_; }
    // Stands as after reading the first n (> 0) fields of its flat format
    // when each was taken whole (see Read_Formatted).
    void Skip_Fields(std::size_t n) {
        const Format_Step& st = fmt_.steps[n - 1];
        item_ = n;
        field_ = int(n);
        start_ = std::size_t(st.column);
        pos_ = start_ + std::size_t(fmt_.items[std::size_t(st.item)].width);
    }
private:
    // A field the line checker found plain, read by its descriptor's kind
    // (Code), taken whole here; false, with nothing changed, for any other
    // (the general reader then reads it and reports what does not read).
    template <char Code, class Number>
    bool Take_Checked(Number& v) {
        if (!checked_ || item_ >= fmt_.steps.size()) return false;
        const Format_Step& st = fmt_.steps[item_];
        const Format_Item& it = fmt_.items[std::size_t(st.item)];
        const Checked_Field& c = checked_[item_];
        Number x;
        if (it.code != Code || c.plain != Code || !Checked_Value(c, x)) return false;
        Took(st, it);
        v = x;
        return true;
    }
    // What taking the field of step st the general way leaves behind.
    void Took(const Format_Step& st, const Format_Item& it) {
        ++item_;
        ++field_;
        start_ = std::size_t(st.column);
        pos_ = start_ + std::size_t(it.width);
    }
    bool Read_Slow(int& v);
    bool Read_Slow(long long& v);
    bool Read_Slow(float& v);
    bool Read_Slow(double& v);
    template <class Real> bool Read_Real(Real& v);
    bool Read_Integer(std::string_view f, long long& v) const;
    // The next data item; flat formats take it from their steps.
    const Format_Item* Next_Data_Item() {
        if (!fmt_.flat) return Walk_To_Data_Item();
        if (item_ >= fmt_.steps.size()) return nullptr;
        const Format_Step& st = fmt_.steps[item_++];
        pos_ = std::size_t(st.column);
        ++field_;
        return &fmt_.items[std::size_t(st.item)];
    }
    const Format_Item* Walk_To_Data_Item();
    std::string_view Field(int width) {
        const std::size_t w = width < 0 ? (pos_ < rec_.size() ? rec_.size() - pos_ : 0) : std::size_t(width);
        const std::size_t from = pos_;
        start_ = from;
        pos_ += w;
        if (from >= rec_.size()) return {};
        return {rec_.data() + from, std::min(w, rec_.size() - from)};  // missing columns are blanks
    }
    bool Fail(std::string_view what);
    struct Loop { std::size_t open; int left; };
    std::string_view rec_;
    const Read_Format& fmt_;
    const Checked_Field* checked_;
    std::size_t pos_ = 0, start_ = 0;
    int field_ = 0;  // apart from pos_: the two are written one after the other
    std::size_t item_ = 0;
    const Format_Item* current_ = nullptr;
    int left_ = 0;  // repeats of current_ still to give
    int depth_ = 0;
    Loop loops_[Read_Format::Max_Depth];
    std::string error_;
};

// The compiled form of a format text, from a small per-thread cache keyed by
// the text: a file read with a few formats compiles each once. Null, with
// the message in `error`, when the text is not a format.
const Read_Format* Cached_Format(std::string_view format, std::string& error);

// Damage of a record of fixed columns that reading its fields cannot see:
// a short record reads as blanks, and a number that runs over the columns
// of its field reads in pieces, as two numbers. Only the columns of the
// layout decide, never the blanks a writer happens to leave: fields that
// touch by design (F² and sigma of 2f8.2 both full) are sound. Empty when
// there is none, else what it is, for a message:
//  - a record cut short, whose missing fields or digits would read as 0:
//    the text (without its trailing blanks and tabs) ends before the last
//    of the first `required` fields; or, when the record is `unended` (the
//    last line of a file that ends without a line end, where a file cut
//    inside a record ends), in one of those fields when it starts with a
//    blank (a number set to the right of its field that stops before its
//    end);
//  - a field left empty: one of the first `required` numeric fields all
//    blanks (a value left out, which would read as 0);
//  - a number longer than its columns: a digit or point stands at the end
//    of a numeric field and a digit or point at the start of the numeric
//    field after it, and that field is not a whole number filling its
//    columns (a real with its point or exponent, or an integer after a real
//    with its point: "   0   1   2147483648" in 3i4,f14.4 is no reflection
//    0 1 2 of F 14748.3648); or the number runs on into columns the format
//    skips, or past the last field of a format that reads nothing after it.
// The fields are those whose columns are known before the record is seen
// (a group's repeats unrolled), up to a text field that takes the rest of
// the record; a format without any shows no damage.
std::string Record_Damage(std::string_view record, const Read_Format& format, int required, bool unended = false);
std::string Record_Damage(std::string_view record, std::string_view format, int required, bool unended = false);

// The fields of a read format whose columns are known before a record is
// seen, in order; `closed` when the format reads nothing after them.
struct Column_Layout {
    std::vector<Format_Step> steps;
    bool closed = false;
    Column_Layout() = default;
    explicit Column_Layout(const Read_Format& format);
};

// The record check of one file read record by record: Record_Damage of
// each record, where the fields required are also those of the first
// `most` that the file's first record gave. A record that gives fewer of
// them had a value left out, or is the last one of a file cut inside it
// ("   0   0   2   9.81   0.61" where the records before it carry their
// code); fields beyond `most` (corrections some records give) stay free.
class Record_Check {
public:
    Record_Check(std::string_view format, int required, int most = 0);
    // Empty when the record is sound, else what Record_Damage says.
    std::string operator()(std::string_view record, bool unended = false);
    // False, with the message, when the text is not a format.
    bool Valid() const { return valid_; }
private:
    Read_Format format_;
    Column_Layout layout_;
    int required_ = 0, most_ = 0;
    int held_ = -1;  // the fields of the first record; -1 before it
    bool valid_ = false;
};

// The value of a real field as the formatted reader reads it (blanks
// ignored, blank field zero, without a point the last `decimals` digits
// are decimals); false when the text is not a real or its value is beyond
// the range of double. The one rule for what a real field is, shared with
// the free-format line reader.
bool Read_Real_Field(std::string_view field, int decimals, double& v);

namespace Detail {
// A text field of `width` (> 0) characters, `field` the part of them the
// record holds: into v, blanks after.
void Assign_Text(std::string& v, std::string_view field, int width);

// Field k of the checked record c (of `record`) taken whole into v, as the
// reader's checked path takes it: a plain number by its descriptor's kind,
// or a text of a given width. False, with nothing changed, for any other
// field (the reader then reads it the general way).
template <class Number>
[[gnu::always_inline]] inline bool Take_Checked_Field(const Checked_Record& c, std::string_view, std::size_t& k,
                                                      Number& v) {
    constexpr char Code = std::is_floating_point_v<Number> ? 'F' : 'I';
    // The field past the last is not plain: no need to count the steps.
    const Checked_Field& f = c.fields[k];
    Number x;
    if (f.plain != Code || !Checked_Value(f, x)) return false;
    v = x;
    ++k;
    return true;
}
// Field k of the flat format f taken whole into v: a text of a given
// width, or a number in the common form of Plain_Field. False, with
// nothing changed, for any other field (the reader then reads it the
// general way).
inline bool Take_Flat_Field(const Read_Format& f, std::string_view record, std::size_t& k, std::string& v) {
    if (k >= f.steps.size()) return false;
    const Format_Step& st = f.steps[k];
    const Format_Item& it = f.items[std::size_t(st.item)];
    if (it.code != 'A' || it.width <= 0) return false;
    const std::size_t from = std::size_t(st.column);
    Assign_Text(v, from >= record.size() ? std::string_view() : record.substr(from, std::size_t(it.width)),
                it.width);
    ++k;
    return true;
}
template <class Number>
[[gnu::always_inline]] inline bool Take_Flat_Field(const Read_Format& f, std::string_view record, std::size_t& k,
                                                   Number& v) {
    constexpr char Code = std::is_floating_point_v<Number> ? 'F' : 'I';
    if (k >= f.steps.size()) return false;
    const Format_Step& st = f.steps[k];
    const Format_Item& it = f.items[std::size_t(st.item)];
    if (it.code != Code) return false;
    const std::size_t from = std::min(record.size(), std::size_t(st.column));
    const std::size_t to = std::min(record.size(), from + std::size_t(it.width));
    Number x;
    if (!Plain_Field<Code>(record.data() + from, record.data() + to, x)) return false;
    v = x;
    ++k;
    return true;
}
inline bool Take_Flat_Field(const Read_Format&, std::string_view, std::size_t&, bool&) { return false; }

[[gnu::always_inline]] inline bool Take_Checked_Field(const Checked_Record& c, std::string_view record, std::size_t& k,
                                                      std::string& v) {
    const Checked_Field& f = c.fields[k];
    if (f.plain == 'A') {
        // A word of the record itself.
        Assign_Text(v, std::string_view(record.data() + f.from, std::size_t(f.to - f.from)), f.to - f.from);
        ++k;
        return true;
    }
    return c.format_built && Take_Flat_Field(c.format, record, k, v);
}
inline bool Take_Checked_Field(const Checked_Record&, std::string_view, std::size_t&, bool&) { return false; }
}  // namespace Detail

namespace Detail {
// Two texts the same, compared eight characters at a time up to 32 (the
// texts of a checked record and format are mostly short, and asked for on
// every line).
[[gnu::always_inline]] inline bool Same_Text(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char *p = a.data(), *q = b.data();
    // Up to 32 characters in overlapping moves of eight (of four below
    // eight): no loop, whatever the length.
    const auto eight = [](const char* t) {
        std::uint64_t v;
        std::memcpy(&v, t, 8);
        return v;
    };
    if (n >= 8 && n <= 16) return ((eight(p) ^ eight(q)) | (eight(p + n - 8) ^ eight(q + n - 8))) == 0;
    if (n > 16 && n <= 32)
        return ((eight(p) ^ eight(q)) | (eight(p + 8) ^ eight(q + 8)) | (eight(p + n - 16) ^ eight(q + n - 16)) |
                (eight(p + n - 8) ^ eight(q + n - 8))) == 0;
    if (n >= 4 && n < 8) {
        std::uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, p, 4), std::memcpy(&y0, q, 4);
        std::memcpy(&x1, p + n - 4, 4), std::memcpy(&y1, q + n - 4, 4);
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    if (n < 4) {
        for (std::size_t k = 0; k < n; ++k)
            if (p[k] != q[k]) return false;
        return true;
    }
    return std::memcmp(p, q, n) == 0;
}
}  // namespace Detail

// Reads the items of a record with a format; false (with a message naming
// the field) when a field does not hold what its descriptor says.
template <class... Args>
bool Read_Formatted(std::string_view record, std::string_view format, std::string& error, Args&... items) {
    const Checked_Record& c = Last_Checked_Record();
    if (c.valid && (!c.format_built || c.format.flat) && Detail::Same_Text(format, c.format_text) &&
        Detail::Same_Text(record, c.record)) {
        // The record the line checker just accepted: its plain fields are
        // taken as they stand, up to the first that is not, and the reader
        // goes on from there (with the format compiled now, when the
        // checker left that to it).
        std::size_t taken = 0;
        if ((Detail::Take_Checked_Field(c, record, taken, items) && ...)) return true;
        const Read_Format* compiled = &c.format;
        if (!c.format_built && !(compiled = Cached_Format(format, error))) return false;
        Formatted_Reader r(record, *compiled, c.fields.data());
        if (taken > 0) r.Skip_Fields(taken);
        std::size_t k = 0;
        if (((k++ < taken || r.Read(items)) && ...)) return true;
        error = r.Error();
        return false;
    }
    const Read_Format* f = Cached_Format(format, error);
    if (!f) return false;
    // A flat format puts every field at a known column: the fields in the
    // common forms are read there, up to the first that is not, and the
    // reader goes on from there.
    std::size_t taken = 0;
    if (f->flat && (Detail::Take_Flat_Field(*f, record, taken, items) && ...)) return true;
    Formatted_Reader r(record, *f);
    if (taken > 0) r.Skip_Fields(taken);
    std::size_t k = 0;
    if (((k++ < taken || r.Read(items)) && ...)) return true;
    error = r.Error();
    return false;
}

}  // namespace LTCX_Format
