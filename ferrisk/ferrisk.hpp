// Ferrisk: the magnetic-group calculator. One dialog fills the main window:
// a magnetic space group looked up in the database (BNS or OG symbol, or
// its number) in a setting, its general information, and text reports
// (operators with their symbols, the full description, the orbit of an
// atom with its moment, the metrics of a cell) in one pane, optionally
// logged to Magsgi.txt. Everything runs on a LTCX_UI::Kit; the state
// lives in one Ferrisk_State.
#pragma once

#include <memory>
#include <string>

#include "crystal/cell.hpp"
#include "magnetic/magnetic_records.hpp"
#include "math/files.hpp"
#include "ui/message_windows.hpp"
#include "ui/ui.hpp"

namespace Ferrisk {

using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Magnetic_Symmetry::Magnetic_Space_Group_Type;

// Dialog 102 and its controls.
namespace Id {
inline constexpr int Dialog = 102;
inline constexpr int Log = 1027, List_Groups = 1004, Family_BNS = 1008, Family_OG = 1026, Full_Info_OG = 1054;
inline constexpr int Symbol = 1001, Setting = 1043, Go = 1009;
inline constexpr int Symbol_Operators = 1006, Metrics = 1051, Full_Info = 1002, Orbit = 1040, Atom = 1042;
inline constexpr int Text_Pane = 1036;
inline constexpr int Number = 1011, BNS_Symbol = 1017, OG_Symbol = 1021, Trf_To_Standard = 1023,
                     Crystal_System = 1005, Point_Group = 1030, Lattice = 1024, Multiplicity = 1025,
                     Centrosymmetry = 1028;
inline constexpr int Cell_Axes = 1045, Cell_Angles = 1048, Exit = 1055;
inline constexpr int Selection = 103;
}  // namespace Id

inline constexpr const char* Log_File_Name = "Magsgi.txt";

enum class Log_State { Never_Opened, Open, Closed };

struct Ferrisk_State {
    Magnetic_Space_Group_Type read, current;  // the last built; the one shown
    bool group_set = false;
    std::string symbol_text, setting_text;
    Cell_Type cell, transformed_cell;
    bool cell_transformed = false;
    std::string text;  // the text pane's content, CR LF line breaks
    Log_State log = Log_State::Never_Opened;
    std::unique_ptr<LTCX_Files::Output_File> log_file;
    LTCX_Message_Windows::Message_Windows_State messages;
    bool exit_requested = false;
    int selection_system = 0, selection_type = 0;  // dialog 103 as last left
};

LTCX_UI::Form_Template Ferrisk_Dialog();
// One control appended to a form template (dialog units).
void Add_Control(LTCX_UI::Form_Template& t, int id, LTCX_UI::Form_Control_Kind kind, std::string text, int x,
                 int y, int width, int height);

// Opens the window, reads the database and runs the event loop until the
// window is closed or Exit is pressed; returns the exit code.
int Ferrisk_Main(LTCX_UI::Kit& kit, Ferrisk_State& s);
void Handle_Ferrisk_Message(LTCX_UI::Kit& kit, Ferrisk_State& s, const LTCX_UI::Form_Message& m);
void Handle_Ferrisk_Button(LTCX_UI::Kit& kit, Ferrisk_State& s, int id);
// Check box 1027, polled after every event: opens the log once, closes it
// for good when unchecked.
void Poll_Log(LTCX_UI::Kit& kit, Ferrisk_State& s);
// The pane's text, trimmed, into the open log.
void Append_To_Log(Ferrisk_State& s);
// Ends the run: the log, when open, is kept.
void Close_Log(Ferrisk_State& s);

void Look_Up_Group(LTCX_UI::Kit& kit, Ferrisk_State& s);
void Show_Magnetic_Group_Info(LTCX_UI::Kit& kit, Ferrisk_State& s);
void Show_Metrics(LTCX_UI::Kit& kit, Ferrisk_State& s);
void List_Magnetic_Operators(LTCX_UI::Kit& kit, Ferrisk_State& s);
void Full_Info(LTCX_UI::Kit& kit, Ferrisk_State& s);
void Show_Magnetic_Orbit(LTCX_UI::Kit& kit, Ferrisk_State& s);
void Show_Text(LTCX_UI::Kit& kit, Ferrisk_State& s);

// The lists: a family by the symbol text (BNS or OG numbering), dialog 103
// and the groups of a crystal system (1..7) of one type (1: all, 2..5:
// types 1..4).
LTCX_UI::Form_Template Selection_Dialog();
void List_Family_Groups(LTCX_UI::Kit& kit, Ferrisk_State& s, bool og);
void List_Groups_By_Class(LTCX_UI::Kit& kit, Ferrisk_State& s, int system, int type_choice);
void Select_And_List(LTCX_UI::Kit& kit, Ferrisk_State& s);

}  // namespace Ferrisk
