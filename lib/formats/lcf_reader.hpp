// The LCF structure file (the suite's own free-format keyword file): the
// job description of a phase block, the structure of one phase, and the
// single-keyword readers the programs use on their own lines.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/geometry_primitives.hpp"
#include "formats/structure_records.hpp"

namespace LTCX_Structure_Files {

using Range_Pair = std::array<float, 2>;  // minimum, maximum

struct Job_Description_Type {
    std::string title;
    int phase_count = 0;
    int pattern_count = 0;
    int command_count = 0;
    std::vector<std::string> pattern_kind;  // "XRAY_2THE", "NEUT_TOF", ...
    std::vector<std::string> phase_name;
    std::vector<std::string> command_line;
    std::vector<Range_Pair> stl_range;
    std::vector<Range_Pair> q_range;
    std::vector<Range_Pair> d_range;
    std::vector<Range_Pair> two_theta_range;
    std::vector<Range_Pair> energy_range;
    std::vector<Range_Pair> tof_range;
    std::vector<Range_Pair> wavelengths;
    std::vector<float> wavelength_ratio;
    std::vector<float> dtt1;
    std::vector<float> dtt2;
};

// TITLE, NPATT, PHASE_, CMDL and PATT_ lines of lines first..last (from 1).
// A PATT_ line that does not read as a kind and five numbers is reported.
void Get_Job_Description(std::span<const std::string> lines, int first, int last, Job_Description_Type& job,
                         std::string_view file_name = {});

// The file's occupancy below which an atom takes its full site (Mult /
// Multip): 0 in a stored file asks for the full site. Its writers cannot
// give an occupancy below this.
inline constexpr float LCF_Full_Site_Below = 1.0e-5f;

// Phase iphase (PHASE_ blocks; the whole file without them) of an LCF file.
void Read_LCF_Structure(std::span<const std::string> lines, int nlines, Cell_Type& cell,
                        Space_Group_Type& spg, Atom_List_Type& atoms, const Structure_Read& request = {});
void Read_LCF_Structure(const File_Lines_Type& file, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, const Structure_Read& request = {});

// The CELL line of lines first..last, built into `cell` (frame 'A' by default).
void Set_LCF_Cell(std::span<const std::string> lines, int first, int last, Cell_Type& cell,
                  std::optional<char> cartesian_frame = std::nullopt, std::string_view file_name = {});
// One ATOM line into `atom` (reset first); `line_number` only names the line.
void Read_LCF_Atom_Line(std::string_view line, Atom_Type& atom, std::string_view file_name = {},
                        int line_number = 0);
// The U_IJ / B_IJ / BETA line after an ATOM line; kind "u_ij", "b_ij" or "beta".
void Read_LCF_Aniso(std::string_view line, Atom_Type& atom, std::string_view kind,
                    std::string_view file_name = {}, int line_number = 0);

// Single-keyword readers over lines first..last.
void Read_LCF_Cell_Keyword(std::string_view line, std::array<float, 6>& cell_values);
void Read_LCF_Cell_Values(std::span<const std::string> lines, int first, int last,
                          std::array<float, 6>& cell_values);
void Read_LCF_Wave(std::span<const std::string> lines, int first, int last, float& lambda1, float& lambda2,
                   float& ratio);
void Read_LCF_Rngsl(std::span<const std::string> lines, int first, int last, float& stl_min, float& stl_max);
// SPGR (SUBG when `subgroup`), then SPACEG.
void Read_LCF_Spg(std::span<const std::string> lines, int first, int last, std::string& symbol,
                  bool subgroup = false);
void Read_LCF_Transf(std::span<const std::string> lines, int first, int last, LTCX_Math::Mat3<float>& matrix,
                     LTCX_Math::Vec3<float>& origin);
// ATOM lines (with their anisotropic lines) into the first records of a
// caller-sized list; its count becomes the number read.
void Read_LCF_Atoms(std::span<const std::string> lines, int first, int last, Atom_List_Type& atoms,
                    std::string_view file_name = {});
// Labels and positions of the ATOM lines into a point list (orbits 0).
void Read_LCF_Atom_Lines(std::span<const std::string> lines, int first, int last,
                         LTCX_Distances_Angles::Point_List_Type& points, std::string_view file_name = {});

}  // namespace LTCX_Structure_Files
