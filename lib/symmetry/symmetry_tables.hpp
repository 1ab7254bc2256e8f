// Built-in space-group tables: the 612 settings the library knows by name,
// the generators of the 230 groups in their standard setting, and the
// transformations from the International Tables setting to four other
// reference books.
//
// The rows are constants compiled into the library. A table is "absent" (an
// empty span) until its building routine runs and "present" afterwards; a
// building call on a present table changes nothing, and a releasing call
// makes it absent again. The rows themselves are built once per process and
// never written again, so any number of threads may read a present table.
// Switching a table between absent and present is left to one thread.
//
// Row n of a table (numbered from 1, as callers and menus name them) is
// element n - 1 of its span.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "math/error_state.hpp"

namespace LTCX_Symmetry_Tables {

// Set by Get_Generators when it fails; Init_Err_SymTables clears it.
LTCX_MODULE_ERR_STATE(ERR_SymTables, ERR_SymTables_Mess, Init_Err_SymTables)

// One space-group setting. Texts are blank-padded to their field lengths.
struct Spgr_Info_Type {
    int IT_Number = 0;             // 1 to 230
    std::string HM_Symbol;         // 12 characters, upper case
    std::string Hall_Symbol;       // 16 characters, mixed case
    int Laue_Index = 0;            // position in Laue_Class_Symbols (1 to 14 occur)
    int PG_Index = 0;              // position in Point_Group_Symbols (1 to 39 occur)
    std::array<int, 6> Asu_Box{};  // xmin ymin zmin xmax ymax zmax, in 24ths of the edges
    std::string Setting_Code;      // 5 characters; blank when there is nothing to note
};

// One reference-book record: Schoenflies symbol and the transformations from
// the IT setting to the settings of the books ML, KO, BC and ZA.
struct System_Equiv_Type {
    std::string SC;  // 6 characters
    std::string ML;  // 17 characters
    std::string KO;  // 18 characters
    std::string BC;  // 32 characters
    std::string ZA;  // 18 characters
};

inline constexpr int Num_Spgr_Info = 612;
inline constexpr int Num_System_Equiv = 230;
inline constexpr int HM_Symbol_Length = 12;
inline constexpr int Hall_Symbol_Length = 16;
inline constexpr int Setting_Code_Length = 5;
inline constexpr int Generator_Text_Length = 120;
inline constexpr int Generator_List_Length = 109;  // columns 12 to 120 of a generator text

// The settings table: empty (absent) or the 612 rows.
inline std::span<const Spgr_Info_Type> Spgr_Info;
// The reference-book table: empty (absent) or the 230 records, record n for IT number n.
inline std::span<const System_Equiv_Type> System_Equiv;

void Set_Spgr_Info();
void Remove_Spgr_Info();
void Set_System_Equiv();
void Remove_System_Equiv();

// Makes the 230 generator texts available (once per process); Get_Generators
// runs it itself.
void Set_IT_Gen();

// Generators of a group in its standard setting, by International Tables
// number or by H-M symbol.
//
// Spg is read as a number when its first item (up to a blank, a comma or its
// end, after leading blanks) is an optionally signed integer; anything after
// that item is ignored. Otherwise it is an H-M symbol, compared whole and
// without regard to case with the symbols of the table ("P 21/c", "p 21/c";
// blanks inside the symbol count, trailing blanks do not).
//
// On success Gen receives columns 12 to 120 of the group's text (a blank,
// the generators separated by semicolons, blanks): fitted to the length Gen
// already has, or all 109 characters when Gen is empty. On failure (a number
// outside 1 to 230, a symbol that names no group) Gen is left alone and the
// error state is set. The error state is cleared at the start of every call.
void Get_Generators(std::string_view Spg, std::string& Gen);

// The table's symbol for one the 2002 edition of the International Tables
// writes with the double glide plane e ("C M C E" for "C M C A", "A E M 2"
// for "A B M 2", in all six settings of groups 39, 41, 64, 67 and 68), its
// ":1" or ":2" kept; any other symbol comes back as given. Symbols are in
// upper case with single blanks between their parts, as the tables write
// them.
std::string_view Table_HM_Symbol(std::string_view hm_upper);

}  // namespace LTCX_Symmetry_Tables
