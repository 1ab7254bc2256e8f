// Synthetic energy landscapes on a grid over one cell, first index fastest.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace Valdris_Test {

inline std::vector<float> Landscape(const std::array<int, 3>& n, const std::function<double(double, double, double)>& e) {
    std::vector<float> m(std::size_t(n[0]) * std::size_t(n[1]) * std::size_t(n[2]));
    for (int k = 0; k < n[2]; ++k)
        for (int j = 0; j < n[1]; ++j)
            for (int i = 0; i < n[0]; ++i)
                m[std::size_t(i) + std::size_t(n[0]) * (std::size_t(j) + std::size_t(n[1]) * std::size_t(k))] =
                    float(e(double(i) / n[0], double(j) / n[1], double(k) / n[2]));
    return m;
}

// Low along lines x = y = 0.5 (a channel along c), a along a at 1.0 eV more.
inline double Channel_And_Network(double x, double y, double z) {
    const double pi2 = 2.0 * M_PI;
    return std::cos(pi2 * x) + std::cos(pi2 * y) + 0.5 * std::cos(pi2 * z);
}

}  // namespace Valdris_Test
