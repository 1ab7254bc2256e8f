// Dialog 172, the further parameters of a phase (names, values, codes), and
// dialog 194, what a phase of integrated intensities brings to a pattern:
// its cell, six scale factors and seven extinction parameters.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "math/fixed_text.hpp"

#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

// Dialog rows count from 1 and First_Further is added to the row, so parameter 1 lies in slot 98
// and parameter 100, the last that Max_Further lets through, in slot 197.
constexpr int Further_Dialog = 172, Intensity_Dialog = 194, Max_Further = 100, First_Further = 97;
using K = Form_Control_Kind;

std::string Parameter_Label(int i) { return "Parameter #" + std::to_string(i); }

// The longest name the control file reads back: a rigid-body phase's TLS
// label is read as a word of its row's read width, a mode amplitude's as a
// word of fourteen characters.
std::size_t Longest_Name(bool rigid) {
    if (!rigid) return 14;
    // The result is dereferenced at once, so the TLS line block must keep a field under exactly
    // this name.
    const Korvel::Kvc_Field& label = *Korvel::Kvc_Field_Named(Korvel::Kvc_Block::Tls_Line, "TLS_Label");
    // A field without a positive read width is measured by its plain width instead.
    return std::size_t(label.read_width > 0 ? label.read_width : label.width);
}

// The first name of 1..n (from 1) that the control file would not read
// back as the one word it is: empty, of more words, or, for a TLS label,
// longer than the word its line is read in; 0 when every one is read back.
int Unreadable_Name(const std::vector<std::string>& names, bool rigid) {
    // Names are judged without their outer blanks, so " T11 " passes while "T 11" fails. The list
    // {"T11", "", "x"} gives 2, a number from 1 that fits the message and doubles as a condition.
    // Length is tested for TLS labels alone, because the dialog has already cut each name to
    // fourteen characters.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = LTCX_Text::Stripped(names[i]);
        if (name.empty() || name.find(' ') != std::string_view::npos || (rigid && name.size() > Longest_Name(true)))
            return int(i + 1);
    }
    return 0;
}

}  // namespace

// The dialog addresses the grid by column number, so the order name (1), value (2), check box (3)
// must stay in step with its calls.
Form_Template Further_Params_Form(int phase, int pattern) {
    Form_Template t;
    t.id = Further_Dialog;
    t.caption = "Futher Parameters: Phase " + std::to_string(phase) + " Pattern " + std::to_string(pattern);
    t.width = 260;
    t.height = 240;
    Form_Control grid = Form_Item(1350, K::Grid, "", 6, 30, 248, 180);
    Grid_Column name, value, box;
    name.title = "Name", name.kind = Grid_Column_Kind::Text, name.width = 60;
    value.title = "Coefficients", value.kind = Grid_Column_Kind::Real, value.format = "(f10.4)", value.width = 60;
    box.kind = Grid_Column_Kind::Check_Box, box.width = 14;
    grid.columns = {name, value, box};
    t.controls = {Form_Item(1275, K::Label, "Number of Parameters:", 6, 10, 90, 10),
                  Form_Item(1274, K::Integer_Spin, "", 100, 8, 40, 14),
                  grid};
    Add_Dialog_Buttons(t, 218);
    return t;
}

// Shows the parameters of one phase in one pattern and runs its own message loop until OK, Cancel
// or a close request. At OK, names, values and codes are first gathered in local vectors; they
// reach the job after all checks have passed, so a refused OK stores none of them and leaves the
// dialog open.
void Further_Params_Dialog(Editor& e, int phase, int pattern) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    // Both numbers count from 1. This must come before the lookups below, since they index with
    // phase - 1.
    if (phase < 1 || phase > Korvel::NPHT || pattern < 1 || pattern > job.npatt) return;
    Korvel::Phase_Entry& ph = job.phase.phase[std::size_t(phase - 1)];
    // Rigid-body phases keep their TLS names with the profile block, others
    // (mode amplitudes) with the modes.
    const bool rigid = std::abs(job.stfac.phase[std::size_t(phase - 1)].Jbt) == 4;
    // A reference to the job's own list, whichever of the two is chosen, so the resize and the
    // assignments at OK act on the job directly.
    std::vector<std::string>& names = rigid
                                          ? job.profile.phase[std::size_t(phase - 1)].TLS_Labels
                                          : job.modes.phase[std::size_t(phase - 1)].Further_Param_Labels;
    // Returns a reference into the job, so the same helper reads a value when the grid is filled
    // and writes it at OK; code() below works alike.
    auto value = [&](int i) -> float& {
        return job.phase_params.value[Korvel::Phase_Params::Index(phase, First_Further + i, pattern)];
    };
    auto code = [&](int i) -> float& {
        return job.phase_params.code[Korvel::Phase_Params::Index(phase, First_Further + i, pattern)];
    };
    if (!kit.Form_Load(Further_Params_Form(phase, pattern))) return;
    kit.Form_Integer_Range(1274, 0, Max_Further);
    // Sets the row count, the labels and the grid's state, but writes no names or values: rows
    // added by raising the count are not filled from the job.
    auto rows = [&](int n) {
        kit.Grid_Rows(1350, n);
        for (int i = 1; i <= n; ++i) kit.Grid_Label_Row(1350, i, Parameter_Label(i));
        kit.Form_Field_State(1350, n > 0 ? Field_State::Enabled : Field_State::Disabled);
    };
    // A stored count outside 0..100 is brought into range for display; with 120, a hundred rows
    // appear, and the job keeps 120 until OK.
    const int furth = std::clamp(ph.Furth, 0, Max_Further);
    kit.Form_Put_Integer(1274, furth);
    rows(furth);
    // Counted once before the loop, so all rows are judged against the same counts.
    const Code_Counts counts = Count_Codes(job);
    for (int i = 1; i <= furth; ++i) {
        // The list may hold fewer names than Furth says. Such rows start with an empty name, which
        // Unreadable_Name refuses at OK.
        kit.Grid_Put_Text(1350, 1, i, std::size_t(i) <= names.size() ? names[std::size_t(i - 1)] : std::string());
        // Here the value's column, 2, is passed; the calls that handle clicks, set all codes or
        // read a code back are given the check box's column, 3.
        Put_Code_Cell(kit, 1350, 2, i, value(i), Code_State(counts, code(i)), "(f10.4)");
    }
    kit.Form_Show(Form_Place::Semi_Modeless);
    kit.Form_Report_Changes(true, false);
    // An unreadable number counts as 0. The failure is queried and its answer dropped, so that it
    // isn't charged to the cells read later.
    auto count = [&] {
        int n = 0;
        if (!kit.Form_Get_Integer(1274, n)) n = 0;
        kit.Form_Read_Failed();
        return std::clamp(n, 0, Max_Further);
    };
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        if (m.kind == Form_Message_Kind::Close_Request) break;
        // Kit calls act on the selected form, so this one is selected again after the wait, before
        // its fields are touched.
        kit.Form_Select(Further_Dialog);
        if (m.kind == Form_Message_Kind::Field_Changed) {
            if (m.control == 1350) Grid_Code_Click(e, m, 3, "(f10.4)");
            else if (m.value1 == 1274) rows(count());
            continue;
        }
        if (m.kind != Form_Message_Kind::Push_Button) continue;
        // Buttons: 9 is help, 2 leaves without storing, 1342 and 1343 set all codes with true and
        // false, and 1 is OK.
        if (m.value1 == 9) {
            Show_Help(e, "dialog_refphapatfurther.htm");
        } else if (m.value1 == 2) {
            break;
        } else if (m.value1 == 1342 || m.value1 == 1343) {
            Set_All_Codes(kit, 1350, 3, 3, m.value1 == 1342, "(f10.4)");
        } else if (m.value1 == 1) {
            const int n = count();
            std::vector<std::string> new_names(std::size_t(std::max(n, 0)));
            std::vector<float> values(new_names.size()), codes(new_names.size());
            kit.Form_Read_Failed();
            bool ok = true;
            for (int i = 1; i <= n; ++i) {
                const std::string text = kit.Grid_Get_Text(1350, 1, i);
                // Both kinds of name are cut to fourteen characters: "magnetisation_x" becomes
                // "magnetisation_".
                new_names[std::size_t(i - 1)] = text.substr(0, std::min<std::size_t>(14, text.size()));
                double v = 0;
                // With ok as the last operand every cell is still read after a bad one, and one
                // failure keeps the result false.
                ok = kit.Grid_Get_Real(1350, 2, i, v) && std::isfinite(v) && ok;
                values[std::size_t(i - 1)] = float(v);
                // Starts from the job's present code, which Get_Code_Cell then receives to update
                // from the check box.
                codes[std::size_t(i - 1)] = code(i);
                Get_Code_Cell(kit, 1350, 3, i, codes[std::size_t(i - 1)]);
            }
            if (kit.Form_Read_Failed() || !ok) {
                MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some fields are undefined"));
                kit.Form_Select(Further_Dialog);
                continue;
            }
            // A name the file would not read back is refused, never written.
            if (const int bad = Unreadable_Name(new_names, rigid)) {
                MW::Show_Error_Message(kit, e.boxes,
                                       "The name of parameter " + std::to_string(bad) + " must be one word of at most " +
                                           std::to_string(Longest_Name(rigid)) + " characters");
                kit.Form_Select(Further_Dialog);
                continue;
            }
            ph.Furth = n;
            // The list grows but never shrinks. Going from 5 parameters to 3 leaves names, values
            // and codes 4 and 5 in place, and Furth alone tells how many count.
            if (names.size() < std::size_t(n)) names.resize(std::size_t(n));
            for (int i = 1; i <= n; ++i) {
                names[std::size_t(i - 1)] = new_names[std::size_t(i - 1)];
                value(i) = values[std::size_t(i - 1)];
                code(i) = codes[std::size_t(i - 1)];
            }
            e.st.modified = true;
            break;
        }
    }
    // OK, Cancel and a close request all end here, so change reports are switched off and the form
    // unloaded on each way out.
    kit.Form_Select(Further_Dialog);
    kit.Form_Report_Changes(false, false);
    kit.Form_Unload();
}

Form_Template Intensities_Form(int phase, int pattern) {
    Form_Template t;
    t.id = Intensity_Dialog;
    t.caption = "Integrate Intensities: Phase " + std::to_string(phase) + "  Pattern " + std::to_string(pattern);
    t.width = 460;
    t.height = 160;
    Form_Control cell = Form_Item(1267, K::Grid, "", 10, 14, 440, 30);
    int k = 0;
    for (const char* h : {"a", "b", "c", "alpha", "beta", "gamma"}) {
        Grid_Column c;
        // The counter moves on after the comparison, so a, b and c get five decimals and the three
        // angles two.
        c.title = h, c.kind = Grid_Column_Kind::Real, c.format = k++ < 3 ? "(f10.5)" : "(f10.2)";
        cell.columns.push_back(c);
    }
    t.controls = {Form_Item(1268, K::Group_Box, "Cell Parameters", 6, 4, 448, 42),
                  cell,
                  Form_Item(1360, K::Group_Box, "Scale Factors", 6, 48, 448, 42),
                  Code_Grid(1359, {"1", "2", "3", "4", "5", "6"}, "(g10.5)", 10, 58, 440),
                  Form_Item(1370, K::Group_Box, "Extintion Parameters", 6, 92, 448, 42),
                  Code_Grid(1369, {"1", "2", "3", "4", "5", "6", "7"}, "(g10.5)", 10, 102, 440)};
    Add_Dialog_Buttons(t, 140);
    return t;
}

// Scale factors and extinction parameters are described as slots, which Run_Slot_Dialog handles;
// the cell has no codes and is carried by the check and store callbacks instead.
void Intensities_Dialog(Editor& e, int phase, int pattern) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    if (phase < 1 || phase > Korvel::NPHT || pattern < 1 || pattern > job.npatt) return;
    auto& cell = job.profile.In_Pattern(phase, pattern).Cell;
    std::vector<Code_Slot> slots;
    auto slot = [&](int grid, int column, int k) {
        const std::size_t i = Korvel::Phase_Params::Index(phase, k, pattern);
        // A slot keeps pointers into the job's value and code arrays, so these must not be
        // reallocated while the dialog runs.
        slots.push_back({Intensity_Dialog, grid, column, 1, &job.phase_params.value[i], &job.phase_params.code[i],
                         "(g10.5)"});
    };
    // Scale factor 6 lives in slot 12, after the cell's codes.
    const int scales[] = {1, 2, 3, 4, 5, 12};
    // Values stand in the odd columns: k = 5 gives column 11 and slot 12. The extinction
    // parameters below take slots 13 to 19 in columns 1 to 13.
    for (int k = 0; k < 6; ++k) slot(1359, 2 * k + 1, scales[k]);
    for (int k = 0; k < 7; ++k) slot(1369, 2 * k + 1, 13 + k);
    if (!kit.Form_Load(Intensities_Form(phase, pattern))) return;
    for (int grid : {1267, 1359, 1369}) {
        kit.Grid_Rows(grid, 1);
        kit.Grid_Label_Row(grid, 1, "Coefficients");
    }
    for (int k = 0; k < 6; ++k) kit.Grid_Put_Real(1267, k + 1, 1, cell[std::size_t(k)], k < 3 ? "(f10.5)" : "(f10.2)");
    Put_Code_Slots(e, slots);
    Slot_Dialog d;
    d.form = Intensity_Dialog, d.help = "dialog_refphapatintensities.htm", d.click_format = "(g10.5)", d.cells = slots;
    // Shared by the two callbacks: check fills it and store copies it to the job, so store needs a
    // successful check before it.
    std::array<float, 6> new_cell{};
    d.check = [&] {  // the cell grid has no codes: its changes are not clicks
        kit.Form_Read_Failed();
        bool ok = true;
        for (int k = 0; k < 6; ++k) {
            double v = 0;
            ok = kit.Grid_Get_Real(1267, k + 1, 1, v) && std::isfinite(v) && ok;
            new_cell[std::size_t(k)] = float(v);
        }
        if (!kit.Form_Read_Failed() && ok) return true;
        MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some fields are undefined"));
        return false;
    };
    d.store = [&] { cell = new_cell; };
    Run_Slot_Dialog(e, d);
}

}  // namespace Tabrell
