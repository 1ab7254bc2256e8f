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

#include <cmath>
#include <complex>
#include <span>
#include <string_view>

#include "crystal/atoms.hpp"
#include "math/fast_exp_trig.hpp"
#include "symmetry/symmetry_records.hpp"
#include "structure_factors/scatterer_tables.hpp"

namespace LTCX_Structure_Factors {

using LTCX_Crystallographic_Symmetry::Space_Group_Type;

// What a call gives: |F|^2 (sf2, by the mode) and F = A + iB of the
// reflection (fc); both zero after a refusal.
struct StrFactor_Value {
    float sf2 = 0.0f;
    std::complex<float> fc{};
};

// From the species tables of Set_Scattering_Tables (same atoms). The first
// letter of the radiation (the rule of Radiation_Of: blanks skipped, any
// case) chooses N, X or E; another letter gives every atom f = 0. s2 =
// (sin(theta)/lambda)^2; electrons at s2 = 0 take the neutral-atom limit.
// Tables not built for these atoms, an ion at s2 = 0 with electrons, or a
// code beyond deriv: ERR_StrFac, sf2 = 0.
StrFactor_Value Calc_StrFactor(const Structure_Factor_Tables& tables, std::string_view mode,
                               std::string_view radiation, const std::array<int, 3>& h, float s2,
                               const Atom_List_Type& atoms, const Space_Group_Type& group,
                               std::span<float> deriv = {});

// The same for reflection n (from 1) of the list the per-reflection tables
// were built for (Init_Structure_Factors; the centring factors are in the
// tables). s2 serves the Biso derivative only.
StrFactor_Value StrFactor_From_Tables(const Structure_Factor_Tables& tables, std::string_view mode,
                                      std::string_view radiation, int n, float s2, const Atom_List_Type& atoms,
                                      const Space_Group_Type& group, std::span<float> deriv = {});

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
// The operators the sums run over: the reduced set, with its inverted
// partners when the inversion lies away from the origin (centring code 0).
int Reduced_Operators(const Space_Group_Type& group);
// h . t in cycles, whole cycles removed. Translations within 1e-4 of a
// multiple of 1/24 are taken as that multiple (the operator records keep
// them to six decimals), so the phases of high orders stay exact.
float Translation_Cycles(const std::array<double, 3>& h, const std::array<float, 3>& t);
inline float Translation_Cycles(const std::array<int, 3>& h, const std::array<float, 3>& t) {
    return Translation_Cycles(std::array<double, 3>{double(h[0]), double(h[1]), double(h[2])}, t);
}

// False, with ERR_StrFac naming the routine and the atom, when an atom's
// position, occupancy, Biso or betas are not finite numbers.
bool Atoms_Finite(const Atom_List_Type& atoms, int n, std::string_view routine);

// A position split for exact phases: each coordinate, whole cells removed,
// as a multiple of 2^-12 (hi) and the rest (lo). With integer indices up to
// several hundred the products h x_hi and their sum are exact in single
// precision, so the phase loses no digits to the whole cycles it holds.
struct Split_Position {
    std::array<float, 3> hi{}, lo{};
};
inline Split_Position Split(const std::array<float, 3>& x) {
    Split_Position p;
    for (std::size_t m = 0; m < 3; ++m) {
        const float v = x[m] - std::floor(x[m]);
        p.hi[m] = std::nearbyint(v * 4096.0f) / 4096.0f;
        p.lo[m] = v - p.hi[m];
    }
    return p;
}
// The phase h x + h t in cycles, within (-1.5, 1.5); ht from Translation_Cycles.
inline float Phase_Cycles(float h1, float h2, float h3, const Split_Position& p, float ht) {
    float whole = h1 * p.hi[0] + h2 * p.hi[1] + h3 * p.hi[2];
    whole -= LTCX_Math_General::Nearest_Fast(whole);
    return (whole + ht) + (h1 * p.lo[0] + h2 * p.lo[1] + h3 * p.lo[2]);
}
}  // namespace Detail

}  // namespace LTCX_Structure_Factors
