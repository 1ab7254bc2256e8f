// Dialog 199: the hkl-dependent shifts of one phase in one pattern: the
// switch, Shift1 to Shift3, and the model: an axis, rules on the indices, or
// the general terms of a Laue class. The term grid is labelled when its page
// is built, so a change of class builds the dialog again with what the user
// has typed carried over.
#include <cmath>
#include <string>

#include "math/fixed_text.hpp"
#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

constexpr int Dialog = 199, Axis_Page = 130, Rules_Page = 207, General_Page = 261, Max_Rules = 10;
// Shift1 to Shift3 are parameters 38 to 40. Rule r has its shift at 63 + r, so 64 to 73, the same
// stretch that Term_Slots hands to the general terms; ModS tells which of the two the values are.
constexpr int First_Shift = 38, Shift_Block = 63;
using K = Form_Control_Kind;

// Runs parallel to the items of combo box 1284: entry k here is item k + 1 there. A class added or
// moved in one list must be added or moved in the other, along with the 15 in the loop and the
// range checks.
const int Laue_Codes[] = {101, 102, -102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114};

// Gives the 1-based menu item of a class code, so -102 gives 3, or 0 for a code not in the table.
// General uses that 0 to tell Laue models from axis and rule models.
int Item_Of(int code) {
    for (int k = 0; k < 15; ++k)
        if (Laue_Codes[k] == code) return k + 1;
    return 0;
}
bool General(int mods) { return Item_Of(mods) > 0; }

// Slot of the k-th term of a class: D2_ terms from the block's first slot,
// D4_ terms from its seventh.
std::vector<int> Term_Slots(int code) {
    std::vector<int> slots;
    int d2 = 0, d4 = 0;
    // The two counters run separately, so a D4_ term gets its place from the D4_ terms before it,
    // however many D2_ terms the class has. The k-th slot belongs to the k-th label, and so to the
    // k-th value column of grid 1412.
    for (const std::string& n : Shift_Labels(code)) slots.push_back(n.rfind("D2_", 0) == 0 ? 64 + d2++ : 70 + d4++);
    return slots;
}

Form_Template Shift_Form(int phase, int pattern) {
    Form_Template t;
    t.id = Dialog;
    t.caption = "HKL Shifts: Phase " + std::to_string(phase) + " Pattern " + std::to_string(pattern);
    t.width = 560;
    t.height = 250;
    t.controls = {Form_Item(1386, K::Check_Box, "Shift Parameters in use", 6, 6, 120, 12),
                  Code_Grid(1259, {"Shf1", "Shf2", "Shf3"}, "(f10.5)", 6, 22, 260),
                  Form_Item(1204, K::Tab_Control, "", 6, 56, 548, 166)};
    Add_Dialog_Buttons(t, 228);
    t.controls[2].pages = {Axis_Page, Rules_Page, General_Page};
    return t;
}

// Builds the pages in the order Shift_Form lists them. Just the general page depends on `code`,
// which fixes the labels of its grid; a code that is no Laue class gets the labels of 101.
std::vector<Form_Template> Shift_Pages(int code) {
    Form_Template axis;
    axis.id = Axis_Page;
    axis.caption = "Shift Axis Vector";
    Form_Control g = Form_Item(1260, K::Grid, "", 8, 8, 200, 30);
    for (const char* h : {"Sh1", "Sh2", "Sh3"}) {
        Grid_Column c;
        c.title = h, c.kind = Grid_Column_Kind::Real, c.format = "(f8.4)";
        g.columns.push_back(c);
    }
    axis.controls = {g};

    Form_Template rules;
    rules.id = Rules_Page;
    rules.caption = "Rules for Shifts on Bragg Pos.";
    Form_Control r = Form_Item(1277, K::Grid, "", 8, 8, 400, 130);
    for (const char* h : {"n1", "n2", "n3", "n4", "n5"}) {
        Grid_Column c;
        c.title = h, c.kind = Grid_Column_Kind::Integer, c.width = 24;
        r.columns.push_back(c);
    }
    Grid_Column shift, box;
    shift.title = "Shift", shift.kind = Grid_Column_Kind::Real, shift.format = "(f12.5)";
    // This check box is column 7, after five indices and the shift. The rule grid's click handler
    // passes that 7, so another column put before it changes both.
    box.kind = Grid_Column_Kind::Check_Box, box.width = 14;
    r.columns.push_back(shift);
    r.columns.push_back(box);
    rules.controls = {r, Form_Item(1278, K::Label, "n1 H+ n2 K+ n3 L=n4 N + n5", 8, 142, 200, 10)};

    Form_Template general;
    general.id = General_Page;
    general.caption = "General Shift Formulation";
    Form_Control laue = Form_Item(1284, K::Combo_Box, "", 60, 8, 80, 14);
    laue.items = {"-1", "1 2/m 1", "1 1 2/m", "mmm", "4/m", "4/mmm", "-3R", "-3mR",
                  "-3H", "-3m1", "-31m", "6/m", "6/mmm", "m3", "m3m"};
    general.controls = {Form_Item(1285, K::Label, "Laue Class:", 8, 10, 50, 10), laue,
                        Term_Grid(1412, Shift_Labels(General(code) ? code : 101), 8, 30, 530)};
    for (Form_Template* p : {&axis, &rules, &general}) p->width = 540, p->height = 150;
    return {axis, rules, general};
}

// Works directly on the job through `ph` and `pe`. The code slots it makes point into the job too,
// so they must not outlive it, and the cells reach the job when Ok stores them.
struct Shift_Run {
    Editor& e;
    int phase, pattern, code;  // code: the class the term grid is built for
    Korvel::Phase_Entry& ph;
    Korvel::Profile_Phase_Entry& pe;
    Shift_Run(Editor& ed, int p, int n)
        : e(ed), phase(p), pattern(n), code(0), ph(ed.job->phase.phase[std::size_t(p - 1)]),
          pe(ed.job->profile.phase[std::size_t(p - 1)]) {
        // A phase with an axis or rule model still needs a labelled term grid, so class 101 stands
        // in until the user picks another.
        code = General(pe.ModS) ? pe.ModS : 101;
    }
    // Gives a reference into the job's own array, not a copy: taking its address for a slot is
    // what lets Store_Code_Slots write there.
    float& V(int k) { return e.job->phase_params.value[Korvel::Phase_Params::Index(phase, k, pattern)]; }
    float& C(int k) { return e.job->phase_params.code[Korvel::Phase_Params::Index(phase, k, pattern)]; }
    std::vector<Code_Slot> Shift_Slots() {
        std::vector<Code_Slot> s;
        // The value of shift k is in column 2k + 1, so the three values are in columns 1, 3 and 5.
        for (int k = 0; k < 3; ++k) s.push_back({Dialog, 1259, 2 * k + 1, 1, &V(First_Shift + k), &C(First_Shift + k), "(f12.5)"});
        return s;
    }
    // The class is an argument because the callers differ: Fill passes the stored ModS, Set_All
    // the class the grid is built for, and Ok the class chosen in the menu.
    std::vector<Code_Slot> Term_Code_Slots(int c) {
        std::vector<Code_Slot> s;
        const std::vector<int> slots = Term_Slots(c);
        for (std::size_t k = 0; k < slots.size(); ++k)
            s.push_back({General_Page, 1412, 2 * int(k) + 1, 1, &V(slots[k]), &C(slots[k]), "(f12.5)"});
        return s;
    }
    // Loads the forms and lays out the empty grids; the values come later from Fill or from a
    // snapshot. Rows are made before they are labelled, and the main form is left selected. False
    // means the form did not load and nothing more was done.
    bool Load() {
        Kit& kit = e.kit;
        if (!kit.Form_Load(Shift_Form(phase, pattern), Shift_Pages(code))) return false;
        for (const auto& [form, grid] : {std::pair{Dialog, 1259}, {Axis_Page, 1260}, {General_Page, 1412}}) {
            kit.Form_Select(form);
            kit.Grid_Rows(grid, 1);
            kit.Grid_Label_Row(grid, 1, grid == 1260 ? "Parameters" : grid == 1259 ? "Coefficents" : "Coefficients");
        }
        kit.Form_Select(Rules_Page);
        kit.Grid_Rows(1277, Max_Rules);
        for (int r = 1; r <= Max_Rules; ++r) kit.Grid_Label_Row(1277, r, "#" + std::to_string(r));
        kit.Form_Select(General_Page);
        kit.Form_Put_Option(1284, Item_Of(code));
        Set_Term_Blanks(kit, 1412, Shift_Labels(code));
        kit.Form_Select(Dialog);
        return true;
    }
    // Kit calls act on the selected form, so each page is selected before its field is switched.
    // Ends on the main form, as the callers expect.
    void Enable(bool on) {
        Kit& kit = e.kit;
        const Field_State s = on ? Field_State::Enabled : Field_State::Disabled;
        kit.Form_Select(Dialog);
        kit.Form_Field_State(1259, s);
        kit.Form_Field_State(1204, s);
        for (int page : {Axis_Page, Rules_Page, General_Page}) kit.Form_Tab_Page_Enabled(1204, page, on);
        const std::pair<int, int> fields[] = {{Axis_Page, 1260}, {Rules_Page, 1277}, {General_Page, 1284}, {General_Page, 1412}};
        for (const auto& [form, id] : fields) {
            kit.Form_Select(form);
            kit.Form_Field_State(id, s);
        }
        kit.Form_Select(Dialog);
    }
    // ModS chooses the page: 1 or -1 is the axis, -2 to -10 are that many rules, and a code of
    // Laue_Codes is the general form. The bound at -10 keeps class -102 from being taken for 102
    // rules.
    void Fill() {
        Kit& kit = e.kit;
        Put_Code_Slots(e, Shift_Slots());
        kit.Form_Select(Axis_Page);
        for (int k = 0; k < 3; ++k) kit.Grid_Put_Real(1260, k + 1, 1, pe.Shift_Axis[std::size_t(k)], "(f8.4)");
        const int mods = pe.ModS;
        kit.Form_Select(Rules_Page);
        const Code_Counts counts = Count_Codes(*e.job);
        // A ModS of -4 fills rows 1 to 4; for the other models the bound is 0 and the rule grid
        // stays blank.
        for (int r = 1; r <= (mods <= -2 && mods >= -Max_Rules ? -mods : 0); ++r) {
            for (int k = 0; k < 5; ++k) kit.Grid_Put_Integer(1277, k + 1, r, pe.Shift_Cond[std::size_t(r - 1)][std::size_t(k)]);
            Put_Code_Cell(kit, 1277, 6, r, V(Shift_Block + r), Code_State(counts, C(Shift_Block + r)), "(f12.5)");
        }
        // The slots fit the grid's columns because the constructor took `code` from this same
        // ModS.
        if (General(mods)) Put_Code_Slots(e, Term_Code_Slots(mods));
        kit.Form_Select(Dialog);
        int page = Axis_Page;
        if (mods <= -2 && mods >= -Max_Rules) page = Rules_Page;
        else if (General(mods)) page = General_Page;
        kit.Form_Tab_Page(1204, page);
        kit.Form_Put_Check(1386, ph.Sol != 0);
        // With the switch off the whole model is disabled. With it on, a ModS of no known kind,
        // such as 0, disables the tab instead, and Ok looks at that state to keep the stored
        // model.
        if (ph.Sol == 0) Enable(false);
        else if (mods != 1 && mods != -1 && page == Axis_Page) {
            kit.Form_Field_State(1204, Field_State::Disabled);
            kit.Form_Select(Axis_Page);
            kit.Form_Field_State(1260, Field_State::Disabled);
        }
        kit.Form_Select(Dialog);
    }
    // A new class: the dialog is built again, the typed cells carried over.
    void Change_Class(int new_code) {
        Kit& kit = e.kit;
        // Reads `code` when it is called: before the change it describes the old pages for the
        // snapshot, after it the new ones for putting the cells back.
        auto forms = [&] {
            std::vector<Form_Template> f = Shift_Pages(code);
            f.insert(f.begin(), Shift_Form(phase, pattern));
            return f;
        };
        // The cells have to be taken before the form is unloaded, since Load starts again with
        // blank grids.
        const Form_Snapshot snap = Take_Snapshot(kit, forms());
        kit.Form_Select(Dialog);
        kit.Form_Report_Changes(false, false);
        kit.Form_Unload();
        code = new_code;
        if (!Load()) return;
        Put_Snapshot(kit, snap, forms(), {1284});
        kit.Form_Select(Dialog);
        kit.Form_Tab_Page(1204, General_Page);
        // The forms are newly built, so the state of the switch has to be applied to them again.
        if (!kit.Form_Get_Check(1386)) Enable(false);
        kit.Form_Show(Form_Place::Semi_Modeless);
        kit.Form_Report_Changes(true, false);
    }
    // The three shifts are always included. With the switch on, the rules or the terms of the page
    // in view join them; the axis page adds nothing, since its vector has no codes.
    void Set_All(bool refine) {
        Kit& kit = e.kit;
        kit.Form_Select(Dialog);
        std::vector<Code_Slot> s = Shift_Slots();
        if (kit.Form_Get_Check(1386)) {
            const int page = kit.Form_Tab_Current(1204);
            if (page == Rules_Page)
                for (int r = 1; r <= Max_Rules; ++r)
                    s.push_back({Rules_Page, 1277, 6, r, &V(Shift_Block + r), &C(Shift_Block + r), "(f12.5)"});
            if (page == General_Page)
                for (const Code_Slot& t : Term_Code_Slots(code)) s.push_back(t);
        }
        Set_Slot_Codes(kit, s, refine);
        kit.Form_Select(Dialog);
    }
    // The refusal names the field or cell whose read failed, when one did.
    bool Refuse(const char* text) { return Refuse_Form(e, Dialog, text); }
    // Everything is read before anything is stored.
    bool Ok() {
        Kit& kit = e.kit;
        kit.Form_Select(Dialog);
        // Switching off changes Sol alone; the model and its values stay in the job and come back
        // when the switch is set again.
        if (!kit.Form_Get_Check(1386)) {
            ph.Sol = 0;
            e.st.modified = true;
            return true;
        }
        std::vector<float> shift_v, shift_c;
        if (!Read_Code_Slots(kit, Shift_Slots(), shift_v, shift_c)) return Refuse("Some cells are undefined");
        kit.Form_Select(Dialog);
        // The page in view decides which model is stored, so what was typed on the other pages is
        // not read.
        const int page = kit.Form_Tab_Current(1204);
        // The axis page offers no choice of cosine or sine: a stored 1 stays.
        int mods = pe.ModS == 1 ? 1 : -1;
        std::array<float, 3> axis{};
        std::vector<std::array<int, 5>> rules;
        std::vector<Code_Slot> slots;
        std::vector<float> values, codes;
        if (page == Rules_Page) {
            kit.Form_Select(Rules_Page);
            for (int r = 1; r <= Max_Rules; ++r) {
                // The relations end at the first blank row; a row begun that
                // does not read is refused naming its cell, not dropped.
                bool blank = true;
                for (int k = 1; k <= 6; ++k)
                    blank = blank && LTCX_Text::Stripped(kit.Grid_Get_Text(1277, k, r)).empty();
                if (blank) break;
                // Called here for its effect alone, before the row is read; the same call after
                // the reads is the one whose answer counts.
                kit.Form_Read_Failed();
                std::array<int, 5> n{};
                bool ok = true;
                // The read stands before "&& ok", so that the remaining cells are still read after
                // one has failed.
                for (int k = 0; k < 5; ++k) ok = kit.Grid_Get_Integer(1277, k + 1, r, n[std::size_t(k)]) && ok;
                double v = 0;
                ok = kit.Grid_Get_Real(1277, 6, r, v) && std::isfinite(v) && ok;
                if (kit.Form_Read_Failed() || !ok) return Refuse("Some cells are undefined");
                rules.push_back(n);
                slots.push_back({Rules_Page, 1277, 6, r, &V(Shift_Block + r), &C(Shift_Block + r), "(f12.5)"});
            }
            // The count is stored as -n, so a single relation would give -1, which means the axis
            // model.
            if (rules.size() < 2) return Refuse("Insufficient number of relations");
            // The result is not tested, because the loop above has already accepted each of these
            // shift cells.
            Read_Code_Slots(kit, slots, values, codes);
            mods = -int(rules.size());
        } else if (page == General_Page) {
            kit.Form_Select(General_Page);
            const int item = kit.Form_Get_Option(1284);
            // Should the menu give no valid item, the class the grid was built for is used.
            mods = item >= 1 && item <= 15 ? Laue_Codes[item - 1] : code;
            slots = Term_Code_Slots(mods);
            // An unreadable term stores nothing and keeps the dialog open.
            if (!Read_Code_Slots(kit, slots, values, codes)) return Refuse("Some Cells are undefined");
        } else if (kit.Form_Get_Field_State(1204) != Field_State::Enabled) {
            // No model of the three kinds, none offered: the stored one stays.
            mods = pe.ModS;
        } else {
            kit.Form_Select(Axis_Page);
            kit.Form_Read_Failed();
            bool ok = true;
            for (int k = 0; k < 3; ++k) {
                double v = 0;
                ok = kit.Grid_Get_Real(1260, k + 1, 1, v) && std::isfinite(v) && ok;
                axis[std::size_t(k)] = float(v);
            }
            if (kit.Form_Read_Failed() || !ok) return Refuse("Some cells are undefined in axis vector");
        }
        if (ph.Sol == 0) ph.Sol = 1;
        // From here on nothing refuses. On the axis page `slots` is empty, so of the coded values
        // just the three shifts are written.
        Store_Code_Slots(Shift_Slots(), shift_v, shift_c);
        Store_Code_Slots(slots, values, codes);
        for (std::size_t r = 0; r < rules.size(); ++r) pe.Shift_Cond[r] = rules[r];
        // The test on mods matters when an unknown model was kept: `axis` was not read then, and
        // its zeros must not replace the stored vector.
        if (page == Axis_Page && (mods == 1 || mods == -1))
            for (int k = 0; k < 3; ++k) pe.Shift_Axis[std::size_t(k)] = axis[std::size_t(k)];
        pe.ModS = mods;
        e.st.modified = true;
        return true;
    }
};

}  // namespace

void Shift_Params_Dialog(Editor& e, int phase, int pattern) {
    Kit& kit = e.kit;
    // These ranges are checked first because the constructor of Shift_Run already indexes the job
    // with phase - 1.
    if (phase < 1 || phase > Korvel::NPHT || pattern < 1 || pattern > e.job->npatt) return;
    Shift_Run r(e, phase, pattern);
    if (!r.Load()) return;
    r.Fill();
    Frame_Handlers h;
    h.ok = [&] { return r.Ok(); };
    h.set_all = [&](bool refine) { r.Set_All(refine); };
    // Grid clicks are told by `control`, the switch and the class menu by `value1`. The numbers 2
    // and 7 passed on differ because the rule grid has one code column at its end.
    h.field = [&](const Form_Message& m) {
        if (m.control == 1259 || m.control == 1412) Grid_Code_Click(e, m, 2, "(f12.5)");
        else if (m.control == 1277) Grid_Code_Click(e, m, 7, "(f12.5)");
        else if (m.value1 == 1386) r.Enable(kit.Form_Get_Check(1386));
        else if (m.value1 == 1284) {
            const int item = kit.Form_Get_Option(1284);
            // Nothing is rebuilt when the class is the one already shown, so picking it again
            // costs no reload.
            if (item >= 1 && item <= 15 && Laue_Codes[item - 1] != r.code) r.Change_Class(Laue_Codes[item - 1]);
        }
    };
    // The handlers refer to `r` and `kit` on this function's stack, so the dialog has to run
    // before the function returns.
    Run_Dialog_Frame(e, Dialog, "dialog_refphapatshifts.htm", h);
}

}  // namespace Tabrell
