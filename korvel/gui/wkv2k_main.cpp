/*
 * Runs the windowed shell of Korvel. WKV2K_MAIN reads the command line, installs Gui_Hooks and a
 * wrapped READ_KVC entry point in the job, and hands over to Gui_Shell. The shell first opens its
 * windows, since the hooks and the plot need their ids, then runs a job at once if arguments were
 * given, and after that handles window messages until one ends the loop. Runs are called straight
 * from that handling, so the hooks process pending events after each console line and plotted
 * cycle. The job's Shell_State carries file codes, mode and work folder between menu, selectors
 * and runs.
 */
#include "gui/wkv2k_main.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>
#include <sstream>

#include "ui/settings_home.hpp"

#include "console/kv2k_main.hpp"
#include "gui/live_plot.hpp"
#include "gui/sequential_dialog.hpp"
#include "gui/shell_files.hpp"
#include "gui/stop_file.hpp"
#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/process.hpp"
#include "math/string_utilities.hpp"
#include "run/banner.hpp"
#include "run/run_job.hpp"
#include "run/sequential.hpp"
#include "state/entry_points.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/messages.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"

namespace Korvel {

using LTCX_Text::Stripped;
using LTCX_Text::Trimmed;
using namespace LTCX_UI;

namespace fs = std::filesystem;

// Handle switches on these command ids. Set_Mode moves the check mark between the two mode
// commands later on.
Menu Wkv2k_Menu() {
    return {
        Command(Cmd_Load, "Load"),
        Command(Cmd_Edit_Kvc, "Edit KVC"),
        Popup("Mode", {Command(Cmd_Sequential, "Sequential"), Command(Cmd_Normal, "Normal", true)}),
        Command(Cmd_Run, "Run"),
        Command(Cmd_Exit, "Exit"),
    };
}

// Cuts at the last separator, where '/' counts besides sep. The folder keeps its trailing
// separator, so dir + name is the trimmed path again: with sep '\', "C:\data\a.kvc" gives
// "C:\data\" and "a.kvc". Without a separator dir is empty and the whole path is the name.
void SPLIT_PATH(std::string_view path, std::string& name, std::string& dir, char sep) {
    const std::string p(Trimmed(path));
    const std::string seps = sep == '/' ? std::string("/") : std::string(1, sep) + "/";
    const auto i = p.find_last_of(seps);
    dir = i == std::string::npos ? std::string() : p.substr(0, i + 1);
    name = i == std::string::npos ? p : p.substr(i + 1);
}

namespace {

constexpr int Log_Channel = 34;

// The error-code form keeps a path that cannot be examined from throwing; it counts as absent, as
// do a blank name and a folder.
bool Exists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::is_regular_file(LTCX_Files::To_Path(name), ec);
}

// The match is case-sensitive, so LOAD_KVC asks for both "new" and "NEW".
bool Contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// The text strictly between the first and the last double quote, when it
// has one (empty with a single quote).
std::string Unquoted(std::string_view arg) {
    // For "my run" in quotes the quotes sit at 0 and 7, and the six characters between them are
    // returned. An argument with no quote comes back unchanged.
    const auto first = arg.find('"');
    if (first == std::string_view::npos) return std::string(arg);
    const auto last = arg.rfind('"');
    return last > first ? std::string(arg.substr(first + 1, last - first - 1)) : std::string();
}


// Gui_Hooks needs only a reference to the shell here; its bodies that use the shell's members
// follow the full class.
class Gui_Shell;

// The run's messages on the console pane, its boxes as message boxes, the
// live plot and the stop file.
class Gui_Hooks : public Message_Hooks {
public:
    explicit Gui_Hooks(Gui_Shell& shell) : s_(shell) {}
    void Message(std::string_view text, std::string_view line) override;
    void Line(std::string_view line) override;
    void Stop_Warning(Job_State& job, std::string_view text) override;
    void Error_Box(Job_State& job, std::string_view text, std::string_view title) override;
    // Answers at once with a blank reply, so a run that asks something does not wait for console
    // input.
    bool Read_Reply(std::string& reply) override {
        reply.clear();
        return true;
    }
    void Plot_Cycle(Job_State& job, int cycle) override;
    void Check_Stop_Request(Job_State& job, int& cycle) override;

private:
    // Not owned: the shell must outlive the hooks, which WKV2K_MAIN ensures by the order of its
    // locals.
    Gui_Shell& s_;
};

// The state of one window session. It holds references to the kit, the job and the options, so the
// caller keeps all three alive until Main returns.
class Gui_Shell {
public:
    Gui_Shell(Kit& kit, Job_State& job, const Wkv2k_Options& options) : kit(kit), job(job), options(options) {}

    Kit& kit;
    Job_State& job;
    const Wkv2k_Options& options;
    // Stays No_Window until Start_Up has split the main window.
    Window_Id console = No_Window;
    Plot_State plot;
    // What the stop file held when the current run read its control file; the wrapped READ_KVC
    // refreshes it and the cycle hook passes it to CHECK_STOP_REQUEST.
    Stop_File_State stop_at_start;

    int Main(std::span<const std::string> args);

private:
    Shell_State& sh() { return job.shell; }

    // Both stay empty when no settings folder is known; Record_Work_Dir then writes nothing.
    std::string dir_file, dim_file;
    // Share of the screen that the main window takes, used as it stands when the dimension file
    // gives no text.
    float fraction = 0.7f;
    // Until this is set, editing, mouse zoom and the repainting of the plot do nothing.
    bool kvc_loaded = false;
    // The last job number read from a control file. It outlives a load, and LOAD_KVC uses it to
    // decide whether a data file has to be found.
    int job_value = 0;
    // True from a left press in the plot window to the left release; moves outside that span are
    // ignored.
    bool band_active = false;
    Point band_start, band_corner;

    void Start_Up(bool with_arguments);
    void Command_Line(std::span<const std::string> args);
    bool Data_File_Search();
    bool LOAD_KVC();
    void START_RUN();
    void Run_Sequential(const std::string& text);
    void Set_Mode(int mode);
    void Record_Work_Dir();
    void Edit_Kvc();
    void Mouse(const LTCX_UI::Message& m);
    bool Handle(const LTCX_UI::Message& m);
    // A blank name or a folder that cannot be entered leaves the current folder as it was, without
    // a message.
    void Change_Dir(const std::string& dir) {
        std::error_code ec;
        if (!Trimmed(dir).empty()) fs::current_path(LTCX_Files::To_Path(std::string(Trimmed(dir))), ec);
    }
    // The trailing separator lets callers append a file name directly. The result is empty when
    // the folder cannot be read.
    std::string Current_Dir() {
        std::error_code ec;
        std::string d = fs::current_path(ec).string();
        if (!d.empty() && d.back() != options.dir_sep) d += options.dir_sep;
        return d;
    }
    void Error_Box(const std::string& text) { ERROR_BOX(job, text); }
};

// Message_Pane_Line makes the pane's form of the text, and the ready-made line is ignored; Line
// below appends its text as given.
void Gui_Hooks::Message(std::string_view text, std::string_view) {
    s_.kit.Append_Line(s_.console, Message_Pane_Line(text));
    s_.kit.Process_Pending();
}

void Gui_Hooks::Line(std::string_view line) {
    s_.kit.Append_Line(s_.console, line);
    s_.kit.Process_Pending();
}

void Gui_Hooks::Stop_Warning(Job_State&, std::string_view text) {
    s_.kit.Show_Message_Box({std::string(Trimmed(text)), "Stop/Warning Box", Buttons::Ok, Icon::Stop, 1});
}

void Gui_Hooks::Error_Box(Job_State&, std::string_view text, std::string_view title) {
    s_.kit.Show_Message_Box({std::string(Trimmed(text)), std::string(title), Buttons::Ok, Icon::Exclamation, 1});
}

void Gui_Hooks::Plot_Cycle(Job_State& job, int cycle) {
    PLOT_CYCLE(s_.kit, job, s_.plot, cycle);
    s_.kit.Process_Pending();
}

void Gui_Hooks::Check_Stop_Request(Job_State& job, int& cycle) { CHECK_STOP_REQUEST(job, s_.stop_at_start, cycle); }

// The order matters: the settings folder gives the two file names, the dimension file gives the
// window fraction, and only then can the window be sized and opened.
void Gui_Shell::Start_Up(bool with_arguments) {
    Shell_State& s = sh();
    s.MSG_UNIT = 6;
    s.SEQ_COMMAND.clear();
    for (auto& e : s.DATA_EXT) e.clear();
    s.OS_TAG = options.os_tag;
    s.OS_NAME = options.os_name;
    s.DIR_SEP = options.dir_sep;

    // The home's folder from the root only: a relative HOME (".") would
    // take the dimension and folder files of the job's folder.
    const char* folder = options.os_tag == "WIND" ? std::getenv("KORVEL") : nullptr;
    // A null result of getenv must not reach the string constructor, so an unset variable becomes
    // an empty folder.
    std::string korvel_dir = folder ? std::string(Stripped(folder)) : std::string();
    if (options.os_tag != "WIND") {
        korvel_dir = LTCX_UI::Settings_Home().value_or("");
        if (korvel_dir.empty()) LTCX_UI::Tell_No_Home("wkv2k");
    }
    // Adds the separator once, so "/opt/k" and "/opt/k/" both lead to "/opt/k/korvel.dim".
    if (!korvel_dir.empty() && korvel_dir.back() != options.dir_sep) korvel_dir += options.dir_sep;
    if (!korvel_dir.empty()) {
        dir_file = korvel_dir + (options.os_tag == "WIND" ? "korvel.dir" : ".korvel_dir");
        dim_file = korvel_dir + "korvel.dim";
    }

    // The window fraction of the dimension file.
    if (const std::optional<std::string> text = LTCX_UI::Settings_Text("wkv2k", LTCX_Files::To_Path(dim_file))) {
        std::istringstream dim(*text);
        fraction = Window_Fraction(dim);
    }

    // The working folder: restored from the file when the program starts
    // without arguments, the current folder otherwise.
    s.WORK_DIR.clear();
    if (!with_arguments) {
        if (const std::optional<std::string> text = LTCX_UI::Settings_Text("wkv2k", LTCX_Files::To_Path(dir_file))) {
            std::istringstream in(*text);
            s.WORK_DIR = Working_Folder(in, options.dir_sep);
        }
    } else {
        // Command_Line joins a relative control file name onto this folder, relying on its
        // trailing separator.
        s.WORK_DIR = Current_Dir();
    }
    Change_Dir(s.WORK_DIR);

    const Pixel_Size screen = kit.Screen_Size();
    // Rounded to whole pixels: a 1920 by 1080 screen at the default 0.7 asks for 1344 by 756.
    Main_Window_Spec spec{"Korvel Program", fraction, true, Wkv2k_Menu(),
                          int(std::lround(screen.width * fraction)), int(std::lround(screen.height * fraction))};
    kit.Open_Main_Window(spec);
    const std::vector<Window_Id> panes = kit.Split_Window(Main_Window, Split_Direction::Stacked, 2);
    // The comma puts both assignments under the condition, so without exactly two panes neither id
    // is changed.
    if (panes.size() == 2) console = panes[0], plot.PLOT_WINDOW = panes[1];
    kit.Open_Text_Pane(console);
    // Slot 0 of CODEFIL is the code of the control file, slot 1 that of the first data file. A
    // blank slot 1 offers no name in the data selector.
    s.CODEFIL[1].clear();
    s.DATA_EXT[1].clear();
}

// Mode 1 runs a series and mode 0 a single job; START_RUN and the Load command branch on the value
// stored here.
void Gui_Shell::Set_Mode(int mode) {
    sh().SEQ_MODE = mode;
    kit.Set_Menu_Check(Cmd_Sequential, mode == 1);
    kit.Set_Menu_Check(Cmd_Normal, mode == 0);
}

// The data file of pattern 1 from the job code's own files; the dialog when
// none exists. False when the dialog was cancelled (then blank).
bool Gui_Shell::Data_File_Search() {
    Shell_State& s = sh();
    // Tried in this order, the first existing file winning. The first part is appended to the code
    // to look for the file and the second is the extension stored: for code "abc", a hit on
    // "abc1.int" stores "abc" and ".int".
    static constexpr std::pair<const char*, const char*> candidates[] = {
        {".dat", ".dat"}, {".uxd", ".uxd"}, {".int", ".int"},     {"1.int", ".int"},
        {".udf", ".udf"}, {".csv", ".csv"}, {".xrdml", ".xrdml"}, {".xys", ".xys"}};
    for (const auto& [tail, ext] : candidates)
        if (Exists(s.CODEFIL[0] + tail)) {
            s.CODEFIL[1] = s.CODEFIL[0];
            s.DATA_EXT[1] = ext;
            return true;
        }
    const File_Choice c = kit.Select_Open_File(
        {"Select data file", "Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|", s.CODEFIL[1], ""});
    // Blanking both fields keeps the data file of an earlier job from being taken for this one.
    if (!c.confirmed) {
        s.CODEFIL[1].clear();
        s.DATA_EXT[1].clear();
        return false;
    }
    std::string name, dir;
    SPLIT_PATH(c.path, name, dir, options.dir_sep);
    // The run opens the data file from the current folder: one elsewhere
    // keeps its folder in its code.
    const std::string here = Current_Dir();
    s.WORK_DIR = dir;
    // Normalised paths are compared, so "/a/./b/" counts as "/a/b/" and needs no prefix. With
    // "/a/b/" current, "/c/x.dat" becomes the code "/c/x".
    const std::string prefix = dir.empty() || fs::path(dir).lexically_normal() == fs::path(here).lexically_normal() ? "" : dir;
    // The extension whole, as the console program takes it.
    if (const std::string ext = LTCX_String_Utilities::File_Extension(name); !ext.empty()) {
        s.DATA_EXT[1] = ext;
        name = LTCX_String_Utilities::Without_Extension(name);
    }
    s.CODEFIL[1] = prefix + name;
    return true;
}

// Needs at least one argument, which Main checks. Words that form a series go to Run_Sequential;
// otherwise the first names the control file and the second, if given, the data file. Either way
// the run starts without a menu command.
void Gui_Shell::Command_Line(std::span<const std::string> args) {
    Shell_State& s = sh();
    if (const auto series = Series_Command(args)) {
        // Command_Text quotes a word with blanks, which the series' parser
        // reads back as one word.
        s.SEQ_COMMAND = *series;
        Set_Mode(1);
        if (Contains(s.SEQ_COMMAND, "multi_pattern")) s.MULTI_PATTERN = true;
        kvc_loaded = true;
        Run_Sequential(s.SEQ_COMMAND);
        return;
    }
    const std::string arg = Unquoted(args[0]);
    // With "/w/" current, "sub/a.kvc" becomes "/w/sub/a.kvc", which splits into the work folder
    // "/w/sub/" and the name "a.kvc".
    const std::string path = fs::path(arg).is_absolute() ? arg : s.WORK_DIR + arg;
    std::string name, dir;
    SPLIT_PATH(path, name, dir, options.dir_sep);
    s.WORK_DIR = dir;
    s.CODEFIL[0] = name;
    // Has to come before the lookups below, which use the bare name without its folder.
    Change_Dir(s.WORK_DIR);
    // A control file there under the name given (or with .kvc added) is the
    // one meant, points in its code and all.
    if (const auto code = Existing_Job_Code(s.CODEFIL[0])) {
        s.CODEFIL[0] = *code;
    } else if (LTCX_String_Utilities::L_Case(LTCX_String_Utilities::File_Extension(s.CODEFIL[0])) == ".kvc") {
        // With no such file found, only a .kvc ending is cut, in upper or lower case; a code such
        // as "run.v2" keeps its dot.
        s.CODEFIL[0] = LTCX_String_Utilities::Without_Extension(s.CODEFIL[0]);
    }

    s.MULTI_PATTERN = false;
    std::ifstream kvc(LTCX_Files::To_Path(s.CODEFIL[0] + ".kvc"));
    // The box does not end the command: the head is skipped, and the data search and the run still
    // follow.
    if (!kvc) Error_Box("! Error opening the " + s.CODEFIL[0] + ".kvc" + " file !");
    if (kvc) {
        const Kvc_Head head = Scan_Command_Line_Head(kvc);
        if (head.job) job_value = *head.job;
        if (head.multi_pattern) {
            s.MULTI_PATTERN = true;
            // These jobs take the control file's own code for the data: job -3 in "abc.kvc" sets
            // slot 1 to "abc".
            if (head.job && (std::abs(*head.job) == 2 || std::abs(*head.job) == 3)) s.CODEFIL[1] = s.CODEFIL[0];
        }
    }
    kvc.close();

    // A multi-pattern job skips this step, so neither the second argument nor the data selector is
    // used.
    if (!s.MULTI_PATTERN) {
        bool accepted = false;
        if (args.size() > 1) {
            const std::string data(Stripped(Unquoted(args[1])));
            if (const std::string ext = LTCX_String_Utilities::File_Extension(data); !ext.empty()) {
                s.CODEFIL[1] = LTCX_String_Utilities::Without_Extension(data);
                s.DATA_EXT[1] = ext;
            } else {
                // A data name without extension is taken as .dat: "cu" means "cu.dat", while
                // "cu.xys" keeps its own.
                s.CODEFIL[1] = data;
                s.DATA_EXT[1] = ".dat";
            }
            // The name must not be blank, and a file must exist with the chosen extension or with
            // .int; otherwise the data search takes over.
            accepted = !Trimmed(s.CODEFIL[1]).empty() &&
                       (Exists(s.CODEFIL[1] + s.DATA_EXT[1]) || Exists(s.CODEFIL[1] + ".int"));
        }
        if (!accepted) Data_File_Search();  // cancelled: the run starts all the same
    }
    // Set before START_RUN, which would start a series if the mode were still 1.
    Set_Mode(0);
    kvc_loaded = true;
    START_RUN();
}

// Returns true when a run can start. False means a selector was cancelled or the .kvc copy of a
// .new file could not be made.
bool Gui_Shell::LOAD_KVC() {
    Shell_State& s = sh();
    const File_Choice c = kit.Select_Open_File(
        {"Select input KVC file", "KVC files|*.kvc;*.new|", "", std::string(Trimmed(s.WORK_DIR))});
    // A cancelled selector leaves the job as it was.
    if (!c.confirmed) return false;
    s.SEQ_MODE = 0;
    s.CODEFIL[1].clear();
    std::string name, dir;
    SPLIT_PATH(c.path, name, dir, options.dir_sep);
    s.WORK_DIR = dir;
    s.CODEFIL[0] = name;
    // The run reads its files from the folder of the control file.
    Change_Dir(s.WORK_DIR);
    if (const std::string ext = LTCX_String_Utilities::File_Extension(name); !ext.empty()) {
        if (Contains(ext, "new") || Contains(ext, "NEW")) {
            // A run of a .new file goes through a .kvc copy of it; the .kvc
            // it replaces is kept as .kvc.old, and neither is ever left
            // half written.
            const std::string target = LTCX_String_Utilities::Without_Extension(name) + ".kvc";
            std::string error;
            // For "a.new" the target is "a.kvc". The old target is kept before the copy replaces
            // it, and a failure at either step returns false, so Load starts no run.
            if (!LTCX_Files::Keep_Previous(LTCX_Files::To_Path(target), error)) {
                Error_Box("! Error keeping " + target + " as " + target + ".old: " + error + " !");
                return false;
            }
            if (!LTCX_Files::Copy_Safely(LTCX_Files::To_Path(name), LTCX_Files::To_Path(target), error)) {
                Error_Box("! Error copying " + name + " to " + target + ": " + error + " !");
                return false;
            }
            // Still with its extension, because the file is opened under this name below; the
            // extension is cut after the head has been read.
            s.CODEFIL[0] = target;
        }
    }
    s.MULTI_PATTERN = false;
    const std::string file = s.CODEFIL[0];
    std::ifstream kvc(LTCX_Files::To_Path(file));
    if (!kvc) {
        Error_Box("! error opening the " + file + " file !");
    } else {
        const Kvc_Head head = Scan_Load_Head(kvc);
        if (head.multi_pattern) s.MULTI_PATTERN = true;
        if (head.job) job_value = *head.job;  // else the value of the last job stays
        if (!head.readable) Error_Box("! Error reading the " + file + " file !");
    }
    kvc.close();
    s.CODEFIL[0] = LTCX_String_Utilities::Without_Extension(s.CODEFIL[0]);
    // These jobs use the control file's code for slot 1 and open no data selector: job 2 in
    // "a.kvc" gives "a" in both slots.
    if (job_value == 2 || std::abs(job_value) == 3 || s.MULTI_PATTERN) {
        s.CODEFIL[1] = s.CODEFIL[0];
        s.DATA_EXT[1].clear();
        return true;
    }
    return Data_File_Search();
}

// Runs a series from a command text, or from the dialog when the text is blank. The series reports
// through callbacks that write to the console pane, and a failure is shown once more in a box.
void Gui_Shell::Run_Sequential(const std::string& text) {
    Series_Shell series;
    // The series' last message, for the box of a series that failed: the
    // pane alone is easily missed (a single job shows its box too).
    std::string said;
    // Captures said by reference, which holds because the series object and said both live until
    // this function returns. Only lines with "=>" are remembered, the latest replacing the one
    // before.
    series.console_line = [this, &said](std::string_view line) {
        kit.Append_Line(console, line);
        kit.Process_Pending();
        if (line.find("=>") != std::string_view::npos) said = std::string(Trimmed(line));
    };
    // No answer is given and no pause is kept, so the series never waits for a console that the
    // window does not have.
    series.ask = [](std::string_view, bool) { return std::optional<std::string>(); };
    series.pause = [](std::string_view) {};
    series.platform_line = options.os_tag == "WIND" ? "        (Multi_Pattern: Windows-version - Sequential mode)"
                                                    : "        (Multi_Pattern: Linux-version - Sequential mode)";
    series.pause_character = false;
    if (Trimmed(text).empty()) {
        Sequential_Parameters p;
        if (!SEQUENTIAL_DIALOG(kit, p)) {
            WRITE_MESSAGE(job, "  Sequential run of Korvel cancelled! ");
        } else if (RUN_SEQUENTIAL(job, p, series) == Series_Status::failed && !said.empty()) {
            Error_Box(said);
        }
    } else {
        // A command text that cannot be read runs nothing; the program stays.
        const Series_Status status = RUN_SEQUENTIAL(job, std::string_view(text), series);
        // Misuse means the text could not be read as a command; a failed series shows its last
        // remembered line, if there was one.
        if (status == Series_Status::misuse)
            STOP_WARNING(job, "Korvel stopped!", false);
        else if (status == Series_Status::failed && !said.empty())
            Error_Box(said);
        // Callers pass SEQ_COMMAND itself by reference, so this empties text as well and has to
        // follow its last use.
        sh().SEQ_COMMAND.clear();  // consumed: a later Run asks through the dialog
    }
    job.run.files.Close(Log_Channel);
    // Messages go back to the unit set in Start_Up, now that the log channel is closed.
    sh().MSG_UNIT = 6;
    // Set here as well as in START_RUN, because Command_Line and the Load command call this
    // function directly.
    plot.PLOT_REDO = true;
}

std::string Platform_Line(const Wkv2k_Options& o) {
    if (o.os_tag == "WIND") return "              (Multi_Pattern: Windows-version)";
    if (o.os_name == "MAC") return "              (Multi_Pattern:  MAC OS-version)";
    return "              (Multi_Pattern:  Linux-version)";
}

// Clears the plot window, then runs by mode: a series from SEQ_COMMAND, which opens the dialog
// when blank, or one job after the banner.
void Gui_Shell::START_RUN() {
    Shell_State& s = sh();
    kit.Select_Window(plot.PLOT_WINDOW);
    kit.Clear();
    if (s.SEQ_MODE != 0) {
        // The flag is only ever raised here; a command without the word leaves it as it was.
        if (Contains(s.SEQ_COMMAND, "multi_pattern")) s.MULTI_PATTERN = true;
        Run_Sequential(s.SEQ_COMMAND);
    } else {
        WRITE_MESSAGE(job, " ");
        for (std::string_view line : Program_Banner()) WRITE_MESSAGE(job, line);
        WRITE_MESSAGE(job, Platform_Line(options));
        WRITE_MESSAGE(job, " ");
        s.SEQ_COUNT = 0;
        RUN_JOB(job, 0, 1);  // a failure has shown its box; the window stays
    }
    plot.PLOT_REDO = true;
}

// Writes two lines, the work folder and the control file's code. Start_Up reads the folder back at
// a start without arguments.
void Gui_Shell::Record_Work_Dir() {
    if (dir_file.empty()) return;
    // A record that cannot be kept is said: the next start would not find the folder.
    LTCX_Files::Output_File out(LTCX_Files::To_Path(dir_file));
    if (out) out.Stream() << Trimmed(sh().WORK_DIR) << '\n' << Trimmed(sh().CODEFIL[0]) << '\n';
    // Commit is tried only when the file was opened, so a failed open and a failed commit end in
    // the same box.
    if (!out || !out.Commit()) Error_Box("! The folder record is not kept: " + out.Error() + " !");
}

// The code is stored without its extension, so .kvc is added again. Program and file are separate
// list entries, with no quoting done here.
void Gui_Shell::Edit_Kvc() {
    const auto r = LTCX_Process::Start_Program({options.editor, std::string(Trimmed(sh().CODEFIL[0])) + ".kvc"});
    if (!r.started) Error_Box(r.message);
}

// In the plot window, a left drag zooms to the rectangle drawn and a right press goes back to the
// range set by PLOT_RANGE.
void Gui_Shell::Mouse(const LTCX_UI::Message& m) {
    if (m.window != plot.PLOT_WINDOW || plot.PLOT_WINDOW == No_Window || !kvc_loaded) return;
    const Point at{m.x, m.y};
    const auto band = [&] { kit.Rectangle(band_start.x, band_start.y, band_corner.x, band_corner.y); };
    if (m.type == Message_Type::Mouse_Down) {
        if (m.button == Mouse_Button::Right) {
            PLOT_RANGE(job, plot);
            PLOT_SETUP(kit, plot);
            PLOT_PATTERN(kit, job, plot, true);
        } else if (m.button == Mouse_Button::Left) {
            kit.Select_Window(plot.PLOT_WINDOW);
            kit.Report_Mouse_Moves(true);
            kit.Set_Colour_By_Name("Red");
            band_start = band_corner = at;
            kit.Set_Exclusive_Or(true);
            kit.Set_Fill(Fill_Mode::Outline);
            // This first outline has no size yet, but the first move erases it by drawing it
            // again; without it the exclusive-or pairs would be out of step and leave outlines
            // behind.
            band();
            band_active = true;
        }
        return;
    }
    if (!band_active) return;
    if (m.type == Message_Type::Mouse_Move) {
        band();  // exclusive-or: drawn again, it is gone
        band_corner = at;
        band();
        return;
    }
    // Releasing another button does not end the drag.
    if (m.type != Message_Type::Mouse_Up || m.button != Mouse_Button::Left) return;
    kit.Report_Mouse_Moves(false);
    // Erases the last outline, which works only while exclusive-or is still on; the final
    // rectangle is then drawn normally.
    band();
    kit.Set_Exclusive_Or(false);
    band_corner = at;
    band();
    band_active = false;
    // A press and release on one spot is a click, not a zoom, and leaves the plot limits alone.
    if (std::fabs(band_corner.x - band_start.x) < 0.001 && std::fabs(band_corner.y - band_start.y) < 0.001) return;
    const Point a = kit.Graphics_To_Plot(band_start.x, band_start.y);
    const Point b = kit.Graphics_To_Plot(band_corner.x, band_corner.y);
    // Sorted, so the drag may go in any direction: from (30, 200) to (10, 500) gives x from 10 to
    // 30 and y from 200 to 500.
    plot.PLOT_XMIN = std::min(a.x, b.x), plot.PLOT_XMAX = std::max(a.x, b.x);
    plot.PLOT_YMIN = std::min(a.y, b.y), plot.PLOT_YMAX = std::max(a.y, b.y);
    // Eight percent of the new height: y from 200 to 500 gives a step of 24.
    plot.PLOT_YSTEP = 0.08 * (plot.PLOT_YMAX - plot.PLOT_YMIN);
    PLOT_SETUP(kit, plot);
    PLOT_PATTERN(kit, job, plot, true);
}

// Returns false to end the loop in Main, which happens on Exit and on closing one of the shell's
// own windows. Other messages return true, handled or not.
bool Gui_Shell::Handle(const LTCX_UI::Message& m) {
    Shell_State& s = sh();
    switch (m.type) {
        case Message_Type::Menu_Command:
            switch (m.command) {
                case Cmd_Load:
                    if (s.SEQ_MODE == 0) {
                        if (LOAD_KVC()) {
                            START_RUN();
                            kvc_loaded = true;
                        }
                    } else {
                        // The blank command makes Run_Sequential ask through its dialog.
                        s.SEQ_COMMAND.clear();
                        Run_Sequential(s.SEQ_COMMAND);
                        kvc_loaded = true;
                    }
                    break;
                case Cmd_Run:
                    // Recorded before the run, so the folder is on disk even if the run does not
                    // come back.
                    Record_Work_Dir();
                    START_RUN();
                    break;
                case Cmd_Exit:
                    return false;
                case Cmd_Sequential:
                    Set_Mode(1);
                    break;
                case Cmd_Normal:
                    Set_Mode(0);
                    break;
                case Cmd_Edit_Kvc:
                    if (kvc_loaded) Edit_Kvc();
                    break;
            }
            return true;
        case Message_Type::Mouse_Down:
        case Message_Type::Mouse_Up:
        case Message_Type::Mouse_Move:
            Mouse(m);
            return true;
        case Message_Type::Expose:
            // An uncovered window gets the stored image back; a resize has to draw the pattern
            // anew for the new size.
            if (m.window == plot.PLOT_WINDOW && kvc_loaded && plot.PLOT_BITMAP) {
                kit.Select_Window(plot.PLOT_WINDOW);
                kit.Copy_Image(plot.PLOT_BITMAP, plot.PLOT_WINDOW);
            }
            return true;
        case Message_Type::Resize:
            if (m.window == plot.PLOT_WINDOW && kvc_loaded && plot.PLOT_READY) {
                PLOT_SETUP(kit, plot);
                PLOT_PATTERN(kit, job, plot, false);
            }
            return true;
        case Message_Type::Close_Request:
            // A close request for any other window is ignored and the loop goes on.
            return m.window != Main_Window && m.window != console && m.window != plot.PLOT_WINDOW;
    }
    return true;
}

int Gui_Shell::Main(std::span<const std::string> args) {
    Start_Up(!args.empty());
    if (!args.empty()) Command_Line(args);
    while (Handle(kit.Wait_Message())) {
    }
    // Comes before the kit is closed, because a record that fails shows a message box.
    Record_Work_Dir();
    kit.Close();
    return 0;
}

}  // namespace

// The returned line refers to the option array rather than holding a copy, so both are static and
// the reference stays valid for the whole program.
const LTCX_Command_Line::Program_Line& Wkv2k_Program_Line() {
    static constexpr std::string_view own_options[] = {"-temp"};  // the series' own word
    static constexpr LTCX_Command_Line::Program_Line line{
        .program = "wkv2k",
        .usage =
            "Usage: wkv2k                                the control file is chosen in the window\n"
            "       wkv2k <code>[.kvc] [data]\n"
            "       wkv2k seq|cyc <code> <data>[.ext] <first> <last> [flags] [n] [count] [-temp file]\n"
            "       wkv2k --help | --version\n",
        .version = "wkv2k (Korvel.2k) 6.30",
        .own_options = own_options};
    return line;
}

int WKV2K_MAIN(Kit& kit, Job_State& job, std::span<const std::string> args, const Wkv2k_Options& options) {
    // An option is never taken for a control file.
    const auto words = LTCX_Command_Line::Read_Command_Line(args, Wkv2k_Program_Line(), std::cout, std::cout);
    // An exit code means the command line was settled by reading it; the return comes before any
    // window is opened or any hook replaced.
    if (words.exit_code) return *words.exit_code;
    Gui_Shell shell(kit, job, options);
    // The shell's hooks and its look at the stop file at the start of every
    // run, for as long as the shell runs; what was there before comes back.
    std::unique_ptr<Message_Hooks> previous = std::move(job.run.hooks);
    job.run.hooks = std::make_unique<Gui_Hooks>(shell);
    // The shell's look at the stop file wraps the real reader.
    Bind_Default_Routines(job);
    // Copied after the default routines are bound and captured by value, so the wrapper calls the
    // bound reader and not itself.
    auto read_kvc = job.entry_points.READ_KVC;
    job.entry_points.READ_KVC = [&shell, read_kvc](Job_State& j, std::optional<int> flag) {
        shell.stop_at_start = Read_Stop_File(Stop_File_Path(j.shell.DIR_SEP));
        read_kvc(j, flag);
    };
    // Puts the earlier hooks and reader back on every way out, exceptions included. Declared after
    // shell, it is destroyed first, so neither the hooks nor the wrapper is left in the job with a
    // reference to a shell that is gone.
    struct Restore {
        Job_State& job;
        std::unique_ptr<Message_Hooks>& previous;
        std::function<void(Job_State&, std::optional<int>)> read_kvc;
        ~Restore() {
            job.run.hooks = std::move(previous);
            job.entry_points.READ_KVC = std::move(read_kvc);
        }
    } restore{job, previous, read_kvc};
    return shell.Main(words.words);
}

}  // namespace Korvel
