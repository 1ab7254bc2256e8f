// Magnetic structures described by propagation vectors: Shubnikov groups,
// the magnetic block of LCF files, the conversion from a magnetic space
// group, the structure report and the helpers on Fourier coefficients,
// form-factor labels and field-induced moments.
//
// The builders and readers keep scratch data in module storage and share the
// module error state (ERR_MagSym): one call at a time.
#pragma once

#include <array>
#include <complex>
#include <iosfwd>
#include <string>
#include <string_view>

#include "magnetic/magnetic_records.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Magnetic_Symmetry {

using LTCX_Crystallographic_Symmetry::Space_Group_Type;

// A magnetic group given by a Shubnikov symbol: the space group of the
// symbol without primes and one time-reversal flag per operator.
struct Shubnikov_Group_Type {
    std::string Shubnikov_Symbol;  // 50
    Space_Group_Type SpG;
    std::array<int, 192> Time_Reversal{};  // 1 or -1, in the order of SpG's operators; 1 beyond Multiplicity
    friend bool operator==(const Shubnikov_Group_Type&, const Shubnikov_Group_Type&) = default;
};

// Builds the group of `symbol` ("P n m a'", "P 4' m m") and resets `mag`
// (INIT_MAGSYMM_K_TYPE). The primes flag the first operator that realises
// each primed element; every other operator then takes the product of the
// flags of its factors, so the flags form a group. A symbol the space-group
// builder rejects, a symbol whose primes contradict each other, or more than
// 10 primes or three blanks set ERR_MagSym (and, for the builder, ERR_Symm).
void Set_Shubnikov_Group(std::string_view symbol, Shubnikov_Group_Type& group, MagSymm_k_Type& mag);

// The report of the group (its space-group part and operator list).
void Write_Shubnikov_Group(const Shubnikov_Group_Type& group, std::ostream* out = nullptr);

// The structure of one zero propagation vector and one magnetic operator per
// crystallographic operator for the group `g`: mode "MC" (the magnetic cell;
// needs Magnetic_Cell) or "CC" (the crystal cell; needs a parent and
// Trans_From_Parent). The error state is not cleared on entry.
void MagSymm_k_From_Magnetic_Group(const Magnetic_Space_Group_Type& g, std::string_view mode, MagSymm_k_Type& mag);

// The reverse conversion is not available: `g` is reset and ERR_MagSym set.
void Magnetic_Group_From_MagSymm_k(const MagSymm_k_Type& mag, Magnetic_Space_Group_Type& g);

// The image of a Fourier coefficient under a magnetic operator: Rot·S·exp(2πi Phase).
std::array<std::complex<float>, 3> Transform_Fourier_Coefficient(const Magnetic_Operator_Type& op,
                                                                 const std::array<std::complex<float>, 3>& sk);

}  // namespace LTCX_Magnetic_Symmetry

namespace LTCX_Crystal_Metrics { struct Cell_Type; }
namespace LTCX_Atom_Lists { struct Magnetic_Atom_List_Type; }

namespace LTCX_Magnetic_Symmetry {

// Moments induced by a field of `strength` along `direction` (crystal
// components): each atom's Chi is first constrained to its site symmetry,
// then M = Chi·H goes to SkR(:,1), SkI(:,1) = 0. With `out` the field, the
// tensors, their constraints and the moments are listed.
void Set_Induced_Moments(const LTCX_Crystal_Metrics::Cell_Type& cell, const Space_Group_Type& spg, float strength,
                         const Vec3<float>& direction, LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms,
                         std::ostream* out = nullptr);

}  // namespace LTCX_Magnetic_Symmetry
