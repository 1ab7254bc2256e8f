// The Fourier filter of the background and its two transforms.
#include "update/fourier_filter.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>

#include "math/fft_packed.hpp"
#include "state/messages.hpp"

namespace Korvel {

// The transforms are the library's; the names stay for this program's callers.
void Radix2_FFT(float* y, int mc, int sign) { LTCX_FFT::Radix2_FFT(y, mc, sign); }
void COMPLEX_FFT(float* y, int mc, int sign) { LTCX_FFT::Complex_FFT(y, mc, sign); }
void REAL_FFT(float* y, int m, int sign) { LTCX_FFT::Real_FFT(y, m, sign); }

int Fourier_Filter_Length(int n, float w) {
    // Never shorter than the values themselves (a negative width would cut them).
    const double target = std::max(double(n), std::trunc(double(n) + 2.0 * double(w)));
    long m = 2;
    while (double(m) < target && m < (1L << 30)) m *= 2;
    return int(m);
}

void Fourier_Filter_Kernel(float* y, int n, float w) {
    const int m = Fourier_Filter_Length(n, w);
    const double half = double(m / 2);
    const double c = (double(w) / m) * (double(w) / m);
    std::fill(y + std::max(n, 0), y + m, 0.0f);
    if (m < 4) {
        // Two values: the mean and the alternating term.
        const float s = y[0] + y[1], a = y[0] - y[1];
        const float wa = float(std::max(0.0, 1.0 - double(w) * w / 4.0));
        y[0] = 0.5f * (s + wa * a);
        y[1] = 0.5f * (s - wa * a);
        return;
    }
    REAL_FFT(y, m, 1);
    y[0] = float(y[0] / half);
    float f = 1.0f;
    for (int k = 1; k < m / 2; ++k) {
        if (std::fabs(f) <= 1.0e-8f) {
            y[2 * k] = y[2 * k + 1] = 0.0f;
            continue;
        }
        f = float(std::max(0.0, (1.0 - double(k) * double(k) * c) / half));
        y[2 * k] *= f;
        y[2 * k + 1] *= f;
    }
    y[1] *= float(std::max(0.0, (1.0 - double(w) * w / 4.0) / half));
    REAL_FFT(y, m, -1);
}

void FOURIER_FILTER(Job_State& job, float* y, int n, float w, int m_max) {
    if (Fourier_Filter_Length(n, w) > m_max) {
        STOP_WARNING(job, "=> Too many points for Fourier filtering!", true);
        return;
    }
    Fourier_Filter_Kernel(y, n, w);
}

}  // namespace Korvel
