// Rigidor: the molecules of an LCF file (MOLE/MOLEX blocks, each followed by
// an XYZ_Frame instruction giving its three reference points) turned into
// the rigid-body atom blocks of a control file, in spherical, Cartesian and
// Z-matrix internal coordinates, with a report of every molecule (.tkvc).
// The molecules and the cell are read whole before the output is created;
// the output never names the input.
#pragma once

#include <array>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "math/matrix.hpp"
#include "molecules/molecules.hpp"

namespace Rigidor {

inline constexpr int Max_Molecules = 10;

struct Frame_Points {
    bool Given = false;
    LTCX_Math::Vec3<float> P1{}, P2{}, P3{};
};

// The descriptions of one molecule whose conversion failed, and why.
struct Conversion_Failures {
    bool Fractional = false, Cartesian = false, Spherical = false, Zmatrix = false;
    std::vector<std::string> Messages;
    bool Any() const { return Fractional || Cartesian || Spherical || Zmatrix; }
};

struct Rigidor_State {
    std::ostream* Console = &std::cout;
    std::istream* Input = &std::cin;
    bool No_Wait = false;

    std::string Input_Name, Output_Name;
    bool Run_Error = false;
    bool Misuse = false;
    std::string Run_Error_Text;

    std::array<LTCX_Molecules::Molecule_Type, Max_Molecules> Molecule{};
    int N_Molecules = 0;
    std::array<Frame_Points, Max_Molecules> Frame{};
    // The line of each molecule's MOLE or MOLEX instruction, for the
    // messages of its conversions.
    std::array<int, Max_Molecules> Block_Line{};
    bool Cell_Given = false;
    LTCX_Crystal_Metrics::Cell_Type Cell{};

    // The work molecules, one per description, reused from molecule to molecule.
    LTCX_Molecules::Molecule_Type Frac, Cart, Sphe, Zmat;
    bool Molecule_Failed = false;   // some molecule reported an error
};

// Input and output names from the arguments (or, without any, the prompts).
void Get_File_Names(Rigidor_State& st, std::span<const std::string> args);
// The output name from a name: the last extension of its file name replaced
// by ".tkvc" (or ".tkvc" appended), the folder kept.
std::string Output_Name_Of(const std::string& name);
// Reads the molecules with their frames and the cell of the input file.
bool Read_Molecule_File(Rigidor_State& st);
// The molecule reports and rigid-body blocks of every molecule.
void Convert_Molecules(Rigidor_State& st, std::ostream& out);
// The three blocks of a placed molecule, but those whose description failed.
void Write_Rigid_Bodies(const Rigidor_State& st, const Conversion_Failures& failed, std::ostream& out);
// The head of the output file.
void Write_Head(std::ostream& out, bool with_frame_line);
// The whole program: exit 0, 1 when the run failed, 2 for misuse.
int Run_Rigidor(Rigidor_State& st, std::span<const std::string> args);
// The program: its state made afresh and run on the command line's words.
int RIGIDOR_MAIN(std::span<const std::string> args);

}  // namespace Rigidor
