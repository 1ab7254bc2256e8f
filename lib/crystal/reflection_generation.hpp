// Reflection lists from a cell and a space group: one reflection per set of
// equivalents between two sin(theta)/lambda limits (powder work), or every
// reflection inside an index box (single-crystal work), and the report of a
// list with structure factors.
//
// Absent reflections are never listed. With Friedel false in an acentric
// group, h and -h are listed apart unless an operator of the group relates
// them, each with the multiplicity of its own orbit; the multiplicities of
// a unique list add up to the number of reflections in the shell.
#pragma once

#include <array>
#include <iostream>
#include <optional>
#include <span>
#include <string_view>

#include "crystal/reflections.hpp"

namespace LTCX_Reflections_Utilities {

// Index limits to sin(theta)/lambda smax: nint(2 a smax + 1), ...
Vec3<int> Hkl_Limits(const Cell_Type& cell, float smax);

// Unique reflections in generation order; value1, value2 the sin(theta)/lambda
// limits in either order. A full array ends the generation (num_ref = its
// size).
void Hkl_Gen(const Cell_Type& cell, const Space_Group_Type& spg, bool friedel, float value1, float value2,
             int& num_ref, std::span<Reflect_Type> reflex);

// The shell of a unique list: between value1 and value2 (either order), as
// sin(theta)/lambda, or as d-spacings with code 'r'/'R'.
struct Hkl_Shell {
    float value1 = 0.0f, value2 = 0.0f;
    char code = 's';
};

// Unique reflections of the shell sorted by sin(theta)/lambda unless
// no_order is true. ok false when the array filled up.
void Hkl_Uni_Reflect(const Cell_Type& cell, const Space_Group_Type& spg, bool friedel, const Hkl_Shell& shell,
                     int& num_ref, std::span<Reflect_Type> reflex, std::optional<bool> no_order = {},
                     bool* ok = nullptr);
// The same into the larger record; only H, Mult and SinTh_Lda are written.
void Hkl_Uni_Reflection(const Cell_Type& cell, const Space_Group_Type& spg, bool friedel, const Hkl_Shell& shell,
                        int& num_ref, std::span<Reflection_Type> reflex, std::optional<bool> no_order = {},
                        bool* ok = nullptr);
// The same into a list of at most maxref records that it allocates.
void Hkl_Uni_Refllist(const Cell_Type& cell, const Space_Group_Type& spg, bool friedel, const Hkl_Shell& shell,
                      int maxref, Refl_List_Type& reflex, std::optional<bool> no_order = {}, bool* ok = nullptr);

// ord: the indices (1 h, 2 k, 3 l) from the fastest loop to the slowest,
// default (3,2,1). hlim[i][0..1]: the range of index i; default +-limit.
using Hkl_Order = std::array<int, 3>;
using Hkl_Box = std::array<std::array<int, 2>, 3>;

// Every non-absent reflection of the box between stlmin and stlmax, in loop
// order. An ord that is not a permutation of 1, 2, 3 lists nothing and sets
// ERR_Refl.
void Hkl_Gen_Sxtal_Reflection(const Cell_Type& cell, const Space_Group_Type& spg, float stlmin, float stlmax,
                              int& num_ref, std::span<Reflect_Type> reflex, std::optional<Hkl_Order> ord = {},
                              std::optional<Hkl_Box> hlim = {});
void Hkl_Gen_Sxtal_List(const Cell_Type& cell, const Space_Group_Type& spg, float stlmin, float stlmax,
                        int& num_ref, Refl_List_Type& reflex, std::optional<Hkl_Order> ord = {},
                        std::optional<Hkl_Box> hlim = {});

// The list with observed and calculated moduli. mode "NUC"/"nuc": neutron
// title.
void Write_Reflist_Info(const Refl_List_Type& rfl, std::ostream& out = std::cout,
                        std::optional<std::string_view> mode = std::nullopt);

}  // namespace LTCX_Reflections_Utilities
