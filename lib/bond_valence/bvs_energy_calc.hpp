// Bond valences of a structure: its ionic species with their radii and
// normalised occupancies, the d0/B0 parameters of every cation-anion pair
// (built-in tables or the user's lines), the bond-valence sums with the
// global instability index, and the cost terms of the annealing optimiser.
//
// Calling order: fill the atoms of an Atoms_Conf_List (Occ is the suite's
// occupancy, Charge the formal charge), Set_Species_Table, Set_BVS_Table,
// the distance search of lib/crystal on the same atoms (it fills
// Coord_Tables), then Calc_BVS or the cost terms. Test ERR_BVS after every
// step.
//
// Fields of the atom records used here: Index[0] receives the species
// number, Free[0] the normalised occupancy and Free[1] its standard
// deviation; the cost terms write the effective coordination into Free[2]
// and skip atoms whose Free[4] exceeds 0.01 (Cost_BVS only).
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "bond_valence/bv_tables.hpp"
#include "crystal/atoms.hpp"
#include "math/error_state.hpp"
#include "math/matrix.hpp"

namespace LTCX_BVS_Energy_Calc {

using LTCX_Atom_Lists::Atoms_Conf_List;

LTCX_MODULE_ERR_STATE(ERR_BVS, ERR_BVS_Mess, Init_Err_BVS)

// The anions that index the per-anion columns of the built-in tables, with
// their radii (angstrom).
inline constexpr std::array<std::string_view, LTCX_BV_Tables::Num_BV_Anions> BV_Anion_List = {
    "O-2", "F-1", "CL-1", "BR-1", "I-1", "S-2", "SE-2", "TE-2", "N-3", "P-3", "AS-3", "H-1", "O-1", "SE-1"};
inline constexpr std::array<float, LTCX_BV_Tables::Num_BV_Anions> BV_Anion_Radii = {
    1.40f, 1.19f, 1.67f, 1.95f, 2.16f, 1.84f, 1.98f, 2.21f, 1.71f, 2.12f, 2.22f, 2.08f, 1.35f, 1.80f};

// Slot (1 to 14) of an anion symbol in BV_Anion_List, 0 when it is not there.
int BV_Anion_Slot(std::string_view Symbol);

// Sources of the parameter sets, index 0 to 35 (entry 0: a user value);
// each without trailing blanks, at most 80 characters.
extern const std::array<std::string_view, 36> BV_References;

// The pair matrices, Species_Count x Species_Count of the list last passed
// to their set-up, indexed by species numbers from 0 (species n is n - 1),
// central atom first. Set_BVS_Table fills BVS_d0, BVS_B0 and Pair_Ref; the
// energy-landscape set-up fills the BVEL_ matrices and Pair_Ref.
inline LTCX_Math::Matrix<float> BVS_d0, BVS_B0;
inline LTCX_Math::Matrix<int> Pair_Ref;
inline LTCX_Math::Matrix<float> BVEL_Nc, BVEL_R0, BVEL_Cutoff, BVEL_D0, BVEL_Rmin, BVEL_Alpha;

// ---------------------------------------------------------------- species

// Derives the species of the atoms: cations in ascending order, then the
// anions in ascending order ("FE+2", "FE+3", "LI+1", "O-2"), their radii,
// every atom's species number (Index[0]) and normalised occupancy (Free[0],
// Free[1]) and Total_Atoms, the atoms in the cell.
//   Gen_Mult: multiplicity of the general position. With it the occupancies
//     are normalised so that the fullest site has 1; without it Free[0] is Occ.
//   Tolerance: replaces conf.Tolerance (percent).
//   Energy_Mode: radii for the energy landscape (covalent radii, or with
//     Soft_Radii true those of the ion table) instead of ionic radii.
// A list without atoms is left unchanged. Errors: an atom whose charge
// rounds to 0 or exceeds 9, a site multiplicity below 1, all occupancies 0.
void Set_Species_Table(Atoms_Conf_List& Atoms_Conf, std::optional<int> Gen_Mult = std::nullopt,
                       std::optional<float> Tolerance = std::nullopt, bool Energy_Mode = false,
                       std::optional<bool> Soft_Radii = std::nullopt);

// Frees the atoms and zeroes the four counts; the species stay.
void Deallocate_Atoms_Conf_List(Atoms_Conf_List& Atoms_Conf);

// ------------------------------------------------------- pair parameters

// Fills BVS_d0, BVS_B0 and Pair_Ref for every cation-anion pair of the
// species: each cation from Soft_BVS_Table (when Soft) or else from
// BV_Param_Table; a cation in neither takes the user's lines (an error when
// there are none). An empty table slot gives d0 0, B0 0.37, source 0.
// Clears the error state on entry.
void Set_BVS_Table(const Atoms_Conf_List& Conf,
                   std::optional<std::span<const std::string>> Lines = std::nullopt, bool Soft = false);

// The species number (from 1) of a word of a user's line, compared by its
// first 4 characters in any case ("Mg+2" is MG+2); 0 when the list has no
// such species.
int Species_Number(const Atoms_Conf_List& Conf, std::string_view Word);

// The B0 of a pair that no table or user line gives (angstroms).
inline constexpr float Default_BV_B0 = 0.37f;

// Applies the user's lines "species species d0 [B0]" (either order, any
// case, a species compared by its first 4 characters; B0 Default_BV_B0
// when not written) to the pair matrices with source 0. Blank lines are
// skipped; a later line for a pair wins.
void Set_BV_User_Pairs(const Atoms_Conf_List& Conf, std::span<const std::string> Lines);

// ------------------------------------------------------ bond-valence sums

// The bond valences, coordination, distortion and bond-valence sum of every
// atom, and the global instability index, written to Lun; the one line per
// atom summary goes to <File_Code>_sum.bvs ("summary.bvs" without a code).
// User_Lines are applied to the pair matrices first. GII_Text, when given,
// receives the normalised GII(c) line (padded to its former length);
// Uncoordinated, when given, the number of atoms that found no bond (left
// out of the sums, so that a run where none has one gives indices of 0).
void Calc_BVS(const Atoms_Conf_List& Atoms_Conf, std::ostream& Lun,
              std::optional<std::span<const std::string>> User_Lines = std::nullopt,
              std::optional<std::string_view> File_Code = std::nullopt, std::string* GII_Text = nullptr,
              int* Uncoordinated = nullptr);

// ------------------------------------------------------------ cost terms

// 100 x sum |BVS - |q|| x mult / Total_Atoms (or, with Rms_Form,
// 100 x sqrt(sum (BVS - |q|)^2 x mult / Total_Atoms)); Cost_Rep receives the
// repulsion sum of (0.8 (ri + rj) / d)^18 over same-sign neighbours. Atoms
// whose Free[4] exceeds 0.01 are left out. One pass, no allocation; the
// error state is not touched. Distances count at least 1.0e-4 A, and an
// empty cell (Total_Atoms 0) costs 0. Returns false, with both costs 0, when
// the species, pair matrices and coordination tables do not belong to the
// atoms.
bool Cost_BVS(Atoms_Conf_List& Atoms_Conf, float& Cost, float* Cost_Rep = nullptr, bool Rms_Form = false);

// The same deviation (all atoms) with Cost_Rep the sum of
// qi qj / d + ((ri + rj) / d)^18 over same-sign neighbours.
bool Cost_BVS_CoulombRep(Atoms_Conf_List& Atoms_Conf, float& Cost, float& Cost_Rep);

}  // namespace LTCX_BVS_Energy_Calc
