// Dunmoor's window program: start-up, the main window with its menu and
// toolbar, the command loop and the commands, the plotter started on the
// profile and the report viewer.
#include <filesystem>
#include <system_error>

#include "dunmoor/gui.hpp"
#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/process.hpp"
#include "math/string_utilities.hpp"

namespace Dunmoor {

namespace fs = std::filesystem;
using LTCX_UI::Command;
using LTCX_UI::Popup;
using LTCX_UI::Separator;

namespace {

constexpr const char* Input_Filter = "Powder Pattern Calculation File|*.lcf;*.cif|";
constexpr const char* Input_Title = "Powder Pattern Calculation";

std::string Trim(std::string_view s) { return std::string(LTCX_Text::Trimmed(s)); }

std::string Current_Folder() {
    std::error_code ec;
    return fs::current_path(ec).string();
}

// The text after the last folder separator (the whole path without one).
std::string Name_Of(const Dunmoor_State& st, const std::string& path) {
    const std::size_t cut = path.find_last_of(std::string("/") + st.path_separator);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The job code: the name less the extension of its file part (a point in a
// folder is none).
std::string Code_Of(const std::string& name) { return LTCX_String_Utilities::Without_Extension(name); }

// The selectors leave the chosen file's folder current, so every file of
// the state is named without a folder.
void Enter_Folder_Of(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty()) fs::current_path(folder, ec);
}

void Show_Failure(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    LTCX_Message_Windows::Show_Error_Message(kit, st.messages, st.message);
    st.command_state = 1;
}

void Mark_Saved(LTCX_UI::Kit& kit, Dunmoor_State& st) { st.saved_form = Form_Contents(kit); }

// The input file of the state: code.lcf, or a name asked for when there is
// no code (the code then follows the name). False when nothing was written
// (cancelled, or a failure shown with command state 1).
bool Save_Input(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    std::string name = Trim(st.job_code) + ".lcf";
    if (Trim(st.job_code).empty()) {
        LTCX_UI::File_Request r;
        r.title = Input_Title;
        r.filter = Input_Filter;
        r.folder = Current_Folder();
        const LTCX_UI::File_Choice c = kit.Select_Save_File(r);
        if (!c.confirmed) return false;
        name = c.path;
    }
    const std::string whole = LTCX_UI::Stamp_Name(LTCX_Files::To_Path(name));
    switch (LTCX_UI::Before_Writing_Over(kit, LTCX_Files::To_Path(name),
                                         whole == st.stamp_file ? std::optional(st.stamp) : std::nullopt, "Dunmoor")) {
        case LTCX_UI::Save_Road::Cancel: return false;
        case LTCX_UI::Save_Road::Save_As: {
            const std::string code = st.job_code;
            st.job_code.clear();
            if (Save_Input(kit, st)) return true;
            if (Trim(st.job_code).empty()) st.job_code = code;
            return false;
        }
        case LTCX_UI::Save_Road::Write: break;
    }
    if (!Write_Input_File(st, name)) {
        Show_Failure(kit, st);
        return false;
    }
    st.stamp_file = whole;
    st.stamp = LTCX_UI::Stamp_Of(LTCX_Files::To_Path(name));
    Enter_Folder_Of(name);
    st.job_code = Code_Of(st.file_name);
    Mark_Saved(kit, st);
    return true;
}

void Read_And_Fill(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    std::error_code ec;
    const std::string file = Trim(st.file_name);
    const LTCX_UI::File_Stamp stamp = LTCX_UI::Stamp_Of(LTCX_Files::To_Path(file));
    Read_Input_File(st);
    // Taken before the read: a change while it reads is asked about too.
    st.stamp_file = file.empty() ? std::string() : LTCX_UI::Stamp_Name(LTCX_Files::To_Path(file));
    st.stamp = stamp;
    const int state = st.command_state;
    st.refused_read = state == 1 ? st.message : std::string();
    if (state == 1) Show_Failure(kit, st);
    Fill_Main_Form(kit, st);
    Mark_Saved(kit, st);
    st.command_state = state == -1 ? 0 : state;
}

void Open_Command(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    LTCX_UI::File_Request r;
    r.title = Input_Title;
    r.filter = Input_Filter;
    r.folder = Current_Folder();  // the filter shows the *.lcf files there
    const LTCX_UI::File_Choice c = kit.Select_Open_File(r);
    // A cancelled selector leaves everything as it was.
    if (!c.confirmed || Trim(Name_Of(st, c.path)).empty()) return;
    Enter_Folder_Of(c.path);
    st.file_name = Name_Of(st, c.path);
    st.job_code = Code_Of(st.file_name);
    // The profile is the new file's: its POWFILE line, else its own code's
    // name (the form shows that when the state names none), never the name
    // of the file opened before, whose pattern it would write over.
    st.profile_file.clear();
    Read_And_Fill(kit, st);
}

void Template_Command(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    LTCX_UI::File_Request r;
    r.title = "Saving Template for Powder Pattern Calculation";
    r.filter = "LCF file|*.lcf;*.cif|";
    r.initial_name = "SrTiO3_Template.lcf";
    r.folder = Current_Folder();
    const LTCX_UI::File_Choice c = kit.Select_Save_File(r);
    if (!c.confirmed) return;
    if (!Write_Template(st, c.path)) return Show_Failure(kit, st);
    Enter_Folder_Of(c.path);
    Read_And_Fill(kit, st);
}

void Start_Plotter(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    const std::string name = Trim(st.profile_file);
    std::error_code ec;
    if (!fs::is_regular_file(name, ec)) {
        st.message = "Sorry, the file " + Whole_Name(name) + " was not found";
        return Show_Failure(kit, st);
    }
    std::vector<std::string> argv = st.plotter;
    argv.push_back(name);
    const LTCX_Process::Process_Result p = LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::No_Wait);
    if (!p.started) {
        st.message = "The program " + argv[0] + " could not be started: " + p.message;
        Show_Failure(kit, st);
    }
}

void Calculate_Command(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    // The form of a refused file, untouched since: the refusal, not what its
    // blank fields make of the calculation.
    if (!st.refused_read.empty() && Form_Contents(kit) == st.saved_form) {
        st.message = "Nothing was calculated: " + st.refused_read;
        return Show_Failure(kit, st);
    }
    if (!Read_Main_Form(kit, st)) return;
    kit.Set_Cursor(LTCX_UI::Cursor_Shape::Busy);
    Calc_Powder_Pattern(st);
    kit.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
    if (st.command_state == 1) return Show_Failure(kit, st);
    Start_Plotter(kit, st);
}

void View_Results(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    const std::string name = Trim(st.job_code) + ".powder";
    std::error_code ec;
    if (!fs::is_regular_file(name, ec)) {
        LTCX_Message_Windows::Show_Info_Message(kit, st.messages, "The file " + Whole_Name(name) + " does not exist!");
        return;
    }
    kit.Edit_File(LTCX_UI::Child_Window_Spec{"Dunmoor Text Editor"}, name);
}

void Browse_Folder(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    st.work_folder = Current_Folder();
    LTCX_UI::File_Request r;
    r.title = "Selecting Work Directory for Dunmoor";
    r.folder = st.work_folder;
    const LTCX_UI::File_Choice c = kit.Select_Folder(r);
    st.work_folder = c.confirmed ? c.path : Current_Folder();
    kit.Form_Select(Id::Dialog);
    kit.Form_Put_Text(Id::Work_Folder, st.work_folder);
}

// Before the program ends: a form changed since it was last read or saved
// is offered for saving. False when the program is to go on (Cancel or Esc,
// or a save that failed or was cancelled).
bool May_End(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    if (Form_Contents(kit) == st.saved_form) return true;
    const LTCX_UI::Answer a = LTCX_Message_Windows::Ask_Yes_No_Cancel(
        kit, st.messages, "The data have changed since they were last saved. Save them before leaving?",
        "Dunmoor");
    if (a == LTCX_UI::Answer::Cancel) return false;
    if (a != LTCX_UI::Answer::Yes) return true;
    return Read_Main_Form(kit, st) && Save_Input(kit, st);
}

}  // namespace

void Run_Command(LTCX_UI::Kit& kit, Dunmoor_State& st, int command) {
    switch (command) {
    case Id::New:
        st.refused_read.clear();
        Clear_Main_Form(kit, st);
        Mark_Saved(kit, st);
        break;
    case Id::Template: Template_Command(kit, st); break;
    case Id::Open: Open_Command(kit, st); break;
    case Id::Close:
        // A save that was cancelled or failed keeps the form.
        if (!Read_Main_Form(kit, st) || !Save_Input(kit, st)) return;
        Clear_Main_Form(kit, st);
        Disable_Main_Form(kit);
        Mark_Saved(kit, st);
        break;
    case Id::Save:
        if (Read_Main_Form(kit, st)) Save_Input(kit, st);
        break;
    case Id::Save_As:
        if (Read_Main_Form(kit, st)) {
            const std::string code = st.job_code;
            st.job_code.clear();
            if (!Save_Input(kit, st) && Trim(st.job_code).empty()) st.job_code = code;
        }
        break;
    case Id::Exit:
        if (May_End(kit, st)) st.command_state = -1;
        break;
    case Id::Calculate: Calculate_Command(kit, st); break;
    case Id::View_Results: View_Results(kit, st); break;
    default: break;  // Print, About, Manual
    }
}

void Handle_Message(LTCX_UI::Kit& kit, Dunmoor_State& st, const LTCX_UI::Form_Message& m, bool& done) {
    using K = LTCX_UI::Form_Message_Kind;
    switch (m.kind) {
    case K::Menu_Command: Run_Command(kit, st, m.value1); break;
    case K::Push_Button:
        if (m.value1 == Id::Browse) Browse_Folder(kit, st);
        break;
    case K::Field_Changed: Main_Form_Field_Changed(kit, st, m.value1, m.value2); break;
    case K::Close_Request:
        if (m.form == 0 && May_End(kit, st)) st.command_state = -1;
        break;
    default: break;
    }
    if (st.command_state == -1) done = true;
    st.command_state = 0;
}

bool Start_Up(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    st.path_separator = char(fs::path::preferred_separator);
    LTCX_UI::Main_Window_Spec w;
    w.title = "Powder Pattern Calculator";
    w.width = 1200;
    w.height = 560;
    w.menu = {Popup("File", {Command(Id::New, "New"), Command(Id::Template, "Template"), Command(Id::Open, "Open"),
                             Command(Id::Close, "Close"), Separator(), Command(Id::Save, "Save"),
                             Command(Id::Save_As, "Save as ..."), Separator(), Command(Id::Print, "Print"),
                             Separator(), Command(Id::Exit, "Exit")}),
              Command(Id::Calculate, "Pattern Calculation"), Command(Id::View_Results, "View Results"),
              Popup("Help", {Command(Id::About, "About"), Command(Id::Manual, "Manual")})};
    if (!kit.Open_Main_Window(w)) return false;
    for (const auto& [id, prompt] :
         {std::pair<int, const char*>{Id::New, "New File"}, {Id::Open, "Open File"}, {Id::Close, "Close File"},
          {Id::Save, "Save file"}, {Id::Save_As, "Save as ..."}, {Id::Print, "Print file"}, {Id::Exit, "Exit"},
          {Id::Calculate, "Pattern calculation"}, {Id::About, "About..."}, {Id::Manual, "Manual"}})
        kit.Set_Menu_Prompt(id, prompt);
    LTCX_UI::Toolbar bar;
    bar.id = Id::Toolbar;
    bar.button_pixels = 24;
    auto button = [&](int id, long colour, std::string tip, LTCX_UI::Standard_Picture p = {}) {
        bar.buttons.push_back({id, LTCX_UI::Plain_Icon(colour), std::move(tip), p});
    };
    button(Id::New, 0x808080, "New File");
    button(Id::Open, 0x808080, "Open file", LTCX_UI::Standard_Picture::Open);
    button(Id::Close, 0x808080, "Close file");
    button(Id::Save, 0x808080, "Save file", LTCX_UI::Standard_Picture::Save);
    button(Id::Print, 0x808080, "Print file", LTCX_UI::Standard_Picture::Print);
    bar.buttons.push_back({});
    button(Id::Calculate, 0x00A000, "Pattern calculation");
    bar.buttons.push_back({});
    button(Id::Manual, 0xA00000, "Help");
    bar.buttons.push_back({});
    button(Id::Exit, 0x0000C0, "Exit of the program");
    kit.Show_Toolbar(LTCX_UI::Toolbar_Place::Top, bar);
    if (!kit.Form_Load(Main_Dialog())) return false;
    kit.Form_Show(LTCX_UI::Form_Place::In_Main_Window);
    for (int id : {Id::Cell, Id::UVWX, Id::Range, Id::Multipliers}) kit.Grid_Rows(id, 1);
    kit.Grid_Rows(Id::Atoms, 5);
    kit.Form_Integer_Range(Id::Atom_Count, 0, 100);  // more after a larger file

    st.cond = Default_Conditions();
    st.command_state = 0;
    Disable_Main_Form(kit);
    kit.Form_Put_Radio(Id::X_Rays);
    kit.Form_Report_Changes(true, false);
    Mark_Saved(kit, st);
    return true;
}

int Dunmoor_Main(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    if (!Start_Up(kit, st)) return 1;
    for (bool done = false; !done;) Handle_Message(kit, st, kit.Wait_Form_Message(), done);
    kit.Form_Report_Changes(false, false);
    kit.Close();
    return 0;
}

}  // namespace Dunmoor
