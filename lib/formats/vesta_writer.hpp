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

// A vector drawn on atom Atom (numbered in the imported structure):
// components along the cell axes, polar (1, a displacement) or axial (0, a
// moment), its radius, colour text ("   0   0 255") and kind.
struct VESTA_Vector {
    int Number = 0;
    float Components[3] = {0, 0, 0};
    int Polar = 1;
    int Atom = 0;
    float Radius = 0.3f;
    std::string Colour;
    int Kind = 2;
};

struct VESTA_Import {
    std::string Title;                   // written whole, left-adjusted
    // The files VESTA imports, as this run opens them: the file writer
    // names them from the scene's folder, where VESTA looks for them.
    std::string Structure_File;          // the CIF file VESTA imports
    std::optional<std::string> Density_File;  // a .pgrid or .ggrid grid
    std::string Bound;                   // xmin xmax ymin ymax zmin zmax; blank: -0.1 to 1.1
    std::vector<VESTA_Bond_Rule> Bonds;
    bool Polyhedra = false;
    // With a scale, the VECTR and VECTT sections of the vectors (empty
    // sections when there are none) and their common scale in the style.
    std::vector<VESTA_Vector> Vectors;
    std::optional<float> Vector_Scale;
};

// The lines of the file, without line ends.
std::vector<std::string> VESTA_Import_Lines(const VESTA_Import& v);
// The lines of the file `filename` (the files it imports named from its own
// folder, as VESTA opens them), for a program that writes it through its own
// road; false with the reason in error when a bond rule cannot be written.
bool VESTA_File_Lines(std::string_view filename, const VESTA_Import& v, std::vector<std::string>& lines,
                      std::string& error);
// The file, through LTCX_Files::Output_File; false with the reason in
// error when it cannot be written (an earlier file stays as it was).
bool Write_VESTA_Import(std::string_view filename, const VESTA_Import& v, std::string& error);
// Why a bond rule ("Li O 0.0 2.5") cannot be written, empty when it can: it
// needs two species and two distances that read, 0 <= first <= second <=
// 100 A (VESTA would take "nan" for a length). The writer refuses such a
// rule; a program that reads the rule from a job names its line.
std::string Bond_Rule_Fault(std::string_view rule);
// Why one viewer command of a job ("CONN Li O 0 2.5", "BOX -0.1 1.1 ...")
// cannot be written, empty when it can (or when it is neither): a bond
// rule as Bond_Rule_Fault judges it, a box with a number that is no finite
// value. The programs refuse such a command at its line.
std::string Viewer_Command_Fault(std::string_view command);

}  // namespace LTCX_Structure_Files
