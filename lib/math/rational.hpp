// Exact fractions for symmetry work: translations such as 1/2, 1/3, 5/6 and
// matrices of small fractions are added, compared and reduced without
// rounding.
//
// A `Rational` is a plain pair of signed 64-bit integers. Every arithmetic
// result is in lowest terms with a positive denominator; a rational built
// from two integers keeps the form it was given (4/2 and 1/-2 exist), and each
// operation says what it does with such values.
//
// Exactness is the point, so nothing wraps silently: a result whose reduced
// form leaves the 64-bit range, and every division by zero, sets the module
// error state (`ERR_Rational`, cleared by `Init_Err_Rational`) and gives 0/1.
// Intermediate products are formed in 128 bits, so a result that fits is
// always found exactly. Comparisons are exact for every operand.
//
// The matrix half of the module is in rational_matrix.hpp.
#pragma once

#include <cstdint>
#include <limits>
#include <utility>

#include "math/error_state.hpp"

namespace LTCX_Rational {

LTCX_MODULE_ERR_STATE_N(ERR_Rational, ERR_Rational_Mess, Init_Err_Rational, 132)

struct Rational {
    std::int64_t Numerator = 0;
    std::int64_t Denominator = 1;
};

// Largest denominator accepted when a real is turned back into a fraction.
inline constexpr std::int64_t Max_Denominator = 999;

// ---------------------------------------------------------------------------
// Checked kernels. They never touch the error state: each returns false on
// overflow (the result is then 0/1), so the matrix routines can stop at the
// first failure and report once.
namespace Rational_Detail {

using Int128 = __int128;
using UInt128 = unsigned __int128;

inline constexpr std::int64_t I8_Min = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t I8_Max = std::numeric_limits<std::int64_t>::max();

inline std::uint64_t Magnitude(std::int64_t a) { return a < 0 ? 0 - std::uint64_t(a) : std::uint64_t(a); }
inline UInt128 Magnitude(Int128 a) { return a < 0 ? 0 - UInt128(a) : UInt128(a); }

inline int Trailing_Zeros(std::uint64_t x) { return __builtin_ctzll(x); }
inline int Trailing_Zeros(UInt128 x) {
    const auto low = static_cast<std::uint64_t>(x);
    return low ? __builtin_ctzll(low) : 64 + __builtin_ctzll(static_cast<std::uint64_t>(x >> 64));
}

// Binary gcd of two magnitudes; gcd(0, b) = b.
template <class U>
inline U Gcd_Magnitude(U a, U b) {
    if (a == 0) return b;
    if (b == 0) return a;
    const int shift = Trailing_Zeros(U(a | b));
    a >>= Trailing_Zeros(a);
    do {
        b >>= Trailing_Zeros(b);
        if (a > b) std::swap(a, b);
        b -= a;
    } while (b != 0);
    return a << shift;
}

// n/d in lowest terms with the sign on the numerator; n/0 becomes 1/0 and
// 0/0 stays as it is. False when the reduced value does not fit.
template <class S, class U>
inline bool Reduce_Wide(S n, S d, Rational& r) {
    if (d == 0) {
        r = {n == 0 ? 0 : 1, 0};
        return true;
    }
    const U g = Gcd_Magnitude<U>(Magnitude(n), Magnitude(d));
    U num = Magnitude(n), den = Magnitude(d);
    if (g != 1) num /= g, den /= g;  // divisions are the cost of a reduction
    const bool negative = (n < 0) != (d < 0) && num != 0;
    const U limit = U(I8_Max);
    if (den > limit || num > limit + (negative ? 1 : 0)) {
        r = {0, 1};
        return false;
    }
    r.Numerator = negative ? std::int64_t(0 - std::uint64_t(num)) : std::int64_t(num);
    r.Denominator = std::int64_t(den);
    return true;
}

inline bool Reduce(std::int64_t n, std::int64_t d, Rational& r) {
    return Reduce_Wide<std::int64_t, std::uint64_t>(n, d, r);
}

inline bool Fits(Int128 x) { return x >= I8_Min && x <= I8_Max; }

// Reduction of a value formed in 128 bits: the 64-bit path when it fits.
inline bool Make(Int128 n, Int128 d, Rational& r) {
    if (Fits(n) && Fits(d)) return Reduce(std::int64_t(n), std::int64_t(d), r);
    return Reduce_Wide<Int128, UInt128>(n, d, r);
}

// a + s b for s = +1 or -1. Each cross product is below 2^126 in size, so
// only a sum of two products near 2^126 of the same sign leaves 128 bits
// ((-2^63)/(-2^63) + (-2^63)/(-2^63)); that case is formed over the least
// common denominator instead, where the terms are smaller by the gcd of the
// denominators and the sum always fits.
bool Add_Over_Lcm(Rational a, Rational b, int s, Rational& r);
inline bool Add_Signed(Rational a, Rational b, int s, Rational& r) {
    const Int128 x = Int128(a.Numerator) * b.Denominator;
    const Int128 y = Int128(a.Denominator) * b.Numerator;
    Int128 n;
    if (s > 0 ? __builtin_add_overflow(x, y, &n) : __builtin_sub_overflow(x, y, &n))
        return Add_Over_Lcm(a, b, s, r);
    return Make(n, Int128(a.Denominator) * b.Denominator, r);
}
inline bool Add(Rational a, Rational b, Rational& r) { return Add_Signed(a, b, 1, r); }
inline bool Sub(Rational a, Rational b, Rational& r) { return Add_Signed(a, b, -1, r); }
inline bool Mul(Rational a, Rational b, Rational& r) {
    return Make(Int128(a.Numerator) * b.Numerator, Int128(a.Denominator) * b.Denominator, r);
}
// The caller has checked that a.Denominator * b.Numerator is not 0.
inline bool Div(Rational a, Rational b, Rational& r) {
    return Make(Int128(a.Numerator) * b.Denominator, Int128(a.Denominator) * b.Numerator, r);
}
inline bool Negate(Rational a, Rational& r) { return Make(-Int128(a.Numerator), a.Denominator, r); }

// The value as n/d with d >= 0 (n/0 as 1/0, 0/0 kept), in 128 bits: what the
// ordering relations compare, exactly for every operand.
inline std::pair<Int128, Int128> Ordered(Rational q) {
    Int128 n = q.Numerator, d = q.Denominator;
    if (d == 0) return {n == 0 ? 0 : 1, 0};
    if (d < 0) n = -n, d = -d;
    return {n, d};
}
// Sign of a - b by cross products of the ordered forms.
inline int Compare(Rational a, Rational b) {
    const auto [an, ad] = Ordered(a);
    const auto [bn, bd] = Ordered(b);
    const Int128 l = an * bd, r = bn * ad;  // |each| <= 2^126
    return (l > r) - (l < r);
}
// |a| < |b| by value.
inline bool Abs_Less(Rational a, Rational b) {
    return UInt128(Magnitude(a.Numerator)) * Magnitude(b.Denominator) <
           UInt128(Magnitude(b.Numerator)) * Magnitude(a.Denominator);
}
// a d = b c without reduction.
inline bool Cross_Equal(Rational a, Rational b) {
    return Int128(a.Numerator) * b.Denominator == Int128(a.Denominator) * b.Numerator;
}

// Reports an overflow or a division by zero of the named operation.
void Overflow(const char* operation);
void Zero_Division(const char* operation);

inline Rational Checked(bool ok, Rational r, const char* operation) {
    if (!ok) Overflow(operation);
    return r;
}

}  // namespace Rational_Detail

// ---------------------------------------------------------------------------
// Construction and canonical form

inline Rational Rational_From_I8(std::int64_t n, std::int64_t d) { return {n, d}; }
inline Rational Rational_From_I4(std::int32_t n, std::int32_t d) { return {n, d}; }
inline Rational Rational_Assign_I8(std::int64_t i) { return {i, 1}; }
inline Rational Rational_Assign_I4(std::int32_t i) { return {i, 1}; }

// Greatest common divisor with the sign of b (gcd(4, -6) = -2); gcd(a, 0) = a.
// The one value without a 64-bit result, gcd(-2^63, -2^63) of magnitude
// 2^63, comes back as -2^63, which keeps the sign rule.
std::int64_t Rational_Gcd(std::int64_t a, std::int64_t b);

// Lowest terms, positive denominator: 3/-6 -> -1/2, 0/-5 -> 0/1, -7/0 -> 1/0,
// 0/0 unchanged.
inline Rational Rational_Reduce(Rational q) {
    Rational r;
    return Rational_Detail::Checked(Rational_Detail::Reduce(q.Numerator, q.Denominator, r), r,
                                    "Rational_Reduce");
}

// ---------------------------------------------------------------------------
// Arithmetic: every result reduced. Each division by zero gives 0/1 and
// reports it.

inline Rational Rational_Add(Rational a, Rational b) {
    Rational r;
    return Rational_Detail::Checked(Rational_Detail::Add(a, b, r), r, "Rational_Add");
}
inline Rational Rational_Sub(Rational a, Rational b) {
    Rational r;
    return Rational_Detail::Checked(Rational_Detail::Sub(a, b, r), r, "Rational_Sub");
}
inline Rational Rational_Mul(Rational a, Rational b) {
    Rational r;
    return Rational_Detail::Checked(Rational_Detail::Mul(a, b, r), r, "Rational_Mul");
}
inline Rational Rational_Div(Rational a, Rational b) {
    if (a.Denominator == 0 || b.Numerator == 0) {
        Rational_Detail::Zero_Division("Rational_Div");
        return {0, 1};
    }
    Rational r;
    return Rational_Detail::Checked(Rational_Detail::Div(a, b, r), r, "Rational_Div");
}

inline Rational Rational_Add_Int(Rational q, std::int64_t i) {
    Rational r;
    using Rational_Detail::Int128;
    return Rational_Detail::Checked(
        Rational_Detail::Make(q.Numerator + Int128(q.Denominator) * i, q.Denominator, r), r,
        "Rational_Add_Int");
}
inline Rational Int_Add_Rational(std::int64_t i, Rational q) {
    Rational r;
    using Rational_Detail::Int128;
    return Rational_Detail::Checked(
        Rational_Detail::Make(Int128(q.Denominator) * i + q.Numerator, q.Denominator, r), r,
        "Int_Add_Rational");
}
inline Rational Rational_Sub_Int(Rational q, std::int64_t i) {
    Rational r;
    using Rational_Detail::Int128;
    return Rational_Detail::Checked(
        Rational_Detail::Make(q.Numerator - Int128(q.Denominator) * i, q.Denominator, r), r,
        "Rational_Sub_Int");
}
inline Rational Int_Sub_Rational(std::int64_t i, Rational q) {
    Rational r;
    using Rational_Detail::Int128;
    return Rational_Detail::Checked(
        Rational_Detail::Make(Int128(q.Denominator) * i - q.Numerator, q.Denominator, r), r,
        "Int_Sub_Rational");
}
inline Rational Rational_Mul_Int(Rational q, std::int64_t i) {
    Rational r;
    using Rational_Detail::Int128;
    return Rational_Detail::Checked(Rational_Detail::Make(Int128(q.Numerator) * i, q.Denominator, r), r,
                                    "Rational_Mul_Int");
}
inline Rational Int_Mul_Rational(std::int64_t i, Rational q) {
    Rational r;
    using Rational_Detail::Int128;
    return Rational_Detail::Checked(Rational_Detail::Make(Int128(i) * q.Numerator, q.Denominator, r), r,
                                    "Int_Mul_Rational");
}
inline Rational Rational_Div_Int(Rational q, std::int64_t i) {
    if (i == 0) {
        Rational_Detail::Zero_Division("Rational_Div_Int");
        return {0, 1};
    }
    Rational r;
    using Rational_Detail::Int128;
    return Rational_Detail::Checked(Rational_Detail::Make(q.Numerator, Int128(q.Denominator) * i, r), r,
                                    "Rational_Div_Int");
}
inline Rational Int_Div_Rational(std::int64_t i, Rational q) {
    if (q.Numerator == 0) {
        Rational_Detail::Zero_Division("Int_Div_Rational");
        return {0, 1};
    }
    Rational r;
    using Rational_Detail::Int128;
    return Rational_Detail::Checked(Rational_Detail::Make(Int128(i) * q.Denominator, q.Numerator, r), r,
                                    "Int_Div_Rational");
}

// ---------------------------------------------------------------------------
// Comparisons. The ordering relations compare values (operands reduced, so
// 1/-2 < 0). Equality of two rationals is the cross product a d = b c
// without reduction (4/2 == 2/1); equality with an integer compares the
// value too, so 4/2 == 2 holds and 4/2 != 2 does not.

inline bool Rational_LT(Rational a, Rational b) { return Rational_Detail::Compare(a, b) < 0; }
inline bool Rational_LE(Rational a, Rational b) { return Rational_Detail::Compare(a, b) <= 0; }
inline bool Rational_GT(Rational a, Rational b) { return Rational_Detail::Compare(a, b) > 0; }
inline bool Rational_GE(Rational a, Rational b) { return Rational_Detail::Compare(a, b) >= 0; }
inline bool Rational_EQ(Rational a, Rational b) { return Rational_Detail::Cross_Equal(a, b); }
inline bool Rational_NE(Rational a, Rational b) { return !Rational_Detail::Cross_Equal(a, b); }

inline bool Rational_LT_Int(Rational q, std::int64_t i) { return Rational_LT(q, {i, 1}); }
inline bool Rational_LE_Int(Rational q, std::int64_t i) { return Rational_LE(q, {i, 1}); }
inline bool Rational_GT_Int(Rational q, std::int64_t i) { return Rational_GT(q, {i, 1}); }
inline bool Rational_GE_Int(Rational q, std::int64_t i) { return Rational_GE(q, {i, 1}); }
// A zero denominator is never equal to an integer.
inline bool Rational_EQ_Int(Rational q, std::int64_t i) {
    return q.Denominator != 0 && Rational_Detail::Cross_Equal(q, {i, 1});
}
inline bool Rational_NE_Int(Rational q, std::int64_t i) { return !Rational_EQ_Int(q, i); }

inline bool Int_LT_Rational(std::int64_t i, Rational q) { return Rational_LT({i, 1}, q); }
inline bool Int_LE_Rational(std::int64_t i, Rational q) { return Rational_LE({i, 1}, q); }
inline bool Int_GT_Rational(std::int64_t i, Rational q) { return Rational_GT({i, 1}, q); }
inline bool Int_GE_Rational(std::int64_t i, Rational q) { return Rational_GE({i, 1}, q); }
inline bool Int_EQ_Rational(std::int64_t i, Rational q) { return Rational_EQ_Int(q, i); }
inline bool Int_NE_Rational(std::int64_t i, Rational q) { return Rational_NE_Int(q, i); }

// ---------------------------------------------------------------------------
// Unary operations and conversions

inline Rational Rational_Negate(Rational q) {
    Rational r;
    return Rational_Detail::Checked(Rational_Detail::Negate(q, r), r, "Rational_Negate");
}
// |q| without reduction: the numerator takes the sign of the denominator
// (3/-4 gives -3/-4). |-2^63| does not fit: reported, 0/1.
Rational Rational_Abs(Rational q);
// d/n as it stands (-2/3 gives 3/-2); the reciprocal of zero is reported
// and gives 0/1.
Rational Rational_Reciprocal(Rational q);
// True when the denominator is exactly 1 (4/2 is not an integer here).
inline bool Rational_Is_Integer(Rational q) { return q.Denominator == 1; }

// n/d truncated toward zero. A zero denominator or a quotient beyond the
// 64-bit range is reported and gives 0.
std::int64_t Rational_Int(Rational q);
// Nearest integer, halves away from zero, rounded exactly. A value outside
// the range of the result is reported and gives 0.
std::int32_t Rational_Nint(Rational q);
inline std::int64_t Rational_Nint_To_I8(Rational q) { return Rational_Nint(q); }
std::int64_t Rational_Nint_I8(Rational q);

// Single precision: numerator and denominator converted first, then divided.
inline float Rational_To_Real(Rational q) { return float(q.Numerator) / float(q.Denominator); }
// Double precision: both parts held exactly in the 64-bit mantissa of long
// double, so only the quotient is rounded.
inline double Rational_To_Real_DP(Rational q) {
    return double(static_cast<long double>(q.Numerator) / static_cast<long double>(q.Denominator));
}
inline double Rational_Real(Rational q) { return Rational_To_Real_DP(q); }

// Floored remainder n - d floor(n/d) (sign of d), its low 32 bits.
std::int32_t Rational_Num_Modulo(Rational q);
// Truncated remainder n - d trunc(n/d) (sign of n).
std::int64_t Rational_Num_Mod(Rational q);
// q brought into [0, 1) in one step: -1/3 -> 2/3, 7/3 -> 1/3. A value
// already in range is left exactly as passed (2/4 stays 2/4); a zero
// denominator is reported and q left unchanged.
void Rational_Modulo_One(Rational& q);

// ---------------------------------------------------------------------------
// Fractions from reals, by the continued fraction of the value: the last
// convergent whose denominator is within the bound, or the first whose
// remaining fraction is below the tolerance. A value that is not finite, or
// whose whole part leaves the 64-bit range, is reported and gives 0/1.

// Tolerance 1.0e-6, single-precision arithmetic, bound Max_Denominator.
Rational Rational_Assign_Real_SP(float x);
// Tolerance 1.0e-8, bound Max_Denominator.
Rational Rational_Assign_Real_DP(double x);
// Approximation of q with a denominator at most m (tolerance 1.0e-8). A
// bound below 1 is reported and gives 1/0 (-1/0 for a negative q).
Rational Rational_Approximate(Rational q, std::int64_t m);

// Remainders of q by an integer, computed exactly: truncated (sign of q,
// magnitude below |i|) and floored (sign of i, in [0, i) for i > 0). A zero
// i or a zero denominator is reported and gives 0/1.
Rational Rational_Mod_Int(Rational q, std::int64_t i);
Rational Rational_Floor_Mod_Int(Rational q, std::int64_t i);
// The name the superspace-group code uses for the truncated remainder.
inline Rational Rational_Modulo_Int(Rational q, std::int64_t i) { return Rational_Mod_Int(q, i); }

// ---------------------------------------------------------------------------
// Operators: each family has its rational, rational-integer and
// integer-rational members.

inline Rational operator+(Rational a, Rational b) { return Rational_Add(a, b); }
inline Rational operator+(Rational q, std::int64_t i) { return Rational_Add_Int(q, i); }
inline Rational operator+(std::int64_t i, Rational q) { return Int_Add_Rational(i, q); }
inline Rational operator-(Rational a, Rational b) { return Rational_Sub(a, b); }
inline Rational operator-(Rational q, std::int64_t i) { return Rational_Sub_Int(q, i); }
inline Rational operator-(std::int64_t i, Rational q) { return Int_Sub_Rational(i, q); }
inline Rational operator*(Rational a, Rational b) { return Rational_Mul(a, b); }
inline Rational operator*(Rational q, std::int64_t i) { return Rational_Mul_Int(q, i); }
inline Rational operator*(std::int64_t i, Rational q) { return Int_Mul_Rational(i, q); }
inline Rational operator/(Rational a, Rational b) { return Rational_Div(a, b); }
inline Rational operator/(Rational q, std::int64_t i) { return Rational_Div_Int(q, i); }
inline Rational operator/(std::int64_t i, Rational q) { return Int_Div_Rational(i, q); }
inline Rational operator-(Rational q) { return Rational_Negate(q); }

inline bool operator<(Rational a, Rational b) { return Rational_LT(a, b); }
inline bool operator<(Rational q, std::int64_t i) { return Rational_LT_Int(q, i); }
inline bool operator<(std::int64_t i, Rational q) { return Int_LT_Rational(i, q); }
inline bool operator<=(Rational a, Rational b) { return Rational_LE(a, b); }
inline bool operator<=(Rational q, std::int64_t i) { return Rational_LE_Int(q, i); }
inline bool operator<=(std::int64_t i, Rational q) { return Int_LE_Rational(i, q); }
inline bool operator>(Rational a, Rational b) { return Rational_GT(a, b); }
inline bool operator>(Rational q, std::int64_t i) { return Rational_GT_Int(q, i); }
inline bool operator>(std::int64_t i, Rational q) { return Int_GT_Rational(i, q); }
inline bool operator>=(Rational a, Rational b) { return Rational_GE(a, b); }
inline bool operator>=(Rational q, std::int64_t i) { return Rational_GE_Int(q, i); }
inline bool operator>=(std::int64_t i, Rational q) { return Int_GE_Rational(i, q); }
inline bool operator==(Rational a, Rational b) { return Rational_EQ(a, b); }
inline bool operator==(Rational q, std::int64_t i) { return Rational_EQ_Int(q, i); }
inline bool operator!=(Rational a, Rational b) { return Rational_NE(a, b); }
inline bool operator!=(Rational q, std::int64_t i) { return Rational_NE_Int(q, i); }

// Same numerator and same denominator, as stored (4/2 and 2/1 differ).
inline bool Identical(Rational a, Rational b) {
    return a.Numerator == b.Numerator && a.Denominator == b.Denominator;
}

}  // namespace LTCX_Rational
