// Atoms and point lists carried to another cell given by a 3x3 matrix and
// an origin shift: an asymmetric unit with its images re-expressed in the new
// cell and reduced to the asymmetric unit of a group of the new setting
// (each old atom may split into several), a point list transformed with its
// duplicates removed, and the orbit numbers of a point list.
#pragma once

#include <optional>
#include <string_view>

#include "crystal/atoms.hpp"
#include "crystal/atoms_in_cell.hpp"
#include "crystal/geometry_primitives.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Distances_Angles {

// Orbit of every point under space_group (1, 2, ... in the order of their
// first point): a point joins the orbit of an earlier one when it differs
// from one of its images by a lattice translation of the group (to
// Site_Tolerance on each coordinate, as the multiplicity counts). A list
// holding fewer points than N_Points sets ERR_Geometry (false).
bool Set_Point_Orbits(const LTCX_Crystallographic_Symmetry::Space_Group_Type& space_group,
                      Point_List_Type& points);

// x' = (M^-1)^T (x - origin) for every point and every whole-cell
// translation that can fall into the new cell, reduced into [0, 1): the
// images of each point one per point of its orbit under those translations
// (Site_Orbit), never merged with another point's, however near (a split or
// a mixed site keeps all its atoms), labelled label_n (n its number in the
// new list).
// new_points grows when it has too little room. ifail 1 (new_points
// untouched) for a singular matrix, 2 (ERR_Geometry set) for a list holding
// fewer points than N_Points, else 0.
void Transform_Point_List(const Mat3<float>& matrix, const Vec3<float>& origin, const Point_List_Type& points,
                          Point_List_Type& new_points, int& ifail);

// The images of every atom of atom_images in the cell given by matrix (its
// columns the new basis vectors in the old basis when matrix_kind starts
// with "it" or "IT", its rows otherwise) and origin (old fractions), with
// the translations a larger cell needs, split by the orbits of space_group
// (given in the new setting): an atom Fe_1 whose images fall into three
// orbits gives Fe, Fea and Feb, with Mult the size of their orbits and
// Occ = Mult / Multip (both as the readers count them: a site written
// 0.3333, 0.6667 is the exact one). With debug true the steps go to "similar_debug.lis"
// in the current folder (written whole or not at all). A singular matrix,
// an empty image list or one holding fewer images than it counts sets
// ERR_Geometry and returns false with new_atoms empty; the error state is
// not cleared on entry.
bool Change_Setting_SG(const LTCX_Crystallographic_Symmetry::Space_Group_Type& space_group,
                       const LTCX_Atom_Lists::Atom_Images_List_Type& atom_images, const Mat3<float>& matrix,
                       const Vec3<float>& origin, LTCX_Atom_Lists::Atom_List_Type& new_atoms,
                       std::optional<std::string_view> matrix_kind = std::nullopt, bool debug = false);

}  // namespace LTCX_Distances_Angles
