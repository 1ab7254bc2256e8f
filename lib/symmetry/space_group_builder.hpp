// The space-group builder: one complete Space_Group_Type from a number (with
// an optional choice, "227:1", "146:R"), an H-M symbol ("P 21/c", "P N N N:1"),
// a Hall symbol, generators or a full list of operators.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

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
// The operator texts (SymopSymb) and the orbits (Wyckoff.Orbits) are made
// when first read, from the operators as the build left them.
// A symbol carrying a remark in braces, as old files write one beside it
// ("R 3 c {rhombohedral axes}"), is refused naming the remark: no group is
// read from it, since it may contradict the file's own cell.
void Set_SpaceGroup(std::string_view symbol_text, Space_Group_Type& spacegroup,
                    std::span<const std::string> gen_texts = {},
                    std::optional<int> num_gen_texts = std::nullopt, std::string_view build_mode = {},
                    bool force_hall = false);

// The remark in braces beside a symbol, braces included; empty when there
// is none (Set_SpaceGroup refuses a symbol that has one).
std::string_view Symbol_Annotation(std::string_view symbol);

// The H-M symbol with its setting ("F d -3 m:2", "R -3 c:H") for a group of
// two origins or on hexagonal axes, whose bare symbol other programs read as
// their own default; empty for any other group (its symbol says it all).
std::string HM_With_Setting(const Space_Group_Type& g);

// True when both records hold the same operators, centring and inverted
// half included (their first Multiplicity operators), translations compared
// modulo whole cells: the same group in the same setting.
bool Same_Group_Operators(const Space_Group_Type& a, const Space_Group_Type& b);

// True when `symbol`, read as a symbol line reads it (Set_SpaceGroup), builds
// g in its own setting: whether a writer may name g by it. A group given by
// a Hall symbol with a change of basis has an H-M symbol ("Unknown", blank
// or the standard setting's) that does not. ERR_Symm is left clear.
bool Symbol_Builds_Group(std::string_view symbol, const Space_Group_Type& g);

// The centring of the group that `symbol` builds, set in Lat_Ch, Nlat and
// Lat_Tr as Latsym sets them: "R -3 m:r" is primitive, "R -3 m" centred on
// hexagonal axes. A symbol that builds no group is read by its lattice
// letter, as Latsym reads it (with its error).
void Latsym_Of_Group(std::string_view symbol);

// Records built from a symbol or a number (never from generators or
// operator lists), kept by their input for a caller that builds the same few
// groups over and over, with the lattice state, Hex_Axes and ERR_Symm the
// build left; a later call with the same arguments copies the record (its
// texts and orbits shared until written). A failed build, or one that
// touched the error state of another module, is not kept. At most
// max_records are kept. Find may be called from any number of threads.
class Space_Group_Cache {
public:
    explicit Space_Group_Cache(std::size_t max_records = 1024);  // about 1 KB a record with its operators
    ~Space_Group_Cache();
    Space_Group_Cache(const Space_Group_Cache&) = delete;
    Space_Group_Cache& operator=(const Space_Group_Cache&) = delete;

    void Set_SpaceGroup(std::string_view symbol_text, Space_Group_Type& spacegroup,
                        std::optional<int> num_gen_texts = std::nullopt, std::string_view build_mode = {},
                        bool force_hall = false);

    // The record kept for these arguments, or null when none is.
    std::shared_ptr<const Space_Group_Type> Find(std::string_view symbol_text,
                                                 std::optional<int> num_gen_texts = std::nullopt,
                                                 std::string_view build_mode = {}, bool force_hall = false) const;

private:
    struct Entry;
    mutable std::shared_mutex lock_;
    std::unordered_map<std::string, std::shared_ptr<const Entry>> entries_;
    std::size_t max_;
};

// The row of the Wyckoff table (from 1) for the settings row r (from 1):
// the row whose key is the symbol of r or of another spelling of the same
// setting ("P 2" for "P 1 2 1"); 0 when the setting has no Wyckoff row.
int Wyckoff_Row_Of_Setting(int r);

}  // namespace LTCX_Crystallographic_Symmetry
