// The bond-valence-energy parameters of every cation-anion pair and the two
// maps of a mobile test ion over the unit cell: the energy landscape (Morse
// attraction to counter-ions plus screened Coulomb repulsion) and the
// bond-valence-sum map with its favourable insertion sites.
//
// Calling order: Set_Species_Table (Energy_Mode for the energy map), then
// Set_BVEL_Table before Calc_Map_BVEL, or Set_BVS_Table before Calc_Map_BVS,
// on the same atoms. Every routine clears ERR_BVS on entry; test it after.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bond_valence/bvs_energy_calc.hpp"
#include "crystal/cell.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_BVS_Energy_Calc {

// Set with ERR_BVS when a map was calculated but one of its files (.map,
// .pgrid) could not be written: the map is given back all the same, and the
// message names every such file with its reason.
inline bool ERR_BVS_Files = false;

// ---------------------------------------------- energy-landscape parameters

// Fills BVEL_Nc, BVEL_R0, BVEL_Cutoff, BVEL_D0, BVEL_Rmin, BVEL_Alpha and
// Pair_Ref for every cation-anion pair: from BVEL_Oxide_Table, or with Soft
// derived from Soft_BVS_Table and the ion properties. Lines are the user's
// energy lines "cation anion Nc R0 Cutoff D0 Rmin alpha"; when N_Lines is
// given they fill the pairs the built-in source lacks, and once applied they
// win for every pair they name. N_BV_Lines (soft source only) counts the
// user's bond-valence lines "cation anion R0 b Nc" at the head of Lines,
// taken for a pair without soft parameters (cutoff 4.5, source 0).
void Set_BVEL_Table(const Atoms_Conf_List& Conf, std::optional<int> N_Lines = std::nullopt,
                    std::span<const std::string> Lines = {}, bool Soft = false,
                    std::optional<int> N_BV_Lines = std::nullopt);

// Applies energy lines 1 to N_Lines to the six energy matrices (source 0).
// Blank lines are skipped; the two species in any case and either order.
void Set_BVEL_User_Pairs(const Atoms_Conf_List& Conf, int N_Lines, std::span<const std::string> Lines);

// ------------------------------------------------------------------ maps

// The window of the energy map: energies within Delta (eV) of the minimum.
struct BVEL_Window {
    float Delta = 0.0f;
    float Volume = 0.0f;  // out: Npix x volume of one grid cell, angstrom^3
    float Emin = 0.0f;    // out: smallest grid energy, eV
    int Npix = 0;         // out: points with E <= Emin + Delta
};

// Grid value (i, j, k), 0-based, is element i + ndimx (j + ndimy k).
//
// A map asked for: the base of its files' names, the grid (points along a,
// b and c), the mobile test ion ("LI+1") and the distance beyond which its
// partners are not counted.
struct BV_Map_Grid {
    std::string_view File_Base;
    std::array<int, 3> ndim{};
    std::string_view Test_Species;
    float Dist_Cutoff = 0.0f;
};

// The energy landscape of Test_Species over the ndim grid,
// written to <File_Base>_bvel.pgrid; with Density_Output given also to
// <File_Base>.map (true: DENSITY_MAP block, false: point list). Energy_Map,
// when given, receives the grid (empty after an error). An empty atom list
// or grid returns at once without error or file.
void Calc_Map_BVEL(const Atoms_Conf_List& Conf, const LTCX_Crystallographic_Symmetry::Space_Group_Type& SpG,
                   const LTCX_Crystal_Metrics::Cell_Type& Cell, const BV_Map_Grid& Map,
                   BVEL_Window* Window = nullptr, std::optional<bool> Density_Output = std::nullopt,
                   std::vector<float>* Energy_Map = nullptr);

// The bond-valence-sum map of Test_Species, written to <File_Base>.map and
// <File_Base>_bvs.pgrid. With Delta only points within Delta of the ion's
// valence (and without close same-sign ions) are kept, and Volume receives
// the volume they span; without it the favourable positions (deviation below
// 0.15, one per site within 0.8 A through lattice translations) are listed.
// BVS_Map, when given, receives the grid.
void Calc_Map_BVS(const Atoms_Conf_List& Conf, const LTCX_Crystallographic_Symmetry::Space_Group_Type& SpG,
                  const LTCX_Crystal_Metrics::Cell_Type& Cell, const BV_Map_Grid& Map,
                  std::optional<float> Delta = std::nullopt, float* Volume = nullptr,
                  std::vector<float>* BVS_Map = nullptr);

}  // namespace LTCX_BVS_Energy_Calc
