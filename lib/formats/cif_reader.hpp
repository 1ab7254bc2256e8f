// Crystal structures and single items read from CIF files (through the CIF
// tokenizer, cif_tokenizer.hpp). Occupancies leave the reader as site
// occupancy x Mult / Multip, anisotropic parameters as betas.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cif_tokenizer.hpp"
#include "formats/structure_records.hpp"

namespace LTCX_Structure_Files {

// Lines first..last of a CIF file parsed once (blocks, items, loops), the
// form every reader below also takes: a caller that reads the structure and
// items of one file, or several items, parses it once. A failed parse
// keeps its message, which each reader given the range reports again, as
// it would have on reading the lines itself.
struct CIF_Range {
    LTCX_CIF::CIF_Document doc;
    std::string file_name;  // as the user gave it, for the messages
    int first = 1, last = 0;
    bool parsed = false;  // no syntax error, no atom limit reached
    std::string error;    // the message of a failed parse (before its place)
    int error_line = 0;
};

// Parses lines first..last (last cut to the array) into range. On a syntax
// error, or (max_atoms >= 0) at the first atom row beyond max_atoms ("Too
// many atoms"), false with the message in ERR_Files.
bool Parse_CIF_Range(std::span<const std::string> lines, int first, int last, CIF_Range& range,
                     std::string_view file_name = {}, int max_atoms = -1);
// The whole file, named as it was read.
bool Parse_CIF_Range(const File_Lines_Type& file, CIF_Range& range, int max_atoms = -1);

// Data block iphase of a CIF file (data_global blocks are not counted).
// A site occupancy given is that occupancy (0 and 1E-5 too); a missing one
// ('?', '.', no column) is the whole site. With max_atoms >= 0, a file of
// more atoms is refused ("Too many atoms") at the first row beyond, before
// the rest of it is read.
void Read_CIF_Structure(std::span<const std::string> lines, int nlines, Cell_Type& cell,
                        Space_Group_Type& spg, Atom_List_Type& atoms, const Structure_Read& request = {});
void Read_CIF_Structure(const File_Lines_Type& file, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, const Structure_Read& request = {});
// A range already parsed (its atoms were counted then: max_atoms plays no part).
void Read_CIF_Structure(const CIF_Range& file, Cell_Type& cell, Space_Group_Type& spg, Atom_List_Type& atoms,
                        const Structure_Read& request = {});

// For each atom of data block iphase (the atoms Read_CIF_Structure gives,
// in their order), whether the file gives it a displacement: a U or B
// value, or a row of the anisotropic loop; not for no column, '?' or '.'
// (a program that needs a starting value then takes its own). False when
// the block has no atom loop.
bool Read_CIF_Displacements_Given(const File_Lines_Type& file, int iphase, std::vector<char>& given);
bool Read_CIF_Displacements_Given(const CIF_Range& file, int iphase, std::vector<char>& given);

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

// The same items of a parsed range: `start` moves to the line of the item
// read (an absent one leaves it), as it does above.
void Read_CIF_Atoms(const CIF_Range& file, int& start, int& n_atoms, Atom_List_Type& atoms);
void Read_CIF_HM(const CIF_Range& file, int& start, std::string& symbol);
void Read_CIF_Hall(const CIF_Range& file, int& start, std::string& symbol);
void Read_CIF_Symops(const CIF_Range& file, int& start, int& n_ops, std::vector<std::string>& ops);
void Read_CIF_Cell(const CIF_Range& file, int& start, std::array<float, 6>& cell_par,
                   std::array<float, 6>* cell_sigma = nullptr);
void Read_CIF_ChemName(const CIF_Range& file, int& start, std::string& name);
void Read_CIF_Formula(const CIF_Range& file, int& start, int& n_elements, std::vector<std::string>& elements,
                      std::vector<float>* counts = nullptr);
void Read_CIF_Title(const CIF_Range& file, int& start, std::string& title);
void Read_CIF_Wavelength(const CIF_Range& file, int& start, float& lambda);
void Read_CIF_Pressure(const CIF_Range& file, int& start, float& pressure, float& sigma);
void Read_CIF_Temperature(const CIF_Range& file, int& start, float& temperature, float& sigma);
void Read_CIF_Z(const CIF_Range& file, int& start, int& z);

// The normalised ending of a Hermann-Mauguin symbol read from a CIF
// ("R -3 c H" and "R -3 c :H" give "R -3 c", "R 3 R" gives "R 3 :R").
std::string Normalise_CIF_HM(std::string_view symbol);

// Block names and line ranges (first, last) of the data blocks of a CIF file.
void Locate_CIF_Blocks(std::string_view filename, int& n_phases, std::vector<std::string>& block_names,
                       std::vector<std::array<int, 2>>& line_ranges);

}  // namespace LTCX_Structure_Files
