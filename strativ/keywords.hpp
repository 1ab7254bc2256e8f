// The keywords of Strativ's input file by section, one table: a line's
// keyword is its first word, in any case. A keyword a section does not
// take is refused at its line, and named with the keyword it looks like;
// the page lists every row (a test checks it), and strativ --keywords
// lists the keywords (the damage tests place their lines by hand: they
// replace whole records of the example, code lines included). A keyword
// that counts once given again is named at the line that does not count.
#pragma once

#include <array>
#include <string_view>

#include "math/keyword_table.hpp"

namespace Strativ {

using LTCX_Keyword_Table::Keyword_Row;
using LTCX_Keyword_Table::Twice;

// Each row of both tables below takes these two as its third and fourth values, in this order, so
// a keyword that had to differ would write false in its own row and leave the constants alone.
// Being constexpr at namespace scope they are private to each source file that includes the
// header, while the tables are inline and one object for the program. The names are visible
// throughout namespace Strativ, and a macro called I, which C's complex.h defines, would break
// this line if it were seen first.
constexpr bool A = true, I = true;  // any case, indented

// clang-format off
inline constexpr std::array<Keyword_Row, 41> Keywords = {{
    {"RADIATION", "RADIATION ", A, I, "X-RAY", "the radiation: `X-RAY`, `NEUTRON` or `ELECTRON`", "", "",
     "INSTRUMENTAL", {}, Twice::last},
    {"WAVELENGTH", "WAVELENGTH ", A, I, "λ1 [λ2 ratio]", "wavelength(s), Å, and the intensity ratio of the second",
     "a wavelength outside 0.01 to 100 Å", "", "INSTRUMENTAL", {}, Twice::last},
    {"PSEUDO-VOIGT", "PSEUDO-VOIGT ", A, I, "u v w x Dg Dl [TRIM]", "the pseudo-Voigt profile (6 codes follow)", "",
     "", "INSTRUMENTAL", {}},
    {"GAUSSIAN", "GAUSSIAN ", A, I, "u v w x Dg", "the Gaussian profile (5 codes follow)", "", "", "INSTRUMENTAL", {}},
    {"LORENTZIAN", "LORENTZIAN ", A, I, "u v w x Dl", "the Lorentzian profile (5 codes follow)", "", "",
     "INSTRUMENTAL", {}},
    {"ABERRATIONS", "ABERRATIONS ", A, I, "zero sycos sysin", "zero shift and sample displacement (3 codes follow)",
     "a term beyond ±10° 2θ", "", "INSTRUMENTAL", {}, Twice::last},
    {"CELL", "CELL ", A, I, "a b c γ", "the layer cell (4 codes follow)", "", "", "STRUCTURAL", {}, Twice::last},
    {"SYMM", "SYMM ", A, I, "symbol [tolerance %]", "the Laue symmetry of the pattern", "", "", "STRUCTURAL", {}, Twice::last},
    {"NLAYERS", "NLAYERS ", A, I, "n", "number of layer types", "n outside 1 to 20", "", "STRUCTURAL", {}, Twice::last},
    {"LWIDTH", "LWIDTH ", A, I, "INFINITE", "lateral size of the layers (or wa wb and 2 codes)", "", "", "STRUCTURAL",
     {}},
    {"SPGR", "SPGR ", A, I, "symbol", "the space group of an average cell", "", "", "STRUCTURAL", {}, Twice::last},
    {"AVERCELL", "AVERCELL ", A, I, "a b c α β γ", "an average cell for the Bragg ticks", "", "", "STRUCTURAL", {}, Twice::last},
    {"CALCAVERCELL", "CALCAVERCELL ", A, I, "n", "the average cell of n layers (their line follows)", "", "",
     "STRUCTURAL", {}},
    {"KVW_CMD", "KVW_CMD ", A, I, "text", "a command for the 3D-viewer file", "", "", "STRUCTURAL", {}},
    {"LAYER", "LAYER ", A, I, "n [= m]", "a new layer type", "", "", "LAYER", {}},
    {"LSYM", "LSYM ", A, I, "CENTROSYMMETRIC", "the layer's symmetry (`NONE`)", "", "", "LAYER", {}},
    {"ATOM", "ATOM ", A, I, "label number x y z Biso occ", "an atom (5 codes follow)", "", "", "LAYER", {}},
    {"RECURSIVE", "RECURSIVE ", A, I, "", "the statistical average over the transitions", "", "", "STACKING", {}},
    {"EXPLICIT", "EXPLICIT ", A, I, "", "one explicit stack", "", "", "STACKING", {}},
    {"LT", "LT ", A, I, "α Rx Ry Rz", "a transition (4 codes follow)", "", "", "TRANSITIONS", {}},
    {"FW", "FW ", A, I, "C11 C22 C33 C12 C13 C23", "the smearing of a stacking vector (6 codes follow)", "", "",
     "TRANSITIONS", {}},
    {"TABLE", "TABLE ", A, I, "A|B|C|ALPHA|FW11…", "a whole table of the transitions", "", "", "TRANSITIONS", {}},
    {"SIMULATION", "SIMULATION ", A, I, "", "calculate only", "", "", "CALCULATION", {}},
    {"LMA", "LMA ", A, I, "", "refine by least squares", "", "", "CALCULATION", {}},
    {"LOCAL_OPTIMIZER", "LOCAL_OPTIMIZER ", A, I, "", "refine by the local optimiser", "", "", "CALCULATION", {}},
    {"CORRMAX", "CORRMAX ", A, I, "c", "the correlations listed", "", "", "CALCULATION", {}, Twice::last},
    {"MAXFUN", "MAXFUN ", A, I, "n", "the most function calls of the fit", "", "", "CALCULATION", {}, Twice::last},
    {"MXFUN", "MXFUN ", A, I, "n", "the most function calls of the local optimiser", "", "", "CALCULATION", {}, Twice::last},
    {"TOL", "TOL ", A, I, "t", "the tolerance of the fit", "t outside 0 to 1", "", "CALCULATION", {}, Twice::last},
    {"EPS", "EPS ", A, I, "e", "the step of the local optimiser", "", "", "CALCULATION", {}, Twice::last},
    {"ACC", "ACC ", A, I, "a", "the accuracy of the local optimiser", "", "", "CALCULATION", {}, Twice::last},
    {"IOUT", "IOUT ", A, I, "n", "the local optimiser's output", "", "", "CALCULATION", {}, Twice::last},
    {"NPRINT", "NPRINT ", A, I, "n", "the fit's listing every n cycles", "", "", "CALCULATION", {}, Twice::last},
    {"POWDER", "POWDER ", A, I, "2θmin 2θmax step [SCALEF s] [BCKG_LEVEL b]", "a powder pattern", "", "",
     "CALCULATION", {}},
    {"STREAK", "STREAK ", A, I, "adapt h k l0 l1 dl", "the intensity along a streak", "", "", "CALCULATION", {}},
    {"UNBROADEN", "UNBROADEN ", A, I, "", "the streak without the instrument's broadening", "", "", "CALCULATION", {}},
    {"LOGARITHM", "LOGARITHM ", A, I, "", "the streak as log10", "", "", "CALCULATION", {}},
    {"SADP", "SADP ", A, I, "plane l_upper loglin brightness", "a selected-area diffraction pattern", "", "",
     "CALCULATION", {}},
    {"REPLACE_FILES", "REPLACE_FILES ", A, I, "", "name the outputs after the job", "", "", "CALCULATION", {}},
    {"FILE", "FILE ", A, I, "name scale code", "the observed data", "", "", "EXPERIMENTAL", {}, Twice::last},
    {"FFORMAT", "FFORMAT ", A, I, "format", "its format", "", "", "EXPERIMENTAL", {}, Twice::last},
}};
// clang-format on

// The experimental section's further keywords (background and streaks).
// clang-format off
inline constexpr std::array<Keyword_Row, 6> Experimental_Keywords = {{
    {"EXCLUDED_REGIONS", "EXCLUDED_REGIONS ", A, I, "n", "n excluded regions follow", "", "", "EXPERIMENTAL", {}},
    {"BGRINTER", "BGRINTER ", A, I, "file", "background points to interpolate", "", "", "EXPERIMENTAL", {}},
    {"BGRCHEB", "BGRCHEB ", A, I, "n", "a Chebyshev background (its lines follow)", "", "", "EXPERIMENTAL", {}},
    {"BGRNUM", "BGRNUM ", A, I, "n", "the number of background patterns", "", "", "EXPERIMENTAL", {}},
    {"BGRPATT", "BGRPATT ", A, I, "file scale code [hkl file]", "a background pattern", "", "", "EXPERIMENTAL", {}},
    {"EXPSTREAK", "EXPSTREAK ", A, I, "n scale code", "observed streaks (n lines follow)", "", "", "EXPERIMENTAL", {}},
}};
// clang-format on

// Every keyword of the input, for the look-alike names and --keywords.
inline constexpr std::array<Keyword_Row, Keywords.size() + Experimental_Keywords.size()> All_Keywords = [] {
    // The braces give every row a value before the loops assign to it; before C++20 a constant
    // expression may not hold an uninitialised variable. The size is the sum of the two tables, 41
    // + 6 = 47, so a row added to either one arrives here without a change to this block. The
    // counts 41 and 6 themselves are written by hand: one row too many does not compile, but one
    // too few does, and leaves an empty row at the end that would be copied here too.
    std::array<Keyword_Row, Keywords.size() + Experimental_Keywords.size()> a{};
    // One index serves both loops and is not reset between them, so the second table goes on where
    // the first stopped. It ends at 47, the size of the array. The whole block runs at compile
    // time, where a write past the end is a compile error and not a stray store.
    std::size_t n = 0;
    // The rows keep the order of their table, here at indexes 0 to 40: RADIATION comes first and
    // FFORMAT last. Rows are copied, so a change to a keyword is made in its own table and never
    // in the joined one.
    for (const Keyword_Row& r : Keywords) a[n++] = r;
    // The further experimental rows take indexes 41 to 46, EXCLUDED_REGIONS to EXPSTREAK, and so
    // follow the FILE and FFORMAT rows of their own section directly. A keyword written in both
    // tables would stand here twice, since nothing in the loops looks for duplicates.
    for (const Keyword_Row& r : Experimental_Keywords) a[n++] = r;
    // The returned array initialises a constexpr variable, so the joined table is ready before any
    // code runs and other static objects may use it while they are being set up.
    return a;
}();

}  // namespace Strativ
