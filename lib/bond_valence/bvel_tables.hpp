// The built-in bond-valence-energy parameters of 132 cations bonded to O-2
// (the 2011 compilation of energy-landscape parameters, source 33 of
// BV_References), beside the tables of bv_tables.hpp.
//
// Like those tables, BVEL_Oxide_Table is an empty span until
// Set_BVEL_Oxide_Table runs; the rows are constants made once per process.
// The row of ammonium is keyed "NH4+1"; Find_BVEL_Oxide_Row also finds it
// for the species symbol "NH+1" that the other tables use. A row whose
// values are all 0 has no published source here and counts as absent.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace LTCX_BV_Tables {

inline constexpr int Num_BVEL_Oxide = 132;

struct BVEL_Oxide_Param_Type {
    std::string Symb;
    float Nc = 0;      // mean coordination by O-2
    float R0 = 0;      // angstrom
    float Cutoff = 0;  // angstrom
    float D0 = 0;      // eV, Morse depth
    float Rmin = 0;    // angstrom, Morse minimum
    float Alpha = 0;   // 1/angstrom, 1/b
    int Ref_Num = 0;   // index into BV_References
};

inline std::span<const BVEL_Oxide_Param_Type> BVEL_Oxide_Table;

void Set_BVEL_Oxide_Table();
void Remove_BVEL_Oxide_Table();

// Row (1 to 132) of the trimmed symbol, 0 when none (or only an empty row) matches.
int Find_BVEL_Oxide_Row(std::string_view Symbol);

namespace Data {
struct BVEL_Oxide_Row {
    const char* symb;
    float nc, r0, cutoff, d0, rmin, alpha;
    int ref_num;
};
extern const BVEL_Oxide_Row BVEL_Oxide_Rows[Num_BVEL_Oxide];
}  // namespace Data

}  // namespace LTCX_BV_Tables
