#include "ui/frame.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/narrowing.hpp"

namespace LTCX_UI {

namespace {

// "w.d" after the letter of a format: false unless both are numbers and d < w.
bool Width_And_Decimals(std::string_view f, int& w, int& d) {
    const char* b = f.data() + 1;
    const char* e = f.data() + f.size();
    auto r = std::from_chars(b, e, w);
    if (r.ec != std::errc() || r.ptr >= e || *r.ptr != '.') return false;
    auto r2 = std::from_chars(r.ptr + 1, e, d);
    return r2.ec == std::errc() && r2.ptr == e && w > 0 && d >= 0 && d < w;
}

}  // namespace

std::string Real_Field_Text(double value, std::string_view format) {
    std::string f;
    for (char c : format)
        if (c != ' ' && c != '(' && c != ')') f += c;
    int w = 0, d = 0;
    if (f.size() >= 2 && (f[0] == 'F' || f[0] == 'f') && Width_And_Decimals(f, w, d))
        return LTCX_Format::Fmt_F(value, w, d);
    if (f.size() >= 2 && (f[0] == 'G' || f[0] == 'g') && Width_And_Decimals(f, w, d) && d > 0)
        return LTCX_Format::Fmt_G(value, w, d);
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

namespace {

constexpr std::string_view Blanks = " \t";

std::string_view Without_Blanks(std::string_view text) {
    const std::size_t b = text.find_first_not_of(Blanks);
    if (b == std::string_view::npos) return {};
    return text.substr(b, text.find_last_not_of(Blanks) + 1 - b);
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Whether a number of Typed_Number_Form (no plus) is below 1 in size: its
// first digit that is not zero stands after the decimal point once the
// exponent is applied.
bool Below_One(std::string_view t) {
    const std::size_t e = std::min(t.find_first_of("eE"), t.size());
    const std::string_view m = t.substr(0, e);
    const std::size_t first = m.find_first_of("123456789");
    if (first == std::string_view::npos) return true;  // zero
    const std::size_t dot = std::min(m.find('.'), m.size());
    const long long place = first < dot ? (long long)(dot - first) : -(long long)(first - dot - 1);
    long long exponent = 0;
    for (std::size_t k = e + 1; k < t.size(); ++k)
        if (Digit(t[k]) && exponent < 1000000000) exponent = exponent * 10 + (t[k] - '0');
    if (e < t.size() && t.find('-', e) != std::string_view::npos) exponent = -exponent;
    return place + exponent <= 0;
}

}  // namespace

bool Typed_Number_Form(std::string_view text) {
    const std::string_view t = Without_Blanks(text);
    std::size_t k = 0;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    std::size_t digits = 0;
    while (k < t.size() && Digit(t[k])) ++k, ++digits;
    if (k < t.size() && t[k] == '.') {
        ++k;
        while (k < t.size() && Digit(t[k])) ++k, ++digits;
    }
    if (digits == 0) return false;
    if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
        ++k;
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
        std::size_t exponent = 0;
        while (k < t.size() && Digit(t[k])) ++k, ++exponent;
        if (exponent == 0) return false;
    }
    return k == t.size();
}

bool Read_Real_Text(std::string_view text, double& value) {
    if (!Typed_Number_Form(text)) return false;
    std::string_view t = Without_Blanks(text);
    if (t.front() == '+') t.remove_prefix(1);  // from_chars takes no plus
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: too large is no value of a field,
        // too small is zero (as float() reads it), its sign kept.
        if (!Below_One(t)) return false;
        v = t.front() == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc() || end != t.data() + t.size()) {
        return false;
    }
    // The programs keep what their fields hold in single precision: a
    // number beyond it is no value of a field, as a word is not.
    if (!LTCX_Narrow::Fits<float>(v)) return false;
    value = v;
    return true;
}

bool Read_Integer_Text(std::string_view text, int& value) {
    std::string_view t = Without_Blanks(text);
    if (!t.empty() && t.front() == '+' && t.size() > 1 && t[1] != '-') t.remove_prefix(1);
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return false;
    value = v;
    return true;
}

bool Read_Reals_Text(std::string_view text, std::vector<double>& values) {
    values.clear();
    for (std::size_t k = 0; k < text.size();) {
        const std::size_t b = text.find_first_not_of(Blanks, k);
        if (b == std::string_view::npos) break;
        const std::size_t e = std::min(text.find_first_of(Blanks, b), text.size());
        double v = 0;
        if (!Read_Real_Text(text.substr(b, e - b), v)) return false;
        values.push_back(v);
        k = e;
    }
    return true;
}

}  // namespace LTCX_UI
