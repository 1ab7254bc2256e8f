// Distances below a cutoff without rotations: all atoms of a cell under
// whole-cell translations and lattice centring (P1_dist, filling the cell
// atom tables), and the listing of the distances of an asymmetric unit
// under its full space group (List_Distances, printing only).
#pragma once

#include <iosfwd>

#include "crystal/cell_atom_tables.hpp"
#include "crystal/distances.hpp"

namespace LTCX_Distances_Angles {

// Neighbours of every atom of cell_atoms (sized by Allocate_Cell_Atoms)
// within dist_max through the centring vectors and whole-cell translations:
// Neighbour_Count/Atom/Dist/X (X the translation carrying the extremity atom
// onto the image) and the list of distinct bonds (N_Bonds, Bond_Dist,
// Bond_Type). With out: every distance and the neighbouring matrix. Clears
// ERR_Geometry; an atom with more than 3 nint(0.74048 (dist_max/1.1)^3)
// distances, or more than the tables' slots, sets "Too many connected
// atoms! in sub. P1_dist" and returns false at once; tables too small for
// N_Atoms also set it.
bool P1_dist(float dist_max, const Cell_Type& cell,
             const LTCX_Crystallographic_Symmetry::Space_Group_Type& space_group,
             LTCX_Atom_Lists::Cell_Atoms_Type& cell_atoms, std::ostream* out = nullptr);

// Every distance below dist_max of each atom of the asymmetric unit, through
// the operators of one lattice point (the inverted half included for every
// centric group), the centring vectors and whole-cell translations.
void List_Distances(std::ostream& out, float dist_max, const Cell_Type& cell,
                    const LTCX_Crystallographic_Symmetry::Space_Group_Type& space_group,
                    const LTCX_Atom_Lists::Atom_List_Type& atoms);

}  // namespace LTCX_Distances_Angles
