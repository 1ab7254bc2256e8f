// Builders of magnetic space groups: from the magnetic space-group database
// (by number, BNS or OG symbol), by a change of setting, and from the
// magnetic-group lines of a control-file phase.
//
// Every builder resets its output group to the record's defaults first and
// reports through ERR_MagSym. Centred has one meaning in every builder, the
// one of Space_Group_Type: 1 no inversion without time reversal, 2 the
// inversion at the origin, 0 the inversion away from it (Centre_At).
//
// The builders keep no state between calls, but share the module error state
// and the database: one call at a time.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "magnetic/magnetic_records.hpp"

namespace LTCX_Magnetic_Symmetry {

// How a symbol key of Set_Magnetic_Space_Group is looked up. Some symbols
// are the BNS symbol of one group and the OG symbol of another ("P_C2" is the
// BNS symbol of 3.6 and the OG symbol of 5.17): either kind looks among the
// BNS symbols first; the OG kind among the OG symbols only.
enum class Magnetic_Symbol_Kind { BNS_Or_OG, BNS, OG };

// The group `spg` (its database number 1..1651, or its BNS or OG symbol as
// the database spells it, whole) in the database setting, or in the setting `setting`
// ("a,b,c;0,0,0" form; blank or exactly "a,b,c;0,0,0" keeps the database
// one). `parent` ("symbol [number] transformation") replaces the parent data
// of the database. `mcif` makes the operator texts in the magnetic CIF
// notation. Without `keep_database` the database tables are released before
// returning; tables already in memory (kept by an earlier call) are used
// without reading the file again. `to_standard` goes to
// Change_Magnetic_Setting.
void Set_Magnetic_Space_Group(std::string_view spg, std::string_view setting, Magnetic_Space_Group_Type& g,
                              std::optional<std::string_view> parent = std::nullopt, bool mcif = false,
                              bool keep_database = false, std::optional<bool> to_standard = std::nullopt,
                              Magnetic_Symbol_Kind symbol_kind = Magnetic_Symbol_Kind::BNS_Or_OG);

// The group `in` rewritten in the setting `setting` (new axes; origin shift).
// With `to_standard` true the text takes the wanted setting to the one of
// `in`, and the group is transformed with its inverse. The new centrings
// (those of a larger cell too) are found, and the operator count checked
// against the multiplicity the determinant of the applied transformation
// implies. `in` may be `out`.
void Change_Magnetic_Setting(std::string_view setting, const Magnetic_Space_Group_Type& in,
                             Magnetic_Space_Group_Type& out, std::optional<bool> to_standard = std::nullopt);

// The magnetic group of a control-file phase from lines[first-1 .. last-1]:
// mode "kvc" the explicit form (symbol, counts, centrings, anti-centrings,
// operators with time reversal), "database" a database key with its
// transformation to the standard setting (a block holding both
// "Transform to standard:" and "<--nonmagnetic" is read as this form
// whatever the mode). `uvw_notation` keeps moment texts as u,v,w even when
// the lines give mx,my,mz. The error state is not cleared on entry.
void Readn_Set_Magnetic_Space_Group(std::span<const std::string> lines, int first, int last,
                                    Magnetic_Space_Group_Type& g, std::string_view mode,
                                    bool uvw_notation = false);

}  // namespace LTCX_Magnetic_Symmetry
