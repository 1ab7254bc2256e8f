// Magnetic CIF files (.mcif): the reader builds a cell, a magnetic space
// group (completed from the operators of the file) and the magnetic atoms
// with their moments; the writer writes the same three records back.
//
// The reader takes the older underscore tags and the newer dotted ones of
// the magnetic CIF dictionary side by side, and its own writer's operator
// tags; values may be quoted or not, tags in any order and case. Every
// failure goes to ERR_MagSym with the file and line; a file of an
// incommensurate structure (superspace operators) is refused so.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "formats/structure_records.hpp"
#include "magnetic/magnetic_records.hpp"

namespace LTCX_Magnetic_Symmetry {

using LTCX_Atom_Lists::Magnetic_Atom_List_Type;
using LTCX_Crystal_Metrics::Cell_Type;

// The cell is filled only when the file gives cell tags (Magnetic_Cell).
void Readn_Set_Magnetic_Structure_MCIF(std::string_view file_name, Cell_Type& cell,
                                       Magnetic_Space_Group_Type& g, Magnetic_Atom_List_Type& atoms);
// The same from lines already in memory (their name is used in messages).
void Readn_Set_Magnetic_Structure_MCIF(const LTCX_Structure_Files::File_Lines_Type& lines, Cell_Type& cell,
                                       Magnetic_Space_Group_Type& g, Magnetic_Atom_List_Type& atoms);

// The web address written in the header of magnetic CIF files; blank
// writes none.
inline std::string MCIF_Web_Address;

// The magnetic cell is written when g.Magnetic_Cell, otherwise `cell` when
// given. Labels and values are written whole, fields separated by blanks.
void Write_Magnetic_Structure_MCIF(std::ostream& out, const Cell_Type& magnetic_cell,
                                   const Magnetic_Space_Group_Type& g, const Magnetic_Atom_List_Type& atoms,
                                   const Cell_Type* cell = nullptr);

// The <j0> label of a form-factor symbol: J + rare earth + charge (3 by
// default) when that row exists, else M + element + charge (2 by default,
// 3 for a rare earth): Mn3+ -> MMN3, Ho3+ -> JHO3, Sm3+ -> MSM3, Fe -> MFE2.
// Rare earths are told by the element symbol at the start.
std::string Write_Magnetic_Form_Code(std::string_view symbol);

}  // namespace LTCX_Magnetic_Symmetry
