// The special reflections of the profile blocks: h, k, l and nvk of each
// special reflection of a phase in a pattern. Made at the first phase and
// pattern that has any, with room for at least 200 per phase and pattern,
// and made larger (keeping its entries) when a later one has more; the
// reset of a job releases it.
#pragma once

#include <array>
#include <vector>

namespace Korvel {

struct Special_Reflections {
    int room = 0, phases = 0, patterns = 0;   // extents of the table, 0 while released
    // hkl_nvk[(r - 1) + room * ((p - 1) + phases * (n - 1))]
    std::vector<std::array<int, 4>> hkl_nvk;
    bool operator==(const Special_Reflections&) const = default;
};

}  // namespace Korvel
