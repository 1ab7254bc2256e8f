// Coordination tables refilled cheaply for a caller that evaluates them many
// times (the annealing optimiser): the whole table, or only the atoms that a
// single moved atom touches.
#pragma once

#include "crystal/distances.hpp"

namespace LTCX_Distances_Angles {

// Neighbours within dist_max of every atom through all Multip operators of
// the group (centring included) and whole-cell translations, into the
// tables made by Allocate_Coord_Tables (max_coord: the most neighbours an
// atom it returned; the slots grow as needed). Slot order per atom:
// partner, operator, t1, t2, t3; images within 0.001 of one already found
// for the same partner are kept once. Neighbour_Trans gets the whole-cell
// translation. The error state is cleared on entry; tables made for fewer
// atoms, or an atom with more than max_coord neighbours (" => Too many
// distances around atom: ..."), set ERR_Geometry and return false; atoms
// from the failing one on then have Neighbour_Count 0.
bool Set_Distance_Table(int max_coord, float dist_max, const Cell_Type& cell,
                        const LTCX_Crystallographic_Symmetry::Space_Group_Type& space_group,
                        const LTCX_Atom_Lists::Atom_List_Type& atoms);

// After atom atom_index (from 1) has moved: rebuilds its list, and in the
// list of every atom that was or now is its neighbour the slots of the moved
// partner, from the tables as they stand (they must describe the positions
// before the move). The result, Neighbour_Trans included, is what
// Set_Distance_Table would give. Errors as above; on too many neighbours
// the failing atom has Neighbour_Count 0.
bool Set_Partial_Distance_Table(int atom_index, int max_coord, float dist_max, const Cell_Type& cell,
                                const LTCX_Crystallographic_Symmetry::Space_Group_Type& space_group,
                                const LTCX_Atom_Lists::Atom_List_Type& atoms);

}  // namespace LTCX_Distances_Angles
