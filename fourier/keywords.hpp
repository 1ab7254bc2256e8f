// The directives of Fourier's input file, one table: a directive is known
// by the first four letters of its line, in any case. The reader takes
// its lines through the rows, the page's list and the damage tests' lines
// (fourier --keywords) are made from them, an unknown directive that
// looks like one is named with it, and a line of a directive given again
// that does not count is named at its line.
#pragma once

#include <array>
#include <string_view>

#include "math/keyword_table.hpp"

namespace Fourier {

using LTCX_Keyword_Table::Keyword_Row;
using LTCX_Keyword_Table::Twice;

namespace Keyword_Samples {
// Whole input lines, each starting with its directive's own four letters, named by the rows of
// Keywords. These take the choices the row's form text leaves out (FCAL, DIFF and both PATT kinds)
// and FOBS with SFLIST; AABB and MEM have no line here.
inline constexpr std::string_view Four[] = {"FOUR FCAL", "FOUR DIFF", "FOUR PATT FOSQ", "FOUR PATT FCSQ",
                                            "FOUR FOBS SFLIST"};
// 76 is F000 in electrons per cell and 1.0 the scale. The scale equals the default, so the line
// adds 76/V to every point and changes nothing else.
inline constexpr std::string_view F000[] = {"F000 76 1.0"};
// One line for each form of limit. Taken together in this order they agree: SRAN 0.05 0.8 sets
// both limits again to the values SMAX and SMIN gave, so if one number is changed alone the later
// line wins.
inline constexpr std::string_view Refl[] = {"REFL SMAX 0.8", "REFL SMIN 0.05", "REFL SRAN 0.05 0.8", "REFL SIGM 1.0"};
// The sides are powers of two already, 2^5, 2^5 and 2^4, so none needs raising; they make 16384
// points.
inline constexpr std::string_view Grid[] = {"GRID 32 32 16"};
// The default layout written out: h, k and l in columns 1 to 3, fo in 4, fc in 5 and ph in 6, with
// sf, a and b absent and so 0 in Column_Layout.
inline constexpr std::string_view Form[] = {"FORM h k l fo fc ph"};
// Both lines count, which is list_state 3. In the second, the larger distance, 3.0, sets the reach
// of the list, and 120 is the angle limit.
inline constexpr std::string_view List[] = {"LIST ATOM", "LIST DIST 1.0 3.0 120"};
// Nine numbers, u11 to u33, here the identity.
inline constexpr std::string_view Tran[] = {"TRAN MATR 1 0 0 0 1 0 0 0 1"};
}  // namespace Keyword_Samples

namespace S = Keyword_Samples;
constexpr bool A = true, I = true;  // any case, indented

// clang-format off
inline constexpr std::array<Keyword_Row, 14> Keywords = {{
    {"TITLE", "titl", A, I, "text", "the title (kept in lower case); it heads every section of the listing", "", "",
     "", {}, Twice::last},
    {"CELL", "cell", A, I, "a b c α β γ", "the cell, Å and degrees (required)", "a value does not read", "", "", {},
     Twice::last},
    {"SPGR", "spgr", A, I, "symbol",
     "the space group: a Hermann–Mauguin symbol, a Hall symbol or the number (required)", "no group of that name", "",
     "", {}, Twice::last},
    {"ATOM", "atom", A, I, "label x y z",
     "an atom, fractional coordinates; the label is cut to 4 characters and gives the element. Further numbers on "
     "the line are ignored: the occupancy is always the site occupancy (site multiplicity over the general "
     "multiplicity)",
     "a coordinate does not read", "", "", {}},
    {"FOUR", "four", A, I, "FOBS [MSF] [SFLIST] [MEM file]",
     "the synthesis: `FOBS` Fo (`MSF`: the Fobs column holds signed structure factors, a negative F is phase 180; "
     "`SFLIST`: the reflections are listed; `MEM file`: no synthesis, the map is read from a maximum-entropy "
     "density file), `FCAL` Fc, `DIFF` Fo − Fc, `PATT FOSQ` / `PATT FCSQ` Patterson of Fo² / of Fc², `AABB` (or "
     "`USER`) from the A and B columns (real and imaginary parts of F)",
     "a kind of no synthesis", "", "", S::Four, Twice::last},
    {"F000", "f000", A, I, "value [scale]",
     "F000 in electrons per cell (added as F000/V to every point) and a scale of the whole map (1 by default)",
     "a value does not read", "", "", S::F000, Twice::last},
    {"REFL", "refl", A, I, "SMAX v",
     "limits of the reflections used: `SMAX v`, `SMIN v`, `SRAN a b` on sin θ/λ (Å⁻¹); `SIGM n`: Fobs ≥ n·σ(Fobs); "
     "given twice, the last line of each limit counts (`SRAN` gives both `SMIN` and `SMAX`)",
     "a value does not read", "", "", S::Refl},
    {"GRID", "grid", A, I, "Nx Ny Nz",
     "the grid; each side is raised to a power of two. Without it the grid is about 0.25 Å and at least 2·hmax + 1 "
     "points; a grid that is too coarse for the reflections is replaced by that one, with a warning",
     "a side does not read", "", "", S::Grid, Twice::last},
    {"FORM", "form", A, I, "h k l fo fc sf ph a b",
     "the column layout of the reflection file, by words (`fo` Fobs, `fc` Fcalc, `sf` σ(Fobs), `ph` phase, `a`/`b` "
     "A and B); the default is `h k l fo fc ph`",
     "a word of no column", "", "", S::Form, Twice::last},
    {"FILE", "file", A, I, "FOU name",
     "the reflection file; `FILE BIN [name]` writes the binary map (`job.bin`; \".bin\" is added to a name "
     "without a \".\"); `FILE ATOM name` reads the atoms from an atom file (one `label x y z` line per atom) "
     "instead of `ATOM` lines; given twice, the last line of each of `FOU`, `BIN` and `ATOM` counts",
     "the file is not there", "", "", {}},
    {"SCAN", "scan", A, I, "n",
     "search the n peaks of largest density in magnitude, |ρ| (so a hole, a negative density, is among them when "
     "it is deep enough), written to `job.pks` and the listing",
     "n does not read", "", "", {}, Twice::last},
    {"LIST", "list", A, I, "DIST [dmin dmax [angle]]",
     "`LIST DIST`: the atom–peak list up to the larger of the two distances (2.5 Å by default; the smaller is kept "
     "with the map and limits nothing), and an angle limit; `LIST ATOM`: all atoms of the unit cell; `LIST ATOM` "
     "and `LIST DIST` both count, and of two `LIST DIST` lines the last",
     "a value does not read", "", "", S::List},
    {"TRAN", "tran", A, I, "MATR u11 … u33", "a transformation matrix, kept with the job (it enters no calculation)",
     "a value does not read", "", "", S::Tran, Twice::last},
    {"END", "end ", A, I, "", "the end of the directives", "", "", "", {}},
}};
// clang-format on

// The row of a directive, found at compile time.
consteval const Keyword_Row& Keyword(std::string_view keyword) {
    // As the function is consteval, a keyword known only at run time does not compile. The
    // reference returned is to static storage, so a caller may keep it.
    return LTCX_Keyword_Table::Keyword_Of(Keywords, keyword);
}

}  // namespace Fourier
