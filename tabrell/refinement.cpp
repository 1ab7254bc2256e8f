// The refinement dialog 104: cycles, convergence, relaxation factors and
// reflection ordering, with a page per pattern and per phase whose buttons
// open the parameter dialogs of later issues.
#include <algorithm>
#include <cmath>

#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

// Shows form 104 and handles its messages until the user leaves it. Open_Refinement_Dialog loads
// the form and fills the common fields and the first page of both tab controls; Show_Pattern_Page
// and Show_Phase_Page fill the other pages when their tabs come up. Buttons on the pages go
// through Pattern_Button and Phase_Button to further dialogs, while OK checks the fields in one
// pass and stores them in a second. Kit calls act on the form last selected, so a page is selected
// before its controls are touched and the main form again afterwards. Patterns and phases are
// numbered from 1, with 0 for none.
constexpr int Dialog = 104;

// Gives the 1-based position of a page id in a list, or 0 when it is absent, so callers test the
// result with > 0 and subtract 1 to index the tables.
int Page_Index(const int* pages, std::size_t n, int page) {
    for (std::size_t k = 0; k < n; ++k)
        if (pages[k] == page) return int(k) + 1;
    return 0;
}
int Pattern_Of_Page(int page) { return Page_Index(Pattern_Pages.data(), Pattern_Pages.size(), page); }
int Phase_Of_Page(int page) { return Page_Index(Phase_Pages.data(), Phase_Pages.size(), page); }

// What the message loop keeps between messages: the pattern and phase whose tabs last came up.
// They stand in when the tab control reports a page that is not in the list.
struct Refinement_State {
    int pattern = 0, phase = 0;
    // Marks the pattern pages whose fields were filled from the job. OK skips the rest, because
    // their fields never received the job's values.
    std::vector<bool> filled = std::vector<bool>(Pattern_Pages.size(), false);
};

// A button id without a branch here does nothing. The test for pattern 0 has to come before the
// table is indexed with pattern - 1.
void Pattern_Button(Editor& e, int button, int pattern) {
    if (pattern < 1) return;
    const Korvel::Pattern_Entry& p = e.job->patt.pattern[std::size_t(pattern - 1)];
    const int nba = Signed_Nba(p);
    if (button == 1125 && nba == -2) return;
    // Values such as 2 or -6 open the points dialog, while 0, 1, -1 and -3 to -5 open the
    // coefficients dialog. The value -2 has to be turned away first, or it would fall into the
    // coefficients branch.
    if (button == 1125 && (nba >= 2 || nba <= -6)) Background_Points_Dialog(e, pattern);
    else if (button == 1125) Background_Coeffs_Dialog(e, pattern);
    else if (button == 1127) Instrumental_Dialog(e, pattern);
    else if (button == 1126) Microabs_Dialog(e, pattern);
}

// Buttons 1034 and 1273 need only the phase. Buttons 1346, 1383, 1396 and 1271 also need a pattern
// from the page's radio group, and do nothing when none is picked.
void Phase_Button(Editor& e, int button, int phase) {
    if (phase < 1) return;
    if (button == 1034) {
        // The sign of Jbt plays no part. An absolute value outside the list, such as 3 or 7, drops
        // the press before anything opens.
        const int j = std::abs(e.job->stfac.phase[std::size_t(phase - 1)].Jbt);
        const bool has_dialog = j == 0 || j == 2 || j == 1 || j == 4 || j == 5 || j == 6 || j == 10 || j == 15;
        if (!has_dialog) return;
    }
    // The pattern picked on the page (its radio group 1190 to 1196).
    auto picked_pattern = [&] {
        // The phase pages share the same control ids, so the page has to be selected before its
        // radio group is read.
        e.kit.Form_Select(Phase_Pages[std::size_t(phase - 1)]);
        const int picked = e.kit.Form_Get_Radio(1190);
        const int n = picked >= 1190 && picked <= 1196 ? picked - 1189 : 0;
        // Button 1193 gives 1193 - 1189 = 4; in a job with three patterns 4 is above the limit and
        // the result is 0.
        return n <= std::min(e.job->dims.NumPATT, 7) ? n : 0;
    };
    if (button == 1346) {
        if (const int pattern = picked_pattern(); pattern > 0) Microstructure_Dialog(e, phase, pattern);
        return;
    }
    if (button == 1383) {
        if (const int pattern = picked_pattern(); pattern > 0) Shift_Params_Dialog(e, phase, pattern);
        return;
    }
    if (button == 1396) {
        if (const int pattern = picked_pattern(); pattern > 0) Further_Params_Dialog(e, phase, pattern);
        return;
    }
    if (button == 1271) {
        const int pattern = picked_pattern();
        if (pattern < 1) return;
        // The same test makes Show_Phase_Page write "Intensities" on this button, so the two have
        // to change together.
        if (std::abs(e.job->phase.In_Pattern(phase, pattern).Irf) == 4) Intensities_Dialog(e, phase, pattern);
        else Profile_Params_Dialog(e, phase, pattern);
        return;
    }
    if (button == 1273) {
        Prop_Vectors_Dialog(e, phase);
        return;
    }
    if (button == 1034) Atoms_Dialog(e, phase);
}

}  // namespace

using Korvel::Kvc_Block;
// Ties job values to control ids. Filling, checking and storing all go through this one table, so
// a field added here takes part in all three.
const std::array<Field_Cell, 6> Cycle_Cells = {{{Kvc_Block::Cycle_Line, "NCY", 1045},
                                                 {Kvc_Block::Cycle_Line, "Eps", 1049},
                                                 {Kvc_Block::Cycle_Line, "R_at", 1052},
                                                 {Kvc_Block::Cycle_Line, "R_an", 1054},
                                                 {Kvc_Block::Cycle_Line, "R_pr", 1053},
                                                 {Kvc_Block::Cycle_Line, "R_gl", 1055}}};
const std::array<Field_Cell, 1> Pattern_Page_Cells = {{{Kvc_Block::Job_Line, "Ste", 1094}}};

// Joins the field tables of this dialog and of others into one list, copying the entries so that
// the result does not depend on the tables.
std::vector<Field_Cell> Bound_Field_Cells() {
    std::vector<Field_Cell> cells(Cycle_Cells.begin(), Cycle_Cells.end());
    for (std::span<const Field_Cell> more : {std::span<const Field_Cell>(Pattern_Page_Cells), std::span<const Field_Cell>(Wavelength_Cells),
                                             std::span<const Field_Cell>(Tof_Cells), std::span<const Field_Cell>(Range_Angle_Cells),
                                             std::span<const Field_Cell>(Range_Energy_Cells), std::span<const Field_Cell>(Range_Tof_Cells),
                                             std::span<const Field_Cell>(Geometry_Cells)})
        cells.insert(cells.end(), more.begin(), more.end());
    return cells;
}

// Brings up a pattern's page and fills it from the job. Without patterns, or with a number outside
// the pages, the first page's controls are disabled instead. The main form is selected on return.
void Show_Pattern_Page(Editor& e, int pattern) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    const int npatt = job.dims.NumPATT;
    if (npatt >= 1 && pattern >= 1 && pattern <= int(Pattern_Pages.size())) {
        const int page = Pattern_Pages[std::size_t(pattern - 1)];
        kit.Form_Select(Dialog);
        kit.Form_Tab_Page(1051, page);
        kit.Form_Select(page);
        const Korvel::Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
        kit.Form_Integer_Range(1094, 0, 1000);
        Put_Field_Cells(kit, job, pattern, Pattern_Page_Cells);
        // Iwg 0, 1 and 2 match buttons 1209, 1210 and 1211; with another value no button is set.
        if (p.Iwg >= 0 && p.Iwg <= 2) kit.Form_Put_Radio(1209 + p.Iwg);
        // Matches the early return for -2 in Pattern_Button.
        if (Signed_Nba(p) == -2) kit.Form_Field_State(1125, Field_State::Disabled);
        if (Korvel::Job_Values_In(job).Cry != 0)
            for (int id : {1125, 1127, 1126}) kit.Form_Field_State(id, Field_State::Disabled);
        if ((p.Job != 0 && p.Job != 2) || p.Ilo != 0) kit.Form_Field_State(1126, Field_State::Disabled);
    } else {
        kit.Form_Select(Pattern_Pages[0]);
        for (int id : {1125, 1127, 1126, 1094, 1209, 1210, 1211}) kit.Form_Field_State(id, Field_State::Disabled);
    }
    kit.Form_Select(Dialog);
}

// Brings up a phase's page, disables what does not apply to it and picks the first pattern the
// phase contributes to. The main form is selected on return.
void Show_Phase_Page(Editor& e, int phase) {
    Kit& kit = e.kit;
    const Korvel::Job_State& job = *e.job;
    const int nph = Korvel::Job_Values_In(job).Nph, npatt = std::min(job.dims.NumPATT, 7);
    const int off[] = {1271, 1346, 1383, 1396};
    if (nph >= 1 && phase >= 1 && phase <= int(Phase_Pages.size())) {
        const int page = Phase_Pages[std::size_t(phase - 1)];
        kit.Form_Select(Dialog);
        kit.Form_Tab_Page(1093, page);
        kit.Form_Select(page);
        // With three patterns this disables 1193 to 1196, the buttons for patterns 4 to 7.
        for (int i = npatt + 1; i <= 7; ++i) kit.Form_Field_State(1189 + i, Field_State::Disabled);
        int first = 0;
        for (int i = 1; i <= npatt; ++i) {
            // With contributions 0, 1, 1 button 1190 is disabled, first becomes 2 and button 1191
            // is set below.
            if (job.phase.In_Pattern(phase, i).Contribution == 0) kit.Form_Field_State(1189 + i, Field_State::Disabled);
            else if (first == 0) first = i;
        }
        // With no contributing pattern, the buttons that need one have nothing to work on.
        if (npatt == 0 || first == 0) {
            for (int id : off) kit.Form_Field_State(id, Field_State::Disabled);
        } else {
            kit.Form_Put_Radio(1189 + first);
            if (std::abs(job.phase.In_Pattern(phase, first).Irf) == 4) {
                kit.Form_Put_Text(1271, "Intensities");
                kit.Form_Field_State(1346, Field_State::Disabled);
            }
        }
        const int j = job.stfac.phase[std::size_t(phase - 1)].Jbt;
        if (std::abs(j) == 2 || std::abs(j) == 3) kit.Form_Field_State(1034, Field_State::Disabled);
    } else {
        kit.Form_Select(Phase_Pages[0]);
        for (int id : {1034, 1273, 1190, 1191, 1192, 1193, 1194, 1195, 1196, 1271, 1346, 1383, 1396})
            kit.Form_Field_State(id, Field_State::Disabled);
    }
    kit.Form_Select(Dialog);
}

// Returns false when the form does not load, and the caller then has nothing to unload.
bool Open_Refinement_Dialog(Editor& e) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    if (!kit.Form_Load(Refinement_Form(), Refinement_Pages())) return false;
    const int npatt = std::clamp(job.dims.NumPATT, 0, int(Pattern_Pages.size()));
    const Korvel::Job_Values values = Korvel::Job_Values_In(job);
    const int nph = std::clamp(values.Nph, 0, int(Phase_Pages.size()));
    // A lone phase is made to contribute to the lone pattern. This comes before Show_Phase_Page,
    // which would otherwise disable the pattern's button, and it is written at once, so Cancel
    // does not take it back.
    if (npatt == 1 && nph == 1 && job.phase.In_Pattern(1, 1).Contribution != 1) {
        job.phase.In_Pattern(1, 1).Contribution = 1;
        e.st.modified = true;
    }
    for (int k = npatt + 1; k <= int(Pattern_Pages.size()); ++k)
        kit.Form_Tab_Page_Enabled(1051, Pattern_Pages[std::size_t(k - 1)], false);
    for (int k = nph + 1; k <= int(Phase_Pages.size()); ++k)
        kit.Form_Tab_Page_Enabled(1093, Phase_Pages[std::size_t(k - 1)], false);
    kit.Form_Integer_Range(1045, 0, 100000);
    Put_Field_Cells(kit, job, 1, Cycle_Cells);
    // Dum 3 is shown by the check box alone. Values 0 to 2 become options 1 to 3, so Dum 1 shows
    // as option 2 and OK subtracts the 1 again.
    if (values.Dum == 3) {
        kit.Form_Field_State(1041, Field_State::Disabled);
        kit.Form_Put_Check(1059, true);
    } else {
        kit.Form_Put_Option(1041, std::clamp(values.Dum, 0, 2) + 1);
        kit.Form_Put_Check(1059, false);
    }
    if (values.Ias == 0) kit.Form_Put_Radio(1212);
    else if (values.Ias == 1) kit.Form_Put_Radio(1213);
    Show_Pattern_Page(e, 1);
    Show_Phase_Page(e, 1);
    kit.Form_Show(Form_Place::Semi_Modeless);
    kit.Form_Report_Changes(true, true);
    return true;
}

// Leaving by Cancel or by closing the form skips the storing of this form's fields; OK leaves the
// loop once they have all been read and stored.
void Refinement_Dialog(Editor& e) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    if (!Open_Refinement_Dialog(e)) return;
    const int npatt = std::clamp(job.dims.NumPATT, 0, int(Pattern_Pages.size()));
    const Korvel::Job_Values values = Korvel::Job_Values_In(job);
    Refinement_State r;
    r.pattern = npatt >= 1 ? 1 : 0;
    r.phase = values.Nph >= 1 ? 1 : 0;
    if (npatt >= 1) r.filled[0] = true;

    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        if (m.kind == Form_Message_Kind::Close_Request) break;
        if (m.kind == Form_Message_Kind::Push_Button && m.form == Dialog) {
            if (m.value1 == 9) {
                Show_Help(e, "dialog_refinement.htm");
                continue;
            }
            if (m.value1 == 2) break;
            if (m.value1 != 1) continue;
            // Every field read first: a field that holds no number keeps the
            // form open with a box naming it, and nothing is taken.
            kit.Form_Select(Dialog);
            // Called to drop a failure left from earlier reads, which would otherwise be blamed on
            // the fields read next.
            kit.Form_Read_Failed();
            bool failed = !Field_Cells_Read(kit, job, 1, Cycle_Cells);
            // The call stands on the left of || so that it runs, and clears the state, even when
            // failed is already true.
            failed = kit.Form_Read_Failed() || failed;
            for (int n = 1; n <= npatt && !failed; ++n) {
                if (!r.filled[std::size_t(n - 1)]) continue;
                kit.Form_Select(Pattern_Pages[std::size_t(n - 1)]);
                failed = !Field_Cells_Read(kit, job, n, Pattern_Page_Cells);
                failed = kit.Form_Read_Failed() || failed;
            }
            if (failed) {
                MW::Show_Error_Message(kit, e.boxes, With_Failed_Read(kit, "Some fields are undefined"));
                kit.Form_Read_Failed();
                kit.Form_Select(Dialog);
                continue;
            }
            kit.Form_Select(Dialog);
            Get_Field_Cells(kit, job, 1, Cycle_Cells);
            const int ordering = kit.Form_Get_Radio(1212);
            // When neither button is set, Ias keeps its value.
            if (ordering == 1212) values.Ias = 0;
            else if (ordering == 1213) values.Ias = 1;
            values.Dum = kit.Form_Get_Check(1059) ? 3 : std::max(kit.Form_Get_Option(1041) - 1, 0);
            for (int n = 1; n <= npatt; ++n) {
                if (!r.filled[std::size_t(n - 1)]) continue;
                Korvel::Pattern_Entry& p = job.patt.pattern[std::size_t(n - 1)];
                kit.Form_Select(Pattern_Pages[std::size_t(n - 1)]);
                Get_Field_Cells(kit, job, n, Pattern_Page_Cells);
                const int w = kit.Form_Get_Radio(1209);
                if (w >= 1209 && w <= 1211) p.Iwg = w - 1209;  // Iwg 3 has no button: kept
            }
            kit.Form_Select(Dialog);
            e.st.modified = true;
            break;
        }
        if (m.kind == Form_Message_Kind::Push_Button && Pattern_Of_Page(m.form) > 0) {
            kit.Form_Select(Dialog);
            // The page now showing decides the pattern, and the remembered one is used only when
            // the tab control gives no pattern page.
            const int shown = Pattern_Of_Page(kit.Form_Tab_Current(1051));
            Pattern_Button(e, m.value1, shown > 0 ? shown : r.pattern);
            kit.Form_Select(Dialog);
            continue;
        }
        if (m.kind == Form_Message_Kind::Push_Button && Phase_Of_Page(m.form) > 0) {
            kit.Form_Select(Dialog);
            const int shown = Phase_Of_Page(kit.Form_Tab_Current(1093));
            Phase_Button(e, m.value1, shown > 0 ? shown : r.phase);
            kit.Form_Select(Dialog);
            continue;
        }
        if (m.kind == Form_Message_Kind::Field_Changed && m.form == Dialog && m.value1 == 1059) {
            kit.Form_Select(Dialog);
            kit.Form_Field_State(1041, kit.Form_Get_Check(1059) ? Field_State::Disabled : Field_State::Enabled);
            continue;
        }
        if (m.kind == Form_Message_Kind::Tab_Changed) {
            // Both tab controls report here; the list that holds the new page id tells which of
            // them moved.
            if (const int n = Pattern_Of_Page(m.value2); n > 0) {
                r.pattern = n;
                Show_Pattern_Page(e, n);
                // The guard keeps pages without a pattern unmarked, so OK does not read them.
                if (n <= npatt) r.filled[std::size_t(n - 1)] = true;
            } else if (const int f = Phase_Of_Page(m.value2); f > 0) {
                r.phase = f;
                Show_Phase_Page(e, f);
            }
            kit.Form_Select(Dialog);
        }
    }
    kit.Form_Select(Dialog);
    kit.Form_Report_Changes(false, false);
    kit.Form_Unload();
}

}  // namespace Tabrell
