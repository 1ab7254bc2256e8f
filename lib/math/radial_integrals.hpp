// Radial functions of the harmonic-functions module: the closed-form
// Fourier-Bessel transform of Slater-type functions and the spherical Bessel
// functions j_0 .. j_n with their derivatives (Miller's backward recurrence).
#pragma once

#include <span>

#include "math/harmonics.hpp"

namespace LTCX_Harmonic_Functions {

// Integral of r^(n+2) exp(-alpha r) j_l(k r) dr over [0, infinity); 0 when
// n < -1, l < 0 or l > n + 1; +infinity when alpha = k = 0 (it diverges).
float Slater_Bessel_Integral(int n, int l, float alpha, float k);

// j_0(x) .. j_n(x) into sj and their derivatives into dj (both indexed 0 .. n,
// room for n + 1 values). nm is the highest order computed: orders whose
// magnitude would fall below about 1e-200 are not, and are left unchanged.
// Arrays without room: nm = -1, nothing written, the error state set.
void Spherical_Bessel_Set(int n, double x, int& nm, std::span<double> sj, std::span<double> dj);

// 0.5 log10(6.28 n) - n log10(1.36 x / n): about -log10 |J_n(x)| for n >> x.
double Bessel_Envelope(int n, double x);

// The order at which |J_n(x)| falls to about 10^(-mp).
int Bessel_Start_Magnitude(double x, int mp);

// The starting order of the backward recurrence giving mp significant
// digits for the orders up to n.
int Bessel_Start_Precision(double x, int n, int mp);

}  // namespace LTCX_Harmonic_Functions
