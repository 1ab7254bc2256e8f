// PHASE_PARAMS: value, code and parameter number of the MPAR non-atomic
// parameters of each phase in each pattern, the phase index fastest, so one
// pattern's NPHT x MPAR entries form one contiguous slot.
#pragma once

#include <cstdint>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

struct Phase_Params {
    explicit Phase_Params(int npatt)
        : value(std::size_t(NPHT) * MPAR * npatt), code(value.size()), number(value.size()) {}
    std::vector<float> value, code;
    std::vector<std::int32_t> number;
    static constexpr std::size_t Slot_Size = std::size_t(NPHT) * MPAR;
    // Storage index of parameter k (1 to MPAR) of phase p in pattern n.
    static std::size_t Index(int p, int k, int n) {
        return std::size_t(p - 1) + NPHT * (std::size_t(k - 1) + MPAR * std::size_t(n - 1));
    }
    // Parameters with a name of their own.
    static constexpr int Scale = 1, U = 3, V = 4, W = 5, X = 15;
    bool operator==(const Phase_Params&) const = default;
};

}  // namespace Korvel
