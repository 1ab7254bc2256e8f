// Valdris: bond-valence sums, global instability index, bond-valence-sum
// and energy-landscape maps of a mobile test ion with their percolation
// energies, polyhedron distortions, bond-length distributions and the VESTA
// file of a map run, for one structure (LCF or CIF) or a list of them.
//
// Everything the run keeps lives in one Valdris_State; the routines take it
// and nothing else that changes.
#pragma once

#include <array>
#include <ctime>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "formats/structure_records.hpp"
#include "formats/vesta_writer.hpp"
#include "math/files.hpp"
#include "symmetry/symmetry_records.hpp"
#include "valdris/percolation.hpp"

namespace Valdris {

// The instructions of the input file, with their starting values.
struct Valdris_Instructions {
    std::string Title;
    float Dmax = 3.2f, Dangl = 0.0f;
    float Rest_Dist = 2.5f, Rest_Angle = 45.0f;
    float Tol = 30.0f;
    std::vector<std::string> BVPAR_Lines, BVELPAR_Lines, KVW_Lines;  // 80 characters each
    std::vector<int> BVPAR_Line_Numbers, BVELPAR_Line_Numbers;       // their lines in the file
    bool BVPAR = false, BVELPAR = false;
    std::string Restr_File_Name;
    bool Distan = false, Restr = false, Restr_File = false, Outmap = false, Jorr = false, SoftBVS = false,
         VDist = false;
    bool Percolation = false;
    float Percol_Energy = 3.0f;
    bool Map_BVS = false, Map_BVEL = false;
    int Na = 0, Nb = 0, Nc = 0;
    std::string Test_Ion;       // 4 characters, upper case, normalised ("LI+1")
    std::string Test_Chem;      // 2 characters, upper case
    float Test_Charge = 0.0f;
    float Map_Dmax = 0.0f;
    float Delta = 0.0f;
    int Dmax_Line = 0, Map_Line = 0;  // their lines among the file's, 0 when absent
    // The first value beyond single precision of an instruction, and its line (0: none).
    std::string Beyond_Value;
    int Beyond_Line = 0;
    // The first instruction line whose numbers are written and do not read
    // (a mistyped value would take the line's defaults): its keyword and line.
    std::string Unread_Key;
    int Unread_Line = 0;
    // The first instruction whose values read but lie beyond what any
    // structure means (a d0 of 1e30, an energy window of 2^31 eV): why, and
    // its line.
    std::string Range_Fault;
    int Range_Line = 0;
};

// What one structure's run can hold: distances searched to Max_Distance,
// and maps of Max_Map_Points grid points (each side 1 to Max_Map_Side).
inline constexpr float Max_Distance = 30.0f;
// The ranges of the user's parameters and windows, wide around every value
// of the tables (d0 0.57 to 3.18 A, b 0.30 to 0.94 A, Nc 1 to 11.6): within
// them every bond valence and Morse term stays finite in single precision.
inline constexpr float Max_BV_d0 = 5.0f, Min_BV_b = 0.1f, Max_BV_b = 5.0f, Max_Coordination = 30.0f;
inline constexpr float Max_Morse_D0 = 100.0f, Max_Morse_Alpha = 10.0f;
inline constexpr float Max_Window = 100.0f;  // Delta (valence units or eV) and the percolation energy (eV)
inline constexpr float Max_Tolerance = 100.0f;  // TOL, percent
inline constexpr int Max_Map_Side = 1000;
inline constexpr long long Max_Map_Points = 100000000LL;

// Why the sizes the instructions set cannot be held, naming the file's line
// and the limit; empty when they can.
std::string Instruction_Size_Fault(const Valdris_Instructions& ins, std::string_view file);

// Words of the command line that change which instructions are read.
struct Reading_Mode {
    bool GII_Only = false;
    bool No_Percolation = false;
};

// Reads the instructions of the lines of one structure into ins (which the
// caller has set to its starting values).
void Read_Instructions(std::span<const std::string> lines, const Reading_Mode& mode, Valdris_Instructions& ins);
// The charge of a test-ion symbol and its normalised form ("LI1+" -> "LI+1").
float Test_Ion_Charge(std::string_view symbol4);
std::string Normalised_Ion(std::string_view symbol4);

struct Command_Line {
    std::string Code;     // empty: ask for it
    bool List_Mode = false;
    std::string List_File, Glb_File;
    bool Wait = false;    // DUMMY
    bool No_Wait = false; // --no-wait
    Reading_Mode Mode;
};
// The program's words (the options already taken out of the line).
Command_Line Parse_Command_Line(std::span<const std::string> args, bool no_wait = false);

// What a map calculation leaves for the later steps.
struct Map_Results {
    float Volume = 0.0f, Emin = 0.0f;
    int Npix = 0;
    std::vector<float> Energy;  // the energy grid for the percolation energies
    bool Map_File_Written = false;
};

// A stop of the run: the exit status it ends with.
struct Stop_Run {
    int Status;
};
// A structure of a list given up: the run goes on with the next one.
struct Next_Structure {};

struct Valdris_State;
// An output of the structure that could not be written: the reason on the
// screen and in the listing; the structure goes on and the run ends in error.
void File_Not_Written(Valdris_State& st, const std::string& mess);

struct Valdris_State {
    std::ostream* Console = &std::cout;
    std::istream* Input = &std::cin;

    // Run.
    Command_Line Cmd;
    std::string Code, Input_File;
    int File_Counter = 0;
    double Total_CPU = 0.0;
    bool LCF_Seen = false;
    int Exit_Status = 0;
    std::unique_ptr<LTCX_Files::Output_File> Glb;  // list_glb.res

    // Structure.
    bool CIF_Input = false, Charge_Flag = true;
    // A file of the structure not written (named with its reason): the
    // others are written and the run ends in error.
    bool Unwritten = false;
    std::clock_t CPU_Start = 0;
    LTCX_Crystal_Metrics::Cell_Type Cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type SpG;
    LTCX_Atom_Lists::Atom_List_Type Atoms;
    LTCX_Structure_Files::File_Lines_Type Lines;
    LTCX_Atom_Lists::Atoms_Conf_List Conf;
    std::unique_ptr<LTCX_Files::Output_File> Listing;  // code.bvs

    Valdris_Instructions Ins;
    Map_Results Map;
    // The refinement holder of the percolation energies: set from this
    // structure's coarser values before every refinement, so that a scan
    // that finds nothing never reports another structure's value.
    std::array<float, 3> Refined{};
    LTCX_Percolation::Percolation_State Percolation;

    std::ostream& Out() { return *Console; }
    std::ostream& Lst() { return Listing->Stream(); }
};

// The whole run; returns the exit status (0, 1 after a stop on error, 2 for
// misuse of the command line).
int Run_Valdris(Valdris_State& st, std::span<const std::string> args);
// The program: its state made afresh and run on the command line's words.
int VALDRIS_MAIN(std::span<const std::string> args);

// The steps of one structure, in the order of the run.
void Treat_Structure(Valdris_State& st);
void Bond_Valence_Stage(Valdris_State& st);
// A line of the list's global results file (list mode only): the file
// counter and the structure's whole file name, then `tail` from column 31.
void Global_Line(Valdris_State& st, std::string_view tail);
void CALC_PERCOLATION(Valdris_State& st);
void CALC_DISTORTION(const LTCX_Atom_Lists::Atoms_Conf_List& conf,
                     const LTCX_Crystallographic_Symmetry::Space_Group_Type& spg,
                     const LTCX_Crystal_Metrics::Cell_Type& cell, std::ostream& out, std::ostream& console);
// Volume over R^3 of the ideal polyhedron of n vertices at distance R from
// its centre (4 to 12), 0 for other n.
float Ideal_Volume_Factor(int n);
void CALC_PDB(const LTCX_Atom_Lists::Atom_List_Type& atoms, float dmax, std::ostream& out);
bool WRITE_STR_VESTA(Valdris_State& st);
// What WRITE_STR_VESTA writes: the KVW_CMD lines parsed (BOX, CONN, POLY).
LTCX_Structure_Files::VESTA_Import Valdris_VESTA(const Valdris_State& st);

// Ends the program: waits for Enter (or the end of the input) after a
// DUMMY argument unless --no-wait was given; returns the exit status.
int End_Program(Valdris_State& st);

}  // namespace Valdris
