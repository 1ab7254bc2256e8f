// The LCF writer: a crystal structure as an LCF file that the LCF reader
// reads back into the same cell, group and atoms.
//
// The routines write to a stream the caller opened (standard output where
// the stream is optional and absent); a user's file is best written with
// Write_LCF_File, which keeps the old file until the new one is complete.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

#include "formats/structure_records.hpp"

namespace LTCX_Structure_Files {

// Title (when given), cell with standard deviations, space group, atoms.
void Write_LCF(std::ostream& out, const Cell_Type& cell, const Space_Group_Type& spg,
               const Atom_List_Type& atoms, std::optional<std::string_view> title = std::nullopt);
// The atom block; the commented companion lines of anisotropic atoms (the
// same parameters in the other form) only when a cell is given.
void Write_LCF_Atoms(const Atom_List_Type& atoms, std::ostream* out = nullptr,
                     const Cell_Type* cell = nullptr);

// Write_LCF into a file through LTCX_Files::Output_File; false, with
// ERR_Files naming the file, when it cannot be written (the old file stays).
bool Write_LCF_File(std::string_view filename, const Cell_Type& cell, const Space_Group_Type& spg,
                    const Atom_List_Type& atoms, std::optional<std::string_view> title = std::nullopt);

// What an ATOM line's type column holds: the scattering symbol (FE3+, O2-)
// when it names the atom's element and fits the column, so that the
// reader gets both symbols and the charge back; the chemical symbol else.
std::string_view LCF_Type_Symbol(const Atom_Type& atom);

// The pieces the molecular-crystal writers share.
void Write_LCF_Header(std::ostream& out, const Cell_Type& cell, const Space_Group_Type& spg,
                      std::optional<std::string_view> title);
// The atom block of `atoms`; with no atom, "!  No atoms ..." when
// `say_none`, nothing otherwise.
void Write_LCF_Atom_Block(std::ostream& out, std::span<const Atom_Type> atoms, const Cell_Type* cell,
                          bool say_none = true);

}  // namespace LTCX_Structure_Files
