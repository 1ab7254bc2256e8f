// The structure factor of one reflection, with the derivatives of |F|^2.
//
// Modes: "S" (single crystal) gives |F(h)|^2, f'' breaking Friedel's law;
// "P" (powder) the mean of |F(h)|^2 and |F(-h)|^2. The sums run over the
// reduced operators; the centring factor (2 for an inversion at the origin)
// and the number of lattice points make them those of the whole cell.
//
// Derivatives: deriv(code) receives, for every refined parameter of every
// atom (x, y, z, occupancy, Biso, the six betas; code 0: none), d|F|^2/dp,
// negated when the parameter's multiplier is negative. The routines add to
// deriv and never clear it; deriv[code - 1] holds code `code`.
#pragma once

#include <complex>
#include <span>
#include <string_view>

#include "crystal/atoms.hpp"
#include "symmetry/symmetry_records.hpp"
#include "structure_factors/scattering_species.hpp"

namespace LTCX_Structure_Factors {

using LTCX_Crystallographic_Symmetry::Space_Group_Type;

// From the species tables of Set_Scattering_Tables (same atoms). The first
// letter of the radiation (the rule of Radiation_Of: blanks skipped, any
// case) chooses N, X or E; another letter gives every atom f = 0. s2 =
// (sin(theta)/lambda)^2; electrons at s2 = 0 take the neutral-atom limit.
// Tables not built for these atoms, an ion at s2 = 0 with electrons, or a
// code beyond deriv: ERR_StrFac, sf2 = 0.
void Calc_StrFactor(std::string_view mode, std::string_view radiation, const std::array<int, 3>& h, float s2,
                    const Atom_List_Type& atoms, const Space_Group_Type& group, float& sf2,
                    std::span<float> deriv = {}, std::complex<float>* fc = nullptr);

// The same for reflection n (from 1) of the list the per-reflection tables
// were built for (Init_Structure_Factors; the centring factors are in the
// tables). s2 serves the Biso derivative only.
void StrFactor_From_Tables(std::string_view mode, std::string_view radiation, int n, float s2,
                           const Atom_List_Type& atoms, const Space_Group_Type& group, float& sf2,
                           std::span<float> deriv = {}, std::complex<float>* fc = nullptr);

// Neutron, X-ray and electron structure factors at real indices from the
// species record of Set_Species_Scattering (each atom's Index[0] its entry).
// fe lacks the factor MOTT_BETHE / s2. An atom without a valid entry:
// ERR_StrFac and zero results.
void StrFactor_Added_Species(const std::array<float, 3>& h, float s2, const Atom_List_Type& atoms,
                             const Space_Group_Type& group, const Added_Scattering_Type& record,
                             std::complex<float>& fn, std::complex<float>& fx, std::complex<float>& fe);

namespace Detail {
// 2 for an inversion at the origin, else 1, times the lattice points.
float Centring_Factor(const Space_Group_Type& group);
// The group's reduced operators that the record really holds.
int Reduced_Operators(const Space_Group_Type& group);
}  // namespace Detail

}  // namespace LTCX_Structure_Factors
