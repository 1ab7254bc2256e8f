// Dialog 101, the phases of the job one at a time: walk, add, delete, the
// name, the kind of calculation (Jbt) and the weight-percentage coefficient.
#include <algorithm>
#include <cmath>
#include <string>

#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

constexpr int Phases = 101;
// Longest name stored, in chars of std::string; OK cuts off the rest without a message.
constexpr std::size_t Name_Length = 164;
using K = Form_Control_Kind;

// Name, kind and coefficient: the fields of the phase shown.
constexpr std::array<int, 2> Phase_Fields = {1239, 1270};

}  // namespace

// Entry i - 1 is the Jbt of option i in combo box 1270, so order and length must match the items
// in Phases_Form. Option 1 is 0, option 5 is -2 and option 14 is 6; inserting an item in one list
// alone would shift the kinds stored for those after it.
const std::array<int, 14> Jbt_Values = {0, 1, -1, 2, -2, 3, -3, 4, 5, 10, -10, 15, -15, 6};

Form_Template Phases_Form() {
    Form_Template t;
    t.id = Phases;
    t.caption = "Phases Information";
    t.width = 400;
    t.height = 170;
    Form_Control kind = Form_Item(1270, K::Combo_Box, "", 80, 24, 314, 14);
    // Same order as Jbt_Values, which gives each text its stored number by position.
    kind.items = {"Structural Model (Rietveld Method)",
                  "Magnetic Phase (Rietveld Method)",
                  "Magnetic Phase with magnetic moments in spherical mode (Rietveld Method)",
                  "Profile Matching with constant scale factor",
                  "Profile Matching with constant scale factor using CODFILn.HKL external file",
                  "Profile Matching with constant relative intensities",
                  "Profile Matching with constant relative intensities using CODFILn.HKL external file",
                  "Intensities of nuclear reflections are calculated using Rigid Body",
                  "Intensities of magnetic reflections are calculated using conical magnetic structures in real space",
                  "Nuclear and Magnetic phase",
                  "Nuclear and Magnetic phase using spherical components",
                  "Commensurate modulated crystal structure",
                  "Commensurate modulated structure with spherical components for magnetic contribution",
                  "Structure described by symmetry modes"};
    t.controls = {Form_Item(1240, K::Label, "Name of Phase :", 6, 8, 70, 10),
                  Form_Item(1239, K::Edit_Field, "", 80, 6, 314, 14),
                  Form_Item(1241, K::Label, "Calculation:", 6, 26, 70, 10),
                  kind,
                  Form_Item(1267, K::Label, "Coefficient to calculate the weight percentage of the Phase:", 6, 46,
                            250, 10),
                  Form_Item(1205, K::Radio_Button, "Calculated automatically", 12, 60, 120, 12),
                  Form_Item(1206, K::Radio_Button, "Provided by user", 140, 60, 90, 12),
                  Form_Item(1268, K::Edit_Field, "", 240, 58, 70, 14),
                  Form_Item(1136, K::Push_Button, "First Phase", 6, 82, 90, 16),
                  Form_Item(1137, K::Push_Button, "Previous Phase", 6, 102, 90, 16),
                  Form_Item(1138, K::Push_Button, "Add Phase", 6, 122, 90, 16),
                  Form_Item(1139, K::Push_Button, "Delete Phase", 102, 122, 90, 16),
                  Form_Item(1140, K::Push_Button, "Next Phase", 102, 82, 90, 16),
                  Form_Item(1141, K::Push_Button, "Last Phase", 102, 102, 90, 16),
                  Form_Item(1283, K::Push_Button, "Contribution to Patterns", 240, 82, 110, 16),
                  Form_Item(1232, K::Push_Button, "Symmetry", 240, 102, 110, 16)};
    Add_Ok_Cancel(t, 150);
    return t;
}

// The count changes in the job as soon as a phase is added or deleted, while name, kind and
// coefficient are written on OK to the phase then shown. Symmetry and contributions have dialogs
// of their own, opened for the current phase.
void Phases_Dialog(Editor& e) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    int& nph = Korvel::Job_Values_In(job).Nph;
    if (!kit.Form_Load(Phases_Form())) return;
    Shown_Fields reals(kit);
    kit.Form_Real_Range(1268, 0.0, 1.0e16, 1.0, 10.0);
    auto on = [&](int id, bool enabled) { kit.Form_Field_State(id, enabled ? Field_State::Enabled : Field_State::Disabled); };
    const int npatt = job.dims.NumPATT;
    // Numbered from 1, with 0 for a job without phases; the tables are indexed with current - 1,
    // so 0 must be ruled out first.
    int current = nph >= 1 ? 1 : 0;
    auto contribute_alone = [&] {
        // With one phase and one pattern there is no choice to make, so the phase is marked as
        // contributing.
        if (nph == 1 && npatt == 1) job.phase.In_Pattern(1, 1).Contribution = 1;
    };
    auto coefficient = [&](bool automatic) {
        // Under the automatic choice the field is locked and shows zero. Going back to the user's
        // choice brings up the stored ATZ again, since switching the radio does not alter it.
        on(1268, !automatic);
        if (automatic) reals.Put(1268, 0.0, "(f8.2)");
        else if (current > 0) reals.Put(1268, job.phase.phase[std::size_t(current - 1)].ATZ, "(f8.2)");
    };
    // Phase `current` into the fields; `added`: option 1 whatever the kind.
    auto show = [&](bool added) {
        kit.Form_Select(Phases);
        on(1136, current > 1), on(1137, current > 1);
        on(1140, current < nph), on(1141, current < nph);
        on(1139, current > 0);
        for (int id : Phase_Fields) on(id, current > 0);
        on(1232, current > 0);
        on(1283, current > 0 && npatt > 0);
        // Without a phase the fields get neutral contents and the function returns, before current
        // - 1 could index below the start of the tables.
        if (current < 1) {
            kit.Form_Put_Radio(1206);
            reals.Put(1268, 0.0, "(f8.2)");
            return;
        }
        kit.Form_Caption("Phase Information: Phase " + std::to_string(current));
        const Korvel::Phase_Entry& ph = job.phase.phase[std::size_t(current - 1)];
        kit.Form_Put_Text(1239, ph.Name);
        // A kind without an option shows none: OK keeps it.
        kit.Form_Put_Option(1270, added ? 1 : Option_Of(Jbt_Values, job.stfac.phase[std::size_t(current - 1)].Jbt));
        // There is no separate flag for the automatic choice: a coefficient within 0.001 of zero
        // means it. So 0.0005 selects radio 1205 and 0.01 selects 1206.
        const bool automatic = std::fabs(ph.ATZ) <= 0.001f;
        kit.Form_Put_Radio(automatic ? 1205 : 1206);
        coefficient(automatic);
    };
    show(false);
    contribute_alone();
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        // Reacts to the two coefficient radios alone, and only when both values of the message
        // agree.
        if (m.value1 != m.value2 || (m.value1 != 1205 && m.value1 != 1206)) return;
        coefficient(kit.Form_Get_Radio(1205) == 1205);
    };
    h.button = [&](int b) {
        bool added = false;
        switch (b) {
            // The min gives 0 rather than 1 when there are no phases, which keeps current within
            // the count.
            case 1136: current = std::min(1, nph); break;
            case 1137: current = std::max(current - 1, std::min(1, nph)); break;
            case 1140: current = std::min(current + 1, nph); break;
            case 1141: current = nph; break;
            case 1138:
                // With the table full it returns instead of breaking, so the fields are not
                // redrawn and what the user has typed stays.
                if (nph >= Korvel::NPHT) return;  // nothing added
                ++nph;
                current = nph;
                // Tells show() below to offer option 1 in place of the kind found in the slot.
                added = true;
                e.st.modified = true;
                break;
            case 1139:
                if (current < 1) return;
                // A phase with others after it is removed by DELETE_PHASE, and current keeps its
                // number: deleting 2 of 4 shows phase 2 of 3. On refusal the handler returns with
                // count, fields and modified flag unchanged.
                if (current < nph) {
                    if (Korvel::DELETE_PHASE(job, current) != Korvel::Slot_Status::done) {
                        MW::Show_Error_Message(kit, e.boxes, "The phase cannot be deleted");
                        return;
                    }
                    --nph;
                } else {
                    // For the last phase lowering the count is enough. Current follows it, down to
                    // 0 when the only phase goes.
                    nph = std::max(nph - 1, 0);
                    current = nph;
                }
                e.st.modified = true;
                break;
            // Returns without show(), which would overwrite a name or coefficient typed but not
            // yet stored. The symmetry button does the same.
            case 1283: Contribution_Dialog(e, current); return;
            case 1232: {
                // The kind shown, which OK has not stored yet.
                const int option = kit.Form_Get_Option(1270);
                // Option numbers start at 1, so the range is tested before the table is indexed.
                // When no option is chosen the stored Jbt is passed on instead.
                const int jbt = option >= 1 && option <= int(Jbt_Values.size())
                                    ? Jbt_Values[std::size_t(option - 1)]
                                    : job.stfac.phase[std::size_t(current - 1)].Jbt;
                Symmetry_Dialog(e, current, jbt);
                return;
            }
            default: return;
        }
        show(added);
    };
    h.ok = [&] {
        // With no phase left there are no fields to store, and OK still closes the dialog.
        if (current > 0) {
            Korvel::Phase_Entry& ph = job.phase.phase[std::size_t(current - 1)];
            float atz = ph.ATZ;
            const bool automatic = kit.Form_Get_Radio(1205) == 1205;
            kit.Form_Read_Failed();
            // The coefficient is read only when the user provides it. It is checked before
            // anything is written, so a bad number leaves name, kind and coefficient as they were.
            if (!automatic && (!reals.Get(1268, ph.ATZ, atz) || kit.Form_Read_Failed())) {
                MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some fields are undefined"));
                return false;
            }
            std::string name = kit.Form_Get_Text(1239);
            if (name.size() > Name_Length) name.resize(Name_Length);
            ph.Name = name;
            const int option = kit.Form_Get_Option(1270);
            // Outside the range no kind was chosen and Jbt is left alone. For the coefficient
            // below, automatic keeps a stored 0.0005 but turns 12.5 into 0, so that the phase
            // opens as automatic next time.
            if (option >= 1 && option <= int(Jbt_Values.size()))
                job.stfac.phase[std::size_t(current - 1)].Jbt = Jbt_Values[std::size_t(option - 1)];
            // An automatic coefficient read back keeps a stored one too small to show.
            ph.ATZ = automatic ? (std::fabs(ph.ATZ) <= 0.001f ? ph.ATZ : 0.0f) : atz;
        }
        // Repeated here because adding or deleting may have brought the count to one since the
        // dialog opened.
        contribute_alone();
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, Phases, "dialog_phases.htm", h);
}

}  // namespace Tabrell
