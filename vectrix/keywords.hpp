// The keywords of Vectrix's .sat file, one table: a line's keyword is its
// first word, in any case, after its leading blanks. The reader asks the
// rows for its lines, the page's list is made from them (a test checks
// it), vectrix --keywords lists them, and a line of no keyword that looks
// like one, or a line that a later one of its keyword replaces, is named
// on the screen with its line.
#pragma once

#include <array>
#include <string_view>

#include "math/keyword_table.hpp"

namespace Vectrix {

using LTCX_Keyword_Table::Keyword_Row;
using LTCX_Keyword_Table::Twice;

constexpr bool A = true, I = true;  // any case, indented

// clang-format off
inline constexpr std::array<Keyword_Row, 18> Keywords = {{
    {"TITLE", "TITLE ", A, I, "text", "free text (kept in upper case)", "", "", "", {}, Twice::last},
    {"SPGR", "SPGR ", A, I, "symbol",
     "a symbol whose first letter gives the centring: P, R (hexagonal axes), F, I, C, A, B (another letter keeps P)",
     "", "", "", {}, Twice::last},
    {"CELL", "CELL ", A, I, "a b c α β γ", "the cell, lengths in the unit of λ (Å)",
     "a value does not read, an edge lies outside 0.1 to 10000 Å, an angle outside 0 to 180°",
     " => Error reading the cell parameters", "", {}, Twice::last},
    {"CWTOL", "CWTOL ", A, I, "λ [tolerance]",
     "λ and the tolerance in degrees 2θ (alone: tolerance 0.3); a list takes the values in force at its line",
     "λ lies outside 0.01 to 100 Å, a tolerance written does not read or lies outside 0.0001 to 10°", "", "", {}},
    {"TOFTOL", "TOFTOL ", A, I, "dtt1 [tolerance]",
     "dtt1 (TOF = dtt1 · d) and the tolerance in μs (alone: 20); a list takes the values in force at its line",
     "dtt1 lies outside 1 to 10⁷, a tolerance written does not read or lies outside 0.0001 to 10000 μs", "", "", {}},
    {"2THETA_LIST", "2THETA_LIST ", A, I, "n",
     "n lines (at most 80) of 2θ positions follow (a later list replaces it)",
     "n is no whole number from 1 to 80, fewer lines follow, a position does not read or lies at 180° or beyond", "",
     "", {}},
    {"TOF_LIST", "TOF_LIST ", A, I, "n", "n lines of times of flight follow (a later list replaces it)", "as `2THETA_LIST`",
     "", "", {}},
    {"D_LIST", "D_LIST ", A, I, "n", "n lines of d follow (a later list replaces it)", "as `2THETA_LIST`", "", "", {}},
    {"D*_LIST", "D*_LIST ", A, I, "n", "n lines of d* = 1/d follow (a later list replaces it)", "as `2THETA_LIST`", "",
     "", {}},
    {"Q_LIST", "Q_LIST ", A, I, "n", "n lines of Q = 2π/d follow (a later list replaces it)", "as `2THETA_LIST`", "",
     "", {}},
    {"K_RANGE", "K_RANGE ", A, I, "kxmin kxmax kymin kymax kzmin kzmax",
     "the box of the grid search, in reciprocal-lattice units (default 0 1 each)",
     "a value does not read, a range lies outside -1 to 1 or its minimum above its maximum", "", "", {}, Twice::last},
    {"K_DIV", "K_DIV ", A, I, "nx ny nz",
     "the number of steps along each range (200 each; at most 100000, and 10⁹ grid points in all; a range of width "
     "0 is one point)",
     "a value does not read or lies above 100000, or the grid holds more than 10⁹ points", "", "", {}, Twice::last},
    {"K_COMMENSURATE", "K_COMMENSURATE ", A, I, "", "only the special vectors are tried, no grid", "", "", "", {}},
    {"HARMONIC", "HARMONIC ", A, I, "n", "the satellites H − n·k are added", "n does not read or lies beyond ±100", "",
     "", {}, Twice::last},
    {"NSOL", "NSOL ", A, I, "n", "the solutions kept (10; a line without its number keeps 10 and says so)",
     "n is no whole number from 1 to 6000", "", "", {}, Twice::last},
    {"LONG-OUTPUT", "LONG-OUTPUT ", A, I, "", "every candidate shown and written (of the three output lines the last counts)", "",
     "", "", {}},
    {"SHORT-OUTPUT", "SHORT-OUTPUT ", A, I, "", "every hundredth candidate (the default)", "", "", "", {}},
    {"NO-OUTPUT", "NO-OUTPUT ", A, I, "", "no candidate, the solutions alone", "", "", "", {}},
}};
// clang-format on

}  // namespace Vectrix
