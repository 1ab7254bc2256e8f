// CALC_MODE: the calculation mode of each pattern (0 to 18), chosen at
// set-up; it selects the cycle's peak-width and profile routines.
#pragma once

#include <vector>

namespace Korvel {

struct Calc_Mode {
    explicit Calc_Mode(int npatt) : mode(std::size_t(npatt), 0) {}
    std::vector<int> mode;   // mode[n - 1]
    bool operator==(const Calc_Mode&) const = default;
};

}  // namespace Korvel
