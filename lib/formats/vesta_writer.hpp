// The VESTA file of a structure that VESTA imports from a CIF file, with
// an optional density grid, the displayed region, bond search rules with
// their polyhedron flag and the style lines. Each program parses its own
// viewer commands into a VESTA_Import and writes it here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LTCX_Structure_Files {

struct VESTA_Bond_Rule {
    std::string Rule;       // "Li  O   0.0 2.5": first species, second species, length limits
    bool Polyhedra = false; // polyhedra drawn around the first species
};

struct VESTA_Import {
    std::string Title;                   // written whole, left-adjusted
    std::string Structure_File;          // the CIF file VESTA imports
    std::optional<std::string> Density_File;  // a .pgrid or .ggrid grid
    std::string Bound;                   // xmin xmax ymin ymax zmin zmax; blank: -0.1 to 1.1
    std::vector<VESTA_Bond_Rule> Bonds;
    bool Polyhedra = false;
};

// The lines of the file, without line ends.
std::vector<std::string> VESTA_Import_Lines(const VESTA_Import& v);
// The file, through LTCX_Files::Output_File; false with the reason in
// error when it cannot be written (an earlier file stays as it was).
bool Write_VESTA_Import(std::string_view filename, const VESTA_Import& v, std::string& error);

}  // namespace LTCX_Structure_Files
