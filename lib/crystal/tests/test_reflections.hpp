// Reference computations of the reflection tests, made straight from a
// group's operators, independently of the routines under test.
#pragma once

#include <array>
#include <set>

#include "symmetry/symmetry_records.hpp"

namespace Test_Reflections {

using Hkl = std::array<int, 3>;

// The images h R under every operator (centring copies included), with -h R
// too when Friedel's law holds.
inline std::set<Hkl> Point_Orbit(const Hkl& h, const LTCX_Crystallographic_Symmetry::Space_Group_Type& g,
                                 bool friedel) {
    std::set<Hkl> orbit;
    for (const auto& op : g.SymOp) {
        Hkl k{};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) k[j] += h[i] * op.Rotation[i][j];
        orbit.insert(k);
        if (friedel) orbit.insert({-k[0], -k[1], -k[2]});
    }
    return orbit;
}

}  // namespace Test_Reflections
