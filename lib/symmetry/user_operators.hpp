// Groups given as a full list of operators, and checks of generator texts.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// Accepts the frame.num_ops operators of rot/tr as they are and works out the lattice (from the
// pure translations among them, named by the lattice they generate), the
// centre (2 when some operator with rotation -1 has a lattice translation,
// else 0 at half the translation of one of them, whatever their order), the
// crystal system of the group and the Bravais symbol. With a non-blank
// given_lattice the lattice is Z when a pure translation other than a whole
// cell occurs, else P. The first character of lattice receives the letter;
// the module lattice state is set for it.
void Get_SO_from_FIX(Group_Frame& frame, std::span<const Mat3<int>> rot, std::span<const Vec3<float>> tr,
                     char given_lattice = ' ');

// The order of an integer rotation (1, 2, 3, 4 or 6: the least n with
// R^n = I for the trace and determinant R has), 0 when R is no
// crystallographic rotation: an entry beyond Max_Rotation_Entry, a
// determinant other than +1 or -1, or R^n not the identity ("y,x-y,z" has
// the trace and determinant of -3 but never repeats).
int Rotation_Order(const Mat3<int>& r);

// The rotation an operator given as a matrix (nine integers of a control
// file) may hold: entries -1, 0 or 1, determinant +1 or -1 and a finite
// order. Any other is no symmetry operation of the cell its file
// describes, and its powers grow without end in a group closure.
bool Unit_Entry_Rotation(const Mat3<int>& r);

// Checks a generator text ("-x+1/2,y,-z"): its rotation must be an integer
// matrix of determinant +1 or -1 and of finite order. gen_symbol, when
// given, receives the kind of rotation ("2 or 21  [undet. loc.]").
void Check_Generator(std::string_view generator, bool& ok, std::string* gen_symbol = nullptr);

}  // namespace LTCX_Crystallographic_Symmetry
