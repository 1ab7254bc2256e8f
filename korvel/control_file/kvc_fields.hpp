// Numbers of the control file's data lines in their Fortran fields, kept
// readable by the free-format reader: a number that fills its field gets a
// blank before it, and one too wide for it is written in as many columns as
// it needs instead of asterisks, so no value is lost or run into the next.
#pragma once

#include <string>

#include "math/fixed_format.hpp"

namespace Korvel {

namespace Kvc_Field_Detail {
template <class Put>
std::string Widened(int w, Put put) {
    std::string s = put(w);
    for (int extra = 1; s.find('*') != std::string::npos && extra <= 40; ++extra) s = put(w + extra);
    return s.empty() || s[0] == ' ' ? s : " " + s;
}
}  // namespace Kvc_Field_Detail

inline std::string Kvc_F(double x, int w, int d) {
    return Kvc_Field_Detail::Widened(w, [&](int n) { return LTCX_Format::Fmt_F(x, n, d); });
}
inline std::string Kvc_G(double x, int w, int d) {
    return Kvc_Field_Detail::Widened(w, [&](int n) { return LTCX_Format::Fmt_G(x, n, d); });
}
inline std::string Kvc_I(long long n, int w) {
    return Kvc_Field_Detail::Widened(w, [&](int m) { return LTCX_Format::Fmt_I(n, m); });
}

}  // namespace Korvel
