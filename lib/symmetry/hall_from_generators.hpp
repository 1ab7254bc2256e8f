// The Hall symbol of a group built from operators, and its setting in the
// settings table.
#pragma once

#include <span>
#include <string>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// Writes the Hall symbol (lattice part and up to four rotation terms, no
// change of basis) of the group whose reduced set SymOp[0..Num_Ops-1],
// Lattice_Type, Centre_Code and Centre_Coord are set, and looks it up among
// the settings: a row names the group only when the row's group, in its
// setting, has exactly these operators (centre and centring included), so a
// group in a setting of no row (an origin moved, axes permuted, a centred
// group on primitive axes) is not found. Found: the record takes the row's number, symbols, Laue
// class, point group, setting code and asymmetric unit, "Tabulated Setting".
// Not found: HM_Symbol "Unknown", Setting_Code "Gen.", "Non-standard
// Setting", the rest kept. hall_text (when given) receives the symbol, with
// one blank in front of an acentric one, in 40 characters.
//
// In a centric group every improper operator of the reduced set is named by
// its proper partner (the product with the inversion), so the inversion is
// written once, in the lattice part or in the centre term.
//
// More than four terms: " Error in generators", nothing changed. The
// error state is not cleared on entry.
void Get_HallSymb_from_Gener(Space_Group_Type& spg, std::string* hall_text = nullptr);
inline void Get_HallSymb_from_Gener(Space_Group_Type& spg, std::string& hall_text) {
    Get_HallSymb_from_Gener(spg, &hall_text);
}

// The row (from 1) of the settings table whose group, in its setting, is the
// group of this reduced set (centre and centring included); 0 when none is.
// lattice is the lattice letter; centring (null vector first) serves "Z".
int Find_Setting_Row(std::span<const Symmetry_Operator_Type> ops, int centre_code, const Vec3<float>& centre,
                     char lattice, std::span<const Vec3<float>> centring = {});
// True when rows r1 and r2 (from 1) hold the same group in the same setting.
bool Same_Setting(int r1, int r2);

}  // namespace LTCX_Crystallographic_Symmetry
