// The text report of an atom list with its principal-axes analysis, and the
// binary atom list that follows the cell record in the map and diagram
// files: a 32-bit count and one 599-byte record per atom, little-endian,
// without framing (the stream layout every caller uses).
#pragma once

#include <iosfwd>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"

namespace LTCX_Atom_Lists {

inline constexpr int Bin_Atom_Record_Size = 599;

// Level 0: positions, Biso, occupancy and multiplicity; level 1 adds moment,
// charge and the active flag; other levels only the anisotropic table. With
// a cell the anisotropic atoms get their U, B or betas and the eigen analysis.
void Write_Atom_List(const Atom_List_Type& list, int level, std::ostream& out,
                     const LTCX_Crystal_Metrics::Cell_Type* cell = nullptr);
void Write_Atom_List(const Atom_List_Type& list, int level = 0);  // the standard output

void Write_Bin_Atom_List(const Atom_List_Type& list, std::ostream& out);

// ok false on a count that is negative or larger than the rest of the
// stream can hold, or on a record cut short; the atoms read before keep
// their values, the others their defaults. A count of 0 leaves the list's
// records as they were.
void Read_Bin_Atom_List(Atom_List_Type& list, std::istream& in, bool& ok);

}  // namespace LTCX_Atom_Lists
