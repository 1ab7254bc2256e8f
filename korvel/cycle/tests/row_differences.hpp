// The derivative row of one parameter against differences of the values,
// for the tests of the profile routines: central ones, or at a width of 0
// that is not taken below it the one-sided (-3 y(0) + 4 y(h) - y(2h)) / 2h,
// exact to second order as a central one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace Korvel::Testing {

// y0 and an: the values and rows (point fastest) at v; compute() the
// values at the v it holds. Within 1 % of the row's largest entry, beside
// what the single-precision rounding of the values lets the differences
// resolve.
template <class Compute>
void Expect_Row_As_Differences(Compute compute, const std::vector<float>& y0, const std::vector<float>& an,
                               std::size_t p, float& v, float h, bool one_sided) {
    const std::size_t npts = y0.size();
    const float keep = v;
    v = keep + h;
    const std::vector<float> y1 = compute();
    v = one_sided ? keep + 2.0f * h : keep - h;
    const std::vector<float> y2 = compute();
    v = keep;
    float big = 0.0f, worst = 0.0f;
    std::size_t at = 0;
    for (std::size_t i = 0; i < npts; ++i) {
        const float num = one_sided ? (-3.0f * y0[i] + 4.0f * y1[i] - y2[i]) / (2.0f * h) : (y1[i] - y2[i]) / (2.0f * h);
        const float a = an[i + npts * p];
        big = std::max({big, std::fabs(a), std::fabs(num)});
        if (std::fabs(a - num) > worst) worst = std::fabs(a - num), at = i;
    }
    const float ymax = *std::max_element(y0.begin(), y0.end());
    const float noise = 8.0f * 6.0e-8f * ymax * (one_sided ? 4.0f : 1.0f) / (2.0f * h);
    EXPECT_GT(big, 1.0e-2f * ymax);
    EXPECT_LE(worst, 1.0e-2f * big + noise) << "largest " << big << ", worst at point " << at + 1 << " analytic "
                                            << an[at + npts * p];
}

}  // namespace Korvel::Testing
