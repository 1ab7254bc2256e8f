// The point operations of the cubic (48) and hexagonal (24) holohedries with
// their texts in several notations, the search of an integer rotation among
// them, and the Seitz and Shubnikov symbols of (magnetic) operators.
//
// Family: the cubic tables serve groups not on hexagonal axes, the hexagonal
// ones groups on hexagonal axes; routines that need a family read Hex_Axes.
// Rows are numbered from 1 as the tables count them (row n is element n - 1).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// Rows 1-24: the proper rotations of the cubic holohedry; rows 25-36 those of
// the hexagonal holohedry on hexagonal axes. Row n is element n - 1.
const std::array<Mat3<int>, 36>& Rotation_Table();

// Cubic rows 1-24 are rotation-table rows 1-24, rows 25-48 their negatives;
// hexagonal rows 1-12 are rotation-table rows 25-36, rows 13-24 their negatives.
extern const std::array<std::string_view, 48> Rotation_Texts_Cub;   // 10 characters
extern const std::array<std::string_view, 24> Rotation_Texts_Hex;   // 14
extern const std::array<std::string_view, 48> Element_Symbols_Cub;  // 14
extern const std::array<std::string_view, 24> Element_Symbols_Hex;
extern const std::array<std::string_view, 48> Kovalev_Numbers_Cub;  // "h1" .. "h48", 3
extern const std::array<std::string_view, 24> Kovalev_Numbers_Hex;
extern const std::array<std::string_view, 48> Kovalev_Symbols_Cub;  // 11
extern const std::array<std::string_view, 24> Kovalev_Symbols_Hex;  // 7
// Group-theory (Bradley-Cracknell style) symbols, 5 characters: E, C_2z, C_31+
// (threefold axes numbered as cubic rows 5-8), C_2a..C_2f (twofold axes along
// [110], [1-10], [101], [011], [-101], [01-1]), I, s_x (mirrors), S_61-
// (= I C_31+), S_4z+ (= I C_4z-); hexagonal: C_6+, C'21..C'23 (twofolds along
// a, b, a+b), C''21..C''23 (along [120], [210], [1-10]), s_h, s_d and s_v.
extern const std::array<std::string_view, 48> BC_Symbols_Cub;
extern const std::array<std::string_view, 24> BC_Symbols_Hex;
// 72 entries: the 48 cubic rows, then the 24 hexagonal rows.
extern const std::array<std::string_view, 72> Moment_Texts;        // 19 characters
extern const std::array<std::string_view, 72> Displacement_Texts;  // Moment_Texts with D for M
extern const std::array<int, 72> Seitz_Rows;
// In Seitz-row order.
extern const std::array<std::string_view, 48> Seitz_Symbols_Cub;  // 8 characters
extern const std::array<std::string_view, 24> Seitz_Symbols_Hex;  // 5
extern const std::array<std::string_view, 48> Seitz_Xyz_Cub;      // 8
extern const std::array<std::string_view, 24> Seitz_Xyz_Hex;      // 10

inline constexpr std::array<float, 16> Fraction_Values = {
    0.0f,   0.5f,   1.0f / 3.0f, 2.0f / 3.0f, 0.25f, 0.75f, 1.0f / 6.0f, 5.0f / 6.0f,
    0.125f, 0.375f, 0.625f,      0.875f,      1.0f,  2.0f,  3.0f,        4.0f};
inline constexpr std::array<std::string_view, 16> Fraction_Texts = {" 0 ", "1/2", "1/3", "2/3", "1/4", "3/4",
                                                                    "1/6", "5/6", "1/8", "3/8", "5/8", "7/8",
                                                                    "1  ", "2  ", "3  ", "4  "};

// n when sim is rotation-table row n (first_row <= n <= last_row), -n when it
// is minus that row (proper rotations first, then lower rows), 0 when neither;
// then ERR_Symm is set. Clears ERR_Symm on entry. A range outside 1..36 is
// reported the same way.
void SearchOp(const Mat3<int>& sim, int first_row, int last_row, int& isl);

// The row of the family Hex_Axes selects (1-48 cubic, 1-24 hexagonal), 0 when
// the rotation is not there (ERR_Symm set by the search).
int Family_Row(const Mat3<int>& sim);
int SearchOp(const Mat3<int>& sim, int first_row, int last_row);

// The action on a magnetic moment ("(-Mx,-My, Mz)      "), searched over
// all 36 rows. Blank when nothing is found (ERR_Symm set).
void DecodMatMag(const Mat3<int>& sim, std::string& xyzop);
// The element symbol ("  2 ( 0, 0, z)") of the family Hex_Axes selects, and
// the same followed by " -> " and the Kovalev number. Blank when not found.
void Get_SymEl(const Mat3<int>& sim, std::string& symbel);
void Get_SymKov(const Mat3<int>& sim, std::string& symbkov);

// "{-x,-y, z|  0   0  1/2}" for a family row (1-48 cubic, 1-24 hexagonal);
// only the characters up to the closing brace are written (seitz grows when
// shorter). A component that is not one of the 16 tabulated fractions in
// absolute value is left out. A row outside the family leaves seitz alone.
void Get_Seitz(int rot_row, const Vec3<float>& tr, std::string& seitz);
// "(2z|0,0,1/2)" for a Seitz row of the family, with "'" for time reversal
// (time_rev = -1). A row outside the family gives a blank text.
void Get_Seitz_Symbol(int seitz_row, int time_rev, const Vec3<float>& tr, std::string& seitz);
// "(-x,y+1/2,-z;-u,v,-w)", or with moment_form "-x,y+1/2,-z -mx,my,-mz +1";
// inv (when given) receives +1 without and -1 with time reversal.
void Get_Shubnikov_Operator_Symbol(const Mat3<int>& mat, const Mat3<int>& mom, const Vec3<float>& tr,
                                   std::string& shubsymb, bool moment_form = false, int* inv = nullptr);

}  // namespace LTCX_Crystallographic_Symmetry
