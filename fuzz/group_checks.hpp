// Properties of a built group for the fuzz targets of the group builders:
// its operator list is a group (every product of an operator with a
// generator is in it, modulo whole cells), as the builder's record says.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "symmetry/symmetry_records.hpp"

namespace Korvel_Fuzz {

// An operator as one number: its rotation (entries -8..7) and its
// translations in thousandths of the cell, modulo 1.
inline std::uint64_t Operator_Key(const LTCX_Math::Mat3<int>& r, const LTCX_Math::Vec3<double>& t) {
    std::uint64_t k = 0;
    for (const auto& row : r)
        for (int v : row) k = k << 4 | std::uint64_t((std::clamp(v, -8, 7) + 8) & 15);
    for (double x : t) {
        const long m = std::lround((x - std::floor(x)) * 1000.0) % 1000;
        k = k * 1000 + std::uint64_t(m);
    }
    return k;
}

// True when the first Multiplicity operators of g are a group: distinct,
// the identity among them, and the product of each with each of the
// reduced set, the first inverted one and the centring copies among them.
inline bool Operators_Form_Group(const LTCX_Crystallographic_Symmetry::Space_Group_Type& g) {
    const int n = g.Multiplicity;
    if (n < 1 || int(g.SymOp.size()) < n) return false;
    std::vector<std::uint64_t> keys;
    keys.reserve(std::size_t(n));
    for (int k = 0; k < n; ++k) {
        const auto& op = g.SymOp[std::size_t(k)];
        keys.push_back(Operator_Key(op.Rotation, {op.Translation[0], op.Translation[1], op.Translation[2]}));
    }
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return false;
    if (!std::binary_search(keys.begin(), keys.end(), Operator_Key({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0})))
        return false;
    // The generators of the list: its reduced set, its first inverted
    // operator and the first operator of each centring block.
    std::vector<int> gens;
    for (int k = 0; k < std::min(g.Num_Ops, n); ++k) gens.push_back(k);
    const int block = (g.Centre_Code == 1 ? 1 : 2) * std::max(g.Num_Ops, 1);
    if (g.Centre_Code != 1 && g.Num_Ops < n) gens.push_back(g.Num_Ops);
    for (int k = block; k < n; k += block) gens.push_back(k);
    for (int i = 0; i < n; ++i)
        for (int j : gens) {
            const auto& a = g.SymOp[std::size_t(i)];
            const auto& b = g.SymOp[std::size_t(j)];
            LTCX_Math::Mat3<int> r{};
            LTCX_Math::Vec3<double> t{};
            for (int p = 0; p < 3; ++p) {
                t[p] = a.Translation[p];
                for (int q = 0; q < 3; ++q) {
                    for (int k = 0; k < 3; ++k) r[p][q] += a.Rotation[p][k] * b.Rotation[k][q];
                    t[p] += a.Rotation[p][q] * double(b.Translation[q]);
                }
            }
            if (!std::binary_search(keys.begin(), keys.end(), Operator_Key(r, t))) return false;
        }
    return true;
}

}  // namespace Korvel_Fuzz
