// Raw rows of the built-in bond-valence tables, written by
// tools/gen_bv_tables.py into bv_tables_data.cpp. Only bv_tables.cpp and the
// reference texts of the bond-valence module read them; everyone else uses
// the records of bv_tables.hpp.
#pragma once

#include "bond_valence/bv_tables.hpp"

namespace LTCX_BV_Tables::Data {

// Index 0 to 35; 0 is a value given by the user.
extern const char* const Reference_Texts[36];

struct BV_Param_Row {
    const char* symb;
    float r0[Num_BV_Anions], b_par[Num_BV_Anions];
    int ref_num[Num_BV_Anions];
};
extern const BV_Param_Row BV_Param_Rows[Num_BV_Param];

struct Soft_BVS_Row {
    const char* symb;
    float r0[Num_BV_Anions], b_par[Num_BV_Anions], nc[Num_BV_Anions], cutoff[Num_BV_Anions];
    int ref_num[Num_BV_Anions];
};
extern const Soft_BVS_Row Soft_BVS_Rows[Num_Soft_BVS];

struct Atomic_Properties_Row {
    int z;
    const char* symb;
    int oxidation_state, element_valence;
    float atomic_mass;
    int quantum_n, group_number, block_kind;
    float ion_radius, softness;
};
extern const Atomic_Properties_Row Atomic_Properties_Rows[Num_Atomic_Properties];

}  // namespace LTCX_BV_Tables::Data
