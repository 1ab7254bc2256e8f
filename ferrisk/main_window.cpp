// Ferrisk's window, event loop, log, button handler, the look-up of a group
// with its general information and the cell metrics.
#include <algorithm>
#include <array>
#include <cmath>

#include "crystal/cell_metrics_report.hpp"
#include "crystal/cell_reduction.hpp"
#include "ferrisk/ferrisk.hpp"
#include "magnetic/magnetic_database.hpp"
#include "magnetic/magnetic_symmetry.hpp"
#include "math/data_lines.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "math/symmetry_text.hpp"

namespace Ferrisk {

using LTCX_UI::Form_Control;
using LTCX_UI::Form_Control_Kind;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Kit;
namespace Mag = LTCX_Magnetic_Symmetry;
namespace Str = LTCX_String_Utilities;

namespace {

// Runs the main window: Ferrisk_Main loads the dialog and the database, then takes messages one at
// a time, polls the log box and passes each message on to the handlers. A button's handler reads
// the fields, works on the shared Ferrisk_State, and leaves its report in s.text, which Show_Text
// puts in the pane and Append_To_Log writes to the open log. Look_Up_Group sets s.current, the
// group that the operator list and the orbit use later. Input errors are shown in a window and end
// the handler, except where a fallback is shown instead.
bool Blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }
std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }
void Error(Kit& kit, Ferrisk_State& s, std::string_view message) {
    LTCX_Message_Windows::Show_Error_Message(kit, s.messages, message);
}

}  // namespace

void Add_Control(LTCX_UI::Form_Template& t, int id, Form_Control_Kind kind, std::string text, int x, int y,
                 int width, int height) {
    Form_Control c;
    c.id = id;
    c.kind = kind;
    c.text = std::move(text);
    c.x = x, c.y = y, c.width = width, c.height = height;
    t.controls.push_back(std::move(c));
}

LTCX_UI::Form_Template Ferrisk_Dialog() {
    LTCX_UI::Form_Template t;
    t.id = Id::Dialog;
    t.default_button = Id::Go;  // ---- Enter looks the group up
    t.width = 520;
    t.height = 345;
    auto add = [&](int id, Form_Control_Kind k, std::string text, int x, int y, int w, int h) {
        Add_Control(t, id, k, std::move(text), x, y, w, h);
    };
    using K = Form_Control_Kind;
    add(1007, K::Label, "Magnetic Space Group:", 10, 10, 80, 10);
    add(Id::Symbol, K::Edit_Field, "", 92, 8, 110, 12);
    add(Id::Go, K::Push_Button, "Go!", 206, 7, 44, 14);
    add(1012, K::Label, "(BNS symbol, OG symbol, number)          Setting:", 10, 24, 200, 10);
    add(Id::Setting, K::Edit_Field, "a,b,c;0,0,0", 10, 36, 240, 12);
    add(Id::Log, K::Check_Box, "Write into File: Magsgi.txt", 262, 8, 120, 10);
    add(Id::Full_Info_OG, K::Check_Box, "Full Info OG", 390, 8, 80, 10);
    add(Id::List_Groups, K::Push_Button, "List Magnetic Groups", 262, 22, 80, 14);
    add(Id::Family_BNS, K::Push_Button, "Family Groups (BNS)", 346, 22, 80, 14);
    add(Id::Family_OG, K::Push_Button, "Family Groups (OG)", 430, 22, 80, 14);
    add(1010, K::Group_Box, "General Information", 6, 54, 250, 150);
    // Labels and fields are paired by position, so both tables need the same order. Rows are 12
    // units apart: the first is at y = 66, the ninth at 66 + 12 * 8 = 162, which ends just above
    // the cell fields at 178.
    const std::array<std::pair<int, const char*>, 9> labels = {
        {{1013, "Number of Group:"}, {1014, "BNS symbol:"}, {1015, "OG Symbol:"}, {1035, "Trf. to standard:"},
         {1016, "Crystal System:"}, {1018, "Mag. Point Group:"}, {1019, "Lattice Type:"},
         {1020, "General multiplicity:"}, {1022, "Centrosymmetry:"}}};
    const std::array<int, 9> fields = {Id::Number,         Id::BNS_Symbol,  Id::OG_Symbol,
                                       Id::Trf_To_Standard, Id::Crystal_System, Id::Point_Group,
                                       Id::Lattice,        Id::Multiplicity, Id::Centrosymmetry};
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const int y = 66 + 12 * int(k);
        add(labels[k].first, K::Label, labels[k].second, 10, y + 2, 80, 10);
        add(fields[k], K::Edit_Field, "", 92, y, 158, 11);
    }
    add(1049, K::Label, "Cell axes", 10, 180, 40, 10);
    add(Id::Cell_Axes, K::Edit_Field, "", 50, 178, 80, 12);
    add(1050, K::Label, "Cell angles", 134, 180, 40, 10);
    add(Id::Cell_Angles, K::Edit_Field, "", 174, 178, 76, 12);
    add(1003, K::Group_Box, "Calculations", 262, 54, 252, 150);
    add(Id::Symbol_Operators, K::Push_Button, "Symbol Operators", 268, 66, 78, 14);
    add(Id::Metrics, K::Push_Button, "Metrics Data", 350, 66, 78, 14);
    add(Id::Full_Info, K::Push_Button, "Full Info + Wyckoff", 432, 66, 78, 14);
    add(Id::Orbit, K::Push_Button, "Orbit of an Atom", 268, 84, 78, 14);
    add(1041, K::Label, "x  y  z    mx  my mz", 268, 104, 100, 10);
    add(Id::Atom, K::Edit_Field, "Enter coordinates & moments in this field as 6 real numbers", 268, 116, 240, 12);
    add(Id::Exit, K::Push_Button, "Exit", 432, 184, 78, 14);
    add(1033, K::Group_Box, "Output Information", 6, 208, 508, 132);
    add(Id::Text_Pane, K::Text_Box, "", 10, 218, 500, 118);
    return t;
}

// Returns 1 when the window, the dialog or the database cannot be had, and 0 after a normal end.
// The window is opened before the database is read, so a read error can be shown in it.
int Ferrisk_Main(Kit& kit, Ferrisk_State& s) {
    LTCX_UI::Main_Window_Spec w;
    w.title = "Magnetic Symmetry Calculator";
    w.resizable = false;  // a minimise button only
    w.x = 20;
    w.y = 125;
    w.width = 1040;
    w.height = 720;
    if (!kit.Open_Main_Window(w)) return 1;
    if (!kit.Form_Load(Ferrisk_Dialog())) return 1;
    kit.Form_Show(LTCX_UI::Form_Place::In_Main_Window);
    LTCX_Magnetic_Database::Read_Magnetic_Data();
    if (LTCX_Magnetic_Database::ERR_MagDB) {
        // The message needs the kit, so it comes before Close.
        Error(kit, s, Trim(LTCX_Magnetic_Database::ERR_MagDB_Mess));
        kit.Close();
        return 1;
    }
    // The number field is left out on purpose of use: Full_Info takes its group from that field,
    // so a number can be typed there without a look-up.
    for (int id : {Id::BNS_Symbol, Id::OG_Symbol, Id::Trf_To_Standard, Id::Crystal_System, Id::Point_Group,
                   Id::Lattice, Id::Multiplicity, Id::Centrosymmetry, Id::Text_Pane})
        kit.Form_Field_State(id, LTCX_UI::Field_State::Read_Only);
    kit.Form_Report_Changes(true, false);
    while (!s.exit_requested) {
        const Form_Message m = kit.Wait_Form_Message();
        // Polled before the message is handled, so that a log box checked just before a button
        // press already counts for that button's report.
        Poll_Log(kit, s);
        Handle_Ferrisk_Message(kit, s, m);
    }
    // Does nothing when the log was never opened or has been closed by unchecking the box.
    Close_Log(s);
    kit.Close();
    return 0;
}

// Message kinds other than a button or a close request have no action here, but they still gave
// Poll_Log its turn in the loop. A close request only sets the flag; the loop ends at its next
// test, so the log is closed on the same path as for Exit.
void Handle_Ferrisk_Message(Kit& kit, Ferrisk_State& s, const Form_Message& m) {
    switch (m.kind) {
        case Form_Message_Kind::Push_Button:
            Handle_Ferrisk_Button(kit, s, m.value1);
            break;
        case Form_Message_Kind::Close_Request:
            s.exit_requested = true;
            break;
        default:
            break;
    }
}

// The state moves one way, from Never_Opened to Open to Closed. Checking the box again after
// Closed matches neither branch, so the file is not opened a second time in a run.
void Poll_Log(Kit& kit, Ferrisk_State& s) {
    const bool checked = kit.Form_Get_Check(Id::Log);
    if (checked && s.log == Log_State::Never_Opened) {
        s.log_file = std::make_unique<LTCX_Files::Output_File>(Log_File_Name);
        if (!*s.log_file) {
            Error(kit, s, s.log_file->Error());
            s.log_file.reset();
            // A failed opening counts as Closed; left at Never_Opened, the still checked box would
            // bring the same error up again on every message.
            s.log = Log_State::Closed;
            return;
        }
        const std::string rule = "  " + std::string(45, '-');
        s.log_file->Stream() << rule << "\n        Output of the program Ferrisk\n"
                             << "     (version 1.1, December 2017)\n"
                             << rule << "\n\n";
        s.log = Log_State::Open;
    } else if (!checked && s.log == Log_State::Open) {
        Close_Log(s);
    }
}

void Close_Log(Ferrisk_State& s) {
    // log_file is non-null just while the state is Open, so this test guards the pointer and makes
    // a repeated call harmless.
    if (s.log != Log_State::Open) return;
    // Commit has to come before the reset, which destroys the file object.
    s.log_file->Commit();
    s.log_file.reset();
    s.log = Log_State::Closed;
}

void Append_To_Log(Ferrisk_State& s) {
    if (s.log == Log_State::Open) s.log_file->Stream() << LTCX_Text::Trimmed(s.text) << "\n";
}

// Some handlers write to the log themselves, and for others it is done here. Full_Info,
// Show_Metrics, Show_Magnetic_Orbit and Look_Up_Group call Append_To_Log on their own, so a call
// added here would write their reports twice.
void Handle_Ferrisk_Button(Kit& kit, Ferrisk_State& s, int id) {
    switch (id) {
        case Id::Go:
            return Look_Up_Group(kit, s);
        case Id::Metrics:
            Show_Metrics(kit, s);
            return;
        case Id::Symbol_Operators:
            List_Magnetic_Operators(kit, s);
            return Append_To_Log(s);
        case Id::Full_Info:
            return Full_Info(kit, s);
        case Id::Orbit:
            return Show_Magnetic_Orbit(kit, s);
        case Id::Family_BNS:
        case Id::Family_OG:
            // The symbol is read afresh from the field, so a family can be listed without pressing
            // Go! first.
            s.symbol_text = LTCX_Text::Fixed_Text(kit.Form_Get_Text(Id::Symbol), 180);
            if (Blank(s.symbol_text))
                return Error(kit, s, "The symbol of a Crystallographic Space Group must be given!");
            List_Family_Groups(kit, s, id == Id::Family_OG);
            // The OG list goes to the log at once; the BNS list is just put in the pane and
            // s.text.
            if (id == Id::Family_OG) Append_To_Log(s);
            return;
        case Id::List_Groups:
            return Select_And_List(kit, s);
        case Id::Exit:
            s.exit_requested = true;
            return;
        default:
            return;
    }
}

// Builds the group in s.read and copies it to s.current on success. A failed look-up therefore
// leaves s.current as it was, and after the error window the fields show the earlier group again.
void Look_Up_Group(Kit& kit, Ferrisk_State& s) {
    s.symbol_text = LTCX_Text::Fixed_Text(kit.Form_Get_Text(Id::Symbol), 180);
    if (Blank(s.symbol_text)) return Error(kit, s, "The symbol or the number of a group must be given");
    s.group_set = false;
    s.setting_text = Str::Pack_String(LTCX_Text::Fixed_Text(kit.Form_Get_Text(Id::Setting), 180));
    // s.text still holds the report shown before this look-up, and that is what is written here;
    // the new group's text follows at the end.
    Append_To_Log(s);
    // The error flag is global and is tested right after the call, so it is reset first to keep an
    // old error from being taken for a new one.
    Mag::Init_Err_MagSym();
    Mag::Set_Magnetic_Space_Group(Trim(s.symbol_text), s.setting_text, s.read, std::nullopt, false, true);
    if (Mag::ERR_MagSym) {
        Error(kit, s, Trim(Mag::ERR_MagSym_Mess));
    } else {
        s.group_set = true;
        s.current = s.read;
    }
    Show_Magnetic_Group_Info(kit, s);
    Append_To_Log(s);
}

// Fills the fields from s.current and replaces s.text with the setting and the centring vectors.
// An empty Trans_From_Standard is shown as the identity a,b,c;0,0,0.
void Show_Magnetic_Group_Info(Kit& kit, Ferrisk_State& s) {
    const Magnetic_Space_Group_Type& g = s.current;
    kit.Form_Put_Integer(Id::Number, g.Shubnikov_Number);
    kit.Form_Put_Integer(Id::Multiplicity, g.Multip);
    kit.Form_Put_Text(Id::BNS_Symbol, Trim(g.BNS_Symbol));
    kit.Form_Put_Text(Id::OG_Symbol, Trim(g.OG_Symbol));
    kit.Form_Put_Text(Id::Trf_To_Standard, Trim(g.Trans_To_Standard));
    kit.Form_Put_Text(Id::Crystal_System, Trim(g.Crystal_System));
    kit.Form_Put_Text(Id::Point_Group, Trim(g.Mag_Point_Group));
    kit.Form_Put_Text(Id::Lattice, Trim(g.Lattice_Type));
    kit.Form_Put_Text(Id::Centrosymmetry, Trim(g.Centrosymmetry));
    s.text = "\r\nSetting: " + Trim(g.Trans_From_Standard.empty() ? std::string("a,b,c;0,0,0") : g.Trans_From_Standard) +
             "\r\n\r\n";
    // Entry 0 is skipped, so Num_Lat = 2 gives one line, numbered 1. The test against the vector's
    // size keeps the index valid if the count is larger.
    for (int k = 1; k < g.Num_Lat && k < int(g.Latt_trans.size()); ++k)
        s.text += Trim("   Lattice centring vector # " + LTCX_Format::Fmt_I(k, 3) + "   " +
                       Str::Frac_Trans_2Dig(g.Latt_trans[std::size_t(k)])) +
                  "\r\n";
    // Anti-centring vectors are listed from entry 0 and numbered from 1, unlike the loop above.
    for (int k = 0; k < g.Num_aLat && k < int(g.aLatt_trans.size()); ++k)
        s.text += Trim("   Anti-centring vector # " + LTCX_Format::Fmt_I(k + 1, 3) + "   " +
                       Str::Frac_Trans_2Dig(g.aLatt_trans[std::size_t(k)])) +
                  "\r\n";
    Show_Text(kit, s);
}

// Checks the typed cell, sets s.cell, applies the setting if it is not the identity, and reports
// the result. Since s.cell is rebuilt from the fields on each press, pressing again does not apply
// the transformation twice.
void Show_Metrics(Kit& kit, Ferrisk_State& s) {
    if (Blank(kit.Form_Get_Text(Id::Cell_Axes))) return Error(kit, s, "The unit cell parameters must be given");
    // Three numbers each, no more: "5,512 7,031 9,224" is no cell of 5,
    // 512 and 7; the refusal names the field.
    std::array<float, 3> lengths{}, angles{};
    const std::string axes = LTCX_UI::Typed_Reals(kit, Id::Cell_Axes, lengths);
    // Typed_Reals gives an empty string when the numbers were read, otherwise the reason. Lengths
    // that were read but are refused by Cell_Length_Of_A_Crystal get the message without a second
    // line.
    if (!axes.empty() || !std::all_of(lengths.begin(), lengths.end(), LTCX_Crystal_Metrics::Cell_Length_Of_A_Crystal))
        return Error(kit, s, "Bad unit cell parameters!" + (axes.empty() ? "" : "\n" + axes));
    // Blank angles end the handler without a message; s.cell and the pane keep their content.
    if (Blank(kit.Form_Get_Text(Id::Cell_Angles))) return;
    if (const std::string ang = LTCX_UI::Typed_Reals(kit, Id::Cell_Angles, angles); !ang.empty())
        return Error(kit, s, "Bad unit cell angles!\n" + ang);
    LTCX_Crystal_Metrics::Init_Err_Crys();
    if (!LTCX_Crystal_Metrics::Set_Crystal_Cell(lengths, angles, s.cell) || LTCX_Crystal_Metrics::ERR_Crys)
        return Error(kit, s, Trim(LTCX_Crystal_Metrics::ERR_Crys_Mess));
    s.cell_transformed = false;
    std::string setting = LTCX_Text::Fixed_Text(kit.Form_Get_Text(Id::Setting), 180);
    // The default is written back to the field so that the user sees which setting the metrics
    // refer to.
    if (Blank(setting)) {
        setting = "a,b,c;0,0,0";
        kit.Form_Put_Text(Id::Setting, setting);
    }
    setting = Str::Pack_String(setting);
    // The identity text is 11 characters long; comparing just those ignores whatever follows them.
    if (setting.substr(0, 11) != "a,b,c;0,0,0") {
        LTCX_Math::Mat3<float> m{};
        LTCX_Math::Vec3<float> o{};
        Str::Init_Err_String();
        Str::Get_Transf(setting, m, o);
        // A setting that cannot be read or applied is reported, but the handler goes on:
        // cell_transformed stays false and the metrics shown are those of the cell as typed.
        if (Str::ERR_String) {
            Error(kit, s, Trim(Str::ERR_String_Mess));
        } else if (!LTCX_Crystal_Metrics::Change_Setting_Cell(s.cell, m, s.transformed_cell) ||
                   LTCX_Crystal_Metrics::ERR_Crys) {
            Error(kit, s, Trim(LTCX_Crystal_Metrics::ERR_Crys_Mess));
        } else {
            s.cell_transformed = true;
        }
    }
    // From here on s.cell is the cell in the chosen setting, no longer the typed one.
    if (s.cell_transformed) s.cell = s.transformed_cell;
    s.text = LTCX_Crystal_Metrics::Show_Cell_Metrics(s.cell);
    Show_Text(kit, s);
    Append_To_Log(s);
}

// Only the copy for the pane is trimmed; s.text keeps its leading and trailing characters.
void Show_Text(Kit& kit, Ferrisk_State& s) { kit.Form_Put_Text(Id::Text_Pane, LTCX_Text::Trimmed(s.text)); }

}  // namespace Ferrisk
