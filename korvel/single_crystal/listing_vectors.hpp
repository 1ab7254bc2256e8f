// The magnetic vectors a reflection listing shows: the magnetic structure
// factor Ms and its interaction vector MiV, the part of Ms perpendicular to
// the scattering vector, each as six reals (Re x, Im x, Re y, ...).
#pragma once

#include <array>
#include <complex>
#include <cstddef>

#include "crystal/cell.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

struct Magnetic_Vectors {
    std::array<float, 6> Ms{}, MiV{};
};

// With s = sin(theta)/lambda the unit scattering vector is Hs = position /
// (2 s); v = GR Hs (its direct-cell components), M' = Ms / (a, b, c) and
// p = M'.Hs: MiV = (M' - p v) (a, b, c), Ms less its part along H.
inline Magnetic_Vectors Interaction_Vector(const std::array<std::complex<float>, 3>& ms,
                                           const std::array<float, 3>& position, float s,
                                           const LTCX_Crystal_Metrics::Cell_Type& cell) {
    Magnetic_Vectors m;
    const float t = s > 0.0f ? 0.5f / s : 0.0f;
    std::array<float, 3> hs{}, v{};
    for (int i = 0; i < 3; ++i) hs[std::size_t(i)] = position[std::size_t(i)] * t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v[std::size_t(i)] += cell.GR[std::size_t(i)][std::size_t(j)] * hs[std::size_t(j)];
    std::array<std::complex<float>, 3> mp{};
    std::complex<float> p{};
    for (int i = 0; i < 3; ++i) {
        const float L = cell.lengths[std::size_t(i)];
        mp[std::size_t(i)] = L != 0.0f ? ms[std::size_t(i)] / L : std::complex<float>{};
        p += mp[std::size_t(i)] * hs[std::size_t(i)];
    }
    for (int i = 0; i < 3; ++i) {
        const std::complex<float> w = (mp[std::size_t(i)] - p * v[std::size_t(i)]) * cell.lengths[std::size_t(i)];
        m.Ms[std::size_t(2 * i)] = ms[std::size_t(i)].real();
        m.Ms[std::size_t(2 * i + 1)] = ms[std::size_t(i)].imag();
        m.MiV[std::size_t(2 * i)] = w.real();
        m.MiV[std::size_t(2 * i + 1)] = w.imag();
    }
    return m;
}

// The same for slot `row` of pattern column `col` (Mhv is 3 x slots x patterns).
inline Magnetic_Vectors Reflection_Magnetic_Vectors(const Reflection_Arrays& R, std::size_t row, std::size_t col,
                                                    const std::array<float, 3>& position, float t,
                                                    const LTCX_Crystal_Metrics::Cell_Type& cell) {
    std::array<std::complex<float>, 3> ms{};
    const auto& M = R.Mhv;
    if (M.extent[0] >= 3 && row < M.extent[1] && col < M.extent[2])
        for (std::size_t j = 0; j < 3; ++j) ms[j] = M(j, row, col);
    return Interaction_Vector(ms, position, t, cell);
}

}  // namespace Korvel
