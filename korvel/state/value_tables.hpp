// The atom-by-reflection tables of the value-only kernels: per phase, for
// every reflection row h of a range h_hi down to h_lo and every atom j of
// the phase, the scattering factor (f' included) and, for magnetic atoms,
// the magnetic form factor at row (h_hi - h) Nat + j. Their extent is the
// run's MaxPOINT (the limit the preparation checks), but they are tables of
// their own: the point arrays keep the patterns' variances.
#pragma once

#include <array>
#include <vector>

#include "state/bounds.hpp"

namespace Korvel {

struct Atom_Refl_Table {
    int pattern = 0, h_hi = 0, h_lo = 1, nat = 0;
    bool ready = false;
    std::vector<float> f, fm;   // [(h_hi - h) * nat + j - 1]
    // The row of reflection h (atom j of the phase at [j - 1]).
    const float* F_Row(int h) const { return f.data() + std::size_t(h_hi - h) * std::size_t(nat); }
    const float* Fm_Row(int h) const { return fm.data() + std::size_t(h_hi - h) * std::size_t(nat); }
    bool Holds(int pattern_, int h) const { return ready && pattern == pattern_ && h <= h_hi && h >= h_lo; }
    bool operator==(const Atom_Refl_Table&) const = default;
};

struct Value_Tables {
    std::array<Atom_Refl_Table, NPHT> phase{};   // phase[p - 1]
    bool operator==(const Value_Tables&) const = default;
};

}  // namespace Korvel
