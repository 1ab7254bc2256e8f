// The main window's commands that start the suite's and outside programs,
// the text editor, the documents and web pages, and the runs that load a
// profile into the plot.
#include <filesystem>

#include "math/files.hpp"
#include "spectrel2006/analysis/program_runs.hpp"
#include "ui/message_windows.hpp"
#include "math/string_utilities.hpp"

namespace Spectrel2006 {

namespace fs = std::filesystem;
using LTCX_Message_Windows::Show_Error_Message;

namespace {

// The companion file of the current control file with ending `e` (its name
// before the last '.' and e), when that file exists; blank otherwise.
std::string Companion_File(const S_State& s, std::string_view e) {
    // The name is trimmed first, since the configured value may carry blanks. No current file, or
    // one without an extension, gives blank, and the callers then start their program without an
    // argument.
    const std::string cur = Trim(s.config.Current_File);
    if (cur.empty() || LTCX_String_Utilities::File_Extension(cur).empty()) return {};
    // The ending is appended as given, without a dot being added: "run/sample.pcr" with ".lcf"
    // becomes "run/sample.lcf", and with "1.kvw" it becomes "run/sample1.kvw".
    const std::string f = LTCX_String_Utilities::Without_Extension(cur) + std::string(e);
    std::error_code ec;
    // The overload with an error code does not throw; a lookup that fails counts as no file and
    // gives blank.
    return fs::is_regular_file(LTCX_Files::To_Path(f), ec) ? f : std::string();
}

// A bare file name without a folder also gives blank, because its parent path is empty.
std::string Folder_Of(const std::string& file) {
    return file.empty() ? std::string() : LTCX_Files::To_Path(file).parent_path().string();
}

// A suite program with an optional file argument, run in the file's folder.
void Start_Suite_Program(Kit& kit, S_State& s, const std::string& program, const std::string& file) {
    // The program is the first element of argv. A blank file is left out rather than passed as an
    // empty argument, and it makes the folder blank as well.
    std::vector<std::string> argv{Suite_Program(s, program)};
    if (!file.empty()) argv.push_back(file);
    Start_Command(kit, s, argv, false, Folder_Of(file));
}

// A setting's command with its further arguments.
void Start_Setting(Kit& kit, S_State& s, std::string_view setting, std::vector<std::string> args, bool wait = false,
                   const std::string& folder = {}) {
    // The further arguments are added after the setting has been split into words, so a path with
    // blanks in it stays a single element of argv.
    std::vector<std::string> argv = Command_Words(setting);
    argv.insert(argv.end(), args.begin(), args.end());
    Start_Command(kit, s, argv, wait, folder);
}


// "ito_inp.dat" beside the chosen file, asking before one there is
// replaced; false when it is not there afterwards.
bool Copy_Ito_Input(Kit& kit, S_State& s, const std::string& file) {
    // The copy goes into the folder of the chosen file because ITO15 is started there with the
    // bare name "ito_inp.dat" as its argument.
    const fs::path from = LTCX_Files::To_Path(file), to = from.parent_path() / "ito_inp.dat";
    std::error_code ec;
    if (fs::exists(to, ec)) {
        // The chosen file may itself be the "ito_inp.dat" of that folder. It is then used as it
        // stands: no question is asked and the file is not copied onto itself.
        if (fs::equivalent(from, to, ec)) return true;
        if (kit.Show_Message_Box({"The file " + to.string() + " exists.\nDo you want to replace it?", "Running ITO15",
                                  LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question}) != LTCX_UI::Answer::Yes)
            return false;
    }
    std::string why;
    if (!LTCX_Files::Copy_Safely(from, to, why)) {
        Show_Error_Message(kit, s.messages, " => ito_inp.dat could not be written: " + why);
        return false;
    }
    return true;
}

// The programs run on a chosen file (the menu's indexing commands).
void Program_On_File(Kit& kit, S_State& s, int c) {
    struct Row {
        int id;
        const char *title, *filter;
    };
    // The id passed in has to be one of these rows, as the row found is used without a test for
    // null. A new indexing command therefore needs a row here, a case in the switch below and its
    // id in the case list of External_Command.
    static constexpr Row rows[] = {
        {40188, "Run DICVOL06 program", "Select DICVOL06 file (*.dic)|*.dic;*.dic04;*.dic06|"},
        {40192, "Run ITO15 program", "Select ITO15 file (*.ito)|*.ito|"},
        {40178, "Run VECTRIX program", "Select Vectrix file (*.sat)|*.sat;*.lcf|"},
        {40193, "Run TREOR90 program", "Select TREOR90 file (*.inp)|*.inp|"},
        {40197, "Run Numfetch program", "Select Numfetch file (*.inp)|*.inp|"}};
    const Row* row = nullptr;
    for (const Row& r : rows)
        if (r.id == c) row = &r;
    const auto f = kit.Select_Open_File({row->title, row->filter, {}, {}});
    if (!f.confirmed) return;
    const std::string file = f.path, folder = Folder_Of(file);
    const Config& cf = s.config;
    std::vector<std::string> argv;
    switch (c) {
        case 40188: argv = {Suite_Program(s, cf.Dicvol_Exe), file}; break;
        case 40193: argv = {Suite_Program(s, cf.Treor_Exe), file}; break;
        case 40192:
            // False means that the user kept the old "ito_inp.dat" or that the copy failed; the
            // run is dropped, since it would otherwise read some other input.
            if (!Copy_Ito_Input(kit, s, file)) return;
            argv = {Suite_Program(s, cf.Ito_Exe), "ito_inp.dat"};
            break;
        case 40178: argv = Console_Command(s, {Suite_Program(s, cf.Vectrix_Exe), file}); break;
        default:  // 40197
            // The file name alone, without its folder, decides how the program is started: "my
            // scan.inp" goes through Console_Command, "scan.inp" is started directly.
            argv = {Suite_Program(s, cf.Numfetch_Exe), "-fil", file};
            if (LTCX_Files::To_Path(file).filename().string().find(' ') != std::string::npos)
                argv = Console_Command(s, argv);
            break;
    }
    // The run is not waited for, so the main window stays usable while the program works.
    Start_Command(kit, s, argv, false, folder);
}

// After a run that loaded a profile (or failed to): the plot in single
// mode with the profile added, or the error.
void After_Profile_Run(Kit& kit, S_State& s, bool error) {
    // The callers have emptied the plot before the run, so after a failure it is still remade, now
    // without a profile.
    if (error) {
        Show_Error_Message(kit, s.messages, "Error loading PRF file ...");
        Plot_ReMake(kit, s);
        return;
    }
    Set_Mode_Single(kit, s, false);
    Profile_Store& st = s.store;
    st.PRF_Loaded = true;
    // The run leaves its profile as the last one in the store, number nperfiles; that one becomes
    // the active profile and is handed to Add_Profile.
    st.ProfilePRFactive = st.nperfiles;
    // The flag starts as true, so that the profile counts as added only when Add_Profile clears
    // it.
    bool err = true;
    std::string msg;
    Add_Profile(kit, s, st.Data(st.nperfiles), st.Info(st.nperfiles), err, msg);
    if (err) {
        Show_Error_Message(kit, s.messages, msg);
        // A profile that could not be added is taken out again and the single mode set above is
        // undone, which leaves the same state as Empty_Plot does.
        Close_All_Profiles(kit, s);
        Set_Mode_None(kit, s);
    }
    Plot_ReMake(kit, s);
}

// The plot emptied, its records freed, before a run loads its profile.
void Empty_Plot(Kit& kit, S_State& s) {
    // Callers that first ask for a file do so before this step, so that a cancelled choice leaves
    // the plot as it was.
    Close_All_Profiles(kit, s);
    Set_Mode_None(kit, s);
}

// A menu command that opens a document; file is a name inside the "Docs" folder of the suite.
struct Document {
    int id;
    int viewer;  // 0 editor, 1 PDF reader, 2 browser
    const char* file;
};
// External_Command searches this table before its switch, so an id listed here never reaches a
// case with the same number.
constexpr Document Documents[] = {{40082, 0, "korvel.ins"},          {40085, 1, "Korvel_Manual.pdf"},
                                  {40084, 2, "kv_frame.htm"},        {40086, 1, "Manual_Vistaro.pdf"},
                                  {40076, 0, "spectrel-2006_news.txt"}, {40121, 0, "kv2k.inf"},
                                  {40156, 2, "Korvel_News.htm"}};

}  // namespace

// A blank file is allowed. With the external editor it means that the editor is started without an
// argument.
void Edit_Text_File(Kit& kit, S_State& s, const std::string& file) {
    if (s.prefs.Use_Internal_Editor) {
        kit.Edit_File({"Spectrel text editor", 600, 400}, file);
        return;
    }
    Start_Setting(kit, s, s.config.Text_Editor, file.empty() ? std::vector<std::string>{} : std::vector{file});
}

// True says that the command belongs to this function, also when the user cancelled or the run
// failed. False is returned for unknown ids alone, so that the caller can try them elsewhere.
bool External_Command(Kit& kit, S_State& s, int c) {
    const Config& cf = s.config;
    for (const Document& d : Documents) {
        if (d.id != c) continue;
        // With the suite folder "/opt/suite", command 40082 opens "/opt/suite/Docs/korvel.ins".
        const std::string path = (LTCX_Files::To_Path(Trim(cf.Suite_Folder)) / "Docs" / d.file).string();
        const std::string& viewer = d.viewer == 0 ? cf.Text_Editor : d.viewer == 1 ? cf.PDF_Reader : cf.Web_Browser;
        Start_Setting(kit, s, viewer, {path});
        return true;
    }
    switch (c) {
        case 40128: Start_Setting(kit, s, cf.Terminal, {}); return true;
        case 40132: Start_Setting(kit, s, cf.File_Manager, {}); return true;
        case 40107: Edit_Text_File(kit, s, {}); return true;
        case 40104: Edit_Text_File(kit, s, Trim(cf.Current_File)); return true;
        case 40117: Start_Suite_Program(kit, s, cf.Tabrell_Exe, Trim(cf.Current_File)); return true;
        // When the companion file does not exist the program is started all the same, without an
        // argument and with a blank folder.
        case 40129: Start_Suite_Program(kit, s, cf.GValdris_Exe, Companion_File(s, ".lcf")); return true;
        case 40142: Start_Suite_Program(kit, s, cf.GIrvenna_Exe, {}); return true;
        case 40134: Start_Suite_Program(kit, s, cf.Jorren_Exe, Companion_File(s, ".inp")); return true;
        case 40108: Start_Suite_Program(kit, s, cf.Vistaro_Exe, Companion_File(s, "1.kvw")); return true;
        case 40188: case 40192: case 40178: case 40193: case 40197:
            Program_On_File(kit, s, c);
            return true;
        case 40130: Start_Setting(kit, s, cf.Web_Browser, {cf.Web_Site_Address}); return true;
        case 40080: case 40079: Start_Setting(kit, s, cf.Web_Browser, {cf.Download_Address}); return true;
        case 40135: {
            Empty_Plot(kit, s);
            // The flag starts as true, so a run that returns without reporting success is handled
            // as a failed one.
            bool error = true;
            Run_Korvel(kit, s, error);
            After_Profile_Run(kit, s, error);
            return true;
        }
        case 40207: {
            const auto f = kit.Select_Open_File({"Run Pairgen program", "Select a LCF file (*.lcf)|*.lcf|", {}, {}});
            // The command is finished although nothing ran. Returning before Empty_Plot keeps the
            // profile on the screen.
            if (!f.confirmed) return true;
            Empty_Plot(kit, s);
            bool error = true;
            Run_Pairgen(kit, s, f.path, error);
            After_Profile_Run(kit, s, error);
            return true;
        }
        case 40213: {
            std::string file;
            bool run = false;
            Prepare_LCF_For_PDF(kit, s, file, run);
            // The preparation decides through run whether there is a file to work on; without one
            // the plot is left untouched, as in the command above.
            if (!run) return true;
            Empty_Plot(kit, s);
            bool error = true;
            Run_Pairgen(kit, s, file, error);
            After_Profile_Run(kit, s, error);
            return true;
        }
        case 40161: {
            Sequential_Run run;
            bool error = true;
            std::string message;
            Sequential_Mode(kit, s, run, error, message);
            if (error) {
                // A cancelled dialog reports itself through the text "Cancelled". That text and a
                // blank one end the command silently, anything else is shown.
                if (Trim(message) != "Cancelled" && !Trim(message).empty()) Show_Error_Message(kit, s.messages, message);
                return true;
            }
            // The arguments collected by the dialog follow the program name in their order, and
            // the run is waited for in the folder that the dialog returned.
            std::vector<std::string> argv{Suite_Program(s, cf.Korvel_Exe)};
            argv.insert(argv.end(), run.args.begin(), run.args.end());
            Start_Command(kit, s, argv, true, run.folder);
            return true;
        }
        default:
            return false;
    }
}

// The file is the one just written with the peaks. An id other than 40098, 40160 and 40191 is
// treated as the Vectrix command, both in the texts and in the switch, so the two have to be kept
// in step.
void Run_After_Save_Peaks(Kit& kit, S_State& s, int c, const std::string& written) {
    const char* title = c == 40098 ? "Running DICVOL06" : c == 40160 ? "Running ITO15" : c == 40191 ? "Running TREOR90"
                                                                                                      : "Running Vectrix";
    const char* question = c == 40098   ? "Do you want to run DICVOL06?"
                           : c == 40160 ? "Do you want to run ITO15?"
                           : c == 40191 ? "Do you want to run TREOR90?"
                                        : "Do you want to run Vectrix?";
    if (kit.Show_Message_Box({question, title, LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question}) !=
        LTCX_UI::Answer::Yes)
        return;
    const Config& cf = s.config;
    const std::string folder = Folder_Of(written);
    switch (c) {
        case 40098: Start_Command(kit, s, {Trim(cf.Dicvol_Exe), written}, true, folder); return;
        case 40191: Start_Command(kit, s, {Trim(cf.Treor_Exe), written}, true, folder); return;
        case 40160:
            // The user may refuse to replace an existing "ito_inp.dat" here, after having agreed
            // to the run; ITO15 is then not started.
            if (!Copy_Ito_Input(kit, s, written)) return;
            Start_Command(kit, s, {Trim(cf.Ito_Exe), "ito_inp.dat"}, true, folder);
            return;
        default: {  // 40177
            // This run goes through Console_Command and is not waited for, unlike the three above.
            Start_Command(kit, s, Console_Command(s, {Suite_Program(s, cf.Vectrix_Exe), written}), false, folder);
        }
    }
}

}  // namespace Spectrel2006
