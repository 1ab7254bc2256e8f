// Magport: starting control files for a nuclear and magnetic refinement
// from magnetic CIF files, one file or a list of them (.buf). Each file is
// read whole before its control file is written; a file that cannot be read
// writes nothing (an existing control file stays) and joins the list of bad
// files.
#pragma once

#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "magnetic/magnetic_records.hpp"

namespace Magport {

inline constexpr int Max_Names = 600;
inline constexpr std::size_t Name_Length = 132;

// The instrument values of the template's pattern (inst_kvc.inf).
struct Instrument_Values {
    float Lambda = 1.56f;
    float Thmin = 2.0f, Step = 0.02f, Thmax = 130.0f;
    float U = 0.176002f, V = -0.197806f, W = 0.091452f, X = 0.0f, Y = 0.030076f;
    bool Any_Line = false;  // the file gave one of its keys
};

// The values of an instrument file: keys lambda, thrange, uvwxy as the first
// word of a line, in any case; the keys not given keep their defaults, and no
// file gives the defaults. False, with `why` naming the file (and line), when
// the file cannot be read, is a folder or a link to nothing, holds none of
// the keys (an empty file), or a key's values do not read or do not fit the
// template (a wavelength above 0 and below 100 A; 0 <= first < last <= 180
// degrees with a step of at least 0.0001; widths that f11.6 holds).
bool Read_Instrument_Values(Instrument_Values& values, std::string& why,
                            const std::filesystem::path& file = "inst_kvc.inf");
bool Read_Instrument_Lines(std::istream& in, std::string_view file, Instrument_Values& values, std::string& why);

// The whole template of one magnetic structure. The phase's name line holds
// "Nuclear and Magnetic Structure of: " and the code in 80 characters (the
// rest of the name field holds its keywords); true when the code was cut
// there.
bool Write_Magnetic_KVC_Template(std::string_view code, std::ostream& out,
                                 const LTCX_Crystal_Metrics::Cell_Type& cell,
                                 const LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type& group,
                                 const LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms,
                                 const Instrument_Values& inst);

struct Magport_State {
    std::ostream* Console = &std::cout;
    std::istream* Input = &std::cin;
    bool No_Wait = false;
    // The names of the file being treated.
    std::string Code, MCIF_Name, KVC_Name;
    // Where the name was read: " (list.buf, line 3)" in buffer mode, else empty.
    std::string Named_At;
    // Buffer mode: the names of the list, and those whose reading failed.
    std::vector<std::string> Names;
    std::vector<std::string> Bad_Files;
    bool Failed = false;   // some file was not treated
    // The records of the file being treated (cleared before each file).
    LTCX_Crystal_Metrics::Cell_Type Cell;
    LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type Group;
    LTCX_Atom_Lists::Magnetic_Atom_List_Type Atoms;
};

// Code, magnetic CIF and control-file names from a name of the command line
// or the list: ".mcif" in any case ends the code.
void Derive_Names(Magport_State& st, std::string_view text);
// The code without its folders ("/" or "\"), as the template names it.
std::string Short_Code(std::string_view code);
// Reads the current file, reports its group and writes its control file.
bool Treat_mCIF_File(Magport_State& st);
// The whole program: exit 0, 1 when some file failed, 2 for misuse.
int Run_Magport(Magport_State& st, std::span<const std::string> args);
// The program: its state made afresh and run on the command line's words.
int MAGPORT_MAIN(std::span<const std::string> args);

}  // namespace Magport
