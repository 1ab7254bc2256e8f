// Transforms of float arrays in place, in the packed order of the
// filters that call them (the background filter of the refinement program
// and the plotter's smoothing):
//
// Real_FFT(y, m, +1): F_k = sum_j y_j exp(+2 pi i j k / m) of m real values
// (m a power of two, m >= 4), packed in place: y[0] = F_0, y[1] = F_{m/2},
// y[2k], y[2k+1] = Re, Im F_k for k = 1 .. m/2 - 1. Real_FFT(y, m, -1)
// inverts it, returning m/2 times the values.
// Complex_FFT(y, mc, sign): mc complex values as (re, im) pairs, exponent
// sign `sign`, unscaled (the split-radix transform, radix 2 beyond 2^20).
#pragma once

namespace LTCX_FFT {

void Complex_FFT(float* y, int mc, int sign);
void Radix2_FFT(float* y, int mc, int sign);
void Real_FFT(float* y, int m, int sign);

}  // namespace LTCX_FFT
