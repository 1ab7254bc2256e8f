// Refinement-code cells: a value in a grid cell with its "refine" check
// box to the right, the value's text coloured by the state of its code.
// The helpers never renumber codes; they set a code to 0 or 1 or keep it.
#include <algorithm>
#include <cmath>

#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"
#include "ui/message_windows.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

// The number of a stored code as the count sees it.
int Stored_Number(float code) { return int(std::fabs(code) / 10.0f); }

const Colour Red{255, 0, 0}, Blue{0, 0, 255}, Black{0, 0, 0};

Colour State_Colour(const std::string& state) {
    return state == "refco" ? Red : state == "refin" ? Blue : Black;
}

// Steps 1 to 3 of the state rule: no count over the model.
const char* Plain_State(float code, bool& needs_count) {
    // A true needs_count marks the returned "refin" as provisional: the code carries a number, and
    // only a count over the model can tell whether it is shared. A code of 0 is fixed, 1 and 5 are
    // refined without a number, and 21 gives 21 / 10 = 2, so it needs the count.
    needs_count = false;
    const float a = std::fabs(code);
    if (a <= 0.001f) return "fixed";
    if (std::fabs(1.0f - a) <= 0.001f) return "refin";
    if (int(std::lround(a)) / 10 == 0) return "refin";
    needs_count = true;
    return "refin";
}

}  // namespace

// One histogram of the numbers over every visited code: each state is then
// one look-up. The walk is that of the numbering: per phase its atoms and
// propagation vectors, then per pattern the phase parameters and globals.
Code_Counts Count_Codes(const Korvel::Job_State& job) {
    Code_Counts c;
    c.count.assign(1024, 0);
    auto add = [&](float code) {
        const int n = Stored_Number(code);
        // Codes below 10 carry no number, so fixed cells and those just ticked with code 1 stay
        // out of the histogram. The sign was dropped before, so 21 and -21 both count under number
        // 2.
        if (n <= 0) return;
        if (n >= int(c.count.size())) {
            if (n > 100000000) return;  // not a number any table can hold
            // Doubling the number leaves room beyond it, so rising numbers do not resize each
            // time: 1500 grows the table to 3000 entries. Earlier counts are kept and the new ones
            // start at 0.
            c.count.resize(std::size_t(n) * 2, 0);
        }
        ++c.count[std::size_t(n)];
    };
    const int nph = Korvel::Job_Phase_Count(job);
    // The clamp keeps the pattern index within what the job was built for, even when NumPATT is
    // negative or too large.
    const int npatt = std::clamp(job.dims.NumPATT, 0, job.npatt);
    int atom = 0;
    for (int p = 1; p <= nph; ++p) {
        // The atoms of all phases lie in one table, one phase after another. With 500 atoms in
        // phase 1 and 22 in phase 2, phase 2 owns atoms 501 to 522. The clamp cuts a phase at the
        // end of the table and treats a negative count as empty.
        const int nat = std::clamp(job.phase.phase[std::size_t(p - 1)].Nat, 0, Korvel::NATS - atom);
        for (int i = atom + 1; i <= atom + nat; ++i)
            for (int k = 1; k <= Korvel::NAT_P; ++k) add(job.atoms.code[Korvel::Atom_Tables::Index(i, k)]);
        atom += nat;
        const auto& kc = job.codes.Kvec[std::size_t(p - 1)].code;
        const std::size_t nv = std::min(std::size_t(std::max(job.phase.phase[std::size_t(p - 1)].Nvk, 0)), kc.size());
        for (std::size_t t = 0; t < nv; ++t)
            for (float code : kc[t]) add(code);
    }
    for (int n = 1; n <= npatt; ++n) {
        for (int k = 1; k <= Korvel::MPAR; ++k)
            for (int p = 1; p <= nph; ++p) add(job.phase_params.code[Korvel::Phase_Params::Index(p, k, n)]);
        for (int k = 1; k <= Korvel::NGL; ++k) add(job.globals.code[Korvel::Pattern_Globals::Index(k, n)]);
    }
    return c;
}

// A cell's own code is normally in the histogram, so a count of 2 means that one other parameter
// shares its number. The counts are a snapshot: after codes change they must be taken again, or
// the states are stale.
std::string Code_State(const Code_Counts& counts, float code) {
    bool needs_count = false;
    const char* s = Plain_State(code, needs_count);
    if (!needs_count) return s;
    const int p = int(std::lround(std::fabs(code))) / 10;
    return counts.Of(p) >= 2 ? "refco" : "refin";
}

void Colour_Code_Cell(Kit& kit, int grid, int column, int row, double value, const std::string& state,
                      const std::string& format) {
    kit.Grid_Cell_Colour(grid, column, row, State_Colour(state));
    kit.Grid_Put_Real(grid, column, row, value, format);
}

// The check box sits one column right of the value. Both "refin" and "refco" tick it; only "fixed"
// clears it.
void Put_Code_Cell(Kit& kit, int grid, int column, int row, double value, const std::string& state,
                   const std::string& format) {
    Colour_Code_Cell(kit, grid, column, row, value, state, format);
    kit.Grid_Put_Check(grid, column + 1, row, state != "fixed");
}

// Without counts a shared number cannot be recognised, so a code of 21 shows as "refin" even if
// other parameters use number 2.
void Put_Code_Cell_Simple(Kit& kit, int grid, int column, int row, double value, float code,
                          const std::string& format) {
    Put_Code_Cell(kit, grid, column, row, value, std::fabs(code) < 0.001f ? "fixed" : "refin", format);
}

// Here the column is that of the check box, not of the value. A ticked box keeps a code that is
// already set, with its number and factor: 21 stays 21, while 0 becomes 1. Clearing the box drops
// the number for good.
void Get_Code_Cell(Kit& kit, int grid, int column, int row, float& code) {
    if (!kit.Grid_Get_Check(grid, column, row)) code = 0.0f;
    else if (std::fabs(code) < 0.001f) code = 1.0f;
}

void Grid_Code_Click(Editor& e, const Form_Message& m, int width, const std::string& format) {
    if (m.kind != Form_Message_Kind::Field_Changed || m.value1 != m.value2 || width < 1) return;
    const int column = Cell_Column(m.value1), row = Cell_Row(m.value1);
    // Only check box columns pass: with a width of 2 these are 2, 4, 6 and so on.
    if (column < 2 || column % width != 0) return;
    Kit& kit = e.kit;
    const int grid = m.control;
    // The scratch code only has to agree with the box for the repaint below; the model's code is
    // not touched by a click.
    if (!kit.Grid_Get_Check(grid, column, row)) e.scratch_code = 0.0f;
    else if (std::fabs(e.scratch_code) < 0.001f) e.scratch_code = 1.0f;
    // Called for its effect: it clears a failure left by earlier reads, so the test below sees
    // this read alone.
    kit.Form_Read_Failed();
    double value = 0;
    if (!kit.Grid_Get_Real(grid, column - 1, row, value) || kit.Form_Read_Failed()) return;
    bool needs_count = false;
    Put_Code_Cell(kit, grid, column - 1, row, value, Plain_State(e.scratch_code, needs_count), format);
}

// Changes the grid only. The model's codes follow when the boxes are read back.
void Set_All_Codes(Kit& kit, int grid, int width, int columns, bool refine, const std::string& format) {
    const int rows = kit.Grid_Row_Count(grid);
    for (int row = 1; row <= rows; ++row)
        for (int column = width; column <= columns; column += width) {
            kit.Form_Read_Failed();
            double value = 0;
            if (!kit.Grid_Get_Real(grid, column - 1, row, value)) {
                kit.Form_Read_Failed();  // an unreadable cell is skipped
                continue;
            }
            Put_Code_Cell(kit, grid, column - 1, row, value, refine ? "refin" : "fixed", format);
        }
}

void Put_Code_Slots(Editor& e, const std::vector<Code_Slot>& slots) {
    const Code_Counts counts = Count_Codes(*e.job);
    for (const Code_Slot& s : slots) {
        e.kit.Form_Select(s.form);
        Put_Code_Cell(e.kit, s.grid, s.column, s.row, *s.value, Code_State(counts, *s.code), s.format);
    }
}

// Works on copies, so the model stays as it was if any cell is refused. Reading goes on after a
// bad cell, and both vectors end up as long as the slots.
bool Read_Code_Slots(Kit& kit, const std::vector<Code_Slot>& slots, std::vector<float>& values,
                     std::vector<float>& codes) {
    values.assign(slots.size(), 0.0f);
    codes.assign(slots.size(), 0.0f);
    kit.Form_Read_Failed();
    bool ok = true;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const Code_Slot& s = slots[k];
        kit.Form_Select(s.form);
        double v = 0;
        if (!kit.Grid_Get_Real(s.grid, s.column, s.row, v) || !std::isfinite(v)) ok = false;
        values[k] = float(v);
        // The stored code goes in first because the next call edits it in place and keeps its
        // number if the box is ticked.
        codes[k] = *s.code;
        Get_Code_Cell(kit, s.grid, s.column + 1, s.row, codes[k]);
    }
    return !kit.Form_Read_Failed() && ok;
}

// Expects both vectors in slot order and at least as long as the slots, as Read_Code_Slots leaves
// them.
void Store_Code_Slots(const std::vector<Code_Slot>& slots, const std::vector<float>& values,
                      const std::vector<float>& codes) {
    for (std::size_t k = 0; k < slots.size(); ++k) {
        *slots[k].value = values[k];
        *slots[k].code = codes[k];
    }
}

void Set_Slot_Codes(Kit& kit, const std::vector<Code_Slot>& slots, bool refine, const std::vector<int>& only) {
    for (const Code_Slot& s : slots) {
        // An empty list means no restriction to certain grids.
        if (!only.empty() && std::find(only.begin(), only.end(), s.grid) == only.end()) continue;
        kit.Form_Select(s.form);
        if (kit.Form_Get_Field_State(s.grid) != Field_State::Enabled) continue;
        kit.Form_Read_Failed();
        double v = 0;
        if (!kit.Grid_Get_Real(s.grid, s.column, s.row, v)) {
            kit.Form_Read_Failed();  // an unreadable cell is skipped
            continue;
        }
        Put_Code_Cell(kit, s.grid, s.column, s.row, v, refine ? "refin" : "fixed", s.format);
    }
}

// The constant false lets an OK handler refuse and keep its dialog open in one return statement.
bool Refuse_Form(Editor& e, int form, std::string_view message) {
    MW::Show_Error_Message(e.kit, e.boxes, LTCX_UI::With_Failed_Read(e.kit, message));
    e.kit.Form_Select(form);
    return false;
}

// The form must be loaded by the caller and is unloaded here, so its fields cannot be read after
// the return.
void Run_Dialog_Frame(Editor& e, int form, const std::string& help, const Frame_Handlers& h) {
    Kit& kit = e.kit;
    kit.Form_Select(form);
    kit.Form_Show(Form_Place::Semi_Modeless);
    kit.Form_Report_Changes(true, false);
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        if (m.kind == Form_Message_Kind::Close_Request) break;
        if (m.kind == Form_Message_Kind::Field_Changed) {
            // The change may come from a tab page with a form number of its own, so that form is
            // selected for the handler.
            kit.Form_Select(m.form);
            h.field(m);
        } else if (m.kind == Form_Message_Kind::Push_Button) {
            kit.Form_Select(form);
            // Button 1 is OK, 2 Cancel and 9 help. A refused OK falls through the chain, which is
            // why the last branch excludes 1 again.
            if (m.value1 == 9) Show_Help(e, help);
            else if (m.value1 == 2) break;
            else if (m.value1 == 1 && h.ok()) break;
            else if (m.value1 == 1342 || m.value1 == 1343) h.set_all(m.value1 == 1342);
            else if (m.value1 != 1) h.button(m.value1);
        }
        // A handler may have built the dialog again: `form` is selected by number.
        kit.Form_Select(form);
    }
    // Leaving the loop skips the selection at its end, and a handler may have left another form
    // selected.
    kit.Form_Select(form);
    kit.Form_Report_Changes(false, false);
    kit.Form_Unload();
}

void Run_Slot_Dialog(Editor& e, const Slot_Dialog& d) {
    Kit& kit = e.kit;
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        // Only the grids of refinable cells answer clicks.
        const bool coded =
            std::any_of(d.cells.begin(), d.cells.end(), [&](const Code_Slot& s) { return s.grid == m.control; });
        if (m.control != 0 && coded) Grid_Code_Click(e, m, 2, d.click_format);
        else if (m.control == 0) d.field(m);
    };
    // Only the codes change: values typed since opening stay.
    h.set_all = [&](bool refine) { Set_Slot_Codes(kit, d.cells, refine); };
    h.ok = [&] {
        std::vector<float> values, codes;
        // When the slots are not in use, their cells are neither read nor stored, but the check
        // and store steps still run.
        const bool use = d.use_slots();
        const bool read = !use || Read_Code_Slots(kit, d.cells, values, codes);
        kit.Form_Select(d.form);
        if (!read) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some fields are undefined"));
            return false;
        }
        // Nothing has been written yet, so a failed check leaves the slots' values and codes
        // unchanged.
        if (!d.check()) return false;
        if (use) Store_Code_Slots(d.cells, values, codes);
        d.store();
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, d.form, d.help, h);
}

}  // namespace Tabrell
