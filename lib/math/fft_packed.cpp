// The packed real transform and the complex transform it is built on.
#include "math/fft_packed.hpp"

#include <cmath>
#include <complex>
#include <span>
#include <utility>

#include "math/fft.hpp"

namespace LTCX_FFT {

// Radix-2 transform for lengths beyond the library's split-radix range:
// bit reversal, then passes of doubling length, twiddles by the
// trigonometric recurrence in double precision.
void Radix2_FFT(float* y, int mc, int sign) {
    const long n = 2L * mc;
    for (long i = 0, j = 0; i < n; i += 2) {
        if (j > i) {
            std::swap(y[j], y[i]);
            std::swap(y[j + 1], y[i + 1]);
        }
        long m = mc;
        while (m >= 2 && j >= m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
    for (long mmax = 2; n > mmax; mmax <<= 1) {
        const long step = mmax << 1;
        const double theta = sign * (2.0 * M_PI / double(mmax));
        const double wtemp = std::sin(0.5 * theta), wpr = -2.0 * wtemp * wtemp, wpi = std::sin(theta);
        double wr = 1.0, wi = 0.0;
        for (long m = 0; m < mmax; m += 2) {
            const float fr = float(wr), fi = float(wi);
            for (long i = m; i < n; i += step) {
                const long j = i + mmax;
                const float tr = fr * y[j] - fi * y[j + 1];
                const float ti = fr * y[j + 1] + fi * y[j];
                y[j] = y[i] - tr;
                y[j + 1] = y[i + 1] - ti;
                y[i] += tr;
                y[i + 1] += ti;
            }
            const double t = wr;
            wr = t * wpr - wi * wpi + wr;
            wi = wi * wpr + t * wpi + wi;
        }
    }
}

namespace {
constexpr int Split_Radix_Max = 1 << 20;
}  // namespace

void Complex_FFT(float* y, int mc, int sign) {
    if (mc < 2) return;
    if (mc > Split_Radix_Max) return Radix2_FFT(y, mc, sign);
    // The library's forward transform has the exponent -i; its inverse has
    // +i and the factor 1/mc, which the callers do not expect.
    std::span<Complex> a(reinterpret_cast<Complex*>(y), std::size_t(mc));
    if (sign < 0) {
        Split_Radix_FFT(a);
    } else {
        Split_Radix_FFT(a, "INV");
        const float s = float(mc);
        for (auto& c : a) c *= s;
    }
}

void Real_FFT(float* y, int m, int sign) {
    // 1-based as the packing is written: d[1] .. d[m].
    float* d = y - 1;
    const float c1 = 0.5f;
    float c2;
    double theta = M_PI / double(m >> 1);
    if (sign == 1) {
        c2 = -0.5f;
        Complex_FFT(y, m >> 1, 1);
    } else {
        c2 = 0.5f;
        theta = -theta;
    }
    const double wtemp = std::sin(0.5 * theta), wpr = -2.0 * wtemp * wtemp, wpi = std::sin(theta);
    double wr = 1.0 + wpr, wi = wpi;
    const int np3 = m + 3;
    for (int i = 2; i <= (m >> 2); ++i) {
        const int i1 = i + i - 1, i2 = i1 + 1, i3 = np3 - i2, i4 = i3 + 1;
        const float h1r = c1 * (d[i1] + d[i3]), h1i = c1 * (d[i2] - d[i4]);
        const float h2r = -c2 * (d[i2] + d[i4]), h2i = c2 * (d[i1] - d[i3]);
        const float fr = float(wr), fi = float(wi);
        d[i1] = h1r + fr * h2r - fi * h2i;
        d[i2] = h1i + fr * h2i + fi * h2r;
        d[i3] = h1r - fr * h2r + fi * h2i;
        d[i4] = -h1i + fr * h2i + fi * h2r;
        const double t = wr;
        wr = t * wpr - wi * wpi + wr;
        wi = wi * wpr + t * wpi + wi;
    }
    const float h1r = d[1];
    if (sign == 1) {
        d[1] = h1r + d[2];
        d[2] = h1r - d[2];
    } else {
        d[1] = c1 * (h1r + d[2]);
        d[2] = c1 * (h1r - d[2]);
        Complex_FFT(y, m >> 1, -1);
    }
}

}  // namespace LTCX_FFT
