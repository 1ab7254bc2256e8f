// The front door of the structure files: one call reads a file, hands its
// lines to the reader the caller's mode names, and returns the cell, the
// space group and the atoms (with the job description of an LCF phase and
// the file's lines when asked).
//
// The mode is chosen by its first three characters in any case: "cif",
// "kvc" or "shx"; anything else, or no mode, is an LCF file. The file's
// extension plays no part. Every reader sees at most the first 132
// characters of a line.
//
// Success is ERR_Files false after the call. A space group the builder
// rejects is a failure of the read, reported with the builder's message and
// the file's name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/structure_records.hpp"

namespace LTCX_Structure_Files {

struct CIF_Range;             // cif_reader.hpp

// The longest line a structure reader is given.
inline constexpr std::size_t Reader_Line_Length = 132;

// Input that a read skipped without failing (an unreadable XYZ_FRAME line,
// for instance), one text each, naming the file and the line. Every
// reading routine of the front door clears the list on entry.
inline std::vector<std::string> Warn_Files_Mess;
inline void Init_Warn_Files() { Warn_Files_Mess.clear(); }

enum class Structure_Reader { LCF, CIF, KVC, SHELX };
// The reader a mode selects.
Structure_Reader Reader_Of_Mode(std::string_view mode);

// The lines the readers work on. With a file_list that holds lines, those
// lines (the file is not opened); otherwise the file's lines, and an empty
// file_list receives them whole. The lines returned are cut to
// Reader_Line_Length unless whole_lines (a CIF). A missing file is "not
// found", an empty one "contains nothing". False with ERR_Files set on
// failure.
// A SHELX file's lines end at its END (Text_Until::SHELX_End).
bool Reader_Lines(std::string_view filename, File_Lines_Type* file_list, File_Lines_Type& lines,
                  bool whole_lines = false, Text_Until until = Text_Until::End_Of_File);

// The reader's part of the front door: lines already obtained and cut.
void Read_Structure_Lines(const File_Lines_Type& lines, Structure_Reader reader, Cell_Type& cell,
                          Space_Group_Type& spg, Atom_List_Type& atoms, const Structure_Read& request = {});

// Reads a structure file. request.iphase is the block (CIF), phase (KVC,
// LCF) to read; the SHELX reader has one. request.job_info is filled by the
// LCF reader only. request.cartesian_frame is the frame code of the cell
// ("A" for LCF when absent). request.max_atoms >= 0: the readers refuse a
// file of more atoms ("Too many atoms") before the rest is read: at the
// first atom beyond (CIF, SHELX, LCF) or at the count line of the phase
// (KVC). With cif_range, a CIF's parse is left there, for the caller's
// further items.
void Readn_set_Xtal_Structure(std::string_view filename, Cell_Type& cell, Space_Group_Type& spg,
                              Atom_List_Type& atoms, std::string_view mode = {}, const Structure_Read& request = {},
                              File_Lines_Type* file_list = nullptr, CIF_Range* cif_range = nullptr);

// For a program that computes on the atoms: a structure read without one
// (an LCF without ATOM lines) is refused, false with ERR_Files set to a
// message naming the file. The readers themselves accept it (a cell and a
// group alone are a structure to a viewer).
bool Structure_Has_Atoms(const Atom_List_Type& atoms, std::string_view file_name);

}  // namespace LTCX_Structure_Files
