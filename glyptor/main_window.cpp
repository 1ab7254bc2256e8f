// Glyptor's window, event loop, button handler, the two builds of the
// group, its setting, the general information and the cell metrics.
#include <algorithm>

#include "crystal/cell_metrics_report.hpp"
#include "crystal/cell_reduction.hpp"
#include "glyptor/glyptor.hpp"
#include "math/data_lines.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "math/symmetry_text.hpp"
#include "symmetry/nonconventional.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Glyptor {

using LTCX_UI::Form_Control;
using LTCX_UI::Form_Control_Kind;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Kit;
namespace Sym = LTCX_Crystallographic_Symmetry;
namespace Str = LTCX_String_Utilities;

namespace {

// Lays out the dialog, waits for its messages in a loop and hands a pressed button to the build,
// metrics or report behind it. Both builds replace s.built only when the symmetry library reports
// no error, then go through Apply_Setting, which derives s.current from s.built and refreshes
// fields, grid and pane. A change of the operator radio group refreshes the display without a new
// build. Metrics read the cell and setting fields directly and do not depend on the group. Group
// display and metrics share s.text, so one replaces the other in the pane.
bool Blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }
// Copies the trimmed view into a string of its own, so the result may outlive the text it was cut
// from.
std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

// Returns void so that a void caller can report and leave in a single return statement.
void Error(Kit& kit, Glyptor_State& s, std::string_view message) {
    LTCX_Message_Windows::Show_Error_Message(kit, s.messages, message);
}

}  // namespace

LTCX_UI::Form_Template Glyptor_Dialog() {
    LTCX_UI::Form_Template t;
    t.id = Id::Dialog;
    t.default_button = Id::Go;  // ---- Enter looks the group up
    t.width = 520;
    t.height = 345;
    // Appends one control to t; the order of the calls is the order of t.controls, which the
    // grid's column setup below relies on.
    auto add = [&](int id, Form_Control_Kind k, std::string text, int x, int y, int w, int h) {
        Form_Control c;
        c.id = id;
        c.kind = k;
        c.text = std::move(text);
        c.x = x, c.y = y, c.width = w, c.height = h;
        t.controls.push_back(std::move(c));
    };
    using K = Form_Control_Kind;
    add(1001, K::Group_Box, "", 2, 2, 516, 341);
    add(1038, K::Group_Box, "Space Group Information", 6, 6, 250, 74);
    add(1007, K::Label, "Space Group:", 10, 19, 50, 10);
    add(Id::Symbol, K::Edit_Field, "", 60, 17, 100, 12);
    add(Id::Go, K::Push_Button, "Go!", 166, 16, 40, 14);
    add(1012, K::Label, "(Hermman-Mauguin, Hall, IT Number)   Setting:", 10, 33, 170, 10);
    add(Id::Setting, K::Edit_Field, "a,b,c ;  0,0,0", 10, 45, 150, 12);
    add(Id::From_Generators, K::Push_Button, "SG from Generators", 166, 44, 84, 14);
    add(Id::Generators, K::Edit_Field, "", 10, 62, 240, 12);
    add(1010, K::Group_Box, "General Information", 6, 84, 250, 164);
    const std::array<std::pair<int, const char*>, 11> labels = {
        {{1013, "Number of Sp.Group:"}, {1014, "Hermann-Mauguin:"}, {1015, "Hall Symbol:"},
         {1035, "General Symbol:"}, {1016, "Crystal System:"}, {1017, "Laue class:"}, {1018, "Point group:"},
         {1019, "Bravais Lattice:"}, {1021, "Reduced # of S.O.:"}, {1020, "General multiplicity:"},
         {1022, "Centrosymmetry:"}}};
    // Runs parallel to labels: entry k is the field beside label k. The ids follow no order, so a
    // new row needs an entry at the same place in both arrays.
    const std::array<int, 11> fields = {Id::IT_Number, Id::HM,      Id::Hall,        Id::General_Symbol,
                                        Id::Crystal_System, Id::Laue, Id::Point_Group, Id::Lattice,
                                        Id::Reduced_Ops, Id::Multiplicity, Id::Centrosymmetry};
    for (std::size_t k = 0; k < labels.size(); ++k) {
        // Rows are 12 units apart: k = 0 lies at 96 and k = 10 at 216, where its field of height
        // 11 ends at 227, just above the cell row at 230.
        const int y = 96 + 12 * int(k);
        add(labels[k].first, K::Label, labels[k].second, 10, y + 2, 80, 10);
        add(fields[k], K::Edit_Field, "", 92, y, 158, 11);
    }
    add(1049, K::Label, "Cell axes", 10, 232, 40, 10);
    add(Id::Cell_Axes, K::Edit_Field, "", 50, 230, 80, 12);
    add(1050, K::Label, "Cell angles", 134, 232, 40, 10);
    add(Id::Cell_Angles, K::Edit_Field, "", 174, 230, 76, 12);
    add(1011, K::Group_Box, "Symmetry Operators", 262, 6, 252, 160);
    add(Id::Full_List, K::Radio_Button, "Full List", 268, 18, 60, 10);
    add(Id::Reduced_Set, K::Radio_Button, "Reduced set", 332, 18, 60, 10);
    add(Id::No_Centring, K::Radio_Button, "No centring", 400, 18, 60, 10);
    add(Id::Grid, K::Grid, "", 268, 32, 240, 128);
    // Refers to the control added last, so it must stay directly behind the add of the grid.
    t.controls.back().columns = {LTCX_UI::Grid_Column{"Symmetry operator", LTCX_UI::Grid_Column_Kind::Text, "", 200, {}}};
    add(1003, K::Group_Box, "Calculations", 262, 170, 252, 78);
    add(Id::Symbol_Operators, K::Push_Button, "Symbol Operators", 268, 182, 78, 14);
    add(Id::Metrics, K::Push_Button, "Metrics Data", 350, 182, 78, 14);
    add(Id::Wyckoff, K::Push_Button, "Wyckoff positions", 432, 182, 78, 14);
    add(Id::Extinctions, K::Push_Button, "Systematic Extinctions", 268, 200, 100, 14);
    add(Id::Orbit, K::Push_Button, "Orbit of an Atom", 372, 200, 78, 14);
    add(1041, K::Label, "(x, y, z)", 268, 222, 30, 10);
    add(Id::Point, K::Edit_Field, "Enter coordinates in this field", 300, 220, 208, 12);
    add(1033, K::Group_Box, "Other Information", 6, 252, 508, 88);
    add(Id::Text_Pane, K::Text_Box, "", 10, 262, 500, 74);
    return t;
}

// Gives 1 when the window or the form cannot be opened, otherwise 0 once a close request has ended
// the loop. The form has to be loaded before its fields can be preset.
int Glyptor_Main(Kit& kit, Glyptor_State& s) {
    LTCX_UI::Main_Window_Spec w;
    w.title = "Symmetry Calculator";
    w.resizable = false;  // a minimise button only
    w.x = 20;
    w.y = 125;
    w.width = 1040;
    w.height = 720;
    if (!kit.Open_Main_Window(w)) return 1;
    if (!kit.Form_Load(Glyptor_Dialog())) return 1;
    kit.Form_Show(LTCX_UI::Form_Place::In_Main_Window);
    // Chosen before the first message, so the first group shown lists its full set of operators.
    kit.Form_Put_Radio(Id::Full_List);
    // These fields hold results; the symbol, generator, setting, cell and point fields are left
    // out because they are typed in.
    for (int id : {Id::IT_Number, Id::Reduced_Ops, Id::Multiplicity, Id::HM, Id::Hall, Id::General_Symbol,
                   Id::Crystal_System, Id::Laue, Id::Point_Group, Id::Lattice, Id::Centrosymmetry, Id::Text_Pane})
        kit.Form_Field_State(id, LTCX_UI::Field_State::Read_Only);
    // The radio branch of Handle_Glyptor_Message depends on these change reports.
    kit.Form_Report_Changes(true, false);
    while (!s.exit_requested) Handle_Glyptor_Message(kit, s, kit.Wait_Form_Message());
    kit.Close();
    return 0;
}

// Handles one message and returns, so a caller with its own loop, such as a test, can feed it
// messages singly.
void Handle_Glyptor_Message(Kit& kit, Glyptor_State& s, const Form_Message& m) {
    switch (m.kind) {
        case Form_Message_Kind::Push_Button:
            Handle_Glyptor_Button(kit, s, m.value1);
            break;
        case Form_Message_Kind::Field_Changed:
            // The grid follows the radio group.
            if (m.value1 == m.value2 &&
                (m.value1 == Id::Full_List || m.value1 == Id::Reduced_Set || m.value1 == Id::No_Centring))
                Show_Space_Group_Info(kit, s);
            break;
        case Form_Message_Kind::Close_Request:
            // Sets a flag instead of closing here: the loop in Glyptor_Main tests it before the
            // next wait and closes the kit itself.
            s.exit_requested = true;
            break;
        default:
            break;
    }
}

void Handle_Glyptor_Button(Kit& kit, Glyptor_State& s, int id) {
    switch (id) {
        case Id::Go:
            return Build_From_Symbol(kit, s);
        case Id::From_Generators:
            return Build_From_Generators(kit, s);
        case Id::Metrics:
            return Show_Metrics(kit, s);
        case Id::Symbol_Operators:
            return List_Space_Group_Operators(kit, s);
        case Id::Wyckoff:
            return List_Special_Wyckoff(kit, s);
        case Id::Extinctions:
            return List_Extinctions(kit, s);
        case Id::Orbit:
            return Show_Space_Group_Orbit(kit, s);
        default:
            return;
    }
}

// Builds into a local group, so a refused symbol leaves s.built and the display as they were. A
// blank field is passed over without a message.
void Build_From_Symbol(Kit& kit, Glyptor_State& s) {
    s.symbol_text = kit.Form_Get_Text(Id::Symbol);
    if (Blank(s.symbol_text)) return;
    Space_Group_Type g;
    Sym::Set_SpaceGroup(Trim(s.symbol_text), g);
    // The library reports failure through a shared flag, which is read before any other symmetry
    // call can change it.
    if (Sym::ERR_Symm) return Error(kit, s, Trim(Sym::ERR_Symm_Mess));
    s.built = std::move(g);
    Apply_Setting(kit, s);
}

// Cuts pieces off the front of a working copy. "x,y,z; ;-x,-y,-z;" gives three entries, the middle
// one empty: a blank piece before a ";" is kept, while a blank tail after the last ";" is dropped.
std::vector<std::string> Split_Generators(std::string_view text) {
    std::vector<std::string> out;
    std::string rest(text);
    // For an all-blank text the search gives npos, which the min turns into the full length;
    // nothing remains and the list comes back empty.
    rest.erase(0, std::min(rest.find_first_not_of(' '), rest.size()));
    while (out.size() < 10 && !rest.empty()) {
        const std::size_t semi = rest.find(';');
        if (semi == std::string::npos) {
            if (!Blank(rest)) out.push_back(LTCX_Text::Fixed_Text(rest, 60));
            break;
        }
        out.push_back(LTCX_Text::Fixed_Text(rest.substr(0, semi), 60));
        // The ";" goes with its piece, otherwise the next pass would find it again at position 0.
        rest.erase(0, semi + 1);
    }
    // Removes the blanks typed around the separators and any left by the fixed width of 60.
    for (std::string& g : out) g = Trim(g);
    return out;
}

// The generator text and list are stored before the build is tried, so after a refusal they hold
// the refused input while s.built still holds the former group.
void Build_From_Generators(Kit& kit, Glyptor_State& s) {
    s.generators.clear();
    s.generator_text = LTCX_Text::Fixed_Text(kit.Form_Get_Text(Id::Generators), 512);
    if (Blank(s.generator_text)) {
        LTCX_Message_Windows::Show_Info_Message(kit, s.messages, "You need introduce generators separed by \";\" !");
    } else {
        s.generators = Split_Generators(s.generator_text);
        Space_Group_Type g;
        // The symbol stays empty because in "GEN" mode the group comes from the list and its
        // count.
        Sym::Set_SpaceGroup("", g, s.generators, int(s.generators.size()), "GEN");
        if (Sym::ERR_Symm) return Error(kit, s, Trim(Sym::ERR_Symm_Mess));
        s.built = std::move(g);
    }
    // Also reached with a blank generator text: nothing is built then, but the current setting is
    // applied to the group built before.
    Apply_Setting(kit, s);
}

namespace {
// The setting of field 1043 without blanks; a blank field is put back as
// the standard setting.
std::string Setting_Text(Kit& kit) {
    std::string t = LTCX_Text::Fixed_Text(kit.Form_Get_Text(Id::Setting), 90);
    if (Blank(t)) {
        t = "a,b,c;0,0,0";
        kit.Form_Put_Text(Id::Setting, t);
    }
    // Packing lets the dialog's initial "a,b,c ;  0,0,0" compare equal to the standard form.
    return Str::Pack_String(t);
}
bool Standard_Setting(std::string_view t) { return t.substr(0, 11) == "a,b,c;0,0,0"; }
}  // namespace

// Always from the group as built: a group shown in a setting is never
// transformed a second time.
void Apply_Setting(Kit& kit, Glyptor_State& s) {
    s.transformed = false;
    s.setting_text = Setting_Text(kit);
    // The fallback for each failure below: an error is reported, yet the group is still displayed,
    // as built and with transformed false.
    s.current = s.built;
    if (!Standard_Setting(s.setting_text)) {
        LTCX_Math::Mat3<float> m{};
        LTCX_Math::Vec3<float> o{};
        // Cleared first, so that the test after Get_Transf does not see the error of an earlier
        // text.
        Str::Init_Err_String();
        Str::Get_Transf(s.setting_text, m, o);
        if (Str::ERR_String) {
            Error(kit, s, Trim(Str::ERR_String_Mess));
        } else {
            Sym::NS_Space_Group_Type ns;
            // Takes the matrix and origin read from the text and works from s.built, with the
            // result in a type of its own for nonconventional settings.
            Sym::Setting_Change_NonConv(m, o, s.built, ns);
            if (Sym::ERR_Symm) {
                Error(kit, s, Trim(Sym::ERR_Symm_Mess));
            } else {
                Space_Group_Type t;
                // Brought back to the ordinary type, so that the display reads s.current in the
                // same way with or without a setting.
                Sym::Copy_NS_SpG_to_SpG(ns, t);
                if (Sym::ERR_Symm) {
                    Error(kit, s, Trim(Sym::ERR_Symm_Mess));
                } else {
                    // Reached only when parsing, setting change and copy have all succeeded, so
                    // the flag and the transformed group are set together.
                    s.current = std::move(t);
                    s.transformed = true;
                }
            }
        }
    }
    Show_Space_Group_Info(kit, s);
}

// With Num_Ops 4, a Centre_Code other than 1 and Multiplicity 16, the reduced set gives 4, no
// centring 8 and the full list 16.
int Operator_Count(Kit& kit, const Space_Group_Type& g) {
    switch (kit.Form_Get_Radio(Id::Full_List)) {
        case Id::Reduced_Set:
            return g.Num_Ops;
        case Id::No_Centring:
            // Code 1 stands for a group without inversion images to add; for other codes each
            // reduced operator counts twice.
            return g.Centre_Code == 1 ? g.Num_Ops : 2 * g.Num_Ops;
        default:
            return g.Multiplicity;
    }
}

// Works from s.current alone and asks the radio group anew on each call, which is why a radio
// change needs nothing but this call.
void Show_Space_Group_Info(Kit& kit, Glyptor_State& s) {
    const Space_Group_Type& g = s.current;
    kit.Form_Put_Integer(Id::IT_Number, g.IT_Number);
    kit.Form_Put_Integer(Id::Reduced_Ops, g.Num_Ops);
    kit.Form_Put_Integer(Id::Multiplicity, g.Multiplicity);
    kit.Form_Put_Text(Id::HM, Trim(g.HM_Symbol));
    kit.Form_Put_Text(Id::Hall, Trim(g.Hall_Symbol));
    kit.Form_Put_Text(Id::General_Symbol, Trim(g.Gen_Hall_Symbol));
    kit.Form_Put_Text(Id::Crystal_System, Trim(g.Crystal_System));
    kit.Form_Put_Text(Id::Laue, Trim(g.Laue_Class));
    kit.Form_Put_Text(Id::Point_Group, Trim(g.Point_Group));
    kit.Form_Put_Text(Id::Lattice, Trim(g.Lattice_Type));
    kit.Form_Put_Text(Id::Centrosymmetry, Trim(g.Centre_Text));

    // The count comes from the group's numbers, the texts from SymopSymb; clamping to its size
    // keeps the index below in range.
    const int n = std::clamp(Operator_Count(kit, g), 0, int(g.SymopSymb.size()));
    // At least six rows are kept: n = 2 fills two and blanks rows 3 to 6, while n = 8 gives eight
    // rows and no blank ones.
    kit.Grid_Rows(Id::Grid, std::max(n, 6));
    for (int i = 1; i <= n; ++i) {
        kit.Grid_Label_Row(Id::Grid, i, LTCX_Format::Fmt_I(i, 3));
        // A shorter list shown before may have left this cell disabled.
        kit.Grid_Cell_State(Id::Grid, 1, i, LTCX_UI::Field_State::Enabled);
        // Grid rows count from 1, the operator texts from 0.
        kit.Grid_Put_Text(Id::Grid, 1, i, LTCX_Text::Fixed_Text(g.SymopSymb[std::size_t(i - 1)], 50));
    }
    // Overwrites what a longer list may have left in these rows.
    for (int i = n + 1; i <= 6; ++i) {
        kit.Grid_Label_Row(Id::Grid, i, " ");
        kit.Grid_Put_Text(Id::Grid, 1, i, " ");
        kit.Grid_Cell_State(Id::Grid, 1, i, LTCX_UI::Field_State::Disabled);
    }

    s.text = "Setting: " + Trim(g.Setting_Text) + "\r\n\r\n";
    // Starts at 1 to pass over entry 0, so Num_Lattice 1 lists nothing and Num_Lattice 4 lists
    // vectors 1 to 3; the second condition keeps k inside the stored vectors.
    for (int k = 1; k < g.Num_Lattice && k < int(g.Latt_trans.size()); ++k)
        s.text += Trim("   Lattice centring vector # " + LTCX_Format::Fmt_I(k, 3) + "   " +
                       Str::Frac_Trans_2Dig(g.Latt_trans[std::size_t(k)])) +
                  "\r\n";
    Show_Text(kit, s);
}

// Each input step leaves early, with the pane untouched: silently for a blank field, with a
// message for bad numbers. A bad setting is reported too, but the metrics of the cell as typed
// still follow.
void Show_Metrics(Kit& kit, Glyptor_State& s) {
    if (Blank(kit.Form_Get_Text(Id::Cell_Axes))) return;
    // Three numbers each, no more: "5,512 7,031 9,224" is no cell of 5,
    // 512 and 7; the refusal names the field.
    std::array<float, 3> lengths{}, angles{};
    // An empty result means that three numbers were read; otherwise it is the text that explains
    // the refusal.
    const std::string axes = LTCX_UI::Typed_Reals(kit, Id::Cell_Axes, lengths);
    // Lengths that were read but fail the crystal check get the general message alone, as there is
    // no reading fault to add.
    if (!axes.empty() || !std::all_of(lengths.begin(), lengths.end(), LTCX_Crystal_Metrics::Cell_Length_Of_A_Crystal))
        return Error(kit, s, "Bad unit cell parameters!" + (axes.empty() ? "" : "\n" + axes));
    if (Blank(kit.Form_Get_Text(Id::Cell_Angles))) return;
    if (const std::string ang = LTCX_UI::Typed_Reals(kit, Id::Cell_Angles, angles); !ang.empty())
        return Error(kit, s, "Bad unit cell angles!\n" + ang);
    LTCX_Crystal_Metrics::Init_Err_Crys();
    // Angles had only to be readable so far; whether they form a cell with the lengths is decided
    // here, by the return value or the error flag.
    if (!LTCX_Crystal_Metrics::Set_Crystal_Cell(lengths, angles, s.cell) || LTCX_Crystal_Metrics::ERR_Crys)
        return Error(kit, s, Trim(LTCX_Crystal_Metrics::ERR_Crys_Mess));
    // Reset so that a transformed cell left from an earlier call is not copied over the new one
    // below.
    s.cell_transformed = false;
    // Read from the field again, not from s.setting_text, so a setting typed since the last build
    // counts for the cell.
    const std::string setting = Setting_Text(kit);
    if (!Standard_Setting(setting)) {
        LTCX_Math::Mat3<float> m{};
        LTCX_Math::Vec3<float> o{};
        Str::Init_Err_String();
        Str::Get_Transf(setting, m, o);
        if (Str::ERR_String) {
            Error(kit, s, Trim(Str::ERR_String_Mess));
        } else if (!LTCX_Crystal_Metrics::Change_Setting_Cell(s.cell, m, s.transformed_cell) ||
                   LTCX_Crystal_Metrics::ERR_Crys) {
            Error(kit, s, Trim(LTCX_Crystal_Metrics::ERR_Crys_Mess));
        } else {
            s.cell_transformed = true;
        }
    }
    // From here s.cell is the cell in the chosen setting, the same one the report describes, and
    // no longer the typed one.
    if (s.cell_transformed) s.cell = s.transformed_cell;
    s.text = LTCX_Crystal_Metrics::Show_Cell_Metrics(s.cell);
    Show_Text(kit, s);
}

void Show_Text(Kit& kit, Glyptor_State& s) {
    // Only the pane's copy is trimmed; s.text keeps its full content.
    kit.Form_Put_Text(Id::Text_Pane, LTCX_Text::Trimmed(s.text));
}

}  // namespace Glyptor
