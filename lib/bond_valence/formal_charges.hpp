// Formal charges (oxidation states) of the atoms of a structure from its
// space group, cell and atoms alone: each element is classed as cation or
// anion from its first neighbours and the Pauling electronegativities, its
// candidate valences come from the oxidation-state tables, and the neutral
// combinations of valences are ranked by how far they stray from the usual
// states and then by their Ewald energy per site. The best combination, or
// the mean of equally good ones, becomes every atom's Charge. Each step is
// reported.
//
// Occ is the suite's occupancy (site occupancy x Mult / Multip), so that
// the neutrality sum over the atoms, valence x Occ, is proportional to the
// charge per cell.
#pragma once

#include <iostream>
#include <optional>
#include <span>
#include <string>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "crystal/cell_atom_tables.hpp"
#include "math/error_state.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_BVS_Energy_Calc {

// The formal-charge routine's own error state, beside ERR_BVS (which it
// never touches). ERR_Charges is cleared at the entry of every call; the
// message is meaningful only while it is set.
LTCX_MODULE_ERR_STATE(ERR_Charges, ERR_Charges_Mess, Init_Err_Charges)
// Cleared at entry; reserved for warnings (no path sets it yet).
inline bool WRN_Charges = false;

// More valence combinations than this are refused: each is visited once.
inline constexpr long long Max_Valence_Combinations = 1000000;

// Every atom's Charge from the structure. Tol is the global tolerance
// Epss during the call (0.01 when absent; the caller's value is back on
// every return). Chem_Symbol and Atomic_Number of the atoms are normalised
// (Get_Element_Z); Charge is written on success only. A structure of one
// element, or without any possible anion, gets charges 0 without a search.
// Failures set ERR_Charges with the reason and leave the charges as they
// were.
void SET_IONWISE(const LTCX_Crystallographic_Symmetry::Space_Group_Type& SpG,
                 const LTCX_Crystal_Metrics::Cell_Type& Cell, LTCX_Atom_Lists::Atom_List_Type& A,
                 std::optional<float> Tol = std::nullopt, std::ostream& Lun = std::cout);

// One element of the structure, in the order of first appearance.
struct Ion_Element_Type {
    std::string Symbol;  // normalised chemical symbol ("Fe", "O")
    int Atomic_Number = 0;
    int Ion_Kind = 0;  // +1 cation, -1 anion
};

// The second stage of SET_IONWISE, from the classified elements to the
// charges. Element_Index: per atom, its element (from 1). Expanded: the
// orbit images of the atoms with Mult of at least 1, Mult consecutive
// entries per atom in atom order; Entry_Site the site (from 1) of each entry
// in Site_Set, whose positions are the distinct sites and Site_Occupancy the
// summed Occ on each. On success every atom's Charge is its element's
// valence (mean over equivalent best solutions) and Non_Integer tells
// whether one is not an integer; failures set ERR_Charges and return false.
struct Site_Entries {
    std::span<const int> Entry_Site;
    std::span<const float> Site_Occupancy;
};
bool Search_Valence_Combinations(std::span<const Ion_Element_Type> Elements,
                                 std::span<const int> Element_Index, LTCX_Atom_Lists::Atom_List_Type& A,
                                 const Site_Entries& entries, LTCX_Atom_Lists::Cell_Atoms_Type& Site_Set,
                                 const LTCX_Crystal_Metrics::Cell_Type& Cell, std::ostream& Lun,
                                 bool& Non_Integer);

}  // namespace LTCX_BVS_Energy_Calc
