// Dunmoor's window: the main window with its menu and toolbar, the form
// that fills it (the whole working state), the commands and the plotter
// started on the result. Every routine takes the kit and the one state.
#pragma once

#include <array>
#include <string>

#include "dunmoor/dunmoor.hpp"
#include "ui/ui.hpp"

namespace Dunmoor {

namespace Id {
inline constexpr int Menu = 30001, Toolbar = 30101, Dialog = 102;
inline constexpr int New = 40004, Template = 40014, Open = 40002, Close = 40005, Save = 40003, Save_As = 40006,
                     Print = 40007, Exit = 40008, Calculate = 40009, View_Results = 40013, About = 40012,
                     Manual = 40011;
inline constexpr int Title = 1002, Space_Group = 1013, Cell = 1004, X_Rays = 1014, Neutrons = 1015,
                     Lambda = 1017, UVWX = 1018, Range = 1019, Background = 1023, Lorentzian = 1038,
                     Gaussian = 1039, Supercell = 1037, Distortion = 1031, Multipliers = 1028, Atom_Count = 1033,
                     Atoms = 1034, Work_Folder = 1042, Browse = 1044, Profile_File = 1045, Atom_List = 1036,
                     Reflection_List = 1046;
}  // namespace Id

// The five commands that need a structure, and the fields that are always
// enabled with them (the supercell fields and the atom grid follow their
// check box and count).
inline constexpr std::array<int, 5> Structure_Commands = {Id::Close, Id::Save, Id::Save_As, Id::Print,
                                                          Id::Calculate};
inline constexpr std::array<int, 18> Plain_Fields = {
    Id::Title,      Id::Space_Group, Id::Cell,      Id::Supercell,   Id::Atom_Count,   Id::Lambda,
    Id::X_Rays,     Id::Neutrons,    Id::UVWX,      Id::Range,       Id::Background,   Id::Lorentzian,
    Id::Gaussian,   Id::Work_Folder, Id::Browse,    Id::Profile_File, Id::Atom_List,   Id::Reflection_List};

// ---- the form ----
LTCX_UI::Form_Template Main_Dialog();
// Form to state, in the form's order; the first group that cannot be read
// shows its message and sets command state 1 (false).
bool Read_Main_Form(LTCX_UI::Kit& kit, Dunmoor_State& st);
void Fill_Main_Form(LTCX_UI::Kit& kit, Dunmoor_State& st);
void Clear_Main_Form(LTCX_UI::Kit& kit, Dunmoor_State& st);
void Main_Form_Field_Changed(LTCX_UI::Kit& kit, Dunmoor_State& st, int left, int entered);
// Start and Close: the five commands and every field disabled.
void Disable_Main_Form(LTCX_UI::Kit& kit);
// Everything the form holds, as one text (to tell whether it changed).
std::string Form_Contents(LTCX_UI::Kit& kit);

// ---- the application ----
// Opens the main window with its form; false when no window opens.
bool Start_Up(LTCX_UI::Kit& kit, Dunmoor_State& st);
void Run_Command(LTCX_UI::Kit& kit, Dunmoor_State& st, int command);
// One message of the loop; `done` when the program is to end.
void Handle_Message(LTCX_UI::Kit& kit, Dunmoor_State& st, const LTCX_UI::Form_Message& m, bool& done);
int Dunmoor_Main(LTCX_UI::Kit& kit, Dunmoor_State& st);

}  // namespace Dunmoor
