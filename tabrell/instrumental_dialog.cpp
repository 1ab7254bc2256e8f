// Dialog 131: the refinable instrument terms of one pattern: zero and the
// two calibration terms, the wavelength (2theta) or the bank angle (time of
// flight, energy), and the thermal terms of the epithermal time of flight.
#include <cmath>
#include <string>

#include "state/pattern_flags.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

constexpr int Dialog = 131;
using K = Form_Control_Kind;

// True just for uni 1 with a profile of crossover rise and decay. The form's height and labels,
// the extra slots and the state of grid 1416 all hang on this one test, so they change together.
bool Thermal(int uni, int npr) {
    return uni == 1 && Korvel::Profile_Of(npr).rise_decay == Korvel::Rise_Decay::Crossover;
}
// One format serves the grid of the form, the slots and the bank angle: six decimals for uni 0,
// four for the others.
const char* Format_Of(int uni) { return uni == 0 ? "(f11.6)" : "(f10.4)"; }
// "2Theta(" and the masculine ordinal of the Latin-1 page, as UTF-8.
const std::string Bank_Label = "2Theta(\xC2\xBA)";
const std::string Thermal_Group = "Thermal Parameters and Crossover";

}  // namespace

// Builds the template from the kind of pattern alone and touches no job data. Each of the four
// labels heads a value with its code beside it, so value n stands in column 2n - 1 of grid 1415:
// the fourth is in column 7. The thermal case is tested before the plain uni 1 case because it is
// part of it and would otherwise not be reached.
Form_Template Instrumental_Form(int uni, int npr, int pattern) {
    std::string group = "2Theta/T.O.F. / Energy";
    std::vector<std::string> labels = {"Zero", "Displacement", "Transparency", "Wavelength"};
    if (uni == 0) group = "2_Theta";
    else if (Thermal(uni, npr)) group = Thermal_Group, labels = {"Zero-epithermal", "Dtt1-epithermal", "Dtt2 (not used)", Bank_Label};
    else if (uni == 1) group = "T.O.F. (TOF vs D_Spacing -> quadratic)", labels = {"Zero", "Dtt1", "Dtt2", Bank_Label};
    else if (uni == 2) group = "Energy", labels = {"Zero", "Energy Pos.1", "Energy Pos.2", Bank_Label};
    Form_Template t;
    t.id = Dialog;
    t.caption = "Instrumental Parameters Refinement: Pattern " + std::to_string(pattern);
    t.width = 420;
    t.height = Thermal(uni, npr) ? 140 : 70;  // the short dialog hides the thermal group
    t.controls = {Form_Item(1345, K::Group_Box, group, 6, 4, 408, 40),
                  Code_Grid(1415, labels, Format_Of(uni), 10, 14, 400),
                  Form_Item(1050, K::Group_Box, Thermal_Group, 6, 70, 408, 40),
                  Code_Grid(1416, {"Zero-thermal", "Dtt1-thermal", "Dtt2-thermal", "Centre Crossover", "Width Crossover"},
                            "(f14.6)", 10, 80, 400)};
    Add_Dialog_Buttons(t, t.height - 20);
    return t;
}

void Instrumental_Dialog(Editor& e, int pattern) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    if (pattern < 1 || pattern > job.npatt) return;
    Korvel::Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
    const int uni = p.Uni, npr = p.Npr;
    const char* format = Format_Of(uni);
    // A slot points straight at the value and code of global k of this pattern, so the job's
    // global tables must stay in place while the dialog runs.
    auto global = [&](int k, int column, int grid, const char* f) {
        const std::size_t i = Korvel::Pattern_Globals::Index(k, pattern);
        return Code_Slot{Dialog, grid, column, 1, &job.globals.value[i], &job.globals.code[i], f};
    };
    // Values go to the odd columns, each followed by its code. The fourth place is a slot just for
    // uni 0, where global 9 fills column 7.
    std::vector<Code_Slot> slots = {global(1, 1, 1415, format), global(2, 3, 1415, format), global(3, 5, 1415, format)};
    if (uni == 0) slots.push_back(global(9, 7, 1415, format));
    // Globals 4 to 8 fill columns 1, 3, 5, 7 and 9 of the second grid: k = 6 gives 2 * 2 + 1 = 5.
    if (Thermal(uni, npr))
        for (int k = 4; k <= 8; ++k) slots.push_back(global(k, 2 * (k - 4) + 1, 1416, "(f14.6)"));

    if (!kit.Form_Load(Instrumental_Form(uni, npr, pattern))) return;
    for (int grid : {1415, 1416}) {
        kit.Grid_Rows(grid, 1);
        kit.Grid_Label_Row(grid, 1, "Coefficients");
    }
    Put_Code_Slots(e, slots);
    // Here column 7 shows the bank angle, which has no code to edit, so the code cell in column 8
    // is closed. The angle is no slot and needs the check and store steps below.
    if (uni != 0) {
        Put_Code_Cell(kit, 1415, 7, 1, p.Bank_2Theta, "fixed", format);
        kit.Grid_Cell_State(1415, 8, 1, Field_State::Disabled);
    }
    if (!Thermal(uni, npr)) kit.Form_Field_State(1416, Field_State::Disabled);
    Slot_Dialog d;
    d.form = Dialog, d.help = uni != 0 ? "dialog_refpatinstrum2.htm" : "dialog_refpatinstrum.htm";
    d.click_format = format, d.cells = slots;  // the bank angle is never refined: it stays black
    // The angle waits in this local between the two steps: the check reads the cell into it and
    // the store copies it to the pattern. A refused check therefore leaves the pattern's angle as
    // it was.
    double bank = p.Bank_2Theta;
    d.check = [&] {
        if (uni == 0) return true;
        kit.Form_Read_Failed();
        if (kit.Grid_Get_Real(1415, 7, 1, bank) && !kit.Form_Read_Failed() && std::isfinite(bank)) return true;
        MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some fields are undefined"));
        return false;
    };
    d.store = [&] {
        if (uni != 0) p.Bank_2Theta = float(bank);
    };
    Run_Slot_Dialog(e, d);
}

}  // namespace Tabrell
