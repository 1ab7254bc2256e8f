// Start-up, the main window and the message loop of the suite toolbar.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "tkr/toolbar_state.hpp"
#include "tkr/toolbar_text.hpp"
#include "ui/settings_home.hpp"
#include "math/string_utilities.hpp"

namespace fs = std::filesystem;

namespace TKR {

namespace {

// An unset variable gives nullopt, while one set to nothing gives an empty string, so callers can
// tell the two apart.
std::optional<std::string> System_Environment(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

// The error is swallowed on purpose: the process stays where it was and start-up goes on.
void Change_Folder(const std::string& folder) {
    std::error_code ec;
    fs::current_path(LTCX_Files::To_Path(folder), ec);  // a folder that cannot be entered stays in work_dir only
}

// The text is dd/mm/yyyy, ten characters and the terminating null, which fits the 16-byte buffer.
// Open_Main_Window uses it only when the state brings no date of its own.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[16];
    std::strftime(buf, sizeof buf, "%d/%m/%Y", &t);
    return buf;
}

}  // namespace

// The order matters here: the surroundings are filled in first, then every default is set, then
// the settings file is read over them, and last the folders that follow from suite_dir are built.
// Calling it again resets the settings but keeps the starter, end check and environment already in
// the state.
void Init_Toolbar(TOOLBAR_STATE& st, std::string_view os_tag) {
    // A starter put in beforehand is kept, which is how the tests run the toolbar without starting
    // a real program.
    if (!st.starter)
        st.starter = [](const std::vector<std::string>& argv, LTCX_Process::Wait_Mode wait) {
            return LTCX_Process::Start_Program(argv, wait);
        };
    if (!st.end_check) st.end_check = LTCX_Process::Check_Ended;
    if (!st.environment) st.environment = System_Environment;
    {
        std::error_code ec;
        // This must be taken before Read_Settings, which may move the process into the remembered
        // folder. Read_Command_Line later resolves relative folders against it. If the folder
        // cannot be read, start_dir stays empty and that step is skipped.
        st.start_dir = fs::current_path(ec).string();
    }

    st.os_tag = std::string(os_tag);
    st.dir_sep = st.os_tag == "WIND" ? '\\' : '/';
    const std::string sep(1, st.dir_sep);
    st.suite_dir = Trim(st.environment("KORVEL").value_or(""));
    // Later names are made by plain joining, so a non-empty suite_dir has to end in the separator:
    // /opt/kv becomes /opt/kv/ and the dimension file /opt/kv/korvel.dim. A blank KORVEL leaves it
    // empty, and the names are then relative to the current folder.
    if (!st.suite_dir.empty() && st.suite_dir.back() != st.dir_sep) st.suite_dir += sep;
    st.dim_file = st.suite_dir + "korvel.dim";

    st.editor_program = st.vesta_program = st.dysnomia_program = st.pdf_viewer = st.ps_viewer = "";
    st.last_dir = st.help_dir = "";
    st.refiner_program = "wkv2k";
    st.behaviour = "Expose";
    st.console_prefix = "cmd /t:0e /c";
    st.console_prefix_keep = "cmd /t:0e /k";
    st.auto_fourier = st.auto_spectrel2006 = st.auto_spectrel = st.auto_vistaro = st.auto_vesta = false;
    st.use_console_refiner = false;
    st.tool_count = 0;
    st.user_tools = {};
    st.settings_unavailable = false;

    // The tag is tested, not the machine, so each platform's defaults can be set up anywhere. A
    // tag that is neither WIND nor LINU gets the Mac defaults.
    if (st.os_tag == "WIND") {
        st.settings_file = st.suite_dir + "tkr.set";
        st.browser_program = "C:\\Program Files (x86)\\Mozilla Firefox\\firefox.exe";
        st.terminal_program = "cmd.exe";
        st.file_manager = "explorer.exe";
    } else {
        // Without HOME there is no settings folder: nothing is read or
        // written (Save_Settings says so once), rather than a file at /.kvs.
        const std::optional<std::string> given = st.environment("HOME");
        const std::optional<std::string> home = LTCX_UI::Settings_Home(given ? given->c_str() : nullptr);
        st.settings_unavailable = !home;
        st.settings_file = st.settings_unavailable ? "" : *home + sep + ".kvs" + sep + "tkr.set";
        if (st.settings_unavailable) LTCX_UI::Tell_No_Home("tkr");
        if (st.os_tag == "LINU") {
            st.browser_program = "firefox";
            st.console_prefix = "xterm -geometry 140 -bg black -fg green -e";
            st.terminal_program = "xterm";
            st.file_manager = "gnome-open";
        } else {
            st.editor_program = "open -e";
            st.browser_program = "open";
            st.console_prefix = "xterm -geometry 140 -bg white -fg black -e";
            st.terminal_program = "";
            st.file_manager = "";
        }
    }
    // The platform defaults above have to be in place by now, since a value from the settings file
    // replaces them and a missing one leaves them standing.
    Read_Settings(st);
    // Built after the settings are read, so these two folders always follow suite_dir and no
    // settings line can change them.
    st.help_dir = st.suite_dir + (st.os_tag == "WIND" ? "Help" : "Html") + sep;
    st.docs_dir = st.suite_dir + "Docs" + sep;
}

// The code keeps the folder part of the name: runs/my.run.kvc gives the code runs/my.run and the
// type kvc. A name without a dot is all code with a blank type, and a blank name clears all three
// fields. The type is cut to five characters.
void Set_Current_File(TOOLBAR_STATE& st, std::string_view name) {
    st.current_file = Trim(name);
    st.code_file.clear();
    st.file_type.clear();
    if (st.current_file.empty()) return;
    // One rule for every way a file becomes current: the job code ends at
    // the last ".", so my.run.kvc is the job my.run of type kvc.
    // (of the file's own name: a folder's "." is none; ".kvc" is the blank
    // job of type kvc).
    const std::size_t p = st.current_file.rfind('.');
    // A dot that lies inside the folder part does not count, so in a.b/job the code is the whole
    // a.b/job.
    if (p == std::string::npos || p < LTCX_String_Utilities::Folder_Of(st.current_file).size()) {
        st.code_file = st.current_file;
    } else {
        st.code_file = st.current_file.substr(0, p);
        st.file_type = st.current_file.substr(p + 1, 5);
    }
}

// Only the first argument is read, and with none or with more than two the toolbar starts without
// a current file. The process ends up in the file's folder where it can be entered, and the bare
// file name is handed to Set_Current_File.
void Read_Command_Line(TOOLBAR_STATE& st, const std::vector<std::string>& args) {
    st.work_dir.clear();
    st.code_file.clear();
    st.data_file.clear();
    st.current_file.clear();
    st.file_type.clear();
    std::string file;
    if (args.size() == 1 || args.size() == 2) {
        file = args[0];
        const std::size_t p = file.rfind(st.dir_sep);
        if (p != std::string::npos) {
            st.work_dir = Left_Adjust(file.substr(0, p + 1));
            file = file.substr(p + 1);
            // Not from the remembered folder that the settings made current.
            if (!st.start_dir.empty() && LTCX_Files::To_Path(st.work_dir).is_relative())
                st.work_dir = (LTCX_Files::To_Path(st.start_dir) / LTCX_Files::To_Path(st.work_dir)).string();
        }
    }
    if (!Trim(st.work_dir).empty()) {
        Change_Folder(st.work_dir);
    } else {
        std::error_code ec;
        // No folder was given, so the process's present folder counts, which may be the remembered
        // one. The separator is added so that work_dir ends in one here too.
        st.work_dir = fs::current_path(ec).string() + std::string(1, st.dir_sep);
    }
    Set_Current_File(st, file);
}

// Keeps the text within 75 characters: a path of 76 or more is shown as its first 5, three dots
// and its last 67. A path of 100 characters thus loses the 28 in its middle.
std::string Work_Dir_Status_Text(std::string_view work_dir) {
    const std::string w = Trim(work_dir);
    if (w.size() < 76) return w;
    return w.substr(0, 5) + "..." + w.substr(w.size() - 67);
}

// Has to be called again whenever the folder or current file changes, because the status bar holds
// copies of the texts.
void Show_Current_File(LTCX_UI::Kit& kit, const TOOLBAR_STATE& st) {
    kit.Set_Status_Text(2, Work_Dir_Status_Text(st.work_dir));
    kit.Set_Status_Text(4, Trim(st.code_file));
    kit.Set_Status_Text(6, Trim(st.file_type));
}

void Open_Main_Window(LTCX_UI::Kit& kit, TOOLBAR_STATE& st) {
    using namespace LTCX_UI;
    Main_Window_Spec spec;
    spec.title = "Korvel Suite ToolBar";
    spec.resizable = false;
    spec.menu = Toolbar_Menu();
    spec.width = 1064;
    spec.height = 200;  // shrunk to the frame below
    kit.Open_Main_Window(spec);
    kit.Show_Large_Toolbar(Toolbar_Buttons());
    kit.Set_Stay_On_Top(Trim(st.behaviour) == "onTop");
    // Eight parts, counted from 1 in the calls below: the odd ones are plain captions, the even
    // ones sunken values. Widths and styles must stay in step, and Show_Current_File relies on
    // parts 2, 4 and 6.
    const int widths[] = {1200, 4350, 650, 1400, 410, 560, 425, 0};
    const Status_Style P = Status_Style::Plain, S = Status_Style::Sunken;
    const Status_Style styles[] = {P, S, P, S, P, S, P, S};
    kit.Set_Status_Layout(widths, styles);
    kit.Set_Status_Text(1, "Working Directory:");
    kit.Set_Status_Text(3, "Code File:");
    kit.Set_Status_Text(5, "Type:");
    kit.Set_Status_Text(7, "Date:");
    Show_Current_File(kit, st);
    kit.Set_Status_Text(8, st.today.empty() ? Today() : st.today);
    kit.Shrink_To_Frame();  // menu bar, toolbar and status bar only
}

// Runs until a menu command sets exit_requested to 1 or the user answers Yes to the closing
// question. It returns without saving or closing anything, which Toolbar_Main does afterwards.
void Toolbar_Loop(LTCX_UI::Kit& kit, TOOLBAR_STATE& st) {
    using namespace LTCX_UI;
    // A request left over from an earlier run of the loop would otherwise end this one after its
    // first command.
    st.exit_requested = 0;
    Refresh_File_Menus(kit, st);
    Apply_User_Tool_Menu(kit, st);
    for (;;) {
        const Message m = kit.Wait_Message();
        if (m.type == Message_Type::Menu_Command) {
            Menu_Command(kit, st, m.command);
            if (st.exit_requested == 1) return;
        } else if (m.type == Message_Type::Close_Request) {
            // A close request for the edit window shuts that window alone and asks nothing. The id
            // goes back to -1, meaning none is open, so a later request cannot be matched to a
            // window that is gone.
            if (st.edit_window > 0 && m.window == st.edit_window) {
                kit.Close_Child_Window(st.edit_window);
                st.edit_window = -1;
                continue;
            }
            Message_Box box;
            box.caption = "Exit";
            box.text = "Do you really want to quit the Korvel Suite toolbar ?";
            box.buttons = Buttons::Yes_No;
            box.icon = Icon::Question;
            box.default_button = 1;
            if (kit.Show_Message_Box(box) == Answer::Yes) return;
        }
    }
}

void About_Box(LTCX_UI::Kit& kit) {
    using namespace LTCX_UI;
    Dialog_Template t;
    t.id = 102;
    t.caption = "About...";
    t.width = 220;
    t.height = 110;
    t.controls = {
        {1013, Control_Kind::Label, "Version", 10, 10, 60, 10},
        {1021, Control_Kind::Label, "", 10, 25, 200, 10},
        {1022, Control_Kind::Label, "", 10, 40, 200, 10},
        {1023, Control_Kind::Label, "", 10, 55, 200, 10},
        {1, Control_Kind::Default_Push_Button, "OK", 85, 85, 50, 14},
    };
    // This is the OK button's id, the one answer that ends the waiting loop below.
    t.cancel_id = 1;
    kit.Dialog_Load(t);
    kit.Dialog_Put_String(1021, "Korvel toolbar Program (3.00)");
    kit.Dialog_Put_String(1022, "Korvel Suite release 2026");
    kit.Dialog_Put_String(1023, "July-2017");
    kit.Dialog_Show();
    while (kit.Dialog_Wait() != 1) {
    }
    kit.Dialog_Unload();
}

int Toolbar_Main(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, const std::vector<std::string>& args) {
    // A caller that has already set up the state, as the walks do, is left alone. Otherwise the
    // Linux defaults are used.
    if (!st.environment || st.os_tag.empty()) Init_Toolbar(st, "LINU");
    // The command line comes after the settings, so a folder given there wins over the remembered
    // one, and before the window, whose status bar shows the result.
    Read_Command_Line(st, args);
    Open_Main_Window(kit, st);
    Toolbar_Loop(kit, st);
    // Both ways out of the loop come through here, so the settings are saved on each normal exit
    // while the kit is still open for messages.
    Save_Settings(kit, st, "");
    kit.Close();
    return 0;
}

// Lines go to the stream in the state when there is one, so a test can collect them.
std::ostream& Out(TOOLBAR_STATE& st) { return st.out ? *st.out : std::cout; }

}  // namespace TKR
