#include "ui/frame.hpp"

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

bool Read_Real_Text(std::string_view text, double& value) {
    std::size_t b = text.find_first_not_of(' ');
    if (b == std::string_view::npos) return false;
    std::size_t e = text.find_last_not_of(' ') + 1;
    double v = 0;
    // The programs keep what their fields hold in single precision: a
    // number beyond it is no value of a field, as a word is not.
    if (!LTCX_Format::Read_Real_Field(text.substr(b, e - b), 0, v) || !LTCX_Narrow::Fits<float>(v)) return false;
    value = v;
    return true;
}

}  // namespace LTCX_UI
