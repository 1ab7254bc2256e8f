// Dialog 107, the patterns of the job one at a time (walk, add, delete,
// weight), with dialog 118, the background kind of a pattern, and dialog
// 119, its excluded regions.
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

// Each number is the id of a form template below and is passed again to Run_Dialog_Frame; 107 and
// 118 also go to Form_Select, which makes the form current again after a message box, file choice
// or sub-dialog.
constexpr int Patterns = 107, Background = 118, Excluded = 119;
// Usual upper limit of the region spin. It is not a cap on the data: a pattern that already holds
// 30 regions gets a limit of 30.
constexpr int Max_Regions_Shown = 25;
using K = Form_Control_Kind;

// The buttons of the sub-dialogs of the current pattern.
constexpr std::array<int, 5> Sub_Buttons = {1022, 1133, 1134, 1039, 1129};

// Radios of dialog 118 in their order, with the kind each shows.
constexpr std::array<std::pair<int, int>, 9> Background_Radios = {
    {{1067, 0}, {1070, -3}, {1071, -1}, {1072, -4}, {1073, -2}, {1074, 1}, {1075, 10}, {1076, -10}, {1077, -5}}};


// Grid 1182 with n regions, off for none.
void Region_Rows(Kit& kit, int n) {
    // With no regions the grid is switched off and its rows are left as they were, so the row
    // calls never see a count of zero.
    kit.Form_Field_State(1182, n > 0 ? Field_State::Enabled : Field_State::Disabled);
    if (n <= 0) return;
    kit.Grid_Rows(1182, n);
    for (int i = 1; i <= n; ++i) kit.Grid_Label_Row(1182, i, "Region " + std::to_string(i));
}

}  // namespace

// Kinds of 2 and above, and of -6 and below, are whole ranges that share one radio, so they are
// tested before the table: 37 gives 1075, -12 gives 1076. The table covers each value from -5 to
// 1, for example -3 gives 1070, so the final return is a fallback that these values do not reach.
int Background_Radio(int nba) {
    if (nba >= 2) return 1075;
    if (nba <= -6) return 1076;
    for (const auto& [radio, kind] : Background_Radios)
        if (kind == nba) return radio;
    return 1067;
}

// Reverse of Background_Radio, which needs the old kind because radios 1075 and 1076 stand for
// ranges. An old value already in the range is kept: 1075 with 37 stays 37, while 1075 with 0
// becomes 10. An id that is not in the table leaves the kind unchanged.
int Background_Kind(int radio, int nba) {
    if (radio == 1075) return nba >= 2 ? nba : 10;
    if (radio == 1076) return nba <= -6 ? nba : -10;
    for (const auto& [r, kind] : Background_Radios)
        if (r == radio) return kind;
    return nba;
}

// The ids 1136 to 1141 must stay contiguous and keep to walking, adding and deleting, because
// Patterns_Dialog tests them as a range to decide when the weight has to be stored first.
Form_Template Patterns_Form() {
    Form_Template t;
    t.id = Patterns;
    t.caption = "Patterns Information";
    t.width = 330;
    t.height = 150;
    t.controls = {Form_Item(1035, K::Label, "Pattern: 0/0", 6, 8, 80, 10),
                  Form_Item(1131, K::Label, "Weight:", 180, 8, 40, 10),
                  Form_Item(1132, K::Edit_Field, "", 224, 6, 50, 14),
                  Form_Item(1136, K::Push_Button, "First Pattern", 6, 28, 100, 16),
                  Form_Item(1137, K::Push_Button, "Previous Pattern", 6, 48, 100, 16),
                  Form_Item(1138, K::Push_Button, "Add Pattern", 6, 68, 100, 16),
                  Form_Item(1139, K::Push_Button, "Delete Pattern", 6, 88, 100, 16),
                  Form_Item(1140, K::Push_Button, "Next Pattern", 112, 28, 100, 16),
                  Form_Item(1141, K::Push_Button, "Last Pattern", 112, 48, 100, 16),
                  Form_Item(1022, K::Push_Button, "Data file/Peak shape", 220, 28, 104, 16),
                  Form_Item(1133, K::Push_Button, "Background Type", 220, 48, 104, 16),
                  Form_Item(1134, K::Push_Button, "Excluded Regions", 220, 68, 104, 16),
                  Form_Item(1039, K::Push_Button, "Geometry/IRF", 220, 88, 104, 16),
                  Form_Item(1129, K::Push_Button, "User Scatt. Factors", 220, 108, 104, 16)};
    // Comes after the assignment to the control list, which would replace whatever the list held
    // before.
    Add_Ok_Cancel(t, 130);
    return t;
}

// Adding, deleting and walking act on the job at once, while OK stores the weight still on screen
// and settles the layout flag. After each handled button show() rebuilds the form from the job, so
// the job is the one source of what is displayed.
void Patterns_Dialog(Editor& e) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    // A reference, so a change of the count here is a change of the job itself.
    int& npatt = job.dims.NumPATT;
    auto& weight = job.kvc_frame.Pattern_Weight;
    if (!kit.Form_Load(Patterns_Form())) return;
    Shown_Fields reals(kit);
    kit.Form_Real_Range(1132, 0.0, 1.0, 0.01, 0.1);
    // Numbered from 1, with 0 meaning that the job has no pattern. Entries of the weight table are
    // therefore found at current - 1, and code that indexes must first rule out 0.
    int current = npatt >= 1 ? 1 : 0;
    bool first_added = false;  // the first pattern added opens the background whatever Cry
    auto on = [&](int id, bool enabled) { kit.Form_Field_State(id, enabled ? Field_State::Enabled : Field_State::Disabled); };
    // The buttons and the weight by the rule of the current pattern.
    auto show = [&] {
        kit.Form_Select(Patterns);
        kit.Form_Put_Text(1035, "Pattern: " + std::to_string(current) + "/" + std::to_string(npatt));
        on(1136, current > 1), on(1137, current > 1);
        on(1140, current < npatt), on(1141, current < npatt);
        on(1139, current > 0);
        // Switches the five buttons by the pattern count alone; the Cry rule on the next line must
        // come after it, or this loop would enable the background button again.
        for (int b : Sub_Buttons) on(b, npatt >= 1);
        if (npatt >= 1 && Korvel::Job_Values_In(job).Cry != 0 && !first_added) on(1133, false);
        // A lone pattern has an editable weight only when the job is not in the single-pattern
        // layout; from two patterns on the field is open whatever that flag says.
        const bool weighted = npatt > 1 || (npatt == 1 && !job.kvc_frame.Single_Pattern_Layout);
        on(1132, weighted);
        if (current > 0 && std::size_t(current) <= weight.size())
            reals.Put(1132, weight[std::size_t(current - 1)], "(f6.4)");
    };
    // The weight of the pattern being left; false (with the message) when
    // the field holds no number.
    auto keep_weight = [&] {
        // Nothing to keep without a pattern or with the field switched off. Returning true here
        // lets the user walk on and press OK in those cases.
        if (current < 1 || kit.Form_Get_Field_State(1132) != Field_State::Enabled) return true;
        // The result is dropped on purpose: the call comes before the read so that a failure left
        // by an earlier one is not taken for a bad weight.
        kit.Form_Read_Failed();
        float w = 0;
        float& stored = weight[std::size_t(current - 1)];
        if (reals.Get(1132, stored, w) && !kit.Form_Read_Failed()) {
            // The number is read into a local first, so a failed read leaves the stored weight as
            // it was.
            stored = w;
            return true;
        }
        MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some fields are undefined"));
        kit.Form_Select(Patterns);
        return false;
    };
    show();
    Frame_Handlers h;
    h.button = [&](int b) {
        // Covers Delete as well as the walking buttons and Add, so an unreadable weight stops all
        // six before the current pattern changes.
        const bool leaves = (b >= 1136 && b <= 1141);
        if (leaves && !keep_weight()) return;
        switch (b) {
            case 1136: current = 1; break;
            case 1137: current = std::max(current - 1, 1); break;
            case 1140: current = std::min(current + 1, npatt); break;
            case 1141: current = npatt; break;
            case 1138:
                // job.npatt is the number of slots and npatt the number in use; despite the
                // similar names they are different values.
                if (npatt < job.npatt) {  // at the last slot nothing is added
                    // Has to be worked out before the count goes up, since it looks for a count of
                    // 0. Once true it stays true until the dialog closes, so later patterns do not
                    // withdraw the background button.
                    first_added = first_added || npatt == 0;
                    ++npatt;
                    current = npatt;
                    weight[std::size_t(current - 1)] = 1.0f;
                    e.st.modified = true;
                }
                break;
            case 1139:
                if (current < 1) break;
                // A pattern with others after it goes through DELETE_PATTERN, and current keeps
                // its number: deleting 2 of 3 shows 2/2. On refusal the break leaves the whole
                // switch, so neither the count nor the modified flag is touched.
                if (current < npatt) {
                    // The count falls only when the pattern was removed.
                    if (Korvel::DELETE_PATTERN(job, current) != Korvel::Slot_Status::done) {
                        MW::Show_Error_Message(kit, e.boxes, "The pattern cannot be deleted");
                        break;
                    }
                    --npatt;
                } else {
                    // The last pattern is dropped by lowering the count, with no call to move
                    // entries. Current follows it down: 3/3 becomes 2/2, and 1/1 becomes 0/0,
                    // which disables Delete.
                    npatt = std::max(npatt - 1, 0);
                    current = npatt;
                }
                e.st.modified = true;
                break;
            case 1133: Background_Dialog(e, current); break;
            case 1134: Excluded_Regions_Dialog(e, current); break;
            case 1022: Profile_Data_Dialog(e, current); break;
            case 1039: Geometry_Dialog(e, current); break;
            case 1129: Scattering_Sets_Dialog(e, current); break;
            default: return;
        }
        // Also runs after a sub-dialog returns, to select form 107 again and bring buttons and
        // fields into line with the job.
        show();
    };
    h.ok = [&] {
        if (!keep_weight()) return false;
        // Any count other than one, zero included, ends the single-pattern layout. It is not set
        // again here, so a job later reduced to one pattern keeps an editable weight.
        if (npatt != 1) job.kvc_frame.Single_Pattern_Layout = false;
        return true;
    };
    // The handlers hold references to the locals of this function, so they are valid only while
    // this call is running.
    Run_Dialog_Frame(e, Patterns, "dialog_patterns.htm", h);
}

// The radio ids have to agree with Background_Radios, which turns them into stored kinds; a radio
// added here without an entry there would leave the kind unchanged on OK.
Form_Template Background_Form() {
    Form_Template t;
    t.id = Background;
    t.caption = "Background Type";
    t.width = 360;
    t.height = 230;
    t.controls = {Form_Item(1066, K::Group_Box, "Background", 6, 4, 348, 150),
                  Form_Item(1067, K::Radio_Button, " 6-Coefficients polynomial function", 12, 14, 330, 12),
                  Form_Item(1070, K::Radio_Button, "12-Coefficients polynomial function", 12, 28, 330, 12),
                  Form_Item(1071, K::Radio_Button, "Debye-like (12-coeff.)+ polynomial functions (6-coefficients)", 12,
                            42, 330, 12),
                  Form_Item(1072, K::Radio_Button, "12-Coefficients Fourier-cosine series", 12, 56, 330, 12),
                  Form_Item(1073, K::Radio_Button, "Fourier Filtering", 12, 70, 330, 12),
                  Form_Item(1074, K::Radio_Button, "Background File transformed by 4-coefficients expression", 12, 84,
                            330, 12),
                  Form_Item(1075, K::Radio_Button,
                            "Linear Interpolation between a set background points with refinable heights", 12, 98, 330, 12),
                  Form_Item(1076, K::Radio_Button, "Interpolation by cubic splines", 12, 112, 330, 12),
                  Form_Item(1077, K::Radio_Button, "Chebychev Polynomial (24 coefficients)", 12, 126, 330, 12),
                  Form_Item(1179, K::Label, "Origin of the polynomial:", 6, 160, 150, 10),
                  Form_Item(1180, K::Edit_Field, "", 160, 158, 60, 14),
                  Form_Item(1111, K::Label, "Number of points taken for Fourier Filter:", 6, 176, 150, 10),
                  Form_Item(1112, K::Real_Spin, "", 160, 174, 60, 14),
                  Form_Item(1178, K::Edit_Field, "", 6, 192, 240, 14),
                  Form_Item(1105, K::Push_Button, "Browse...", 250, 191, 50, 16)};
    Add_Ok_Cancel(t, 210);
    return t;
}

// Edits one pattern, numbered from 1, and returns without opening a form when Pattern_In_Use gives
// null. The pattern is written in the OK handler, after all the reads have succeeded.
void Background_Dialog(Editor& e, int pattern) {
    Kit& kit = e.kit;
    Korvel::Pattern_Entry* const in_use = Pattern_In_Use(e, pattern);
    if (!in_use) return;
    Korvel::Pattern_Entry& p = *in_use;
    if (!kit.Form_Load(Background_Form())) return;
    Shown_Fields reals(kit);
    kit.Form_Real_Range(1112, 0.0, 100000.0, 0.5, 5.0);
    // All three start disabled; follow() then opens those that belong to the chosen radio.
    for (int id : {1112, 1178, 1105}) kit.Form_Field_State(id, Field_State::Disabled);
    reals.Put(1180, p.Bkpos, "(f10.3)");
    // The kind as it was on opening. OK hands it to Background_Kind, so trying other radios and
    // coming back to 1075 or 1076 still restores the original number.
    const int nba = Signed_Nba(p);
    auto follow = [&](int radio) {
        auto on = [&](int id, bool b) { kit.Form_Field_State(id, b ? Field_State::Enabled : Field_State::Disabled); };
        on(1112, radio == 1073);
        on(1178, radio == 1074), on(1105, radio == 1074);
    };
    kit.Form_Put_Radio(Background_Radio(nba));
    // The window is filled in only for a pattern that already uses Fourier filtering, the one kind
    // for which the field starts enabled.
    if (nba == -2) reals.Put(1112, p.Fourier_Window, "(f10.2)");
    follow(Background_Radio(nba));
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        // Messages whose two values differ are ignored. The choice is then read through 1067, the
        // first radio of the group, whichever radio sent the message.
        if (m.value1 == m.value2 && m.value1 >= 1067 && m.value1 <= 1077) follow(kit.Form_Get_Radio(1067));
    };
    h.button = [&](int b) {
        if (b != 1105) return;
        const File_Choice c = kit.Select_Open_File({"Korvel Input Files", "Name of Background Data File|*.bac|", "", ""});
        // Done before the test for a cancelled choice, so form 118 is current again either way.
        kit.Form_Select(Background);
        if (!c.confirmed) return;
        const std::string name = With_Extension(c.path, ".bac");
        kit.Form_Put_Text(1178, name);
    };
    h.ok = [&] {
        kit.Form_Read_Failed();
        const int radio = kit.Form_Get_Radio(1067);
        float bkpos = 0, window = p.Fourier_Window;
        bool ok = reals.Get(1180, p.Bkpos, bkpos);
        // The window counts only under radio 1073, so an empty disabled field cannot block OK. The
        // read stands before "&& ok" so that it runs even when the origin has already failed.
        if (radio == 1073) ok = reals.Get(1112, p.Fourier_Window, window) && ok;
        if (kit.Form_Read_Failed() || !ok) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some fields are undefined"));
            return false;
        }
        // From here on nothing can fail, so the pattern is never left half updated.
        p.Bkpos = bkpos;
        // With no radio chosen the stored kind stays as it is.
        if (radio != 0) Set_Signed_Nba(p, Background_Kind(radio, nba));
        if (radio == 1073) p.Fourier_Window = window;
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, Background, "dialog_patbackground.htm", h);
}

Form_Template Excluded_Regions_Form(int pattern) {
    Form_Template t;
    t.id = Excluded;
    t.caption = "Exclude Regions: " + Pattern_Word(pattern);
    t.width = 240;
    t.height = 200;
    Form_Control grid = Form_Item(1182, K::Grid, "", 6, 26, 228, 150);
    Grid_Column low, high;
    low.title = "Low limit", low.kind = Grid_Column_Kind::Real, low.format = "(f12.2)", low.width = 70;
    // The copy takes over kind, format and width, so both limits look alike and only the title has
    // to be changed.
    high = low;
    high.title = "High limit";
    grid.columns = {low, high};
    t.controls = {Form_Item(1185, K::Label, "Number of excluded Regions:", 6, 8, 120, 10),
                  Form_Item(1181, K::Integer_Spin, "", 130, 6, 40, 14),
                  grid};
    Add_Ok_Cancel(t, 180);
    return t;
}

// Loads and fills the form for Excluded_Regions_Dialog. The caller owns the Shown_Fields because
// the cells put here are read back through the same object on OK. False means there is nothing to
// run.
bool Open_Excluded_Regions_Dialog(Editor& e, int pattern, Shown_Fields& reals) {
    Kit& kit = e.kit;
    Korvel::Pattern_Entry* const in_use = Pattern_In_Use(e, pattern);
    if (!in_use) return false;
    Korvel::Pattern_Entry& p = *in_use;
    if (!kit.Form_Load(Excluded_Regions_Form(pattern))) return false;
    // A model with more regions than the dialog offers keeps them all.
    const int room = int(p.Exc_Low.size());
    kit.Form_Field_Colour(1181, Count_Spin_Colour);
    // The limit is the present count, but at least 25 and at most the slots there are: 3 regions
    // give 25, 30 give 30. std::clamp requires its lower bound not to exceed the upper, so the
    // arrays need 25 slots or more.
    kit.Form_Integer_Range(1181, 0, std::clamp(p.Nex, Max_Regions_Shown, room));
    const int nex = std::clamp(p.Nex, 0, room);
    kit.Form_Put_Integer(1181, nex);
    // The rows have to exist before the loop fills their cells.
    Region_Rows(kit, nex);
    for (int i = 1; i <= nex; ++i) {
        reals.Put_Cell(1182, 1, i, p.Exc_Low[std::size_t(i - 1)], "(f12.2)");
        reals.Put_Cell(1182, 2, i, p.Exc_High[std::size_t(i - 1)], "(f12.2)");
    }
    return true;
}

void Excluded_Regions_Dialog(Editor& e, int pattern) {
    Kit& kit = e.kit;
    Shown_Fields reals(kit);
    if (!Open_Excluded_Regions_Dialog(e, pattern, reals)) return;
    // The index is valid because opening has succeeded, which requires the pattern to be in use.
    Korvel::Pattern_Entry& p = e.job->patt.pattern[std::size_t(pattern - 1)];
    const int room = int(p.Exc_Low.size());
    auto rows = [&](int n) { Region_Rows(kit, n); };
    auto count = [&] {
        int n = 0;
        // An unreadable spin counts as 0 and a large one is cut to the slots, so the result can be
        // used directly as a row count and loop limit.
        if (!kit.Form_Get_Integer(1181, n)) n = 0;
        return std::clamp(n, 0, room);
    };
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        if (m.value2 != 1181) return;
        rows(count());
        // Clears a failure caused by a half-typed count, which is no error until OK is pressed.
        kit.Form_Read_Failed();
    };
    h.ok = [&] {
        kit.Form_Read_Failed();
        const int n = count();
        // Needed because count() turns an unreadable spin into 0; without this test OK would store
        // that as "no regions".
        if (kit.Form_Read_Failed()) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some fields are undefined"));
            return false;
        }
        // Working copies take the new limits, so one bad cell leaves the pattern untouched. Slots
        // beyond n keep their old values: going from 5 regions to 3 rewrites the first three and
        // lowers Nex.
        auto low = p.Exc_Low, high = p.Exc_High;
        bool ok = true;
        for (int i = 1; i <= n; ++i) {
            const std::size_t k = std::size_t(i - 1);
            // Each read stands before "&& ok", so one failure does not skip the cells that follow.
            ok = reals.Get_Cell(1182, 1, i, p.Exc_Low[k], low[k]) && ok;
            ok = reals.Get_Cell(1182, 2, i, p.Exc_High[k], high[k]) && ok;
        }
        if (kit.Form_Read_Failed() || !ok) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Cells are undefined. Please check it!"));
            return false;
        }
        p.Nex = n;
        p.Exc_Low = low, p.Exc_High = high;
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, Excluded, "dialog_patexcludereg.htm", h);
}

}  // namespace Tabrell
