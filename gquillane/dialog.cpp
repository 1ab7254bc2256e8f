// The reduction dialog: its layout, and the settings put into it, followed
// while the user edits and read back with their checks.
#include <cmath>

#include "gquillane/gquillane.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_numbers.hpp"

namespace GQuillane {

using LTCX_Format::Fmt_F_Wide;
using LTCX_UI::Field_State;
using LTCX_UI::Form_Control;
using LTCX_UI::Form_Control_Kind;
using LTCX_UI::Form_Template;

namespace {

// The order is a rule: the combo box counts its items from 1, so item HKL_T + 1 must describe that
// format. Put_Settings adds the 1 and Read_Dialog takes it off. The eleven items cover the values
// 0 to 10 that Parse_Control_File accepts for HKL_T.
const std::vector<std::string>& Format_Items() {
    static const std::vector<std::string> items = {
        "h, k, l, F^2, sigma(F^2) (Shelx Format, HKL_T=0)",
        "h, k, l, Int, Sigma (Free Format, HKL_T=1)",
        "Numor, h, k, l, Int, Sigma, Gamma, Nu, Phi (RXF - VRB,Two lines/reflection, HKL_T=2)",
        "h, k, l, Int, Sigma, Code, 2Theta, Omega, Chi, Phi (Korvel,HKL_T=3)",
        "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (RDXF - hkl Integers, HKL_T=4)",
        "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (RDXF - hkl reals, HKL_T=5)",
        "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (RDXF - TZA, HKL_T=6)",
        "h, k, l, F^2, Sigma(F^2), Code,  Lambda, 2Theta, Absorpt, Tbar (SXD-ISIS, HKL_T=7)",
        "Flipping Ratios - VR4 (HKL_T=8)",
        "Numor,h,k,l,F2,SF2,Gamma,Omega,Chi,Phi (Sorvek, HKL_T=9)",
        "h,k,l,F^2,Sigma(F^2),domain_code (HKLF5 Shelx) , HKL_T=10"};
    return items;
}

// The item number is the twin kind itself, 1 to 3. Kind 4, a block of rotations read from a file,
// has no item here and is shown as option 0.
const std::vector<std::string> Kind_Items = {"Type 1", "Type 2", "Type 3"};

bool Blank(std::string_view s) { return LTCX_Text::Trimmed(LTCX_Text::Stripped(s)).empty(); }

// No separator is put between the numbers, so the blanks between them come from the width w alone.
// The text must split again into the same count of numbers when Exact_Numbers reads the field
// back.
std::string Numbers_Text(std::span<const float> v, int w, int d) {
    std::string s;
    for (float x : v) s += Fmt_F_Wide(x, w, d);
    return s;
}

std::string Domain_Label(int d) { return "Domain " + std::to_string(d); }

// Changes the state of the controls but not their contents, so unticking and ticking Twin again
// loses no text.
void Twin_Controls_State(LTCX_UI::Kit& kit, bool on) {
    for (int id : Twin_Controls) kit.Form_Field_State(id, on ? Field_State::Enabled : Field_State::Disabled);
}

// Rows up to the count enabled and labelled, those after it up to row 3
// blank and read-only.
void Label_Domain_Rows(LTCX_UI::Kit& kit, int count) {
    // The grid must already have at least three rows, and at least count of them. With count 2,
    // rows 1 and 2 can be edited and row 3 is blanked; from count 3 on, the second loop does
    // nothing.
    for (int d = 1; d <= count; ++d) {
        kit.Grid_Label_Row(Id::Domain_Grid, d, Domain_Label(d));
        kit.Grid_Cell_State(Id::Domain_Grid, 1, d, Field_State::Enabled);
    }
    for (int d = count + 1; d <= 3; ++d) {
        kit.Grid_Label_Row(Id::Domain_Grid, d, "");
        kit.Grid_Cell_State(Id::Domain_Grid, 1, d, Field_State::Read_Only);
    }
}

// Returns false so that a check can report and leave in one statement. The exit code stays at 1
// afterwards, as a later successful read does not reset it here.
bool Fail(LTCX_UI::Kit& kit, GQuillane_State& st, const std::string& message) {
    LTCX_Message_Windows::Show_Error_Message(kit, st.messages, message);
    st.exit_code = 1;
    return false;
}

// An optional real field: blank is none given; a text that is no number is
// refused naming the field, and nothing of the dialog is taken.
bool Optional_Real(LTCX_UI::Kit& kit, GQuillane_State& st, int id, bool& given, float& value) {
    // The flag is cleared before anything is read, so both a blank and a refused field leave given
    // false and value untouched. The caller tells the two apart by the result: true for blank,
    // false for refused.
    double v = 0;
    given = false;
    if (Blank(kit.Form_Get_Text(id))) return true;
    kit.Form_Read_Failed();
    if (!kit.Form_Get_Real(id, v) || !std::isfinite(v)) return Fail(kit, st, kit.Form_Read_Failure());
    given = true;
    value = float(v);
    return true;
}

}  // namespace

// Builds the template only; the values come later from Fill_Dialog. Controls named through Id are
// the ones the other functions read or write, while the plain numbers belong to labels and group
// boxes. A new input field also has to be added to Put_Settings, Read_Dialog and Dialog_Contents,
// or its edits are not taken or noticed.
Form_Template Reduction_Dialog() {
    Form_Template t;
    t.id = Id::Dialog;
    t.width = 383;
    t.height = 351;
    // Returns the control just added, so that the items of a combo box or the columns of the grid
    // can be set in the same statement.
    auto add = [&](int id, Form_Control_Kind k, std::string text, int x, int y, int w, int h) -> Form_Control& {
        return LTCX_UI::Add_Form_Control(t, id, k, std::move(text), x, y, w, h);
    };
    using K = Form_Control_Kind;
    add(1003, K::Group_Box, "CodeFile", 4, 2, 120, 28);
    add(Id::Code, K::Edit_Field, "", 10, 13, 108, 12);
    add(Id::Powder, K::Check_Box, "Create Output File for Powder Pattern Simulation in Korvel", 130, 13, 250, 12);
    add(1005, K::Group_Box, "General Information", 4, 32, 375, 58);
    add(1001, K::Label, "Title:", 10, 44, 50, 10);
    add(Id::Title, K::Edit_Field, "", 70, 42, 304, 12);
    add(1007, K::Label, "Cell Parameters:", 10, 58, 60, 10);
    add(Id::Cell, K::Edit_Field, "", 70, 56, 304, 12);
    add(1009, K::Label, "Space Group:", 10, 72, 60, 10);
    add(Id::Space_Group, K::Edit_Field, "", 70, 70, 120, 12);
    add(1015, K::Label, "Wavelength:", 200, 72, 50, 10);
    add(Id::Wave, K::Edit_Field, "", 254, 70, 60, 12);
    add(1010, K::Group_Box, "Reflections Information", 4, 92, 375, 72);
    add(1013, K::Label, "File:", 10, 104, 40, 10);
    add(Id::Input_File, K::Edit_Field, "", 70, 102, 250, 12);
    add(Id::Browse, K::Push_Button, "Browse...", 326, 101, 48, 14);
    add(1018, K::Label, "Format:", 10, 118, 40, 10);
    add(Id::Format, K::Combo_Box, "", 70, 116, 304, 60).items = Format_Items();
    add(1020, K::Label, "Transf. Matrix:", 10, 132, 60, 10);
    add(Id::Matrix, K::Edit_Field, "", 70, 130, 304, 12);
    add(Id::Friedel, K::Check_Box, "Friedel Law is satisfied", 10, 146, 120, 12);
    add(1044, K::Label, "Scale Factor:", 200, 148, 50, 10);
    add(Id::Scale, K::Edit_Field, "1.0000", 254, 146, 60, 12);
    add(1023, K::Group_Box, "Magnetic Information", 4, 166, 375, 28);
    add(1039, K::Label, "K-vector:", 10, 178, 40, 10);
    add(Id::Kvec, K::Edit_Field, "", 70, 176, 180, 12);
    add(Id::Domain_Average, K::Check_Box, "Average K-domains", 260, 176, 110, 12);
    add(1036, K::Group_Box, "TWIN Information", 4, 196, 375, 152);
    add(Id::Twin, K::Check_Box, "Twin", 10, 208, 40, 12);
    add(1026, K::Label, "Name:", 60, 210, 30, 10);
    add(Id::Twin_Name, K::Edit_Field, "", 92, 208, 130, 12);
    add(1033, K::Label, "Diffractometer:", 228, 210, 56, 10);
    add(Id::Diffractometer, K::Edit_Field, "", 286, 208, 88, 12);
    add(1029, K::Label, "Type:", 10, 226, 30, 10);
    add(Id::Twin_Kind, K::Combo_Box, "", 40, 224, 60, 40).items = Kind_Items;
    add(1031, K::Label, "Space Group:", 108, 226, 50, 10);
    add(Id::Domain_Group, K::Edit_Field, "", 160, 224, 90, 12);
    add(1035, K::Label, "N. Domains:", 258, 226, 46, 10);
    add(Id::Domain_Count, K::Integer_Spin, "0", 306, 224, 40, 12);
    // One text column holds a whole matrix as nine numbers, row by row, which is why the grid
    // calls in this file all use column 1 and the domain as the row.
    add(Id::Domain_Grid, K::Grid, "", 10, 240, 364, 72).columns = {
        LTCX_UI::Grid_Column{"Twin matrix (M11 M12 M13 M21 ... M33)", LTCX_UI::Grid_Column_Kind::Text, "", 300, {}}};
    add(1040, K::Label, "UB-Matrix:", 10, 318, 80, 10);
    add(Id::UB, K::Edit_Field, "", 100, 316, 274, 12);
    add(1041, K::Label, "UB-Matrix Transformation:", 10, 332, 90, 10);
    add(Id::UB_Trf, K::Edit_Field, "", 100, 330, 274, 12);
    return t;
}

LTCX_UI::Dialog_Template About_Dialog() {
    LTCX_UI::Dialog_Template t;
    t.id = Id::About;
    t.caption = "About...";
    t.width = 200;
    t.height = 100;
    using K = LTCX_UI::Control_Kind;
    t.controls = {{1001, K::Label, "GUI Quillane Program", 10, 8, 180, 12},
                  {1002, K::Label, "Authors:", 10, 26, 60, 10},
                  {1003, K::Label, "The Korvel suite developers", 20, 38, 170, 10},
                  {1004, K::Label, "Reduction of single-crystal data", 20, 50, 170, 10},
                  {Id::Version, K::Label, "", 10, 66, 120, 10},
                  {1, K::Default_Push_Button, "OK", 140, 80, 50, 14}};
    // The same id as the OK button, so cancelling the box gives the same answer as pressing it.
    t.cancel_id = 1;
    return t;
}

// Resets the job and the file name alone. The record of the file last read, such as unread_lines,
// unread_file and the stamp, stays, so May_Overwrite can still ask before that file is written
// over.
void Clear_Settings(GQuillane_State& st) {
    st.settings = Job_Settings{};
    st.control_name.clear();
}

// Joins the contents of the input fields into one string, so two snapshots differ when a field was
// edited. It takes the raw text without checking it, so half-typed or wrong numbers count as well.
// The order of the fields does not matter as long as it is the same in each snapshot.
std::string Dialog_Contents(LTCX_UI::Kit& kit) {
    kit.Form_Select(Id::Dialog);
    std::string text;
    for (int id : {Id::Code, Id::Title, Id::Cell, Id::Space_Group, Id::Wave, Id::Input_File, Id::Matrix, Id::Scale,
                   Id::Kvec, Id::Twin_Name, Id::Diffractometer, Id::Domain_Group, Id::UB, Id::UB_Trf, Id::Domain_Count})
        text += kit.Form_Get_Text(id) + '\n';
    // The four checks need no separator because each one adds exactly one character.
    for (int id : {Id::Powder, Id::Friedel, Id::Domain_Average, Id::Twin}) text += kit.Form_Get_Check(id) ? "1" : "0";
    for (int id : {Id::Format, Id::Twin_Kind}) text += std::to_string(kit.Form_Get_Option(id)) + '\n';
    for (int d = 1, n = kit.Grid_Row_Count(Id::Domain_Grid); d <= n; ++d)
        text += kit.Grid_Get_Text(Id::Domain_Grid, 1, d) + '\n';
    kit.Form_Read_Failed();
    return text;
}

namespace {

// Shows the job in the form. An absent cell, matrix or vector gives a blank field, but an absent
// wavelength or scale shows 1.0, which Read_Dialog then takes as given; the field must be blanked
// to keep WAVE or SCALE out of the file.
void Put_Settings(LTCX_UI::Kit& kit, GQuillane_State& st) {
    const Job_Settings& j = st.settings;
    kit.Form_Select(Id::Dialog);
    kit.Form_Put_Text(Id::Code, j.code);
    kit.Form_Put_Text(Id::Title, j.title);
    kit.Form_Put_Check(Id::Powder, j.powder);
    // Lengths get six decimals and angles four, as in the CELL line that Control_File_Text writes,
    // so the form shows the cell to the precision of the file.
    kit.Form_Put_Text(Id::Cell, j.has_cell ? Numbers_Text(std::span(j.cell).first(3), 12, 6) + "  " +
                                                 Numbers_Text(std::span(j.cell).last(3), 12, 4)
                                           : std::string());
    kit.Form_Put_Text(Id::Space_Group, j.space_group);
    kit.Form_Put_Real(Id::Wave, j.has_wave ? j.wavelength : 1.0, "(f12.5)");
    kit.Form_Put_Text(Id::Input_File, j.input_file);
    kit.Form_Put_Option(Id::Format, j.hkl_type + 1);
    kit.Form_Put_Text(Id::Matrix, j.has_matrix ? Numbers_Text(j.matrix, 12, 4) : std::string());
    kit.Form_Put_Check(Id::Friedel, j.friedel);
    kit.Form_Put_Real(Id::Scale, j.has_scale ? j.scale : 1.0, "(g12.4)");
    kit.Form_Put_Text(Id::Kvec, j.has_k ? Numbers_Text(j.kvec, 10, 4) : std::string());
    // Averaging goes with a propagation vector, so the box is ticked only when the job has one.
    if (!j.domain_average)
        kit.Form_Put_Check(Id::Domain_Average, false);
    else if (j.has_k)
        kit.Form_Put_Check(Id::Domain_Average, true);
    // The grid never has fewer than three rows. A twin job with 2 domains gets 3 rows, of which
    // only row 3 is blanked here, since the first two are filled below; a job without twin has
    // them all blanked.
    kit.Grid_Rows(Id::Domain_Grid, std::max(j.domain_count, 3));
    // Rows of an earlier job show nothing.
    for (int d = j.twin ? j.domain_count + 1 : 1; d <= std::max(j.domain_count, 3); ++d)
        kit.Grid_Put_Text(Id::Domain_Grid, 1, d, "");
    if (!j.twin) {
        kit.Form_Put_Check(Id::Twin, false);
        Twin_Controls_State(kit, false);
        return;
    }
    kit.Form_Put_Check(Id::Twin, true);
    Twin_Controls_State(kit, true);
    kit.Form_Put_Text(Id::Twin_Name, j.twin_name);
    kit.Form_Put_Text(Id::Diffractometer, j.diffractometer);
    // Option 0 selects no item. Kind 4 comes out here as 0, and Read_Dialog relies on that to
    // leave the kind alone when the user picks nothing.
    kit.Form_Put_Option(Id::Twin_Kind, j.twin_kind >= 1 && j.twin_kind <= 3 ? j.twin_kind : 0);
    if (j.has_group) kit.Form_Put_Text(Id::Domain_Group, j.domain_group);
    if (j.has_ub) kit.Form_Put_Text(Id::UB, Numbers_Text(j.ub, 10, 4));
    if (j.has_trf) kit.Form_Put_Text(Id::UB_Trf, Numbers_Text(j.ub_transformation, 10, 4));
    kit.Form_Put_Integer(Id::Domain_Count, j.domain_count);
    // Without domains there is no row to edit, so the grid stays disabled until On_Field_Changed
    // sees a count above 0.
    if (j.domain_count == 0) {
        kit.Form_Field_State(Id::Domain_Grid, Field_State::Disabled);
        return;
    }
    kit.Form_Field_State(Id::Domain_Grid, Field_State::Enabled);
    for (int d = 1; d <= j.domain_count; ++d)
        kit.Grid_Put_Text(Id::Domain_Grid, 1, d, Numbers_Text(j.domains[std::size_t(d - 1)], 10, 4));
    Label_Domain_Rows(kit, j.domain_count);
}

}  // namespace

// The snapshot is read back from the form after filling, not built from the settings, so it holds
// the texts as the form gives them. Taken before Put_Settings, it would describe the previous job.
void Fill_Dialog(LTCX_UI::Kit& kit, GQuillane_State& st) {
    Put_Settings(kit, st);
    st.filled_contents = Dialog_Contents(kit);
}

// Keeps the form consistent during editing. Of the settings it changes just has_k and
// domain_count, which later events depend on; the other fields wait for Read_Dialog. Equal ids
// mean the event concerns the field itself, different ids that the user moved from one field to
// another.
void On_Field_Changed(LTCX_UI::Kit& kit, GQuillane_State& st, int left, int entered) {
    Job_Settings& j = st.settings;
    kit.Form_Select(Id::Dialog);
    // The parsed numbers are dropped, as only their count and validity matter here: "0 0 0.5" sets
    // has_k, "0 0" clears it. Read_Dialog stores the vector itself.
    if (left == Id::Kvec) {
        std::array<float, 3> k{};
        j.has_k = Exact_Numbers(kit.Form_Get_Text(Id::Kvec), k);
    }
    kit.Set_Menu_Enabled(Id::Save, true);
    kit.Set_Menu_Enabled(Id::Save_As, true);
    kit.Set_Menu_Enabled(Id::Run, true);
    // The steps below react to a change of the control itself and must not run when the focus
    // merely moves on.
    if (left != entered) return;
    if (left == Id::Domain_Average) {
        // Takes back a tick made while no valid propagation vector is in its field.
        if (!(kit.Form_Get_Check(Id::Domain_Average) && j.has_k)) kit.Form_Put_Check(Id::Domain_Average, false);
    } else if (left == Id::Twin) {
        const bool on = kit.Form_Get_Check(Id::Twin);
        Twin_Controls_State(kit, on);
        if (on) Label_Domain_Rows(kit, j.domain_count);
    } else if (left == Id::Domain_Count) {
        int m = 0;
        if (!kit.Form_Get_Integer(Id::Domain_Count, m)) return;
        m = std::clamp(m, 0, Max_Domains);
        // domain_count still holds the count the grid was last set up for, so comparing it with m
        // tells which rows to add or remove.
        const int n = j.domain_count;
        if (m == 0 && n == 0) return;
        if (m < n) {
            // Goes from the last row up, because setting a smaller row count cuts rows from the
            // end. From 5 domains to 2, rows 5 and 4 are removed and row 3 is kept but blanked,
            // locked and unlabelled, which preserves the minimum of three rows.
            for (int d = n; d > m; --d) {
                if (d <= 3) {
                    kit.Grid_Put_Text(Id::Domain_Grid, 1, d, "");
                    kit.Grid_Cell_State(Id::Domain_Grid, 1, d, Field_State::Read_Only);
                    kit.Grid_Label_Row(Id::Domain_Grid, d, "");
                } else {
                    kit.Grid_Rows(Id::Domain_Grid, d - 1);
                }
            }
        } else {
            // Up to three domains fit the rows already there. From 2 to 5, the grid grows to five
            // rows and rows 3 to 5 are opened and labelled; the texts of rows 1 and 2 are left
            // alone.
            if (m > 3) kit.Grid_Rows(Id::Domain_Grid, m);
            kit.Form_Field_State(Id::Domain_Grid, Field_State::Enabled);
            for (int d = n + 1; d <= m; ++d) {
                kit.Grid_Cell_State(Id::Domain_Grid, 1, d, Field_State::Enabled);
                kit.Grid_Label_Row(Id::Domain_Grid, d, Domain_Label(d));
            }
        }
        // Stored after the rows are adjusted, as the next change of the count starts from it.
        j.domain_count = m;
    }
}

// Takes the whole form or nothing: st.settings is assigned only at the two successful returns. The
// checks stop at the first bad field, so the user sees one message at a time.
bool Read_Dialog(LTCX_UI::Kit& kit, GQuillane_State& st) {
    // Read into a copy: a field refused leaves the settings as they were.
    Job_Settings j = st.settings;
    kit.Form_Select(Id::Dialog);
    j.code = std::string(LTCX_Text::Trimmed(LTCX_Text::Stripped(kit.Form_Get_Text(Id::Code))));
    j.title = std::string(LTCX_Text::Trimmed(kit.Form_Get_Text(Id::Title)));
    j.powder = kit.Form_Get_Check(Id::Powder);
    // The cell is required, unlike the other number fields: a blank text yields no numbers and is
    // refused just as five or seven numbers are.
    if (!Exact_Numbers(kit.Form_Get_Text(Id::Cell), j.cell)) {
        j.has_cell = false;
        return Fail(kit, st, "Bad Cell Parameters were introduced!");
    }
    j.has_cell = true;
    j.space_group = std::string(LTCX_Text::Trimmed(LTCX_Text::Stripped(kit.Form_Get_Text(Id::Space_Group))));
    if (!Optional_Real(kit, st, Id::Wave, j.has_wave, j.wavelength)) return false;
    j.input_file = std::string(LTCX_Text::Trimmed(LTCX_Text::Stripped(kit.Form_Get_Text(Id::Input_File))));
    // With no item chosen the option counts as the first, giving HKL_T 0; item 11 gives 10.
    j.hkl_type = std::max(kit.Form_Get_Option(Id::Format), 1) - 1;
    const std::string matrix = kit.Form_Get_Text(Id::Matrix);
    // The flag is cleared first so that blanking the field removes the matrix from the job. A
    // refused text may already have overwritten some elements, but those are in the copy.
    j.has_matrix = false;
    if (!Blank(matrix)) {
        if (!Exact_Numbers(matrix, j.matrix)) return Fail(kit, st, "Incorrect Transformation Matrix!");
        j.has_matrix = true;
    }
    j.friedel = kit.Form_Get_Check(Id::Friedel);
    if (!Optional_Real(kit, st, Id::Scale, j.has_scale, j.scale)) return false;
    const std::string k = kit.Form_Get_Text(Id::Kvec);
    j.has_k = false;
    if (!Blank(k)) {
        if (!Exact_Numbers(k, j.kvec)) return Fail(kit, st, "Incorrect Propagation Vector!");
        j.has_k = true;
    }
    // Without a vector the box is not read and the setting keeps its earlier value.
    if (j.has_k) j.domain_average = kit.Form_Get_Check(Id::Domain_Average);
    kit.Form_Read_Failed();  // the real fields above may have been blank
    // Without twin the fields of the group are neither read nor checked, so wrong text left in
    // them cannot block a save. Their earlier settings are kept, but Control_File_Text writes no
    // TWIN block.
    if (!kit.Form_Get_Check(Id::Twin)) {
        j.twin = false;
        st.settings = j;
        return true;
    }
    j.twin_name = std::string(LTCX_Text::Trimmed(kit.Form_Get_Text(Id::Twin_Name)));
    j.diffractometer = std::string(LTCX_Text::Trimmed(LTCX_Text::Stripped(kit.Form_Get_Text(Id::Diffractometer))));
    const std::string group = std::string(LTCX_Text::Trimmed(LTCX_Text::Stripped(kit.Form_Get_Text(Id::Domain_Group))));
    j.has_group = !group.empty();
    j.domain_group = group;
    // For example, kind 4 with no item stays 4, kind 0 with no item becomes 1, and choosing item 2
    // turns kind 4 into 2, after which the matrices are written instead of the kept rotation
    // lines.
    const int item = kit.Form_Get_Option(Id::Twin_Kind);
    // A block of rotations (kind 4) has no item and keeps its kind.
    if (item >= 1 || j.twin_kind != 4) j.twin_kind = std::max(item, 1);
    int count = 0;
    // If the count cannot be read, the one last stored by On_Field_Changed stands. The clamp keeps
    // the loop below within the domains array.
    if (kit.Form_Get_Integer(Id::Domain_Count, count)) j.domain_count = std::clamp(count, 0, Max_Domains);
    for (int d = 1; d <= j.domain_count; ++d) {
        Mat9& m = j.domains[std::size_t(d - 1)];
        const std::string cell = kit.Grid_Get_Text(Id::Domain_Grid, 1, d);
        // A blank row is accepted and still counts as a domain, with a matrix of zeros.
        if (Blank(cell)) {
            m = {};
        } else if (!Exact_Numbers(cell, m)) {
            return Fail(kit, st, "Bad TWIN Matrix parameters!");
        }
    }
    const std::string ub = kit.Form_Get_Text(Id::UB);
    j.has_ub = false;
    // Blanking the field clears the old matrix together with its flag, so no TWIN_ubm line is
    // written.
    if (Blank(ub)) {
        j.ub = {};
    } else {
        if (!Exact_Numbers(ub, j.ub)) return Fail(kit, st, "Bad UB Matrix parameters!");
        j.has_ub = true;
    }
    const std::string trf = kit.Form_Get_Text(Id::UB_Trf);
    j.has_trf = false;
    if (Blank(trf)) {
        j.ub_transformation = {};
    } else {
        if (!Exact_Numbers(trf, j.ub_transformation)) return Fail(kit, st, "Bad UB-Tranf Vector parameters!");
        j.has_trf = true;
    }
    kit.Form_Read_Failed();
    j.twin = true;
    st.settings = j;
    return true;
}

}  // namespace GQuillane
