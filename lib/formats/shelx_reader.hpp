// SHELX instruction and result files (.ins, .res): the structure, and the
// single instructions the control-file editor reads on its own.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/structure_records.hpp"

namespace LTCX_Structure_Files {

// The structure of the file, read to its END. An atom on a special
// position whose sof is left out or written 11 (SHELX's full site) is the
// full site, occupancy m/M, as SHELXL constrains it; any other sof is
// taken as written (10.5 is 0.5 on any site). A file of no atom is
// refused (a substructure search's input), as a CIF without atoms is; with
// max_atoms >= 0, one of more atoms ("Too many atoms") at the first beyond.
void Read_SHELX_Structure(std::span<const std::string> lines, int nlines, Cell_Type& cell,
                          Space_Group_Type& spg, Atom_List_Type& atoms,
                          std::optional<char> cartesian_frame = std::nullopt,
                          std::string_view file_name = {}, int max_atoms = -1);
void Read_SHELX_Structure(const File_Lines_Type& file, Cell_Type& cell, Space_Group_Type& spg,
                          Atom_List_Type& atoms, std::optional<char> cartesian_frame = std::nullopt,
                          int max_atoms = -1);

// What atom lines are decoded with: the free variables (fvar[0] is the
// scale, fvar[k - 1] free variable k) and the SFAC elements that name the
// atoms' kinds.
struct SHELX_Decoding {
    std::span<const float> fvar;
    std::span<const std::string> elements;
};

// Atom lines of start..end, decoded with the free variables and named by
// the SFAC elements; the request gives the file's name and the most atoms
// (its block and frame play no part here). A
// value an atom line leaves out takes SHELX's default, read as if written:
// sof 11 (fixed at 1) and U 0.05. The continuation of a line ending in '='
// is the next line holding text; an error is named at the line of the
// word it concerns. `full_site`, when given, says of each atom read
// whether its line leaves the sof out or writes 11 (SHELX's full site,
// which the structure reader makes m/M on a special position).
void Read_SHELX_Atoms(std::span<const std::string> lines, int& start, int end, const SHELX_Decoding& decoding,
                      const Cell_Type& cell, Atom_List_Type& atoms, const Structure_Read& request = {},
                      std::vector<bool>* full_site = nullptr);

// Item readers: the first line of start..end whose first word is the
// instruction; `start` moves to it. A ZERR whose Z is no whole number of 1
// or more, and a UNIT that does not give one count (0 or more) for each
// SFAC element, are refused in ERR_Files naming `file_name` and the line,
// as the structure reader refuses them.
void Read_SHELX_Cell(std::span<const std::string> lines, int& start, int end, std::array<float, 6>& cell_par,
                     std::array<float, 6>* cell_sigma = nullptr, float* lambda = nullptr, int* z = nullptr,
                     std::string_view file_name = {});
void Read_SHELX_Sfac_Unit(std::span<const std::string> lines, int& start, int end, int& n_elements,
                          std::vector<std::string>& elements, std::vector<float>* counts = nullptr,
                          std::string_view file_name = {});
void Read_SHELX_Fvar(std::span<const std::string> lines, int& start, int end, int& n_fvar,
                     std::vector<float>& fvar);
void Read_SHELX_Latt(std::span<const std::string> lines, int& start, int end, int& latt);
void Read_SHELX_Symm(std::span<const std::string> lines, int& start, int end, int& n_symm,
                     std::vector<std::string>& symm);
void Read_SHELX_Titl(std::span<const std::string> lines, int& start, int end, std::string& title);

}  // namespace LTCX_Structure_Files
