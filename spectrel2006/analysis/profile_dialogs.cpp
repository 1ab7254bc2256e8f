// The Profiles menu's dialogs: delete, sort, offset and scale the chosen
// profiles, the cascade shift, the normalisation to one monitor, the focus
// of the 2D view, the shown profiles and the playing of the profiles one
// after another on a timer.
#include <algorithm>
#include <cmath>
#include <limits>

#include "math/fixed_format.hpp"
#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"

namespace Spectrel2006 {

using LTCX_Message_Windows::Show_Error_Message;
using LTCX_UI::Control_Kind;
using LTCX_UI::Dialog_Template;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Form_Place;

namespace {

// Starting value for a minimum search, and negated for a maximum search, so the first finite point
// compared replaces both.
constexpr float Huge = 3.4028235e38f;

// The form number is compared as well as the control id, because several forms here give the same
// ids, such as 1 and 2, to their own buttons.
bool Is_Button(const Form_Message& m, int form, int id) {
    return m.kind == Form_Message_Kind::Push_Button && m.form == form && m.value1 == id;
}
// A close request counts whatever form number it carries; the form is checked only for the button.
// Forms whose closing button has another id pass that id as cancel.
bool Ends(const Form_Message& m, int form, int cancel) {
    return m.kind == Form_Message_Kind::Close_Request || Is_Button(m, form, cancel);
}

// Rebuilds the stored limits by scanning the points. With x_too false the x range is left alone,
// which suits a change that touched y only. With no points the limits stay inverted, minimum at
// Huge and maximum at -Huge.
void Data_Limits(Diffraction_Pattern& d, bool x_too) {
    float xl = Huge, xh = -Huge, yl = Huge, yh = -Huge;
    for (int k = 0; k < d.npts; ++k) {
        xl = std::min(xl, d.x[std::size_t(k)]), xh = std::max(xh, d.x[std::size_t(k)]);
        yl = std::min(yl, d.y[std::size_t(k)]), yh = std::max(yh, d.y[std::size_t(k)]);
    }
    if (x_too) d.x_min = xl, d.x_max = xh;
    d.y_min = yl, d.y_max = yh;
}

// Builds a dialog with one labelled edit field per pair, stacked 16 units apart, with OK as id 1
// and Cancel as id 2 below. Four fields take y from 5 to 69, so the buttons sit at 74 and the
// height becomes 94. Callers read a field back by the id they passed in.
Dialog_Template Modal(int id, std::string caption, std::vector<std::pair<int, std::string>> fields) {
    Dialog_Template t;
    t.id = id;
    t.caption = std::move(caption);
    t.width = 200;
    int y = 5;
    for (auto& [fid, label] : fields) {
        // The label gets the field's id plus 10000, so the two controls of a row stay distinct and
        // field ids within one dialog must not differ by that amount.
        t.controls.push_back({fid + 10000, Control_Kind::Label, label, 5, y + 2, 100, 10});
        t.controls.push_back({fid, Control_Kind::Edit_Field, "", 110, y, 80, 12});
        y += 16;
    }
    t.controls.push_back({1, Control_Kind::Default_Push_Button, "OK", 80, y + 5, 50, 14});
    t.controls.push_back({2, Control_Kind::Push_Button, "Cancel", 140, y + 5, 50, 14});
    t.height = y + 25;
    return t;
}

// Starts from 0, so a read that stores nothing yields 0. Callers that must tell a bad entry from a
// real 0 run Dialog_Wait_For_Numbers first.
double Real_Of(Kit& kit, int id) {
    double v = 0;
    kit.Dialog_Get_Real(id, v);
    return v;
}

// The common selection grid of the offset, scaling and region dialogs.
void Fill_Selection_Grid(Kit& kit, const Profile_Store& st, int grid) {
    // Rows and columns are numbered from 1 while the store's vectors start at 0, hence the i - 1
    // below.
    kit.Grid_Rows(grid, st.nperfiles);
    for (int i = 1; i <= st.nperfiles; ++i) {
        const Profile_Info& pi = *st.info[std::size_t(i - 1)];
        kit.Grid_Label_Row(grid, i, std::to_string(i));
        kit.Grid_Put_Text(grid, 1, i, Trim(pi.file_name));
        kit.Grid_Put_Text(grid, 2, i, Trim(pi.profile_kind));
        kit.Grid_Put_Check(grid, 3, i, false);
        // Profiles of this kind cannot be ticked by hand; the Select all button of
        // Selection_Dialog applies the same test, and the two must agree.
        if (Is_Profile_File_Kind(pi.profile_kind)) kit.Grid_Cell_State(grid, 3, i, LTCX_UI::Field_State::Disabled);
    }
}

}  // namespace

// ------------------------------------------------------------ delete

void Delete_Profiles(Kit& kit, S_State& s) {
    Profile_Store& st = s.store;
    const int n = st.nperfiles;
    // With no profiles there is nothing to list, so no form is loaded. Past this point n stays
    // valid for the whole dialog, since the store changes only just before the return.
    if (n == 0) return;
    Form_Template t;
    t.id = 138;
    t.caption = "Delete profiles";
    t.width = 320;
    t.height = 200;
    t.controls = {Form_Grid(1220,
                            {Grid_Col("Filename", Grid_Column_Kind::Text, 100),
                             Grid_Col("Del", Grid_Column_Kind::Check_Box, 20), Grid_Col("Type", Grid_Column_Kind::Text, 30),
                             Grid_Col("Scat Var", Grid_Column_Kind::Text, 40),
                             Grid_Col("Title", Grid_Column_Kind::Text, 120)},
                            5, 5, 310, 160),
                  Form_Ctl(1409, Form_Control_Kind::Push_Button, "Select all", 5, 175, 60, 14),
                  Form_Ctl(1410, Form_Control_Kind::Push_Button, "Deselect all", 70, 175, 60, 14),
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 200, 175, 50, 14),
                  Form_Ctl(2, Form_Control_Kind::Push_Button, "Cancel", 260, 175, 50, 14)};
    kit.Form_Load(t);
    kit.Grid_Rows(1220, n);
    for (int i = 1; i <= n; ++i) {
        kit.Grid_Label_Row(1220, i, std::to_string(i));
        kit.Grid_Put_Text(1220, 1, i, Trim(st.Info(i).file_name));
        kit.Grid_Put_Check(1220, 2, i, false);
        kit.Grid_Put_Text(1220, 3, i, Trim(st.Info(i).profile_kind));
        kit.Grid_Put_Text(1220, 4, i, Trim(st.Data(i).scattering_variable));
        kit.Grid_Put_Text(1220, 5, i, Trim(st.Data(i).title));
    }
    kit.Form_Show(Form_Place::Semi_Modeless);
    std::vector<char> del;
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        // The grid and field calls name no form, so the dialog is made the current one again after
        // each wait.
        kit.Form_Select(138);
        // The form is semi-modeless, so the main window can need repainting while it is open; that
        // message arrives here with form 0.
        if (m.kind == Form_Message_Kind::Expose && m.form == 0) {
            Plot_Refresh(kit, s);
            continue;
        }
        if (Ends(m, 138, 2)) break;
        if (Is_Button(m, 138, 1409) || Is_Button(m, 138, 1410)) {
            // One loop serves both buttons: the comparison gives true for Select all and false for
            // Deselect all.
            for (int i = 1; i <= n; ++i) kit.Grid_Put_Check(1220, 2, i, m.value1 == 1409);
            continue;
        }
        if (!Is_Button(m, 138, 1)) continue;
        // Flags, count and list are rebuilt on each OK, so ticks changed after a No answer are
        // read afresh.
        del.assign(std::size_t(n), 0);
        int count = 0;
        std::string list;
        for (int i = 1; i <= n; ++i)
            if (kit.Grid_Get_Check(1220, 2, i)) {
                del[std::size_t(i - 1)] = 1, ++count;
                list += Trim(st.Info(i).file_name) + "\r";
            }
        // OK with nothing ticked ends the dialog as Cancel does, leaving the store unchanged.
        if (count == 0) break;
        std::string text = "The following profiles will be delete:\r\r" + list + "\rAre you sure?";
        LTCX_UI::Message_Box box{text, "Warning", LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question, 2};
        // Any answer but Yes returns to the form, which is still loaded with its ticks.
        if (kit.Show_Message_Box(box) != LTCX_UI::Answer::Yes) continue;
        kit.Form_Select(138);
        kit.Form_Unload();
        // Removing every profile goes through the full close and the mode reset; Compact_Profiles
        // is used only when at least one profile stays.
        if (count == n) {
            Close_All_Profiles(kit, s);
            Set_Mode_None(kit, s);
        } else {
            Compact_Profiles(st, del);
        }
        return;
    }
    kit.Form_Select(138);
    kit.Form_Unload();
}

// Closes the gaps left by deleted profiles while keeping the order of the rest. The caller
// supplies one flag per profile, nonzero meaning delete. With four profiles and flags 0,1,0,1,
// profiles 1 and 3 end in slots 0 and 1, the records of 2 and 4 are reset into slots 2 and 3, and
// nperfiles becomes 2.
void Compact_Profiles(Profile_Store& st, std::span<const char> del) {
    const int n = std::min<int>(st.nperfiles, int(del.size()));
    int kept = 0, prf = 0;
    // Kept records slide down by their handles; the deleted ones go past the end.
    std::vector<std::unique_ptr<Diffraction_Pattern>> gone_d;
    // The two lists are filled in step, so entry k of both belongs to the same deleted profile.
    std::vector<std::unique_ptr<Profile_Info>> gone_i;
    for (int i = 0; i < n; ++i) {
        if (del[std::size_t(i)]) {
            if (i == 0) st.Fit_Shown = false;  // the fitted slot leaves
            // The record is moved out before a later kept one lands in its slot; otherwise that
            // assignment would destroy it and leave too few records to refill the tail.
            gone_d.push_back(std::move(st.data[std::size_t(i)]));
            gone_i.push_back(std::move(st.info[std::size_t(i)]));
            continue;
        }
        // The active number counts from 1, so it becomes kept + 1, taken before kept is advanced.
        // If profile 3 is active and profile 2 goes, kept is 1 here and the new number is 2.
        if (i + 1 == st.ProfilePRFactive) prf = kept + 1;
        // Until the first deletion kept equals i and the record is moved onto itself, which
        // unique_ptr allows without losing its object.
        st.data[std::size_t(kept)] = std::move(st.data[std::size_t(i)]);
        st.info[std::size_t(kept)] = std::move(st.info[std::size_t(i)]);
        // The shown flag and the two styles are stored by slot, not in the record, so they must be
        // carried along or a profile would take on its neighbour's look.
        st.Profile_Shown[std::size_t(kept)] = st.Profile_Shown[std::size_t(i)];
        st.Profile_Calc_Style[std::size_t(kept)] = st.Profile_Calc_Style[std::size_t(i)];
        st.Profile_Diff_Style[std::size_t(kept)] = st.Profile_Diff_Style[std::size_t(i)];
        ++kept;
    }
    // Deleted records are reset and reused rather than freed, so every slot up to the old count
    // holds an object again. Their number equals n - kept, so they fill the tail exactly.
    for (std::size_t k = 0; k < gone_d.size(); ++k) {
        const std::size_t slot = std::size_t(kept) + k;
        Init_Profile_Data(*gone_d[k]);
        Init_Profile_Info(*gone_i[k]);
        st.data[slot] = std::move(gone_d[k]);
        st.info[slot] = std::move(gone_i[k]);
        st.Profile_Shown[slot] = 1;
        st.Profile_Calc_Style[slot] = st.Profile_Diff_Style[slot] = 0;
    }
    st.nperfiles = kept;
    // If the active profile was among the deleted ones, prf is still 0, and the next line then
    // drops PRF_Loaded too.
    st.ProfilePRFactive = prf;
    st.PRF_Loaded = st.PRF_Loaded && prf != 0;
}

// ------------------------------------------------------------ sort

void Fill_Sort_Grid(Kit& kit, const S_State& s, std::span<const float> custom) {
    const Profile_Store& st = s.store;
    kit.Grid_Rows(1290, st.nperfiles);
    for (int i = 1; i <= st.nperfiles; ++i) {
        const Diffraction_Pattern& d = *st.data[std::size_t(i - 1)];
        kit.Grid_Label_Row(1290, i, std::to_string(i));
        kit.Grid_Put_Text(1290, 1, i, Trim(st.info[std::size_t(i - 1)]->file_name));
        kit.Grid_Put_Text(1290, 2, i, Trim(d.title));
        kit.Grid_Put_Real(1290, 3, i, d.temp_sample, "(F8.2)");
        // A row past the end of custom shows its own row number, so an empty span gives 1, 2, 3
        // and so on.
        kit.Grid_Put_Real(1290, 4, i, i <= int(custom.size()) ? custom[std::size_t(i - 1)] : float(i), "(F8.1)");
    }
}

// Sorts by the temperature or custom column as it stands in the grid, not by the stored values.
// The form stays open after Apply, so sorts can follow one another until Return or a close
// request.
void Sort_Profiles(Kit& kit, S_State& s) {
    Profile_Store& st = s.store;
    Form_Template t;
    t.id = 142;
    t.caption = "Sorting profiles";
    t.width = 320;
    t.height = 220;
    t.controls = {Form_Grid(1290,
                            {Grid_Col("Filename", Grid_Column_Kind::Text, 100), Grid_Col("Title", Grid_Column_Kind::Text, 100),
                             Grid_Col("Temp", Grid_Column_Kind::Real, 40, "(F8.2)"),
                             Grid_Col("Custom", Grid_Column_Kind::Real, 40, "(F8.1)")},
                            5, 5, 310, 140),
                  Form_Ctl(1020, Form_Control_Kind::Radio_Button, "Filename", 5, 150, 60, 10),
                  Form_Ctl(1021, Form_Control_Kind::Radio_Button, "Title", 5, 162, 60, 10),
                  Form_Ctl(1022, Form_Control_Kind::Radio_Button, "Temperature", 5, 174, 60, 10),
                  Form_Ctl(1023, Form_Control_Kind::Radio_Button, "Custom field", 5, 186, 60, 10),
                  Form_Ctl(1024, Form_Control_Kind::Label, {}, 70, 150, 2, 2),
                  Form_Ctl(1229, Form_Control_Kind::Radio_Button, "Ascending", 80, 150, 60, 10),
                  Form_Ctl(1291, Form_Control_Kind::Radio_Button, "Descending", 80, 162, 60, 10),
                  Form_Ctl(1320, Form_Control_Kind::Push_Button, "Apply", 200, 200, 50, 14),
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "Return", 260, 200, 50, 14)};
    kit.Form_Load(t);
    const int n = st.nperfiles;
    std::vector<float> custom(static_cast<std::size_t>(n)), key(static_cast<std::size_t>(n));
    // The custom keys start as the current positions, so an untouched custom column sorted
    // ascending asks for the present order and descending for its reverse.
    for (int i = 0; i < n; ++i) custom[std::size_t(i)] = float(i + 1);
    Fill_Sort_Grid(kit, s, custom);
    kit.Grid_Cell_State(1290, 3, 1, LTCX_UI::Field_State::Read_Only);
    // Filename and title cannot be chosen, which leaves the two numeric columns that the key loop
    // below knows how to read.
    kit.Form_Field_State(1020, LTCX_UI::Field_State::Disabled);
    kit.Form_Field_State(1021, LTCX_UI::Field_State::Disabled);
    kit.Form_Put_Radio(1022);
    kit.Form_Put_Radio(1229);
    kit.Form_Show(Form_Place::Semi_Modeless);
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(142);
        if (m.kind == Form_Message_Kind::Expose && m.form == 0) {
            Plot_Refresh(kit, s);
            continue;
        }
        // Return carries id 1 on this form, so 1 is passed as the closing button; sorting hangs on
        // id 1320 instead.
        if (Ends(m, 142, 1) || Is_Button(m, 142, 2)) break;
        if (!Is_Button(m, 142, 1320)) continue;
        // A radio group is queried through one of its members and answers with the id of the
        // chosen one. 1023 selects the custom column, and anything else falls to the temperature
        // column.
        const int column = kit.Form_Get_Radio(1022) == 1023 ? 4 : 3;
        kit.Form_Read_Failed();
        for (int i = 1; i <= n; ++i) {
            double v = 0;
            // A cell without a number becomes NaN rather than 0, because 0 is a legitimate key and
            // would place the profile among the others.
            key[std::size_t(i - 1)] =
                kit.Grid_Get_Real(1290, column, i, v) ? float(v) : std::numeric_limits<float>::quiet_NaN();
            // The custom keys typed are refilled after the sort: one that is
            // no number is told, not lost in silence.
            if (column != 4) kit.Grid_Get_Real(1290, 4, i, v);
        }
        // A key typed that is no number is refused naming its cell (a blank
        // one sorts as none).
        if (!LTCX_UI::Reads_Taken(kit, "Spectrel-2006", true)) {
            // The sort is skipped and the grid is not refilled, so the typed cells stay for
            // correction.
            kit.Form_Select(142);
            continue;
        }
        // The direction is passed as 1 for ascending and 2 for descending.
        Sort_Profile_Slots(st, kit.Form_Get_Radio(1229) == 1229 ? 1 : 2, key);
        // The typed keys are spent once applied: the column is renumbered 1 to n in the new order,
        // so the next custom sort starts from what is now on screen.
        for (int i = 0; i < n; ++i) custom[std::size_t(i)] = float(i + 1);
        Fill_Sort_Grid(kit, s, custom);
        // The slots have changed places, so the plot is redrawn, and the form is then selected
        // again because drawing may leave another target current.
        Plot_Graph(kit, s);
        kit.Form_Select(142);
    }
    kit.Form_Select(142);
    kit.Form_Unload();
}

// ------------------------------------------------------------ offset and scalings

void Selection_Dialog(Kit& kit, S_State& s, Selection_Kind kind, bool& manual, std::vector<int>& selection,
                      bool& err, std::string& msg) {
    Profile_Store& st = s.store;
    // One entry per kind of operation, so the three dialogs share a single message loop and differ
    // only in ids and texts.
    struct Layout {
        int form;
        const char* caption;
        int grid, manual_box;
        std::array<int, 3> fields;
        std::array<const char*, 3> labels;
        const char* manual_text;
        const char* none;
    };
    // The entries are picked by the numeric value of kind, so their order must follow
    // Selection_Kind. The offset entry has only two real fields; its third id of 0 is never used
    // because nfields is 2 there.
    static const Layout layouts[] = {
        {105, "Offset/Align profiles", 1340, 1343, {1341, 1342, 0}, {"Offset X", "Offset Y", ""},
         "Align manually from graphic", "No files have been selected for offset/align. Operation cancelled"},
        {154, "Scaling X profiles", 1416, 1417, {1418, 1419, 1420},
         {"X reference (fixe)", "Present X value", "New X value"}, "Scaling X manually from graphic",
         "No files have been selected for scaling X. Operation cancelled"},
        {152, "Scaling Y profiles", 1412, 1411, {1413, 1414, 1415},
         {"Y reference (fixe)", "Present Y value", "New Y value"}, "Scaling Y manually from graphic",
         "No files have been selected for scaling Y. Operation cancelled"}};
    const Layout& L = layouts[int(kind)];
    const int nfields = kind == Selection_Kind::Offset ? 2 : 3;
    const char* format = kind == Selection_Kind::Offset ? "(F12.4)" : "(F12.1)";
    Form_Template t;
    t.id = L.form;
    t.caption = L.caption;
    t.width = 300;
    t.height = 230;
    t.controls = {Form_Grid(L.grid,
                            {Grid_Col("Filename", Grid_Column_Kind::Text, 120), Grid_Col("Type", Grid_Column_Kind::Text, 40),
                             Grid_Col("Sel", Grid_Column_Kind::Check_Box, 20)},
                            5, 5, 290, 120),
                  Form_Ctl(L.manual_box, Form_Control_Kind::Check_Box, L.manual_text, 5, 130, 150, 10),
                  Form_Ctl(1332, Form_Control_Kind::Push_Button, "Select all", 5, 210, 60, 14),
                  Form_Ctl(1333, Form_Control_Kind::Push_Button, "Deselect all", 70, 210, 60, 14),
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 180, 210, 50, 14),
                  Form_Ctl(2, Form_Control_Kind::Push_Button, "Cancel", 240, 210, 50, 14)};
    for (int f = 0; f < nfields; ++f) {
        t.controls.push_back(Form_Ctl(L.fields[std::size_t(f)] + 20000, Form_Control_Kind::Label,
                                      L.labels[std::size_t(f)], 5, 146 + 16 * f, 90, 10));
        t.controls.push_back(Form_Ctl(L.fields[std::size_t(f)], Form_Control_Kind::Edit_Field, {}, 100, 144 + 16 * f,
                                      60, 12));
    }
    // The output starts true to match the ticked box and the disabled number fields set up below;
    // these three must agree, since manual is updated only when the box reports a change.
    manual = true;
    kit.Form_Load(t);
    Fill_Selection_Grid(kit, st, L.grid);
    auto numeric_state = [&](bool on) {
        for (int f = 0; f < nfields; ++f)
            kit.Form_Field_State(L.fields[std::size_t(f)],
                                 on ? LTCX_UI::Field_State::Enabled : LTCX_UI::Field_State::Disabled);
    };
    for (int f = 0; f < nfields; ++f) kit.Form_Put_Real(L.fields[std::size_t(f)], 0, format);
    numeric_state(false);
    kit.Form_Put_Check(L.manual_box, true);
    kit.Form_Show(Form_Place::Semi_Modeless);
    // Change reports are needed for the manual box, whose clicks are handled as Field_Changed; the
    // end helper switches them off again.
    kit.Form_Report_Changes(true, false);
    // Every return inside the loop goes through this helper, so the form is unloaded however the
    // dialog finishes.
    auto end = [&] {
        kit.Form_Select(L.form);
        kit.Form_Report_Changes(false, false);
        kit.Form_Unload();
    };
    const int n = st.nperfiles;
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(L.form);
        if (m.kind == Form_Message_Kind::Expose && m.form == 0) {
            Plot_Refresh(kit, s);
            continue;
        }
        // Cancelling sets err and leaves selection as the caller passed it.
        if (Ends(m, L.form, 2)) {
            msg = "Cancelled";
            err = true;
            return end();
        }
        if (m.kind == Form_Message_Kind::Field_Changed && m.form == L.form && m.value1 == L.manual_box) {
            manual = kit.Form_Get_Check(L.manual_box);
            // The number fields matter only when the change is applied here, so they are enabled
            // exactly when manual is off.
            numeric_state(!manual);
            continue;
        }
        if (Is_Button(m, L.form, 1332) || Is_Button(m, L.form, 1333)) {
            // Rows with a disabled box stay unticked even with Select all.
            for (int i = 1; i <= n; ++i)
                kit.Grid_Put_Check(L.grid, 3, i, m.value1 == 1332 && !Is_Profile_File_Kind(st.Info(i).profile_kind));
            continue;
        }
        if (!Is_Button(m, L.form, 1)) continue;
        err = false;
        selection.assign(std::size_t(n), 0);
        int count = 0;
        for (int i = 1; i <= n; ++i)
            if (kit.Grid_Get_Check(L.grid, 3, i)) selection[std::size_t(i - 1)] = 1, ++count;
        // Unlike the delete dialog, OK with no ticks is reported as an error, with the text of
        // this kind of operation.
        if (count == 0) {
            msg = L.none;
            err = true;
            return end();
        }
        // In manual mode no profile is changed here: the caller gets the selection with manual
        // true and err false, and the number fields are not read.
        if (manual) return end();
        double v[3] = {0, 0, 0};
        kit.Form_Read_Failed();
        for (int f = 0; f < nfields; ++f) kit.Form_Get_Real(L.fields[std::size_t(f)], v[f]);
        // A value that holds no number is refused naming it, never read as 0.
        if (!LTCX_UI::Reads_Taken(kit, "Spectrel-2006")) {
            kit.Form_Select(L.form);
            continue;
        }
        // Scale_Profile divides by the present value minus the reference, so equal values must be
        // stopped before the call. An offset has no such divisor and skips the test.
        if (kind != Selection_Kind::Offset && v[1] == v[0]) {
            // The map that keeps the reference and moves the present value is undefined.
            Show_Error_Message(kit, s.messages, "The present value equals the reference: no scaling is defined");
            kit.Form_Select(L.form);
            continue;
        }
        // Reached only once the numbers have been accepted, so a refused entry leaves all profiles
        // unchanged.
        for (int i = 1; i <= n; ++i)
            if (selection[std::size_t(i - 1)]) {
                if (kind == Selection_Kind::Offset)
                    Offset_Profile(st.Data(i), st.Info(i), v[0], v[1]);
                else
                    Scale_Profile(st.Data(i), st.Info(i), kind == Selection_Kind::Scale_X, v[0], v[1], v[2]);
            }
        return end();
    }
}

// Moves the points and the stored limits by the same amounts, so no rescan is needed. Excluded
// regions are ranges in x and therefore follow dx alone. A negative point count is treated as
// zero.
void Offset_Profile(Diffraction_Pattern& d, Profile_Info& pi, double dx, double dy) {
    const std::size_t n = std::size_t(std::max(d.npts, 0));
    for (std::size_t k = 0; k < n; ++k) d.x[k] = float(d.x[k] + dx), d.y[k] = float(d.y[k] + dy);
    d.x_min = float(d.x_min + dx), d.x_max = float(d.x_max + dx);
    d.y_min = float(d.y_min + dy), d.y_max = float(d.y_max + dy);
    for (int k = 0; k < pi.nexcl; ++k) {
        pi.excl_lo[std::size_t(k)] = float(pi.excl_lo[std::size_t(k)] + dx);
        pi.excl_hi[std::size_t(k)] = float(pi.excl_hi[std::size_t(k)] + dx);
    }
}

// Applies the straight line that keeps r in place and takes p to nv; p must differ from r. With r
// 10, p 20 and nv 25, v is 1.5 and w is -5, so 10 stays 10 and 20 becomes 25. Other values are
// stretched about r in the same ratio.
void Scale_Profile(Diffraction_Pattern& d, Profile_Info& pi, bool on_x, double r, double p, double nv) {
    const double v = (nv - r) / (p - r), w = r * (p - nv) / (p - r);
    const std::size_t n = std::size_t(std::max(d.npts, 0));
    // Works in place through the reference, so each value must pass through it exactly once.
    auto map = [&](float& z) { z = float(w + v * z); };
    if (on_x) {
        for (std::size_t k = 0; k < n; ++k) map(d.x[k]);
        map(d.x_min), map(d.x_max);
        // The excluded regions are scaled with the x axis so that they keep covering the same
        // points; a y scaling leaves them alone.
        for (int k = 0; k < pi.nexcl; ++k) map(pi.excl_lo[std::size_t(k)]), map(pi.excl_hi[std::size_t(k)]);
    } else {
        for (std::size_t k = 0; k < n; ++k) map(d.y[k]);
        map(d.y_min), map(d.y_max);
    }
}

// ------------------------------------------------------------ shift, normalise, focus

void Shift_Profiles(Kit& kit, S_State& s, bool& err, std::string& msg) {
    Profile_Store& st = s.store;
    Plot_State& p = s.plot;
    if (st.PRF_Loaded) {
        msg = "Profile PRF in memory. Operation not permitted";
        err = true;
        return;
    }
    const LTCX_UI::Dialog_Template t = Modal(
        143, "Shift profiles", {{1334, "New shift X"}, {1335, "New shift Y"}, {1336, "Last shift X"}, {1337, "Last shift Y"}});
    kit.Dialog_Load(t);
    // Both new-shift fields open with the last shift, so pressing OK without editing gives zero
    // differences and moves nothing.
    kit.Dialog_Put_Real(1334, p.Shift_Last_X, "(F12.4)");
    kit.Dialog_Put_Real(1336, p.Shift_Last_X, "(F12.4)");
    kit.Dialog_Put_Real(1335, p.Shift_Last_Y, "(F12.4)");
    kit.Dialog_Put_Real(1337, p.Shift_Last_Y, "(F12.4)");
    kit.Dialog_Show();
    // A shift that holds no number is refused naming it, never read as 0.
    const int button = LTCX_UI::Dialog_Wait_For_Numbers(kit, t, {1334, 1335}, "Spectrel-2006");
    // The fields have to be read before the dialog is unloaded; the values are used only if the
    // button turns out to be OK.
    const double a = Real_Of(kit, 1334), b = Real_Of(kit, 1335);
    kit.Dialog_Unload();
    if (button != 1) {
        msg = "Cancelled";
        err = true;
        return;
    }
    // The typed shift is the total step between neighbouring profiles, not an addition to the last
    // one, so only the difference is applied. Going from 0.5 to 0.75 gives ddx 0.25; profile 3
    // moves by another 0.5 and ends 1.5 from its unshifted place. Typing 0 brings the profiles
    // back, apart from float rounding.
    const double ddx = a - p.Shift_Last_X, ddy = b - p.Shift_Last_Y;
    for (int i = 1; i <= st.nperfiles; ++i) {
        // The multiplier is the position minus one, so the first profile stays put and each later
        // one moves one step further.
        const double c = i - 1;
        Diffraction_Pattern& d = st.Data(i);
        Profile_Info& pi = st.Info(i);
        for (int k = 0; k < d.npts; ++k) {
            d.x[std::size_t(k)] = float(d.x[std::size_t(k)] + c * ddx);
            d.y[std::size_t(k)] = float(d.y[std::size_t(k)] + c * ddy);
        }
        for (int k = 0; k < pi.nexcl; ++k) {
            pi.excl_lo[std::size_t(k)] = float(pi.excl_lo[std::size_t(k)] + c * ddx);
            pi.excl_hi[std::size_t(k)] = float(pi.excl_hi[std::size_t(k)] + c * ddx);
        }
        // Both axes may have moved, so the x limits are rebuilt as well.
        Data_Limits(d, true);
    }
    // Remembered only after the profiles have moved; a cancelled dialog must leave these as they
    // were, or the next difference would be wrong.
    p.Shift_Last_X = a, p.Shift_Last_Y = b;
    err = false;
}

void Normalize_Profiles(Kit& kit, S_State& s, bool& err, std::string& msg) {
    Profile_Store& st = s.store;
    // Failure is assumed from the start, so the early returns only set a message; the last line
    // clears the flag.
    err = true;
    if (st.PRF_Loaded) {
        msg = "Profile PRF in memory. Operation not permitted";
        return;
    }
    if (!st.Profiles_Uniform) {
        msg = "Normalization impossible: non-uniform profiles";
        return;
    }
    double sum = 0;
    // All monitors are checked before the dialog opens and before any intensity is changed, so a
    // refusal leaves no profile half normalised. The same check keeps the divisor below at 1 or
    // more.
    for (int i = 1; i <= st.nperfiles; ++i) {
        if (st.Data(i).monitor < 1) {
            msg = "Normalization impossible: some profile has no valid monitor";
            return;
        }
        sum += st.Data(i).monitor;
    }
    // An empty store gives an average of 1 instead of a division by zero.
    double average = st.nperfiles > 0 ? sum / st.nperfiles : 1;
    if (average < 1) average = 1;
    const LTCX_UI::Dialog_Template t =
        Modal(146, "Normalize Profiles (Same Monitor)", {{1345, "Average Monitor"}, {1346, "Normalization Monitor"}});
    kit.Dialog_Load(t);
    kit.Dialog_Put_Real(1345, average, "(F14.1)");
    kit.Dialog_Put_Real(1346, average, "(F14.1)");
    kit.Dialog_Show();
    const int button = LTCX_UI::Dialog_Wait_For_Numbers(kit, t, {1346}, "Spectrel-2006");
    double mon = Real_Of(kit, 1346);
    kit.Dialog_Unload();
    if (button != 1) {
        msg = "Cancelled";
        return;
    }
    // A target below 1 is replaced by the average without a message.
    if (mon < 1) mon = average;
    for (int i = 1; i <= st.nperfiles; ++i) {
        Diffraction_Pattern& d = st.Data(i);
        // Intensities are brought to the common monitor in proportion. With monitors 100 and 300
        // and the average of 200 as target, the factors are 2 and about 0.667.
        const double f = mon / d.monitor;
        for (int k = 0; k < d.npts; ++k) d.y[std::size_t(k)] = float(d.y[std::size_t(k)] * f);
        // Only y has changed, so the x limits are kept.
        Data_Limits(d, false);
    }
    err = false;
}

void Set_Focus(Kit& kit, S_State& s, bool& err, std::string& msg) {
    // A reference to the live plot limits, so pressing OK changes them directly, while Cancel
    // leaves them as they were.
    Limits& l = s.plot.Plot_Limits;
    const LTCX_UI::Dialog_Template t = Modal(193, "Focus", {{1716, "Xmin"}, {1717, "Xmax"}, {1714, "Ymin"}, {1715, "Ymax"}});
    kit.Dialog_Load(t);
    kit.Dialog_Put_Real(1716, l.xmin, "(G14.6)");
    kit.Dialog_Put_Real(1717, l.xmax, "(G14.6)");
    kit.Dialog_Put_Real(1714, l.ymin, "(G14.6)");
    kit.Dialog_Put_Real(1715, l.ymax, "(G14.6)");
    kit.Dialog_Show();
    // A limit that holds no number is refused naming it; the dialog stays.
    const int button = LTCX_UI::Dialog_Wait_For_Numbers(kit, t, {1716, 1717, 1714, 1715}, "Spectrel-2006");
    if (button == 1) {
        // The reads must come before the unload. Each stores straight into its limit, and nothing
        // is redrawn here.
        kit.Dialog_Get_Real(1716, l.xmin);
        kit.Dialog_Get_Real(1717, l.xmax);
        kit.Dialog_Get_Real(1714, l.ymin);
        kit.Dialog_Get_Real(1715, l.ymax);
    }
    kit.Dialog_Unload();
    err = button != 1;
    if (err) msg = "Cancelled";
}

// ------------------------------------------------------------ playing

namespace {

// Playback state, with current counting profiles from 1. The defaults mirror the controls as
// Playing_Control sets them: trackbar 10 gives interval 1000, auto repeat is on, reverse and keep
// are off. A changed default needs the matching control changed too.
struct Player {
    int current = 1, interval = 1000;
    bool playing = false, repeat = true, reverse = false, keep = false;
};

// Brings the progress bar and labels into line with the current profile, then redraws the plot.
// The shown flags must be set beforehand, as this does not touch them.
void Show_Played(Kit& kit, S_State& s, const Player& pl) {
    Profile_Store& st = s.store;
    kit.Form_Select(147);
    kit.Form_Put_Integer(1221, pl.current);
    kit.Form_Put_Text(1315, Trim(st.Info(pl.current).file_name));
    kit.Form_Put_Text(1352, Trim(st.Data(pl.current).title));
    // The stored temperature is taken as kelvin and also shown in Celsius; 300 gives 26.85 C.
    const double t = st.Data(pl.current).temp_sample;
    if (t > 0.0001)
        kit.Form_Put_Text(1735, LTCX_Format::Fmt_F(t, 8, 2) + " K    " + LTCX_Format::Fmt_F(t - 273.15, 8, 2) + " C");
    Plot_Graph(kit, s);
    // Selected again after plotting, so that callers can go on setting controls of this form.
    kit.Form_Select(147);
}

}  // namespace

// Steps through the profiles by rewriting the shown flags and replotting, driven by the timer or
// by the Step button. The flags and curve styles it overwrites are copied first and put back after
// the loop, so any new way out must pass through that ending.
void Playing_Control(Kit& kit, S_State& s) {
    Profile_Store& st = s.store;
    const int n = st.nperfiles;
    if (n < 1) return;
    const std::vector<char> shown = st.Profile_Shown;
    const auto styles = s.prefs.Curve_Style;
    // All curve styles are set to the first one, so the look does not change from one profile to
    // the next while playing.
    for (std::size_t k = 1; k < styles.size(); ++k) s.prefs.Curve_Style[k] = styles[0];
    Form_Template t;
    t.id = 147;
    t.caption = "Playing control";
    t.width = 260;
    t.height = 130;
    t.controls = {Form_Ctl(1347, Form_Control_Kind::Trackbar, {}, 5, 5, 250, 15),
                  Form_Ctl(1348, Form_Control_Kind::Image_Button, "Play", 5, 25, 30, 20),
                  Form_Ctl(1350, Form_Control_Kind::Image_Button, "First", 40, 25, 30, 20),
                  Form_Ctl(1349, Form_Control_Kind::Image_Button, "Stop", 75, 25, 30, 20),
                  Form_Ctl(1354, Form_Control_Kind::Image_Button, "Step", 110, 25, 30, 20),
                  Form_Ctl(1351, Form_Control_Kind::Image_Button, "Leave", 145, 25, 30, 20),
                  Form_Ctl(1353, Form_Control_Kind::Check_Box, "Auto repeat", 5, 50, 60, 10),
                  Form_Ctl(1355, Form_Control_Kind::Check_Box, "Reverse", 70, 50, 60, 10),
                  Form_Ctl(1734, Form_Control_Kind::Check_Box, "Keep", 135, 50, 60, 10),
                  Form_Ctl(1315, Form_Control_Kind::Label, {}, 5, 65, 250, 10),
                  Form_Ctl(1352, Form_Control_Kind::Label, {}, 5, 77, 250, 10),
                  Form_Ctl(1735, Form_Control_Kind::Label, {}, 5, 89, 250, 10),
                  Form_Ctl(1221, Form_Control_Kind::Progress_Bar, {}, 5, 105, 250, 10)};
    kit.Form_Load(t);
    kit.Form_Integer_Range(1221, 1, n);
    // The trackbar sets the speed: its range of 2 to 100 corresponds to intervals from 5000 down
    // to 100.
    kit.Form_Integer_Range(1347, 2, 100);
    kit.Form_Show(Form_Place::Semi_Modeless);
    kit.Form_Report_Changes(true, false);
    Player pl;
    kit.Form_Put_Integer(1347, 10);
    kit.Form_Put_Check(1353, true);
    kit.Form_Put_Check(1355, false);
    kit.Form_Put_Check(1734, false);
    // Only the first profile is left visible, which matches the player's starting position.
    std::fill(st.Profile_Shown.begin(), st.Profile_Shown.end(), 0);
    st.Profile_Shown[0] = 1;
    Show_Played(kit, s, pl);
    // Also usable when nothing is playing: it enables Play and Step and stops the timer in either
    // case.
    auto stop = [&] {
        kit.Form_Field_State(1348, LTCX_UI::Field_State::Enabled);
        kit.Form_Field_State(1354, LTCX_UI::Field_State::Enabled);
        kit.Stop_Timer(1);
        pl.playing = false;
    };
    auto show = [&] {
        // With keep on, the flags of earlier profiles stay set and the curves pile up; otherwise
        // the current one is shown alone.
        if (!pl.keep) std::fill(st.Profile_Shown.begin(), st.Profile_Shown.end(), 0);
        st.Profile_Shown[std::size_t(pl.current - 1)] = 1;
        Show_Played(kit, s, pl);
    };
    // Moves one profile on in the chosen direction and shows it. With three profiles going
    // forward, 1, 2, 3 is followed by 1 when repeat is on. Without repeat, a timer tick at the end
    // stops the playing, while the Step button there does nothing.
    auto advance = [&](bool tick) {
        const bool at_end = pl.reverse ? pl.current == 1 : pl.current == n;
        if (!at_end) {
            pl.current += pl.reverse ? -1 : 1;
        } else if (pl.repeat) {
            pl.current = pl.reverse ? n : 1;
            // Wrapping round clears the flags even with keep on, so the pile of curves starts
            // again with each pass.
            std::fill(st.Profile_Shown.begin(), st.Profile_Shown.end(), 0);
        } else {
            if (tick) stop();
            return;
        }
        show();
    };
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(147);
        if (m.kind == Form_Message_Kind::Expose && m.form == 0) {
            // A repaint copies the stored picture to the main window instead of refreshing the
            // plot as the other dialogs do; without a stored picture nothing is copied.
            kit.Select_Window(LTCX_UI::Main_Window);
            if (s.plot.Plot_Bitmap) kit.Copy_Image(s.plot.Plot_Bitmap, LTCX_UI::Main_Window);
            continue;
        }
        // Timer 1 is the one Play starts; its ticks take the same path as Step, except that they
        // may stop the playing at the end.
        if (m.kind == Form_Message_Kind::Timer && m.value1 == 1) {
            advance(true);
            continue;
        }
        if (Ends(m, 147, 1351) || Is_Button(m, 147, 2)) break;
        if (Is_Button(m, 147, 1348)) {
            // Play and Step are disabled while the timer runs and come back through stop.
            kit.Form_Field_State(1348, LTCX_UI::Field_State::Disabled);
            kit.Form_Field_State(1354, LTCX_UI::Field_State::Disabled);
            kit.Start_Timer(1, pl.interval);
            pl.playing = true;
        } else if (Is_Button(m, 147, 1349)) {
            stop();
        } else if (Is_Button(m, 147, 1350)) {
            // Playing stops before the return to the first profile, so it waits there until Play
            // or Step. With keep on, the curves already shown remain.
            stop();
            pl.current = 1;
            show();
        } else if (Is_Button(m, 147, 1354)) {
            advance(false);
        } else if (m.kind == Form_Message_Kind::Field_Changed && m.form == 147) {
            int pos = 10;
            switch (m.value1) {
                case 1347:
                    // Integer division turns the position into the delay: 10 gives 1000, 30 gives
                    // 333 and 100 gives 100. The test for a positive value guards the divisor, and
                    // a failed read keeps the old interval.
                    if (kit.Form_Get_Integer(1347, pos) && pos > 0) pl.interval = 10000 / pos;
                    // The timer is started again with the new interval so that a speed change
                    // takes effect during playing; when stopped, the value waits for Play.
                    if (pl.playing) kit.Start_Timer(1, pl.interval);
                    break;
                case 1353:
                    // This flag and the two below are only recorded; they take effect at the next
                    // step.
                    pl.repeat = kit.Form_Get_Check(1353);
                    break;
                case 1355:
                    pl.reverse = kit.Form_Get_Check(1355);
                    break;
                case 1734:
                    pl.keep = kit.Form_Get_Check(1734);
                    break;
                default:
                    break;
            }
        }
    }
    kit.Form_Select(147);
    kit.Form_Report_Changes(false, false);
    // The timer is stopped before the form is unloaded, as the user may leave while playing.
    kit.Stop_Timer(1);
    kit.Form_Unload();
    // Puts back the visibility and curve styles copied on entry, whatever was shown last.
    st.Profile_Shown = shown;
    s.prefs.Curve_Style = styles;
}

}  // namespace Spectrel2006
