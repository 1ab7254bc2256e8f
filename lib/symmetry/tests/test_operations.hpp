// Test-only symmetry operations: just enough to expand a Hall symbol or a
// list of coordinate triplets into the operations of a group modulo lattice
// translations, so that table tests can check what a row implies.
// Translations are held in 24ths of the cell edges, which every table uses.
#pragma once

#include <array>
#include <cctype>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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

inline Rot Permuted(const Rot& rz, int times) {
    // Axis z carried to x (once) or to y (twice): x->y->z->x.
    Rot r = rz;
    for (int n = 0; n < times; ++n) {
        Rot s{};
        const int sigma[3] = {1, 2, 0};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) s[sigma[i]][sigma[j]] = r[i][j];
        r = s;
    }
    return r;
}

inline std::optional<Rot> Hall_Rotation(int order, char axis, char previous_axis) {
    Rot rz{};
    switch (order) {
        case 1:
            return Identity();
        case 2:
            rz = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
            break;
        case 3:
            rz = {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};
            break;
        case 4:
            rz = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
            break;
        case 6:
            rz = {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
            break;
        default:
            return std::nullopt;
    }
    if (axis == 'z') return rz;
    if (axis == 'x') return Permuted(rz, 1);
    if (axis == 'y') return Permuted(rz, 2);
    if (axis == '*') {
        if (order != 3) return std::nullopt;
        return Rot{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
    }
    if (axis == '\'' || axis == '"') {
        if (order != 2) return std::nullopt;
        const Rot d = axis == '\'' ? Rot{{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}}
                                   : Rot{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
        // Face diagonals perpendicular to the preceding axis.
        if (previous_axis == 'x') return Permuted(d, 1);
        if (previous_axis == 'y') return Permuted(d, 2);
        return d;
    }
    return std::nullopt;
}

// Generators of a Hall symbol (lattice, optional inversion, matrix symbols,
// optional origin shift in twelfths); nothing when the symbol is not read.
inline std::optional<std::vector<Op>> Hall_Generators(std::string_view hall) {
    std::string text(hall);
    Tr shift{0, 0, 0};
    if (const auto open = text.find('('); open != std::string::npos) {
        const auto close = text.find(')', open);
        if (close == std::string::npos) return std::nullopt;
        std::istringstream in(text.substr(open + 1, close - open - 1));
        for (int& v : shift) {
            if (!(in >> v)) return std::nullopt;
            v *= 2;
        }
        text.erase(open);
    }
    std::istringstream words(text);
    std::string lattice;
    if (!(words >> lattice)) return std::nullopt;
    std::vector<Op> gens;
    bool centric = false;
    if (lattice.size() == 2 && lattice[0] == '-') {
        centric = true;
        lattice.erase(0, 1);
    }
    if (lattice.size() != 1) return std::nullopt;
    std::vector<Tr> centring;
    switch (lattice[0]) {
        case 'P':
            break;
        case 'A':
            centring = {{0, 12, 12}};
            break;
        case 'B':
            centring = {{12, 0, 12}};
            break;
        case 'C':
            centring = {{12, 12, 0}};
            break;
        case 'I':
            centring = {{12, 12, 12}};
            break;
        case 'R':
            centring = {{16, 8, 8}, {8, 16, 16}};
            break;
        case 'F':
            centring = {{0, 12, 12}, {12, 0, 12}, {12, 12, 0}};
            break;
        default:
            return std::nullopt;
    }
    std::vector<Op> ops;  // the operations that the origin shift moves
    if (centric) ops.push_back({{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 0}});
    std::string word;
    int index = 0, previous_order = 0;
    char previous_axis = 'z';
    while (words >> word) {
        std::size_t i = 0;
        bool improper = false;
        if (word[i] == '-') improper = true, ++i;
        if (i >= word.size() || !std::isdigit(static_cast<unsigned char>(word[i]))) return std::nullopt;
        const int order = word[i++] - '0';
        int screw = 0;
        if (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) screw = word[i++] - '0';
        char axis = 0;
        Tr t{0, 0, 0};
        for (; i < word.size(); ++i) {
            const char c = word[i];
            switch (c) {
                case 'x':
                case 'y':
                case 'z':
                case '\'':
                case '"':
                case '*':
                    axis = c;
                    break;
                case 'a':
                    t[0] += 12;
                    break;
                case 'b':
                    t[1] += 12;
                    break;
                case 'c':
                    t[2] += 12;
                    break;
                case 'n':
                    t[0] += 12, t[1] += 12, t[2] += 12;
                    break;
                case 'u':
                    t[0] += 6;
                    break;
                case 'v':
                    t[1] += 6;
                    break;
                case 'w':
                    t[2] += 6;
                    break;
                case 'd':
                    t[0] += 6, t[1] += 6, t[2] += 6;
                    break;
                default:
                    return std::nullopt;
            }
        }
        if (axis == 0) {
            if (index == 0)
                axis = 'z';
            else if (index == 1 && order == 2)
                axis = (previous_order == 2 || previous_order == 4) ? 'x' : '\'';
            else if (index == 2 && order == 3)
                axis = '*';
            else
                axis = 'z';
        }
        auto r = Hall_Rotation(order, axis, previous_axis);
        if (!r) return std::nullopt;
        if (screw != 0) {
            const int along = axis == 'x' ? 0 : axis == 'y' ? 1 : axis == 'z' ? 2 : -1;
            if (along < 0) return std::nullopt;
            t[along] += 24 * screw / order;
        }
        if (improper)
            for (auto& row : *r)
                for (int& v : row) v = -v;
        ops.push_back({*r, t});
        if (axis == 'x' || axis == 'y' || axis == 'z') previous_axis = axis;
        previous_order = order;
        ++index;
    }
    for (Op op : ops) {
        // (I, V) (R, t) (I, -V): t + V - R V.
        for (int k = 0; k < 3; ++k) {
            int rv = 0;
            for (int j = 0; j < 3; ++j) rv += op.r[k][j] * shift[j];
            op.t[k] += shift[k] - rv;
        }
        gens.push_back(op);
    }
    for (const Tr& c : centring) gens.push_back({Identity(), c});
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
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            number = (number < 0 ? 0 : number * 10) + (s[i++] - '0');
        }
        if (i < s.size() && (s[i] == 'x' || s[i] == 'y' || s[i] == 'z')) {
            row[s[i] - 'x'] += sign * (number < 0 ? 1 : number);
            ++i;
        } else if (number >= 0 && i < s.size() && s[i] == '/') {
            ++i;
            int den = 0;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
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

}  // namespace Test_Symmetry
