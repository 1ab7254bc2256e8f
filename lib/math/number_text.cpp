#include "math/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <type_traits>

#include "math/fixed_format.hpp"
#include "math/tolerance_predicates.hpp"

namespace LTCX_String_Utilities {

using LTCX_Error::Set_Error;
using LTCX_Format::Fmt_E;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Math_General::NegligibleR;
using LTCX_Math_General::Zbelongn;

namespace {

constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

void Remove_Blanks(std::string& s) { s.erase(std::remove(s.begin(), s.end(), ' '), s.end()); }

// An integral real written with all its digits ('-3', '120'); negative zero
// reads as zero.
std::string Integer_Text(double rounded) {
    std::string s = Fmt_F(rounded, 0, 0);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// The value(sigma) text that fits in `room` characters (Unlimited: any).
// Returns false, with the error set, for a sigma that has no text.
bool Value_Sigma(float value, float sigma, std::size_t room, std::string& out, bool whole = false) {
    out.clear();
    if (sigma < 0.0f)
        return Set_Error(ERR_String, ERR_String_Mess, "A negative standard deviation was passed on SetNum_Std procedure!");
    // A NaN sigma would scale for ever, an infinite one has no digits.
    if (!std::isfinite(sigma))
        return Set_Error(ERR_String, ERR_String_Mess, "A non-finite standard deviation was passed on SetNum_Std procedure!");
    if (sigma < 1.0e-7f) {
        out = whole ? Whole_Real_Text(value) : std::string(LTCX_Text::Stripped(Real_To_Text(value, 8)));
        if (out.empty() || out[0] != '-') out.insert(out.begin(), ' ');
        return true;
    }
    // Decimals: scale sigma by ten until it has two significant units.
    float s = sigma;
    int np = 0;
    while (!(s >= 2.0f)) {
        s *= 10.0f;
        ++np;
    }
    const std::string digits = Integer_Text(std::round(double(s)));

    // The field is wide enough for the free-format form of the value, so a
    // large value is not lost to asterisks when np alone would be too narrow.
    // A value that fits in np + 6 reads the same in any wider field, so the
    // free-format length is only looked at when it does not.
    std::string body = Fmt_F(value, np + 6, np);
    if (body[0] == '*') {
        const int free_len = int(LTCX_Text::Stripped(Fmt_G(value, 15, 7)).size());
        body = Fmt_F(value, std::max(np + 6, free_len), np);
    }
    body.erase(0, body.find_first_not_of(' '));
    if (np == 0 && !body.empty() && body.back() == '.') body.pop_back();
    Remove_Blanks(body);

    // A positive value gets a leading blank: the room for the body is one less.
    const bool negative = !body.empty() && body[0] == '-';
    const std::size_t body_room = room == Unlimited ? Unlimited : (negative ? room : (room > 0 ? room - 1 : 0));
    const std::size_t n = body.size();
    if (body_room != Unlimited && n + 2 + digits.size() > body_room && n > 0) {
        // Too short: the last character of the value gives way, so that the
        // closing parenthesis always fits.
        const long r = long(body_room) - long(n) - 1;
        body.pop_back();
        body += '(';
        body.append(digits, 0, std::size_t(std::max(r, 0L)));
        body += ')';
    } else {
        body += '(';
        body += digits;
        body += ')';
    }
    out = negative ? body : " " + body;
    return true;
}

std::string Fraction_Text(float value, int max_nd, int decimals_pos, int decimals_neg) {
    if (Zbelongn(value)) {
        std::string s = Integer_Text(std::round(double(value)));
        return value > 0.0f ? "+" + s : s;
    }
    const float a = std::abs(value);
    const char* sign = value > 0.0f ? "+" : "-";
    // Numerators outermost: 1/2 is found before 2/4.
    for (int n = 1; n <= max_nd; ++n)
        for (int d = 2; d <= max_nd; ++d)
            if (NegligibleR(float(n) / float(d) - a)) return sign + std::to_string(n) + "/" + std::to_string(d);
    return value >= 0.0f ? "+" + Fmt_F(value, 0, decimals_pos) : Fmt_F(value, 0, decimals_neg);
}

std::string Translation_Text(const LTCX_Math::Vec3<float>& v, int max_nd, int decimals_pos) {
    std::string s = "(";
    for (int i = 0; i < 3; ++i) {
        std::string c = Fraction_Text(v[i], max_nd, decimals_pos, 4);
        c.erase(std::remove(c.begin(), c.end(), '+'), c.end());
        if (i > 0) s += ',';
        s += c;
    }
    s += ')';
    Remove_Blanks(s);
    return s;
}

}  // namespace

void SetNum_Std(float value, float sigma, std::string& text) {
    text.assign(text.size(), ' ');
    std::string s;
    if (!Value_Sigma(value, sigma, text.empty() ? Unlimited : text.size(), s)) return;
    Put_Result(text, s);
}

std::string SetNum_Std(float value, float sigma) {
    std::string s;
    Value_Sigma(value, sigma, Unlimited, s);
    return s;
}

std::string SetNum_Std_Whole(float value, float sigma) {
    std::string s;
    Value_Sigma(value, sigma, Unlimited, s, true);
    return s;
}

std::string Fixed_Field_Text(double x, int w, int d, int figures) {
    // A value below 1 that its decimals cut to fewer figures takes the
    // decimals it needs where they fit, else the exponent form below.
    if (const int k = LTCX_Format::Figure_Decimals(x, d, figures); k > d) {
        std::string s = Fmt_F(x, w, k);
        if (!s.empty() && s[0] == ' ' && s.find('*') == std::string::npos) return s;
        for (int f = figures; f >= 1; --f) {
            const std::string t = LTCX_Format::Figure_Exponent_Text(x, f);
            if (int(t.size()) < w) return std::string(std::size_t(w) - t.size(), ' ') + t;
        }
    }
    for (int k = d; k >= 0; --k) {
        std::string s = Fmt_F(x, w, k);
        if (!s.empty() && s[0] == ' ' && s.find('*') == std::string::npos) return s;
    }
    // ESw.(w-8) keeps five figures or more from 12 columns up.
    if (w >= 12 && std::isfinite(x)) {
        std::string s = LTCX_Format::Fmt_ES(x, w, w - 8);
        if (!s.empty() && s[0] == ' ' && s.find('*') == std::string::npos) return s;
    }
    // A value that fills all w columns with its point is still a valid
    // Fw.d field ("1007635." in F8.2).
    for (int k = d; k >= 0; --k) {
        std::string s = Fmt_F(x, w, k);
        if (s.find('*') == std::string::npos && s.find('.') != std::string::npos) return s;
    }
    // Narrower columns: the exponent form without plus sign or leading
    // zeros, with as many figures as its w columns hold ("-1.23457E8" in
    // F10.2); only a field too narrow for one figure of it is lost to
    // asterisks.
    if (std::isfinite(x))
        for (int k = std::min(w, 17); k >= 0; --k) {
            const std::string t = LTCX_Format::Exponent_Text(x, k);
            if (int(t.size()) <= w) return std::string(std::size_t(w) - t.size(), ' ') + t;
        }
    return Fmt_F(x, w, d);
}

namespace {

// The shortest text of x that reads back as it (in the precision of Real),
// fixed point with at least d decimals where those are already exact, an
// exponent form beyond 16 characters (24 for a double).
template <class Real>
std::string Shortest_Text(Real x, int d) {
    if (!std::isfinite(x)) return std::string(LTCX_Text::Stripped(Real_To_Text(float(x), 8)));
    if (x == Real(0)) x = Real(0);  // negative zero is written as zero
    // to_chars gives the shortest text that reads back, of the value nearest
    // x among those as short: the correctly rounded one at its decimals.
    // Room for the 17 figures of a double in fixed point.
    constexpr long Longest_Fixed = std::is_same_v<Real, float> ? 16 : 24;
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr - buf > Longest_Fixed) {
        r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
        for (char* c = buf; c != r.ptr; ++c)
            if (*c == 'e') *c = 'E';  // as the suite's readers and Fortran write it: 1.2E-30
        return std::string(buf, r.ptr);
    }
    std::string t(buf, r.ptr);
    const std::size_t point = t.find('.');
    const int decimals = point == std::string::npos ? 0 : int(t.size() - point - 1);
    if (decimals < d) {
        if (point == std::string::npos) t += '.';
        t.append(std::size_t(d - decimals), '0');
    }
    return t;
}

// Fw.d where it leaves a blank before it and reads back as x; else the
// shortest text, right-justified in w with at least one blank before it.
template <class Real>
std::string Field_Text(Real x, int w, int d) {
    if (!std::isfinite(x)) return Fmt_F(x, w, d);
    if (w >= 2 && w <= 32 && d >= 0 && d <= 12) {
        char field[40];
        if constexpr (std::is_same_v<Real, float>) {
            LTCX_Format::Put_F_Float(field, x, w, d);
        } else {
            const std::string f = Fmt_F(x, w, d);
            std::copy_n(f.begin(), std::min<std::size_t>(f.size(), sizeof field), field);
        }
        Real back = 0;
        const char* first = field;
        while (first < field + w && *first == ' ') ++first;
        const auto r = std::from_chars(first, field + w, back);
        if (first > field && r.ec == std::errc() && r.ptr == field + w && back == x) return std::string(field, std::size_t(w));
    }
    const std::string t = Shortest_Text(x, d);
    return std::string(std::size_t(std::max(1, w - int(t.size()))), ' ') + t;
}

}  // namespace

std::string Shortest_Float_Text(float x, int d) { return Shortest_Text(x, d); }
std::string Shortest_Double_Text(double x, int d) { return Shortest_Text(x, d); }
std::string Float_Field_Text(float x, int w, int d) { return Field_Text(x, w, d); }
std::string Double_Field_Text(double x, int w, int d) { return Field_Text(x, w, d); }

std::string Whole_Real_Text(float value) {
    const std::string eight(LTCX_Text::Stripped(Real_To_Text(value, 8)));
    if (!std::isfinite(value)) return eight;
    // The eight-character text where it already gives the value.
    if (std::strtof(eight.c_str(), nullptr) == value) return eight;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr - buf > 16) r = std::to_chars(buf, buf + sizeof buf, value);
    std::string t(buf, r.ptr);
    if (t == "-0") t = "0";
    return t;
}

std::string Real_To_Text(float value, int w) {
    constexpr int Length = 40;
    std::string out(Length, ' ');
    if (w < 1) return out;
    w = std::min(w, Length);
    std::string field;
    if (std::isnan(value)) {
        field = LTCX_Format::Fmt_A("NaN", w);
    } else if (std::isinf(value)) {
        field = LTCX_Format::Fmt_A("INF", w);
    } else {
        // t only decides the form: the offset keeps a value that rounds up
        // (9.9999996) from overflowing the field it was given.
        const float t = value + 0.001f;
        const int k = t > 0.0f ? 0 : 1;
        const float at = std::abs(t);
        const double largest = std::pow(10.0, double(w - 1 - k)) - 1.0;
        if (double(at) > largest) {
            int d = w - 6 - k;
            if (d < 0) d = 1;
            field = Fmt_E(value, w, d);
        } else {
            int divisions = 0;
            float q = at;
            do {
                q /= 10.0f;
                ++divisions;
            } while (q > 1.0f);
            field = Fmt_F(value, w, std::max(w - k - (2 + divisions), 0));
        }
    }
    out.replace(0, field.size(), field);
    return out;
}

std::string Get_Fraction_1Dig(float value) {
    std::string s = Fraction_Text(value, 9, 3, 4);
    Remove_Blanks(s);
    return s;
}

std::string Get_Fraction_2Dig(float value) {
    std::string s = Fraction_Text(value, 24, 4, 4);
    Remove_Blanks(s);
    return s;
}

void Get_Fraction_1Dig(float value, std::string& text) { Put_Result(text, Get_Fraction_1Dig(value)); }
void Get_Fraction_2Dig(float value, std::string& text) { Put_Result(text, Get_Fraction_2Dig(value)); }

std::string Frac_Trans_1Dig(const LTCX_Math::Vec3<float>& v) { return Translation_Text(v, 9, 3); }
std::string Frac_Trans_2Dig(const LTCX_Math::Vec3<float>& v) { return Translation_Text(v, 24, 4); }
void Frac_Trans_1Dig(const LTCX_Math::Vec3<float>& v, std::string& text) { Put_Result(text, Frac_Trans_1Dig(v)); }
void Frac_Trans_2Dig(const LTCX_Math::Vec3<float>& v, std::string& text) { Put_Result(text, Frac_Trans_2Dig(v)); }

}  // namespace LTCX_String_Utilities
