// Coordination tables and the distance search: neighbours of every atom of
// an asymmetric unit within a cutoff, with or without standard deviations,
// and the listing of distances and bond angles around each atom.
#pragma once

#include <cmath>
#include <iosfwd>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "crystal/geometry_primitives.hpp"
#include "crystal/restraints_help.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Distances_Angles {

// Slot s (from 1) of atom i (from 1) is stored at (s - 1) + (i - 1) * Max_Coord.
// The slots an atom are as many as the searches needed (at least the
// largest count), not as many as an atom could have: memory follows the
// neighbours found. Slots beyond an atom's count hold 0.
struct Coord_Tables_Type {
    int Num_Atoms = 0;
    int Max_Coord = 0;
    std::vector<int> Neighbour_Count;
    std::vector<int> Neighbour_Atom;
    std::vector<int> Neighbour_Op;
    std::vector<float> Neighbour_Dist;
    std::vector<float> Neighbour_Sigma;
    std::vector<Vec3<float>> Neighbour_Trans;
    // Slots of atom i beyond the first Slots_Written[i - 1] hold 0, as this
    // module's searches leave them: the next search of as many atoms
    // overwrites the rows where they stand and clears only those in front
    // instead of the whole tables. Empty when not known; code that writes
    // slots itself clears it (assigning the tables anew does).
    std::vector<int> Slots_Written;

    std::size_t slot(int s, int i) const {
        return std::size_t(s - 1) + std::size_t(i - 1) * std::size_t(Max_Coord);
    }
    int Count(int i) const { return Neighbour_Count[std::size_t(i - 1)]; }
    int Atom(int s, int i) const { return Neighbour_Atom[slot(s, i)]; }
    int Op(int s, int i) const { return Neighbour_Op[slot(s, i)]; }
    float Dist(int s, int i) const { return Neighbour_Dist[slot(s, i)]; }
    float Sigma(int s, int i) const { return Neighbour_Sigma[slot(s, i)]; }
    const Vec3<float>& Trans(int s, int i) const { return Neighbour_Trans[slot(s, i)]; }
};

// The largest fractional coordinate (in cells from the origin) a search
// takes: beyond it a single-precision position no longer places an atom
// within a useful fraction of a cell. Readers of structure files refuse
// such coordinates where they read them; the searches refuse them too.
inline constexpr float Max_Fractional_Coordinate = 1000.0f;
inline bool Is_Fractional_Coordinate(float x) { return std::fabs(x) <= Max_Fractional_Coordinate; }
inline bool Is_Fractional_Position(const Vec3<float>& x) {
    return Is_Fractional_Coordinate(x[0]) && Is_Fractional_Coordinate(x[1]) && Is_Fractional_Coordinate(x[2]);
}

// The tables of the last search (module state: one search at a time).
inline Coord_Tables_Type Coord_Tables;

// Tables of n_atoms atoms, every count 0 and no slots yet (the searches add
// them as they find neighbours). max_coord = max(n_atoms * n_ops,
// trunc((dist_max / 0.4)^3)): the most neighbours a search gives one atom
// before it reports too many distances; capped so that a huge cutoff cannot
// overflow it.
void Allocate_Coord_Tables(int n_atoms, int n_ops, float dist_max, int& max_coord);
void Deallocate_Coord_Tables();

// Distances up to dist_max around every atom, through the operators of the
// group and its centring vectors; angles between neighbours up to
// angle_dist_max are listed (not stored) when a listing is asked for.
// ERR_Geometry is set when an atom has more neighbours than the max_coord
// of Allocate_Coord_Tables (its count and those after it 0), and, with
// every count 0 and nothing listed, when a position is no fraction of a cell (Is_Fractional_Position)
// or the cutoff spans more than 2^24 cells around an atom (a tiny cell or a
// huge cutoff).
void Calc_Distances_Angles(float dist_max, float angle_dist_max, const Cell_Type& cell,
                           const LTCX_Crystallographic_Symmetry::Space_Group_Type& space_group,
                           const LTCX_Atom_Lists::Atom_List_Type& atoms, std::ostream* out = nullptr);

// The same search through all operators of the general position, with the
// standard deviations of the distances and angles from those of the cell
// (in its own Cartesian frame) and of the positions.
void Calc_Distances_Angles_Sigma(float dist_max, float angle_dist_max, const Cell_Type& cell,
                                 const LTCX_Crystallographic_Symmetry::Space_Group_Type& space_group,
                                 const LTCX_Atom_Lists::Atom_List_Type& atoms, std::ostream* out = nullptr);
// With a restraints help file and/or the CIF geometry text. The file is put
// in place only when the search completes; a search that fails leaves an
// earlier file as it was and writes no CIF loops.
void Calc_Distances_Angles_Sigma(float dist_max, float angle_dist_max, const Cell_Type& cell,
                                 const LTCX_Crystallographic_Symmetry::Space_Group_Type& space_group,
                                 const LTCX_Atom_Lists::Atom_List_Type& atoms, std::ostream* out,
                                 const Restraint_Options& restraints);

}  // namespace LTCX_Distances_Angles
