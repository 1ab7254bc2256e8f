#include "math/rational.hpp"

#include <cmath>
#include <string>

namespace LTCX_Rational {

using Rational_Detail::Int128;
using Rational_Detail::Magnitude;

namespace Rational_Detail {

void Overflow(const char* operation) {
    LTCX_Error::Set_Error(ERR_Rational, ERR_Rational_Mess,
                          std::string(operation) + ": the result exceeds the 64-bit integer range");
}

bool Add_Over_Lcm(Rational a, Rational b, int s, Rational& r) {
    // Only reached with both denominators non-zero (each product is near
    // 2^126). Signs go to the numerators, denominators become magnitudes.
    Int128 an = a.Numerator, bn = b.Numerator;
    if (a.Denominator < 0) an = -an;
    if (b.Denominator < 0) bn = -bn;
    if (s < 0) bn = -bn;
    const UInt128 ad = Magnitude(Int128(a.Denominator)), bd = Magnitude(Int128(b.Denominator));
    const UInt128 g = Gcd_Magnitude<UInt128>(ad, bd);
    const Int128 ax = Int128(ad / g), bx = Int128(bd / g);
    // |an bx + bn ax| <= 2^63 (ad + bd) / g < 2^127: ad and bd cannot both
    // be 2^63 with g = 1.
    return Make(an * bx + bn * ax, ax * Int128(bd), r);
}

void Zero_Division(const char* operation) {
    LTCX_Error::Set_Error(ERR_Rational, ERR_Rational_Mess, std::string(operation) + ": division by zero");
}

}  // namespace Rational_Detail

namespace {

void Report(const char* operation, const char* what) {
    LTCX_Error::Set_Error(ERR_Rational, ERR_Rational_Mess, std::string(operation) + ": " + what);
}

// Nearest integer to n/d, halves away from zero, exact; d != 0.
Int128 Nearest(Rational q) {
    Int128 n = q.Numerator, d = q.Denominator;
    if (d < 0) n = -n, d = -d;
    Int128 t = n / d;
    const Int128 r = n - t * d;
    if (2 * (r < 0 ? -r : r) >= d) t += n < 0 ? -1 : 1;
    return t;
}

enum class Fraction_Status { Done, Not_Finite, Too_Large };

// Continued fraction of x: the last convergent with a denominator within
// `bound`, or the first whose remaining fraction is below `tolerance`. The
// partial quotients are taken in 64 bits; convergents are formed in 128 bits
// so that a denominator beyond the bound is seen before anything overflows.
template <class Real>
Fraction_Status Continued_Fraction(Real x, std::int64_t bound, Real tolerance, Rational& r) {
    r = {0, 1};
    if (!std::isfinite(x)) return Fraction_Status::Not_Finite;
    const std::int64_t sign = x < 0 ? -1 : 1;
    Real y = std::abs(x);
    std::int64_t h2 = 0, h1 = 1, k2 = 1, k1 = 0;
    // Denominators grow at least like the Fibonacci numbers: fewer than 95
    // terms reach any 64-bit bound.
    for (int term = 0; term < 200; ++term) {
        if (!(y < Real(9.2e18))) return Fraction_Status::Too_Large;
        const auto a = static_cast<std::int64_t>(y);
        const Int128 k = Int128(a) * k1 + k2;
        if (k > bound) break;
        const Int128 h = Int128(a) * h1 + h2;
        if (!Rational_Detail::Fits(h)) break;  // the last convergent that fits (never the first: h = a)
        h2 = h1, h1 = std::int64_t(h);
        k2 = k1, k1 = std::int64_t(k);
        const Real f = y - static_cast<Real>(a);
        if (std::abs(f) < tolerance) break;
        y = Real(1) / f;
    }
    r = {sign * h1, k1};
    return Fraction_Status::Done;
}

template <class Real>
Rational From_Real(const char* operation, Real x, std::int64_t bound, Real tolerance) {
    Rational r;
    switch (Continued_Fraction(x, bound, tolerance, r)) {
        case Fraction_Status::Done:
            break;
        case Fraction_Status::Not_Finite:
            Report(operation, "the value is not a finite number");
            break;
        case Fraction_Status::Too_Large:
            Rational_Detail::Overflow(operation);
            break;
    }
    return r;
}

// Remainder of q by i, truncated, or floored when `floored`: exact in 128 bits.
Rational Remainder(const char* operation, Rational q, std::int64_t i, bool floored) {
    if (i == 0 || q.Denominator == 0) {
        Rational_Detail::Zero_Division(operation);
        return {0, 1};
    }
    Int128 n = q.Numerator, d = q.Denominator;
    if (d < 0) n = -n, d = -d;
    // n/d mod i = (n mod d i) / d
    const Int128 m = d * i;
    Int128 rem = n % m;
    if (floored && rem != 0 && (rem < 0) != (m < 0)) rem += m;
    Rational r;
    return Rational_Detail::Checked(Rational_Detail::Make(rem, d, r), r, operation);
}

}  // namespace

std::int64_t Rational_Gcd(std::int64_t a, std::int64_t b) {
    if (b == 0) return a;
    const std::uint64_t g = Rational_Detail::Gcd_Magnitude(Magnitude(a), Magnitude(b));
    return b < 0 ? std::int64_t(0 - g) : std::int64_t(g);
}

Rational Rational_Abs(Rational q) {
    if (q.Numerator == Rational_Detail::I8_Min) {
        Rational_Detail::Overflow("Rational_Abs");
        return {0, 1};
    }
    const std::int64_t n = q.Numerator < 0 ? -q.Numerator : q.Numerator;
    return {q.Denominator < 0 ? -n : n, q.Denominator};
}

Rational Rational_Reciprocal(Rational q) {
    if (q.Numerator == 0) {
        Rational_Detail::Zero_Division("Rational_Reciprocal");
        return {0, 1};
    }
    return {q.Denominator, q.Numerator};
}

std::int64_t Rational_Int(Rational q) {
    if (q.Denominator == 0) {
        Rational_Detail::Zero_Division("Rational_Int");
        return 0;
    }
    if (q.Denominator == -1 && q.Numerator == Rational_Detail::I8_Min) {
        Rational_Detail::Overflow("Rational_Int");
        return 0;
    }
    return q.Numerator / q.Denominator;
}

std::int32_t Rational_Nint(Rational q) {
    if (q.Denominator == 0) {
        Rational_Detail::Zero_Division("Rational_Nint");
        return 0;
    }
    const Int128 t = Nearest(q);
    if (t < INT32_MIN || t > INT32_MAX) {
        Report("Rational_Nint", "the value exceeds the 32-bit integer range");
        return 0;
    }
    return std::int32_t(t);
}

std::int64_t Rational_Nint_I8(Rational q) {
    if (q.Denominator == 0) {
        Rational_Detail::Zero_Division("Rational_Nint_I8");
        return 0;
    }
    const Int128 t = Nearest(q);
    if (!Rational_Detail::Fits(t)) {
        Rational_Detail::Overflow("Rational_Nint_I8");
        return 0;
    }
    return std::int64_t(t);
}

std::int32_t Rational_Num_Modulo(Rational q) {
    if (q.Denominator == 0) {
        Rational_Detail::Zero_Division("Rational_Num_Modulo");
        return 0;
    }
    const Int128 d = q.Denominator;
    Int128 r = q.Numerator % d;
    if (r != 0 && (r < 0) != (d < 0)) r += d;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(r));
}

std::int64_t Rational_Num_Mod(Rational q) {
    if (q.Denominator == 0) {
        Rational_Detail::Zero_Division("Rational_Num_Mod");
        return 0;
    }
    return static_cast<std::int64_t>(Int128(q.Numerator) % q.Denominator);
}

void Rational_Modulo_One(Rational& q) {
    if (q.Denominator == 0) {
        Rational_Detail::Zero_Division("Rational_Modulo_One");
        return;
    }
    Rational r;
    if (!Rational_Detail::Reduce(q.Numerator, q.Denominator, r)) {
        Rational_Detail::Overflow("Rational_Modulo_One");
        return;
    }
    if (r.Numerator >= 0 && r.Numerator < r.Denominator) return;  // in range: left as passed
    std::int64_t n = r.Numerator % r.Denominator;
    if (n < 0) n += r.Denominator;
    q = {n, n == 0 ? 1 : r.Denominator};
}

Rational Rational_Assign_Real_SP(float x) {
    return From_Real<float>("Rational_Assign_Real_SP", x, Max_Denominator, 1.0e-6f);
}

Rational Rational_Assign_Real_DP(double x) {
    return From_Real<double>("Rational_Assign_Real_DP", x, Max_Denominator, 1.0e-8);
}

Rational Rational_Approximate(Rational q, std::int64_t m) {
    if (q.Denominator == 0) {
        Rational_Detail::Zero_Division("Rational_Approximate");
        return {0, 1};
    }
    const Rational r = From_Real<double>("Rational_Approximate", Rational_To_Real_DP(q), m, 1.0e-8);
    if (m < 1) Report("Rational_Approximate", "the bound of the denominator is below 1");
    return r;
}

Rational Rational_Mod_Int(Rational q, std::int64_t i) { return Remainder("Rational_Mod_Int", q, i, false); }

Rational Rational_Floor_Mod_Int(Rational q, std::int64_t i) {
    return Remainder("Rational_Floor_Mod_Int", q, i, true);
}

}  // namespace LTCX_Rational
