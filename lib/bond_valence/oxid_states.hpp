// The tables of the formal-charge search, indexed by the atomic number Z
// (1 to 108, entry Z - 1): the usual oxidation states of each element (at
// most 8, a 0 ends the list), all its reported states (at most 11,
// ascending, a 0 ends the list) and its Pauling electronegativity (0 where
// none is known: He, Ne, Ar and the pseudo-elements 104 to 108).
//
// Each view is empty until its Set_ routine runs; the rows are constants
// made once per process, so a rebuild rewrites nothing and never moves a
// row, and readers on several threads are safe. There is no remover: the
// formal-charge routine keeps them for its next call.
#pragma once

#include <array>
#include <span>

namespace LTCX_BV_Tables {

inline constexpr int Num_Oxid_Elements = 108;
inline constexpr int Num_Usual_Oxid = 8;
inline constexpr int Num_Reported_Oxid = 11;

inline std::span<const std::array<int, Num_Usual_Oxid>> Usual_Oxid_States_Table;
inline std::span<const std::array<int, Num_Reported_Oxid>> Reported_Oxid_States_Table;
inline std::span<const double> Pauling_Electroneg_Table;

void Set_Usual_Oxid_States_Table();
void Set_Reported_Oxid_States_Table();
void Set_Pauling_Electroneg_Table();

}  // namespace LTCX_BV_Tables
