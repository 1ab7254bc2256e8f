// The work state of the H-M reader shared by the symbol reading and the
// operator rules of each crystal system; internal to the library.
#pragma once

#include <span>

#include "symmetry/hm_symbol.hpp"

namespace LTCX_Crystallographic_Symmetry::HM_Rules {

struct Work {
    HM_Directions d{};
    int ndir = 0;  // parts after the lattice letter
    char lattice = 'P';
    int acentric = 1;
    int n = 1;
    std::span<Mat3<int>> R;
    std::span<Vec3<float>> t;
    // The operator the product step applies after the first h operators.
    Mat3<int> G{};
    Vec3<float> g{};
    int h = 0;  // 0: no product step

    // Character at direction i, position j, both from 1.
    char c(int i, int j) const { return d[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]; }
    Mat3<int>& Rk(int k) { return R[static_cast<std::size_t>(k - 1)]; }
    Vec3<float>& tk(int k) { return t[static_cast<std::size_t>(k - 1)]; }
};

// Each returns false (with ERR_Symm set) for a symbol it cannot act on.
bool Triclinic(Work& w);
bool Monoclinic(Work& w);
bool Orthorhombic(Work& w);
bool Tetragonal(Work& w);
bool Trigonal_Hexagonal(Work& w);
bool Cubic(Work& w);

}  // namespace LTCX_Crystallographic_Symmetry::HM_Rules
