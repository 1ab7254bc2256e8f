// The dialog of the shown profiles and overlays, and the wavelengths of
// the spectral lines of the usual anodes.
#include <array>
#include <cmath>

#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"
#include "spectrel2006/io/io.hpp"

namespace Spectrel2006 {

using LTCX_Message_Windows::Show_Error_Message;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;

// Each row gives the K-alpha1, K-alpha2 and K-beta wavelengths of one anode in ångströms. The row
// order is tied to the combo box of Spectral_Lines_Dialog, whose names run Cr, Fe, Cu, Mo, Ag, Co,
// Ni after "User define", so a row added or moved here must be added or moved there too.
const std::array<Anode_Lines, 7> Anode_Wavelengths = {{{"CR", 2.28988, 2.29428, 2.08480},
                                                       {"FE", 1.93631, 1.94043, 1.75650},
                                                       {"CU", 1.54059, 1.54431, 1.39220},
                                                       {"MO", 0.70932, 0.71360, 0.63225},
                                                       {"AG", 0.55942, 0.56380, 0.49708},
                                                       {"CO", 1.78919, 1.79321, 1.62083},
                                                       {"NI", 1.65805, 1.66199, 1.50017}}};

// Lets the user choose which profiles and overlays are drawn. Boxes ticked by hand reach the store
// only on Apply, which also redraws the graph, while "Select all" and "Deselect all" write to
// Profile_Shown at once and leave the drawing as it is until the next plot.
void ShowProfile_Config(Kit& kit, S_State& s) {
    Profile_Store& st = s.store;
    if (st.nperfiles < 1) {
        Report_Fault(kit, s, "Fault /spxg_dialogs/ShowProfile_Config/017");
        return;
    }
    Form_Template t;
    t.id = 119;
    t.caption = "GRAPH SHOW";
    t.width = 320;
    t.height = 230;
    t.controls = {Form_Ctl(1032, Form_Control_Kind::Group_Box, {}, 5, 5, 310, 30),
                  Form_Ctl(1040, Form_Control_Kind::Check_Box, "Y calc.", 10, 17, 60, 10),
                  Form_Ctl(1042, Form_Control_Kind::Check_Box, "Y obs. - Y calc.", 75, 17, 80, 10),
                  Form_Ctl(1044, Form_Control_Kind::Check_Box, "Reflexions", 160, 17, 60, 10),
                  Form_Ctl(1739, Form_Control_Kind::Check_Box, "Background", 225, 17, 60, 10),
                  Form_Grid(1033,
                            {Grid_Col("Filename", Grid_Column_Kind::Text, 100), Grid_Col("Type", Grid_Column_Kind::Text, 30),
                             Grid_Col("Show", Grid_Column_Kind::Check_Box, 25),
                             Grid_Col("Title", Grid_Column_Kind::Text, 140)},
                            5, 40, 310, 160),
                  Form_Ctl(1043, Form_Control_Kind::Push_Button, "Select all", 5, 210, 55, 14),
                  Form_Ctl(1408, Form_Control_Kind::Push_Button, "Deselect all", 65, 210, 55, 14),
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "Apply", 200, 210, 50, 14),
                  Form_Ctl(2, Form_Control_Kind::Push_Button, "Return", 260, 210, 50, 14)};
    kit.Form_Load(t);
    // boxes and flags are parallel: the check box at index k shows and sets the flag at index k,
    // so both lists must keep the same order.
    const int boxes[] = {1040, 1042, 1044, 1739};
    bool* flags[] = {&st.Show_Ycalc, &st.Show_Diff, &st.Show_Refl, &st.Show_Bgr};
    kit.Form_Put_Text(1032, "File PRF loaded : <<< none >>> ");
    // The overlay boxes start disabled and are enabled and filled only when a PRF file is loaded
    // and its slot number is valid, because slots count from 1.
    for (int b : {1032, 1040, 1042, 1044, 1739}) kit.Form_Field_State(b, LTCX_UI::Field_State::Disabled);
    if (st.PRF_Loaded && st.ProfilePRFactive >= 1) {
        kit.Form_Put_Text(1032, "File PRF loaded : " + Trim(st.Info(st.ProfilePRFactive).file_name) + " ");
        for (int b : {1032, 1040, 1042, 1044, 1739}) kit.Form_Field_State(b, LTCX_UI::Field_State::Enabled);
        for (int k = 0; k < 4; ++k) kit.Form_Put_Check(boxes[k], *flags[k]);
    }
    const int n = st.nperfiles;
    kit.Grid_Rows(1033, n);
    for (int i = 1; i <= n; ++i) {
        kit.Grid_Label_Row(1033, i, std::to_string(i));
        kit.Grid_Put_Text(1033, 1, i, Trim(st.Info(i).file_name));
        kit.Grid_Put_Text(1033, 2, i, Trim(st.Info(i).profile_kind));
        // Info, Data and the grid rows count from 1 but Profile_Shown counts from 0, so slot 3 is
        // found at index 2.
        kit.Grid_Put_Check(1033, 3, i, st.Profile_Shown[std::size_t(i - 1)] != 0);
        std::string title = Trim(st.Data(i).title);
        if (title.size() > 135) title.resize(135);
        kit.Grid_Put_Text(1033, 4, i, title);
    }
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(119);
        // Form 0 is the main window. The dialog is semi-modeless, so the graph behind it can need
        // repainting while this loop holds the messages.
        if (m.kind == Form_Message_Kind::Expose && m.form == 0) {
            Plot_Refresh(kit, s);
            continue;
        }
        if (m.kind == Form_Message_Kind::Close_Request) break;
        if (m.kind != Form_Message_Kind::Push_Button) continue;
        // Tested before the form number is checked, so this command is served even when it does
        // not come from form 119.
        if (m.value1 == 40009) {
            Save_Buffer_File(kit, s);
            continue;
        }
        if (m.form != 119) continue;
        if (m.value1 == 2) break;
        if (m.value1 == 1043 || m.value1 == 1408) {
            for (int i = 1; i <= n; ++i) {
                st.Profile_Shown[std::size_t(i - 1)] = m.value1 == 1043;
                kit.Grid_Put_Check(1033, 3, i, m.value1 == 1043);
            }
        } else if (m.value1 == 1) {
            // Without a loaded PRF file the four overlay flags keep their values. The Show column
            // is read back in either case.
            if (st.PRF_Loaded)
                for (int k = 0; k < 4; ++k) *flags[k] = kit.Form_Get_Check(boxes[k]);
            for (int i = 1; i <= n; ++i) st.Profile_Shown[std::size_t(i - 1)] = kit.Grid_Get_Check(1033, 3, i);
            Plot_Graph(kit, s);
            kit.Form_Select(119);
        }
    }
    kit.Form_Select(119);
    kit.Form_Unload();
}

// Sets the wavelengths of the first profile, and of that one only. The combo box fills the grid
// from Anode_Wavelengths, the user may edit the cells, and OK checks them before storing. Cancel
// or closing the window leaves the profile unchanged.
void Spectral_Lines_Dialog(Kit& kit, S_State& s) {
    if (s.store.nperfiles < 1) return;
    Diffraction_Pattern& d = s.store.Data(1);
    const std::vector<std::string> names = {"User define", "Cr", "Fe", "Cu", "Mo", "Ag", "Co", "Ni"};
    Form_Template t;
    t.id = 191;
    t.caption = "Wavelengths for Spectral Lines";
    t.width = 180;
    t.height = 130;
    Form_Control combo = Form_Ctl(1712, Form_Control_Kind::Combo_Box, {}, 5, 5, 100, 60);
    combo.items = names;
    t.controls = {combo, Form_Grid(1713, {Grid_Col("Lambda", Grid_Column_Kind::Real, 60, "(f8.5)")}, 5, 25, 170, 70),
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 60, 110, 50, 14),
                  Form_Ctl(2, Form_Control_Kind::Push_Button, "Cancel", 120, 110, 50, 14)};
    kit.Form_Load(t);
    kit.Grid_Rows(1713, 4);
    const char* rows[] = {"K-alpha1", "K-alpha2", "K-beta", "L-alpha1 (W)"};
    for (int r = 1; r <= 4; ++r) kit.Grid_Label_Row(1713, r, rows[r - 1]);
    // Option 1 blanks the three K cells for free entry. Options 2 to 8 map to table rows 0 to 6:
    // option 4, Cu, reads row 2 and shows 1.54059, 1.54431 and 1.39220.
    auto fill = [&](int option) {
        for (int r = 1; r <= 3; ++r) {
            if (option <= 1)
                kit.Grid_Put_Text(1713, 1, r, "");
            else {
                const Anode_Lines& a = Anode_Wavelengths[std::size_t(option - 2)];
                const double v[] = {a.ka1, a.ka2, a.kb};
                kit.Grid_Put_Real(1713, 1, r, v[r - 1], "(f8.5)");
            }
        }
        // The tungsten line is shown for information: the cell is read-only and OK reads rows 1 to
        // 3 only.
        kit.Grid_Put_Real(1713, 1, 4, 1.4763, "(f8.5)");
        kit.Grid_Cell_State(1713, 1, 4, LTCX_UI::Field_State::Read_Only);
    };
    int option = 1;
    // Preselects the anode whose K-alpha1 lies within 0.01 of the stored wavelength. A stored
    // 1.5406 differs from the Cu value by 0.00001, giving k = 2 and option 4. The closest two
    // K-alpha1 values, Cu and Ni, are about 0.117 apart, so at most one row can match. With no
    // match the dialog opens on "User define" with empty cells.
    if (d.conversion[0] > 0.05f)
        for (std::size_t k = 0; k < Anode_Wavelengths.size(); ++k)
            if (std::abs(Anode_Wavelengths[k].ka1 - d.conversion[0]) <= 0.01) {
                option = int(k) + 2;
                break;
            }
    kit.Form_Put_Option(1712, option);
    fill(option);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    kit.Form_Report_Changes(true, false);
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(191);
        if (m.kind == Form_Message_Kind::Close_Request) break;
        if (m.kind == Form_Message_Kind::Field_Changed && m.form == 191 && m.value1 == 1712) {
            // A new choice in the combo box overwrites whatever was typed in the three K cells.
            fill(kit.Form_Get_Option(1712));
            continue;
        }
        if (m.kind != Form_Message_Kind::Push_Button || m.form != 191) continue;
        if (m.value1 == 2) break;
        if (m.value1 != 1) continue;
        // Checked before anything is stored.
        double v[3] = {0, 0, 0};
        bool read = true;
        // The read stands on the left of && so that every row is read even after an earlier one
        // has failed.
        for (int r = 1; r <= 3; ++r) read = kit.Grid_Get_Real(1713, 1, r, v[r - 1]) && read;
        kit.Form_Read_Failed();
        if (!read) {
            Show_Error_Message(kit, s.messages, LTCX_UI::With_Failed_Read(kit, "Some values were undefined"));
            kit.Form_Select(191);
            continue;
        }
        // The limit is about the smallest normal float. Zero and negative values are refused, as
        // are positive ones too small to survive the narrowing to float below. The dialog stays
        // open for a correction.
        if (v[0] <= 1.1754944e-38 || v[1] <= 1.1754944e-38 || v[2] <= 1.1754944e-38) {
            Show_Error_Message(kit, s.messages, "One or more values were zeros!");
            kit.Form_Select(191);
            continue;
        }
        d.conversion[0] = float(v[0]);
        d.conversion[1] = float(v[1]);
        // K-beta goes to index 3; index 2 is not set by this dialog and keeps its value.
        d.conversion[3] = float(v[2]);
        break;
    }
    kit.Form_Select(191);
    kit.Form_Report_Changes(false, false);
    kit.Form_Unload();
}

}  // namespace Spectrel2006
