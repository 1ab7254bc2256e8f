// The GValdris application: start-up with the settings of the suite
// toolbar, the main window with its menu, toolbar and status bar, the
// commands, and the starting of valdris, VESTA, the viewer and the help.
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "formats/structure_records.hpp"
#include "gvaldris/gvaldris.hpp"
#include "math/fixed_text.hpp"
#include "math/process.hpp"
#include "ui/settings_home.hpp"
#include "math/line_ends.hpp"
#include "math/files.hpp"

namespace GValdris {

namespace fs = std::filesystem;
using LTCX_UI::Command;
using LTCX_UI::Popup;

namespace {

// Caption of the open and save selectors; the main window carries a text of its own, set in
// Start_Up.
constexpr const char* Title = "Valdris GU-Interface";
constexpr const char* Lcf_Filter = "Valdris Input File|*.lcf|";

// Builds the path from the suite folder taken from KORVEL in Start_Up, and returns without a word
// when that is blank. With /opt/k it shows /opt/k/Html/valdris.html; under the tag WIND it is the
// .chm file in the Help folder.
void Show_Help(LTCX_UI::Kit& kit, const GValdris_Data& d) {
    if (LTCX_Text::Trimmed(d.suite_folder).empty()) return;
    const std::string sep(1, d.separator);
    kit.Show_Document(d.os_tag == "WIND" ? d.suite_folder + sep + "Help" + sep + "valdris.chm"
                                         : d.suite_folder + sep + "Html" + sep + "valdris.html");
}

// Needs the _str.vesta file of the current code in the working directory, and tells the user when
// it is not there. A blank VESTA path gives no words to start and ends quietly.
void Open_VESTA(LTCX_UI::Kit& kit, GValdris_Data& d) {
    const std::string file = d.code + "_str.vesta";
    std::error_code ec;
    // With the error code given, a path that cannot be looked at counts as no file instead of
    // throwing.
    if (!fs::is_regular_file(Path_In_Work(d, file), ec)) {
        LTCX_UI::Message_Box box;
        box.text = "The file: " + file + " does not exist!";
        box.caption = "Info_Message";
        kit.Show_Message_Box(box);
        return;
    }
    std::vector<std::string> argv = VESTA_Words(d.vesta_path);
    if (argv.empty()) return;
    // The bare name is enough, since the program is started in the working directory. No_Wait
    // gives control back at once, so the form stays usable while VESTA runs.
    argv.push_back(file);
    const auto r = LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::No_Wait, {}, d.working_directory);
    if (!r.started) LTCX_Message_Windows::Show_Error_Message(kit, d.messages, "VESTA could not be started: " + r.message);
}

void Run_Valdris(LTCX_UI::Kit& kit, GValdris_Data& d) {
    Read_And_Check(kit, d);
    if (d.check_failed || !Write_Input(kit, d)) return;  // the form keeps what the user typed
    std::vector<std::string> argv = d.program_command;
    // The code goes without a folder because the program runs in the working directory; only a
    // blank code makes the path stand in for it.
    argv.push_back(LTCX_Text::Trimmed(d.code).empty() ? d.path : d.code);
    argv.push_back("dummy");
    kit.Set_Cursor(LTCX_UI::Cursor_Shape::Busy);
    const auto r = LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::Wait, {}, d.working_directory);
    kit.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
    // Only whether the program started is looked at here; a .bvs file that is not there is
    // reported by Show_File.
    if (!r.started)
        LTCX_Message_Windows::Show_Error_Message(kit, d.messages, "Valdris could not be started: " + r.message);
    else
        Show_File(kit, d, "bvs");
    // Kept over Clear_Data, so that the reload below still has its file name and folder, and the
    // two map choices outlast the run. A field that must survive a run has to be added both here
    // and after the clearing.
    const std::string wd = d.working_directory, code = d.code, path = d.path;
    const int map = d.map_type, layout = d.map_layout;
    Clear_Data(d);
    d.working_directory = wd, d.code = code, d.path = path;
    d.map_type = map, d.map_layout = layout;
    if (Load_Input(kit, d)) Fill_Form(kit, d);
}

void New_Data(LTCX_UI::Kit& kit, GValdris_Data& d) {
    Clear_Data(d);
    Fill_Form(kit, d);
}

}  // namespace

// Gives the index of the first or last point in the file name, or npos when there is none. For
// x.300K.lcf the first point is at 1 and the last at 6. A slash counts as a folder end beside
// d.separator, so both kinds work under Windows.
std::size_t Name_Point(const GValdris_Data& d, const std::string& name, bool first_point) {
    const std::size_t folder_end = name.find_last_of(std::string("/") + d.separator);
    const std::size_t from = folder_end == std::string::npos ? 0 : folder_end + 1;
    const std::size_t point = first_point ? name.find('.', from) : name.rfind('.');
    // A last point before the file name belongs to a folder: in /data.v2/run it is at 5 and the
    // name starts at 9, so the name has no extension.
    return point == std::string::npos || point < from ? std::string::npos : point;
}

// Splits a name into path, code and folder: /data/x.300K.lcf with the last point gives
// /data/x.300K, x.300K and /data/. The folder keeps its closing separator. A name without a folder
// empties the working directory, whatever it was before.
void Take_Name(GValdris_Data& d, const std::string& name, bool first_point) {
    const std::size_t point = Name_Point(d, name, first_point);
    const std::string path = point == std::string::npos ? name : name.substr(0, point);
    const std::size_t cut = path.find_last_of(std::string("/") + d.separator);
    d.path = path;
    d.code = cut == std::string::npos ? path : path.substr(cut + 1);
    d.working_directory = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Returns what follows the first = on the first line that begins with VESTA, so "  VESTA =
// /opt/v/VESTA" gives /opt/v/VESTA. No settings text, no such line or no = on it gives an empty
// string, which turns Run-VESTA into a command that does nothing.
std::string Read_VESTA_Path(const std::string& settings_file) {
    const std::optional<std::string> text = LTCX_UI::Settings_Text("gvaldris", LTCX_Files::To_Path(settings_file));
    if (!text) return {};
    std::istringstream in(*text);
    for (std::string line; LTCX_Lines::Get_Line(in, line);) {
        // Left-adjusted first: the toolbar writes its lines indented ("  VESTA = ...").
        LTCX_Text::Adjust_Left(line);
        if (line.empty() || line[0] == '!' || line[0] == ' ') continue;
        if (line.compare(0, 5, "VESTA") != 0) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) return {};
        return std::string(LTCX_Text::Trimmed(LTCX_Text::Stripped(line.substr(eq + 1))));
    }
    return {};
}

// Splits at blanks only when the text holds a quote. C:\Program Files\V.exe stays one word, while
// "/opt/my v/V" -x, with its quotes, becomes /opt/my v/V and -x.
std::vector<std::string> VESTA_Words(const std::string& vesta_path) {
    const std::string p(LTCX_Text::Trimmed(LTCX_Text::Stripped(vesta_path)));
    if (p.empty()) return {};
    if (p.find('"') == std::string::npos) return {p};
    std::vector<std::string> words;
    for (std::size_t i = 0; i < p.size();) {
        while (i < p.size() && p[i] == ' ') ++i;
        if (i >= p.size()) break;
        if (p[i] == '"') {
            // A quote left open takes the rest of the text as its word.
            const std::size_t end = p.find('"', i + 1);
            words.push_back(p.substr(i + 1, (end == std::string::npos ? p.size() : end) - i - 1));
            i = end == std::string::npos ? p.size() : end + 1;
        } else {
            // The last word has no blank after it; npos is then cut down to the length, which also
            // ends the loop.
            const std::size_t end = std::min(p.find(' ', i), p.size());
            words.push_back(p.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

// A name given wins over the extension, which is joined to the code only when the name is empty.
// An absolute name is used as it is, any other is looked for in the working directory.
void Show_File(LTCX_UI::Kit& kit, GValdris_Data& d, const std::string& extension, const std::string& name) {
    const std::string file = name.empty() ? d.code + "." + extension : name;
    const std::string path = fs::path(file).is_absolute() ? file : Path_In_Work(d, file);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        LTCX_Message_Windows::Show_Info_Message(kit, d.messages, "The file " + file + " does not exist!");
        return;
    }
    kit.Edit_File(LTCX_UI::Child_Window_Spec{"Valdris Text Editor"}, path);
}

// Returns true only when a name was chosen and the file written. The form is not read here: the
// caller runs Read_And_Check first.
bool Save_Input_As(LTCX_UI::Kit& kit, GValdris_Data& d) {
    LTCX_UI::File_Request r;
    r.title = Title;
    r.filter = Lcf_Filter;
    r.folder = d.working_directory;
    r.initial_name = d.code + ".lcf";
    const LTCX_UI::File_Choice c = kit.Select_Save_File(r);
    if (!c.confirmed) return false;  // a cancel writes nothing
    // Comes before Write_Input, so that d already holds the chosen name and folder when the input
    // is written.
    Take_Name(d, c.path, false);
    if (!Write_Input(kit, d)) return false;
    Fill_Form(kit, d);
    return true;
}

// Carries out one command from the menu or toolbar. Only Exit and Quit set done, and an unknown
// number does nothing.
void Run_Command(LTCX_UI::Kit& kit, GValdris_Data& d, int command, bool& done) {
    switch (command) {
    case Id::New: New_Data(kit, d); break;
    case Id::Open: {
        LTCX_UI::File_Request r;
        r.title = Title;
        r.filter = Lcf_Filter;
        const LTCX_UI::File_Choice c = kit.Select_Open_File(r);
        // A cancelled selector leaves the job as it was.
        if (c.confirmed) {
            // Cleared before Take_Name, so that the new name is not wiped with the old data.
            Clear_Data(d);
            Take_Name(d, c.path, false);
            if (!LTCX_Text::Trimmed(d.code).empty() && Load_Input(kit, d)) Fill_Form(kit, d);
        }
        break;
    }
    case Id::Import_CIF:
        if (Import_CIF(kit, d) && !LTCX_Text::Trimmed(d.code).empty() && Load_Input(kit, d)) Fill_Form(kit, d);
        break;
    case Id::Save:
        // Brings the form into d first; when the check fails nothing is written, here and in Save
        // as.
        Read_And_Check(kit, d);
        if (!d.check_failed) Write_Input(kit, d);
        break;
    case Id::Save_As:
        Read_And_Check(kit, d);
        if (!d.check_failed) Save_Input_As(kit, d);
        break;
    case Id::Exit:
    case Id::Quit: done = true; break;
    case Id::Run: Run_Valdris(kit, d); break;
    case Id::Run_VESTA:
        if (!LTCX_Text::Trimmed(d.vesta_path).empty()) Open_VESTA(kit, d);
        break;
    case Id::View_BVS:
    case Id::View_Results: Show_File(kit, d, "bvs"); break;
    case Id::View_Restraints: {
        kit.Form_Select(Id::Form);
        Show_File(kit, d, "", std::string(LTCX_Text::Trimmed(LTCX_Text::Stripped(kit.Form_Get_Text(Id::Restraints_File)))));
        break;
    }
    // This name ends in _sum.bvs, which code, point and extension cannot make, so it is handed
    // over whole.
    case Id::View_Summary: Show_File(kit, d, "", d.code + "_sum.bvs"); break;
    case Id::Help: Show_Help(kit, d); break;
    case Id::Edit_Input: Show_File(kit, d, "lcf"); break;
    default: break;
    }
}

// Handles one message from the main loop and sets done when the program is to end.
void Handle_Message(LTCX_UI::Kit& kit, GValdris_Data& d, const LTCX_UI::Form_Message& m, bool& done) {
    using K = LTCX_UI::Form_Message_Kind;
    switch (m.kind) {
    case K::Menu_Command: Run_Command(kit, d, m.value1, done); break;
    case K::Push_Button:
        if (m.value1 == Id::Help_Button) {
            Show_Help(kit, d);
        } else if (m.value1 == Id::View_List) {
            // A dialog that cannot be loaded is passed over. The list has to be put in between
            // loading and showing, and the unloading waits until the user is through.
            if (kit.Dialog_Load(Symmetry_Dialog())) {
                kit.Dialog_Put_String(Id::Operator_List, Symmetry_Operator_List(d));
                kit.Dialog_Show();
                kit.Dialog_Wait();
                kit.Dialog_Unload();
            }
        } else {
            LTCX_UI::File_Request r;
            r.title = "Select Working Directory";
            r.folder = d.working_directory;
            const LTCX_UI::File_Choice c = kit.Select_Folder(r);
            // The chosen folder goes into the form field only; d.working_directory is not touched
            // here.
            if (c.confirmed) {
                kit.Form_Select(Id::Form);
                kit.Form_Put_Text(Id::Working_Directory, c.path);
            }
        }
        break;
    case K::Field_Changed:
        if (m.value1 == Id::N_Atoms || m.value1 == Id::N_Parameters || m.value1 == Id::N_Commands)
            Resize_Grid(kit, d, m.value1);
        if (m.value1 == Id::Restraints || m.value1 == Id::Percolation) Follow_Checks(kit);
        break;
    case K::Close_Request:
        // Only a close request that bears form 0 ends the program.
        if (m.form == 0) done = true;
        break;
    default: break;
    }
}

// Sets the platform values, takes a file name from the arguments, builds the window, and fills the
// form. It returns false when the main window or the form cannot be made.
bool Start_Up(LTCX_UI::Kit& kit, GValdris_Data& d, std::span<const std::string> args) {
#if defined(_WIN32)
    // The separator has to be set before Name_Point and Take_Name split the argument below. A
    // program command already in d is kept.
    d.os_tag = "WIND", d.separator = '\\', d.end_of_line = "\r\n";
    if (d.program_command.empty()) d.program_command = {LTCX_Process::Find_Program("valdris")};
#else
#if defined(__APPLE__)
    d.os_tag = "MACO";
#else
    d.os_tag = "LINU";
#endif
    d.separator = '/', d.end_of_line = "\r ";
    // In a terminal, which does not know the suite's folders: valdris is
    // found as the programs find each other.
    if (d.program_command.empty())
        d.program_command = LTCX_Process::In_Terminal({"xterm", "-geometry", "140", "-fg", "green", "-e"}, {"valdris"});
#endif
    // The code is the name less its last extension, as for a chosen file:
    // x.300K.lcf and x.10K.lcf keep their results apart.
    if (!args.empty() && Name_Point(d, args[0], false) != std::string::npos) Take_Name(d, args[0], false);
    LTCX_UI::Main_Window_Spec w;
    w.title = "Valdris GUI-Interface";
    w.width = 1100;
    w.height = 900;
    w.menu = {Popup("File", {Command(Id::New, "New"), Command(Id::Open, "Open..."), Command(Id::Import_CIF, "Import CIF"),
                             Command(Id::Save, "Save"), Command(Id::Save_As, "Save as ..."), LTCX_UI::Separator(),
                             Command(Id::Exit, "Exit")}),
              Command(Id::Run, "Run"), Command(Id::Run_VESTA, "Run-VESTA"),
              Popup("Results", {Command(Id::View_BVS, "BVS Files"), Command(Id::View_Restraints, "Restraints File"),
                                Command(Id::View_Summary, "Summary File")}),
              Command(Id::Help, "Help"), Command(Id::Quit, "Exit")};
    // The toolbar, prompts, status fields and form that follow all belong to this window, so
    // nothing more is tried without it.
    if (!kit.Open_Main_Window(w)) return false;
    LTCX_UI::Toolbar bar;
    bar.id = Id::Toolbar;
    auto button = [&](int id, long colour, std::string tip, LTCX_UI::Standard_Picture p = {}) {
        bar.buttons.push_back({id, LTCX_UI::Plain_Icon(colour), std::move(tip), p});
    };
    button(Id::New, 0x808080, "New Data");
    button(Id::Open, 0x808080, "Open File", LTCX_UI::Standard_Picture::Open);
    button(Id::Import_CIF, 0x008080, "Import a CIF file");
    button(Id::Save, 0x808080, "Save data on File", LTCX_UI::Standard_Picture::Save);
    button(Id::Save_As, 0x606060, "Save Data File as...");
    // An entry left at its defaults stands between the groups of buttons.
    bar.buttons.push_back({});
    button(Id::Run, 0x00A000, "Run Valdris program");
    button(Id::View_Results, 0xA00000, "View results of Valdris calculations");
    bar.buttons.push_back({});
    button(Id::Help, 0xC08000, "Help");
    button(Id::Edit_Input, 0x0080C0, "Edit current input file");
    bar.buttons.push_back({});
    button(Id::Quit, 0x0000C0, "Quit of program");
    kit.Show_Toolbar(LTCX_UI::Toolbar_Place::Top, bar);
    for (const auto& [id, prompt] : std::initializer_list<std::pair<int, const char*>>{
             {Id::Run, "Run Calculations"}, {Id::Help, "Help"}, {Id::Quit, "Quit of the Program"},
             {Id::New, "New Data"}, {Id::Open, "Open file"}, {Id::Save, "Save data"},
             {Id::Save_As, "Save data as..."}, {Id::Exit, "Exit of the  program"},
             {Id::View_Results, "View Calculations"}, {Id::View_BVS, "View a BVS extension files"},
             {Id::View_Restraints, "View a Restraint file"}})
        kit.Set_Menu_Prompt(id, prompt);
    kit.Set_Status_Fields({{LTCX_UI::Status_Field_Kind::Text, 0.5, ""},
                           {LTCX_UI::Status_Field_Kind::Text, 0.3, ""},
                           {LTCX_UI::Status_Field_Kind::Text, 0, ""}});
    if (!kit.Form_Load(Valdris_Form())) return false;
    kit.Form_Show(LTCX_UI::Form_Place::In_Main_Window);
    kit.Form_Integer_Range(Id::N_Atoms, 0, 450000);
    kit.Form_Integer_Range(Id::N_Parameters, 0, 15);
    kit.Form_Integer_Range(Id::N_Commands, 0, 15);
    kit.Form_Put_Radio(Id::No_Map);
    kit.Form_Put_Radio(Id::No_Ascii);
    const char* korvel = std::getenv("KORVEL");
    // getenv gives null for an unset variable, and a string must not be made from null.
    d.suite_folder = korvel ? korvel : "";
    const std::string sep(1, d.separator);
    if (d.os_tag == "WIND") {
        // Without a suite folder the bare name is used, which is looked for in the current
        // directory.
        d.settings_file = d.suite_folder.empty() ? "tkr.set" : d.suite_folder + sep + "tkr.set";
    } else {
        // The toolbar's settings of the user's own home, none without one.
        const std::optional<std::string> home = LTCX_UI::Settings_Home();
        // A home of /home/u gives /home/u/.kvs/tkr.set.
        d.settings_file = home ? *home + sep + ".kvs" + sep + "tkr.set" : std::string();
        if (!home) LTCX_UI::Tell_No_Home("gvaldris");
    }
    d.vesta_path = Read_VESTA_Path(d.settings_file);
    if (!LTCX_Text::Trimmed(d.code).empty() && Load_Input(kit, d)) Fill_Form(kit, d);
    else Fill_Form(kit, d);
    // Turned on last, after the ranges, the radio buttons and the data have been put in.
    kit.Form_Report_Changes(true, false);
    return true;
}

// Returns 1 when the start-up fails, else 0 after the loop. Messages are taken one at a time, and
// done is looked at only when a message has been handled in full, so a command that waits, such as
// Run, holds up the next one.
int GValdris_Main(LTCX_UI::Kit& kit, GValdris_Data& d, std::span<const std::string> args) {
    if (!Start_Up(kit, d, args)) return 1;
    for (bool done = false; !done;) Handle_Message(kit, d, kit.Wait_Form_Message(), done);
    kit.Form_Report_Changes(false, false);
    kit.Close();
    return 0;
}

}  // namespace GValdris
