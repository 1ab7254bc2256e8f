// STFAC_KERNEL_CODES: the per-phase codes that select a phase's structure-
// factor routine, as read from its phase lines; phase[p - 1].
#pragma once

#include <array>

#include "run/bounds.hpp"

namespace Korvel {

struct Stfac_Codes {
    int Jbt = 0;   // structure type
    int Isy = 0;   // -2: basis functions
    int Hel = 0;   // 2: helix
    bool operator==(const Stfac_Codes&) const = default;
};

struct Stfac_Kernel_Codes {
    std::array<Stfac_Codes, NPHT> phase{};
    bool operator==(const Stfac_Kernel_Codes&) const = default;
};

}  // namespace Korvel
