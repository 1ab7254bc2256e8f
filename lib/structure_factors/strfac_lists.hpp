// Structure factors of a whole reflection list, from tables built once per
// list into the caller's Structure_Factor_Tables: scattering factors per
// atom and reflection (AF0), transformed indices and translation phases per
// operator (HR, HTR), temperature factors (Occ_DW) and symmetry sums (Aj,
// Bj). After atoms move, MODIFY_SF rebuilds the columns of the moved atoms
// and repeats the sums.
//
// Calling order, with one record of tables for the list: Init_Structure_Factors
// (or INIT_CALC_STRFACTORS), or nothing (STRUCTURE_FACTORS builds the tables
// when they are not those of its arguments), then STRUCTURE_FACTORS, then
// any number of MODIFY_SF for the same list. Every failure: ERR_StrFac,
// nothing changed.
//
// The loops run over reflections in parallel; every reflection's sums run
// over the atoms (and each atom's over the operators) in list order, so the
// results do not depend on the number of threads.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "crystal/reflections.hpp"
#include "structure_factors/strfac_single.hpp"

namespace LTCX_Structure_Factors {

using LTCX_Reflections_Utilities::Refl_List_Type;

// ---- per-reflection tables (the tables must have the shapes of the list) ----

// AF0 = f0(s) + f' of every atom and reflection, with f', f'' at the
// wavelength (tube line nearest to it) into AFP, AFPP. A scattering symbol
// missing from the X-ray table: ERR_StrFac, AF0 unchanged.
void CREATE_TABLE_AF0_XRAY(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                           const Atom_List_Type& atoms, std::optional<float> wavelength = std::nullopt,
                           std::ostream* unit = nullptr);
// AF0 = the electron factor MOTT_BETHE (Z - f0(s) - f') / s^2; at s = 0 the
// neutral-atom limit, and an error for an ion (a charge in its symbol).
void CREATE_TABLE_AF0_ELECTRONS(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                                const Atom_List_Type& atoms, std::ostream* unit = nullptr);
void Calc_Table_Occ_DW(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                       const Atom_List_Type& atoms);
void Calc_Table_HR_HTR(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                       const Space_Group_Type& group);
// Aj and Bj from HR and HTR (built first).
void Calc_Table_AjBj(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                     const Atom_List_Type& atoms, const Space_Group_Type& group);

// ---- set-up ------------------------------------------------------------------

// Allocates the eight tables for the list and fills HR, HTR and, by the
// radiation (the rule of Radiation_Of; an unknown one is an error and builds
// nothing), AF0, AFP and AFPP with the centring factors applied.
void Init_Structure_Factors(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                            const Atom_List_Type& atoms, const Space_Group_Type& group,
                            std::optional<std::string_view> radiation = std::nullopt,
                            std::optional<float> wavelength = std::nullopt, std::ostream* unit = nullptr);
// Init_Structure_Factors, then Occ_DW.
void INIT_CALC_STRFACTORS(Structure_Factor_Tables& tables, const Refl_List_Type& reflections,
                          const Atom_List_Type& atoms, const Space_Group_Type& group,
                          std::optional<std::string_view> radiation = std::nullopt,
                          std::optional<float> wavelength = std::nullopt, std::ostream* unit = nullptr);

// ---- sums --------------------------------------------------------------------

// |F|, phase (degrees, [0, 360)), A and B of every reflection. The tables
// are built first when they were not built for this list, atom count,
// group, radiation and (when given) wavelength.
void STRUCTURE_FACTORS(Structure_Factor_Tables& tables, const Atom_List_Type& atoms,
                       const Space_Group_Type& group, Refl_List_Type& reflections,
                       std::optional<std::string_view> radiation = std::nullopt,
                       std::optional<float> wavelength = std::nullopt);
// The last step of STRUCTURE_FACTORS and MODIFY_SF: X-rays and electrons,
// neutrons. Centring is the group's centring code.
void Sum_Xray_Structure_Factors(Structure_Factor_Tables& tables, Refl_List_Type& reflections,
                                const Atom_List_Type& atoms, int centring);
void Sum_Neutron_Structure_Factors(Structure_Factor_Tables& tables, Refl_List_Type& reflections,
                                   const Atom_List_Type& atoms, int centring);

// After the atoms changed[0 .. changed_count - 1] (numbers from 1) changed:
// kind "CO" (default) their positions (their Aj, Bj rebuilt, anisotropic
// factor included), "TH" their occupancy or Biso (their Occ_DW); the kind is
// read left-adjusted, upper-cased, two letters; another kind changes no
// table. The sums are then repeated. Refused: tables not those of this list,
// atoms, group and radiation, or not yet summed by STRUCTURE_FACTORS; atom
// numbers outside the list.
void MODIFY_SF(Structure_Factor_Tables& tables, Refl_List_Type& reflections, const Atom_List_Type& atoms,
               const Space_Group_Type& group, std::span<const int> changed, int changed_count,
               std::optional<std::string_view> change_kind = std::nullopt,
               std::optional<std::string_view> radiation = std::nullopt);

// ---- listing -----------------------------------------------------------------

// The reflections with their structure factors as a fixed-column table
// (123 columns), titled by the radiation (the rule of Radiation_Of; X-rays
// for any other text or none).
void Write_Structure_Factors(std::ostream& out, const Refl_List_Type& reflections,
                             std::optional<std::string_view> radiation = std::nullopt);

}  // namespace LTCX_Structure_Factors
