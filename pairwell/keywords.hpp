// The keywords of Pairwell's job file, one table: the pattern blocks'
// (after PATTERN_n), the phase blocks' (after PHASE_n), the fit
// conditions' (between LSQ_CONDITIONS and END) and the refinement
// instructions (anywhere). A line's keyword is its first word, in any case;
// PATTERN_ and PHASE_ take their number. The page's lists and the damage
// tests' lines (pairwell --keywords) are made from the rows, the refined
// job copies the lines no row or structure line takes, and a line of no
// keyword that looks like one is named on the screen.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/structure_records.hpp"
#include "math/keyword_table.hpp"

namespace Pairwell {

using LTCX_Keyword_Table::Keyword_Row;

namespace Keyword_Samples {
inline constexpr std::string_view Pattern[] = {"PATTERN_1 1.0"};
inline constexpr std::string_view Radiation[] = {"RADIATION N"};
inline constexpr std::string_view Damp[] = {"DAMP 0.02"};
inline constexpr std::string_view Broad[] = {"BROAD 0.01"};
inline constexpr std::string_view Qmax[] = {"QMAX 25.0"};
inline constexpr std::string_view Global_Iterations[] = {"GLOBAL_ITERATIONS 2"};
inline constexpr std::string_view No_Write_Sigma[] = {"NO_WRITE_SIGMA"};
inline constexpr std::string_view Just_Calc[] = {"JUST_CALC"};
inline constexpr std::string_view Supcel[] = {"SUPCEL 2 2 2 N"};
inline constexpr std::string_view Chem_Form[] = {"CHEM_FORM TiO2"};
inline constexpr std::string_view Dns[] = {"DNS 4.25"};
inline constexpr std::string_view Deltas[] = {"DELTAS 0.5 0.1"};
inline constexpr std::string_view Rcut[] = {"RCUT 3.0\nSRATIO 0.9"};
inline constexpr std::string_view Sphsize[] = {"SPHSIZE 5 100.0"};
inline constexpr std::string_view Sharpf[] = {"SHARPF 0.9\nMODEL_SHARPF FACTOR ALL_DIST"};
inline constexpr std::string_view Kvw_Cmd[] = {"KVW_CMD CONN TI O 0 2.2"};
inline constexpr std::string_view Pairfile[] = {"PAIRFILE rutile_pairs.dat"};
inline constexpr std::string_view Norest[] = {"NOREST_DIST\nNOREST_ANGL"};
inline constexpr std::string_view Corrmax[] = {"CORRMAX 80"};
inline constexpr std::string_view Boxp[] = {"BOXP 10"};
inline constexpr std::string_view Maxfun[] = {"MAXFUN 30"};
inline constexpr std::string_view Vary[] = {"VARY biso Ti"};
}  // namespace Keyword_Samples

namespace S = Keyword_Samples;
constexpr bool A = true, I = true;  // any case, indented

// clang-format off
inline constexpr std::array<Keyword_Row, 42> Keywords = {{
    // the pattern blocks
    {"PATTERN_n", "PATTERN_", A, I, "[w]", "opens a pattern block; w its weight (weights are normalised to sum 1)",
     "w is below 0", "", "PATTERN_", S::Pattern},
    {"TITLE", "TITLE ", A, I, "text", "the pattern's (or, in a phase block, the phase's) title", "", "",
     "PATTERN_", {}},
    {"RADIATION", "RADIATION ", A, I, "X",
     "X-rays (scattering power Z); `RADIATION N`: neutrons (Fermi lengths)", "", "", "PATTERN_", S::Radiation},
    {"JOBTYPE", "JOBTYPE ", A, I, "X", "as `RADIATION`", "", "", "PATTERN_", {}},
    {"PDFGETFILE", "PDFGETFILE ", A, I, "name", "the observed G(r) file", "the file is not there", "", "PATTERN_", {}},
    {"PDFFORMAT", "PDFFORMAT ", A, I, "word",
     "its layout: `pdfgui` (PDFgui's .gr, the default), `XYSIGMA` (r G [σ] per line, `!` or `#` comments), anything "
     "else plain columns r G [σ]",
     "", "", "PATTERN_", {}},
    {"PDF_RANGE", "PDF_RANGE ", A, I, "rmin dr rmax",
     "the r range, Å (for an `XYSIGMA` file, give the file's own grid)",
     "a value does not read, the range runs backwards", "", "PATTERN_", {}},
    {"SCALE_FACTOR", "SCALE_FACTOR ", A, I, "s", "the scale (`Scalef_nn`)", "s lies outside 1E-6 to 1000", "",
     "PATTERN_", {}},
    {"DAMP", "DAMP ", A, I, "q", "Q damping exp(−(q r)²/2) (Å⁻¹)", "q lies outside 0 to 1 Å⁻¹", "", "PATTERN_",
     S::Damp},
    {"BROAD", "BROAD ", A, I, "q", "Q broadening of the peak widths (Å⁻¹)", "q lies outside 0 to 1 Å⁻¹", "",
     "PATTERN_", S::Broad},
    {"QMAX", "QMAX ", A, I, "q", "terminate the calculated G(r) at Qmax = q (when above 3)", "q does not read", "",
     "PATTERN_", S::Qmax},
    {"MODIF", "MODIF ", A, I, "…", "a modification of the pattern's G(r) as its line says", "", "", "PATTERN_", {}},
    {"PATT_NOACTIVE", "PATT_NOACTIVE ", A, I, "", "keep the pattern out of the fit", "", "", "PATTERN_", {}},
    {"GLOBAL_ITERATIONS", "GLOBAL_ITERATIONS ", A, I, "n", "repeated fits", "n does not read", "", "PATTERN_",
     S::Global_Iterations},
    {"JUST_CALC", "JUST_CALC ", A, I, "", "no fit (one calculation)", "", "", "PATTERN_", S::Just_Calc},
    {"NO_WRITE_SIGMA", "NO_WRITE_SIGMA ", A, I, "", "no standard deviations in the refined file", "", "", "PATTERN_",
     S::No_Write_Sigma},
    // the phase blocks (their Cell, Spgr and Atom lines give the structure)
    {"PHASE_n", "PHASE_", A, I, "[c]",
     "opens a phase block; c its fraction (`xfract_nn`; fractions are normalised to sum 1)",
     "c lies outside 0 to 99.99", "", "PHASE_", {}},
    {"SUPCEL", "SUPCEL ", A, I, "na nb nc Y/N", "calculate in an na × nb × nc supercell (`Y`: list its atoms)",
     "a multiplier is no whole number from 1 to 100", "", "PHASE_", S::Supcel},
    {"CHEM_FORM", "CHEM_FORM ", A, I, "formula", "the chemical formula (otherwise built from the atoms)", "", "",
     "PHASE_", S::Chem_Form},
    {"DNS", "DNS ", A, I, "d", "the mass density, g/cm³ (otherwise from the cell contents)",
     "d is not above 0 or beyond 100 g/cm³", "", "PHASE_", S::Dns},
    {"DELTAS", "DELTAS ", A, I, "d1 d2", "correlated-motion corrections of the widths, d1/r and d2/r²",
     "a value lies beyond ±100", "", "PHASE_", S::Deltas},
    {"RCUT", "RCUT ", A, I, "r", "widths below r multiplied by `SRATIO`", "r lies beyond 0 to 1000 Å", "", "PHASE_",
     S::Rcut},
    {"SRATIO", "SRATIO ", A, I, "s", "the factor of the widths below `RCUT`", "s is not above 0 or beyond 100", "",
     "PHASE_", {}},
    {"SPHSIZE", "SPHSIZE ", A, I, "n D",
     "spherical particles of diameter D (Å), envelope of order n (rounded; an order below 3 becomes 5); `SPSIZE` "
     "too",
     "an order above 50, a diameter beyond 0 to 1E6 Å", "", "PHASE_", S::Sphsize},
    {"SPSIZE", "SPSIZE ", A, I, "n D", "as `SPHSIZE`", "as `SPHSIZE`", "", "PHASE_", {}},
    {"SHARPF", "SHARPF ", A, I, "f", "a sharpening factor for the distances `MODEL_SHARPF` selects", "", "", "PHASE_",
     S::Sharpf},
    {"MODEL_SHARPF", "MODEL_SHARPF ", A, I, "model mode",
     "the sharpening model (`FACTOR`, `EXPONENT`) and the distances it takes (`RESTR_DIST`, `INTRA_DIST`, "
     "`ALL_DIST`)",
     "", "", "PHASE_", {}},
    {"PAIRFILE", "PAIRFILE ", A, I, "name", "write the pairs of the phase (calculation mode)", "", "", "PHASE_",
     S::Pairfile},
    {"RESTR_FILE", "RESTR_FILE ", A, I, "name", "a file of `DFIX`/`AFIX` distance and angle restraints",
     "the file is not there", "", "PHASE_", {}},
    {"NOREST_DIST", "NOREST_DIST ", A, I, "", "the distance restraints switched off", "", "", "PHASE_", S::Norest},
    {"NOREST_ANGL", "NOREST_ANGL ", A, I, "", "the angle restraints switched off", "", "", "PHASE_", {}},
    {"KVW_CMD", "KVW_CMD ", A, I, "text", "a drawing command for the VESTA file",
     "a bond rule or box whose numbers do not read", "", "PHASE_", S::Kvw_Cmd},
    {"DEBUG", "DEBUG ", A, I, "", "the phase's working values in the listing", "", "", "PHASE_", {}},
    // the fit conditions and the instructions
    {"LSQ_CONDITIONS", "LSQ_CONDITIONS ", A, I, "… `END`",
     "the fit conditions, one a line by its first word, up to `END` (six lines at most, comments and blank lines not "
     "counted): `MAXCYC`, `TOL`, `CORRMAX`, `BOXP`",
     "a value does not read or lies beyond single precision", "", "", {}},
    {"MAXCYC", "MAXCYC ", A, I, "n",
     "(in `LSQ_CONDITIONS`) the most cycles of the fit, a cycle being the derivatives at the best point and the "
     "steps tried from them until one lowers χ²; without it the fit makes up to 100 (p + 1) calculations of G(r) "
     "for p free parameters; `MAXFUN` too",
     "n is no whole number from 0 to the most a fit runs", "", "LSQ_CONDITIONS", {}},
    {"MAXFUN", "MAXFUN ", A, I, "n", "(in `LSQ_CONDITIONS`) as `MAXCYC`", "as `MAXCYC`", "", "LSQ_CONDITIONS",
     S::Maxfun},
    {"TOL", "TOL ", A, I, "t", "(in `LSQ_CONDITIONS`) the fit stops when its relative change falls below t",
     "t is negative", "", "LSQ_CONDITIONS", {}},
    {"CORRMAX", "CORRMAX ", A, I, "c", "(in `LSQ_CONDITIONS`) the correlation listed from c %", "c is beyond 0 to 100",
     "", "LSQ_CONDITIONS", S::Corrmax},
    {"BOXP", "BOXP ", A, I, "p", "(in `LSQ_CONDITIONS`) box constraints, % of the start values", "", "",
     "LSQ_CONDITIONS", S::Boxp},
    {"GVARY", "GVARY ", A, I, "name …",
     "refine the named non-atomic parameters: `Scalef`, `Qdamp`, `Qbroad` (per pattern), `xfract`, `delta1`, "
     "`delta2`, `Cell-a`, `Cell-b`, `Cell-c`, `Cell-alpha`, `Cell-beta`, `Cell-gamma`, `Size`, `Sharpf` (per "
     "phase), with `_nn` for pattern or phase nn; the cell follows the crystal system (refining a of a tetragonal "
     "cell moves b too); `GFIX` holds them",
     "a name of no parameter", "", "", {}},
    {"GFIX", "GFIX ", A, I, "name …", "hold the named non-atomic parameters", "", "", "", {}},
    {"VARY", "VARY ", A, I, "xyz label",
     "refine atom parameters: `VARY xyz label`, `VARY biso label`, `VARY occ label` … (the suite's refinement-code "
     "instructions; `FIX`, `EQUAL` too)",
     "a label of no atom, a box of `inf`", "", "", S::Vary},
}};
// clang-format on

// The words of the structure's lines, the fit conditions' own, the
// refinement-code instructions' and those of other programs that read the
// same files (Valdris' DMAX, Dunmoor's PATTERN): they pass in silence, however near a keyword.
inline constexpr std::string_view Shared_Words[] = {"CELL", "SPGR",  "SPACEG", "SPGROUP", "SYMM",    "ATOM",
                                                    "BETA", "U_IJ",  "B_IJ",   "END",     "FIX",     "EQUAL",
                                                    "DMAX", "PATTERN", "TITL"};

// Each line of the job the readers pass over that a user may have meant
// for a keyword, named on `out` with its file and line: a line that names
// no keyword but looks like one (or begins with GVARY or VARY), a keyword
// of the other kind of block, a condition outside the conditions.
void Name_Look_Alikes(const LTCX_Structure_Files::File_Lines_Type& lines, std::ostream& out);
// Each line of a keyword given again in its block (a pattern's, a phase's,
// the conditions of every LSQ_CONDITIONS block), named on `out` with the
// line that counts, the last; keywords whose lines add up (PATTERN_n,
// PHASE_n, KVW_CMD, the instructions) and switches without a value are not.
void Name_Repeated_Keywords(const LTCX_Structure_Files::File_Lines_Type& lines, std::ostream& out);

// The conditions of the fit: after each LSQ_CONDITIONS line, up to its END
// and at most this many lines, comments and blank lines not counted. The
// lines (from 0) read for conditions, in order.
inline constexpr int Max_Condition_Lines = 6;
std::vector<int> Condition_Lines(const LTCX_Structure_Files::File_Lines_Type& lines);
// A blank line, or one whose first character past its blanks is ! or #.
bool Is_Comment_Line(const std::string& line);

}  // namespace Pairwell
