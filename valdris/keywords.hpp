// The instruction lines of Valdris' LCF input, one table: a line's
// instruction is the start of the line, in any case, after its leading
// blanks. The page's list and the damage tests' lines (valdris --keywords)
// are made from the rows, and a line of no instruction that looks like one
// is named on the screen and in the listing.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "math/keyword_table.hpp"

namespace Valdris {

using LTCX_Keyword_Table::Keyword_Row;
using LTCX_Keyword_Table::Twice;

namespace Keyword_Samples {
inline constexpr std::string_view Dmax[] = {"DMAX 3.0 2.5"};
inline constexpr std::string_view Tol[] = {"TOL 25"};
inline constexpr std::string_view Bvpar[] = {"BVPAR MG+2 O-2 1.693 0.37"};
inline constexpr std::string_view Softbvs[] = {"SOFTBVS\nBVPAR MG+2 O-2 1.70 0.37 6"};
inline constexpr std::string_view Restraints[] = {"RESTRAINTS\nRESTDA 2.5 100"};
inline constexpr std::string_view Map[] = {"MAP 8 8 8 LI+1 4.0 0.1"};
inline constexpr std::string_view Kvw_Cmd[] = {"MAP 8 8 8 LI+1 4.0\nKVW_CMD CONN MG O 0 2.5"};
inline constexpr std::string_view Percolation[] = {"BVEL 8 8 8 LI+1 8.0 1.0\nPERCOLATION 3.0"};
inline constexpr std::string_view Outmap[] = {"BVEL 8 8 8 LI+1 8.0\nOUTMAP JORR"};
inline constexpr std::string_view Bvelpar[] = {"BVEL 8 8 8 LI+1 8.0\nBVELPAR MG+2 O-2 6.0 1.693 6.0 0.8 2.0 1.9"};
inline constexpr std::string_view Vdist[] = {"VDIST"};
}  // namespace Keyword_Samples

namespace S = Keyword_Samples;
constexpr bool A = true, I = true;  // any case, indented

// clang-format off
inline constexpr std::array<Keyword_Row, 16> Keywords = {{
    {"DISTANCE", "DISTAN", A, I, "", "list the distances and angles", "", "", "", {}},
    {"DMAX", "DMAX", A, I, "d [angle]",
     "distance cutoff of the distance list and of the bonds (3.2 Å), and the bond length up to which angles are "
     "listed (none when only `d` is given)",
     "a value does not read, d is not above 0 or beyond 30 Å", "", "", S::Dmax, Twice::last},
    {"TOL", "TOL", A, I, "t",
     "tolerance, percent, on the sum of the effective radii that decides which cation–anion contacts are bonds (30)",
     "t lies outside 0 to 100 %", "", "", S::Tol, Twice::last},
    {"BVPAR", "BVPAR", A, I, "cation anion d0 [B0]",
     "a bond-valence parameter pair of your own, e.g. `BVPAR AL+3 O-2 1.651 0.37`", "a value does not read or no bond "
     "has it", "", "", S::Bvpar},
    {"SOFTBVS", "SOFTBVS", A, I, "", "use the softBV parameters instead of the classic table", "", "", "", S::Softbvs},
    {"RESTR_FILE", "RESTR_FILE", A, I, "name", "the file the restraints are written to", "", "", "", {}, Twice::last},
    {"RESTRAINTS", "RESTR", A, I, "", "write distance and angle restraints", "", "", "", S::Restraints},
    {"RESTDA", "RESTDA", A, I, "d angle", "the restraints of bonds up to d and angles up to `angle`",
     "a value does not read", "", "", {}, Twice::last},
    {"MAP", "MAP ", A, I, "na nb nc ion Dmax [Delta]",
     "a bond-valence-sum map of the test ion (e.g. `Li+1`) on an na × nb × nc grid; Delta in valence units gives "
     "the accessible volume",
     "a value does not read, the ion is no species with its charge", "", "", S::Map, Twice::last},
    {"BVEL", "BVEL ", A, I, "na nb nc ion Dmax [Delta]", "a bond-valence energy landscape of the test ion; Delta in eV",
     "as `MAP`", "", "", {}, Twice::last},
    {"BVELPAR", "BVELPAR", A, I, "cation anion Nc R0 cutoff D0 Rmin alpha", "BVEL (Morse) parameters of your own",
     "a value does not read or no bond has it", "", "", S::Bvelpar},
    {"PERCOLATION", "PERCOLATION", A, I, "Emax",
     "percolation energy of the mobile ion, searched up to Emax eV above the minimum (3.0)",
     "Emax is not above 0 or beyond the window searched", "", "", S::Percolation, Twice::last},
    {"OUTMAP", "OUTMAP", A, I, "[JORR]", "write the BVEL map file (JORR: in the layout of the Fourier GUI)", "", "",
     "", S::Outmap},
    {"VDIST", "VDIST", A, I, "", "bond-length distributions and polyhedron distortions", "", "", "", S::Vdist},
    {"KVW_CMD", "KVW_CMD", A, I, "text", "a drawing command passed to the VESTA file of a map run",
     "a bond rule or box whose numbers do not read", "", "", S::Kvw_Cmd},
    {"TITLE", "TITL", A, I, "...",
     "the title, taken in upper case: it names the data block of `code_gen.cif` (the listing's copy of the input "
     "file shows the line as typed)",
     "", "", "", {}, Twice::last},
}};
// clang-format on

// The words of the structure's lines and those other programs read from
// the same files: they pass in silence, however near an instruction.
inline constexpr std::string_view Shared_Words[] = {"CELL", "SPGR", "SPACEG", "SYMM", "ATOM", "BOX", "QMAX", "DAMP"};

// The lines of no instruction that look like one, and the lines of an
// instruction given again that do not count, each named with the file and
// its line.
std::vector<std::string> Look_Alike_Lines(std::span<const std::string> lines, std::string_view file);

}  // namespace Valdris
