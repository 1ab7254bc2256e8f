// Low-pass filtering of a sequence in Fourier space, and the two transforms
// it uses, in the packed order and scaling their callers rely on.
//
// REAL_FFT(y, m, +1): F_k = sum_j y_j exp(+2 pi i j k / m) of m real values
// (m a power of two, m >= 4), packed in place: y[0] = F_0, y[1] = F_{m/2},
// y[2k], y[2k+1] = Re, Im F_k for k = 1 .. m/2 - 1. REAL_FFT(y, m, -1)
// inverts it, returning m/2 times the values.
// COMPLEX_FFT(y, mc, sign): mc complex values as (re, im) pairs, exponent
// sign `sign`, unscaled.
#pragma once

#include <span>

namespace Korvel {

struct Job_State;

void COMPLEX_FFT(float* y, int mc, int sign);
// The radix-2 form COMPLEX_FFT takes beyond the library's lengths (2^20).
void Radix2_FFT(float* y, int mc, int sign);
void REAL_FFT(float* y, int m, int sign);

// The padded length m: the smallest power of two, at least 2, not below
// int(n + 2 w).
int Fourier_Filter_Length(int n, float w);

// Filters y[0 .. n-1] in place with the weights max(0, 1 - (k w / m)^2);
// y must hold Fourier_Filter_Length(n, w) values, y[n ..] are work space.
void Fourier_Filter_Kernel(float* y, int n, float w);

// The same for a caller whose array holds m_max values: a longer padded
// length stops the run (" => Too many points for Fourier filtering!").
void FOURIER_FILTER(Job_State& job, float* y, int n, float w, int m_max);

}  // namespace Korvel
