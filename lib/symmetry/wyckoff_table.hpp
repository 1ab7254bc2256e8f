// The built-in table of special Wyckoff positions: 273 space-group settings,
// each with its H-M symbol as key and one representative triplet of each of
// its special positions, in Wyckoff-letter order.
//
// Like the other tables of LTCX_Symmetry_Tables it is absent (an empty span)
// until Set_Wyckoff_Info runs; the rows are constants made once per process,
// so a present table may be read from any number of threads.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace LTCX_Symmetry_Tables {

inline constexpr int Num_Wyckoff_Info = 273;
inline constexpr int Max_Wyckoff_Positions = 26;
inline constexpr int Wyckoff_Position_Length = 15;

struct Wyckoff_Info_Type {
    std::string HM_Symbol;  // 12 characters, as the settings table spells it
    int Num_Positions = 0;  // 0 to 26
    // Positions[0] .. Positions[Num_Positions - 1]: one triplet for each special
    // position ("0,0,0", "x,x+1/4,7/8"), 15 characters; the rest all blank.
    std::array<std::string, Max_Wyckoff_Positions> Positions;
};

// Empty (absent) or the 273 rows in space-group order.
inline std::span<const Wyckoff_Info_Type> Wyckoff_Info;

void Set_Wyckoff_Info();
void Remove_Wyckoff_Info();

// Row number (from 1) whose key equals the first 12 characters of a group's
// H-M symbol exactly (case and blanks count); 0 for a blank symbol, for one
// that matches no key, or while the table is absent.
int Find_Wyckoff_Info(std::string_view HM_Symbol);

}  // namespace LTCX_Symmetry_Tables
