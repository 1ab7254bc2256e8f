// Dialog 170, the propagation vectors of one phase (with the +-k flag), and
// dialog 132, the micro-absorption switch and coefficients of one pattern.
#include <cmath>
#include <string>

#include "state/code_numbering.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

// Two dialogs edit one phase or one pattern of the job. Each builds its form from a template,
// fills it from the job and runs until the user accepts or leaves. The vector dialog has a message
// loop of its own and writes to the job only after its whole grid has been read, while the
// micro-absorption dialog hands slots and callbacks to Run_Slot_Dialog. In the vector grid a value
// column is followed by its code column, so component c, counted from 0, has its value in column
// 2c+1 and its code in 2c+2.
constexpr int Vectors_Dialog = 170, Microabs_Dialog_Id = 132, Max_Vectors = 50;
using K = Form_Control_Kind;

// Pads the number on the left to three characters so that the labels line up: 7 gives two blanks
// before the digit, 12 gives one. The size test comes before the subtraction because 3 - size
// would wrap round for a longer number.
std::string Vec_Label(int i) {
    std::string s = std::to_string(i);
    return "Vec #" + std::string(s.size() < 3 ? 3 - s.size() : 0, ' ') + s;
}

}  // namespace

Form_Template Prop_Vectors_Form(int phase) {
    Form_Template t;
    t.id = Vectors_Dialog;
    t.caption = "Propagation vectors: Phase " + std::to_string(phase);
    t.width = 330;
    t.height = 240;
    Form_Control grid = Code_Grid(1349, {"X", "Y", "Z"}, "(f12.5)", 6, 34, 318);
    grid.height = 176;
    t.controls = {Form_Item(1350, K::Label, "Number of Propagation vectors:", 6, 10, 110, 10),
                  Form_Item(1347, K::Integer_Spin, "", 120, 8, 40, 14),
                  Form_Item(1348, K::Check_Box, "-k is added to the list", 176, 10, 120, 12),
                  grid};
    Add_Dialog_Buttons(t, 218);
    return t;
}

// With the sign flag "Y" the job holds both halves of a +-k list, but the form shows the first
// half only; OK rebuilds the second half from it.
void Prop_Vectors_Dialog(Editor& e, int phase) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    // The phase number counts from 1 and is checked before the three lists are indexed with phase
    // - 1. A number out of range returns without opening a form.
    if (phase < 1 || phase > Korvel::NPHT) return;
    Korvel::Phase_Entry& ph = job.phase.phase[std::size_t(phase - 1)];
    auto& kv = job.crystal.phase[std::size_t(phase - 1)].Kvec;
    auto& kc = job.codes.Kvec[std::size_t(phase - 1)];
    if (!kit.Form_Load(Prop_Vectors_Form(phase))) return;
    kit.Form_Integer_Range(1347, 0, Max_Vectors);
    const bool doubled = ph.Nvk_Sign == "Y";
    // The stored count includes the opposite vectors: Nvk = 6 with "Y" shows 3 rows, and with "N"
    // shows 6.
    const int shown = std::clamp(doubled ? ph.Nvk / 2 : ph.Nvk, 0, Max_Vectors);
    // Used for the first filling and again whenever the count changes. With no rows there is
    // nothing to edit or to mirror, so the grid and the -k box are both disabled.
    auto rows = [&](int n) {
        kit.Grid_Rows(1349, n);
        for (int i = 1; i <= n; ++i) kit.Grid_Label_Row(1349, i, Vec_Label(i));
        const Field_State s = n > 0 ? Field_State::Enabled : Field_State::Disabled;
        kit.Form_Field_State(1349, s);
        kit.Form_Field_State(1348, s);
    };
    kit.Form_Put_Integer(1347, shown);
    kit.Form_Put_Check(1348, doubled);
    rows(shown);
    const Code_Counts counts = Count_Codes(job);
    // The count may be larger than either list, so the loop stops at the shortest of the three.
    for (int i = 1; i <= shown && std::size_t(i) <= kv.size() && std::size_t(i) <= kc.code.size(); ++i)
        for (int c = 0; c < 3; ++c)
            Put_Code_Cell(kit, 1349, 2 * c + 1, i, kv[std::size_t(i - 1)][c],
                          Code_State(counts, kc.code[std::size_t(i - 1)][std::size_t(c)]), "(f12.5)");
    kit.Form_Show(Form_Place::Semi_Modeless);
    // The Field_Changed branch below depends on these reports. They are asked for once the form
    // has been filled, and switched off again before it is unloaded.
    kit.Form_Report_Changes(true, false);
    // An unreadable count is taken as 0 and a readable one is held within the limits, so that the
    // grid and the OK branch agree: 60 gives 50, and -1 gives 0.
    auto count = [&] {
        int n = 0;
        if (!kit.Form_Get_Integer(1347, n)) n = 0;
        kit.Form_Read_Failed();
        return std::clamp(n, 0, Max_Vectors);
    };
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        if (m.kind == Form_Message_Kind::Close_Request) break;
        kit.Form_Select(Vectors_Dialog);
        if (m.kind == Form_Message_Kind::Field_Changed) {
            if (m.control == 1349) Grid_Code_Click(e, m, 2, "(f12.5)");
            else if (m.value1 == 1347) rows(count());
            continue;
        }
        if (m.kind != Form_Message_Kind::Push_Button) continue;
        if (m.value1 == 9) {
            Show_Help(e, "dialog_refphapropvec.htm");
        } else if (m.value1 == 2) {
            break;
        } else if (m.value1 == 1342 || m.value1 == 1343) {
            Set_All_Codes(kit, 1349, 2, 6, m.value1 == 1342, "(f12.5)");
        } else if (m.value1 == 1) {
            // All rows read before anything is stored.
            const int n = count();
            // An empty list is stored with the sign "N", whatever the box says.
            const bool plus_minus = n > 0 && kit.Form_Get_Check(1348);
            const std::size_t rows_read = std::size_t(n);
            std::vector<std::array<float, 3>> values(rows_read), codes(rows_read);
            kit.Form_Read_Failed();
            bool ok = true;
            for (int i = 1; i <= n; ++i)
                for (int c = 0; c < 3; ++c) {
                    double v = 0;
                    // ok stands last in the chain so that a bad cell does not stop the reading of
                    // later ones. An infinite value or a NaN counts as a failure too.
                    ok = kit.Grid_Get_Real(1349, 2 * c + 1, i, v) && std::isfinite(v) && ok;
                    values[std::size_t(i - 1)][std::size_t(c)] = float(v);
                    // The fallback handed to Get_Code_Cell is the code already stored, or 0 for a
                    // row beyond the stored list.
                    float code = std::size_t(i) <= kc.code.size() ? kc.code[std::size_t(i - 1)][std::size_t(c)] : 0.0f;
                    Get_Code_Cell(kit, 1349, 2 * c + 2, i, code);
                    codes[std::size_t(i - 1)][std::size_t(c)] = code;
                }
            // A failed read leaves the job untouched and the form open, so the user can correct
            // the cell and press OK again.
            if (kit.Form_Read_Failed() || !ok) {
                MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some fields are undefined"));
                kit.Form_Select(Vectors_Dialog);
                continue;
            }
            const std::size_t total = std::size_t(plus_minus ? 2 * n : n);
            // The lists grow but are not cut: after a change from 6 vectors to 2 the old entries
            // stay behind, and Nvk tells how many count. The number list is resized with the code
            // list to keep the two parallel.
            if (kv.size() < total) kv.resize(total);
            if (kc.code.size() < total) kc.code.resize(total), kc.number.resize(total);
            for (std::size_t t = 0; t < std::size_t(n); ++t)
                for (std::size_t c = 0; c < 3; ++c) {
                    kv[t][int(c)] = values[t][c];
                    kc.code[t][c] = codes[t][c];
                    // The opposite vectors follow the first half, as after reading.
                    if (plus_minus) {
                        // With n = 3, row 0 is mirrored at index 3 and row 2 at index 5. The code
                        // changes sign together with the value.
                        kv[std::size_t(n) + t][int(c)] = -values[t][c];
                        kc.code[std::size_t(n) + t][c] = -codes[t][c];
                    }
                }
            // The full count goes in, both halves included, which is what the halving at the start
            // of the dialog expects.
            ph.Nvk = int(total);
            ph.Nvk_Sign = plus_minus ? "Y" : "N";
            e.st.modified = true;
            break;
        }
    }
    kit.Form_Select(Vectors_Dialog);
    kit.Form_Report_Changes(false, false);
    kit.Form_Unload();
}

Form_Template Microabs_Form(int pattern) {
    Form_Template t;
    t.id = Microabs_Dialog_Id;
    t.caption = "Micro-absorption parameters: Pattern " + std::to_string(pattern);
    t.width = 300;
    t.height = 90;
    t.controls = {Form_Item(1344, K::Check_Box, "Active Microabsorption option", 6, 6, 150, 12),
                  Code_Grid(1103, {"P0", "Cp", "Tau"}, "(f10.5)", 6, 22, 288)};
    Add_Dialog_Buttons(t, 68);
    return t;
}

void Microabs_Dialog(Editor& e, int pattern) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    if (pattern < 1 || pattern > job.npatt) return;
    Korvel::Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
    // The slots hold pointers into job.globals, so its lists must not be resized while the dialog
    // runs. Globals 10, 11 and 12 go to the value columns 1, 3 and 5.
    std::vector<Code_Slot> slots;
    for (int k = 10; k <= 12; ++k) {
        const std::size_t i = Korvel::Pattern_Globals::Index(k, pattern);
        slots.push_back({Microabs_Dialog_Id, 1103, 2 * (k - 10) + 1, 1, &job.globals.value[i], &job.globals.code[i],
                         "(f10.5)"});
    }
    const bool on = p.MORE == 1 || p.MORE == 3;
    if (!kit.Form_Load(Microabs_Form(pattern))) return;
    kit.Grid_Rows(1103, 1);
    kit.Grid_Label_Row(1103, 1, "Coefficients");
    // Filled even when off, so that switching on finds readable cells.
    Put_Code_Slots(e, slots);
    kit.Form_Put_Check(1344, on);
    if (!on) kit.Form_Field_State(1103, Field_State::Disabled);
    Slot_Dialog d;
    d.form = Microabs_Dialog_Id, d.help = "dialog_refpatmicroabs.htm", d.click_format = "(g12.5)";
    d.field = [&](const Form_Message& m) {
        if (m.value1 == 1344)
            kit.Form_Field_State(1103, kit.Form_Get_Check(1344) ? Field_State::Enabled : Field_State::Disabled);
    };
    // Refine All and Fix All act while the grid is live; OK reads it only when
    // the switch is set.
    d.cells = slots;
    // use_slots writes this variable and store reads it, so store sees the box as it was when
    // use_slots last ran, or the state on entry if it has not run. Both capture it by reference,
    // which holds because Run_Slot_Dialog is called before this function returns.
    bool switched_on = on;
    d.use_slots = [&] { return switched_on = kit.Form_Get_Check(1344); };
    d.store = [&] {
        // The switch moves MORE between 0 and 1 or between 2 and 3, so the rest of what it carries
        // survives: 2 becomes 3 when switched on and 3 becomes 2 when switched off. Other values
        // are left alone.
        if (switched_on && (p.MORE == 0 || p.MORE == 2)) p.MORE += 1;
        if (!switched_on && (p.MORE == 1 || p.MORE == 3)) p.MORE -= 1;
    };
    Run_Slot_Dialog(e, d);
}

}  // namespace Tabrell
