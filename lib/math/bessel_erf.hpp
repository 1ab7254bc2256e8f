// Bessel functions of the first kind, the error function and factorials, in
// single precision (polynomial and rational forms evaluated in double and
// rounded at the end). Plain closed formulas: no state, no allocation.
#pragma once

#include "math/math_general.hpp"

namespace LTCX_Math_General {

float Bessj0(float x);
float Bessj1(float x);
// Jn(x) of integer order; a negative order gives (-1)^n J|n|(x).
float Bessj(int n, float x);

float Erf(float x);

// n! as a 32-bit integer: 0 for n > 12 (13! does not fit), 1 for n < 1.
int Factorial(int n);
// n! in single and double precision; 1 for n <= 0, infinite past 34! and 170!.
float Factorial_sp(int n);
double Factorial_dp(int n);

}  // namespace LTCX_Math_General
