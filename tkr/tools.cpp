// The script runner (dialog 103) and the Dysnomia start.
#include <filesystem>

#include "tkr/toolbar_state.hpp"
#include "tkr/toolbar_text.hpp"

namespace TKR {

// Browse only fills the field and may be used repeatedly; OK starts what the field holds at that
// moment, typed or chosen, and ends the dialog. Cancel starts nothing.
void Run_Script_Dialog(LTCX_UI::Kit& kit, TOOLBAR_STATE& st) {
    using LTCX_UI::Control_Kind;
    LTCX_UI::Dialog_Template t;
    t.id = 103;
    t.caption = "Running a Script File or a Program";
    t.width = 260;
    t.height = 60;
    t.controls = {{1046, Control_Kind::Edit_Field, "", 5, 8, 195, 12},
                  {1047, Control_Kind::Push_Button, "Browse", 205, 8, 50, 12},
                  {1, Control_Kind::Default_Push_Button, "OK", 60, 38, 60, 14},
                  {2, Control_Kind::Push_Button, "Cancel", 140, 38, 60, 14}};
    kit.Dialog_Load(t);
    kit.Dialog_Show();
    for (;;) {
        const int button = kit.Dialog_Wait();
        if (button == 2) break;
        if (button == 1047) {
            LTCX_UI::File_Request req;
            req.title = "Select Script/Program";
            req.filter = "Programs/Scripts files|*.exe;*;*.bat|";
            const LTCX_UI::File_Choice c = kit.Select_Open_File(req);
            // A file dialog that was called off leaves the field and the current folder as they
            // were.
            if (!c.confirmed) continue;
            // Both separators are looked for, so a Windows path written with forward slashes is
            // split as well.
            const std::size_t p = c.path.find_last_of(std::string("/") + st.dir_sep);
            if (p != std::string::npos) {
                std::error_code ec;
                // The process moves into the chosen file's folder, so that a script started from
                // here finds the files beside it. A folder that cannot be entered is passed over.
                std::filesystem::current_path(LTCX_Files::To_Path(c.path.substr(0, p + 1)), ec);
            }
            kit.Dialog_Put_String(1046, c.path);
        } else if (button == 1) {
            // The chosen program is one argument behind the console prefix.
            const std::string name = Trim(kit.Dialog_Get_String(1046));
            // The whole field is one word, so a path with blanks stays in one piece, but arguments
            // typed after the program are not split off. A blank field opens the console alone.
            Run_In_Console(kit, st, st.console_prefix,
                           name.empty() ? std::vector<std::string>{} : std::vector<std::string>{name});
            break;
        }
    }
    kit.Dialog_Unload();
}

namespace {

// Dysnomia through the console prefix: with a parameter set when the stem's
// .prf and .mem files exist. No shell: nothing waits for a key afterwards.
void Start_Dysnomia(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, const std::string& stem, bool on_request) {
    // Dysnomia has no default name, so nothing is started until the settings give one.
    if (Trim(st.dysnomia_program).empty()) return;
    std::vector<std::string> args = {Trim(st.dysnomia_program)};
    // Both files must exist, but only the .prf name is passed. If either is missing, the program
    // still starts, without an argument.
    if (!stem.empty() && on_request && File_Exists(stem + ".prf") && File_Exists(stem + ".mem"))
        args.push_back(stem + ".prf");
    // On Windows the prefix with /k is taken, which keeps the console open after the program ends,
    // so its output can still be read.
    Run_In_Console(kit, st, st.os_tag == "WIND" ? st.console_prefix_keep : st.console_prefix, args);
}

}  // namespace

void Dysnomia_Command(LTCX_UI::Kit& kit, TOOLBAR_STATE& st) {
    const std::string code = Trim(st.code_file);
    // Without a job there is no stem to look for, so the program starts bare and no question is
    // asked.
    if (code.empty()) {
        Start_Dysnomia(kit, st, "", false);
        return;
    }
    // The first stem with a .mem file settles it, and one question at most is asked. For the code
    // job, job_dys.mem is tried before job_dys_01.mem; a Yes on the first passes job_dys.prf if
    // that file exists.
    for (const char* suffix : {"_dys", "_dys_01"}) {
        const std::string stem = code + suffix;
        if (!File_Exists(stem + ".mem")) continue;
        LTCX_UI::Message_Box box;
        box.caption = "Run Dysnomia";
        box.text = std::string("Do you want to use parameters in *") + suffix + ".prf file?";
        box.buttons = LTCX_UI::Buttons::Yes_No;
        box.icon = LTCX_UI::Icon::Question;
        if (kit.Show_Message_Box(box) == LTCX_UI::Answer::Yes) Start_Dysnomia(kit, st, stem, true);
        else Start_Dysnomia(kit, st, "", false);
        return;
    }
}

}  // namespace TKR
