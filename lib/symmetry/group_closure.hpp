// Group closure from generators.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// Closes the num_ops generators in rot/tr into their space group and splits
// it as the group record keeps it: the centring translations (lattice index
// 1..8 for P A B C I R F Z, lattice_symbol the letter), the inversion
// (centre_code 1 acentric, 2 at the origin, 0 at centre_coord) and the
// reduced set, written back into rot/tr (identity first, translations in
// [0,1)), num_ops its size. num_gen counts the generators that are neither
// a pure translation, an inversion nor a repeat. The module lattice state is
// set for the lattice found; centring, when given, receives the centring
// vectors without the null vector. Translations must be multiples of 1/24.
// Failures set ERR_Symm (cleared on entry).
void Get_SO_from_Gener(int& crystal_code, int& centre_code, int& ibravl, int& num_ops,
                       std::span<Mat3<int>> rot, std::span<Vec3<float>> tr, std::string& bravais,
                       Vec3<float>& centre_coord, int& num_gen, std::string& lattice_symbol,
                       int* num_centring = nullptr, std::vector<Vec3<float>>* centring = nullptr);

}  // namespace LTCX_Crystallographic_Symmetry
