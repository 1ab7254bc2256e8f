// GValdris: the window front end of Valdris. One form in the main window
// holds a bond-valence job (structure and instructions); it is kept as an
// LCF file with Valdris instructions, run by valdris in a terminal, and its
// results are shown in an editor window; the VESTA file of a map run opens
// in VESTA.
//
// Everything the program keeps lives in one GValdris_Data; the routines
// take it with the kit.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "formats/structure_records.hpp"
#include "symmetry/symmetry_records.hpp"
#include "ui/message_windows.hpp"
#include "ui/saves.hpp"
#include "ui/ui.hpp"

namespace GValdris {

struct GValdris_Data {
    // The application.
    std::string os_tag = "LINU";  // WIND, LINU or MACO
    char separator = '/';
    // valdris inside a terminal, as an argument vector (tests put a
    // stand-in in its place).
    std::vector<std::string> program_command;
    std::string suite_folder;       // KORVEL
    std::string settings_file;      // tkr.set of the suite toolbar
    std::string vesta_path;         // blank when the settings name none
    std::string end_of_line;        // between the symmetry operators of dialog 107
    std::string path;               // the input file without extension
    std::string code;               // the job code
    std::string working_directory;  // where the job's files are; blank: the current folder
    // The input file as last read or written (its whole path, its stamp):
    // a save over it asks first when it has been changed on disk since.
    std::string stamp_file;
    LTCX_UI::File_Stamp stamp;

    // The form.
    std::string restraints_file = "LTCX_Restraints.tkvc";
    std::string title, space_group;
    bool user_symmetry = false;
    std::string cell, tolerance = "   30.00", dmax = "  3.200  0.000", restraint_limits = "  2.500  45.00";
    int distances = 0, restraints = 0, soft_bvs = 0, percolation = 0;
    std::string percolation_energy = "  3.00";
    int map_type = 3;    // 1 BVS map, 2 BVEL map, 3 no map
    int map_layout = 1;  // 1 none, 2 x,y,z,energy, 3 Jorren
    std::string map_line;
    int n_atoms = 0;
    std::vector<std::string> atoms;
    int n_parameters = 0;
    bool parameters_present = false;
    std::vector<std::string> parameters;
    int n_commands = 0;
    bool commands_present = false;
    std::vector<std::string> commands;
    bool check_failed = false;

    // The structure last read.
    LTCX_Crystal_Metrics::Cell_Type cell_read;
    LTCX_Crystallographic_Symmetry::Space_Group_Type group_read;
    LTCX_Atom_Lists::Atom_List_Type atoms_read;
    LTCX_Structure_Files::File_Lines_Type lines_read;

    LTCX_Message_Windows::Message_Windows_State messages;
};

namespace Id {
inline constexpr int Menu = 30001, Toolbar = 30101, Form = 101, Symmetry_Dialog = 107;
inline constexpr int Run = 40002, Help = 40003, Quit = 40004, New = 40005, Open = 40006, View_BVS = 40007,
                     Save = 40008, Save_As = 40009, View_Restraints = 40010, Exit = 40011, View_Results = 40012,
                     Import_CIF = 40013, View_Summary = 40014, Run_VESTA = 40015, Edit_Input = 40102;
inline constexpr int Help_Button = 9, Code = 1002, Restraints_File = 1041, Working_Directory = 1022,
                     Browse = 1023, Title = 1004, Space_Group = 1006, User_Symmetry = 1044, View_List = 1043,
                     Cell = 1012, Distances = 1009, Restraints = 1011, Restraint_Limits = 1040, N_Atoms = 1020,
                     Dmax = 1014, Tolerance = 1016, Atom_Grid = 1013, BVS_Map = 1031, BVEL_Map = 1028,
                     No_Map = 1032, Map_Line = 1029, Soft_BVS = 1036, No_Ascii = 1037, XYZ_Format = 1038,
                     Jorren_Format = 1039, Percolation = 1047, Percolation_Energy = 1049, N_Parameters = 1025,
                     Parameter_Grid = 1015, N_Commands = 1035, Command_Grid = 1033, Operator_List = 1046;
}  // namespace Id

// ---- the form ----
LTCX_UI::Form_Template Valdris_Form();
LTCX_UI::Dialog_Template Symmetry_Dialog();
// The operators of the structure last read, one "Symm  " line each.
std::string Symmetry_Operator_List(const GValdris_Data& d);
void Clear_Data(GValdris_Data& d);
void Fill_Form(LTCX_UI::Kit& kit, GValdris_Data& d);
// The restraint limits and the percolation energy open only while their
// check boxes are ticked: the file keeps them only then.
void Follow_Checks(LTCX_UI::Kit& kit);
// Every check runs; each failure shows its box and sets check_failed.
void Read_And_Check(LTCX_UI::Kit& kit, GValdris_Data& d);
void Resize_Grid(LTCX_UI::Kit& kit, GValdris_Data& d, int field);

// ---- the input file ----
std::string Path_In_Work(const GValdris_Data& d, const std::string& name);
// The lines of the structure read into the form's data (Load's step 7 on).
void Take_File_Lines(LTCX_UI::Kit& kit, GValdris_Data& d);
bool Load_Input(LTCX_UI::Kit& kit, GValdris_Data& d);
std::string Input_File_Text(const GValdris_Data& d);
// The input file written (Save): a file the user cannot write is not,
// Save As offered instead; one changed on disk since it was read is written
// over only on the user's word.
bool Write_Input(LTCX_UI::Kit& kit, GValdris_Data& d);
// Save As: the name asked for, the form written there and shown again.
bool Save_Input_As(LTCX_UI::Kit& kit, GValdris_Data& d);
bool Import_CIF(LTCX_UI::Kit& kit, GValdris_Data& d);  // false: cancelled or refused, nothing changed

// ---- the application ----
// Path and code of a file name: the path is the text before the first
// point (`first_point`) or the last point of the file's own name (a point in
// a folder's name belongs to the path); the code what follows the last
// separator of the path.
void Take_Name(GValdris_Data& d, const std::string& name, bool first_point);
// Where that point stands in `name`; npos when the file's name has none.
std::size_t Name_Point(const GValdris_Data& d, const std::string& name, bool first_point);
// The VESTA command path of the settings file (blank when none).
std::string Read_VESTA_Path(const std::string& settings_file);
// The words of the VESTA command: a quoted path is one word and what
// follows it further words; an unquoted path is one word.
std::vector<std::string> VESTA_Words(const std::string& vesta_path);
void Show_File(LTCX_UI::Kit& kit, GValdris_Data& d, const std::string& extension, const std::string& name = {});
void Run_Command(LTCX_UI::Kit& kit, GValdris_Data& d, int command, bool& done);
void Handle_Message(LTCX_UI::Kit& kit, GValdris_Data& d, const LTCX_UI::Form_Message& m, bool& done);
bool Start_Up(LTCX_UI::Kit& kit, GValdris_Data& d, std::span<const std::string> args);
int GValdris_Main(LTCX_UI::Kit& kit, GValdris_Data& d, std::span<const std::string> args);

}  // namespace GValdris
