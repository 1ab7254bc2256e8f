// The structure file of the pair-distribution calculation (dialog 184) and
// its three text panels: cell, space group and atoms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/structure_records.hpp"
#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

using LTCX_Structure_Files::Atom_List_Type;
using LTCX_Structure_Files::Cell_Type;
using LTCX_Structure_Files::Space_Group_Type;

// The non-blank lines of a text cut at its line feeds (a carriage return
// before one dropped, at most 132 characters each); a last line without a
// line feed is kept.
std::vector<std::string> Split_Lines(std::string_view text);
// The three panels into the library's records; false, with why, when one
// cannot be read.
bool Parse_LCF_Panels(const std::string& cell_text, const std::string& spg_text, const std::string& atoms_text,
                      Cell_Type& cell, Space_Group_Type& spg, Atom_List_Type& atoms, std::string& why);
// The records as the panels' texts.
void Fill_LCF_Panels(const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms,
                     std::string& cell_text, std::string& spg_text, std::string& atoms_text);
// The calculation's keywords, the structure and the sharpening line, through
// an Output_File; false with why.
bool Write_PDF_LCF(const std::string& path, const Pdf_Input_State& p, const std::string& title,
                   const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms, std::string& why);

}  // namespace Spectrel2006
