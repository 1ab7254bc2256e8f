// Structure files written by the library: the CIF structure file (alone or
// inside a single-crystal or powder submission template), the powder-profile
// block of a powder CIF report, and a SHELX instruction template.
//
// Every file is written under a temporary name and put in place only when
// complete; a failure is reported in ERR_Files (cleared on entry) and leaves
// an earlier file of that name as it was.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/structure_records.hpp"

namespace LTCX_Structure_Files {

// A data block's code made from any name (a job, a file, a title): one CIF
// word of the printable ASCII characters, at most 75 of them. Blanks,
// tabs and other control characters between words become one "_", each
// character beyond ASCII one "_"; a blank name gives "?".
//   CIF_Block_Code(" cor xray_1_dis ")  "cor_xray_1_dis"
std::string CIF_Block_Code(std::string_view name);

// A value for an item of the templates: its "?" is replaced where the
// template holds the item (a text field's "; ?" line by the text), so an
// item is written in its own section. The value is written as given (a
// number, or a text quoted by the caller, LTCX_CIF::CIF_Word).
struct CIF_Item_Value {
    std::string_view name;
    std::string value;
};

// kind 0: single-crystal submission template; 1: powder submission
// template; 2: the structure alone. The block name is trimmed and its words
// joined by "_" (blank: "data_?"). Occupancies are written as site
// occupancies (Occ x Multip / Mult), an anisotropic atom's U_iso_or_equiv
// as its U_eq with the sigma propagated from those of its U_ij.
void Write_CIF_Template(std::string_view filename, int kind, std::string_view block_name, const Cell_Type& cell,
                        const Space_Group_Type& spg, const Atom_List_Type& atoms,
                        std::span<const CIF_Item_Value> values = {});

// The powder-pattern block ("data_profile"); block id 0: not yet known.
void Write_CIF_Powder_Profile(std::string_view filename, int block_id);

// The lines of the two writers above (no trailing newline characters).
std::vector<std::string> CIF_Template_Lines(int kind, std::string_view block_name, const Cell_Type& cell,
                                            const Space_Group_Type& spg, const Atom_List_Type& atoms,
                                            std::span<const CIF_Item_Value> values = {});
std::vector<std::string> CIF_Powder_Profile_Lines(int block_id);

// code 0: Patterson (PATT), 1: direct methods (TREF), 2: least squares with
// the atoms; any other code neither. A group whose inversion centre is off
// the origin has no LATT code: ERR_Files is set and no file is written.
void Write_SHELX_Template(std::string_view filename, int code, std::string_view title, float lambda, int z,
                          const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms);

// A fixed SHELX sof, 10 + sof, right-justified in w columns with a blank
// before it, holding the digits that give back the float sof: the 10 is
// added to the shortest text of the sof, never to the float, whose sum
// keeps only six decimals (10.08333334 for 1/12, 10.00001 for 1E-5).
std::string Shelx_Fixed_Sof(float sof, int w);

namespace Detail {

// The fixed blocks of the submission templates, appended to `lines`.
enum class CIF_Block {
    Submission_Banner,
    Global_Header,
    Global_Sections,
    Chemical_Data,
    Cell_Details,
    Crystal_Specimen,
    Powder_Specimen,
    Absorption_Experimental,
    Powder_Instrument,
    Radiation_Detector,
    Powder_Measurement,
    Reflections_Standards,
    Refinement_Heading,
    Powder_Fitting,
    Reflection_Totals,
    Refinement_Computing,
    Geometry_Section
};
// With values, each item of the block that one names takes it in place;
// the number of values placed is returned.
int Append_CIF_Block(CIF_Block block, std::vector<std::string>& lines, std::span<const CIF_Item_Value> values = {});
// The four lines that test the character set of a mailed file.
void Append_Character_Set_Trailer(std::vector<std::string>& lines);
// Writes the lines to the file (each followed by a line feed) through a
// temporary; false with ERR_Files set on failure.
bool Write_Lines_File(std::string_view filename, const std::vector<std::string>& lines);

}  // namespace Detail
}  // namespace LTCX_Structure_Files
