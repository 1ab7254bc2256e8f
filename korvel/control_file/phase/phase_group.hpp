// The space group of a phase made from a structure file: the symbol the
// control file's reader builds back to exactly the file's group, or, for a
// group in a setting that no symbol names (an origin moved, axes permuted, a
// centred group on primitive axes), its operators themselves.
#pragma once

#include <string_view>

#include "symmetry/symmetry_records.hpp"

namespace Korvel {

struct Job_State;

// How Set_Phase_Space_Group gave the group.
enum class Phase_Group_Form { Hermann_Mauguin, Hall, Operators };

// Sets the symbol, Symbol_Kind and Isy of phase p, and for operators the
// counts and "SYMM" lines the control-file writer writes, so that reading
// the file builds the group g (its operators in its own axes and origin):
//  - the H-M symbol with its setting ("F d -3 m:1", "R -3 c:H"), else the
//    bare H-M symbol, else "HALL" and a Hall symbol (the record's, or the
//    one its operators spell: "P 4n 2ab -1c" for rutile with its origin
//    moved by c/4), the first that fits its field and builds exactly g;
//  - otherwise Isy -1 with the operators of g, one for each coset of the
//    centring of the symbol written (and Cen 2 with the proper half when g
//    has the inversion at the origin). That symbol gives the Laue class and
//    the centring (the reader generates the reflections from the group the
//    operators make): the largest Laue group, with the centring of g where
//    it is conventional, whose rotations are g's or their negatives and
//    whose centring vectors are g's; "P -1" at the least.
// Of the same symbols, the first that Set_SpaceGroup builds into exactly g
// when given as it stands (a reader that takes a symbol, H-M or Hall,
// without being told which), in at most `width` characters; empty when
// none does.
std::string Rebuilding_Symbol(const LTCX_Crystallographic_Symmetry::Space_Group_Type& g, std::size_t width);

Phase_Group_Form Set_Phase_Space_Group(Job_State& job, int p,
                                       const LTCX_Crystallographic_Symmetry::Space_Group_Type& g);

// Latsym's centring (Nlat, Lat_Tr) of the group as built, not of the
// letter its symbol starts with: a Hall symbol with a change of basis
// ("-P 4 2 (1/2*x+1/2*y,-1/2*x+1/2*y,z)") builds a centred group, "R 3 c:r"
// a primitive one. `symbol` stands in where the group has no lattice type.
void Latsym_Of_Built_Group(const LTCX_Crystallographic_Symmetry::Space_Group_Type& g, std::string_view symbol);

}  // namespace Korvel
