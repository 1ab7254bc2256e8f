// The constant rows behind the tables of LTCX_Symmetry_Tables, as compiled-in
// data (the *_data.cpp files). Only the table modules include this header;
// everyone else reads the public tables.
#pragma once

#include <cstddef>
#include <iterator>

namespace LTCX_Symmetry_Tables::Data {

inline constexpr std::size_t Spgr_Row_Count = 612;
inline constexpr std::size_t IT_Generator_Count = 230;
inline constexpr std::size_t System_Equiv_Count = 230;
inline constexpr std::size_t Wyckoff_Row_Count = 273;
inline constexpr std::size_t Wyckoff_Max_Positions = 26;

struct Spgr_Row {
    int it_number;
    const char* hm_symbol;
    const char* hall_symbol;
    int laue_index;
    int pg_index;
    int asu_box[6];
    const char* setting_code;
};

struct Equiv_Row {
    const char* sc;
    const char* ml;
    const char* ko;
    const char* bc;
    const char* za;
};

struct Wyckoff_Row {
    const char* hm_symbol;
    int num_positions;
    const char* positions[Wyckoff_Max_Positions];  // unused entries are null
};

extern const Spgr_Row Spgr_Rows[Spgr_Row_Count];
extern const char* const IT_Generator_Texts[IT_Generator_Count];
extern const Equiv_Row Equiv_Rows[System_Equiv_Count];
extern const Wyckoff_Row Wyckoff_Rows[Wyckoff_Row_Count];

}  // namespace LTCX_Symmetry_Tables::Data
