// The structure of one phase of a refinement control file (.kvc), and the
// locator of the phases of a control file or the blocks of a CIF file.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/structure_records.hpp"

namespace LTCX_Structure_Files {

void Read_KVC_Structure(std::span<const std::string> lines, int nlines, Cell_Type& cell,
                        Space_Group_Type& spg, Atom_List_Type& atoms, const Structure_Read& request = {});
void Read_KVC_Structure(const File_Lines_Type& file, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, const Structure_Read& request = {});
void Locate_KVC_Phases(std::string_view filename, int& n_phases, std::vector<std::string>& block_names,
                       std::vector<std::array<int, 2>>& line_ranges);

// The blocks of a .cif file or the phases of a .kvc file, by the extension.
void Locate_Phases_In_File(std::string_view filename, int& n_phases, std::vector<std::string>& block_names,
                           std::vector<std::array<int, 2>>& line_ranges);

}  // namespace LTCX_Structure_Files
