// Operators from a Hall symbol ("-P 2ac 2n", "P 31 2c (0 0 1)").
#pragma once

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
void Get_SO_from_Hall(int& crystal_code, int& centre_code, int& ibravl, int& num_ops,
                      std::span<Mat3<int>> rot, std::span<Vec3<float>> tr, std::string& bravais,
                      Vec3<float>& centre_coord, int& num_gen, std::string_view hall);

// The same into a list of operators.
struct Hall_Result {
    int Crystal_Code = 0, Centre_Code = 1, Ibravl = 0, Num_Gen = 0;
    std::string Bravais;
    Vec3<float> Centre_Coord{};
    std::vector<Symmetry_Operator_Type> Ops;
};
Hall_Result Get_SO_from_Hall(std::string_view hall);

}  // namespace LTCX_Crystallographic_Symmetry
