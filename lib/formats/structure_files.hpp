// Structure files: the lines of a text file held in memory, the job
// description of an LCF phase, and the readers of crystal structures from
// LCF, CIF, SHELX (.ins/.res) and KVC control files, with the locators of
// the blocks of a CIF file and the phases of a KVC file.
//
// Every reader fills a Cell_Type, a Space_Group_Type and an Atom_List_Type.
// Occupancies leave the readers as site occupancy x Mult / Multip, and
// anisotropic parameters as betas (with their standard deviations).
// Failures go to ERR_Files / ERR_Files_Mess; a message about the input ends
// with the file name (when the reader was given one) and the line.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "crystal/geometry_primitives.hpp"
#include "math/error_state.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Structure_Files {

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Atom_Lists::Atom_Type;
using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;

// Its messages name the file and the line: room for a whole path (512)
// besides the usual 150, so the name is never cut.
LTCX_MODULE_ERR_STATE_N(ERR_Files, ERR_Files_Mess, Init_Err_Files, 150 + 512)

// ---- file lines --------------------------------------------------------------

// The lines of a text file, whole (no length limit); line k is line[k - 1].
struct File_Lines_Type {
    int nlines = 0;
    std::vector<std::string> line;
    std::string name;  // the file they came from, for messages
};

// Empty or missing file: "The file NAME contains nothing", record empty.
void Get_File_Lines(std::string_view filename, File_Lines_Type& file_lines);
// The lines of a text already in memory (split at '\n', a '\r' before it dropped).
void Get_Text_Lines(std::string_view text, File_Lines_Type& file_lines, std::string_view name = {});

// ---- job description ---------------------------------------------------------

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

// ---- LCF ---------------------------------------------------------------------

// Phase iphase (PHASE_ blocks; the whole file without them) of an LCF file.
void Read_LCF_Structure(std::span<const std::string> lines, int nlines, Cell_Type& cell,
                        Space_Group_Type& spg, Atom_List_Type& atoms,
                        std::optional<char> cartesian_frame = std::nullopt, int iphase = 1,
                        Job_Description_Type* job_info = nullptr, std::string_view file_name = {});
void Read_LCF_Structure(const File_Lines_Type& file, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, std::optional<char> cartesian_frame = std::nullopt,
                        int iphase = 1, Job_Description_Type* job_info = nullptr);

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

// ---- CIF ---------------------------------------------------------------------

// Data block iphase of a CIF file (data_global blocks are not counted).
void Read_CIF_Structure(std::span<const std::string> lines, int nlines, Cell_Type& cell,
                        Space_Group_Type& spg, Atom_List_Type& atoms,
                        std::optional<char> cartesian_frame = std::nullopt, int iphase = 1,
                        std::string_view file_name = {});
void Read_CIF_Structure(const File_Lines_Type& file, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, std::optional<char> cartesian_frame = std::nullopt,
                        int iphase = 1);

// The item readers work on lines start..end (from 1) and move `start` to the
// line of the item they read; an absent or unreadable item keeps its default.
void Read_CIF_Atoms(std::span<const std::string> lines, int& start, int end, int& n_atoms,
                    Atom_List_Type& atoms, std::string_view file_name = {});
void Read_CIF_HM(std::span<const std::string> lines, int& start, int end, std::string& symbol);
void Read_CIF_Hall(std::span<const std::string> lines, int& start, int end, std::string& symbol);
void Read_CIF_Symops(std::span<const std::string> lines, int& start, int end, int& n_ops,
                     std::vector<std::string>& ops);
void Read_CIF_Cell(std::span<const std::string> lines, int& start, int end, std::array<float, 6>& cell_par,
                   std::array<float, 6>* cell_sigma = nullptr);
void Read_CIF_ChemName(std::span<const std::string> lines, int& start, int end, std::string& name);
void Read_CIF_Formula(std::span<const std::string> lines, int& start, int end, int& n_elements,
                      std::vector<std::string>& elements, std::vector<float>* counts = nullptr);
void Read_CIF_Title(std::span<const std::string> lines, int& start, int end, std::string& title);
void Read_CIF_Wavelength(std::span<const std::string> lines, int& start, int end, float& lambda);
void Read_CIF_Pressure(std::span<const std::string> lines, int& start, int end, float& pressure,
                       float& sigma);
void Read_CIF_Temperature(std::span<const std::string> lines, int& start, int end, float& temperature,
                          float& sigma);
void Read_CIF_Z(std::span<const std::string> lines, int& start, int end, int& z);

// The normalised ending of a Hermann-Mauguin symbol read from a CIF
// ("R -3 c H" and "R -3 c :H" give "R -3 c", "R 3 R" gives "R 3 :R").
std::string Normalise_CIF_HM(std::string_view symbol);

// Block names and line ranges (first, last) of the data blocks of a CIF file.
void Locate_CIF_Blocks(std::string_view filename, int& n_phases, std::vector<std::string>& block_names,
                       std::vector<std::array<int, 2>>& line_ranges);

// ---- SHELX -------------------------------------------------------------------

void Read_SHELX_Structure(std::span<const std::string> lines, int nlines, Cell_Type& cell,
                          Space_Group_Type& spg, Atom_List_Type& atoms,
                          std::optional<char> cartesian_frame = std::nullopt,
                          std::string_view file_name = {});
void Read_SHELX_Structure(const File_Lines_Type& file, Cell_Type& cell, Space_Group_Type& spg,
                          Atom_List_Type& atoms, std::optional<char> cartesian_frame = std::nullopt);

// Atom lines of start..end, decoded with the free variables (fvar[0] is the
// scale, fvar[k - 1] free variable k) and named by the SFAC elements.
void Read_SHELX_Atoms(std::span<const std::string> lines, int& start, int end, int n_fvar,
                      std::span<const float> fvar, std::span<const std::string> elements,
                      const Cell_Type& cell, Atom_List_Type& atoms, std::string_view file_name = {});

// Item readers: the first line of start..end whose first word is the
// instruction; `start` moves to it.
void Read_SHELX_Cell(std::span<const std::string> lines, int& start, int end, std::array<float, 6>& cell_par,
                     std::array<float, 6>* cell_sigma = nullptr, float* lambda = nullptr, int* z = nullptr);
void Read_SHELX_Sfac_Unit(std::span<const std::string> lines, int& start, int end, int& n_elements,
                          std::vector<std::string>& elements, std::vector<float>* counts = nullptr);
void Read_SHELX_Fvar(std::span<const std::string> lines, int& start, int end, int& n_fvar,
                     std::vector<float>& fvar);
void Read_SHELX_Latt(std::span<const std::string> lines, int& start, int end, int& latt);
void Read_SHELX_Symm(std::span<const std::string> lines, int& start, int end, int& n_symm,
                     std::vector<std::string>& symm);
void Read_SHELX_Titl(std::span<const std::string> lines, int& start, int end, std::string& title);

// ---- KVC control files ----------------------------------------------------------

void Read_KVC_Structure(std::span<const std::string> lines, int nlines, Cell_Type& cell,
                        Space_Group_Type& spg, Atom_List_Type& atoms,
                        std::optional<char> cartesian_frame = std::nullopt, int iphase = 1,
                        std::string_view file_name = {});
void Read_KVC_Structure(const File_Lines_Type& file, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, std::optional<char> cartesian_frame = std::nullopt,
                        int iphase = 1);
void Locate_KVC_Phases(std::string_view filename, int& n_phases, std::vector<std::string>& block_names,
                       std::vector<std::array<int, 2>>& line_ranges);

// The blocks of a .cif file or the phases of a .kvc file, by the extension.
void Locate_Phases_In_File(std::string_view filename, int& n_phases, std::vector<std::string>& block_names,
                           std::vector<std::array<int, 2>>& line_ranges);

}  // namespace LTCX_Structure_Files
