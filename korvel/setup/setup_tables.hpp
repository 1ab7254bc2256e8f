// Tables that the run set-up fills: numerical peak shapes, intensity-
// correction tables and the agreement sums of each pattern.
#pragma once

#include <array>
#include <vector>

#include "run/bounds.hpp"

namespace Korvel {

// INPR numerical peak shapes of NPR points (from the .shp file).
// NUM_PROFILE of profile code 8: Shape[j][i] is the value at abscissa
// NP_X[i] (in FWHM units, ascending) for the angle NP_ANGLES[j].
struct Numerical_Profiles {
    std::array<std::array<float, NPR>, INPR> Shape{};
    int NP_NPTS = 0, NP_NANG = 0;
    std::array<float, NPR> NP_X{};
    std::array<float, INPR> NP_ANGLES{};
    bool operator==(const Numerical_Profiles&) const = default;
};

// The intensity-correction table of a pattern (from its .cor file).
struct Correction_Table {
    std::array<int, 3> Header{0, 1, 1};
    std::array<std::array<float, 2>, NPRC> Pair = Ones();
    static std::array<std::array<float, 2>, NPRC> Ones() {
        std::array<std::array<float, 2>, NPRC> a{};
        for (auto& p : a) p = {1.0f, 1.0f};
        return a;
    }
    bool operator==(const Correction_Table&) const = default;
};

struct Setup_Tables {
    explicit Setup_Tables(int npatt)
        : correction(std::size_t(npatt)), r_factor_sums(std::size_t(npatt)) {}
    Numerical_Profiles profiles;
    std::vector<Correction_Table> correction;        // correction[n - 1]
    std::vector<std::array<double, N_R_FACTOR_SUMS>> r_factor_sums;  // per pattern
    bool operator==(const Setup_Tables&) const = default;
};

}  // namespace Korvel
