// The settings dialog (108). Browse only fills its field: the settings
// change when OK or "Save settings" reads the fields back, so Cancel
// leaves them all as they were.
#include "tkr/toolbar_state.hpp"
#include "tkr/toolbar_text.hpp"

namespace TKR {

namespace {

using LTCX_UI::Control_Kind;

// Runs the settings dialog modally: a template is built, its controls are filled from
// TOOLBAR_STATE, and button presses are handled until OK or Cancel. Controls are known only by
// their numeric ids, so the tables below, the template and the code that fills and reads it must
// agree on them. Reading back goes through one function, shared by OK and "Save settings", which
// also updates the menu and the window. A Cancel after "Save settings" therefore keeps what was
// saved.
struct Browse_Field {
    int button, field;
    const char* title;
};
// Pairs a Browse button with the edit field it fills. The last three buttons must stay 1034 to
// 1036 in row order, because Dialog_108 computes them as 1034 + k.
const Browse_Field browse_fields[] = {
    {1040, 1014, "Select editor program"},      {1041, 1015, "Select browser program"},
    {1042, 1001, "Select PDF viewer program"},  {1043, 1003, "Select PostScript viewer program"},
    {1054, 1053, "Select VESTA program"},       {1038, 1037, "Select Dysnomia program"},
    {1034, 1005, "Select external program #1"}, {1035, 1020, "Select external program #2"},
    {1036, 1024, "Select external program #3"},
};
// Each row is one user tool: the command field first, then its label field.
const int tool_fields[3][2] = {{1005, 1019}, {1020, 1023}, {1024, 1027}};
struct Check_Field {
    int id;
    bool TOOLBAR_STATE::*flag;
};
// The order must match the captions in Dialog_108, which are paired by index, so a flag added here
// needs its caption at the same position.
const Check_Field check_fields[] = {
    {1011, &TOOLBAR_STATE::auto_fourier},  {1012, &TOOLBAR_STATE::auto_spectrel2006},
    {1028, &TOOLBAR_STATE::auto_spectrel}, {1029, &TOOLBAR_STATE::auto_vistaro},
    {1031, &TOOLBAR_STATE::auto_vesta},    {1030, &TOOLBAR_STATE::use_console_refiner},
};

LTCX_UI::Dialog_Template Dialog_108() {
    LTCX_UI::Dialog_Template t;
    t.id = 108;
    t.caption = "Settings for Korvel Suite Toolbar";
    t.width = 330;
    t.height = 300;
    int label_id = 2001;  // labels need ids of their own too
    // label_id is captured by reference so numbering runs on between calls: six rows use 2001 to
    // 2006, and the console prefix label takes 2007.
    const auto row = [&t, &label_id](int y, const char* label, int field, int button) {
        t.controls.push_back({label_id++, Control_Kind::Label, label, 5, y, 70, 10});
        t.controls.push_back({field, Control_Kind::Edit_Field, "", 80, y, 190, 12});
        t.controls.push_back({button, Control_Kind::Push_Button, "Browse", 275, y, 45, 12});
    };
    row(5, "Editor", 1014, 1040);
    row(20, "Browser", 1015, 1041);
    row(35, "PDF viewer", 1001, 1042);
    row(50, "PS viewer", 1003, 1043);
    row(65, "VESTA", 1053, 1054);
    row(80, "Dysnomia", 1037, 1038);
    t.controls.push_back({label_id++, Control_Kind::Label, "Console prefix", 5, 95, 70, 10});
    t.controls.push_back({1045, Control_Kind::Edit_Field, "", 80, 95, 240, 12});
    for (int k = 0; k < 3; ++k) {
        const int y = 115 + 15 * k;
        t.controls.push_back({tool_fields[k][0], Control_Kind::Edit_Field, "", 5, y, 170, 12});
        t.controls.push_back({tool_fields[k][1], Control_Kind::Edit_Field, "", 180, y, 90, 12});
        t.controls.push_back({1034 + k, Control_Kind::Push_Button, "Browse", 275, y, 45, 12});
    }
    const char* checks[] = {"Run Fourier after Korvel", "Run Spectrel-2006 after Korvel",
                            "Run Spectrel after Korvel", "Run Vistaro after Korvel", "Run VESTA after Korvel",
                            "Run kv2k instead of wkv2k"};
    // Fills two columns row by row: k = 3 gives x = 5 + 160 = 165 and y = 165 + 14 = 179. The
    // bound 6 is the length of both check_fields and checks.
    for (int k = 0; k < 6; ++k)
        t.controls.push_back({check_fields[k].id, Control_Kind::Check_Box, checks[k], 5 + 160 * (k % 2),
                              165 + 14 * (k / 2), 155, 12});
    t.controls.push_back({1032, Control_Kind::Check_Box, "Toolbar always on TOP", 5, 210, 155, 12});
    t.controls.push_back({1, Control_Kind::Default_Push_Button, "OK", 60, 275, 60, 14});
    t.controls.push_back({1033, Control_Kind::Push_Button, "Save settings", 135, 275, 60, 14});
    t.controls.push_back({2, Control_Kind::Push_Button, "Cancel", 210, 275, 60, 14});
    return t;
}

// Overwrites the settings from the controls, so the dialog must still be loaded when this is
// called.
void Read_Back(LTCX_UI::Kit& kit, TOOLBAR_STATE& st) {
    st.editor_program = Trim(kit.Dialog_Get_String(1014));
    st.browser_program = Trim(kit.Dialog_Get_String(1015));
    st.vesta_program = Trim(kit.Dialog_Get_String(1053));
    st.dysnomia_program = Trim(kit.Dialog_Get_String(1037));
    // On WIND the stored viewer ends up empty whatever was typed, matching the blank field shown
    // there.
    st.pdf_viewer = st.os_tag == "WIND" ? "" : Trim(kit.Dialog_Get_String(1001));
    st.ps_viewer = Trim(kit.Dialog_Get_String(1003));
    st.console_prefix = Trim(kit.Dialog_Get_String(1045));
    // The list is rebuilt from nothing, otherwise a tool whose command was erased would survive.
    st.tool_count = 0;
    st.user_tools = {};
    for (const auto& row : tool_fields) {
        const std::string command = Trim(kit.Dialog_Get_String(row[0]));
        // Skipped rows close up: with rows 1 and 3 filled, the tools land in slots 0 and 1,
        // tool_count is 2, and the next opening shows them in rows 1 and 2. A label without a
        // command is dropped.
        if (command.empty()) continue;
        User_Tool& t = st.user_tools[std::size_t(st.tool_count++)];
        t.command = command;
        t.label = Trim(kit.Dialog_Get_String(row[1])).substr(0, 20);
    }
    st.behaviour = kit.Dialog_Get_Check_Box(1032) ? "onTop" : "Expose";
    for (const Check_Field& c : check_fields) st.*c.flag = kit.Dialog_Get_Check_Box(c.id);
    // Derived from the flag, so it has to come after the loop that reads the check boxes.
    st.refiner_program = st.use_console_refiner ? "kv2k" : "wkv2k";
    Apply_User_Tool_Menu(kit, st);
    kit.Set_Stay_On_Top(st.behaviour == "onTop");
}

}  // namespace

void Settings_Dialog(LTCX_UI::Kit& kit, TOOLBAR_STATE& st) {
    kit.Dialog_Load(Dialog_108());
    kit.Dialog_Put_String(1014, st.editor_program);
    kit.Dialog_Put_String(1015, st.browser_program);
    kit.Dialog_Put_String(1053, st.vesta_program);
    kit.Dialog_Put_String(1037, st.dysnomia_program);
    kit.Dialog_Put_String(1001, st.os_tag == "WIND" ? "" : st.pdf_viewer);
    kit.Dialog_Put_String(1003, st.ps_viewer);
    kit.Dialog_Put_String(1045, st.console_prefix);
    for (int k = 0; k < 3; ++k) {
        // Rows from tool_count upwards are shown empty, whatever their slots hold.
        kit.Dialog_Put_String(tool_fields[k][0], k < st.tool_count ? st.user_tools[std::size_t(k)].command : "");
        kit.Dialog_Put_String(tool_fields[k][1], k < st.tool_count ? st.user_tools[std::size_t(k)].label : "");
    }
    kit.Dialog_Put_Check_Box(1032, Trim(st.behaviour) == "onTop");
    for (const Check_Field& c : check_fields) kit.Dialog_Put_Check_Box(c.id, st.*c.flag);
    kit.Dialog_Show();
    for (;;) {
        const int button = kit.Dialog_Wait();
        // Leaves before Read_Back, so typed text is discarded.
        if (button == 2) break;
        if (button == 1 || button == 1033) {
            // Must precede Save_Settings, which is handed st and not the fields.
            Read_Back(kit, st);
            if (button == 1) break;
            Save_Settings(kit, st, "dialog_box");
            continue;
        }
        for (const Browse_Field& b : browse_fields) {
            // A button found in no row falls through the loop and the dialog simply waits again;
            // the PDF button does so on WIND.
            if (b.button != button || (b.button == 1042 && st.os_tag == "WIND")) continue;
            LTCX_UI::File_Request req;
            req.title = b.title;
            req.filter = "Programs files|*.exe;*|";
            // Starts from the text now in the field, which may differ from the stored setting.
            req.initial_name = kit.Dialog_Get_String(b.field);
            const LTCX_UI::File_Choice c = kit.Select_Open_File(req);
            if (c.confirmed) kit.Dialog_Put_String(b.field, c.path);
        }
    }
    kit.Dialog_Unload();
}

}  // namespace TKR
