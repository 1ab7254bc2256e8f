// Operators from a Hall symbol ("-P 2ac 2n", "P 31 2c (0 0 1)").
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// The reduced operator set of the group of a Hall symbol: the operators
// modulo the lattice centring and, for a centrosymmetric group, without the
// inverted half, identity first. Also the centring code (1 acentric, 2
// inversion at the origin, 0 inversion at centre_coord), the lattice index
// (1..7 for P A B C I R F, 0 when the letter is not one of them), the
// Bravais symbol ("mC"), the crystal-system code and the number of
// generator words. Sets the module lattice state for the lattice letter.
// rot and tr need room for 24 operators; failures set ERR_Symm.
void Get_SO_from_Hall(Group_Frame& frame, std::span<Mat3<int>> rot, std::span<Vec3<float>> tr,
                      std::string_view hall);

// A change of basis written after a Hall symbol in the x,y,z form that
// cctbx writes and gemmi reads, "-P 2ybc (x,y+1/4,z)",
// "-P 4 2 (1/2*x+1/2*y,-1/2*x+1/2*y,z)": the new coordinates as functions
// of the old, x' = m x + t. The numeric form "(0 0 1)" is an origin shift
// in twelfths, the same as "(x,y,z+1/12)".
struct Hall_Change_Of_Basis {
    std::string hall;  // the symbol before the parentheses, trimmed
    std::array<std::array<double, 3>, 3> m{};
    std::array<double, 3> t{};
    bool Origin_Shift_Only() const;
    // The shift in 24ths when it is a whole number of them.
    std::optional<std::array<int, 3>> Shift_24ths() const;
};
// Splits such a symbol. nullopt with `error` empty when the text has no
// parenthesised part or has the numeric form; nullopt with `error` set when
// the part is not three components of x, y and z with rational coefficients
// and constants, or its matrix is singular.
std::optional<Hall_Change_Of_Basis> Split_Hall_Change_Of_Basis(std::string_view text, std::string& error);

// The same into a list of operators.
struct Hall_Result {
    int Crystal_Code = 0, Centre_Code = 1, Ibravl = 0, Num_Gen = 0;
    std::string Bravais;
    Vec3<float> Centre_Coord{};
    std::vector<Symmetry_Operator_Type> Ops;
};
Hall_Result Get_SO_from_Hall(std::string_view hall);

}  // namespace LTCX_Crystallographic_Symmetry
