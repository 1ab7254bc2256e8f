// The five-point smoothing and the parabolic Fourier window of the
// observed counts. The transforms are the library's packed ones.
#include <algorithm>
#include <cmath>
#include <vector>

#include "math/fft_packed.hpp"
#include "spectrel2006/analysis/analysis.hpp"

namespace Spectrel2006 {

void Smooth_SG5(std::span<float> y, std::vector<float>& work) {
    const std::size_t n = y.size();
    if (n < 5) return;
    work.assign(y.begin(), y.end());
    for (std::size_t i = 2; i + 2 < n; ++i)
        y[i] = (-3 * work[i - 2] + 12 * work[i - 1] + 17 * work[i] + 12 * work[i + 1] - 3 * work[i + 2]) / 35;
}

int Fourier_Window_Length(int n, float w) {
    const int t = int(2.0f * float(n) + 2.0f * w);
    int m = 2;
    while (m < t) m *= 2;
    return m;
}

void Fourier_Window_Filter(std::span<float> y, float w, std::vector<float>& a) {
    const int n = int(y.size());
    if (n < 2) return;  // the end copies need two values
    const int m = Fourier_Window_Length(n, w), half = m / 2;
    a.assign(std::size_t(m), 0.0f);
    std::copy(y.begin(), y.end(), a.begin());
    const float c = (w / float(m)) * (w / float(m));
    if (half >= 4) {
        LTCX_FFT::Real_FFT(a.data(), half, 1);
    } else {
        // Two values: the mean and the alternating term, packed as the transform does.
        const float s = a[0] + a[1], d = a[0] - a[1];
        a[0] = s, a[1] = d;
    }
    const float nn = float(half);
    a[0] = a[0] / nn;
    float f = 1.0f;
    for (int j = 1; j < half; ++j) {
        float& re = a[std::size_t(2 * j)];
        float& im = a[std::size_t(2 * j + 1)];
        if (std::fabs(f) <= 1.0e-8f) {
            re = im = 0.0f;
            continue;
        }
        f = std::max(0.0f, (1.0f - c * float(j) * float(j)) / nn);
        re *= f;
        im *= f;
    }
    a[1] = a[1] * std::max(0.0f, (1.0f - 0.25f * w * w) / nn);
    if (half >= 4) {
        LTCX_FFT::Real_FFT(a.data(), half, -1);
    } else {
        const float s = a[0], d = a[1];
        a[0] = 0.5f * (s + d), a[1] = 0.5f * (s - d);
    }
    for (int i = 1; i < n - 1; ++i) y[std::size_t(i)] = 2.0f * a[std::size_t(i)];
    y[0] = y[1];
    y[std::size_t(n - 1)] = y[std::size_t(n - 2)];
}

}  // namespace Spectrel2006
