// The GQuillane application: start-up, the main window with its menu,
// toolbar and status bar, the commands and the run of quillane.
#include <cstdlib>
#include <filesystem>

#include "gquillane/gquillane.hpp"
#include "math/fixed_text.hpp"
#include "math/process.hpp"
#include "math/string_utilities.hpp"

namespace GQuillane {

namespace fs = std::filesystem;
using LTCX_UI::Command;
using LTCX_UI::Popup;

namespace {

constexpr const char* Control_Filter = "Quillane Input Files (*.red) |*.red|";

// Places 2 and 4 are the texts after the labels "Work Directory:" and "Code File:" in the status
// fields that Start_Up sets; a field added before them there shifts these numbers.
void Show_Status(LTCX_UI::Kit& kit, const GQuillane_State& st) {
    kit.Set_Status_Text(2, st.working_directory);
    kit.Set_Status_Text(4, st.code);
}

// Save and Save As share one switch. Print has its own, because it needs a control file on disk
// while saving and running can start from the form alone.
void Commands_Enabled(LTCX_UI::Kit& kit, bool save, bool print, bool run) {
    kit.Set_Menu_Enabled(Id::Save, save);
    kit.Set_Menu_Enabled(Id::Save_As, save);
    kit.Set_Menu_Enabled(Id::Print, print);
    kit.Set_Menu_Enabled(Id::Run, run);
}

// The folder, control-file name and code of a chosen path.
void Take_Path(GQuillane_State& st, const std::string& path) {
    const std::size_t cut = path.find_last_of(std::string("/") + st.separator);
    if (cut != std::string::npos) {
        st.working_directory = path.substr(0, cut + 1);
        st.control_name = path.substr(cut + 1);
    } else {
        // A bare name leaves working_directory untouched; Start_Up counts on this to put the
        // current folder there.
        st.control_name = path;
    }
    st.code = LTCX_String_Utilities::Without_Extension(st.control_name);  // x.300K.red: x.300K
}

// Declared ahead because Open_File needs it, while its body needs Save_File, which comes later.
bool Keep_Edits(LTCX_UI::Kit& kit, GQuillane_State& st, const char* question);

void Open_File(LTCX_UI::Kit& kit, GQuillane_State& st) {
    if (!Keep_Edits(kit, st, "Save them first?")) return;
    LTCX_UI::File_Request r;
    r.title = "Open Quillane Files";
    r.filter = Control_Filter;
    r.folder = st.working_directory;
    const LTCX_UI::File_Choice c = kit.Select_Open_File(r);
    // A cancelled selector leaves the job as it was.
    if (!c.confirmed) return;
    // The copy has to be made before Clear_Settings and Take_Path write over the job:
    // Load_Control_File is given only st, so the new path must already stand there before it is
    // known whether the file can be read.
    const GQuillane_State before = st;
    Clear_Settings(st);
    st.code.clear();
    Take_Path(st, c.path);
    if (!Load_Control_File(kit, st)) {
        // A file that cannot be read leaves the job as it was.
        st.working_directory = before.working_directory;
        st.control_name = before.control_name;
        st.code = before.code;
        st.settings = before.settings;
        st.saved_text = before.saved_text;
        Show_Status(kit, st);
        return;
    }
    Show_Status(kit, st);
    Fill_Dialog(kit, st);
    Commands_Enabled(kit, true, true, true);
}

}  // namespace

// True only when the file has been written. The form is read first, so fields that Read_Dialog
// refuses stop the save before a name is asked for. Keep_Edits relies on the false of a cancelled
// selector to hold the job.
bool Save_File_As(LTCX_UI::Kit& kit, GQuillane_State& st) {
    if (!Read_Dialog(kit, st)) return false;
    LTCX_UI::File_Request r;
    r.title = "Save Quillane Files";
    r.filter = Control_Filter;
    r.folder = st.working_directory;
    if (!LTCX_Text::Trimmed(st.code).empty()) r.initial_name = st.code + ".red";
    const LTCX_UI::File_Choice c = kit.Select_Save_File(r);
    if (!c.confirmed) return false;
    // Save_Control_File takes its target from st, so the new path goes in before the write. If the
    // write fails the three old values return, and a later Save does not go to the name that
    // failed.
    const std::string wd = st.working_directory, name = st.control_name, code = st.code;
    Take_Path(st, c.path);
    if (!Save_Control_File(kit, st)) {
        st.working_directory = wd, st.control_name = name, st.code = code;
        return false;
    }
    // filled_contents is what Keep_Edits and Run_Quillane compare the form with. Taking it anew
    // after a save makes the form count as unedited; without this the user would be asked about
    // changes already on disk.
    st.filled_contents = Dialog_Contents(kit);
    Show_Status(kit, st);
    Commands_Enabled(kit, true, true, true);
    return true;
}

namespace {

// Save: over the control file open (read or saved before) without asking
// its name; with none yet, as Save As.
bool Save_File(LTCX_UI::Kit& kit, GQuillane_State& st) {
    // New sets file_named to false, so the next Save asks for a name whatever control_name still
    // holds.
    if (!st.file_named || LTCX_Text::Trimmed(st.control_name).empty()) return Save_File_As(kit, st);
    if (!Read_Dialog(kit, st) || !Save_Control_File(kit, st)) return false;
    st.filled_contents = Dialog_Contents(kit);
    Show_Status(kit, st);
    Commands_Enabled(kit, true, true, true);
    return true;
}

// Before the job is left (Exit, the main window's close box, New, Open):
// edits not saved are offered for saving, as every window program of the
// suite does. False when the job stays (the save was cancelled or failed).
bool Keep_Edits(LTCX_UI::Kit& kit, GQuillane_State& st, const char* question) {
    kit.Form_Select(Id::Dialog);
    // Contents are compared, not keystrokes: a field changed and then put back to its old value
    // raises no question.
    if (Dialog_Contents(kit) == st.filled_contents) return true;
    // Cancel (and Esc) keeps the job and its edits; No leaves them unsaved.
    const LTCX_UI::Answer a = LTCX_Message_Windows::Ask_Yes_No_Cancel(
        kit, st.messages, std::string("The data have changed since they were last saved. ") + question, "GQuillane");
    if (a == LTCX_UI::Answer::Cancel) return false;
    // No lets the job go without saving. Yes passes on the result of Save_File, so cancelling the
    // file selector it may open also keeps the job.
    return a != LTCX_UI::Answer::Yes || Save_File(kit, st);
}
bool May_End(LTCX_UI::Kit& kit, GQuillane_State& st) { return Keep_Edits(kit, st, "Save them before leaving?"); }

// Brings the control file on disk up to date, checks that it names what the run needs, runs
// quillane in the work folder and waits for it, then opens the .out listing. Each step that fails
// ends the command there.
void Run_Quillane(LTCX_UI::Kit& kit, GQuillane_State& st) {
    if (LTCX_Text::Trimmed(st.code).empty()) {
        LTCX_Message_Windows::Show_Info_Message(kit, st.messages, "The input file passed to Quillane program was empty!");
        return;
    }
    // quillane reads the file on disk: edits not saved yet are saved first.
    const bool edited = Dialog_Contents(kit) != st.filled_contents;
    // From here on the settings hold what the form shows; the text comparison, the check for
    // missing names and the name of the listing all work from them.
    if (!Read_Dialog(kit, st)) return;
    std::error_code ec;
    // An edited form is written only if its control text differs from the text last saved, so a
    // change that leaves the text equal does not touch the file. A control file gone from the
    // folder is written again, edited or not.
    if (((edited && Control_File_Text(st.settings) != st.saved_text) ||
         !fs::exists(Path_In_Work(st, st.control_name), ec)) &&
        !Save_Control_File(kit, st))
        return;
    // The file on disk names what quillane needs, or nothing is started:
    // a run without its output code leaves no listing to show.
    if (const std::string lacks = Lacking(st.settings.input_file, st.settings.output_code); !lacks.empty()) {
        LTCX_Message_Windows::Show_Info_Message(
            kit, st.messages, "The file " + st.control_name + " names no " + lacks + ": quillane cannot run it.");
        return;
    }
    // The arguments are built on a copy, so st.program stays as it was for the next run. The code
    // goes last and without its extension: for x.300K.red quillane is given x.300K.
    std::vector<std::string> argv = st.program;
    argv.push_back(std::string(LTCX_Text::Trimmed(st.code)));
    kit.Set_Cursor(LTCX_UI::Cursor_Shape::Busy);
    const LTCX_Process::Process_Result r =
        LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::Wait, {}, st.working_directory);
    // The arrow comes back before the result is looked at, so that neither the error message nor
    // the listing appears under the busy cursor.
    kit.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
    if (!r.started) {
        LTCX_Message_Windows::Show_Error_Message(kit, st.messages, "The program quillane could not be started: " + r.message);
        return;
    }
    // If the run left no listing, Show_Text_File tells the user so.
    Show_Text_File(kit, st, st.settings.output_code + ".out");
}

void Show_Manual(LTCX_UI::Kit& kit, const GQuillane_State& st) {
    // suite_folder is empty when the variable KORVEL was not set at start-up; the command then
    // does nothing.
    if (LTCX_Text::Trimmed(st.suite_folder).empty()) return;
    const std::string sep(1, st.separator);
    kit.Show_Document(st.system_tag == "WIND" ? st.suite_folder + sep + "Help" + sep + "quillane.chm"
                                              : st.suite_folder + sep + "Html" + sep + "quillane.html");
}

void Show_About(LTCX_UI::Kit& kit) {
    if (!kit.Dialog_Load(About_Dialog())) return;
    kit.Dialog_Put_String(Id::Version, "Version: July - 2010");
    kit.Dialog_Show();
    kit.Dialog_Wait();
    kit.Dialog_Unload();
}

void Browse(LTCX_UI::Kit& kit, GQuillane_State& st) {
    LTCX_UI::File_Request r;
    r.title = "Select Reflections Files";
    r.filter = "Reflection Files (*.hkl) |*.hkl|*.int|";
    r.folder = st.working_directory;
    const LTCX_UI::File_Choice c = kit.Select_Open_File(r);
    if (!c.confirmed) return;
    kit.Form_Select(Id::Dialog);
    // The path goes into the form only; the settings get it when Read_Dialog runs at the next save
    // or run.
    kit.Form_Put_Text(Id::Input_File, c.path);
    // Print is left as it was, since choosing a reflection file writes no control file that could
    // be printed.
    kit.Set_Menu_Enabled(Id::Save, true);
    kit.Set_Menu_Enabled(Id::Save_As, true);
    kit.Set_Menu_Enabled(Id::Run, true);
}

}  // namespace

void Show_Text_File(LTCX_UI::Kit& kit, GQuillane_State& st, const std::string& name) {
    const std::string path = Path_In_Work(st, name);
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as no file instead of
    // throwing. A folder of that name is refused too.
    if (!fs::is_regular_file(path, ec)) {
        LTCX_Message_Windows::Show_Info_Message(kit, st.messages,
                                                "The file " + std::string(LTCX_Text::Trimmed(name)) + " does not exist!");
        return;
    }
    kit.Edit_File(LTCX_UI::Child_Window_Spec{"Quillane Text Editor"}, path);
}

// View_Final stands only in the toolbar and opens the same listing as View_Out in the menu.
void Run_Command(LTCX_UI::Kit& kit, GQuillane_State& st, int command) {
    switch (command) {
    case Id::New:
        if (!Keep_Edits(kit, st, "Save them first?")) break;
        Clear_Settings(st);
        st.saved_text.clear();
        st.file_named = false, st.line_end = "\n";
        // With no job there is nothing to save, print or run; Browse switches Save and Run on
        // again.
        Commands_Enabled(kit, false, false, false);
        Fill_Dialog(kit, st);
        break;
    case Id::Open: Open_File(kit, st); break;
    case Id::Save: Save_File(kit, st); break;
    case Id::Save_As: Save_File_As(kit, st); break;
    case Id::Print:
        // The file on disk is printed, so edits still in the form are not on the paper. The code
        // x.300K gives x.300K_red.pdf.
        if (!LTCX_Text::Trimmed(st.control_name).empty())
            kit.Print_Text_File(Path_In_Work(st, st.control_name), Path_In_Work(st, st.code + "_red.pdf"));
        break;
    case Id::Run: Run_Quillane(kit, st); break;
    case Id::Manual: Show_Manual(kit, st); break;
    case Id::About_Box: Show_About(kit); break;
    case Id::View_Out:
    case Id::View_Final: Show_Text_File(kit, st, st.settings.output_code + ".out"); break;
    case Id::View_Red: Show_Text_File(kit, st, st.code + ".red"); break;
    case Id::View_Rej: Show_Text_File(kit, st, st.settings.output_code + ".rej"); break;
    case Id::View_Int: Show_Text_File(kit, st, st.settings.output_code + ".int"); break;
    default: break;
    }
}

void Handle_Message(LTCX_UI::Kit& kit, GQuillane_State& st, const LTCX_UI::Form_Message& m, bool& done) {
    using K = LTCX_UI::Form_Message_Kind;
    switch (m.kind) {
    case K::Menu_Command:
        // Exit is taken here and not in Run_Command, which has no way to set done. When May_End
        // says no, done stays false and the loop goes on.
        if (m.value1 == Id::Exit) {
            done = May_End(kit, st);
            return;
        }
        Run_Command(kit, st, m.value1);
        st.exit_code = 0;
        break;
    case K::Field_Changed: On_Field_Changed(kit, st, m.value1, m.value2); break;
    case K::Push_Button:
        if (m.value1 == Id::Help_Button) Show_Manual(kit, st);
        if (m.value1 == Id::Browse) Browse(kit, st);
        break;
    case K::Close_Request:
        // Form 0 is the main window; a close request from another form does not end the program.
        if (m.form == 0) done = May_End(kit, st);
        break;
    default: break;
    }
}

// False means that the main window or the form could not be opened, and GQuillane_Main then ends
// with 1. A control file that cannot be read is no such failure: the program starts with its
// commands switched off.
bool Start_Up(LTCX_UI::Kit& kit, GQuillane_State& st, std::span<const std::string> args) {
#ifdef _WIN32
    // The separator must be set before Take_Path below, which cuts the path with it.
    st.system_tag = "WIND", st.separator = '\\';
#else
    st.system_tag = "UNIX", st.separator = '/';
#endif
    st.code.clear(), st.control_name.clear(), st.working_directory.clear();
    std::error_code ec;
    const std::string current = fs::current_path(ec).string();
    if (!args.empty()) Take_Path(st, args[0]);
    // The current folder comes without a closing separator while a folder from Take_Path keeps its
    // own, so working_directory may have either form.
    if (st.working_directory.empty()) st.working_directory = current;

    LTCX_UI::Main_Window_Spec w;
    w.title = "GUI Quillane Program";
    w.width = 820;
    w.height = 800;
    w.menu = {Popup("File", {Command(Id::New, "New"), Command(Id::Open, "Open"), Command(Id::Save, "Save"),
                             Command(Id::Save_As, "Save As"),
                             Command(Id::Print, "Print"), Command(Id::Exit, "Exit")}),
              Command(Id::Run, "Run"),
              Popup("View", {Command(Id::View_Out, "Output File *.out"), Command(Id::View_Red, "Input file *.red"),
                             Command(Id::View_Int, "Intensity File *.int"),
                             Command(Id::View_Rej, "Rejected reflections *.rej")}),
              Popup("Help", {Command(Id::Manual, "Manual"), Command(Id::About_Box, "About ...")})};
    if (!kit.Open_Main_Window(w)) return false;
    LTCX_UI::Toolbar bar;
    bar.id = Id::Toolbar;
    auto button = [&](int id, long colour, std::string tip, LTCX_UI::Standard_Picture p = {}) {
        bar.buttons.push_back({id, LTCX_UI::Plain_Icon(colour), std::move(tip), p});
    };
    button(Id::New, 0x808080, "New Data");
    button(Id::Open, 0x808080, "Open", LTCX_UI::Standard_Picture::Open);
    button(Id::Save, 0x808080, "Save a Quillane File", LTCX_UI::Standard_Picture::Save);
    button(Id::Print, 0x808080, "Print a Quillane File", LTCX_UI::Standard_Picture::Print);
    bar.buttons.push_back({});
    button(Id::Run, 0x00A000, "Run a calculation task");
    button(Id::View_Final, 0xA00000, "View the final Output Information");
    bar.buttons.push_back({});
    button(Id::Exit, 0x0000C0, "Quit of the Program");
    kit.Show_Toolbar(LTCX_UI::Toolbar_Place::Top, bar);
    kit.Set_Status_Fields({{LTCX_UI::Status_Field_Kind::Text, 0.10, "Work Directory:"},
                           {LTCX_UI::Status_Field_Kind::Text, 0.55, st.working_directory},
                           {LTCX_UI::Status_Field_Kind::Text, 0.065, "Code File:"},
                           {LTCX_UI::Status_Field_Kind::Text, 0.14, st.code},
                           {LTCX_UI::Status_Field_Kind::Text, 0.042, "Date:"},
                           {LTCX_UI::Status_Field_Kind::Date, 0, ""}});
    if (!kit.Form_Load(Reduction_Dialog())) return false;
    kit.Form_Show(LTCX_UI::Form_Place::In_Main_Window);
    const char* korvel = std::getenv("KORVEL");
    // getenv gives null for a variable that is not set, and a string must not be made from null.
    st.suite_folder = korvel ? korvel : "";
    kit.Form_Report_Changes(true, false);
    st.exit_code = 0;
    Commands_Enabled(kit, false, false, false);
    if (!LTCX_Text::Trimmed(st.control_name).empty() && Load_Control_File(kit, st))
        Commands_Enabled(kit, true, true, true);
    // The form is filled in either case, with the settings just read or with those st holds
    // without a file.
    Fill_Dialog(kit, st);
    return true;
}

int GQuillane_Main(LTCX_UI::Kit& kit, GQuillane_State& st, std::span<const std::string> args) {
    if (!Start_Up(kit, st, args)) return 1;
    for (bool done = false; !done;) Handle_Message(kit, st, kit.Wait_Form_Message(), done);
    kit.Close();
    return 0;
}

}  // namespace GQuillane
