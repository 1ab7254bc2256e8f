// Dialog 168: what a phase brings to each pattern, one page (216 to 222)
// per pattern: the contribution, the kind of data, the peak shape, the
// reflection list and the peak-overlap controls.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "math/fixed_format.hpp"
#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

constexpr int Dialog = 168, First_Page = 216;
using K = Form_Control_Kind;

// Entry i is the radio for entry i of Jtyp_Values, and its label is entry i of texts in
// Contribution_Pages, so the three lists must keep one order.
constexpr std::array<int, 6> Jtyp_Radios = {1301, 1302, 1303, 1304, 1305, 1306};
constexpr std::array<int, 6> Jtyp_Values = {0, 1, -1, 2, 3, -3};
// The controls that follow the contribution box.
constexpr std::array<int, 14> Page_Controls = {1301, 1302, 1303, 1304, 1305, 1306, 1307,
                                               1308, 1286, 1288, 1309, 1313, 1314, 1315};

const char* const Cluster_1 = " Reflections on same cluster: Condition I";
const char* const Cluster_2 = " Reflections on same cluster: Condition II";
const char* const Exclude_Label = "Factor for excluding reflections [ < Factor * Sigma(I)]: ";
const char* const Weights_Label = "Weights are divide by reduced Chi**2 of precedent cycle: ";

// Patterns count from 1: pattern 1 has page 216 and pattern 7 page 222. The form's tab list, the
// page templates and the message filter rely on the same seven numbers.
int Page_Of(int pattern) { return First_Page + pattern - 1; }

}  // namespace

// The order is that of the items of menu 1308: option 1 stores 0, option 2 stores -1, option 6
// stores 4. Inserting a menu item without a value here would shift the codes stored for the later
// ones.
const std::array<int, 6> Irf_Values = {0, -1, 1, 2, 3, 4};

std::vector<Form_Template> Contribution_Pages() {
    std::vector<Form_Template> pages;
    // All seven pages are built whatever the job holds; Contribution_Dialog later disables the
    // tabs beyond its patterns.
    for (int t = 1; t <= 7; ++t) {
        Form_Template p;
        p.id = Page_Of(t);
        p.caption = "Pattern " + std::to_string(t);
        p.controls = {Form_Item(1300, K::Check_Box, "Current Phase contributes to the pattern", 6, 6, 200, 12)};
        const char* texts[] = {"X-Ray",
                               "Neutron (Constant Wavelength)",
                               "Neutron (T.O.F)",
                               "Pattern Calculation (X-Ray)",
                               "Pattern Calculation (Neutron - Constant Wavelength)",
                               "Pattern Calculation (Neutron - T.O.F.)"};
        // The rows are 13 apart from 22, so the sixth radio lies at 87, above the peak-shape menu
        // at 104.
        for (std::size_t i = 0; i < Jtyp_Radios.size(); ++i)
            p.controls.push_back(Form_Item(Jtyp_Radios[i], K::Radio_Button, texts[i], 12, 22 + 13 * int(i), 240, 12));
        // The two menus are named variables because their items must be filled in before they are
        // copied into the list below.
        Form_Control shape = Form_Item(1307, K::Combo_Box, "", 90, 104, 260, 14);
        shape.items = Peak_Shape_Items();
        Form_Control list = Form_Item(1308, K::Combo_Box, "", 90, 122, 260, 14);
        list.items = {"Automatically generated from the Space Group symbol",
                      "Satellite reflections are generated automatically from Space group symbol",
                      "H,K,L,Mult (read from CODFILn.HKL)",
                      "H,K,L,Mult,Intensity (read from CODFILn.HKL)",
                      "H,K,L,Mult, Freal, Fimag (read from CODFILn.HKL)",
                      "Integrated Intensities"};
        for (const Form_Control& c :
             {Form_Item(1310, K::Label, "Peak Shape", 12, 106, 70, 10), shape,
              Form_Item(1311, K::Label, "Reflection list:", 12, 124, 70, 10), list,
              Form_Item(1286, K::Radio_Button, "Codefil.shp", 12, 140, 80, 12),
              Form_Item(1288, K::Radio_Button, "Global.shp", 100, 140, 80, 12),
              Form_Item(1568, K::Check_Box,
                        "Use special control of parameters for peak overlap, rejected reflections for current phase", 6,
                        156, 360, 12),
              Form_Item(1312, K::Label, "Brindley coefficient:", 12, 174, 250, 10), Form_Item(1309, K::Edit_Field, "", 270, 172, 50, 14),
              Form_Item(1316, K::Label, "Global weight of the integrated intensity data vs profile data:", 12, 190, 250, 10),
              Form_Item(1313, K::Edit_Field, "", 270, 188, 50, 14),
              Form_Item(1317, K::Label, "Factor for excluding reflections [  I < Factor * Sigma(I) ]:", 12, 206, 250, 10),
              Form_Item(1314, K::Edit_Field, "", 270, 204, 50, 14),
              Form_Item(1318, K::Label, "Weights are divided by reduced Chi**2 of precedent cycle:", 12, 222, 250, 10),
              Form_Item(1315, K::Edit_Field, "", 270, 220, 50, 14)})
            p.controls.push_back(c);
        pages.push_back(p);
    }
    return pages;
}

Form_Template Contribution_Form(int phase) {
    Form_Template t;
    t.id = Dialog;
    t.caption = "Pattern Contribution Information for Phase " + LTCX_Format::Fmt_I(phase, 3);
    t.width = 390;
    t.height = 290;
    Form_Control tab = Form_Item(1170, K::Tab_Control, "", 6, 6, 378, 256);
    for (int p = 1; p <= 7; ++p) tab.pages.push_back(Page_Of(p));
    t.controls = {tab};
    Add_Ok_Cancel(t, 268);
    return t;
}

namespace {

// The working context of the dialog. The members after `fields` are initialised from `e` and
// `phase`, so those two must stay declared first.
struct Contribution {
    Editor& e;
    int phase;
    Shown_Fields fields;
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    // A reference into the job: an assignment through it changes the model at once, so only an
    // accepted OK makes one.
    Korvel::Phase_Entry& ph = job.phase.phase[std::size_t(phase - 1)];
    const int jbt = job.stfac.phase[std::size_t(phase - 1)].Jbt;

    void On(int id, bool b) { kit.Form_Field_State(id, b ? Field_State::Enabled : Field_State::Disabled); }
    // In this case controls 1317 and 1318 are captioned as the two cluster conditions, unless
    // integrated intensities are chosen.
    bool Clusters() const { return ph.Jvi == 11 && std::abs(jbt) == 2; }
    // The states that follow the menus and the overlap box of the selected page.
    void Follow() {
        const bool in = kit.Form_Get_Check(1300);
        // Everything is switched together first and then narrowed below. With the contribution on
        // and box 1568 clear, field 1309 is enabled here and disabled again a few lines on.
        for (int id : Page_Controls) On(id, in);
        if (!in) return;
        const bool numerical = Numerical_Shape_Option(kit.Form_Get_Option(1307));
        On(1286, numerical), On(1288, numerical);
        const bool more = kit.Form_Get_Check(1568);
        // Field 1313 is left out because it also depends on the reflection list, which Intensities
        // checks.
        for (int id : {1309, 1314, 1315}) On(id, more);
        Intensities(more);
    }
    void Intensities(bool more) {
        // Option 6 stands for a stored Irf of 4 and of -4 alike.
        const bool integrated = kit.Form_Get_Option(1308) == 6;
        On(1313, more && integrated);
        if (integrated) {
            kit.Form_Put_Text(1317, Exclude_Label);
            kit.Form_Put_Text(1318, Weights_Label);
        } else if (Clusters()) {
            kit.Form_Put_Text(1317, Cluster_1);
            kit.Form_Put_Text(1318, Cluster_2);
        }
    }
};

}  // namespace

// The texts shown are recorded in the caller's `fields`, which must also be the object given to
// Get_Contribution_Page; the local `c` serves only for the phase and the control states.
void Put_Contribution_Page(Editor& e, Shown_Fields& fields, int phase, int pattern) {
    Contribution c{e, phase, Shown_Fields(e.kit)};
    Kit& kit = e.kit;
    const Korvel::Phase_Pattern_Entry& pp = c.job.phase.In_Pattern(phase, pattern);
    kit.Form_Select(Page_Of(pattern));
    // Every value is shown, so a contribution switched on has its fields.
    kit.Form_Put_Check(1300, pp.Contribution != 0);
    // A Jtyp of -1 is option 3 and so radio 1303; a value not in the table gives 0 and no radio is
    // set.
    const int jtyp = Option_Of(Jtyp_Values, pp.Jtyp);
    if (jtyp) kit.Form_Put_Radio(Jtyp_Radios[std::size_t(jtyp - 1)]);
    kit.Form_Put_Option(1307, Option_Of(Npr_Values, pp.Npr));
    kit.Form_Put_Option(1308, pp.Irf == -4 ? 6 : Option_Of(Irf_Values, pp.Irf));
    kit.Form_Put_Check(1568, c.ph.More != 0);
    fields.Put(1309, pp.Brind, "(f7.3)");
    fields.Put(1313, pp.RMua, "(f7.3)");
    fields.Put(1314, pp.RMub, "(f7.3)");
    fields.Put(1315, pp.RMuc, "(f7.3)");
    // Comes last because the states are worked out from the check boxes and menus just filled.
    c.Follow();
}

// Starts from a copy of the model's entry and replaces only what the page gives, so whatever is
// not read keeps its stored value. With the contribution off, only that flag changes, `more` is
// untouched and the number fields are not read.
bool Get_Contribution_Page(Editor& e, Shown_Fields& fields, int phase, int pattern, Korvel::Phase_Pattern_Entry& pp,
                           int& more) {
    Kit& kit = e.kit;
    const Korvel::Phase_Pattern_Entry& old = e.job->phase.In_Pattern(phase, pattern);
    kit.Form_Select(Page_Of(pattern));
    pp = old;
    if (!kit.Form_Get_Check(1300)) {
        pp.Contribution = 0;
        return true;
    }
    pp.Contribution = 1;
    // The radio group is asked through its first member, and the answer is the number of the
    // chosen radio: 1303 is entry 2 and gives -1.
    for (std::size_t i = 0; i < Jtyp_Radios.size(); ++i)
        if (kit.Form_Get_Radio(1301) == Jtyp_Radios[i]) pp.Jtyp = Jtyp_Values[i];
    const int shape = kit.Form_Get_Option(1307);
    // Every option the menu shows is the code kv2k computes, the last
    // (Ikeda-Carpenter) too, as in the pattern's profile dialog.
    if (shape >= 1 && shape <= int(Npr_Values.size())) pp.Npr = Npr_Values[std::size_t(shape - 1)];
    const int list = kit.Form_Get_Option(1308);
    // Option 6 keeps a stored -4, which the menu cannot tell from 4; coming from any other Irf it
    // stores 4.
    if (list >= 1) pp.Irf = list == 6 && old.Irf == -4 ? -4 : Irf_Values[std::size_t(list - 1)];
    const bool box = kit.Form_Get_Check(1568);
    if (box != (more != 0)) more = box ? 1 : 0;
    bool ok = true;
    auto get = [&](int id, float model, float& out) {
        // A disabled field is skipped and keeps the model's number. The read stands before `&& ok`
        // so that the remaining fields are still read after one has failed.
        if (kit.Form_Get_Field_State(id) == Field_State::Enabled) ok = fields.Get(id, model, out) && ok;
    };
    get(1309, old.Brind, pp.Brind);
    get(1313, old.RMua, pp.RMua);
    get(1314, old.RMub, pp.RMub);
    get(1315, old.RMuc, pp.RMuc);
    return ok;
}

void Contribution_Dialog(Editor& e, int phase) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    // At most seven patterns have pages: a NumPATT of 9 with room for 8 gives 7.
    const int npatt = std::clamp(job.dims.NumPATT, 0, std::min(job.npatt, 7));
    if (phase < 1 || phase > Korvel::Job_Phase_Count(job) || npatt < 1) return;
    if (!kit.Form_Load(Contribution_Form(phase), Contribution_Pages())) return;
    Contribution c{e, phase, Shown_Fields(kit)};
    for (int t = npatt + 1; t <= 7; ++t) kit.Form_Tab_Page_Enabled(1170, Page_Of(t), false);
    for (int t = 1; t <= npatt; ++t) Put_Contribution_Page(e, c.fields, phase, t);
    // Filling the pages left the last one selected.
    kit.Form_Select(Dialog);
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        // Only messages from the pattern pages matter; the frame hands them over with their form
        // selected, so the reads below concern that page.
        if (m.form < First_Page || m.form >= First_Page + 7) return;
        const int id = m.value2;
        if (m.value1 != m.value2 && id != 1307 && id != 1308) return;
        if (id == 1300) c.Follow();
        else if (id == 1307) {
            const bool numerical = Numerical_Shape_Option(kit.Form_Get_Option(1307));
            c.On(1286, numerical), c.On(1288, numerical);
        } else if (id == 1308) c.Intensities(kit.Form_Get_Check(1568));
        else if (id == 1568) {
            if (!kit.Form_Get_Check(1568)) {
                MW::Show_Info_Message(kit, e.boxes, "Disabling this option could be affect other options. See the manual");
                // Follow works on the selected form, so the page is selected again after the
                // message box.
                kit.Form_Select(m.form);
            }
            c.Follow();
        }
    };
    h.ok = [&] {
        // The pages are read into copies, so a bad field on the last one leaves the model as it
        // was for all patterns.
        std::vector<Korvel::Phase_Pattern_Entry> pages(static_cast<std::size_t>(npatt));
        int more = c.ph.More;
        // The result is dropped here; the one that decides is taken after all pages have been
        // read.
        kit.Form_Read_Failed();
        bool ok = true;
        // The call stands before `&& ok` so that a failure on one page does not stop the reading
        // of the next.
        for (int t = 1; t <= npatt; ++t) ok = Get_Contribution_Page(e, c.fields, phase, t, pages[std::size_t(t - 1)], more) && ok;
        kit.Form_Select(Dialog);
        if (kit.Form_Read_Failed() || !ok) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some fields are undefined"));
            // False keeps the dialog open with what the user typed.
            return false;
        }
        for (int t = 1; t <= npatt; ++t) job.phase.In_Pattern(phase, t) = pages[std::size_t(t - 1)];
        c.ph.More = more;
        e.st.modified = true;
        return true;
    };
    // The handlers hold references to locals of this function, which is sound because the frame's
    // loop ends before they do.
    Run_Dialog_Frame(e, Dialog, "dialog_phapatcontrib.htm", h);
}

}  // namespace Tabrell
