// Molecular crystals in LCF files: the MOLE/MOLEX blocks of a phase (with
// the XYZ_FRAME lines that place a molecule by three points), the front
// door that reads a molecular crystal from any structure file, and the
// writers of a molecular crystal as an LCF file.
//
// They belong to the structure files but need the molecule records, which
// sit above lib/formats, so they live here in the same namespace.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/lcf_writer.hpp"
#include "formats/structure_frame.hpp"
#include "molecules/molecules.hpp"

namespace LTCX_Structure_Files {

using LTCX_Molecules::Molecular_Crystal_Type;

// The molecules of phase iphase into molcrys (its cell places the
// XYZ_FRAME points). A phase without MOLE lines leaves molcrys as it was.
// A molecule the molecule reader rejects ends the read with its message in
// ERR_Files; the molecules before it stay. An XYZ_FRAME line that does not
// give three points is skipped with a line in Warn_Files_Mess. A line that
// mentions MOLE without a block after it (a title about "molecules") adds
// no molecule.
void Read_LCF_Molecules(std::span<const std::string> lines, int nlines, Molecular_Crystal_Type& molcrys,
                        int iphase = 1, std::string_view file_name = {});
void Read_LCF_Molecules(const File_Lines_Type& file, Molecular_Crystal_Type& molcrys, int iphase = 1);

// Readn_set_Xtal_Structure into a molecular crystal: cell, group and free
// atoms from the reader of the mode, then, for an LCF file, its molecules.
// A failing structure read is reported and no molecule is read after it.
void Readn_set_Xtal_Structure_Mol(std::string_view filename, Molecular_Crystal_Type& molcrys,
                                  std::string_view mode = {}, int iphase = 1,
                                  Job_Description_Type* job_info = nullptr,
                                  File_Lines_Type* file_list = nullptr,
                                  std::optional<char> cartesian_frame = std::nullopt);

// Header, cell and group of molcrys, then Write_LCF_Molecule_Atoms.
void Write_LCF_Molcrys(std::ostream& out, const Molecular_Crystal_Type& molcrys,
                       std::optional<std::string_view> title = std::nullopt);
// The free atoms (nothing when there is none), then one MOLEX block per molecule.
void Write_LCF_Molecule_Atoms(const Molecular_Crystal_Type& molcrys, std::ostream* out = nullptr);
// The atom block of the free atoms, with the companion lines from the crystal's cell.
void Write_LCF_Atoms_Conf(const Molecular_Crystal_Type& molcrys, std::ostream* out = nullptr);

}  // namespace LTCX_Structure_Files
