// The space-group builder: one complete Space_Group_Type from a number (with
// an optional choice, "227:1", "146:R"), an H-M symbol ("P 21/c", "P N N N:1"),
// a Hall symbol, generators or a full list of operators.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry {

// build_mode: "HMS", "HAL", "ITC", "GEN" or "FIX" (any case, first three
// characters), or empty to let the text decide. gen_texts: generators (GEN)
// or the whole operator list (FIX); num_gen_texts how many of them to use
// (absent: the mode needs it and fails). force_hall: a symbol found among the
// H-M symbols is built from its row's Hall symbol.
//
// A choice after ":" names a row of the group whose symbol carries that
// suffix or whose setting code it is ("227:2", "146:H", "P N N N:1",
// "R 3:R"); a choice that names no such row is an error, never another row.
// Failures set ERR_Symm (cleared on entry) and leave the record part filled.
void Set_SpaceGroup(std::string_view symbol_text, Space_Group_Type& spacegroup,
                    std::span<const std::string> gen_texts = {},
                    std::optional<int> num_gen_texts = std::nullopt, std::string_view build_mode = {},
                    bool force_hall = false);

// The H-M symbol with its setting ("F d -3 m:2", "R -3 c:H") for a group of
// two origins or on hexagonal axes, whose bare symbol other programs read as
// their own default; empty for any other group (its symbol says it all).
std::string HM_With_Setting(const Space_Group_Type& g);

// Set_SpaceGroup keeps every record it built from a symbol or a number (not
// from generators or operator lists), with the lattice state, Hex_Axes and
// ERR_Symm the build left, and later calls with the same arguments copy it.
// The uncached builder is the reference the cache is tested against.
void Set_SpaceGroup_Uncached(std::string_view symbol_text, Space_Group_Type& spacegroup,
                             std::span<const std::string> gen_texts = {},
                             std::optional<int> num_gen_texts = std::nullopt, std::string_view build_mode = {},
                             bool force_hall = false);

// The record kept for these arguments, or null when none is (never built,
// or a failed build). Safe to call from any number of threads.
std::shared_ptr<const Space_Group_Type> Cached_SpaceGroup(std::string_view symbol_text,
                                                          std::optional<int> num_gen_texts = std::nullopt,
                                                          std::string_view build_mode = {},
                                                          bool force_hall = false);

// The row of the Wyckoff table (from 1) for the settings row r (from 1):
// the row whose key is the symbol of r or of another spelling of the same
// setting ("P 2" for "P 1 2 1"); 0 when the setting has no Wyckoff row.
int Wyckoff_Row_Of_Setting(int r);

}  // namespace LTCX_Crystallographic_Symmetry
