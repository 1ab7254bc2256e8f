// Numbers of the control file's data lines in their Fortran fields, kept
// readable by the free-format reader: a number that fills its field gets a
// blank before it, and one too wide for it is written in as many columns as
// it needs instead of asterisks, so no value is lost or run into the next.
//
// A real that its decimals would cut (a beta of 2.312e-4 in F9.5 keeps two
// digits) is written with as many more as the field holds after its blank,
// up to those that read back as the very float held: " .0002312" in F9.5;
// one that needs more than the field holds, and that the field shows as
// other than zero, takes the columns it needs (" .00002849"). A value is
// given back bit for bit, so that a run started from the file it wrote
// starts where the last one stopped (a refined y moving by 1E-6 a cycle
// is no 0.39799 read back 7E-7 away, a hundredth of its deviation, which
// a chain of one-cycle runs would never see converge); a value its
// decimals already give back is written as before, so a file read and
// written again does not change. One its columns show as zero (a shift of
// -1E-7 in F9.5) is written in the shortest exponent form that gives it
// back ("-1E-7"), never as a zero the next run would start from.
#pragma once

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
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

// The text gives x to single precision: it reads back the same float, or,
// for a value shown and never read back (`shown`), one within 16 roundings
// of it (the last bits of a sum: 1 - 0.92 is 0.07999992, shown as 0.08).
inline bool Holds(const std::string& text, double x, bool shown = false) {
    const float back = std::strtof(text.c_str(), nullptr);
    return back == static_cast<float>(x) ||
           (shown && std::fabs(double(back) - x) <= 16.0 * double(FLT_EPSILON) * std::fabs(x));
}

// The shortest exponent text that reads back as the float x ("-1E-7",
// "1.234567E-30"), right-justified in w with at least one blank before it.
inline std::string Exponent_Text(double x, int w) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, static_cast<float>(x), std::chars_format::scientific);
    std::string t(text, r.ptr);
    const std::size_t e = t.find('e');
    if (e != std::string::npos) {
        // The exponent without its plus sign or leading zeros: 4E-8, 1.5E30.
        const bool minus = t[e + 1] == '-';
        std::size_t digits = e + 2;
        while (digits + 1 < t.size() && t[digits] == '0') ++digits;
        t = t.substr(0, e) + (minus ? "E-" : "E") + t.substr(digits);
    }
    return std::string(std::size_t(std::max(1, w - int(t.size()))), ' ') + t;
}

// `s` (the field at `digits`), or the text at more digits that fits w - 1
// columns and first holds x; the last that fits when none does.
template <class Put>
std::string Significant(double x, int w, int digits, std::string s, Put put, bool shown = false) {
    if (!std::isfinite(x) || Holds(s, x, shown) || w < 2) return s;
    std::string best;
    double best_value = 0.0;
    for (int more = digits + 1; more <= digits + 12; ++more) {
        const std::string t = put(w - 1, more);
        if (t.find('*') != std::string::npos) break;
        // A further zero adds no digit: the shorter text stays, so a value
        // read back is written as it was.
        const double value = std::strtod(t.c_str(), nullptr);
        if (best.empty() || value != best_value) best = t, best_value = value;
        if (Holds(t, x, shown)) break;
    }
    // A value its columns show as zero (a shift of -1E-7 in F9.5, a y of
    // -4E-8) is written in exponent form, so that the next run starts from
    // it and not from 0.
    if (best.empty() || (best_value == 0.0 && !Holds(best, x, shown))) return Exponent_Text(x, w);
    // A value the columns show but cannot hold (a beta of 2.849e-5 in F9.5
    // keeps three digits in them) takes the further columns its digits
    // need.
    if (!Holds(best, x, shown))
        for (int more = digits + 1; more <= digits + 12; ++more) {
            std::string t = put(w + 12, more);
            t.erase(0, t.find_first_not_of(' '));
            if (t.find('*') == std::string::npos && Holds(t, x, shown)) return " " + t;
        }
    return " " + best;
}
}  // namespace Kvc_Field_Detail

inline std::string Kvc_F(double x, int w, int d) {
    auto put = [&](int n, int dd) { return LTCX_Format::Fmt_F(x, n, dd); };
    return Kvc_Field_Detail::Significant(x, w, d, Kvc_Field_Detail::Widened(w, [&](int n) { return put(n, d); }), put);
}
// Kvc_F of a value the file shows and no reader takes back (a fraction
// derived from the others): its last rounding bits are not written.
inline std::string Kvc_F_Shown(double x, int w, int d) {
    auto put = [&](int n, int dd) { return LTCX_Format::Fmt_F(x, n, dd); };
    return Kvc_Field_Detail::Significant(x, w, d, Kvc_Field_Detail::Widened(w, [&](int n) { return put(n, d); }), put,
                                         true);
}
inline std::string Kvc_G(double x, int w, int d) {
    auto put = [&](int n, int dd) { return LTCX_Format::Fmt_G(x, n, dd); };
    return Kvc_Field_Detail::Significant(x, w, d, Kvc_Field_Detail::Widened(w, [&](int n) { return put(n, d); }), put);
}
inline std::string Kvc_I(long long n, int w) {
    return Kvc_Field_Detail::Widened(w, [&](int m) { return LTCX_Format::Fmt_I(n, m); });
}

}  // namespace Korvel
