// Ionwise: formal charges of the ions of a structure (LCF or CIF, or a list
// of them) from the library's SET_IONWISE, a report code.fch, and an LCF
// file code_fch.lcf with the new charges and the instructions of a Valdris
// energy-landscape and percolation run; a list run also writes
// lcf_buffer.buf, the list Valdris takes.
#pragma once

#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "formats/structure_records.hpp"
#include "math/files.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_CIF {
struct CIF_Document;
}

namespace Ionwise {

struct Ionwise_Command {
    std::string Name, Extension;  // Extension ".lcf", ".cif" or empty
    bool List_Mode = false, File_Given = false, Soft = false, Wait = false, No_Wait = false;
    std::string Requested_Species;  // 6 characters or empty
};
// The program's words (the options already taken out of the line).
Ionwise_Command Parse_Ionwise_Command(std::span<const std::string> args, bool no_wait = false);
// The first word of the command line that stands where the program takes
// none: a third word other than softbvs, or a fourth; "" when none.
std::string Misplaced_Word(std::span<const std::string> args);

struct Ionwise_State {
    std::ostream* Console = &std::cout;
    std::istream* Input = &std::cin;
    Ionwise_Command Cmd;
    std::string Name, Extension, Code;
    std::string Species;
    LTCX_Crystal_Metrics::Cell_Type Cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type SpG;
    LTCX_Atom_Lists::Atom_List_Type Atoms;
    LTCX_Structure_Files::File_Lines_Type File_Lines;  // of the structure file read
    int Treated = 0;
    int Exit_Status = 0;
    std::unique_ptr<LTCX_Files::Output_File> Buffer;  // lcf_buffer.buf, beside the list
    std::string Buffer_File;                          // its path
};

// The oxidation numbers of a CIF's _atom_type_ loop given to the atoms as
// charges: rows matched by _atom_type_symbol (any case) to the scattering
// symbols, by position only when the loop has no symbol column. False when
// the file has no such loop (the charges stay as read).
bool Set_Reported_Oxidation_Numbers(const LTCX_Structure_Files::File_Lines_Type& lines,
                                    LTCX_Atom_Lists::Atom_List_Type& atoms);
// The same from the file's parse.
bool Set_Reported_Oxidation_Numbers(const LTCX_CIF::CIF_Document& doc,
                                    LTCX_Atom_Lists::Atom_List_Type& atoms);
// The mobile species: the requested one, else the first Li, Na or H cation,
// else the cation of smallest charge, as "Li+1" or "O-2".
std::string Choose_Species(const LTCX_Atom_Lists::Atom_List_Type& atoms, const std::string& requested);
// The longest cell edge the BVEL line is written for: ten grid points an
// angstrom, five digits a count.
inline constexpr float Max_Cell_Length = 9999.9f;
// "BVEL" line of code_fch.lcf: the grid from the cell lengths times 10
// (lengths up to Max_Cell_Length).
std::string BVEL_Line(const LTCX_Crystal_Metrics::Cell_Type& cell, const std::string& species);

int Run_Ionwise(Ionwise_State& st, std::span<const std::string> args);
// The program: its state made afresh and run on the command line's words.
int IONWISE_MAIN(std::span<const std::string> args);
int End_Program(Ionwise_State& st);

}  // namespace Ionwise
