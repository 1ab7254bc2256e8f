#include "math/fixed_format.hpp"
#include "math/ascii.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace LTCX_Format {

namespace {

// ---- decimal rounding, half away from zero ---------------------------------

// Enough significant digits to hold the exact expansion of any double.
constexpr int Exact_Digits = 780;
// Decimals beyond this many are zeros in any case; the cap keeps the digit
// counts far from the int range.
constexpr int Max_Decimals = 1 << 20;

// |x| = 0.d1 d2 ... dn x 10^point once rounded; n = 0 is zero.
struct Decimal {
    char digits[Exact_Digits + 8];
    int n = 0;
    int point = 0;
};

// Significant digits of ax > 0 in scientific form with `prec` digits after the
// first (correctly rounded by to_chars, which is exact at any precision).
// Returns the decimal exponent E of d.ddd x 10^E.
int Sci_Digits(double ax, int prec, char* out) {
    char buf[Exact_Digits + 32];
    const auto res = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, prec);
    const char* p = buf;
    int k = 0;
    out[k++] = *p++;
    if (*p == '.')
        for (++p; *p != 'e'; ++p) out[k++] = *p;
    ++p;  // 'e'
    if (*p == '+') ++p;
    int e = 0;
    std::from_chars(p, res.ptr, e);
    return e;
}

constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Round_Decimal to nd significant digits straight from the double in the
// common case: the scaled value ax 10^(nd - p) carries one rounding error,
// far inside the margins kept from the powers of ten and from the halves;
// false near them (the exact expansion then decides).
bool Round_Significant_Fast(double ax, int nd, Decimal& r) {
    if (nd < 1 || nd > 13 || !(ax > 1.0e-200 && ax < 1.0e200)) return false;
    const int p = int(std::floor(std::log10(ax))) + 1;   // 10^(p-1) <= ax < 10^p, unless near a power
    const int s = nd - p;
    if (s < -22 || s > 22) return false;
    const double y = s >= 0 ? ax * Pow10[s] : ax / Pow10[-s];
    const double margin = Pow10[nd] * 1.0e-14;
    if (!(y > Pow10[nd - 1] + margin && y < Pow10[nd] - margin)) return false;
    const double fl = std::floor(y), fr = y - fl;
    if (std::abs(fr - 0.5) <= margin) return false;
    std::uint64_t n = std::uint64_t(fl) + (fr > 0.5 ? 1 : 0);
    r.point = p;
    if (n == Powers_Of_Ten[nd]) {   // 99.96 -> 100.0
        n = Powers_Of_Ten[nd - 1];
        ++r.point;
    }
    std::to_chars(r.digits, r.digits + nd, n);
    r.n = nd;
    return true;
}

// Rounds ax > 0 (finite) to `nd` decimals (fixed) or `nd` significant digits.
//
// The digits are first taken 20 places beyond the rounding digit. Those are
// exact enough to decide, except when they read "5000...0", where the value
// may lie just below the half or on it: then the exact expansion decides.
void Round_Decimal(double ax, bool fixed, int nd, Decimal& r) {
    if (!fixed && Round_Significant_Fast(ax, nd, r)) return;
    char dig[Exact_Digits + 8];
    int e = Sci_Digits(ax, 17, dig);
    int k = 0, prec = 0;
    for (int attempt = 0;; ++attempt) {
        k = fixed ? e + 1 + nd : nd;
        if (k < 0) {
            r.n = 0;
            r.point = 0;
            return;
        }
        // Beyond the exact expansion every digit is zero.
        if (k > Exact_Digits) k = Exact_Digits;
        prec = std::min(k + 20, Exact_Digits);
        const int e2 = Sci_Digits(ax, prec, dig);
        const bool stable = e2 == e;
        e = e2;  // an estimate may carry over a power of ten
        if (stable || attempt == 2) break;
    }
    for (int i = prec + 1; i < k; ++i) dig[i] = '0';
    bool up = false;
    if (k <= prec) {
        const char c = dig[k];
        if (c > '5') {
            up = true;
        } else if (c == '5') {
            for (int i = k + 1; i <= prec && !up; ++i) up = dig[i] != '0';
            if (!up) {
                char exact[Exact_Digits + 8];
                Sci_Digits(ax, Exact_Digits, exact);
                up = exact[k] >= '5';
            }
        }
    }
    r.point = e + 1;
    std::memcpy(r.digits, dig, std::size_t(k));
    r.n = k;
    if (up) {
        int i = k - 1;
        while (i >= 0 && r.digits[i] == '9') r.digits[i--] = '0';
        if (i >= 0) {
            ++r.digits[i];
        } else {
            // 99.9 -> 100.0: one more leading digit.
            std::memmove(r.digits + 1, r.digits, std::size_t(k));
            r.digits[0] = '1';
            ++r.point;
            if (fixed) ++r.n;
        }
    }
    if (r.n == 0) r.point = 0;
}

void Asterisks(std::string& out, int w) { out.append(std::size_t(w > 0 ? w : 1), '*'); }

void Right_Justify(std::string& out, const char* s, int len, int w) {
    if (w == 0) {
        out.append(s, std::size_t(len));
    } else if (len > w) {
        Asterisks(out, w);
    } else {
        out.append(std::size_t(w - len), ' ');
        out.append(s, std::size_t(len));
    }
}

// Infinity and NaN in a numeric field; false when x is finite.
bool Put_Special(std::string& out, double x, int w) {
    if (std::isnan(x)) {
        Right_Justify(out, "NaN", 3, w);
        return true;
    }
    if (!std::isinf(x)) return false;
    const bool neg = x < 0;
    const char* longf = neg ? "-Infinity" : "Infinity";
    const char* shortf = neg ? "-Inf" : "Inf";
    const int ll = neg ? 9 : 8, ls = neg ? 4 : 3;
    if (w == 0 || w >= ll)
        Right_Justify(out, longf, ll, w);
    else
        Right_Justify(out, shortf, ls, w);
    return true;
}

// Integer and fraction digits of |x| with d decimals.
// ip receives the integer digits ("0" when there are none), fp d digits.
void Fixed_Digits(double ax, int d, std::string& ip, std::string& fp) {
    ip.clear();
    fp.clear();
    if (ax == 0.0) {
        ip = "0";
        fp.assign(std::size_t(d), '0');
        return;
    }
    Decimal r;
    Round_Decimal(ax, true, d, r);
    auto digit = [&](int i) { return i >= 0 && i < r.n ? r.digits[i] : '0'; };
    if (r.n == 0 || r.point <= 0)
        ip = "0";
    else
        for (int i = 0; i < r.point; ++i) ip.push_back(digit(i));
    for (int i = 0; i < d; ++i) fp.push_back(r.n == 0 ? '0' : digit(r.point + i));
}

// The common case of Put_Fixed in one stack buffer: the scaled value is far
// from a half and small enough that its rounding error cannot cross one;
// false otherwise (Fixed_Digits then rounds the exact decimal expansion).
bool Put_Fixed_Fast(std::string& out, double x, int w, int d) {
    if (d > 16) return false;
    const double ax = std::abs(x);
    const double y = ax * Pow10[d];
    if (!(y < 1099511627776.0)) return false;  // 2^40
    const double fl = std::floor(y);
    const double fr = y - fl;
    if (ax != 0.0 && !(std::abs(fr - 0.5) > 4.8828125e-4)) return false;  // 2^-11
    const std::uint64_t n = std::uint64_t(fl) + (fr > 0.5 ? 1 : 0);
    const std::uint64_t ipart = n / Powers_Of_Ten[d], fpart = n % Powers_Of_Ten[d];
    char buf[64];
    char* p = buf;
    if (x < 0) *p++ = '-';
    char* const int_at = p;
    p = std::to_chars(p, buf + 24, ipart).ptr;
    *p++ = '.';
    if (d > 0) {
        char digits[24];
        const char* e = std::to_chars(digits, digits + sizeof digits, fpart).ptr;
        const int nd = int(e - digits);
        for (int k = nd; k < d; ++k) *p++ = '0';
        for (const char* q = digits; q < e; ++q) *p++ = *q;
    }
    int len = int(p - buf);
    if (w > 0 && len > w && ipart == 0) {  // the optional leading zero
        std::memmove(int_at, int_at + 1, std::size_t(p - int_at - 1));
        --len;
    }
    Right_Justify(out, buf, len, w);
    return true;
}

void Put_Fixed(std::string& out, double x, int w, int d) {
    if (Put_Special(out, x, w)) return;
    d = std::clamp(d, 0, Max_Decimals);
    if (Put_Fixed_Fast(out, x, w, d)) return;
    thread_local std::string ip, fp, s;
    Fixed_Digits(std::abs(x), d, ip, fp);
    s.clear();
    if (x < 0) s.push_back('-');
    const std::size_t zero_at = s.size();
    s += ip;
    s.push_back('.');
    s += fp;
    if (w > 0 && int(s.size()) > w && ip == "0") s.erase(zero_at, 1);  // the optional leading zero
    Right_Justify(out, s.data(), int(s.size()), w);
}

// Decimal digits of |k|, into buf (16 characters); returns their count.
int Exponent_Digits(int k, char* buf) {
    const unsigned ak = k < 0 ? 0u - unsigned(k) : unsigned(k);
    return int(std::to_chars(buf, buf + 16, ak).ptr - buf);
}

// Whether the exponent k fits e digits (e = 0: the default form, two digits
// after "E" or three without it).
bool Exponent_Fits(int nd, int e) { return e <= 0 ? nd <= 3 : nd <= e; }

// Appends the exponent text; any e works: digits beyond the tenth are
// leading zeros, as |k| never reaches 10^10.
void Append_Exponent(int k, int e, const char* digits, int nd, std::string& out) {
    char head[4];
    int n = 0;
    if (e > 0 || nd <= 2) head[n++] = 'E';
    head[n++] = k < 0 ? '-' : '+';
    if (e <= 0 && nd < 2) head[n++] = '0';
    out.append(head, std::size_t(n));
    if (e > nd) out.append(std::size_t(e - nd), '0');
    out.append(digits, std::size_t(nd));
}

// E (scientific = false: 0.ddd) and ES (scientific = true: d.ddd) editing.
void Put_Exp(std::string& out, double x, int w, int d, int e, bool scientific) {
    if (Put_Special(out, x, w)) return;
    d = std::clamp(d, 1, Max_Decimals);
    const int sig = scientific ? d + 1 : d;
    Decimal r;
    int k = 0;
    if (x != 0.0) {
        Round_Decimal(std::abs(x), false, sig, r);
        k = scientific ? r.point - 1 : r.point;
    }
    char expo[16];
    const int nd = Exponent_Digits(k, expo);
    if (!Exponent_Fits(nd, e)) {
        Asterisks(out, w);
        return;
    }
    thread_local std::string s;
    s.clear();
    if (x < 0) s.push_back('-');
    const std::size_t zero_at = s.size();
    auto digit = [&](int i) { return i < r.n ? r.digits[i] : '0'; };
    if (scientific) {
        s.push_back(digit(0));
        s.push_back('.');
        for (int i = 1; i < sig; ++i) s.push_back(digit(i));
    } else {
        s += "0.";
        for (int i = 0; i < sig; ++i) s.push_back(digit(i));
    }
    Append_Exponent(k, e, expo, nd, s);
    if (!scientific && w > 0 && int(s.size()) > w) s.erase(zero_at, 1);
    Right_Justify(out, s.data(), int(s.size()), w);
}

}  // namespace

void Put_I(std::string& out, long long n, int w, int m) {
    if (m == 0 && n == 0) {
        Right_Justify(out, "", 0, w);  // Iw.0 of zero is all blanks
        return;
    }
    const bool neg = n < 0;
    const unsigned long long u = neg ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    char digits[24];
    const int nd = int(std::to_chars(digits, digits + sizeof digits, u).ptr - digits);
    // Iw.m: at least m digits, zeros in front; any m a format can hold.
    const long long zeros = m > nd ? (long long)m - nd : 0;
    const long long len = (neg ? 1 : 0) + zeros + nd;
    if (w != 0 && len > w) {
        Asterisks(out, w);
        return;
    }
    if (w > 0) out.append(std::size_t(w - len), ' ');
    if (neg) out.append("-", 1);
    out.append(std::size_t(zeros), '0');
    out.append(digits, std::size_t(nd));
}

void Put_F(std::string& out, double x, int w, int d) { Put_Fixed(out, x, w, d); }

std::string Exponent_Text(double x, int decimals) {
    // to_chars: the same text under any locale.
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, std::clamp(decimals, 0, 17));
    if (r.ec != std::errc()) return std::string();
    const std::string_view t(text, std::size_t(r.ptr - text));
    const std::size_t e = t.find('e');
    if (e == std::string_view::npos) return std::string(t);  // NaN, inf
    int exponent = 0;
    std::from_chars(t.data() + e + 1 + (t[e + 1] == '+' ? 1 : 0), t.data() + t.size(), exponent);
    std::string field(t.substr(0, e));
    if (field.find('.') == std::string::npos) field += '.';
    field += 'E';
    field += std::to_string(exponent);
    return field;
}

void Put_F_Fit(std::string& out, double x, int w, int d) {
    const std::size_t at = out.size();
    for (int k = std::max(d, 0); k >= 0; --k) {
        Put_Fixed(out, x, w, k);
        if (out.find('*', at) == std::string::npos) return;
        out.resize(at);
    }
    if (std::isfinite(x) && w >= 3)
        for (int k = std::min(w, 17); k >= 0; --k) {
            const std::string field = Exponent_Text(x, k);
            if (int(field.size()) <= w) {
                out.append(std::size_t(w) - field.size(), ' ');
                out += field;
                return;
            }
        }
    Put_Fixed(out, x, w, std::max(d, 0));
}

std::string Fmt_F_Fit(double x, int w, int d, int figures) {
    if (const int k = Figure_Decimals(x, d, figures); k > d) {
        std::string s = Fmt_F(x, w, k);
        if (s.find('*') == std::string::npos) return s;
        for (int f = figures; f >= 1; --f) {
            const std::string t = Figure_Exponent_Text(x, f);
            if (int(t.size()) <= w) return std::string(std::size_t(w) - t.size(), ' ') + t;
        }
    }
    return Fmt_F_Fit(x, w, d);
}

int Figure_Decimals(double x, int d, int figures) {
    const double a = std::fabs(x);
    if (!(a > 0.0) || !(a < 1.0) || !std::isfinite(a) || figures <= 0 || d < 0) return d;
    // Half a unit of the value's last figure (its first figure's power of
    // ten from its own text: log10 can miss a power of ten by one).
    char text[40];
    const auto r = std::to_chars(text, text + sizeof text, a, std::chars_format::scientific, std::min(figures - 1, 17));
    int exponent = 0;
    const char* e = std::find(text, r.ptr, 'e');
    if (e != r.ptr) std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), r.ptr, exponent);
    const int need = figures - 1 - exponent;
    const double half = 0.5 * std::pow(10.0, double(exponent - figures + 1));
    // The fewest decimals from d up whose rounding stays within it: 0.25
    // and a float 0.099999994 keep d, 1.8E-4 takes 5, 1/3 takes 5.
    for (int k = d; k < need; ++k) {
        const double p = std::pow(10.0, double(k));
        if (std::fabs(std::round(a * p) / p - a) <= half) return k;
    }
    return std::max(d, need);
}

std::string Figure_Exponent_Text(double x, int figures) {
    std::string t = Exponent_Text(x, std::max(figures - 1, 0));
    const std::size_t e = t.find('E');
    if (e == std::string::npos) return t;
    std::size_t end = e;
    while (end > 0 && t[end - 1] == '0') --end;
    t.erase(end, e - end);
    return t;
}

std::string Fmt_F_Figures(double x, int w, int d, int figures) {
    const int k = Figure_Decimals(x, d, figures);
    if (k == d) return Fmt_F_Wide(x, w, d);
    if (k + 2 <= 16) return Fmt_F_Wide(x, w, k);
    // Beyond 16 characters in fixed point: the exponent form of its figures.
    const std::string t = Figure_Exponent_Text(x, figures);
    return std::string(std::size_t(std::max(1, w - int(t.size()))), ' ') + t;
}

void Put_Count(std::string& out, double x, int w) {
    std::string text;
    if (std::fabs(x) < 9.0e18)
        text = Fmt_I(std::llround(x), 0);
    else if (std::isfinite(x)) {
        text = Fmt_F(x, 0, 0);  // every digit of the whole real
        if (!text.empty() && text.back() == '.') text.pop_back();
    } else
        text = Fmt_F(x, 0, 0);
    out.append(std::size_t(std::max(1, w - int(text.size()))), ' ');
    out += text;
}

namespace Detail {
void Put_F_Field(char* at, double x, int w, int d) {
    thread_local std::string s;
    s.clear();
    Put_Fixed(s, x, w, d);
    std::memcpy(at, s.data(), s.size());
}
}  // namespace Detail

void Put_F_Float(std::string& out, float x, int w, int d) {
    if (w < 1 || w > 32) {
        Put_Fixed(out, x, w, d);
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + std::size_t(w));
    Put_F_Float(out.data() + at, x, w, d);
}

void Put_F_Float_Wide(std::string& out, float x, int w, int d) {
    const std::size_t at = out.size();
    Put_F_Float(out, x, w, d);
    if (out.size() > at && out[at] == ' ' && out.find('*', at) == std::string::npos) return;
    out.resize(at);
    out += ' ';
    Put_F(out, x, 0, d);
}

void Put_E(std::string& out, double x, int w, int d, int e) { Put_Exp(out, x, w, d, e, false); }
void Put_ES(std::string& out, double x, int w, int d, int e) { Put_Exp(out, x, w, d, e, true); }

void Put_G(std::string& out, double x, int w, int d, int e) {
    if (Put_Special(out, x, w)) return;
    const long long n = (e > 0 ? (long long)e : 2) + 2;  // the blanks that stand for the exponent
    // A field with no room left for the number beside those blanks would
    // come out wider than asked: it overflows like any other.
    if (w > 0 && w <= n) {
        Asterisks(out, w);
        return;
    }
    if (x == 0.0) {
        Put_Fixed(out, x, w > 0 ? int(w - n) : 0, d > 0 ? d - 1 : 0);
        out.append(std::size_t(n), ' ');
        return;
    }
    Decimal r;
    Round_Decimal(std::abs(x), false, d < 1 ? 1 : d, r);
    const int k = r.point;  // rounded |x| = 0.ddd x 10^k
    if (k >= 0 && k <= d) {
        Put_Fixed(out, x, w > 0 ? int(w - n) : 0, d - k);
        out.append(std::size_t(n), ' ');
    } else {
        Put_Exp(out, x, w, d, e, false);
    }
}

void Put_A(std::string& out, std::string_view s, int w) {
    if (w < 0) {
        out.append(s);
    } else if (int(s.size()) >= w) {
        out.append(s.substr(0, std::size_t(w)));
    } else {
        out.append(std::size_t(w) - s.size(), ' ');
        out.append(s);
    }
}

void Put_L(std::string& out, bool b, int w) {
    if (w > 1) out.append(std::size_t(w - 1), ' ');
    out.push_back(b ? 'T' : 'F');
}

// ---- Record ------------------------------------------------------------------

Record& Record::operator<<(std::string_view field) {
    if (text_.size() < pos_ + field.size()) text_.resize(pos_ + field.size(), ' ');
    text_.replace(pos_, field.size(), field);
    pos_ += field.size();
    return *this;
}

Record& Record::operator<<(Fmt_T t) {
    pos_ = t.column > 1 ? std::size_t(t.column - 1) : 0;
    if (text_.size() < pos_) text_.resize(pos_, ' ');
    return *this;
}

Record& Record::operator<<(Fmt_TR t) {
    pos_ += std::size_t(t.n > 0 ? t.n : 0);
    if (text_.size() < pos_) text_.resize(pos_, ' ');
    return *this;
}

Record& Record::operator<<(Fmt_T_Free t) {
    const std::size_t used = text_.find_last_not_of(' ') == std::string::npos ? 0 : text_.find_last_not_of(' ') + 1;
    const std::size_t col = t.column > 1 ? std::size_t(t.column - 1) : 0;
    pos_ = used < col ? col : used + 1;
    if (text_.size() < pos_) text_.resize(pos_, ' ');
    return *this;
}

Record& Record::operator<<(Fmt_TL t) {
    const std::size_t n = std::size_t(t.n > 0 ? t.n : 0);
    pos_ = n > pos_ ? 0 : pos_ - n;
    return *this;
}

// ---- reading ---------------------------------------------------------------

namespace {

struct Format_Parser {
    std::string_view s;
    std::size_t i = 0;
    std::string error;

    void Skip() {
        while (i < s.size() && (s[i] == ' ' || s[i] == ',')) ++i;
    }
    // An unsigned number: false when there is none; `too_large` when it is
    // beyond what any record can use (i99999999999 must not read as "no
    // width").
    bool Number(int& v, bool& too_large) {
        std::size_t j = i;
        long long value = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            if (value <= Read_Format::Max_Number) value = 10 * value + (s[j] - '0');
            ++j;
        }
        if (j == i) return false;
        i = j;
        if (value > Read_Format::Max_Number) {
            too_large = true;
            return false;
        }
        v = int(value);
        return true;
    }
    char Lower(std::size_t k) const {
        const char c = s[k];
        return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    }
    bool Fail(std::string_view why) {
        error = "Format \"" + std::string(s) + "\": " + std::string(why);
        return false;
    }
    bool Too_Large() { return Fail("a count or width beyond what any record can use"); }

    // The items of one list up to its closing parenthesis; `steps` receives
    // the number of items a walk through the list visits.
    bool List(std::vector<Format_Item>& items, int depth, long long& steps) {
        steps = 0;
        auto add_steps = [&](long long n) {
            steps = std::min(steps + n, Read_Format::Max_Steps + 1);
            return steps <= Read_Format::Max_Steps;
        };
        for (;;) {
            Skip();
            if (i >= s.size()) return depth == 0 ? true : Fail("unbalanced parentheses");
            if (s[i] == ')') {
                if (depth == 0) return Fail("unbalanced parentheses");
                ++i;
                return true;
            }
            int repeat = 1;
            bool too_large = false;
            const bool has_repeat = Number(repeat, too_large);
            if (too_large) return Too_Large();
            if (i >= s.size()) return Fail("descriptor missing after a repeat count");
            if (s[i] == '(') {
                if (depth + 1 >= Read_Format::Max_Depth) return Fail("groups nested too deeply");
                ++i;
                const std::size_t open = items.size();
                Format_Item g;
                g.code = '(';
                g.repeat = repeat;
                items.push_back(g);
                long long inner = 0;
                if (!List(items, depth + 1, inner)) return false;
                Format_Item c;
                c.code = ')';
                c.link = int(open);
                items[open].link = int(items.size());
                items.push_back(c);
                // Each pass visits the inner items and the closing one.
                if (!add_steps(1 + (long long)repeat * (inner + 1)))
                    return Fail("repeat counts beyond what any record can use");
                continue;
            }
            Format_Item it;
            const char c = Lower(i++);
            switch (c) {
                case 'x':
                    it.code = 'X';
                    it.width = has_repeat ? repeat : 1;
                    items.push_back(it);
                    if (!add_steps(1)) return Fail("repeat counts beyond what any record can use");
                    continue;
                case 't': {
                    it.code = 'T';
                    if (i < s.size() && (Lower(i) == 'r' || Lower(i) == 'l')) it.code = Lower(i++) == 'r' ? 'R' : 'Z';
                    if (!Number(it.width, too_large)) return too_large ? Too_Large() : Fail("a tab needs a column count");
                    items.push_back(it);
                    if (!add_steps(1)) return Fail("repeat counts beyond what any record can use");
                    continue;
                }
                case 'i': it.code = 'I'; break;
                case 'f': case 'e': case 'd': case 'g':
                    it.code = 'F';
                    if (c == 'e' && i < s.size() && (Lower(i) == 's' || Lower(i) == 'n')) ++i;
                    break;
                case 'a': it.code = 'A'; break;
                case 'l': it.code = 'L'; break;
                default: return Fail(std::string("unknown descriptor '") + s[i - 1] + "'");
            }
            if (!Number(it.width, too_large)) {
                if (too_large) return Too_Large();
                if (it.code != 'A') return Fail("a field needs a width");
                it.width = -1;
            }
            if (i < s.size() && s[i] == '.') {
                ++i;
                if (!Number(it.decimals, too_large)) return too_large ? Too_Large() : Fail("decimals missing after '.'");
            }
            if (it.code == 'F' && i < s.size() && Lower(i) == 'e') {  // Ew.dEe
                ++i;
                int ee;
                if (!Number(ee, too_large)) return too_large ? Too_Large() : Fail("exponent width missing");
            }
            it.repeat = repeat;
            items.push_back(it);
            if (!add_steps(repeat > 0 ? repeat : 1)) return Fail("repeat counts beyond what any record can use");
        }
    }
};

}  // namespace

bool Read_Format::Compile(std::string_view format, std::string& error) {
    items.clear();
    std::size_t a = format.find_first_not_of(' ');
    std::size_t b = format.find_last_not_of(' ');
    if (a == std::string_view::npos || format[a] != '(' || format[b] != ')' || b == a) {
        error = "Format \"" + std::string(format) + "\": must be enclosed in parentheses";
        return false;
    }
    Format_Parser p;
    p.s = format.substr(a + 1, b - a - 1);
    long long steps = 0;
    if (!p.List(items, 0, steps)) {
        items.clear();
        error = p.error;
        return false;
    }
    Flatten();
    return true;
}

void Read_Format::Flatten() {
    steps.clear();
    flat = false;
    long long column = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Format_Item& it = items[k];
        switch (it.code) {
            case '(': case ')': steps.clear(); return;
            case 'X': case 'R': column += it.width; break;
            case 'Z': column = it.width > column ? 0 : column - it.width; break;
            case 'T': column = it.width > 1 ? it.width - 1 : 0; break;
            default:
                // A field without a width ends where the record ends.
                if (it.width < 0) {
                    steps.clear();
                    return;
                }
                for (int r = 0; r < it.repeat; ++r) {
                    if (steps.size() >= Max_Flat_Steps || column > Max_Number) {
                        steps.clear();
                        return;
                    }
                    steps.push_back({int(k), int(column)});
                    column += it.width;
                }
        }
    }
    flat = true;
}

Column_Layout::Column_Layout(const Read_Format& format) {
    if (format.flat) {
        steps = format.steps;
        closed = true;
        return;
    }
    // Groups walked with their repeats, up to a field without a width.
    const auto& items = format.items;
    long long column = 0;
    bool open = false;
    const auto walk = [&](auto& self, std::size_t from, std::size_t to) -> void {
        for (std::size_t k = from; k < to && !open; ++k) {
            const Format_Item& it = items[k];
            switch (it.code) {
                case '(': {
                    const std::size_t close = std::size_t(it.link);
                    for (int r = 0; r < it.repeat && !open; ++r) self(self, k + 1, close);
                    k = close;
                    break;
                }
                case ')': break;
                case 'X': case 'R': column += it.width; break;
                case 'Z': column = it.width > column ? 0 : column - it.width; break;
                case 'T': column = it.width > 1 ? it.width - 1 : 0; break;
                default:
                    if (it.width < 0) {
                        open = true;
                        return;
                    }
                    for (int r = 0; r < it.repeat; ++r) {
                        if (steps.size() >= Read_Format::Max_Flat_Steps || column > Read_Format::Max_Number) {
                            open = true;
                            return;
                        }
                        steps.push_back({int(k), int(column)});
                        column += it.width;
                    }
            }
        }
    };
    walk(walk, 0, items.size());
    closed = !open;
}

namespace {

bool Blank_Char(char c) { return c == ' ' || c == '\t'; }
bool Digit_Char(char c) { return c >= '0' && c <= '9'; }
// A character that a number can end in, or begin with after a number.
bool Number_Char(char c) { return Digit_Char(c) || c == '.'; }

// Record_Damage over the known columns of a layout.
std::string Layout_Damage(std::string_view record, const Read_Format& format, const Column_Layout& layout,
                          int required, bool unended) {
    const auto& steps = layout.steps;
    if (steps.empty()) return {};
    std::size_t length = record.size();
    while (length > 0 && (Blank_Char(record[length - 1]) || record[length - 1] == '\r')) --length;
    const auto item = [&](const Format_Step& st) -> const Format_Item& { return format.items[std::size_t(st.item)]; };
    const auto numeric = [&](const Format_Step& st) { return item(st).code == 'I' || item(st).code == 'F'; };
    const auto begin = [](const Format_Step& st) { return std::size_t(st.column); };
    const auto end = [&](const Format_Step& st) { return std::size_t(st.column) + std::size_t(item(st).width); };
    const auto columns = [](std::size_t a, std::size_t b) {
        return "columns " + std::to_string(a + 1) + " to " + std::to_string(b);
    };
    const std::size_t n = std::min(steps.size(), std::size_t(std::max(required, 0)));
    if (n > 0) {
        const Format_Step& last = steps[n - 1];
        if (length <= begin(last))
            return "a record cut short (it ends at column " + std::to_string(length) + ", its field " +
                   std::to_string(n) + " at column " + std::to_string(end(last)) + ")";
        // On a last line the file ends in, a number set to the right of its
        // field that stops before the field's end (within a file a record
        // may stand a column to the left).
        if (unended)
            for (std::size_t k = 0; k < n; ++k)
                if (numeric(steps[k]) && begin(steps[k]) < length && length < end(steps[k]) &&
                    Blank_Char(record[begin(steps[k])]))
                    return "a record cut short (it ends at column " + std::to_string(length) + ", inside its field " +
                           std::to_string(k + 1) + ", " + columns(begin(steps[k]), end(steps[k])) + ")";
        for (std::size_t k = 0; k < n; ++k) {
            if (!numeric(steps[k])) continue;
            const std::size_t a = begin(steps[k]), b = std::min(end(steps[k]), length);
            if (a < b && std::all_of(record.begin() + std::ptrdiff_t(a), record.begin() + std::ptrdiff_t(b), Blank_Char))
                return "a field left empty (field " + std::to_string(k + 1) + ", " + columns(a, end(steps[k])) + ")";
        }
    }
    const auto longer = [&](std::size_t at) {
        return "a number longer than its columns (across columns " + std::to_string(at) + " and " +
               std::to_string(at + 1) + ")";
    };
    const auto has_point = [](std::string_view t) { return t.find_first_of(".eEdD") != std::string_view::npos; };
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Format_Step& st = steps[k];
        const std::size_t at = end(st);
        if (!numeric(st) || at == begin(st) || at >= length || !Number_Char(record[at - 1])) continue;
        const Format_Step* next = k + 1 < steps.size() ? &steps[k + 1] : nullptr;
        if (!next || begin(*next) > at) {
            // Skipped columns, or nothing the format reads: a number that
            // goes on there is longer than its field; after the last field a
            // word glued to it ("  12x5") too. A sign starts a number of its
            // own (SHELX's direction cosines after the batch number).
            const bool last = !next && layout.closed;
            const char c = record[at];
            if (Number_Char(c) || (last && LTCX_Ascii::Is_Letter(c))) return longer(at);
            continue;
        }
        if (begin(*next) != at || !numeric(*next) || !Number_Char(record[at])) continue;
        // The columns touch: sound only when the field after is a whole
        // number that fills them.
        const std::size_t to = end(*next);
        const bool full = to <= length && std::none_of(record.begin() + std::ptrdiff_t(at),
                                                       record.begin() + std::ptrdiff_t(to), Blank_Char);
        const std::string_view after = record.substr(at, std::min(to, length) - at);
        const std::string_view before = record.substr(begin(st), at - begin(st));
        bool whole = item(*next).code == 'F' ? has_point(after) : item(st).code == 'F' && has_point(before);
        // A real in exponent form that its field's own Fw.d holds ("321.2d-1",
        // 32.12 in F8.2) is no writer's: writers of fixed columns turn to the
        // exponent only when Fw.d does not fit (1.00E+05). Touching the field
        // before it, it is a number that ran into that field's columns.
        if (whole && item(*next).code == 'F' && after.find_first_of("eEdD") != std::string_view::npos) {
            double v = 0.0;
            whole = !Read_Real_Field(after, item(*next).decimals, v) ||
                    Fmt_F(v, item(*next).width, item(*next).decimals).find('*') != std::string::npos;
        }
        if (!full || !whole) return longer(at);
    }
    return {};
}

}  // namespace

std::string Record_Damage(std::string_view record, const Read_Format& format, int required, bool unended) {
    if (format.flat) {
        // The common case: the columns are the format's own steps.
        thread_local Column_Layout flat;
        flat.steps.assign(format.steps.begin(), format.steps.end());
        flat.closed = true;
        return Layout_Damage(record, format, flat, required, unended);
    }
    return Layout_Damage(record, format, Column_Layout(format), required, unended);
}

std::string Record_Damage(std::string_view record, std::string_view format, int required, bool unended) {
    std::string error;
    const Read_Format* f = Cached_Format(format, error);
    return f ? Record_Damage(record, *f, required, unended) : std::string();
}

Record_Check::Record_Check(std::string_view format, int required, int most)
    : required_(required), most_(std::max(required, most)) {
    std::string error;
    valid_ = format_.Compile(format, error);
    if (valid_) layout_ = Column_Layout(format_);
}

std::string Record_Check::operator()(std::string_view record, bool unended) {
    if (!valid_) return {};
    if (held_ < 0) {
        // The fields the first record reaches into.
        std::size_t length = record.size();
        while (length > 0 && (Blank_Char(record[length - 1]) || record[length - 1] == '\r')) --length;
        held_ = 0;
        for (std::size_t k = 0; k < layout_.steps.size() && int(k) < most_; ++k)
            if (std::size_t(layout_.steps[k].column) < length) held_ = int(k) + 1;
    }
    return Layout_Damage(record, format_, layout_, std::max(required_, held_), unended);
}

const Read_Format* Cached_Format(std::string_view format, std::string& error) {
    struct Entry {
        std::string text;
        Read_Format format;
        bool ok = false;
    };
    constexpr int Slots = 8;
    thread_local Entry cache[Slots];
    thread_local int last = 0, next = 0;
    if (cache[last].ok && cache[last].text == format) return &cache[last].format;
    for (int k = 0; k < Slots; ++k)
        if (cache[k].ok && cache[k].text == format) {
            last = k;
            return &cache[k].format;
        }
    // The oldest slot takes the new format (a text that does not compile
    // leaves it empty).
    Entry& e = cache[next];
    e.ok = e.format.Compile(format, error);
    if (!e.ok) return nullptr;
    e.text.assign(format);
    last = next;
    next = (next + 1) % Slots;
    return &e.format;
}

const Format_Item* Formatted_Reader::Walk_To_Data_Item() {
    const auto& items = fmt_.items;
    for (;;) {
        if (left_ > 0) {
            --left_;
            ++field_;
            return current_;
        }
        if (item_ >= items.size()) return nullptr;
        const std::size_t k = item_++;
        const Format_Item& it = items[k];
        switch (it.code) {
            case '(':
                if (it.repeat <= 0 || depth_ >= Read_Format::Max_Depth)
                    item_ = std::size_t(it.link) + 1;  // a group repeated 0 times
                else
                    loops_[depth_++] = {k, it.repeat};
                break;
            case ')':
                if (depth_ > 0 && --loops_[depth_ - 1].left > 0)
                    item_ = loops_[depth_ - 1].open + 1;
                else if (depth_ > 0)
                    --depth_;
                break;
            case 'X': case 'R': pos_ += std::size_t(it.width); break;
            case 'Z': pos_ = std::size_t(it.width) > pos_ ? 0 : pos_ - std::size_t(it.width); break;
            case 'T': pos_ = it.width > 1 ? std::size_t(it.width - 1) : 0; break;
            default:
                current_ = &it;
                left_ = it.repeat;
                break;
        }
    }
}


bool Formatted_Reader::Fail(std::string_view what) {
    error_ = "Field " + std::to_string(field_) + " (column " + std::to_string(start_ + 1) + "): " + std::string(what);
    return false;
}

namespace {

// Blanks are ignored in a numeric field; an all-blank field is zero. The
// other characters go to `small` when they fit, else to `large`: a field
// is read whole, never cut.
std::string_view Squeeze(std::string_view f, char* small, std::size_t cap, std::string& large) {
    std::size_t n = 0;
    for (char c : f)
        if (c != ' ' && c != '\t') {
            if (n == cap) {
                large.clear();
                for (char d : f)
                    if (d != ' ' && d != '\t') large.push_back(d);
                return large;
            }
            small[n++] = c;
        }
    return {small, n};
}

// The field without its leading and trailing blanks. A field read from it
// as it stands, with no copy, is one that nothing else (an inner blank or
// tab, a plus) would have to be removed from: the readers below check that.
std::string_view Trim_Blanks(std::string_view f) {
    std::size_t a = 0, b = f.size();
    while (a < b && f[a] == ' ') ++a;
    while (b > a && f[b - 1] == ' ') --b;
    return f.substr(a, b - a);
}

bool Parse_Integer(std::string_view field, long long& v) {
    const std::string_view plain = Trim_Blanks(field);
    if (!plain.empty() && plain[0] != '+') {  // from_chars stops at any blank or tab inside
        const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
        if (r.ec == std::errc() && r.ptr == plain.data() + plain.size()) return true;
    }
    char small[64];
    thread_local std::string large;
    const std::string_view t = Squeeze(field, small, sizeof small, large);
    v = 0;
    if (t.empty()) return true;
    const char* p = t.data();
    const char* end = p + t.size();
    if (*p == '+') ++p;
    if (p == end) return false;
    const auto r = std::from_chars(p, end, v);
    return r.ec == std::errc() && r.ptr == end;
}

// A real field: sign, digits, an optional point, and an optional exponent
// (E, D or Q with an optional sign, or a bare sign). Without a point the
// last `decimals` digits are the decimals. An exponent (decimals applied)
// beyond the int range and a value beyond the range of Real are refused; a
// value below its smallest reads as zero.
constexpr long long Max_Exponent = 2147483647;

// The common real field, an optional minus, digits and a point (no plus,
// no exponent, no blank inside, at least one digit): the text the general
// path rebuilds is the field itself, so it is read straight away.
template <class Real>
bool Plain_Real(std::string_view field, Real& v) {
    const std::string_view t = Trim_Blanks(field);
    if (t.empty() || t.size() > 64) return false;
    std::size_t k = t[0] == '-' ? 1 : 0;
    bool point = false, digit = false;
    for (; k < t.size(); ++k) {
        const char c = t[k];
        if (c >= '0' && c <= '9') digit = true;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    if (!point || !digit) return false;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

template <class Real>
bool Parse_Real(std::string_view field, int decimals, Real& v) {
    if (Plain_Real(field, v)) return true;
    constexpr std::size_t Small = 80, Room = 24;  // room for the exponent written
    char small[Small + Room];
    thread_local std::string large;
    const std::string_view t = Squeeze(field, small, Small, large);
    v = 0;
    if (t.empty()) return true;
    const std::size_t n = t.size();
    const char* buf = t.data();
    // The number is rebuilt in place: it never runs ahead of what is read.
    char* clean = small;
    if (buf != small) {
        large.append(Room, ' ');
        clean = large.data();
        buf = clean;
    }
    std::size_t k = 0, i = 0;
    if (buf[i] == '+' || buf[i] == '-') {
        if (buf[i] == '-') clean[k++] = '-';
        ++i;
    }
    bool point = false, digits = false, nonzero = false;
    // Decimal position of the leading digit: |value| is below 10^magnitude.
    long long magnitude = 0;
    for (; i < n; ++i) {
        const char c = buf[i];
        if (c >= '0' && c <= '9') {
            clean[k++] = c;
            digits = true;
            if (c != '0' && !nonzero) nonzero = true;
            if (!point && nonzero) ++magnitude;
            if (point && !nonzero) --magnitude;
        } else if (c == '.' && !point) {
            clean[k++] = '.';
            point = true;
        } else {
            break;
        }
    }
    // A sign or a point alone is no number: read as zero (as a Fortran
    // reader reads it) it would be a value no writer gave. Only a field of
    // blanks reads as zero.
    if (!digits) return false;
    long long expo = 0;
    if (i < n) {
        char c = buf[i];
        if (c >= 'a' && c <= 'z') c = char(c - 32);
        if (c == 'E' || c == 'D' || c == 'Q') ++i;
        else if (c != '+' && c != '-') return false;
        bool negative = false;
        if (i < n && (buf[i] == '+' || buf[i] == '-')) negative = buf[i++] == '-';
        if (i >= n) return false;
        for (; i < n; ++i) {
            if (buf[i] < '0' || buf[i] > '9') return false;
            if (expo <= Max_Exponent) expo = 10 * expo + (buf[i] - '0');
        }
        if (negative) expo = -expo;
    }
    if (!point) expo -= decimals;
    // An exponent beyond the int range is no number a file means, whatever
    // its mantissa ("0e4999999999" too): refused, never wrapped.
    if (expo > Max_Exponent || expo < -Max_Exponent - 1) return false;
    if (!nonzero) {  // zero with any exponent, its sign kept
        if (clean[0] == '-') v = -v;
        return true;
    }
    magnitude += expo;
    char* end = clean + k;
    if (expo != 0) {
        *end++ = 'e';
        end = std::to_chars(end, end + Room - 1, expo).ptr;
    }
    const auto res = std::from_chars(clean, end, v);
    if (res.ec == std::errc::result_out_of_range) {
        // Below the type's range: zero, with the sign written (-1e-46 into a
        // float is -0, as a value just above the range keeps its sign).
        if (magnitude <= 0) {
            v = clean[0] == '-' ? -Real(0) : Real(0);
            return true;
        }
        return false;
    }
    return res.ec == std::errc() && res.ptr == end;
}

// A field the line checker found plain is the text the parsers above would
// read straight away: read it from the record without looking again. Any
// failure goes the general way, which gives the same answer. Digits beyond
// what Checked_Value makes exact are read from the text.
template <class Number>
bool Read_Checked(std::string_view record, const Checked_Field& c, Number& v) {
    if (Checked_Value(c, v)) return true;
    const char* b = record.data() + c.from;
    const char* e = record.data() + c.to;
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}

}  // namespace

// checked_[field_ - 1] is the entry of the field just taken (flat formats
// count their fields in order).
bool Formatted_Reader::Read_Integer(std::string_view f, long long& v) const {
    if (checked_ && checked_[field_ - 1].plain == 'I' && Read_Checked(rec_, checked_[field_ - 1], v)) return true;
    return Parse_Integer(f, v);
}

bool Formatted_Reader::Read_Slow(long long& v) {
    const Format_Item* it = Next_Data_Item();
    if (!it) return Fail("no descriptor left in the format");
    const std::string_view f = Field(it->width);
    if (it->code != 'I') return Fail("an integer is read with an I descriptor");
    long long value;  // the caller's variable is set only by a field that reads
    if (!Read_Integer(f, value)) return Fail("'" + std::string(f) + "' is not an integer");
    v = value;
    return true;
}

bool Formatted_Reader::Read_Slow(int& v) {
    long long w;
    if (!Read_Slow(w)) return false;
    if (w > 2147483647LL || w < -2147483648LL) return Fail("integer out of range");
    v = int(w);
    return true;
}

template <class Real>
bool Formatted_Reader::Read_Real(Real& v) {
    const Format_Item* it = Next_Data_Item();
    if (!it) return Fail("no descriptor left in the format");
    const std::string_view f = Field(it->width);
    if (it->code == 'I') {
        long long w;
        if (!Read_Integer(f, w)) return Fail("'" + std::string(f) + "' is not an integer");
        v = Real(w);
        return true;
    }
    if (it->code != 'F') return Fail("a real is read with an F, E, D or G descriptor");
    Real value;
    const bool plain = checked_ && checked_[field_ - 1].plain == 'F' && Read_Checked(rec_, checked_[field_ - 1], value);
    if (!plain && !Parse_Real(f, it->decimals, value)) return Fail("'" + std::string(f) + "' is not a real number");
    v = value;
    return true;
}

bool Formatted_Reader::Read_Slow(double& v) { return Read_Real(v); }
bool Formatted_Reader::Read_Slow(float& v) { return Read_Real(v); }

bool Read_Real_Field(std::string_view field, int decimals, double& v) {
    double value;
    if (!Parse_Real(field, decimals, value)) return false;
    v = value;
    return true;
}

bool Formatted_Reader::Read(std::string& v) {
    const Format_Item* it = Next_Data_Item();
    if (!it) return Fail("no descriptor left in the format");
    if (it->code != 'A') return Fail("a text is read with an A descriptor");
    const std::string_view f = Field(it->width);
    if (it->width > 0) {
        Detail::Assign_Text(v, f, it->width);
    } else {
        v.assign(f);
    }
    return true;
}

void Detail::Assign_Text(std::string& v, std::string_view field, int width) {
    if (v.size() == std::size_t(width)) {
        // The common case, a text as wide as the last one read into v: in place.
        if (!field.empty()) std::memcpy(v.data(), field.data(), field.size());
        if (field.size() < v.size()) std::memset(v.data() + field.size(), ' ', v.size() - field.size());
        return;
    }
    v.assign(field);
    v.resize(std::size_t(width), ' ');
}

bool Formatted_Reader::Read(bool& v) {
    const Format_Item* it = Next_Data_Item();
    if (!it) return Fail("no descriptor left in the format");
    if (it->code != 'L') return Fail("a logical is read with an L descriptor");
    const std::string_view f = Field(it->width);
    std::size_t i = f.find_first_not_of(' ');
    if (i != std::string_view::npos && f[i] == '.') ++i;
    const char c = i < f.size() ? f[i] : 'F';
    if (c == 'T' || c == 't') v = true;
    else if (c == 'F' || c == 'f' || c == ' ') v = false;
    else return Fail("'" + std::string(f) + "' is not a logical value");
    return true;
}

}  // namespace LTCX_Format
