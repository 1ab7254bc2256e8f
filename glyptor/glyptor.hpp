// Glyptor: the space-group calculator. One dialog fills the main window:
// a group built from a symbol or from generators, in a setting, its
// general information with the operators in a grid, and text reports
// (operators with their symbols, special Wyckoff positions, reflection
// conditions, the orbit of a point, the metrics of a cell) in one pane.
// Everything runs on a LTCX_UI::Kit; the state lives in one Glyptor_State.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "symmetry/symmetry_records.hpp"
#include "ui/message_windows.hpp"
#include "ui/ui.hpp"

namespace Glyptor {

using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using LTCX_Crystal_Metrics::Cell_Type;

// Dialog 102 and its controls.
namespace Id {
inline constexpr int Dialog = 102;
inline constexpr int Symbol = 1008, Go = 1009, Setting = 1043, From_Generators = 1004, Generators = 1037;
inline constexpr int IT_Number = 1023, Reduced_Ops = 1024, Multiplicity = 1025, HM = 1026, Hall = 1027,
                     General_Symbol = 1044, Crystal_System = 1005, Laue = 1029, Point_Group = 1030,
                     Lattice = 1031, Centrosymmetry = 1028;
inline constexpr int Cell_Axes = 1045, Cell_Angles = 1048;
inline constexpr int Full_List = 1032, Reduced_Set = 1046, No_Centring = 1047, Grid = 1034;
inline constexpr int Symbol_Operators = 1006, Metrics = 1051, Wyckoff = 1002, Extinctions = 1039, Orbit = 1040,
                     Point = 1042;
inline constexpr int Text_Pane = 1036;
}  // namespace Id

struct Glyptor_State {
    // The group as last built (standard setting) and the group shown: the
    // built one with the setting of field 1043 applied, once per display.
    Space_Group_Type built, current;
    bool transformed = false;
    std::string symbol_text, generator_text, setting_text;
    std::vector<std::string> generators;  // at most 10, from the generator text
    Cell_Type cell, transformed_cell;
    bool cell_transformed = false;
    std::string text;  // the text pane's content, CR LF line breaks
    LTCX_Message_Windows::Message_Windows_State messages;
    bool exit_requested = false;
    // The Wyckoff report's trace lines go here (none when null).
    std::ostream* trace = nullptr;
};

LTCX_UI::Form_Template Glyptor_Dialog();

// Opens the window with the dialog and runs the event loop until the
// window is closed; returns the exit code.
int Glyptor_Main(LTCX_UI::Kit& kit, Glyptor_State& s);
// One event of the loop.
void Handle_Glyptor_Message(LTCX_UI::Kit& kit, Glyptor_State& s, const LTCX_UI::Form_Message& m);
void Handle_Glyptor_Button(LTCX_UI::Kit& kit, Glyptor_State& s, int id);

void Build_From_Symbol(LTCX_UI::Kit& kit, Glyptor_State& s);
void Build_From_Generators(LTCX_UI::Kit& kit, Glyptor_State& s);
// The generator text split at ";": at most ten, a final ";" adds none.
std::vector<std::string> Split_Generators(std::string_view text);
void Apply_Setting(LTCX_UI::Kit& kit, Glyptor_State& s);
void Show_Space_Group_Info(LTCX_UI::Kit& kit, Glyptor_State& s);
void Show_Metrics(LTCX_UI::Kit& kit, Glyptor_State& s);

// How many operators the grid and the operator list show, by the radio
// group: all, the reduced set, or the reduced set with the inversion images.
int Operator_Count(LTCX_UI::Kit& kit, const Space_Group_Type& g);

// The reports; each replaces the pane's text and shows it.
void List_Space_Group_Operators(LTCX_UI::Kit& kit, Glyptor_State& s);
void List_Special_Wyckoff(LTCX_UI::Kit& kit, Glyptor_State& s);
void List_Extinctions(LTCX_UI::Kit& kit, Glyptor_State& s);
void Show_Space_Group_Orbit(LTCX_UI::Kit& kit, Glyptor_State& s);

// The text into the pane, trailing blanks removed.
void Show_Text(LTCX_UI::Kit& kit, Glyptor_State& s);

}  // namespace Glyptor
