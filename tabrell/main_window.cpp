// The editor's spine: start-up, the root window with its main form, the
// message loop that dispatches every command, the enabling of menus and
// buttons, the check for changes made by other programs, About and exit.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

#include "model/kvc_model.hpp"
#include "math/fixed_format.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
using LTCX_Format::Fmt_I;
namespace MW = LTCX_Message_Windows;

namespace {

// The menu entries' prompts, shown in the status bar while highlighted.
const std::pair<int, const char*> Prompts[] = {
    {40006, "New File"}, {40007, "Open File"}, {40041, "Close file"}, {40008, "Save File"},
    {40009, "Save File as..."}, {40036, "Reload actual KVC File"}, {40022, "Print KVC File"}, {40012, "Exit"},
    {40023, "KVC File"}, {40029, "DAT File"}, {40010, "IRF File"}, {40011, "SHP File"}, {40019, "COR File"},
    {40030, "MIC File"}, {40037, "Edit Temporal KVC"}, {40025, "OUT File"}, {40024, "SUM File"},
    {40026, "BAC File"}, {40027, "SUB File"}, {40028, "HKL File"}, {40031, "INT File"}, {40032, "SYM File"},
    {40033, "ATM File"}, {40034, "DIS File"}, {40035, "INP File"}, {40038, "Crystallographic Calculator"},
    {40039, "Irvenna Program"}, {40013, "Korvel Program"}, {40040, "Strativ Program"},
    {40043, "External Programs"}, {40015, "Cif to Kvc"}, {40017, "Shelx to Kvc"},
    {40018, "Template for Simple Calculations"}, {40045, "Template for IRF Files"}, {40020, "Manual"},
    {40021, "About"}, {40005, "Exit"}};

// Which Editor entry shows which extension.
const std::pair<int, const char*> View_Entries[] = {
    {40023, "kvc"}, {40029, "dat"}, {40010, "irf"}, {40011, "shp"}, {40019, "cor"}, {40030, "mic"},
    {40025, "out"}, {40024, "sum"}, {40026, "bac"}, {40027, "sub"}, {40028, "hkl"}, {40031, "int"},
    {40032, "sym"}, {40033, "atm"}, {40034, "dis"}, {40035, "inp"}};

// Buttons on form 181 that Set_Section_Buttons switches as one group; Handle_Message opens a
// dialog for each. Button 9, the help, is not listed and so keeps its state.
constexpr int Section_Buttons[] = {1002, 1004, 1005, 1030, 1457, 1006, 1008};

}  // namespace

// Element 0 is the size and elements 1 to 6 run from year down to second, so Check_Outside_Change
// can compare them in order of weight. An empty path, a failed stat or anything but a regular file
// gives all zeros.
File_Info File_Information(const std::string& path) {
    File_Info r{};
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return r;
    std::tm tm{};
    const std::time_t t = st.st_mtime;
    ::localtime_r(&t, &tm);
    // An existing file of 0 bytes is reported with size 1, which keeps 0 free to mean that there
    // is no file.
    r = {long(st.st_size) > 0 ? long(st.st_size) : 1, tm.tm_year + 1900L, tm.tm_mon + 1L, long(tm.tm_mday),
         long(tm.tm_hour), long(tm.tm_min), long(tm.tm_sec)};
    return r;
}

Editor::Editor(Kit& k) : kit(k), job(std::make_unique<Korvel::Job_State>(Korvel::NPATT_EDITOR)) {}

// The folder is kept, and only the last extension is taken off: a full
// path names the file in its own folder, and "x.y.kvc" is the job "x.y".
void Read_Command_Line(Editor& e) {
    // Cleared first, so a start without an argument leaves the empty code that Show_Preview_Image
    // and Check_Outside_Change take as no open job.
    e.st.code.clear();
    if (e.args.empty() || e.args[0].empty()) return;
    e.st.code = Kvc_Code(e.args[0]);
}

// Takes the counts from the job and the clock at the moment of the call; the time shown then
// stands still until the next call.
void Show_Status_Bar(Editor& e) {
    Kit& kit = e.kit;
    const Korvel::Job_State& job = *e.job;
    kit.Set_Status_Text(1, e.st.code.empty() ? " " : e.st.code);
    kit.Set_Status_Text(2, "Profiles: " + Fmt_I(job.dims.NumPATT, 2));
    kit.Set_Status_Text(3, "Phases: " + Fmt_I(Korvel::Job_Values_In(job).Nph, 2));
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    kit.Set_Status_Text(4, Status_Date(tm));
    kit.Set_Status_Text(5, Status_Time(tm));
}

// Every field with its leading zero (i2.2): "17:34:05", not "17:34: 5".
std::string Status_Date(const std::tm& tm) {
    // tm counts months from 0 and years from 1900: tm_mday 5, tm_mon 3 and tm_year 105 give
    // "05/04/2005".
    return Fmt_I(tm.tm_mday, 2, 2) + "/" + Fmt_I(tm.tm_mon + 1, 2, 2) + "/" + Fmt_I(tm.tm_year + 1900, 4);
}
std::string Status_Time(const std::tm& tm) {
    return Fmt_I(tm.tm_hour, 2, 2) + ":" + Fmt_I(tm.tm_min, 2, 2) + ":" + Fmt_I(tm.tm_sec, 2, 2);
}

// Entries 40023 and 40025 are also set by Set_View_Menus, so for these two the later of the two
// calls decides.
void Set_File_Menus(Editor& e, bool on) {
    for (int id : {40041, 40008, 40009, 40036, 40022}) e.kit.Set_Menu_Enabled(id, on);
    e.kit.Set_Popup_Enabled("&Editor", on);
    for (int id : {40023, 40025, 40013}) e.kit.Set_Menu_Enabled(id, on);
}

void Set_Section_Buttons(Editor& e, bool on) {
    // The Form_ calls act on the selected form, so the caller's selection is noted and put back
    // afterwards. If it was 0, there is nothing to restore and 181 stays selected.
    const int keep = e.kit.Form_Selected();
    e.kit.Form_Select(181);
    for (int id : Section_Buttons) e.kit.Form_Field_State(id, on ? Field_State::Enabled : Field_State::Disabled);
    if (keep) e.kit.Form_Select(keep);
}

void Show_Preview_Image(Editor& e) {
    if (e.st.code.empty()) return;
    // The first hit ends the search: with both a png and a bmp present, the png is shown. With
    // neither, the picture and the form selection stay as they were.
    for (const char* ext : {".png", ".bmp"}) {
        const std::string p = e.st.code + ext;
        std::error_code ec;
        // With the error_code argument a failed lookup counts as no file instead of throwing.
        if (std::filesystem::is_regular_file(p, ec)) {
            e.kit.Form_Select(181);
            e.kit.Form_Picture(1287, p);
            return;
        }
    }
}

void Show_About(Editor& e) {
    Kit& kit = e.kit;
    if (!kit.Form_Load(About_Form())) return;
    kit.Form_Put_Text(1351, "Tabrell (version 2.00)");
    kit.Form_Text_Colour(1351, Colour{255, 0, 0});
    kit.Form_Put_Text(1312, "Apr-2005");
    kit.Form_Text_Colour(1312, Colour{0, 0, 139});
    kit.Form_Show(Form_Place::Semi_Modeless);
    // Messages are taken straight from the kit here, not through Handle_Message, so menu commands
    // and redraws that arrive meanwhile are dropped. A button on form 102 ends the loop, and so
    // does a close request, whatever form it names.
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        if (m.kind == Form_Message_Kind::Push_Button && m.form == 102) break;
        if (m.kind == Form_Message_Kind::Close_Request) break;
    }
    // Form_Unload takes no form number, so 102 has to be selected before it; 181 is selected again
    // for the calls that follow.
    kit.Form_Select(102);
    kit.Form_Unload();
    kit.Form_Select(181);
}

void Open_Main_Window(Editor& e) {
    Kit& kit = e.kit;
    kit.Open_Main_Window(Main_Window());
    kit.Show_Toolbar(Toolbar_Place::Top, Main_Toolbar());
    for (const auto& [id, prompt] : Prompts) kit.Set_Menu_Prompt(id, prompt);
    kit.Form_Load(Main_Form());
    kit.Form_Show(Form_Place::In_Main_Window);
    kit.Form_Put_Text(1389, "Tabrell: the control-file editor of Korvel");
    const int widths[] = {6400, 900, 900, 900, 900};
    // The five widths belong to parts 1 to 5 that Show_Status_Bar fills, so they are set before
    // its first call.
    kit.Set_Status_Parts(widths);
    Show_Status_Bar(e);
    Show_Preview_Image(e);
}

// The topic is appended to help_folder as it stands, so that setting has to end with its
// separator.
void Show_Help(Editor& e, const std::string& topic) {
    // The help pages open in the browser of the settings, without a shell.
    const std::string page = e.set.help_folder + topic;
    if (!e.set.browser.empty()) {
        // The setting may carry options: "viewer -n" becomes two words and the page is added as a
        // third. Adding it after the split keeps a path with spaces in one argument.
        std::vector<std::string> argv = Split_Words(e.set.browser);
        argv.push_back(page);
        Start_Tool(e, argv, false);
    } else {
        Start_Tool(e, {"xdg-open", page}, false);
    }
}

void Check_Outside_Change(Editor& e) {
    if (e.st.code.empty()) return;
    const File_Info now = File_Information(e.st.code + ".kvc");
    // A size below 1 on either side means no file now or no stored state, so there is nothing to
    // compare.
    if (now[0] < 1 || e.st.stored[0] < 1) return;
    bool changed = false;
    // The first field that differs decides. With 2005-03-31 stored and 2005-04-01 now, month 4
    // against 3 marks the file as newer, and day 1 against 31 is never looked at. An older time
    // returns without a question and leaves the stored state alone.
    for (int k = 1; k <= 6; ++k) {
        if (now[std::size_t(k)] == e.st.stored[std::size_t(k)]) continue;
        if (now[std::size_t(k)] < e.st.stored[std::size_t(k)]) return;
        changed = true;
        break;
    }
    // Equal times with a different size still count as a change, which catches a second write
    // within the same second.
    if (!changed && now[0] == e.st.stored[0]) return;
    const Answer a =
        MW::Ask_Yes_No(e.kit, e.boxes, "The KVC File was modified by external program\r\nRe-load KVC File?");
    e.st.stored = now;  // the same change is offered once
    if (a == Answer::Yes) Load_KVC(e);
}

void Set_View_Menus(Editor& e) {
    // Entries are switched off as well as on, so one whose files have gone is disabled at the next
    // call.
    for (const auto& [id, ext] : View_Entries) e.kit.Set_Menu_Enabled(id, !Files_Matching(e.st.code, ext).empty());
}

// A false from Keep_Edits cancels the exit with nothing written or closed. Clearing running is
// what makes Handle_Message return false and so ends the loop in Editor_Main.
void Exit_Editor(Editor& e) {
    if (!Keep_Edits(e)) return;
    Write_Settings(e);
    e.kit.Close();
    e.running = false;
}

namespace {

void Command(Editor& e, int c) {
    Kit& kit = e.kit;
    // The view entries are looked up first, so the switch has no cases for them. A number found in
    // neither does nothing here and is left to the user tools in Handle_Message.
    for (const auto& [id, ext] : View_Entries)
        if (c == id) {
            View_File_By_Extension(e, ext);
            return;
        }
    switch (c) {
        case 40006:
            New_KVC(e);
            break;
        case 40007:
            Open_KVC(e);
            break;
        case 40041:
            Close_KVC(e);
            break;
        case 40008:
            Save_KVC(e);
            break;
        case 40009:
            Save_KVC_As(e);
            break;
        case 40036:
            Reload_KVC(e);
            break;
        case 40022:
            Print_File(e);
            break;
        case 40012:
        case 40005:
            Exit_Editor(e);
            break;
        case 40037:
            View_Unsaved_KVC(e);
            break;
        case 40038:
        case 40040:
            MW::Show_Info_Message(kit, e.boxes, "Sorry! This option is under construction!");
            break;
        case 40039:
            Start_Tool(e, {"girvenna"}, false);
            break;
        case 40102:
            Start_Tool(e, {"jorren"}, false);
            break;
        case 40013:
            Run_Korvel(e);
            // The run can leave new files behind, so the view entries are matched against the disk
            // again.
            Set_View_Menus(e);
            break;
        case 40015:
            Select_CIF_File(e);
            kit.Form_Select(181);
            break;
        case 40017:
            Select_SHELX_File(e);
            kit.Form_Select(181);
            break;
        case 40018:
            Template_Dialog(e, false);
            kit.Form_Select(181);
            break;
        case 40045:
            IRF_Wizard(e);
            kit.Form_Select(181);
            break;
        case 40020:
            Show_Help(e, "index.htm");
            break;
        case 40021:
            Show_About(e);
            break;
        default:
            break;
    }
}

}  // namespace

bool Handle_Message(Editor& e, const Form_Message& m) {
    Kit& kit = e.kit;
    try {
        switch (m.kind) {
            case Form_Message_Kind::Menu_Command:
                Command(e, m.value1);
                // After an exit command the kit is closed and no tool may start. A tool that
                // shares its number with a built-in command runs in addition to it.
                if (e.running)
                    for (const User_Tool& t : e.set.tools)
                        if (t.number == m.value1) Start_Tool(e, t.command, false);
                break;
            case Form_Message_Kind::Push_Button:
                // Button numbers have their meaning here only on form 181.
                if (m.form != 181) break;
                switch (m.value1) {
                    case 1030:
                        Refinement_Dialog(e);
                        break;
                    case 9:
                        Show_Help(e, "dialog_main.htm");
                        break;
                    case 1002:
                        General_Dialog(e);
                        break;
                    case 1004:
                        Patterns_Dialog(e);
                        break;
                    case 1005:
                        Phases_Dialog(e);
                        break;
                    case 1006:
                        Restraints_Dialog(e);
                        break;
                    case 1457:
                        Constraints_Dialog(e);
                        break;
                    case 1008:
                        Output_Dialog(e);
                        break;
                    default:
                        break;
                }
                kit.Form_Select(181);
                // Only these two dialogs bear on the profile and phase counts in the status bar.
                if (m.value1 == 1004 || m.value1 == 1005) Show_Status_Bar(e);
                break;
            case Form_Message_Kind::Expose:
            case Form_Message_Kind::Resize:
                Show_Status_Bar(e);
                Show_Preview_Image(e);
                // Show_Preview_Image selects 181 only when it finds a picture, so the selection is
                // made here in any case.
                kit.Form_Select(181);
                break;
            case Form_Message_Kind::Close_Request:
                Exit_Editor(e);
                break;
            default:
                break;
        }
    } catch (const Korvel::Run_Stop& stop) {
        // The model's stop ends the command, not the editor.
        MW::Show_Error_Message(kit, e.boxes, stop.what());
        // The throw skipped the selection that normally ends a command, so it is made here.
        e.kit.Form_Select(181);
    }
    // This has to come before the file check, which may open a question box on a kit that
    // Exit_Editor has closed.
    if (!e.running) return false;
    Check_Outside_Change(e);
    return true;
}

// The command line is read before the window opens because the status bar and preview already use
// the code. Menus and buttons are disabled before the load, so that nothing the load enables is
// switched off again.
int Editor_Main(Editor& e) {
    Read_Command_Line(e);
    Read_Settings(e);
    Open_Main_Window(e);
    Install_User_Tools(e);
    Set_File_Menus(e, false);
    Set_Section_Buttons(e, false);
    // Handle_Message is not yet running, so a stop during the first load is caught here; the
    // editor then starts its message loop all the same.
    try {
        Load_KVC(e);
    } catch (const Korvel::Run_Stop& stop) {
        MW::Show_Error_Message(e.kit, e.boxes, stop.what());
    }
    e.kit.Form_Select(181);
    while (Handle_Message(e, e.kit.Wait_Form_Message())) {
    }
    return 0;
}

// The arguments are copied into the editor, which lives on this stack frame until the message loop
// ends.
int TABRELL_MAIN(LTCX_UI::Kit& kit, std::span<const std::string> args) {
    Editor editor(kit);
    editor.args.assign(args.begin(), args.end());
    return Editor_Main(editor);
}

}  // namespace Tabrell
