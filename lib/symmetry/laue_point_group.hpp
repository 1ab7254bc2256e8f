// Laue classes and point groups: the numbers of their symbols, the test for
// hexagonal axes, and the Laue class and point group of a space group.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "symmetry/symmetry_records.hpp"
#include "symmetry/symmetry_symbols.hpp"

namespace LTCX_Crystallographic_Symmetry {

// Position (from 1) of a symbol in Laue_Class_Symbols / Point_Group_Symbols,
// leading blanks ignored and case significant; the other spellings give the
// position of the class they spell (m3 -> 13, m3m -> 14; m3 -> 36, m3m -> 39,
// -3m1 -> 23). 0 when the symbol is not in the list.
int Get_Laue_Num(std::string_view laue_text);
int Get_PointGroup_Num(std::string_view pg_text);

// The symbol of a number (1..16, 1..41); a number outside sets ERR_Symm and
// leaves the text alone. Both clear ERR_Symm on entry.
void Get_Laue_Str(int laue_num, std::string& laue_text);
void Get_PointGroup_Str(int pg_num, std::string& pg_text);

// True when one of the generators after the first has a column 1 or 2 whose
// absolute values add up to more than 1 (a rotation of hexagonal axes).
bool Is_Hexa(int ng, std::span<const Mat3<int>> ss);

// Laue class and point group of g from its reduced set, its Centre_Code and
// the axes its rotations are referred to. The orientation of the symbol
// (mm2/m2m/2mm, -42m/-4m2, 312/321, 31m/3m1, -62m/-6m2) is read from the
// whole point group, so the order of the operators does not matter. A
// trigonal group on rhombohedral axes gets the classes "-3 R" and "-3m R".
// No operators, a rotation of no crystallographic order or a set that is not
// a crystallographic point group set ERR_Symm and leave both texts blank.
// Lattice_Type is read for tetragonal groups: the symbols -42m and -4m2 refer
// to the P or I cell, so a C or F cell swaps them.
void Get_Laue_PG(const Space_Group_Type& g, std::string& laue_text, std::string& pg_text);

}  // namespace LTCX_Crystallographic_Symmetry
