// Test-only symmetry operations: a list of coordinate triplets, or the
// operators the Hall reader gives, expanded into the operations of a group
// modulo lattice translations, so that table tests can check what a row
// implies.
// Translations are held in 24ths of the cell edges, which every table uses.
#pragma once

#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "symmetry/hall_symbol.hpp"
#include "symmetry/lattice.hpp"
#include "math/ascii.hpp"

namespace Test_Symmetry {

using Rot = std::array<std::array<int, 3>, 3>;
using Tr = std::array<int, 3>;  // 24ths

inline int Mod24(int v) { return ((v % 24) + 24) % 24; }

struct Op {
    Rot r{};
    Tr t{};
    auto operator<=>(const Op&) const = default;
};

inline Op Normal(Op a) {
    for (int& v : a.t) v = Mod24(v);
    return a;
}

inline Op Mul(const Op& a, const Op& b) {
    Op c;
    for (int i = 0; i < 3; ++i) {
        int s = a.t[i];
        for (int j = 0; j < 3; ++j) {
            int v = 0;
            for (int k = 0; k < 3; ++k) v += a.r[i][k] * b.r[k][j];
            c.r[i][j] = v;
            s += a.r[i][j] * b.t[j];
        }
        c.t[i] = s;
    }
    return Normal(c);
}

inline Rot Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

// Closure of the generators (each taken modulo whole cell translations).
// Returns nothing when the set grows past any crystallographic group.
inline std::optional<std::vector<Op>> Close(const std::vector<Op>& gens) {
    std::set<Op> group{Op{Identity(), {0, 0, 0}}};
    std::vector<Op> todo(group.begin(), group.end());
    while (!todo.empty()) {
        const Op a = todo.back();
        todo.pop_back();
        for (const Op& g : gens) {
            const Op c = Mul(a, Normal(g));
            if (group.insert(c).second) {
                if (group.size() > 192) return std::nullopt;
                todo.push_back(c);
            }
        }
    }
    return std::vector<Op>(group.begin(), group.end());
}

// --- Hall symbols -----------------------------------------------------------

// Generators of the group of a Hall symbol, from the library's Hall reader:
// its reduced set, the inversion and the centring translations. Nothing when
// the symbol is refused.
inline std::optional<std::vector<Op>> Hall_Generators(std::string_view hall) {
    namespace CS = LTCX_Crystallographic_Symmetry;
    const auto r = CS::Get_SO_from_Hall(hall);
    if (CS::ERR_Symm) return std::nullopt;
    auto in24 = [](float x) { return static_cast<int>(std::lround(24.0f * x)); };
    std::vector<Op> gens;
    for (const auto& op : r.Ops) {
        Op g;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) g.r[i][j] = op.Rotation[i][j];
            g.t[i] = in24(op.Translation[i]);
        }
        gens.push_back(Normal(g));
    }
    if (r.Centre_Code != 1)
        gens.push_back(Normal(
            Op{{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
               {in24(2 * r.Centre_Coord[0]), in24(2 * r.Centre_Coord[1]), in24(2 * r.Centre_Coord[2])}}));
    for (int k = 1; k < CS::Nlat; ++k)
        gens.push_back(
            Normal(Op{Identity(), {in24(CS::Lat_Tr[k][0]), in24(CS::Lat_Tr[k][1]), in24(CS::Lat_Tr[k][2])}}));
    return gens;
}

// --- Coordinate triplets ------------------------------------------------------

// One component such as "-x+1/2", "x-y", "-2x+y", "z-15/8": the coefficients
// of x, y, z and the constant in 24ths.
inline bool Read_Component(std::string_view s, std::array<int, 3>& row, int& constant) {
    row = {0, 0, 0};
    constant = 0;
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i == s.size()) return false;
    while (i < s.size()) {
        int sign = 1;
        if (s[i] == '+' || s[i] == '-') sign = s[i++] == '-' ? -1 : 1;
        int number = -1;
        while (i < s.size() && LTCX_Ascii::Is_Digit(s[i])) {
            number = (number < 0 ? 0 : number * 10) + (s[i++] - '0');
        }
        if (i < s.size() && (s[i] == 'x' || s[i] == 'y' || s[i] == 'z')) {
            row[s[i] - 'x'] += sign * (number < 0 ? 1 : number);
            ++i;
        } else if (number >= 0 && i < s.size() && s[i] == '/') {
            ++i;
            int den = 0;
            while (i < s.size() && LTCX_Ascii::Is_Digit(s[i]))
                den = den * 10 + (s[i++] - '0');
            if (den == 0 || (24 * number) % den != 0) return false;
            constant += sign * 24 * number / den;
        } else if (number >= 0) {
            constant += sign * 24 * number;
        } else {
            return false;
        }
        while (i < s.size() && s[i] == ' ') ++i;
    }
    return true;
}

inline std::optional<Op> Read_Triplet(std::string_view text) {
    Op op;
    std::size_t start = 0;
    for (int k = 0; k < 3; ++k) {
        const std::size_t end = k < 2 ? text.find(',', start) : text.size();
        if (end == std::string_view::npos) return std::nullopt;
        if (!Read_Component(text.substr(start, end - start), op.r[k], op.t[k])) return std::nullopt;
        start = end + 1;
    }
    return op;
}

inline int Determinant(const Rot& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The operations listed in a generator text "x+1/2,y+1/2,z; -x,y,-z".
inline std::optional<std::vector<Op>> Triplet_List(std::string_view list) {
    std::vector<Op> ops;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string_view::npos) end = list.size();
        auto op = Read_Triplet(list.substr(start, end - start));
        if (!op) return std::nullopt;
        ops.push_back(*op);
        start = end + 1;
    }
    return ops;
}

// The whole group modulo whole cells (24ths), or nothing when the set does
// not close into a crystallographic group.
inline std::optional<std::vector<Op>> Full_Group(const std::vector<LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type>& ops,
                                                         int centre, const LTCX_Math::Vec3<float>& coord,
                                                         const std::vector<LTCX_Math::Vec3<float>>& centring) {
    auto in24 = [](float x) { return static_cast<int>(std::lround(24.0f * x)); };
    std::vector<Op> gens;
    for (const auto& s : ops) {
        Op g;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) g.r[i][j] = s.Rotation[i][j];
            g.t[i] = in24(s.Translation[i]);
        }
        gens.push_back(Normal(g));
    }
    if (centre != 1)
        gens.push_back(
            Normal(Op{{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
                                     {in24(2 * coord[0]), in24(2 * coord[1]), in24(2 * coord[2])}}));
    for (const auto& v : centring)
        gens.push_back(
            Normal(Op{Identity(), {in24(v[0]), in24(v[1]), in24(v[2])}}));
    return Close(gens);
}

}  // namespace Test_Symmetry
