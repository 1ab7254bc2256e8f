// Debye functions D_n(x) = (n / x^n) * integral_0^x t^n / (e^t - 1) dt.
//
// Orders 1 to 4 in double precision by Chebyshev series below x = 4 and
// exponential sums above it; any order n >= 1 for |x| <= 2 pi by the
// Bernoulli series near 0 and Gauss-Legendre quadrature beyond. Bad input sets the module error state (ERR_MathGen) and
// gives 0; these routines never clear the state.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "math/math_general.hpp"

namespace LTCX_Math_General {

inline constexpr std::size_t Debye_Terms = 19;

// Chebyshev coefficients of D_n(x) + n x / (2 (n + 1)) in t = x^2/8 - 1 on
// 0 <= x <= 4 (first term halved), indexed 0..18.
extern const std::array<double, Debye_Terms> ADEB1, ADEB2, ADEB3, ADEB4;

// a(0)/2 + a(1) T1(t) + ... + a(n) Tn(t), for t in [-1, 1]. Needs n + 1
// coefficients; with fewer (or n < 0) it reports and gives 0.
double Cheval(int n, std::span<const double> a, double t);

double Debye1(double x);
double Debye2(double x);
double Debye3(double x);
double Debye4(double x);

// Any order n >= 1, |x| <= 2 pi: the Bernoulli series up to |x| = 1.5,
// beyond it (where twelve terms of the series are too few) a 64-point
// Gauss-Legendre quadrature of the defining integral.
double Debyen(int n, double x);

// Order and argument select the method.
double Debye_dp(int n, double x);
float Debye_sp(int n, float x);
inline double Debye(int n, double x) { return Debye_dp(n, x); }
inline float Debye(int n, float x) { return Debye_sp(n, x); }

}  // namespace LTCX_Math_General
