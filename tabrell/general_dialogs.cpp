// Dialog 103, the title and kind of the job, and dialog 146, the options
// of simulated annealing.
#include <algorithm>
#include <cmath>
#include <string>

#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

constexpr int General = 103, Annealing = 146;
using K = Form_Control_Kind;

// This limit includes the "COMM" prefix where there is one.
constexpr std::size_t Title_Length = 150;
// Two texts for the one label 1009; which is shown depends on the chosen algorithm.
const char* const Percentage_Label = "Percentage of accepted configurations for convergence:";
const char* const Step_Label = "Lowest admissible average step for convergence:";

std::string Coefficient_Label(int i) { return "Coefficient #" + std::to_string(i); }

}  // namespace

// Turns the position in the algorithm list into the stored NAlgor: option 1 stands for 2, option 2
// for 0 and option 3 for 1. The order must follow the items of combo box 1220.
const std::array<int, 3> Algorithm_Values = {2, 0, 1};

// Remembers the text as the kit shows it after formatting, under the selected form and the
// control's number. The form must therefore be the selected one both here and in Get.
void Shown_Fields::Put(int id, double value, const std::string& format) {
    kit_.Form_Put_Real(id, value, format);
    shown_[{kit_.Form_Selected(), id}] = kit_.Form_Get_Text(id);
}

// A field whose text is unchanged gives back the model's value rather than the rounded text. A
// model value of 0.12345 shown as 0.123 stays 0.12345 if left alone; once edited, the text is
// parsed. A field never put has no remembered text and is parsed too.
bool Shown_Fields::Get(int id, float model, float& out) {
    const auto it = shown_.find({kit_.Form_Selected(), id});
    if (it != shown_.end() && kit_.Form_Get_Text(id) == it->second) {
        out = model;
        return true;
    }
    double v = 0;
    const bool ok = kit_.Form_Get_Real(id, v) && std::isfinite(v);
    // Assigned on failure as well, so a caller must look at the result before using out.
    out = float(v);
    return ok;
}

// Uses the same map as Put, so a control's last put, real or integer, is the one compared against.
void Shown_Fields::Put_Integer(int id, int value) {
    kit_.Form_Put_Integer(id, value);
    shown_[{kit_.Form_Selected(), id}] = kit_.Form_Get_Text(id);
}

// If the kit shows something other than the stored integer, an untouched field still returns the
// stored one.
bool Shown_Fields::Get_Integer(int id, int model, int& out) {
    const auto it = shown_.find({kit_.Form_Selected(), id});
    if (it != shown_.end() && kit_.Form_Get_Text(id) == it->second) {
        out = model;
        return true;
    }
    return kit_.Form_Get_Integer(id, out);
}

void Shown_Fields::Put_Cell(int grid, int column, int row, double value, const std::string& format) {
    kit_.Grid_Put_Real(grid, column, row, value, format);
    Note_Cell(grid, column, row);
}

// Records the cell's present text without writing the cell, so it also serves for cells filled by
// other means than Put_Cell.
void Shown_Fields::Note_Cell(int grid, int column, int row) {
    cells_[{kit_.Form_Selected(), grid, column, row}] = kit_.Grid_Get_Text(grid, column, row);
}

// Works as Get does, with grid, column and row in the key. The memory belongs to the position, so
// a value that moves to another row is compared with that row's old text.
bool Shown_Fields::Get_Cell(int grid, int column, int row, float model, float& out) {
    const auto it = cells_.find({kit_.Form_Selected(), grid, column, row});
    if (it != cells_.end() && kit_.Grid_Get_Text(grid, column, row) == it->second) {
        out = model;
        return true;
    }
    double v = 0;
    const bool ok = kit_.Grid_Get_Real(grid, column, row, v) && std::isfinite(v);
    out = float(v);
    return ok;
}

// The three radio buttons are read and set as one group through the first, 1001. Button 1040
// belongs to the third choice and is enabled with it.
Form_Template General_Form() {
    Form_Template t;
    t.id = General;
    t.caption = "General Information";
    t.width = 360;
    t.height = 150;
    t.controls = {Form_Item(1024, K::Label, "Title:", 6, 8, 30, 10),
                  Form_Item(1023, K::Edit_Field, "", 40, 6, 314, 14),
                  Form_Item(1025, K::Group_Box, "Type of Job", 6, 26, 348, 60),
                  Form_Item(1001, K::Radio_Button, "Refinement/Calculation of a Powder Diffraction Profile", 12, 38, 300, 12),
                  Form_Item(1002, K::Radio_Button, "Refinement on Single Crystal Data / Integrated Intensity Data", 12, 52,
                            300, 12),
                  Form_Item(1003, K::Radio_Button, "Simulated Annealing Optimization (Integrated Intensities)", 12, 66,
                            240, 12),
                  Form_Item(1040, K::Push_Button, "S.A. Options", 270, 64, 70, 16),
                  Form_Item(1038, K::Check_Box,
                            "Optimize calculations according to the particular options used in this Job", 6, 92, 348, 12)};
    Add_Ok_Cancel(t, 126);
    return t;
}

// Fills the form from the job and leaves the message loop to Run_Dialog_Frame, which calls back
// for field changes, buttons and OK. Title, Cry and Opt are stored in the OK handler; although kvc
// is const, they are assigned through it and stand for the job's own values.
void General_Dialog(Editor& e) {
    Kit& kit = e.kit;
    const Korvel::Job_Values kvc = Korvel::Job_Values_In(*e.job);
    const bool layout = e.job->kvc_frame.Single_Pattern_Layout;
    if (!kit.Form_Load(General_Form())) return;
    kit.Form_Put_Radio(1001);  // the resource's choice
    kit.Form_Field_State(1040, Field_State::Disabled);
    // The whole title is edited; its "COMM" (that of the single-pattern
    // layout) is not shown and comes back at OK.
    const bool comm = kvc.Title.rfind("COMM", 0) == 0;
    kit.Form_Put_Text(1023, comm ? kvc.Title.substr(4) : kvc.Title);
    // A kind without a button gives 0. The form then still shows 1001, but that is the default and
    // not the job's choice.
    const int radio = kvc.Cry == 0 ? 1001 : kvc.Cry == 1 ? 1002 : kvc.Cry == 3 ? 1003 : 0;
    if (radio) kit.Form_Put_Radio(radio);
    if (radio == 1003) kit.Form_Field_State(1040, Field_State::Enabled);
    if (kvc.Cry == 2) {
        MW::Show_Info_Message(kit, e.boxes, "Option not available in Tabrell");
        // The message box comes between, so the form is selected again before its next field is
        // set.
        kit.Form_Select(General);
    }
    kit.Form_Put_Check(1038, kvc.Opt != 0);
    bool chosen = false;  // a radio picked by the user: only then is Cry stored
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        // Messages whose two numbers differ are passed over; the rest bring the options button in
        // line with the radio buttons.
        if (m.value1 != m.value2) return;
        if (m.value1 >= 1001 && m.value1 <= 1003) chosen = true;
        kit.Form_Field_State(1040, kit.Form_Get_Radio(1001) == 1003 ? Field_State::Enabled : Field_State::Disabled);
    };
    h.button = [&](int b) {
        if (b != 1040) return;
        // The options dialog writes to the job at its own OK, so cancelling this dialog afterwards
        // does not take those options back.
        SA_Options_Dialog(e);
        kit.Form_Select(General);
    };
    h.ok = [&] {
        std::string text = kit.Form_Get_Text(1023);
        // The blank after "COMM" is part of the edited text. "COMM Quartz" is shown as " Quartz"
        // and gets "COMM" back, while "Quartz" typed without the blank gets "COMM " and ends up
        // the same.
        if (layout || comm) text = (text.starts_with(' ') ? "COMM" : "COMM ") + text;
        // Cut after the prefix is added: with "COMM " in front, 145 typed characters remain.
        if (text.size() > Title_Length) text.resize(Title_Length);
        const int r = kit.Form_Get_Radio(1001);
        kvc.Title = text;
        // With Cry 2 and no radio touched, chosen is false and radio is 0, so the job keeps 2
        // although button 1001 appears selected.
        if (chosen || radio != 0) kvc.Cry = r == 1002 ? 1 : r == 1003 ? 3 : r == 1001 ? 0 : kvc.Cry;
        const bool opt = kit.Form_Get_Check(1038);
        // A box left ticked keeps the stored nonzero number, so an Opt of 2 stays 2; a newly
        // ticked one becomes 1.
        kvc.Opt = opt ? (kvc.Opt != 0 ? kvc.Opt : 1) : 0;
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, General, "dialog_general.htm", h);
}

// The ten labelled fields are laid out from a table, 18 units apart from y = 44, so the check
// boxes below them start at y = 224. A further row pushes these down towards the buttons at 278.
Form_Template SA_Options_Form() {
    Form_Template t;
    t.id = Annealing;
    t.caption = "Simulated Annealing Options";
    t.width = 420;
    t.height = 300;
    Form_Control algorithm = Form_Item(1220, K::Combo_Box, "", 100, 6, 314, 14);
    algorithm.items = {"Conventional Algorithm with Fixed Steps",
                       "Corana Algorithm using the whole interval as initial step (Adaptative Steps)",
                       "Corana Algorithm using the interval given by the user as initial step (Adaptative Steps)"};
    Form_Control initial = Form_Item(1223, K::Combo_Box, "", 100, 24, 200, 14);
    initial.items = {"Initial configuration is given by user", "Random configuration"};
    Form_Control grid = Form_Item(1231, K::Grid, "", 326, 150, 88, 120);  // clear of the fields on its left
    Grid_Column box;
    box.title = "Switch", box.kind = Grid_Column_Kind::Check_Box, box.width = 30;
    grid.columns = {box};
    // Makes a label and its field as a pair on one line, the label 2 units lower.
    auto row = [](int label_id, const char* label, int id, K kind, int y) {
        return std::pair{Form_Item(label_id, K::Label, label, 6, y + 2, 250, 10), Form_Item(id, kind, "", 260, y, 60, 14)};
    };
    t.controls = {Form_Item(1400, K::Label, "Algorithm:", 6, 8, 90, 10), algorithm,
                  Form_Item(1401, K::Label, "Initial Configuration:", 6, 26, 90, 10), initial};
    const struct {
        int label;
        const char* text;
        int id;
        K kind;
    } rows[] = {{1402, "Starting Temperature:", 1221, K::Edit_Field},
                {1403, "Cooling rate:", 1285, K::Edit_Field},
                {1404, "Max. number of tested Temperatures:", 1224, K::Integer_Spin},
                {1009, Percentage_Label, 1225, K::Edit_Field},
                {1405, "Number of Montecarlo cycles per Temperature: (>10-20 times the number of free parameters)", 1226,
                 K::Integer_Spin},
                {1406, "Number of Montecarlo cycles excluded from average calculations:", 1227, K::Integer_Spin},
                {1407, "Number of select best solutions (lower R-factor):", 1217, K::Integer_Spin},
                {1408, "Number of reflections to be used in the current run:", 1218, K::Integer_Spin},
                {1409, "Seed for Random number Generator (Optional):", 1029, K::Integer_Spin},
                {1410, "Number of coefficients to be switched between real or pure imaginary:", 1230, K::Integer_Spin}};
    int y = 44;
    for (const auto& r : rows) {
        const auto [l, f] = row(r.label, r.text, r.id, r.kind, y);
        t.controls.push_back(l);
        t.controls.push_back(f);
        y += 18;
    }
    t.controls.push_back(Form_Item(1219, K::Check_Box, "Scale factor calculated automatically", 6, y, 200, 12));
    t.controls.push_back(Form_Item(1228, K::Check_Box, "Allow interchange of atoms in S.A. Algorithm each", 6, y + 16, 200, 12));
    t.controls.push_back(Form_Item(1229, K::Integer_Spin, "", 210, y + 14, 50, 14));
    t.controls.push_back(Form_Item(1411, K::Label, "Montecarlo cycles", 264, y + 16, 80, 10));
    t.controls.push_back(grid);
    Add_Ok_Cancel(t, t.height - 22);
    return t;
}

// Edits the job's annealing settings. Fields are put through Shown_Fields, so that untouched
// numbers come back exactly as stored, and OK builds a complete new set before replacing the old
// one.
void SA_Options_Dialog(Editor& e) {
    Kit& kit = e.kit;
    Korvel::Search_Params& s = e.job->closing.search;
    if (!kit.Form_Load(SA_Options_Form())) return;
    const struct {
        int id, lo, hi;
    } ranges[] = {{1224, 0, 10000}, {1226, 0, 10000}, {1227, 0, 1000},   {1217, 1, 1000},
                  {1218, 0, 10000}, {1229, 0, 10000}, {1029, 0, 1000000}, {1230, 0, Korvel::Max_Real_Imag_Coeff}};
    for (const auto& r : ranges) kit.Form_Integer_Range(r.id, r.lo, r.hi);
    kit.Form_Field_Colour(1230, Count_Spin_Colour);
    // The interchange count and the switch grid start disabled; they depend on check box 1228 and
    // on the number in 1230.
    kit.Form_Field_State(1229, Field_State::Disabled);
    kit.Form_Field_State(1231, Field_State::Disabled);
    const int algorithm = Option_Of(Algorithm_Values, s.NAlgor);
    kit.Form_Put_Option(1220, algorithm);
    if (algorithm >= 2) kit.Form_Put_Text(1009, Step_Label);
    // An InitConf other than 0 or 1 selects no item, and OK then leaves it as it is.
    kit.Form_Put_Option(1223, s.InitConf == 1 ? 1 : s.InitConf == 0 ? 2 : 0);
    Shown_Fields reals(kit);
    // An ISwap of 0 means no interchange: the box stays clear and no text is remembered for 1229.
    if (s.ISwap != 0) {
        kit.Form_Put_Check(1228, true);
        kit.Form_Field_State(1229, Field_State::Enabled);
        reals.Put_Integer(1229, s.ISwap);
    }
    reals.Put_Integer(1217, s.Nsolu);
    reals.Put_Integer(1218, s.Num_Ref);
    kit.Form_Put_Check(1219, s.Nscalef != 0);
    reals.Put(1221, s.T_ini, "(f8.3)");
    reals.Put(1285, s.Anneal, "(f8.3)");
    reals.Put_Integer(1224, s.NumTemps);
    reals.Put_Integer(1226, s.Nconfg);
    reals.Put(1225, s.Accept, "(f8.3)");
    reals.Put_Integer(1227, s.NumThCyc);
    reals.Put_Integer(1029, s.Seed_Random[0] >= 1 ? s.Seed_Random[0] : 0);
    // The ticks come from the job's flags on every call, so a change of the count redraws the rows
    // as stored and not as last clicked.
    auto rows = [&](int n) {
        kit.Grid_Rows(1231, n);
        for (int i = 1; i <= n; ++i) {
            kit.Grid_Label_Row(1231, i, Coefficient_Label(i));
            kit.Grid_Put_Check(1231, 1, i, s.Real_Imag_Coeff[std::size_t(i - 1)] != 0);
        }
    };
    const int count = std::clamp(s.Var_Real_Imag, 0, Korvel::Max_Real_Imag_Coeff);
    reals.Put_Integer(1230, count);
    if (count != 0) rows(count);
    // An unchanged field keeps v (the model's); a failed read is seen by
    // the kit's error query.
    auto integer = [&](int id, int& v) {
        // v is passed by value as the model and by reference as the result, so an untouched field
        // leaves it alone. The 0 set on failure isn't stored, since OK is refused by the query at
        // its end.
        if (!reals.Get_Integer(id, v, v)) v = 0;
    };
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        if (m.value2 == 1228 && m.value1 == 1228)
            kit.Form_Field_State(1229, kit.Form_Get_Check(1228) ? Field_State::Enabled : Field_State::Disabled);
        else if (m.value2 == 1220)
            kit.Form_Put_Text(1009, kit.Form_Get_Option(1220) == 1 ? Percentage_Label : Step_Label);
        else if (m.value2 == 1230) {
            int n = 0;
            if (!kit.Form_Get_Integer(1230, n)) n = 0;
            // Drops a failure caused by a half-typed count, which has already been taken as 0.
            kit.Form_Read_Failed();
            n = std::clamp(n, 0, Korvel::Max_Real_Imag_Coeff);
            kit.Form_Field_State(1231, n > 0 ? Field_State::Enabled : Field_State::Disabled);
            // At 0 the old rows stay in the disabled grid; OK ignores them because its loop runs
            // up to the count.
            if (n > 0) rows(n);
        }
    };
    h.ok = [&] {
        // All changes go to this copy while s keeps the stored values for comparison, so a refused
        // OK leaves the job untouched.
        Korvel::Search_Params n = s;
        kit.Form_Read_Failed();
        bool ok = true;
        const int a = kit.Form_Get_Option(1220), c = kit.Form_Get_Option(1223);
        // Without a selected item the stored algorithm is kept; option 3 reads element 2 and
        // stores 1.
        if (a >= 1) n.NAlgor = Algorithm_Values[std::size_t(a - 1)];
        if (c >= 1) n.InitConf = c == 1 ? 1 : 0;
        // The check box decides: when clear, 0 is stored whatever number is still in the field.
        if (kit.Form_Get_Check(1228)) integer(1229, n.ISwap);
        else n.ISwap = 0;
        integer(1218, n.Num_Ref);
        n.Nscalef = kit.Form_Get_Check(1219) ? (s.Nscalef != 0 ? s.Nscalef : 1) : 0;
        integer(1217, n.Nsolu);
        ok = reals.Get(1221, s.T_ini, n.T_ini) && ok;
        ok = reals.Get(1285, s.Anneal, n.Anneal) && ok;
        integer(1224, n.NumTemps);
        integer(1226, n.Nconfg);
        ok = reals.Get(1225, s.Accept, n.Accept) && ok;
        integer(1227, n.NumThCyc);
        // With -5 stored and the field untouched, seed comes back as -5 and nothing is assigned.
        // With 7 stored, a typed 0 is accepted and replaces it.
        int seed = s.Seed_Random[0];
        integer(1029, seed);
        // A stored seed below 1 is shown as 0; 0 read back keeps it.
        if (seed >= 1 || s.Seed_Random[0] >= 1) n.Seed_Random[0] = seed;
        integer(1230, n.Var_Real_Imag);
        // Must come before the loop, which uses the count as its bound for indexing the flags.
        n.Var_Real_Imag = std::clamp(n.Var_Real_Imag, 0, Korvel::Max_Real_Imag_Coeff);
        // The grid may have fewer rows than the count; flags beyond its last row keep their stored
        // values.
        const int rows_shown = kit.Grid_Row_Count(1231);
        for (int i = 1; i <= n.Var_Real_Imag && i <= rows_shown; ++i)
        {
            int& flag = n.Real_Imag_Coeff[std::size_t(i - 1)];
            // A ticked row keeps a nonzero flag as it was and turns a 0 into 1.
            flag = kit.Grid_Get_Check(1231, 1, i) ? (flag != 0 ? flag : 1) : 0;
        }
        // The query catches failed integer reads, which integer() does not report itself; ok
        // covers the three real fields, including values that aren't finite.
        if (kit.Form_Read_Failed() || !ok) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some fields are undefined"));
            return false;
        }
        s = n;
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, Annealing, "dialog_simann.htm", h);
}

}  // namespace Tabrell
