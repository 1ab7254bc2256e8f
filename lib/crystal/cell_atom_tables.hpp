// The table of all atoms of a unit cell with their neighbour slots and bond
// list; conversions to and from atom lists; bond-type texts and bond valences.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Atom_Lists {

// Slot s (from 1) of atom i (from 1) at (s - 1) + (i - 1) * Max_Coord.
struct Cell_Atoms_Type {
    int N_Atoms = 0;
    int Max_Coord = 0;  // neighbour slots per atom
    std::vector<std::string> Label;
    std::vector<Vec3<float>> X;
    std::vector<float> Charge;
    std::vector<float> Moment;
    std::vector<std::array<float, 10>> Free;
    std::vector<int> Neighbour_Count;
    std::vector<int> Neighbour_Atom;
    std::vector<float> Neighbour_Dist;
    std::vector<Vec3<float>> Neighbour_X;
    int N_Bonds = 0;
    std::vector<float> Bond_Dist;
    std::vector<std::string> Bond_Type;

    int Room() const { return int(Label.size()); }  // atoms the table can hold
};

// n x m atoms, max(n x m, nint(0.74048 (d_max / 1.1)^3)) slots each. The
// arrays are always sized afresh, so a table allocated before for fewer
// atoms is never written beyond its end.
void Allocate_Cell_Atoms(int n, int m, float d_max, Cell_Atoms_Type& cell_atoms);
// Releases the arrays; N_Atoms and N_Bonds keep their values.
void Deallocate_Cell_Atoms(Cell_Atoms_Type& cell_atoms);

// Every distinct image of every atom. Conventional: images differing by a
// centring vector are distinct atoms; otherwise they are one. A table too
// small for the images sets ERR_Atoms and holds the atoms that fitted.
// Images within tolerance Angstrom (modulo the lattice) are one atom; without
// a cell they are measured in the Nominal_Cell.
void Expand_Atoms_To_Cell_Atoms(std::ostream* out, const LTCX_Crystallographic_Symmetry::Space_Group_Type& g,
                                const LTCX_Crystal_Metrics::Cell_Type& cell, Atom_List_Type& asym,
                                Cell_Atoms_Type& cell_atoms, bool conventional,
                                float tolerance = LTCX_Crystal_Metrics::Image_Merge_Tolerance);
void Expand_Atoms_To_Cell_Atoms(std::ostream* out, const LTCX_Crystallographic_Symmetry::Space_Group_Type& g,
                                Atom_List_Type& asym, Cell_Atoms_Type& cell_atoms, bool conventional);

// Both conversions check the room of their target (ERR_Atoms when short).
void Atom_List_To_Cell_Atoms(const Atom_List_Type& atoms, Cell_Atoms_Type& cell_atoms);
void Cell_Atoms_To_Atom_List(const Cell_Atoms_Type& cell_atoms, Atom_List_Type& atoms);

std::string Get_Bond_Type(std::string_view label1, std::string_view label2);
bool Same_Bond_Type(std::string_view label1, std::string_view label2, std::string_view bond);
void Get_Bond_Valence(float r0, float b0, float d, float sigma_d, float& s, float& sigma_s);

}  // namespace LTCX_Atom_Lists
