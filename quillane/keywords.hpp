// The keywords of Quillane's .red control file from line 4 on, one table:
// a line's keyword is its first five characters, in any case, after its
// leading blanks (a keyword without values may be written in full, POWDER),
// its values read from column 6 on. The reader asks the rows for its
// lines and takes its refusals from them, the page's list and the damage
// tests' lines (quillane --keywords) are made from them, and a line passed
// over that looks like a keyword, or that a later line of its keyword
// replaces, is named on the screen.
#pragma once

#include <array>
#include <string_view>

#include "math/keyword_table.hpp"

namespace Quillane {

using LTCX_Keyword_Table::Keyword_Row;
using LTCX_Keyword_Table::Twice;

namespace Keyword_Samples {
inline constexpr std::string_view Trans[] = {"TRANS 1 0 0 0 1 0 0 0 1"};
inline constexpr std::string_view Kvec[] = {"KVEC 0.5 0.5 0.5"};
inline constexpr std::string_view Domai[] = {"KVEC 0.5 0.5 0.5\nDOMAI"};
inline constexpr std::string_view Scale[] = {"SCALE 2.0"};
inline constexpr std::string_view Stati[] = {"STATI"};
inline constexpr std::string_view Warn[] = {"WARN 0.3"};
inline constexpr std::string_view Epsil[] = {"EPSIL 0.02"};
inline constexpr std::string_view Nfrdl[] = {"NFRDL"};
inline constexpr std::string_view Powde[] = {"POWDE"};
inline constexpr std::string_view Twin[] = {
    "TWIN\nTWIN_nam twins\nTWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 1 0 0 0 0 -1\nTWIN_end",
    "TWIN\nTWIN_nam twins\nTWIN_typ 4\nTWIN_rot 1 1 1 60\nTWIN_end"};
}  // namespace Keyword_Samples

namespace S = Keyword_Samples;

// clang-format off
inline constexpr std::array<Keyword_Row, 14> Keywords = {{
    {"SPGR", "SPGR ", true, true, "symbol",
     "the group of the absences and equivalents (H-M, Hall or number); a bare symbol of a group with two origins is "
     "origin choice 2",
     "", "", "", {}, Twice::last},
    {"CELL", "CELL ", true, true, "a b c α β γ",
     "the cell (needed by HKL_TYPE 0, 1, 2, 7, 8, 10; with WAVE it recomputes 2θ for the others)",
     "a value does not read, an edge is not above 0 or beyond the longest a crystal has", "", "", {}, Twice::last},
    {"WAVE", "WAVE ", true, true, "λ", "the wavelength (needed by HKL_TYPE 0, 1, 2, 8, 10)",
     "λ lies outside 0.01 to 100 Å", " => The wavelength must lie between 0.01 and 100 angstroms", "", {}, Twice::last},
    {"HKL_T", "HKL_T", true, true, "t", "the layout of the reflection file, 0 to 10 (default 1)",
     "t is no whole number from 0 to 10", " => HKL_TYPE must be 0 to 10, not ", "", {}, Twice::last},
    {"TRANS", "TRANS", true, true, "T11 T12 T13 T21 ... T33", "new indices = T · old indices",
     "an element reaches 1000 in magnitude, T is singular", " => The transformation matrix cannot be used, ", "",
     S::Trans, Twice::last},
    {"KVEC", "KVEC ", true, true, "kx ky kz",
     "the propagation vector (also after `TRANS`): satellites are merged on their arm of the star",
     "a component reaches 100 in magnitude", " => The propagation vector needs components below 100 in magnitude", "",
     S::Kvec, Twice::last},
    {"SCALE", "SCALE", true, true, "s",
     "multiplies intensities and sigmas (an intensity or sigma of 1e18 or beyond, as read or scaled, stops the run)",
     "s is not positive, or below 1.2E-38", " => The scale factor must be positive (and at least 1.2E-38)", "",
     S::Scale, Twice::last},
    {"STATI", "STATI", true, true, "",
     "the sigma of a mean is √(Σσ²)/N (otherwise the larger of the weighted spread and the mean σ)", "", "", "",
     S::Stati},
    {"WARN", "WARN ", true, true, "w",
     "a group is marked \" <- Dubious reflection\" when a member departs from the mean by more than w (relative, "
     "default 0.25)",
     "w does not read", "", "", S::Warn, Twice::last},
    {"EPSIL", "EPSIL", true, true, "ε", "the tolerance of the tests for whole-number indices (default 0.01)",
     "ε is not above 0, or above 0.5", " => Epsilon must be at most 0.5 (half an index)", "", S::Epsil, Twice::last},
    {"NFRDL", "NFRDL", true, true, "", "the Friedel law does not hold: h and −h are not merged", "", "", "", S::Nfrdl},
    {"POWDE", "POWDE", true, true, "",
     "write the `.int` in the powder layout (F and σ(F) with multiplicities, for kv2k's `Jbt -3`)", "", "", "",
     S::Powde},
    {"DOMAI", "DOMAI", true, true, "", "with `KVEC`: average the domains of the star", "", "", "", S::Domai},
    {"TWIN", "TWIN ", true, true, "(lines up to `TWIN_end`)",
     "twin laws: `TWIN_nam` name, `TWIN_typ` 1 to 4, `TWIN_mat` a domain matrix by rows (one line each; like "
     "`TRANS`, elements below 1000, not singular), `TWIN_rot` axis (not 0 0 0) and angle (within ±360°), "
     "`TWIN_trf`, `TWIN_ubm` (after `WAVE`), `TWIN_mac`, `TWIN_spg` the group of the domains",
     "a line of the block does not read", "", "", S::Twin, Twice::last},
}};
// clang-format on

// The items of a TWIN block, first eight characters compared exactly as
// the block's reader compares them. They are no lines of the page's list
// (the TWIN row names them): a line of the block that looks like one, or
// is one in other letters, is named, where it would lose a domain or a
// matrix in silence. TWIN_uma is the library reader's, passed over here.
inline constexpr std::array<Keyword_Row, 9> Twin_Items = {{
    {"TWIN_nam", "", false, true, "", "", "", "", "TWIN", {}},
    {"TWIN_typ", "", false, true, "", "", "", "", "TWIN", {}},
    {"TWIN_trf", "", false, true, "", "", "", "", "TWIN", {}},
    {"TWIN_rot", "", false, true, "", "", "", "", "TWIN", {}},
    {"TWIN_mat", "", false, true, "", "", "", "", "TWIN", {}},
    {"TWIN_ubm", "", false, true, "", "", "", "", "TWIN", {}},
    {"TWIN_mac", "", false, true, "", "", "", "", "TWIN", {}},
    {"TWIN_spg", "", false, true, "", "", "", "", "TWIN", {}},
    {"TWIN_end", "", false, true, "", "", "", "", "TWIN", {}},
}};
inline constexpr std::string_view Twin_Shared[] = {"TWIN_uma"};

// The row of a keyword, found at compile time.
consteval const Keyword_Row& Keyword(std::string_view keyword) {
    return LTCX_Keyword_Table::Keyword_Of(Keywords, keyword);
}

}  // namespace Quillane
