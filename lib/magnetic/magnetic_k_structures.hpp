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

namespace LTCX_Structure_Files { struct File_Lines_Type; }

namespace LTCX_Magnetic_Symmetry {

// The magnetic S-domains of a structure (up to 24), each with its operator,
// translation and one population per chirality.
struct Magnetic_Domain_Type {
    static constexpr int Max_Domains = 24;
    int Num_Domains = 0;
    bool Chirality = false;
    bool With_Translation = false;
    bool Twin_Domains = false;
    std::array<LTCX_Math::Mat3<int>, Max_Domains> Domain_Rot{};
    std::array<Vec3<float>, Max_Domains> Domain_Trans{};
    std::array<std::array<float, 2>, Max_Domains> Population{};  // [domain][chirality]
    std::array<std::array<int, 2>, Max_Domains> Pop_Code{};       // refinement bookkeeping
    std::array<std::array<float, 2>, Max_Domains> Pop_Std{}, Pop_Mult{};
    // No braces: the strings start empty anyway, and Clang 14 crashes on a
    // local of this type when the array of strings is value-initialised.
    std::array<std::array<std::string, 2>, Max_Domains> Domain_Label;  // 10
    friend bool operator==(const Magnetic_Domain_Type&, const Magnetic_Domain_Type&) = default;
};

// The magnetic block ("mag_structure" .. "end_mag") of the lines between
// first and last (1-based; 0 means the file's bounds). On return first and
// last hold the block's lines. Passing `shubnikov` requires a shubnikov
// line; magdom lines are read only when `domains` is given; `cell` converts
// spherical Fourier coefficients. Failures set ERR_MagSym with the file's
// name and line.
void ReadN_Set_Magnetic_Structure_LCF(const LTCX_Structure_Files::File_Lines_Type& file, int& first, int& last,
                                      MagSymm_k_Type& mag, LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms,
                                      Shubnikov_Group_Type* shubnikov = nullptr,
                                      Magnetic_Domain_Type* domains = nullptr,
                                      const LTCX_Crystal_Metrics::Cell_Type* cell = nullptr);

}  // namespace LTCX_Magnetic_Symmetry

namespace LTCX_Magnetic_Symmetry {

// The report of a structure by propagation vectors: its symmetry, the
// magnetic asymmetric unit (basis functions, induced moments or Fourier
// coefficients), all atoms of the primitive cell and, when given, the domains.
void Write_Magnetic_Structure(std::ostream& out, const MagSymm_k_Type& mag,
                              const LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms,
                              const Magnetic_Domain_Type* domains = nullptr,
                              const LTCX_Crystal_Metrics::Cell_Type* cell = nullptr);

}  // namespace LTCX_Magnetic_Symmetry
