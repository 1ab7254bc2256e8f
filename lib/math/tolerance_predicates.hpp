// Tolerance predicates: is a number zero, integral, equal to another, are
// two vectors proportional, where is the largest or smallest element.
//
// Real comparisons are absolute: a difference d counts as zero when
// |d| <= the tolerance. Most tests read Epss / Epss_dp at each call;
// Is_Null_Vector and Is_Diagonal_Matrix use the fixed 1.0e-5 (single) and
// 1.0e-8 (double).
//
// The routines with an order argument n look at the leading n elements only.
// When n exceeds what an argument holds the answer is false: the arrays are
// never read past their end, and a comparison that cannot be made is not
// reported as a success. None of them touches the error state.
#pragma once

#include <cmath>
#include <complex>
#include <span>
#include <type_traits>

#include "math/math_general.hpp"
#include "math/matrix.hpp"

namespace LTCX_Math_General {

using Complex_sp = std::complex<float>;

// ---- zero and integral ----------------------------------------------------

inline bool NegligibleR(float x) { return std::abs(x) <= Epss; }
// The modulus is formed in double precision and rounded to single.
inline float Modulus_sp(Complex_sp z) {
    const double re = z.real(), im = z.imag();
    return float(std::sqrt(re * re + im * im));
}
inline bool NegligibleC(Complex_sp z) { return Modulus_sp(z) <= Epss; }
inline bool Negligible(float x) { return NegligibleR(x); }
inline bool Negligible(Complex_sp z) { return NegligibleC(z); }

// x within Epss of its nearest integer (halves away from zero). A value too
// large for any fraction is integral; NaN and infinities are not.
// The distance to the nearest integer is taken from the truncated value
// (exact below 2^23, resp. 2^52; beyond, every finite value is integral),
// which the compiler keeps inline where a call to round would not be.
inline bool Zbelongn(float x) {
    const float ax = std::abs(x);
    if (!(ax < 8388608.0f)) return std::isfinite(x) && 0.0f <= Epss;
    const float d = ax - float(static_cast<int>(ax));
    return (d < 1.0f - d ? d : 1.0f - d) <= Epss;
}
inline bool Zbelongn_dp(double x) {
    const double ax = std::abs(x);
    if (!(ax < 4503599627370496.0)) return std::isfinite(x) && 0.0 <= Epss_dp;
    const double d = ax - double(static_cast<long long>(ax));
    return (d < 1.0 - d ? d : 1.0 - d) <= Epss_dp;
}
bool Zbelongv(std::span<const float> v);
bool Zbelongv_dp(std::span<const double> v);
bool Zbelongm(const LTCX_Math::Matrix<float>& a);
bool Zbelongm_dp(const LTCX_Math::Matrix<double>& a);
bool Zbelongm(const LTCX_Math::Mat3<float>& a);
bool Zbelongm_dp(const LTCX_Math::Mat3<double>& a);

inline bool Zbelong(float x) { return Zbelongn(x); }
inline bool Zbelong(double x) { return Zbelongn_dp(x); }
inline bool Zbelong(std::span<const float> v) { return Zbelongv(v); }
inline bool Zbelong(std::span<const double> v) { return Zbelongv_dp(v); }
inline bool Zbelong(const LTCX_Math::Matrix<float>& a) { return Zbelongm(a); }
inline bool Zbelong(const LTCX_Math::Matrix<double>& a) { return Zbelongm_dp(a); }
inline bool Zbelong(const LTCX_Math::Mat3<float>& a) { return Zbelongm(a); }
inline bool Zbelong(const LTCX_Math::Mat3<double>& a) { return Zbelongm_dp(a); }

// ---- proportional vectors -------------------------------------------------

// True when the first n components of a and b are proportional: the first
// significant components stand at the same place and a(k) - c b(k) is
// negligible for every k, with c the ratio there. n <= 0 gives true, and so
// do two vectors that are both negligible over the first n components.
bool Co_Linear_R(std::span<const float> a, std::span<const float> b, int n);
bool Co_Linear_C(std::span<const Complex_sp> a, std::span<const Complex_sp> b, int n);
bool Co_Linear_I(std::span<const int> a, std::span<const int> b, int n);
inline bool Co_Linear(std::span<const float> a, std::span<const float> b, int n) { return Co_Linear_R(a, b, n); }
inline bool Co_Linear(std::span<const Complex_sp> a, std::span<const Complex_sp> b, int n) { return Co_Linear_C(a, b, n); }
inline bool Co_Linear(std::span<const int> a, std::span<const int> b, int n) { return Co_Linear_I(a, b, n); }

// ---- equality -------------------------------------------------------------

bool Equal_Vector_I(std::span<const int> a, std::span<const int> b, int n);
bool Equal_Vector_R(std::span<const float> a, std::span<const float> b, int n);
// Same size and every component equal (within Epss for reals).
bool Equal_Vector_I_Full(std::span<const int> a, std::span<const int> b);
bool Equal_Vector_R_Full(std::span<const float> a, std::span<const float> b);
inline bool Equal_Vector(std::span<const int> a, std::span<const int> b, int n) { return Equal_Vector_I(a, b, n); }
inline bool Equal_Vector(std::span<const float> a, std::span<const float> b, int n) { return Equal_Vector_R(a, b, n); }
inline bool Equal_Vector(std::span<const int> a, std::span<const int> b) { return Equal_Vector_I_Full(a, b); }
inline bool Equal_Vector(std::span<const float> a, std::span<const float> b) { return Equal_Vector_R_Full(a, b); }

// The leading n x n blocks, column by column.
bool Equal_Matrix_I(const LTCX_Math::Matrix<int>& a, const LTCX_Math::Matrix<int>& b, int n);
bool Equal_Matrix_R(const LTCX_Math::Matrix<float>& a, const LTCX_Math::Matrix<float>& b, int n);
bool Equal_Matrix_I(const LTCX_Math::Mat3<int>& a, const LTCX_Math::Mat3<int>& b, int n);
bool Equal_Matrix_R(const LTCX_Math::Mat3<float>& a, const LTCX_Math::Mat3<float>& b, int n);
// Every element of a against b; b must be at least as large as a (false
// otherwise). The shapes are not compared.
bool Equal_Matrix_I_Full(const LTCX_Math::Matrix<int>& a, const LTCX_Math::Matrix<int>& b);
bool Equal_Matrix_R_Full(const LTCX_Math::Matrix<float>& a, const LTCX_Math::Matrix<float>& b);
bool Equal_Matrix_I_Full(const LTCX_Math::Mat3<int>& a, const LTCX_Math::Mat3<int>& b);
bool Equal_Matrix_R_Full(const LTCX_Math::Mat3<float>& a, const LTCX_Math::Mat3<float>& b);

template <class M> inline bool Equal_Matrix(const M& a, const M& b, int n) {
    if constexpr (std::is_same_v<M, LTCX_Math::Matrix<int>> || std::is_same_v<M, LTCX_Math::Mat3<int>>)
        return Equal_Matrix_I(a, b, n);
    else
        return Equal_Matrix_R(a, b, n);
}
template <class M> inline bool Equal_Matrix(const M& a, const M& b) {
    if constexpr (std::is_same_v<M, LTCX_Math::Matrix<int>> || std::is_same_v<M, LTCX_Math::Mat3<int>>)
        return Equal_Matrix_I_Full(a, b);
    else
        return Equal_Matrix_R_Full(a, b);
}

// ---- null vectors and diagonal matrices (fixed tolerances) -----------------

bool Is_Null_Vector_I(std::span<const int> v);
bool Is_Null_Vector_R(std::span<const float> v);   // |v(i)| <= 1.0e-5
bool Is_Null_Vector_D(std::span<const double> v);  // |v(i)| <= 1.0e-8
inline bool Is_Null_Vector(std::span<const int> v) { return Is_Null_Vector_I(v); }
inline bool Is_Null_Vector(std::span<const float> v) { return Is_Null_Vector_R(v); }
inline bool Is_Null_Vector(std::span<const double> v) { return Is_Null_Vector_D(v); }

// Every element off the diagonal, over the whole (possibly rectangular) matrix.
bool Is_Diagonal_Matrix_I(const LTCX_Math::Matrix<int>& a);
bool Is_Diagonal_Matrix_R(const LTCX_Math::Matrix<float>& a);
bool Is_Diagonal_Matrix_D(const LTCX_Math::Matrix<double>& a);
inline bool Is_Diagonal_Matrix(const LTCX_Math::Matrix<int>& a) { return Is_Diagonal_Matrix_I(a); }
inline bool Is_Diagonal_Matrix(const LTCX_Math::Matrix<float>& a) { return Is_Diagonal_Matrix_R(a); }
inline bool Is_Diagonal_Matrix(const LTCX_Math::Matrix<double>& a) { return Is_Diagonal_Matrix_D(a); }
bool Is_Diagonal_Matrix(const LTCX_Math::Mat3<int>& a);
bool Is_Diagonal_Matrix(const LTCX_Math::Mat3<float>& a);
bool Is_Diagonal_Matrix(const LTCX_Math::Mat3<double>& a);

// ---- limits ---------------------------------------------------------------

// limits(0, i) <= x(i) <= limits(1, i) for the first n components: row 1 of
// the 2 x n table holds the lower bounds, row 2 the upper ones. A NaN fails.
bool In_Limits_Int(int n, const LTCX_Math::Matrix<int>& limits, std::span<const int> x);
bool In_Limits_sp(int n, const LTCX_Math::Matrix<float>& limits, std::span<const float> x);
bool In_Limits_dp(int n, const LTCX_Math::Matrix<double>& limits, std::span<const double> x);
inline bool In_Limits(int n, const LTCX_Math::Matrix<int>& l, std::span<const int> x) { return In_Limits_Int(n, l, x); }
inline bool In_Limits(int n, const LTCX_Math::Matrix<float>& l, std::span<const float> x) { return In_Limits_sp(n, l, x); }
inline bool In_Limits(int n, const LTCX_Math::Matrix<double>& l, std::span<const double> x) { return In_Limits_dp(n, l, x); }

// ---- extreme positions ----------------------------------------------------

// Position (from 1) of the first largest / smallest element. An empty vector
// gives 1, and so does one whose elements never beat the start value (all NaN).
int Imaxloc_I(std::span<const int> v);
int Imaxloc_R(std::span<const float> v);
int Imaxloc_D(std::span<const double> v);
int Iminloc_I(std::span<const int> v);
int Iminloc_R(std::span<const float> v);
int Iminloc_D(std::span<const double> v);
inline int Imaxloc(std::span<const int> v) { return Imaxloc_I(v); }
inline int Imaxloc(std::span<const float> v) { return Imaxloc_R(v); }
inline int Imaxloc(std::span<const double> v) { return Imaxloc_D(v); }
inline int Iminloc(std::span<const int> v) { return Iminloc_I(v); }
inline int Iminloc(std::span<const float> v) { return Iminloc_R(v); }
inline int Iminloc(std::span<const double> v) { return Iminloc_D(v); }

}  // namespace LTCX_Math_General
