// Group closure from generators.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// Closes the frame.num_ops generators in rot/tr into their space group and
// splits it as the group record keeps it: the centring translations
// (lattice index 1..8 for P A B C I R F Z, lattice_symbol the letter), the
// inversion (centre_code 1 acentric, 2 at the origin, 0 at centre_coord) and
// the reduced set, written back into rot/tr (identity first, translations in
// [0,1)), num_ops its size. num_gen counts the generators that are neither
// a pure translation, an inversion nor a repeat. The module lattice state is
// set for the lattice found; centring, when given, receives the centring
// vectors without the null vector. Translations must be multiples of 1/24.
// Failures set ERR_Symm (cleared on entry).
void Get_SO_from_Gener(Group_Frame& frame, std::span<Mat3<int>> rot, std::span<Vec3<float>> tr,
                       int* num_centring = nullptr, std::vector<Vec3<float>>* centring = nullptr);

// An operator by its rotation and its translation modulo whole cells (in
// thousandths).
using Operator_Key = std::array<int, 12>;

// A group of operators kept once each modulo whole cells, in the order met,
// their translations in [0, 1), each with the number of the operator given
// that it is (-1 for one made).
struct Operator_Set {
    std::vector<Symmetry_Operator_Type> ops;
    std::vector<Operator_Key> keys;
    std::vector<int> given;
    // False when (r, t) was there already.
    bool Add(const Mat3<int>& r, const Vec3<float>& t, int from = -1);
    bool Has(const Mat3<int>& r, const Vec3<float>& t) const;
};

// The group that the operators `given`, the centring vectors and, when
// `centre`, the inversion at the origin generate: the operators given first,
// in their order, then their images by the centrings and the inversion,
// then the products still lacking. `whole` tells whether those images made
// the group already. False when the group exceeds 384 operators or is
// infinite (an operator or a product with an entry beyond
// Max_Rotation_Entry).
bool Generated_Group(std::span<const Symmetry_Operator_Type> given, std::span<const Vec3<float>> centring,
                     bool centre, Operator_Set& group, bool& whole);

// The first operator of each coset of `group` by the centring vectors and,
// when `centre`, by the inversion at the origin, in the group's order: the
// operators the structure factors sum, the centrings and the centre being
// their multipliers.
std::vector<std::size_t> Coset_Heads(const Operator_Set& group, std::span<const Vec3<float>> centring, bool centre);

// The group of a phase given in a control file by operator texts (SYMM or
// GEN lines) under `symbol`: the group they make with the centring of the
// symbol and, when `centre` (Cen 2), the inversion at the origin. `heads`
// receives one operator of each coset of the centrings and the centre,
// `built` every operator of the group with those heads first; an operator
// given keeps its text. `whole` tells whether the texts with their images
// were the group already. False when the group exceeds 384 operators; a
// text that does not read leaves ERR_Symm set.
bool Operator_Lines_Group(std::string_view symbol, std::span<const std::string> texts, bool centre,
                          std::vector<std::string>& heads, std::vector<std::string>& built, bool& whole);

}  // namespace LTCX_Crystallographic_Symmetry
