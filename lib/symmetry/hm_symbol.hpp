// Hermann-Mauguin symbols: the grammar check of their symmetry directions
// and the reduced operator set of the group a symbol names.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// Direction table: row i (0..2) a symmetry direction, column j (0..3) a
// position within that part of the symbol, blank beyond its end; upper case.
using HM_Directions = std::array<std::array<char, 4>, 3>;

bool Is_Axis(char c);   // 1 to 6
bool Is_Digit(char c);  // 0 to 9
bool Is_Plane(char c);  // A B C D M N
bool Is_Xyz(char c);    // x y z, either case

// Checks the characters of the directions (allowed set, no fivefold axis,
// no repeats, no axis glued to a plane or a plane to an axis, one plane at
// most, screw pairs in order). Clears ERR_Symm on entry, sets it on the
// first rule that fails.
void Check_Symbol_HM(const HM_Directions& d);

// The reduced operator set of an H-M symbol ("P 21/C", "I 41/A M D",
// "F D -3 M"; any case, the first 20 characters read): crystal-system code,
// centre code (1 acentric, 2 inversion at the origin), lattice index (P 1,
// A 2, B 3, C 4, I 5, R 6, F 7; 0 when the first letter is none of them),
// operator count, rotations and translations (room for 24 operators; the
// identity first, translations in [0,1)) and Bravais symbol. Sets the module
// lattice state. Failures set ERR_Symm (cleared on entry).
void Get_SO_from_HMS(int& crystal_code, int& centre_code, int& ibravl, int& num_ops, std::span<Mat3<int>> rot,
                     std::span<Vec3<float>> tr, std::string& bravais, std::string_view symbol);

// Reduces the n translations into [0,1); the centre code becomes 2 minus
// the acentric flag when asked for.
void Mod_Trans(int n, int acentric, std::span<Vec3<float>> tr, int* centre_code = nullptr);

}  // namespace LTCX_Crystallographic_Symmetry
