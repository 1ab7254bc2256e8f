// Atoms of an asymmetric unit turned into atoms of the unit cell: the
// expanded atom list, the images in the conventional cell with Cartesian
// coordinates, and the merge of atoms with the peaks of a density map.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Atom_Lists {

struct Atom_Images_Type {
    int N_Images = 0;
    std::string Chem_Symbol;
    std::vector<std::string> Image_Label;
    std::vector<Vec3<float>> Image_X;  // each coordinate in [0, 1)
};

struct Atom_Images_List_Type {
    int N_Atoms = 0;
    std::vector<Atom_Images_Type> Atom;  // atom k is Atom[k - 1]
};

// Each coordinate reduced to [0, 1) (a value just below 0 never gives 1).
Vec3<float> Reduce_To_Unit_Cell(const Vec3<float>& x);

// The images of x in the cell, one for each point of its orbit: the site
// snapped to the special position that images within tolerance Angstrom
// of it name (LTCX_Crystallographic_Symmetry::Site_Orbit), so that a site
// near a special position has that position's images, never a count that
// is no orbit's. Through all operators (conventional) or modulo the
// centring; x first as given, the others reduced into the cell, in the
// order of the operators that first give them. point_of (when not empty,
// one entry per operator of the group) the image (from 0) each gives.
std::vector<Vec3<float>> Site_Images_In_Cell(const LTCX_Crystallographic_Symmetry::Space_Group_Type& g,
                                             const LTCX_Crystal_Metrics::Cell_Type& cell, const Vec3<float>& x,
                                             bool conventional, float tolerance, std::span<int> point_of = {});

// Every distinct image of every active atom, through all operators
// (conventional) or those of one lattice point. An image met again adds
// the atom's occupancy to the record that holds it. Images within
// tolerance Angstrom of each other (modulo the lattice) are one site; without
// a cell they are measured in the Nominal_Cell.
void Expand_Atoms_In_Cell(const LTCX_Crystallographic_Symmetry::Space_Group_Type& g,
                          const LTCX_Crystal_Metrics::Cell_Type& cell, const Atom_List_Type& asym,
                          Atom_List_Type& cell_atoms, bool conventional,
                          float tolerance = LTCX_Crystal_Metrics::Image_Merge_Tolerance);
void Expand_Atoms_In_Cell(const LTCX_Crystallographic_Symmetry::Space_Group_Type& g,
                          const Atom_List_Type& asym, Atom_List_Type& cell_atoms, bool conventional);

// Images merged as in Expand_Atoms_In_Cell, on the metric of the cell.
void Write_Atoms_Conventional_Cell(const LTCX_Crystallographic_Symmetry::Space_Group_Type& g,
                                   const LTCX_Crystal_Metrics::Cell_Type& cell, const Atom_List_Type& asym,
                                   Atom_Images_List_Type& images, std::ostream* out = nullptr,
                                   float tolerance = LTCX_Crystal_Metrics::Image_Merge_Tolerance);

// peaks: x, y, z (fractions) and density of each peak, 4 values a peak.
// An atom confirmed by a peak keeps its chemical symbol; the number of the
// peak goes to its Info text ("Peak: n").
void Merge_Equivalent_Atoms(const LTCX_Crystal_Metrics::Cell_Type& cell, const Atom_List_Type& atoms,
                            int n_peaks, std::span<const float> peaks,
                            const LTCX_Crystallographic_Symmetry::Space_Group_Type& g,
                            Atom_List_Type& merged);

}  // namespace LTCX_Atom_Lists
